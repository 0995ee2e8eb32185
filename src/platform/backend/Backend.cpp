/*
 * Sends the start events at most once; started_ is set before dispatching, so a handler calling
 * back gets false.
 */
#include "platform/backend/Backend.hpp"

#include "platform/system/Runtime.hpp"

namespace qk {

bool Backend::sendStartEvents() {
    if (started_) return false;
    started_ = true;
    context_.runtime.dispatchSystemEvent("applicationStart");
    if (!launchUrl_.empty()) context_.runtime.dispatchSystemEvent("applicationOpen", launchUrl_);
    return true;
}

}  // namespace qk
