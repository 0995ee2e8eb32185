#pragma once

// The library's one access to the store's game network: Game Center in builds for the Apple store,
// Google Play Games Services in builds for the Google store. It logs the player in, unlocks
// achievements, posts scores to leaderboards and shows the platform's screens, over the platform's
// game-network library, the plug-in "gameNetwork" of the plug-in registry (a table of the three
// calls `init`, `request` and `show`). Without that library, and always in the desktop simulator,
// every operation does nothing and answers nothing.
//
// Configuration: the optional module QKGameNetworkConfig (under libConfigPath) with the maps
// `achievements` (key -> {gamecenterID, gpgsID, ...}) and `leaderboards` (board id -> {gamecenterID,
// gpgsID, multiplier}); without the module, or without a map, that map is empty.
//
// Bookkeeping in the settings store: "kGameNetworkAchievementsKey" (key -> the configured fields,
// stored values winning, and `unlocked`, `sent`, `showBanner`) and "QKGameNetworkLoginRefused".
// An unlock goes unlocked -> sent once the platform accepted it. An unlock the platform answered
// with a failure (`isError` or `errorCode` set) stays unsent, so the connection handler asks for it
// again after the next successful connection; the unlock's callback runs either way.
//
// Set up once per run when the module is first loaded: the bookkeeping is filled from the
// configuration and written, and 0 ms later the provider of the current store is started. Each
// connection is announced on the module hub as {"QKGameNetwork", "Connected"} or
// {"QKGameNetwork", "Error"}, without payload.
//
// Called from inside a coroutine (a start-up task), `login`, `unlockAchievement`,
// `resetAchievements` and `postHighScore` do nothing at once and run again with the same arguments
// from a delayed call of 0 ms: the platform's library is never called from a coroutine.
//
// Misuse of `postHighScore` raises: "ERROR : QKGameNetwork : postHighScore - boardID cannot be nil",
// "ERROR : QKGameNetwork : postHighScore - No leaderboard was found with boardID <id>". A missing
// score only warns ("WARNING : QKGameNetwork : trying to post nil score to Game Center"), and so does
// a score that is no finite number, which no leaderboard can rank.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKGameNetwork {

inline constexpr const char* kModuleName = "QKGameNetwork";
inline constexpr const char* kLibraryName = "gameNetwork";
inline constexpr const char* kConfigModule = "QKGameNetworkConfig";  // under libConfigPath
inline constexpr const char* kAchievementsKey = "kGameNetworkAchievementsKey";
inline constexpr const char* kLoginRefusedKey = "QKGameNetworkLoginRefused";
inline constexpr const char* kSavedGamesFeature = "googleplaygameservices_savedgames";

// Loads the module in this run (the library, the bookkeeping, the delayed provider start).
void load();
// Whether the operations reach a library (false without one, or in the simulator).
bool isAvailable();
// "gamecenter", "google" or nothing, once the provider was started.
Value provider();

Value isConnected();
void login(const Value& callback = {});
void logout(const Value& callback = {});
void showAchievements();
void unlockAchievement(const Value& key, const Value& callback = {}, const Value& showBanner = {});
TablePtr getAchievementsArray();
Value isAchievementUnlocked(const Value& key);
void resetAchievements();
void postHighScore(const Value& boardId, const Value& score);
void showLeaderboard(const Value& boardId = {});
void loadAchievements();

// The module table {init, isConnected, login, logout, showAchievements, unlockAchievement,
// getAchievementsArray, getAchievArray, isAchievementUnlocked, isAchievUnlocked, resetAchievements,
// postHighScore, showLeaderboard, loadAchievements}: plain functions, all empty without a library.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKGameNetwork
