#pragma once

// What the rating content reports: its start and stop on the observer hub
// ({"QKContents", "QKRating", "start" | "stop"}), the rate calls and signals of QKRate and the hits
// of category "QK-General", action "Rating", each sent after its rate call or signals.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKContentRatingLib {

inline constexpr const char* kModulePath = "QKContents.QKContentRating.QKContentRatingLib";  // under libPath

// The start signal, then QKRate's display signals.
void onStart();
void onStop();
// `rateAndNotify` (the store page; the accept signals when it opened), hit "Ok".
void rateButtonEvent();
// The delay signals, hit "Later".
void laterButtonEvent();
// The refusal signals, hit "Never".
void neverButtonEvent();

Value module();
void defineModule(const std::string& libPath);

}  // namespace qk::QKContentRatingLib
