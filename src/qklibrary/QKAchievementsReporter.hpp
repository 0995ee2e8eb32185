#pragma once

// Reports each completed achievement of the achievements manager (the global event "achievements",
// phase "completed") to the store's game network and to the social network:
// - an achievement with an `achievementID` is unlocked through QKGameNetwork (loaded on first use)
//   with that key, no callback, and the event's `showBanner`;
// - an achievement with a `facebookURL`, while `didLogin` of the social client QKFB answers true, is
//   handed to the client's `completeAchievement` (address), without a callback. A client that offers
//   no such operation gets no call: the social report is skipped, nothing else is asked of it.
// Other phases are ignored. Both modules are asked by name, so a double defined in their place is
// the one called.
//
// Loading the module (`init`, once per run) loads the social client and starts listening; `shutdown`
// stops it.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKAchievementsReporter {

inline constexpr const char* kModuleName = "QKAchievementsReporter";

// `init`: listens to "achievements" (once per run; again after `shutdown`).
void init();
void shutdown();
bool isListening();
// The handler of the global event.
void onAchievements(const Value& event);

// The module table {init, shutdown}; loading it runs `init`.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKAchievementsReporter
