#pragma once

// The game's analytics hooks, the module "AnalyticsManager": {sendNewGame, sendEndGame, sendUsedHint}.
// None of them reports anything at present.

#include "platform/Value.hpp"

namespace qk::game::AnalyticsManager {

inline constexpr const char* kModuleName = "AnalyticsManager";

// Called when the player starts a new game from the new-game popup.
void sendNewGame();
void sendEndGame(const Value& info);
void sendUsedHint(const Value& info);

Value makeModule();
void defineModule();

}  // namespace qk::game::AnalyticsManager
