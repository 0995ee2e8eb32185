/*
 * Makes a display group react to touches: a rectangle inside the group receives them, and a record
 * in the group's `qkbutton` field turns them into calls to look and action callbacks. The record
 * follows one touch at a time and remembers its id, whether the finger is inside and whether the
 * back key is locked. Callbacks are found by name at each call, in the config or through a lookup
 * supplied by the owner. The start of a touch takes the stage focus and the back key lock, which
 * are given back at its end.
 */
#include "qklibrary/QKWidget/Core/QKButton.hpp"

#include "platform/display/Stage.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

namespace {

// Kept per loop through the kernel. `defaults` stays null until it is first asked for.
struct ButtonModuleState {
    explicit ButtonModuleState(Loop&) {}
    bool debug = false;
    TablePtr defaults;
};

std::shared_ptr<ButtonModuleState> state() { return kernel::perLoop<ButtonModuleState>(kernel::loop()); }

Function nothing() {
    return Function([](const Values&) { return Values{}; });
}

// The default `pressing` and `releasing`: the `pressed` or `released` look of the object's own record.
Function lookOfRecord(const char* look) {
    // The config is read at call time, so a look replaced later is used. For a ButtonMultiState
    // the first argument is the current state object, whose plain record `configOf` also
    // understands.
    return Function([look](const Values& a) -> Values {
        const TablePtr config = QKButton::configOf(arg(a, 0));
        const Value f = config ? config->get("graphics")[look] : Value();
        if (f.isFunction()) return f.asFunction()(a);
        return {};
    });
}

// Callers change `phase` or `target` on the copy, so the original event stays as it was. Without
// an event table the `id` is false, which marks an event that has no touch of its own.
TablePtr oneLevelCopy(const Value& event) {
    return event.isTable() ? event.asTable()->shallowcopy() : Table::make({{"name", "touch"}, {"id", false}});
}

}  // namespace

// Built once and then shared, so a change to the returned table affects every button that falls
// back to it. `pressing` forwards to the object's `pressed` look, while `pressed` itself does
// nothing.
TablePtr QKButton::defaults() {
    auto s = state();
    if (!s->defaults) {
        auto graphics = Table::make({{"pressing", Value(lookOfRecord("pressed"))},
                                     {"pressed", Value(nothing())},
                                     {"releasing", Value(lookOfRecord("released"))},
                                     {"released", Value(nothing())}});
        auto action = Table::make();
        for (const char* name : {"onPress", "onDrag", "onCrossToInBounds", "onCrossToOutBounds", "onReleaseInBounds",
                                 "onReleaseOutBounds", "onCancel"})
            action->set(name, Value(nothing()));
        action->set("onEvent", Value(Function([](const Values&) { return Values{Value(true)}; })));
        s->defaults = Table::make({{"graphics", Value(graphics)}, {"action", Value(action)}});
    }
    return s->defaults;
}

void QKButton::setDebug(bool flag) { state()->debug = flag; }

// Null also for a state object of a ButtonMultiState, whose `qkbutton` is a plain table;
// `configOf` handles both kinds.
QKButtonPtr QKButton::of(const Value& object) {
    auto display = object.as<DisplayObject>();
    if (!display) return nullptr;
    return display->userData()->get("qkbutton").as<QKButton>();
}

TablePtr QKButton::configOf(const Value& object) {
    auto display = object.as<DisplayObject>();
    if (!display) return nullptr;
    const Value record = display->userData()->get("qkbutton");
    if (auto full = record.as<QKButton>()) return full->config();
    const Value config = record["config"];
    return config.isTable() ? config.asTable() : nullptr;
}

// A second call on the same object returns it unchanged and ignores the new config and lookup. The
// object's user data owns the record, and the record holds the object weakly, so the two form no
// cycle.
Value QKButton::addFeaturesTo(const Value& object, const TablePtr& config, Lookup lookup) {
    auto display = object.as<DisplayObject>();
    if (!display) throw Error("QKButton.addFeaturesTo: the button must be a display group");
    if (!display->userData()->get("qkbutton").isNil()) return object;
    auto record = std::make_shared<QKButton>();
    record->object_ = display;
    record->config_ = config ? config : Table::make();
    record->lookup_ = std::move(lookup);
    display->userData()->set("qkbutton", Value(record));
    record->setupInteraction();
    // A new touch area does not take touches until this call.
    record->setActive(true);
    return object;
}

Value QKButton::object() const {
    auto o = object_.lock();
    return o ? Value(o) : Value();
}

