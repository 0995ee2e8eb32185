#pragma once

// `safeCall` (function, arguments...): the function's results, or, when it raises, nothing after the
// global event {name = "unhandledError", errorMessage, stackTrace, safeCall = true} (the kernel's
// protected call). It never raises, with one exception: the unwinding of a coroutine that is being
// destroyed passes through it, so that a suspended task can always be torn down.

#include <functional>

#include "platform/Value.hpp"

namespace qk::QKSafeCall {

Values safeCall(const Function& function, const Values& args = {});
Values safeCall(const std::function<Values()>& body);

}  // namespace qk::QKSafeCall
