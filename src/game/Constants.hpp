#pragma once

// The module "Constants": the path constants of the screens (module-name prefixes under "Screens."),
// of the asset descriptor modules (under "assets.") and of the asset folders (under "assets/").
// Loading it sets each as a global of its name; code linked against it uses the constants below.
// A path ending in "." is a prefix of module names, one ending in "/" a folder of asset files.

#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"

namespace qk::game::Constants {

inline constexpr const char* kModuleName = "Constants";

inline constexpr const char* kScreensPath = "Screens.";
inline constexpr const char* kGameScreenPath = "Screens.ScreenGame.";
inline constexpr const char* kGameScreenQuillFile = "Screens.ScreenGame.ScreenGame";
inline constexpr const char* kResourcesPath = "assets.";
inline constexpr const char* kResourcesFolder = "assets/";
inline constexpr const char* kGeneralResourcesFolder = "assets/General/";

// Every global the module sets, in the order it sets them, with its value.
std::vector<std::pair<std::string, Value>> globals();

// Sets the globals (what loading the module does).
void load();
void defineModule();

}  // namespace qk::game::Constants
