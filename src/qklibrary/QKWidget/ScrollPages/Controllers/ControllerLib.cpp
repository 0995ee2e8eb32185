/*
 * Turns touches and animations into a target content coordinate, `toPos_`, and leaves moving the
 * content to the frame step that a derived controller supplies as `enterFrame`. `setUp` wires the
 * controller to its container once; the start hook then attaches the frame and touch listeners and
 * the stop hook drops them. A drag writes `toPos_` from `dragStart_`, while `moveToPosition`
 * tweens it through `get` and `set`. Page tweens bypass `toPos_` and move the page objects
 * themselves to the places the model gives. Content coordinates are negated scroll positions, so
 * signs flip wherever the two meet.
 */
#include "qklibrary/QKWidget/ScrollPages/Controllers/ControllerLib.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTransition.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {

namespace {

// Answers null both for a value that is no object and for an object of another kind, so one test
// covers both.
std::shared_ptr<MosaicScrollController> controllerOf(const Value& v) {
    return v.isObject() ? std::dynamic_pointer_cast<MosaicScrollController>(v.asObject()) : nullptr;
}

// The message names module and operation, for example "M :: removePages :: params must be a table,
// got 5" for a module called M.
void requireParams(const std::string& module, const char* operation, const Value& params) {
    if (!params.isTable())
        throw Error(module + " :: " + operation + " :: params must be a table, got " + params.toString());
}

}  // namespace

MosaicScrollController::MoveParams MosaicScrollController::MoveParams::fromValue(const std::string& module,
                                                                                 const Value& params) {
    const OptionReader read(module + " :: moveToPosition", params);
    MoveParams p;
    p.pos = read.requiredNumber("pos");
    p.time = read.optionalNumber("time");
    p.minTime = read.number("minTime", 200);
    p.maxTime = read.number("maxTime", 800);
    p.speed = read.number("speed", 0.5);
    p.onComplete = read.get("onComplete");
    p.onCancel = read.get("onCancel");
    const Value extra = read.get("transitionParams");
    // Extra tween parameters that are not a table are ignored rather than reported, unlike a
    // missing `pos`.
    if (extra.isTable()) p.transitionParams = extra.asTable();
    return p;
}

// Uses `shared_from_this`, so the controller must already be owned by a shared pointer: call this
// after construction, not from a constructor.
void MosaicScrollController::setUp(const std::shared_ptr<ScrollPages>& container, const Value& config,
                                   const std::string& module) {
    module_ = module;
    container_ = container;
    config_ = config;
    content_ = container->content();
    model_ = container->lineMosaic();
    if (!model_) throw Error(module + " :: new :: the container's model must be a LineMosaic");
    scrollableCoord_ = model_->config().scrollableCoord;
    limitedCoord_ = model_->config().limitedCoord;
    const OptionReader read(module, config);
    scrollSize_ = read.requiredNumber("scrollSize");
    startPosition_ = read.optionalNumber("startPosition");
    onEnterFrame_ = read.get("onEnterFrame");

    vel_ = 0;
    // A start position of 300 gives a content coordinate of -300. Without one `toPos_` stays
    // empty, which readers treat as having no target.
    oldPos_ = startPosition_ ? -*startPosition_ : 0;
    if (startPosition_) toPos_ = -*startPosition_;

    // The hooks hold the controller weakly, so registering them does not by itself keep it alive.
    const std::weak_ptr<MosaicScrollController> weak =
        std::static_pointer_cast<MosaicScrollController>(shared_from_this());
    auto hooks = Table::make();
    hooks->set("onStart", Function::fromVoid([weak](const Values&) {
                   if (auto self = weak.lock()) self->onStart();
               }));
    hooks->set("onStop", Function::fromVoid([weak](const Values&) {
                   if (auto self = weak.lock()) self->onStop();
               }));
    QKGameObject::addFeaturesTo(Value(shared_from_this()), Value(hooks));

    // An invisible rectangle covering 0 .. maxLimitedSize and 0 .. scrollSize of the container.
    const double limitedSize = model_->config().maxLimitedSize;
    // Width and height swap roles with the axis. With "x" as the limited coordinate, a limited
    // size of 320 and a scroll size of 480, the rectangle is 320 x 480 and its centre goes to
    // (160, 240) plus the offset.
    const bool limitedIsX = limitedCoord_ == "x";
    const double w = limitedIsX ? limitedSize : scrollSize_;
    const double h = limitedIsX ? scrollSize_ : limitedSize;
    touchArea_ = std::make_shared<Rect>(w, h);
    const Point offset = touchAreaOffset();
    touchArea_->setPosition(w / 2 + offset.x, h / 2 + offset.y);
    touchArea_->setVisible(false);
    // The area is invisible, so it is marked hit-testable in order to still receive touches.
    touchArea_->setHitTestable(true);
    // A switch kept on the display object itself: `isSwallowingTouches` reads it again at each
    // touch, so a change takes effect with the next event.
    touchArea_->setProperty("isScrollDisabled", false);
    touchParent(container)->insert(1, touchArea_);
}

