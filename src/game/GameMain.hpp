#pragma once

// The game entry, the root module "GameMain" that the start-up requires, creates and drives.
// Loading it loads "Constants" and binds the library services the screens share to globals, in
// this order: QKAnalytics, QKSettings (the settings store QKSettingsFile), QKStyle, QKCache,
// QKStateMachine, QKBackKeyListeners, QKAudio, QKRating, QKNotification, QKTransitionImproved, then
// the game's QKAudioConfig and textStyle. A module this build does not have leaves its global unset.
//
// The module is a table whose operations the start-up calls as methods (the module first):
// - `createInstance` ({displayGroup}): keeps the screen awake; the group is not used;
// - `start` (): initialises the ad plug-in (the global `appodeal`) with its listener and the build's
//   application key, makes the scene manager purge scenes on every change and goes to the game
//   scene without an effect;
// - `applicationSuspend`, `applicationResume` (event): nothing; the scene and the game pause
//   themselves.
// The plug-in's listener (event): "init" logs whether the initialisation failed; "hidden", "closed" and
// "playbackEnded" ask for a banner at the bottom. No banner is asked for before that.

#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"

namespace qk {
class SceneManager;
}

namespace qk::game::GameMain {

inline constexpr const char* kModuleName = "GameMain";
inline constexpr const char* kAdPluginGlobal = "appodeal";

// The globals bound on load, each with its module's name (under libPath unless it starts with "QKConfig."
// or "Screens.").
std::vector<std::pair<std::string, std::string>> boundGlobals();

// The module's body: loads Constants, binds the globals, answers the module table.
Value load();
void defineModule();

// Calls an operation of the ad plug-in with these arguments; without the plug-in (unit tests, a
// build without ads) nothing happens.
void callAdPlugin(const std::string& operation, const Values& args);

// The game's overlay scenes, each registered with the scene manager under its module name (the
// scene is the module's value, one per run): the game-over overlay, the two pickers, the
// tutorial and the settings overlay. `start` registers them with the game scene.
const std::vector<std::string>& overlayScenes();
void registerOverlayScenes(SceneManager& scenes);

}  // namespace qk::game::GameMain
