/*
 * Scrolls a container's content freely within its limits. Each frame, enterFrame takes the
 * position waiting in toPos_, or adds a decaying velocity when there is no drag or animation,
 * clamps the result, moves the content and then has the model drop and build pages for the new
 * place. Content coordinates run from 0 downwards, so the frame callback receives the negated
 * value.
 */
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicScroll.hpp"

#include <algorithm>
#include <cmath>

#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {

std::shared_ptr<LineMosaicScroll> LineMosaicScroll::new_(const std::shared_ptr<ScrollPages>& container,
                                                         const Value& config) {
    std::shared_ptr<LineMosaicScroll> c(new LineMosaicScroll());
    c->setUp(container, config, "LineMosaicScroll");
    return c;
}

// The model gives the centre of the line, so half the builder's own size is taken off: centre 150
// and size 100 give 100. Indices start at 1, and one out of range returns a default Place.
LineMosaic::Place LineMosaicScroll::getPositionOfBuilderInModel(int index) const {
    if (index < 1 || static_cast<std::size_t>(index) > builderCount()) return {};
    const TablePtr& builder = model_->builders()[static_cast<std::size_t>(index - 1)];
    LineMosaic::Place place = model_->getTargetPositionForBuilder(builder);
    place.scrollCoord -= model_->scrollableSizeOf(builder) / 2;
    return place;
}

void LineMosaicScroll::enterFrame() {
    std::optional<double> t = toPos_;
    if (isDragging() || animatingContent_) {
        if (t) {
            // The step since the last recorded position becomes the coasting speed once the drag
            // or animation ends.
            vel_ = *t - oldPos_;
            oldPos_ = *t;
        }
    } else {
        // A speed of 10 becomes 9.2, then about 8.46. Once it is 0, t equals the current
        // coordinate and the block below is skipped.
        vel_ = std::abs(vel_) > 1.6 ? vel_ * 0.92 : 0;
        if (!t) t = contentCoord() + vel_;
    }
    const double current = contentCoord();
    if ((t && *t != current) || firstUpdate_) {
        firstUpdate_ = false;
        toPos_.reset();
        // With scrollSize_ 480 and 1200 units of content, the range is -720 to 0.
        const double lo = std::min(0.0, scrollSize_ - totalScrollableSize());
        const double target = std::clamp(t.value_or(current), lo, 0.0);
        setContentCoord(target);
        // Visibility is worked out from the content coordinate, so the content has to move first.
        model_->unloadInvisiblePages();
        model_->loadVisiblePages();
        callOnEnterFrame(-target);
    }
}

void LineMosaicScroll::setScrollDisabled(bool disabled) {
    if (disabled) ControllerLib::cancelTouch(*this);
    touchArea_->setProperty("isScrollDisabled", disabled);
}

Function LineMosaicScroll::newTouchListenerForObjects(const Function& listener) {
    // The weak pointer lets page objects keep the listener without keeping the controller alive.
    const std::weak_ptr<LineMosaicScroll> weak = std::static_pointer_cast<LineMosaicScroll>(shared_from_this());
    const Function stopsCoasting([weak, listener](const Values& a) -> Values {
        // The event is taken from the second argument if that is a table, otherwise from the
        // first.
        const Value event = arg(a, 1).isTable() ? arg(a, 1) : arg(a, 0);
        if (auto self = weak.lock(); self && event["phase"] == Value("began"))
            self->setScrollPosition(self->getScrollPosition());
        return listener ? listener(a) : Values{};
    });
    return MosaicScrollController::newTouchListenerForObjects(stopsCoasting);
}

void LineMosaicScroll::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       const Value container = arg(a, 0);
                                       auto pages = container.isObject()
                                                        ? std::dynamic_pointer_cast<ScrollPages>(container.asObject())
                                                        : nullptr;
                                       if (!pages) throw badArgumentType(1, "new", "ScrollPages", container);
                                       return Value(new_(pages, arg(a, 1)));
                                   })}}));
    });
}

}  // namespace qk