GroupPtr MosaicScrollController::touchParent(const std::shared_ptr<ScrollPages>& container) { return container; }

// A controller without a game object record counts as dead too.
bool MosaicScrollController::isDead() const {
    const auto go = QKGameObject::of(value());
    return !go || go->isDead();
}

double MosaicScrollController::contentCoord() const {
    if (!content_) return 0;
    return scrollableCoord_ == "x" ? content_->x() : content_->y();
}

void MosaicScrollController::setContentCoord(double value) {
    if (!content_) return;
    if (scrollableCoord_ == "x") content_->setX(value);
    else content_->setY(value);
}

double MosaicScrollController::along(const TablePtr& event) const { return event->get(scrollableCoord_).numberOr(0); }

// `totalPosition` is the furthest scroll position: 2000 units of pages in a 480 view give 1520. It
// is negative when the pages are shorter than the view.
void MosaicScrollController::callOnEnterFrame(double currentPosition) {
    if (!onEnterFrame_.isFunction()) return;
    onEnterFrame_.asFunction().call(
        value(), Value(Table::make(
                     {{"currentPosition", currentPosition}, {"totalPosition", totalScrollableSize() - scrollSize_}})));
}

void MosaicScrollController::startFrames() {
    // The frame listener holds the controller while it runs, as the platform's frame events hold
    // their listeners; the stop hook ends it.
    auto self = std::static_pointer_cast<MosaicScrollController>(shared_from_this());
    frames_ = kernel::loop().listenFrames([self]() { self->enterFrame(); });
    listenTouches();
}

void MosaicScrollController::listenTouches() {
    // The controller owns the touch area, so a strong capture in the area's listener would form an
    // ownership cycle. With the controller gone the listener answers false and leaves the touch
    // unhandled.
    const std::weak_ptr<MosaicScrollController> weak =
        std::static_pointer_cast<MosaicScrollController>(shared_from_this());
    auto touchListener = Function([weak](const Values& a) -> Values {
        auto self = weak.lock();
        const Value event = arg(a, 0);
        if (!self || !event.isTable()) return {false};
        return {self->touch(event.asTable())};
    });
    touches_ = touchArea_->listen("touch", touchListener);
}

void MosaicScrollController::stopFrames() {
    frames_.reset();
    touches_.reset();
}

void MosaicScrollController::onStart() {
    firstUpdate_ = true;
    vel_ = 0;
    oldPos_ = startPosition_ ? -*startPosition_ : 0;
    startFrames();
    // Steps once at once instead of waiting for the next frame. This comes before the pages are
    // loaded, so `loadVisiblePages` works with whatever position the step gave the content.
    enterFrame();
    if (model_) model_->loadVisiblePages();
}

void MosaicScrollController::onStop() { stopFrames(); }

// Setting both positions to the same value leaves no difference between them to be taken for
// movement: 120 makes both -120 with zero velocity. A dead controller just stores the values.
void MosaicScrollController::setScrollPosition(double position) {
    oldPos_ = -position;
    toPos_ = -position;
    vel_ = 0;
    if (!isDead()) enterFrame();
}

bool MosaicScrollController::isSwallowingTouches() const {
    return touchArea_ && touchArea_->getProperty("isScrollDisabled").truthy();
}

bool MosaicScrollController::touch(const TablePtr& event) {
    if (isSwallowingTouches()) return true;
    const std::string phase = event->get("phase").stringOr("");
    const Value id = event->get("id");
    if (phase == "began") {
        // The focus keeps the rest of this touch coming to the area even when the finger slides
        // off it.
        if (id.isNumber()) Engine::current().stage().setFocus(touchArea_, id);
        // Recorded before `onTouchBegan`, whose default runs a frame step: that step already sees
        // `isDragging()` as true.
        dragStart_ = DragStart{contentCoord(), along(event)};
        onTouchBegan();
    } else if (phase == "moved") {
        if (!dragStart_) {
            // A touch that began elsewhere (handed over by a page): begin it here first.
            auto began = event->shallowcopy();
            // The phase is changed on a copy, so the "moved" event being handled keeps its own.
            // The copy carries the current coordinates, so the drag starts here with no jump.
            began->set("phase", "began");
            began->set("target", Value(std::static_pointer_cast<DisplayObject>(touchArea_)));
            touchArea_->dispatchEvent(began);
        }
        // Tested again because `dragStart_` is set by the dispatch above only if it reaches this
        // controller's listener. With the content at -300 and a touch going from 200 to 150, the
        // target becomes -300 + (150 - 200) = -350.
        if (dragStart_) toPos_ = dragStart_->pos + (along(event) - dragStart_->touch);
    } else if (phase == "ended" || phase == "cancelled") {
        // Runs while `dragStart_` is still set, so an override can still read where the drag
        // began.
        onTouchEnd(event, phase == "cancelled");
        // The cancellation `cancelTouch` sends names no touch (its id is false): it ends the drag and
        // leaves the focus of the real touch alone.
        if (id.isNumber()) Engine::current().stage().setFocus(nullptr, id);
        dragStart_.reset();
    }
    return true;
}

void MosaicScrollController::onTouchEnd(const TablePtr&, bool) {}

void MosaicScrollController::moveToPosition(const MoveParams& params) {
    const double from = contentCoord();
    // Without an explicit time the duration follows the distance: with the defaults 800 units take
    // 400 ms, 100 units are raised to 200 ms and 2000 units are cut to 800 ms. The inner `max`
    // keeps the upper bound from falling below the lower one, which `std::clamp` requires.
    double time = params.time.value_or(std::clamp(std::abs(from - params.pos) * params.speed, params.minTime,
                                                  std::max(params.minTime, params.maxTime)));
    animatingContent_ = true;
    // The tween reads its starting value through `get("toPos")`, so an older target left here
    // would make the content jump.
    toPos_ = from;
    const std::weak_ptr<MosaicScrollController> weak =
        std::static_pointer_cast<MosaicScrollController>(shared_from_this());
    auto tween = Table::make({{"toPos", params.pos}, {"time", time}});
    if (params.transitionParams) {
        params.transitionParams->forEach([&](const Value& k, const Value& v) {
            // Extra parameters fill in missing keys, such as an easing, but cannot replace `toPos`
            // or `time`. An `onComplete` or `onCancel` among them is overwritten below.
            if (tween->get(k).isNil()) tween->set(k, v);
            return true;
        });
    }
    const Value onComplete = params.onComplete;
    const Value onCancel = params.onCancel;
    const double pos = params.pos;
    tween->set("onComplete", Function::fromVoid([weak, onComplete, pos](const Values&) {
                   auto self = weak.lock();
                   if (!self) return;
                   // The controller's own state is settled before the caller's callback runs, so a
                   // callback that starts another move does not have its animation flag cleared
                   // afterwards.
                   self->vel_ = 0;
                   self->animatingContent_ = false;
                   self->onMoveComplete(pos);
                   if (onComplete.isFunction()) onComplete.asFunction().call(self->value());
               }));
    tween->set("onCancel", Function::fromVoid([weak, onCancel](const Values&) {
                   auto self = weak.lock();
                   if (!self) return;
                   self->vel_ = 0;
                   self->animatingContent_ = false;
                   if (onCancel.isFunction()) onCancel.asFunction().call(self->value());
               }));
    QKTransition::slots(value())->transitionTo(value(), tween, Value("contentAnimation"));
}

