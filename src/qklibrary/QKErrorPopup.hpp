#pragma once

// Failures shown to the developer in debug builds: each prints "QK - <title>: <message> <details>"
// and opens a native alert with the title, the message and the details two lines below it, and the
// one button "Ok!". Popups are independent; several can be open at once. Without a native user
// interface (no Native service) only the line is printed.

#include <string_view>

#include "platform/native/Alerts.hpp"

namespace qk::QKErrorPopup {

// The alert, or null when there is no native user interface to show it.
AlertPtr showNamedError(std::string_view message, std::string_view details, std::string_view title);
// Titled "Recoverable error".
AlertPtr showRecoverableError(std::string_view message, std::string_view details);
// Titled "Serious error".
AlertPtr showSeriousError(std::string_view message, std::string_view details);

}  // namespace qk::QKErrorPopup
