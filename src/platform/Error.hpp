#pragma once

#include <stdexcept>
#include <string>

#include "platform/StackTrace.hpp"

namespace qk {

// The one exception type of the system. Misuse raises it with the system's own message (the text a
// caller, a test or the "unhandledError" event sees); expected failures never raise, they return a
// result and go through the log sink. The stack is captured where the error is made, so a handler
// far away still reports where it came from.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
    std::string stackTrace() const { return stack_.toString(); }

private:
    CapturedStack stack_;
};

}  // namespace qk
