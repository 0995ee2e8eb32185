#pragma once

// The module "QK": loading it loads four library modules from libPath, in this order, and binds each
// to the global of its own name: "QKScrollList", "QKStateButton", "QKChronometer", "QKStage". It
// answers nothing itself. Modules load once, so loading it again changes nothing. A module the loader
// cannot find, or one that answers nothing, leaves its global unset and the others are still bound.

#include <string>
#include <vector>

namespace qk::game::QK {

inline constexpr const char* kModuleName = "QK";

// The globals it binds, in load order; each names its module under libPath.
const std::vector<std::string>& boundGlobals();

// Loads the modules and binds the globals (what loading the module does).
void load();
void defineModule();

}  // namespace qk::game::QK
