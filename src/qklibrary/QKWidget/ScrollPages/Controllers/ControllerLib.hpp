#pragma once

// What the scroll-pages controllers share: their touch area, the drag, the content animation (a tween
// of the controller's own `toPos` under the key "contentAnimation"), the page animation and page
// removal; and the module `ControllerLib` with `cancelTouch`.
//
// Positions: the content coordinate is the content group's coordinate along the scrollable axis; the
// scroll position is minus it. Velocities are in units per frame, times in milliseconds.
//
// A controller is a game object: it listens to touches and frames only while started; stopping it
// cancels its tweens and timers. Ownership: the container owns the controller; the controller holds
// its container weakly and its content group and model strongly (they are its fields). Its frame
// listener and its timers hold it while they run, so a controller nothing else names keeps working
// until it is stopped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/tween/Transitions.hpp"
#include "qklibrary/QKWidget/ScrollPages/Models/LineMosaic.hpp"

namespace qk {

class ScrollPages;

class MosaicScrollController : public TweenTarget {
public:
    // `moveToPosition` params: {pos, time, minTime 200, maxTime 800, speed 0.5, onComplete, onCancel,
    // transitionParams}.
    struct MoveParams {
        double pos = 0;
        std::optional<double> time;
        double minTime = 200, maxTime = 800, speed = 0.5;
        Value onComplete, onCancel;
        TablePtr transitionParams;

        // Raises "<module> :: moveToPosition :: `pos` must be a number, got <value>".
        static MoveParams fromValue(const std::string& module, const Value& params);
    };

    const Value& config() const { return config_; }
    const GroupPtr& content() const { return content_; }
    const LineMosaicPtr& model() const { return model_; }
    const std::string& scrollableCoord() const { return scrollableCoord_; }
    const std::string& limitedCoord() const { return limitedCoord_; }
    const std::shared_ptr<Rect>& touchArea() const { return touchArea_; }
    double scrollSize() const { return scrollSize_; }
    double vel() const { return vel_; }
    double oldPos() const { return oldPos_; }
    const std::optional<double>& toPos() const { return toPos_; }
    bool isAnimatingContent() const { return animatingContent_; }
    bool isDragging() const { return dragStart_.has_value(); }

    double contentCoord() const;
    double getScrollPosition() const { return -contentCoord(); }
    // `oldPos` = `toPos` = -position, `vel` = 0; a controller that is not dead steps at once.
    void setScrollPosition(double position);
    void moveToPosition(const MoveParams& params);
    // Requires a params table (raises "<module> :: transitionAllPagesToTargetPosition :: params
    // must be a table, got <value>").
    void transitionAllPagesToTargetPosition(const Value& params);
    // Requires params as above ("<module> :: removePages :: ...").
    void removePages(const std::vector<TablePtr>& builders, const Value& params, std::optional<double> x = {},
                     std::optional<double> y = {});
    // A touch listener for page objects that hands drags of 8 units or more over to the touch area.
    virtual Function newTouchListenerForObjects(const Function& listener);

    // The frame step and the touch listener of the touch area (answers true: every touch is handled).
    virtual void enterFrame() = 0;
    bool touch(const TablePtr& event);

    // TweenTarget: the content animation tweens `toPos`.
    std::optional<double> get(const std::string& name) const override;
    void set(const std::string& name, double value) override;
    Value value() const override;

    // The controller's dynamic table face is the object itself; its fields by name.
    virtual Value field(std::string_view name) const;

protected:
    MosaicScrollController() = default;
    // Reads the shared configuration, makes the controller a game object with the start and stop
    // hooks and puts the touch area (or its group) at the bottom of the container.
    void setUp(const std::shared_ptr<ScrollPages>& container, const Value& config, const std::string& module);
    virtual void onStart();
    virtual void onStop();
    // The touch area's parent: the container, or the page-swipe controller's touch group.
    virtual GroupPtr touchParent(const std::shared_ptr<ScrollPages>& container);
    virtual Point touchAreaOffset() const { return {0, 0}; }
    // While true every phase of a touch on the area is swallowed.
    virtual bool isSwallowingTouches() const;
    virtual void onTouchEnd(const TablePtr& event, bool cancelled);
    // At a content animation's completion, before the caller's `onComplete`.
    virtual void onMoveComplete(double /*pos*/) {}
    // At the beginning of a drag: stops any coasting.
    virtual void onTouchBegan() { setScrollPosition(getScrollPosition()); }
    // The free controller counts page tweens and reports cancellations.
    virtual bool shouldCountPageCancellations() const { return false; }

    void setContentCoord(double value);
    void startFrames();
    void stopFrames();
    void listenTouches();
    bool isDead() const;
    void callOnEnterFrame(double currentPosition);
    double totalScrollableSize() const { return model_ ? model_->totalScrollableSize() : 0; }
    std::size_t builderCount() const { return model_ ? model_->builders().size() : 0; }
    double along(const TablePtr& event) const;

    std::string module_;
    std::weak_ptr<ScrollPages> container_;
    Value config_;
    GroupPtr content_;
    LineMosaicPtr model_;
    std::string scrollableCoord_ = "y", limitedCoord_ = "x";
    double scrollSize_ = 0;
    std::optional<double> startPosition_;
    Value onEnterFrame_;
    std::shared_ptr<Rect> touchArea_;

    double vel_ = 0;
    double oldPos_ = 0;
    std::optional<double> toPos_;
    bool firstUpdate_ = false;
    bool animatingContent_ = false;
    struct DragStart {
        double pos;
        double touch;
    };
    std::optional<DragStart> dragStart_;

    Subscription frames_;
    Subscription touches_;
};

namespace ControllerLib {

// Dispatches on the controller's touch area a touch event in the cancelled phase, with the touch id
// false and the area as its target: any drag in progress ends.
void cancelTouch(MosaicScrollController& controller);

inline constexpr const char* kModuleName = "QKWidget.ScrollPages.Controllers.ControllerLib";
// Registers the module {cancelTouch (controller)} under libPath .. kModuleName unless defined.
void defineModule(const std::string& libPath);

}  // namespace ControllerLib

}  // namespace qk
