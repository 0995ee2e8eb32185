#pragma once

// The rate action: whether the device can rate, opening this app's store page, and the rating
// signals on the interaction centre (`notificationCenter` of QKInteractionManager), each triple sent
// by three notifies in order:
//   accept  "acceptedRating", "acceptedFeedback", "ratingAccepted"                    (true)
//   refuse  "refusedRating", "refusedFeedback", "ratingRefused"                       (true)
//   delay   "delayedRating", "cancelFeedback", "ratingDelayed"                        (true)
//   display "displayedRateDialogue", "displayedFeedbackContent", "displayedContentRating"
//           (one wall-clock reading in seconds, shared by the three)

#include <string>

#include "platform/Value.hpp"

namespace qk::QKRate {

inline constexpr const char* kModuleName = "QKRate";
inline constexpr const char* kWinPhoneRateModule = "QKWPWrappers.RateWrapper";  // under libPath

// True in debug builds, else whether the platform can show its rate-this-app popup.
bool canRate();
// Opens this app's store page and answers whether it opened. Nothing opens when the device cannot
// rate. On Windows Phone the library's rate wrapper answers (false when it is missing).
bool rate();
// `rate`, then the accept signals when it opened; answers whether it did.
bool rateAndNotify();

void notifyAcceptRate();
void notifyRefuseRate();
void notifyDelayRate();
void notifyDisplayRateContent();

// The module table of plain functions; registered under libPath .. "QKRate".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKRate
