#pragma once

// The older loading screen: a launch image with a progress bar of soft-cornered rectangles and a
// loading text, shown while the scene manager changes scenes. One screen at a time, per run.
//
// Options (a table, absent keys take the defaults): `barX` (centerX), `barY` (centerY + 100),
// `loadTime` (5000 ms the fill takes to grow), `textFont`; the same table goes to the scene change.
//
// - `gotoSceneWithLoading` (scene, options): on the desktop (no ios, android nor winphone flag) it
//   changes scenes at once and shows nothing. On a device it remembers the scene, preloads it
//   without its view, shows the screen, and when the fill ends changes to that scene and removes
//   the screen; the scene is forgotten once reached.
// - `showLoadingScreen` (options): shows the screen; it never changes scenes by itself and stays
//   until `hideLoadingScreen`.
// - `hideLoadingScreen` (): removes the screen and cancels its tweens (so a pending scene change
//   never happens); nothing when none is shown.
// A screen shown while one is up replaces it: the old one and its tweens go first.
//
// Loading the module (by name) also adds the three operations to the scene manager's module
// ("storyboard") when that module is a table.

#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::QKLoadingScreen {

inline constexpr const char* kModuleName = "QKLoadingScreen";

struct Options {
    double barX = 0;
    double barY = 0;
    double loadTime = 5000;
    Value textFont;
    // The defaults from the screen metrics, then the table's fields.
    static Options fromValue(const Value& options);
};

void gotoSceneWithLoading(const std::string& sceneName, const Value& options = {});
void showLoadingScreen(const Value& options = {});
void hideLoadingScreen();

// The screen shown, or null; the scene a bar's end will change to (empty for none).
GroupPtr screen();
std::string pendingScene();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKLoadingScreen
