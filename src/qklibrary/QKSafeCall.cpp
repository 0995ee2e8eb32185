#include "qklibrary/QKSafeCall.hpp"

#include "platform/Coroutine.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk::QKSafeCall {

Values safeCall(const std::function<Values()>& body) {
    bool unwinding = false;
    Values results = kernel::protectedCall([&]() -> Values {
        try {
            return body();
        } catch (const CoroutineUnwind&) {
            unwinding = true;
            return {};
        }
    });
    if (unwinding) throw CoroutineUnwind{};
    return results;
}

Values safeCall(const Function& function, const Values& args) {
    return safeCall([&]() { return function(args); });
}

}  // namespace qk::QKSafeCall
