#pragma once

// The game's configuration modules of library components, each under `libConfigPath` ("QKConfig.")
// and named after its component with the ending "Config". Each maker answers a fresh table with the
// game's values; the registry serves them by name (GameConfiguration). QKAudioConfig has its own file,
// as loading it also defines globals.

#include "platform/Value.hpp"

namespace qk::game::LibraryConfigs {

// The loading content's parameters: none, so its defaults apply. Never `loadingTime` or `callback`.
TablePtr makeLoadingConfig();
// Data version 1, no fixtures.
TablePtr makeVersionConfig();
// The settings store's defaults, key -> value.
TablePtr makeSettingsConfig();
TablePtr makeTagsManagerConfig();
// Empty: no hit tracker, no Flurry key, no sample-rate document.
TablePtr makeAnalyticsConfig();
TablePtr makeI18nConfig();
TablePtr makeRatingConfig();
TablePtr makeHighScoresManagerConfig();
TablePtr makeFBConfig();
TablePtr makeMoreGamesConfig();
TablePtr makeLocalNotificationsConfig();
// Reads the remote table "adsURL" now: {urliOS, urlAndroid, urlAmazon}.
TablePtr makeAdsConfig();

}  // namespace qk::game::LibraryConfigs
