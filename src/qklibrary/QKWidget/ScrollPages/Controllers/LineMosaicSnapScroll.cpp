/*
 * Scrolls content like a free scroller but brings a line's centre to the origin whenever motion
 * ends. enterFrame turns drags, coasting and animation positions into a content coordinate, bends
 * it beyond the borders and refreshes the model's pages; a frame that finds the content at rest
 * calls snap instead. snap chooses a builder, records it as focused and starts an animation, with
 * snappingContent_ held until that animation completes or is cancelled. While the flag is set,
 * further snaps and focus requests are ignored.
 */
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicSnapScroll.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {

std::shared_ptr<LineMosaicSnapScroll> LineMosaicSnapScroll::new_(const std::shared_ptr<ScrollPages>& container,
                                                                 const Value& config) {
    // The options are stored before setUp, so hooks such as touchAreaOffset() already answer with
    // the configured values if it consults them.
    std::shared_ptr<LineMosaicSnapScroll> c(new LineMosaicSnapScroll());
    const OptionReader read("LineMosaicSnapScroll", config);
    c->focusedIndex_ = read.wholeNumber("focusedIndex", 1);
    c->leftFocusOffset_ = read.wholeNumber("leftFocusOffset", 0);
    c->rightFocusOffset_ = read.wholeNumber("rightFocusOffset", 0);
    if (c->leftFocusOffset_ != c->rightFocusOffset_)
        throw Error(
            "LineMosaicSnapScroll :: Error known issue when leftFocusOffset and rightFocusOffset are different");
    c->borderOffset_ = read.number("borderOffset", 0);
    const Value offset = read.get("touchAreaOffset");
    if (offset.isTable()) {
        const OptionReader at("LineMosaicSnapScroll: touchAreaOffset", offset);
        c->touchAreaOffset_ = {at.number("x", 0), at.number("y", 0)};
    }
    c->snapSound_ = read.get("snapSound");
    c->setUp(container, config, "LineMosaicSnapScroll");
    return c;
}

// Unlike a leading edge, the returned scrollCoord is the centre of the builder's line, which is
// what snap puts on the origin. An index outside 1 to the builder count gives a default Place.
LineMosaic::Place LineMosaicSnapScroll::getPositionOfBuilderInModel(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > builderCount()) return {};
    return model_->getTargetPositionForBuilder(model_->builders()[static_cast<std::size_t>(index - 1)]);
}

void LineMosaicSnapScroll::enterFrame() {
    std::optional<double> t = toPos_;
    // During a snap the velocity stays untouched and the position comes from toPos_ alone.
    if (!snappingContent_) {
        if (isDragging() || animatingContent_) {
            if (t) {
                vel_ = *t - oldPos_;
                oldPos_ = *t;
            }
        } else {
            vel_ = std::abs(vel_) > 1.6 ? vel_ * 0.92 : 0;
            if (!t) t = contentCoord() + vel_;
        }
    }
    const double current = contentCoord();
    if ((t && *t != current) || firstUpdate_) {
        firstUpdate_ = false;
        // An animation's position stays in toPos_ between frames; a drag position is used once and
        // then dropped.
        if (!animatingContent_) toPos_.reset();
        double target = t.value_or(current);
        double hi = 0;
        double lo = -totalScrollableSize();
        const auto& builders = model_->builders();
        if (!builders.empty()) {
            double right = 0;
            double left = 0;
            const std::size_t n = builders.size();
            for (std::size_t i = 0; i < std::min<std::size_t>(static_cast<std::size_t>(rightFocusOffset_), n); ++i)
                right += model_->scrollableSizeOf(builders[n - 1 - i]);
            for (std::size_t i = 0; i < std::min<std::size_t>(static_cast<std::size_t>(leftFocusOffset_), n); ++i)
                left += model_->scrollableSizeOf(builders[i]);
            // The builders that may not take the focus narrow the range. Ten builders of 100
            // units, each in its own line, with offsets of 1 and no borderOffset_ give hi = -100
            // and lo = 100 - 1000 = -900.
            hi = -right - borderOffset_;
            lo = left + borderOffset_ - totalScrollableSize();
        }
        // A position 100 units beyond a limit is shown 2 * 10 = 20 units beyond it. Clearing the
        // velocity ends the coasting there, so a released content can come to rest and snap back.
        if (target <= lo) {
            target = lo - 2 * std::sqrt(lo - target);
            vel_ = 0;
        } else if (target > hi) {
            target = hi + 2 * std::sqrt(target - hi);
            vel_ = 0;
        }
        setContentCoord(target);
        model_->unloadInvisiblePages();
        model_->loadVisiblePages();
        callOnEnterFrame(-target);
    } else if (t && *t == current && vel_ == 0) {
        // Resting content reaches this on each frame, so snap itself must return early when there
        // is nothing to move.
        snap();
    }
}

