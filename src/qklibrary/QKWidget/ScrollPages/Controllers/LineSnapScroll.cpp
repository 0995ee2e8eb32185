/*
 * Shows pages one at a time: the content follows a drag, then animates to the focused page's
 * leading edge. Drag positions pass through enterFrame, which marks a snap as due; onTouchEnd may
 * change the focused index, and the first frame without a drag or animation starts the snap. snap
 * stops listening for touches and locks the touch group, and its completion undoes both. The
 * needsSnap_ flag links these steps, so code that changes the focus needs only to set the index
 * and the flag.
 */
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineSnapScroll.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {

std::shared_ptr<LineSnapScroll> LineSnapScroll::new_(const std::shared_ptr<ScrollPages>& container,
                                                     const Value& config) {
    std::shared_ptr<LineSnapScroll> c(new LineSnapScroll());
    const OptionReader read("LineSnapScroll", config);
    c->focusedIndex_ = read.wholeNumber("focusedIndex", 1);
    c->elasticOnBorders_ = read.get("elasticOnBorders").truthy();
    c->snapSound_ = read.get("snapSound");
    c->setUp(container, config, "LineSnapScroll");
    // This controller keeps no start position: the focused page places the content at start.
    c->toPos_.reset();
    return c;
}

// The group is kept in touchGroup_ because snap locks it and the end of the animation unlocks it.
GroupPtr LineSnapScroll::touchParent(const std::shared_ptr<ScrollPages>& container) {
    touchGroup_ = std::make_shared<Group>();
    container->insert(1, touchGroup_);
    return touchGroup_;
}

// Three pages of 100 units in separate lines have centres at 50, 150 and 250, so index 3 gives 250
// - 50 = 200. An index out of range gives 0, the start of the content.
double LineSnapScroll::placeOf(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > builderCount()) return 0;
    const TablePtr& builder = model_->builders()[static_cast<std::size_t>(index - 1)];
    return model_->getTargetPositionForBuilder(builder).scrollCoord - model_->scrollableSizeOf(builder) / 2;
}

void LineSnapScroll::onStart() {
    listenTouches();
    const auto self = std::static_pointer_cast<LineSnapScroll>(shared_from_this());
    // The frame listener holds the controller while it is started; the stop hook ends it.
    frames_ = kernel::loop().listenFrames([self]() { self->enterFrame(); });
    animatingContent_ = false;
    needsSnap_ = false;
    // Places the focused page at once, without an animation. The model reads this coordinate to
    // decide which pages to build, so it is set before the two calls below.
    setContentCoord(-placeOf(focusedIndex_));
    model_->unloadInvisiblePages();
    model_->loadVisiblePages();
}

void LineSnapScroll::onStop() {
    animatingContent_ = false;
    needsSnap_ = false;
    // Ends the frame listener, whose captured shared pointer would otherwise keep the controller
    // alive.
    stopFrames();
}

void LineSnapScroll::enterFrame() {
    if (toPos_) {
        double t = *toPos_;
        // Animated positions are not bent, so a snap reaches its exact target. They also leave
        // outOfBorders_ as the last drag set it.
        if (elasticOnBorders_ && !animatingContent_) {
            const double lo = std::min(0.0, scrollSize_ - totalScrollableSize());
            const double hi = 0;
            if (t > hi) {
                outOfBorders_ = true;
                // A drag 25 units past the start shows the content 2 * 5 = 10 units past it.
                t = hi + 2 * std::sqrt(t - hi);
            } else if (t < lo) {
                outOfBorders_ = true;
                t = lo - 2 * std::sqrt(lo - t);
            } else {
                outOfBorders_ = false;
            }
        }
        setContentCoord(t);
        if (!animatingContent_) {
            // Any position applied outside an animation makes a snap due, so a short drag that
            // keeps the focus still returns to its page.
            needsSnap_ = true;
            toPos_.reset();
        }
        // The callback runs before the pages are refreshed, so it still sees those of the previous
        // frame.
        callOnEnterFrame(-t);
        model_->unloadInvisiblePages();
        model_->loadVisiblePages();
    }
    if (!isDragging() && !animatingContent_ && needsSnap_) snap();
}