// When an area already exists it is replaced. The new one starts with hit testing off, so
// `setActive` must follow here as well.
void QKButton::setupInteraction() {
    auto owner = std::dynamic_pointer_cast<Group>(object_.lock());
    if (!owner) throw Error("QKButton.setupInteraction: the button must be a display group");
    if (touchArea_) {
        auto old = touchArea_;
        // Emptied before the old area is removed, so that area's finalize listener can tell a
        // replacement from a button that leaves the display.
        touchArea_.reset();
        if (!touchID_.isNil()) endFollowing(touchID_.isNumber() ? touchID_ : Value());
        old->removeSelf();
    }
    const double width = config_->get("width").numberOr(0), height = config_->get("height").numberOr(0);
    auto area = std::make_shared<Rect>(width, height);
    if (state()->debug) {
        area->setFillColor(0.7, 0, 0, 0.6);
    } else {
        area->setVisible(false);
    }
    area->setHitTestable(false);
    owner->insert(area);
    touchArea_ = area;
    touchIsInBounds_ = Value();
    std::weak_ptr<QKButton> weak = self();
    // The area is the button's child: the record may go first, and then its touches do nothing.
    area->addEventListener(
        "touch", Function([weak](const Values& a) -> Values {
            // Arguments after the event are passed on to the callbacks. The `min` keeps the range
            // valid when the listener is called with no arguments.
            auto self = weak.lock();
            return self ? self->handle(arg(a, 0), Values(a.begin() + std::min<std::size_t>(1, a.size()), a.end()))
                        : Values{};
        }));
    // A held area that leaves the display gets no end of its touch: release what the touch holds.
    std::weak_ptr<Rect> weakArea = area;
    area->addEventListener("finalize", Function::fromVoid([weak, weakArea](const Values&) {
                               auto self = weak.lock();
                               if (!self) return;
                               auto gone = weakArea.lock();
                               if (!self->touchArea_) {
                                   // the area replaced by setupInteraction, which ended its touch
                                   self->unlockBackKey();
                               } else if (self->touchArea_ == gone) {
                                   // the button left the display
                                   if (!self->touchID_.isNil())
                                       self->endFollowing(self->touchID_.isNumber() ? self->touchID_ : Value());
                                   // Only the record's own state is reset on this path; no action
                                   // or look is called.
                                   self->touchIsInBounds_ = Value();
                                   self->unlockBackKey();
                               }
                           }));
}

// Affects which touches reach the area from now on. A touch being followed is not ended.
void QKButton::setActive(bool flag) {
    if (touchArea_) touchArea_->setHitTestable(flag);
}

// Takes content coordinates and tests them in the group's own space, measured from the centre of
// the area. With width 100, height 40 and the area at (10, 0), local x from -40 to 60 and y from
// -20 to 20 are inside, edges included. The size is read from the config at each test, not from
// the rectangle.
bool QKButton::isInBounds(double x, double y) const {
    if (!touchArea_) return false;
    auto owner = object_.lock();
    if (!owner) return false;
    const Point local = owner->contentToLocal(Point{x, y});
    const double dx = local.x - touchArea_->x(), dy = local.y - touchArea_->y();
    const double width = config_->get("width").numberOr(0), height = config_->get("height").numberOr(0);
    return -height / 2 <= dy && dy <= height / 2 && -width / 2 <= dx && dx <= width / 2;
}

// Nil without a touch, true while the finger is inside and false while it is held outside. It
// keeps its last value during the callbacks that end a touch.
Value QKButton::getTouchState() const { return touchIsInBounds_; }

// Sends the cancellation through the area's own listener, so it takes the same path in `handle` as
// one from the platform. An event carrying the id of another touch is ignored there.
void QKButton::cancelTouch(const Value& event) {
    if (!touchArea_) return;
    TablePtr copy = oneLevelCopy(event);
    copy->set("phase", "cancelled");
    copy->set("target", Value(std::static_pointer_cast<DisplayObject>(touchArea_)));
    // Keeps the area alive during the dispatch even if a callback replaces `touchArea_`.
    auto area = touchArea_;
    area->dispatchEvent(copy);
}

void QKButton::setTouchAreaPosition(double x, double y) {
    if (touchArea_) touchArea_->setPosition(x, y);
}

Values QKButton::call(std::string_view table, std::string_view name, const Value& first, const Value& event,
                      const Values& extras) const {
    // A lookup's answer is final, because it supplies its own defaults. Without a lookup only
    // `pressing`, `releasing` and `onEvent` have a fallback; for other missing names nothing is
    // called and no values come back.
    Value f = lookup_ ? lookup_(table, name) : config_->get(std::string(table))[std::string(name)];
    if (!f.isFunction() && !lookup_) {
        // the call-time fallbacks of the feature
        if (table == "graphics" && (name == "pressing" || name == "releasing"))
            f = defaults()->get("graphics")[std::string(name)];
        else if (name == "onEvent") return {Value(true)};
    }
    if (!f.isFunction()) return {};
    Values args{first, event};
    args.insert(args.end(), extras.begin(), extras.end());
    return f.asFunction()(args);
}

// A number frees the focus of that touch, false frees the focus of the followed touch, and nil
// clears the stage's general focus. The first two check that this area still has the focus, so
// they do not take it from another object.
void QKButton::endFollowing(const Value& id) {
    Stage* stage = Stage::current();
    // `touchID_` is cleared even without a stage, so its value is saved first for the false case.
    const Value followed = touchID_;
    touchID_ = Value();
    if (!stage) return;
    if (id.isNumber()) {
        if (stage->focus(id) == touchArea_) stage->setFocus(nullptr, id);
    } else if (id == Value(false)) {
        // an event without a touch of its own (cancelTouch): the focus of the followed touch
        if (followed.isNumber() && stage->focus(followed) == touchArea_) stage->setFocus(nullptr, followed);
        else if (followed == Value(true) && stage->focus() == touchArea_) stage->setFocus(nullptr);
    } else {
        stage->setFocus(nullptr);
    }
}

