/*
 * Captures call stacks of at most 64 frames with Boost.Stacktrace and prints them as text.
 */
#include "platform/StackTrace.hpp"

#include <boost/stacktrace.hpp>
#include <sstream>

namespace qk {

struct CapturedStack::Frames {
    boost::stacktrace::stacktrace trace;
};

CapturedStack::CapturedStack() : frames_(std::make_shared<Frames>(Frames{boost::stacktrace::stacktrace(2, 64)})) {}

std::string CapturedStack::toString() const {
    std::ostringstream out;
    out << frames_->trace;
    return out.str();
}

std::string currentStackTrace(int skip) {
    std::ostringstream out;
    // The added one leaves out this function's own frame, so skip 0 starts at the caller.
    out << boost::stacktrace::stacktrace(static_cast<std::size_t>(skip) + 1, 64);
    return out.str();
}

}  // namespace qk