void MosaicScrollController::transitionAllPagesToTargetPosition(const Value& paramsValue) {
    requireParams(module_, "transitionAllPagesToTargetPosition", paramsValue);
    const TablePtr params = paramsValue.asTable();
    double delay = 0;
    const double delayStep = params->get("delayStep").numberOr(0);
    const double transitionTime = params->get("transitionTime").numberOr(500);
    const Value easing = params->get("transition").isNil() ? Value("outQuad") : params->get("transition");
    const Value ignore = params->get("ignoreBuilders");
    // A copy of the model's list, so reversing it changes the order of the tweens and not the
    // order of the pages.
    std::vector<TablePtr> builders = model_->builders();
    if (params->get("invertedOrder").truthy()) std::reverse(builders.begin(), builders.end());

    // The free controller's counts of running and cancelled page tweens, shared by their callbacks.
    struct Counts {
        int running = 0;
        int cancelled = 0;
    };
    // Shared ownership lets the counts outlive this call for as long as a tween callback still
    // refers to them.
    auto counts = std::make_shared<Counts>();
    const bool counting = shouldCountPageCancellations();
    const Value onStartPage = params->get("onStartPageTransition");
    const Value onCompletePage = params->get("onCompletePageTransition");
    const Value onCancelPage = params->get("onCancelPageTransition");
    const Value onCancel = params->get("onCancel");
    const auto call = [](const Value& f, const Values& a) {
        if (f.isFunction()) f.asFunction()(a);
    };

    for (const TablePtr& builder : builders) {
        const DisplayObjectPtr page = model_->pageOf(builder);
        if (!page) continue;
        // `ignoreBuilders` is a set keyed by builder, not a list: a non-nil value under the
        // builder's key leaves its page out.
        if (ignore.isTable() && !ignore.asTable()->get(Value(builder)).isNil()) continue;
        const LineMosaic::Place place = model_->getTargetPositionForBuilder(builder);
        const bool limitedIsX = limitedCoord_ == "x";
        const double tx = limitedIsX ? place.limitedCoord : place.scrollCoord;
        const double ty = limitedIsX ? place.scrollCoord : place.limitedCoord;
        // A page already in place gets no tween and uses up no delay. With a step of 50 and the
        // second of three pages in place, the first starts at 0 and the third at 50.
        if (page->x() == tx && page->y() == ty) continue;
        // Pages handled later end up above earlier ones, so `invertedOrder` also inverts the
        // stacking.
        page->toFront();
        auto tween =
            Table::make({{"x", tx}, {"y", ty}, {"transition", easing}, {"delay", delay}, {"time", transitionTime}});
        if (counting) {
            tween->set("onStart", Function::fromVoid([counts, onStartPage, call](const Values& a) {
                           ++counts->running;
                           call(onStartPage, a);
                       }));
            tween->set("onComplete", Function::fromVoid([counts, onCompletePage, call](const Values& a) {
                           --counts->running;
                           call(onCompletePage, a);
                       }));
            tween->set("onCancel", Function::fromVoid([counts, onCancelPage, onCancel, call](const Values& a) {
                           ++counts->cancelled;
                           call(onCancelPage, a);
                           // Cancelling does not lower `running`, so it stands for the tweens
                           // started and not completed. If three start and one completes, it is 2,
                           // and the second cancellation calls `onCancel`.
                           if (counts->cancelled == counts->running) call(onCancel, {});
                       }));
        } else {
            // Here the page callbacks go straight to the tweens; the two cancel callbacks are used
            // only when counting.
            if (!onStartPage.isNil()) tween->set("onStart", onStartPage);
            if (!onCompletePage.isNil()) tween->set("onComplete", onCompletePage);
        }
        // The slots belong to the controller although the page is what moves, so the tweens are
        // managed with the controller's own.
        QKTransition::slots(value())->transitionTo(Value(page), tween);
        delay += delayStep;
    }
    const Value onComplete = params->get("onComplete");
    // Completion comes from a timer, not from the last tween. `delay` has already grown one step
    // past the last start: two moving pages with a step of 50 and a time of 500 finish at 550, and
    // the timer is set for 600. If no page had to move, it is still set for the transition time.
    if (onComplete.isFunction()) QKTimer::timerControls(value())->startTimer(delay + transitionTime, onComplete, 1);
}

void MosaicScrollController::removePages(const std::vector<TablePtr>& builders, const Value& paramsValue,
                                         std::optional<double> x, std::optional<double> y) {
    // Checked before the model is touched, so bad params remove nothing.
    requireParams(module_, "removePages", paramsValue);
    for (const TablePtr& builder : builders) {
        // The index is looked up afresh for each builder, because a removal can shift those behind
        // it. Builders the model does not know are skipped.
        if (auto index = model_->getBuilderIndex(builder)) model_->removeBuilder(*index);
    }
    // Removal can bring further pages into view. Those answered here are put at the given `x` and
    // `y`, where present, and the transition below moves them from there to their places.
    for (const TablePtr& builder : model_->loadVisiblePages()) {
        const DisplayObjectPtr page = model_->pageOf(builder);
        if (!page) continue;
        if (x) page->setX(*x);
        if (y) page->setY(*y);
    }
    // The callback is replaced on a copy, so the caller's table keeps its own `onComplete` and can
    // be used again.
    const TablePtr copy = paramsValue.asTable()->shallowcopy();
    const Value callerComplete = copy->get("onComplete");
    const LineMosaicPtr model = model_;
    copy->set("onComplete", Function([model, callerComplete](const Values& a) -> Values {
                  // Unloading waits until the transition is over, so pages sliding out of view are
                  // not dropped halfway. It comes before the caller's callback, which therefore
                  // finds the model already tidied.
                  model->unloadInvisiblePages();
                  if (callerComplete.isFunction()) return callerComplete.asFunction()(a);
                  return {};
              }));
    transitionAllPagesToTargetPosition(Value(copy));
}

Function MosaicScrollController::newTouchListenerForObjects(const Function& listener) {
    return QKUtil::newTouchEventListenerForScrollListObjects(Value(std::static_pointer_cast<DisplayObject>(touchArea_)),
                                                             listener);
}

// With no target set, a tween starts from where the content is now. `field("toPos")` instead
// answers nil in that case, so script code can tell the two apart.
std::optional<double> MosaicScrollController::get(const std::string& name) const {
    if (name == "toPos") return toPos_.value_or(contentCoord());
    return std::nullopt;
}

void MosaicScrollController::set(const std::string& name, double v) {
    if (name == "toPos") toPos_ = v;
}

Value MosaicScrollController::value() const { return Value(std::const_pointer_cast<Object>(shared_from_this())); }

Value MosaicScrollController::field(std::string_view name) const {
    if (name == "config") return config_;
    if (name == "content") return Value(std::static_pointer_cast<DisplayObject>(content_));
    if (name == "model") return Value(model_);
    if (name == "scrollableCoord") return Value(scrollableCoord_);
    if (name == "limitedCoord") return Value(limitedCoord_);
    if (name == "touchArea") return Value(std::static_pointer_cast<DisplayObject>(touchArea_));
    if (name == "vel") return vel_;
    if (name == "oldPos") return oldPos_;
    if (name == "toPos") return toPos_ ? Value(*toPos_) : Value();
    if (name == "animatingContent") return animatingContent_;
    return Value();
}

namespace ControllerLib {

// Goes through the area's listeners instead of calling `touch` directly, so it has an effect on
// the drag only while the controller is listening. Without a touch area it does nothing.
void cancelTouch(MosaicScrollController& controller) {
    const auto area = controller.touchArea();
    if (!area) return;
    const Value target(std::static_pointer_cast<DisplayObject>(area));
    area->dispatchEvent(Table::make({{"name", "touch"}, {"phase", "cancelled"}, {"id", false}, {"target", target}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"cancelTouch", Function::fromVoid([](const Values& a) {
                                       auto controller = controllerOf(arg(a, 0));
                                       // Calls from script can pass anything, so a wrong first
                                       // argument is raised as an argument error before the
                                       // reference is formed.
                                       if (!controller)
                                           throw badArgumentType(1, "cancelTouch", "controller", arg(a, 0));
                                       cancelTouch(*controller);
                                   })}}));
    });
}

}  // namespace ControllerLib

}  // namespace qk