void LineMosaicSnapScroll::snap(std::optional<int> index) {
    if (isDragging() || animatingContent_ || snappingContent_) return;
    // Without an index, the builder is the first one of the line at the origin, or of the nearest
    // end line when the content lies outside the lines.
    if (!index) index = model_->getBuilderIndexForPositionClamped(contentCoord());
    const int n = static_cast<int>(builderCount());
    if (!index || n == 0) return;
    int i = *index;
    // With ten builders and offsets of 2, indices 1 to 3 become 3 and 8 to 10 become 8. If the
    // offsets overlap, the second limit wins: three builders with offsets of 2 give 1.
    if (i <= 1 + leftFocusOffset_) i = std::min(1 + leftFocusOffset_, n);
    if (i >= n - rightFocusOffset_) i = std::max(1, n - rightFocusOffset_);
    focusedIndex_ = i;
    const double target = getPositionOfBuilderInModel(i).scrollCoord;
    // This check comes before the sound, which would otherwise play on each resting frame.
    if (getScrollPosition() == target) return;
    if (!snapSound_.isNil()) static_cast<void>(QKAudio::playSound(snapSound_));
    // Set before the move starts, so that the callback has the last word even if the move were to
    // end at once.
    snappingContent_ = true;
    const std::weak_ptr<LineMosaicSnapScroll> weak = std::static_pointer_cast<LineMosaicSnapScroll>(shared_from_this());
    const Function done = Function::fromVoid([weak](const Values&) {
        if (auto self = weak.lock()) self->snappingContent_ = false;
    });
    MoveParams move;
    move.pos = -target;
    move.onComplete = done;
    // Cancelling must clear the flag too; if it stayed set, no later snap or focusOnItem would
    // run.
    move.onCancel = done;
    move.transitionParams = Table::make({{"transition", "inOutSine"}});
    moveToPosition(move);
}

// With no builders the index is limited to 1, and snap then returns without moving. snap applies
// the focus offsets again, so focusedIndex_ can end up different from the index chosen here.
void LineMosaicSnapScroll::focusOnItem(int index) {
    if (snappingContent_) return;
    const int n = static_cast<int>(builderCount());
    const int i = std::clamp(index, 1, std::max(1, n));
    if (i == focusedIndex_) return;
    focusedIndex_ = i;
    snap(i);
}

Value LineMosaicSnapScroll::field(std::string_view name) const {
    if (name == "focusedIndex") return focusedIndex_;
    if (name == "snappingContent") return snappingContent_;
    if (name == "leftFocusOffset") return leftFocusOffset_;
    if (name == "rightFocusOffset") return rightFocusOffset_;
    return MosaicScrollController::field(name);
}

void LineMosaicSnapScroll::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       const Value container = arg(a, 0);
                                       auto pages = container.isObject()
                                                        ? std::dynamic_pointer_cast<ScrollPages>(container.asObject())
                                                        : nullptr;
                                       // A value that is no object and an object of another class
                                       // both end as a null pointer here, and both raise the
                                       // argument error.
                                       if (!pages) throw badArgumentType(1, "new", "ScrollPages", container);
                                       return Value(new_(pages, arg(a, 1)));
                                   })}}));
    });
}

}  // namespace qk
