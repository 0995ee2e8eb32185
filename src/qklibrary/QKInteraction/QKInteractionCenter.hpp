#pragma once

// The interaction centre's hub: a private observer hub on which the rating prompt, the feedback
// content and the mail prompt post their moments, and from which the interaction rules' criteria
// record them.

#include <string>

#include "qklibrary/QKNotification.hpp"

namespace qk::QKInteractionCenter {

inline constexpr const char* kModuleName = "QKInteraction.QKInteractionCenter";

// `new`: a new hub.
QKNotificationPtr new_();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInteractionCenter
