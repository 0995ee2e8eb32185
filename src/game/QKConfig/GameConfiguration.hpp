#pragma once

// Makes the game's configuration known to the module loader by name: the root configuration
// "QKConfig", every configuration module of a library component under "QKConfig.", the emitter
// descriptors "Configs.EmittersConfig", and the game's saves store and analytics hooks. The game
// entry calls it once, before the start-up runs; calling it again redefines the same modules.

#include <array>

#include "platform/Value.hpp"

namespace qk::game::GameConfiguration {

// The configuration modules' names under the library's configuration path "QKConfig.".
inline constexpr const char* kLibConfigPath = "QKConfig.";
inline constexpr std::array<const char*, 13> kLibraryConfigModules{
    "QKLoadingConfig",   "QKVersionConfig", "QKSettingsConfig",  "QKTagsManagerConfig",
    "QKAnalyticsConfig", "QKI18nConfig",    "QKRatingConfig",    "QKHighScoresManagerConfig",
    "QKAudioConfig",     "QKFBConfig",      "QKMoreGamesConfig", "QKLocalNotificationsConfig",
    "QKAdsConfig",
};

void defineModules();

// The settings of one game: {gameMode, gameChronometer {tick, initialTime}, highScoreCategory,
// bestMovesCategory, bestTimeCategory}.
// `make`: a fresh deep copy of the defaults, overlaid with the entries of the mode when the mode is
// one of `knownModes`; any other mode (the stored "kGameMode_Classic_FaceUp" among them) or none gives
// the defaults.
TablePtr make(const Value& mode = Value());
// Fresh copies, so that no caller can change what the next game gets.
TablePtr defaults();
TablePtr knownModes();

}  // namespace qk::game::GameConfiguration
