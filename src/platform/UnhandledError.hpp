#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qk {

// Where an exception that escapes a listener, a delayed call or a frame callback ends up. The loop
// installs a handler that dispatches the global "unhandledError" event; without one the error is
// logged. Either way the caller carries on.
using UnhandledErrorHandler = std::function<void(const std::string& message, const std::string& stackTrace)>;

UnhandledErrorHandler setUnhandledErrorHandler(UnhandledErrorHandler handler);
void reportUnhandledError(const std::string& message, const std::string& stackTrace);

// The message of an exception in flight: qk::Error and std::exception give their text, anything
// else "unknown error".
std::string describeException(const std::exception_ptr& error);

// Runs `body`; an exception escaping it is reported as unhandled and swallowed. Answers whether
// `body` finished normally.
bool runGuarded(const std::function<void()>& body);

}  // namespace qk
