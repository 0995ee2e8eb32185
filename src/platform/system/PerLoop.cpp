#include "platform/system/PerLoop.hpp"

#include "platform/system/Loop.hpp"

namespace qk::detail {

void anchorToLoop(Loop& loop, std::shared_ptr<void> anchor) {
    // A frame hook that does nothing but own the anchor: the loop releases it when it goes. It wants
    // no frame.
    loop.addFrameHook([anchor = std::move(anchor)] {}, [] { return false; });
}

}  // namespace qk::detail