void LineSnapScroll::onTouchEnd(const TablePtr& event, bool cancelled) {
    if (cancelled || !dragStart_) return;
    const double d = along(event) - dragStart_->touch;
    // The threshold is exclusive: 50 units keep the page and 51 change it. A swipe beyond the
    // first or last page is limited by focusOnItem, which then changes nothing.
    if (std::abs(d) > 50) focusOnItem(d > 0 ? focusedIndex_ - 1 : focusedIndex_ + 1);
    // Drops a drag position that no frame has applied yet, so the snap starts from where the
    // content is now.
    toPos_.reset();
}

// An empty model limits the index to 1. The method only marks the snap as due; enterFrame starts
// it, so a call during a drag or an animation waits for its end.
void LineSnapScroll::focusOnItem(int index) {
    const int n = static_cast<int>(builderCount());
    const int i = std::clamp(index, 1, std::max(1, n));
    if (i == focusedIndex_) return;
    focusedIndex_ = i;
    needsSnap_ = true;
}

void LineSnapScroll::snap() {
    needsSnap_ = false;
    // Dropping the touch listening keeps a new drag from starting during the snap; onComplete
    // calls listenTouches again.
    touches_.reset();
    if (!snapSound_.isNil()) static_cast<void>(QKAudio::playSound(snapSound_));
    const std::weak_ptr<LineSnapScroll> weak = std::static_pointer_cast<LineSnapScroll>(shared_from_this());
    MoveParams move;
    move.pos = -placeOf(focusedIndex_);
    // outOfBorders_ still tells whether the last drag position lay beyond an end.
    move.transitionParams = Table::make({{"transition", outOfBorders_ ? "outQuint" : "inOutSine"}});
    move.onComplete = Function::fromVoid([weak](const Values&) {
        auto self = weak.lock();
        if (!self) return;
        self->snapping_ = false;
        QKTouchLocker::unlockTouch(self->touchGroup_);
        self->listenTouches();
    });
    // A cancelled snap lifts its lock but does not listen for touches again; that is left to a
    // snap that completes, or to onStart.
    move.onCancel = Function::fromVoid([weak](const Values&) {
        auto self = weak.lock();
        if (!self) return;
        self->snapping_ = false;
        QKTouchLocker::unlockTouch(self->touchGroup_);
    });
    // The animation first: it cancels a snap under way, whose cancellation removes that snap's lock,
    // and only then this snap's lock goes over the touch group.
    moveToPosition(move);
    // Set after moveToPosition for the same reason as the lock: the cancelled snap's callback sets
    // the flag to false.
    snapping_ = true;
    static_cast<void>(QKTouchLocker::lockLocalTouch(touchGroup_));
}

void LineSnapScroll::onMoveComplete(double pos) {
    setContentCoord(pos);
    // enterFrame leaves toPos_ in place during an animation. If it remained afterwards, the next
    // frame would take it for a drag position and mark another snap as due.
    toPos_.reset();
}

void LineSnapScroll::setScrollDisabled(bool disabled) {
    if (disabled) ControllerLib::cancelTouch(*this);
    touchArea_->setProperty("isScrollDisabled", disabled);
}

void LineSnapScroll::setScrollEnabled(bool enabled) {
    logWarning(
        "WARNING :: LineSnapScroll :: setScrollEnabled :: This function is deprecated. Use setScrollDisabled instead");
    setScrollDisabled(!enabled);
}

Value LineSnapScroll::field(std::string_view name) const {
    if (name == "focusedIndex") return focusedIndex_;
    if (name == "needsSnap") return needsSnap_;
    if (name == "outOfBorders") return outOfBorders_;
    if (name == "touchGroup") return Value(std::static_pointer_cast<DisplayObject>(touchGroup_));
    return MosaicScrollController::field(name);
}

void LineSnapScroll::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       const Value container = arg(a, 0);
                                       auto pages = container.isObject()
                                                        ? std::dynamic_pointer_cast<ScrollPages>(container.asObject())
                                                        : nullptr;
                                       // The cast gives null for an object of another class, so
                                       // new_ runs only with a real ScrollPages.
                                       if (!pages) throw badArgumentType(1, "new", "ScrollPages", container);
                                       return Value(new_(pages, arg(a, 1)));
                                   })}}));
    });
}

}  // namespace qk
