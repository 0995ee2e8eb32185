#include "qklibrary/QKSafeCall.hpp"

#include "qklibrary/QKKernel.hpp"

namespace qk::QKSafeCall {

// The protected call lets a coroutine's unwinding through, so a task destroyed while it waits inside
// a safe call still finishes unwinding.
Values safeCall(const std::function<Values()>& body) { return kernel::protectedCall(body); }

Values safeCall(const Function& function, const Values& args) { return kernel::protectedCall(function, args); }

}  // namespace qk::QKSafeCall
