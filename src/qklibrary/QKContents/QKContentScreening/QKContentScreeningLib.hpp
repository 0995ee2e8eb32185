#pragma once

// What the screening content reports: its start and stop on the observer hub
// ({"QKContents", "QKScreening", "start" | "stop"}), the rating signals of QKRate, the analytics
// event "qk_feedback_vote" and the hits of category "QK-General", action "Feedback".

#include <string>

#include "platform/Value.hpp"

namespace qk::QKContentScreeningLib {

inline constexpr const char* kModulePath = "QKContents.QKContentScreening.QKContentScreeningLib";  // under libPath
inline constexpr const char* kVoteEvent = "qk_feedback_vote";

// The start signal, then QKRate's display signals.
void onStart();
void onStop();
// A vote of `amountStars` (which must be given: nil raises "QKContentScreeningLib :: Missing
// amountStars in rateButtonEvent"): the accept signals, the event {qk_feedback_stars,
// qk_feedback_action "review"} and the hit ("QK-General", "Feedback", "Confirm", stars).
void rateButtonEvent(const Value& amountStars);
// The delay signals, the event {qk_feedback_action "cancel"} and the hit ("QK-General", "Feedback",
// "Later").
void laterButtonEvent();

Value module();
void defineModule(const std::string& libPath);

}  // namespace qk::QKContentScreeningLib
