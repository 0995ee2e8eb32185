#pragma once

// Makes the game's configuration known to the module loader by name: the root configuration
// "QKConfig", every configuration module of a library component under "QKConfig.", the emitter
// descriptors "Configs.EmittersConfig", and the game's saves store and analytics hooks. The game
// entry calls it once, before the start-up runs; calling it again redefines the same modules.

#include <array>

namespace qk::game::GameConfiguration {

// The configuration modules' names under the library's configuration path "QKConfig.".
inline constexpr const char* kLibConfigPath = "QKConfig.";
inline constexpr std::array<const char*, 13> kLibraryConfigModules{
    "QKLoadingConfig",      "QKVersionConfig",     "QKSettingsConfig",
    "QKTagsManagerConfig",  "QKAnalyticsConfig",   "QKI18nConfig",
    "QKRatingConfig",       "QKHighScoresManagerConfig", "QKAudioConfig",
    "QKFBConfig",           "QKMoreGamesConfig",   "QKLocalNotificationsConfig",
    "QKAdsConfig",
};

void defineModules();

}  // namespace qk::game::GameConfiguration