// The flag pairs one unlock with one lock, so the end of a touch and the removal of the area can
// both call this.
void QKButton::unlockBackKey() {
    if (!locked_) return;
    locked_ = false;
    QKBackKeyListeners::moduleUnlock(Value(self()));
}

Values QKButton::handle(const Value& event, const Values& extras) {
    const Value id = event["id"];
    const bool hasId = id.truthy();
    // While touch 1 is followed, an event with id 2 is dropped, but one without an id goes on. If
    // the followed touch began without an id, events that carry one are dropped.
    const auto otherTouch = [&] { return hasId && touchID_.truthy() && !(touchID_ == id); };
    if (otherTouch()) return {};
    const Value button = object();
    const Value phase = event["phase"];
    const auto answer = [&] { return call("action", "onEvent", button, event, extras); };
    auto keep = self();  // a callback may drop the button

    if (phase == Value("began")) {
        // The focus keeps later moves coming to the area after the finger has left it; without it,
        // crossing out and back in would go unnoticed.
        if (Stage* stage = Stage::current()) {
            if (hasId && id.isNumber()) stage->setFocus(touchArea_, id);
            else stage->setFocus(touchArea_);
        }
        // True stands for a touch without an id, so nil means that no touch is followed.
        touchID_ = hasId ? id : Value(true);
        if (!locked_) {
            locked_ = true;
            QKBackKeyListeners::moduleLock(Value(keep));
        }
        const bool inside = isInBounds(event["x"].numberOr(0), event["y"].numberOr(0));
        // Set before the callbacks, so `getTouchState` gives them the new value.
        touchIsInBounds_ = Value(inside);
        if (inside) {
            call("graphics", "pressing", button, event, extras);
            call("action", "onPress", button, event, extras);
        }
        return answer();
    }
    if (phase == Value("moved")) {
        // A move without a followed touch, such as a finger sliding onto the button, is first sent
        // as a began event, which comes back through this method. If the finger is inside, that
        // gives `onPress`, and the move itself then counts as `onDrag`.
        if (touchID_.isNil() && touchArea_) {
            TablePtr began = oneLevelCopy(event);
            began->set("phase", "began");
            touchArea_->dispatchEvent(began);
        }
        // The began event above may have changed which touch is followed.
        if (otherTouch()) return {};
        const bool inside = isInBounds(event["x"].numberOr(0), event["y"].numberOr(0));
        const bool wasInside = touchIsInBounds_ == Value(true);
        if (inside && !wasInside) {
            touchIsInBounds_ = Value(true);
            call("graphics", "pressing", button, event, extras);
            call("action", "onCrossToInBounds", button, event, extras);
        } else if (!inside && wasInside) {
            touchIsInBounds_ = Value(false);
            call("graphics", "releasing", button, event, extras);
            call("action", "onCrossToOutBounds", button, event, extras);
        } else {
            // Called for each move that crosses no edge, also while the finger stays outside.
            call("action", "onDrag", button, event, extras);
        }
        return answer();
    }
    if (phase == Value("ended") || phase == Value("cancelled")) {
        // The focus is given up before the callbacks run, so a focus that one of them sets is left
        // alone.
        endFollowing(id.isNil() ? Value() : (id.isNumber() ? id : Value(false)));
        // The last began or moved event decides; the position in the ending event is not tested.
        const bool inside = touchIsInBounds_ == Value(true);
        if (phase == Value("ended"))
            call("action", inside ? "onReleaseInBounds" : "onReleaseOutBounds", button, event, extras);
        else call("action", "onCancel", button, event, extras);
        // A finger that ended outside already got this look when it crossed out. If the action
        // changes the state of a ButtonMultiState, the new object is first shown pressed, since
        // the touch state is still true, and this call then releases it.
        if (inside) call("graphics", "releasing", button, event, extras);
        Values result = answer();
        // Cleared only after the last callback, as the step above depends on it.
        touchIsInBounds_ = Value();
        unlockBackKey();
        return result;
    }
    return {};
}

namespace QKButtonModule {

Value makeModule() {
    auto module = Table::make();
    module->set("addFeaturesTo", Function::fromValue([](const Values& a) {
                    // Callers of the module cannot pass a lookup, so these buttons read their
                    // callbacks from the config.
                    return QKButton::addFeaturesTo(arg(a, 0), arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr);
                }));
    module->set("setDebug", Function::fromVoid([](const Values& a) { QKButton::setDebug(arg(a, 0).truthy()); }));
    module->set("defaults", Value(QKButton::defaults()));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + QKButton::kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace QKButtonModule
}  // namespace qk
