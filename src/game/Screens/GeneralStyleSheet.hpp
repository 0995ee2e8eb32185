#pragma once

// The style sheet of the game's popups and overlays, the module "Screens.GeneralStyleSheet":
// {holder, button, background, box, border, tutorial}. It is built on the first require (the module
// loader keeps the answer for the run) from the General sprite sheet and the bound text styles, so
// "Screens.TextStyle" must be loaded first (it is loaded here when it is not). Screen-sized
// backgrounds take the screen metrics of that moment. Building it also sets the global
// `platformSpecificOffset` (3 on iOS and Android, else 0), which the button label offsets include.
//
// Callers hand the style tables themselves to the style factory, never their ids.

#include "platform/Value.hpp"

namespace qk::game::GeneralStyleSheet {

inline constexpr const char* kModuleName = "Screens.GeneralStyleSheet";
inline constexpr const char* kOffsetGlobal = "platformSpecificOffset";

inline constexpr const char* kGeneralSheetImage = "assets/General/General-sheet.png";
inline constexpr const char* kGeneralSheetInfo = "assets.General.General-sheet";
inline constexpr const char* kGameOverSheetImage = "assets/ScreenGameOver/GameOver-sheet.png";
inline constexpr const char* kGameOverSheetInfo = "assets.ScreenGameOver.GameOver-sheet";
inline constexpr const char* kTutorialSheetImage = "assets/ScreenTutorial/Tutorial-sheet.png";
inline constexpr const char* kTutorialSheetInfo = "assets.ScreenTutorial.Tutorial-sheet";

// 3 on iOS and Android, 0 elsewhere.
double platformSpecificOffset();
// A freshly built sheet (sets the global offset); what the module's body answers.
TablePtr build();
// The run's sheet, through the module loader.
TablePtr get();
// One style of a kind of the run's sheet ("box", 1), or null.
TablePtr style(const char* kind, const Value& id);

void defineModule();

}  // namespace qk::game::GeneralStyleSheet
