/*
 * Runs property tweens: numbers on display objects or plain tables, linear velocities and joint
 * targets move from a start to an end value as frames pass. Creating a tween reads the object's
 * current values into tracks, hooks a frame listener and files the tween in a registry kept per
 * engine loop. Each frame then adds elapsed time and either steps the values, starts another cycle
 * or completes. Completing and losing the object both go through one ending routine, which unhooks
 * the listener, runs the stop callbacks and only then lets the registry release the tween. Slot
 * sets hold tweens weakly under keys on top of this.
 */
#include "qklibrary/QKTransitionImproved.hpp"

#include <algorithm>

#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

namespace {

// Looked up by the enum's numeric value through index(), so the names must stand in the same order
// as the enumerators. They serve both as option names in the params and as field names on plain
// tables.
constexpr const char* kPropertyNames[kTweenPropertyCount] = {
    "x",     "y",          "width",      "height",       "xScale", "yScale", "alpha",   "rotation", "maskX",
    "maskY", "maskScaleX", "maskScaleY", "maskRotation", "vx",     "vy",     "targetX", "targetY",
};

// The order in which properties are read, stepped and written. Where two writes affect each other,
// the later entry wins or builds on the earlier one: vy is written after vx and keeps the vx just
// set.
constexpr TweenProperty kOrder[kTweenPropertyCount] = {
    TweenProperty::x,
    TweenProperty::y,
    TweenProperty::width,
    TweenProperty::height,
    TweenProperty::xScale,
    TweenProperty::yScale,
    TweenProperty::alpha,
    TweenProperty::rotation,
    TweenProperty::maskX,
    TweenProperty::maskY,
    TweenProperty::maskScaleX,
    TweenProperty::maskScaleY,
    TweenProperty::maskRotation,
    TweenProperty::vx,
    TweenProperty::vy,
    TweenProperty::targetX,
    TweenProperty::targetY,
};

// Frame times add up with rounding errors: a tween is at a boundary (the end of its delay, the end
// of a cycle) when it is within this much of it.
constexpr double kTimeTolerance = 1e-6;

std::size_t index(TweenProperty p) { return static_cast<std::size_t>(p); }
bool isVelocity(TweenProperty p) { return p == TweenProperty::vx || p == TweenProperty::vy; }
bool isTarget(TweenProperty p) { return p == TweenProperty::targetX || p == TweenProperty::targetY; }

// --- Velocity and joint target, for objects of the program and for tables with those methods ---

std::optional<std::pair<double, double>> numberPair(const Values& answer) {
    // Extra answers are ignored, but fewer than two, or a non-number among the first two, gives no
    // pair at all, so callers never act on half a point.
    if (answer.size() < 2 || !answer[0].isNumber() || !answer[1].isNumber()) return std::nullopt;
    return std::make_pair(answer[0].asNumber(), answer[1].asNumber());
}

// A field counts as a method only when it holds a function; anything else answers nil, which the
// callers read as "not supported".
Value tableMethod(const Value& object, const char* name) {
    if (!object.isTable()) return {};
    Value method = object.asTable()->get(name);
    return method.isFunction() ? method : Value();
}

// Objects of the program are asked through their C++ interface, tables through a method of the
// same name that gets the table itself as first argument. No answer means the object has no
// velocity to tween.
std::optional<std::pair<double, double>> readVelocity(const Value& object) {
    if (object.isObject()) {
        if (auto* body = dynamic_cast<LinearVelocityBody*>(object.asObject().get())) return body->getLinearVelocity();
        return std::nullopt;
    }
    Value get = tableMethod(object, "getLinearVelocity");
    if (get.isNil()) return std::nullopt;
    return numberPair(get.asFunction()(Values{object}));
}

// Separate from reading, because a body may report a velocity and yet not accept one. For a table,
// having the setter method is enough.
bool canSetVelocity(const Value& object) {
    if (object.isObject()) {
        auto* body = dynamic_cast<LinearVelocityBody*>(object.asObject().get());
        return body && body->canSetLinearVelocity();
    }
    return !tableMethod(object, "setLinearVelocity").isNil();
}

void setVelocity(const Value& object, double vx, double vy) {
    if (object.isObject()) {
        if (auto* body = dynamic_cast<LinearVelocityBody*>(object.asObject().get())) body->setLinearVelocity(vx, vy);
        return;
    }
    Value set = tableMethod(object, "setLinearVelocity");
    if (!set.isNil()) set.asFunction()(Values{object, vx, vy});
}

// For a table, a getTarget method alone makes it a joint. The answer is kept in joint_ at
// creation, where it turns off the finalized check of objectIsGone().
bool isJoint(const Value& object) {
    if (object.isObject()) return dynamic_cast<JointTarget*>(object.asObject().get()) != nullptr;
    return !tableMethod(object, "getTarget").isNil();
}

// Both coordinates come from one call, since a target is read and written as a pair; setTarget()
// has no way to change just one.
std::optional<std::pair<double, double>> readTarget(const Value& object) {
    if (object.isObject()) {
        if (auto* joint = dynamic_cast<JointTarget*>(object.asObject().get())) return joint->getTarget();
        return std::nullopt;
    }
    Value get = tableMethod(object, "getTarget");
    if (get.isNil()) return std::nullopt;
    return numberPair(get.asFunction()(Values{object}));
}

void setTarget(const Value& object, double x, double y) {
    if (object.isObject()) {
        if (auto* joint = dynamic_cast<JointTarget*>(object.asObject().get())) joint->setTarget(x, y);
        return;
    }
    Value set = tableMethod(object, "setTarget");
    if (!set.isNil()) set.asFunction()(Values{object, x, y});
}

// --- The other fifteen properties ---

std::optional<double> readDisplay(const DisplayObject& d, TweenProperty p) {
    switch (p) {
        case TweenProperty::x: return d.x();
        case TweenProperty::y: return d.y();
        case TweenProperty::width: return d.width();
        case TweenProperty::height: return d.height();
        case TweenProperty::xScale: return d.xScale();
        case TweenProperty::yScale: return d.yScale();
        case TweenProperty::alpha: return d.alpha();
        case TweenProperty::rotation: return d.rotation();
        case TweenProperty::maskX: return d.maskX();
        case TweenProperty::maskY: return d.maskY();
        case TweenProperty::maskScaleX: return d.maskScaleX();
        case TweenProperty::maskScaleY: return d.maskScaleY();
        case TweenProperty::maskRotation: return d.maskRotation();
        default: return std::nullopt;
    }
}

// x, y and rotation are applied as differences through translate() and rotate(): with x at 100 and
// a wanted value of 130 the object is moved by 30. The others are set outright. Velocity and
// target components fall to the default and change nothing, because they are not display
// properties.
void writeDisplay(DisplayObject& d, TweenProperty p, double v) {
    switch (p) {
        case TweenProperty::x: d.translate(v - d.x(), 0); break;
        case TweenProperty::y: d.translate(0, v - d.y()); break;
        case TweenProperty::width: d.setWidth(v); break;
        case TweenProperty::height: d.setHeight(v); break;
        case TweenProperty::xScale: d.setXScale(v); break;
        case TweenProperty::yScale: d.setYScale(v); break;
        case TweenProperty::alpha: d.setAlpha(v); break;
        case TweenProperty::rotation: d.rotate(v - d.rotation()); break;
        case TweenProperty::maskX: d.setMaskX(v); break;
        case TweenProperty::maskY: d.setMaskY(v); break;
        case TweenProperty::maskScaleX: d.setMaskScaleX(v); break;
        case TweenProperty::maskScaleY: d.setMaskScaleY(v); break;
        case TweenProperty::maskRotation: d.setMaskRotation(v); break;
        default: break;
    }
}

// Empty means that the object lacks the property or that a table's field is not a number. to()
// relies on this to leave such a property out of the tween instead of starting it from 0.
std::optional<double> readProperty(const Value& object, TweenProperty p) {
    if (isVelocity(p)) {
        auto v = readVelocity(object);
        if (!v) return std::nullopt;
        return p == TweenProperty::vx ? v->first : v->second;
    }
    if (isTarget(p)) {
        auto t = readTarget(object);
        if (!t) return std::nullopt;
        return p == TweenProperty::targetX ? t->first : t->second;
    }
    if (auto display = object.as<DisplayObject>()) return readDisplay(*display, p);
    if (object.isTable()) {
        Value v = object.asTable()->get(kPropertyNames[index(p)]);
        if (v.isNumber()) return v.asNumber();
    }
    return std::nullopt;
}

// Writes one of the fifteen plain properties, or a velocity component (the other one kept).
void writeProperty(const Value& object, TweenProperty p, double v) {
    // A velocity can only be set as a pair, so the other component is read back first. With a
    // velocity of (3, 4), writing vx = 10 sets (10, 4). If it cannot be both read and set, nothing
    // is written.
    if (isVelocity(p)) {
        if (!canSetVelocity(object)) return;
        auto current = readVelocity(object);
        if (!current) return;
        if (p == TweenProperty::vx) {
            setVelocity(object, v, current->second);
        } else {
            setVelocity(object, current->first, v);
        }
        return;
    }
    if (auto display = object.as<DisplayObject>()) return writeDisplay(*display, p, v);
    if (object.isTable()) object.asTable()->set(kPropertyNames[index(p)], v);
}

// Callbacks are stored as a function or false, so the test here lets callers pass them on without
// checking.
void callGuarded(const Value& callback, const Values& args) {
    if (!callback.isFunction()) return;
    runGuarded([&] { callback.asFunction()(args); });
}

// Per engine: the running tweens, which it owns until they end, each with the plain table it
// animates (held here rather than by the tween, so that a table holding its own tween makes no
// cycle), and the registry, those of them in creation order that the operations over all tweens
// reach.
struct TweenRegistry {
    // The two lists differ on purpose. `running` owns each tween and is shortened only when that
    // tween ends, whereas `tweens` is what the operations over all tweens walk and may be emptied
    // while tweens still run.
    explicit TweenRegistry(Loop&) {}
    struct Running {
        QKTransitionImproved::TweenPtr tween;
        Value heldTable;
    };
    std::vector<Running> running;
    std::vector<QKTransitionImproved::TweenPtr> tweens;
};

std::shared_ptr<TweenRegistry> currentRegistry() { return kernel::perLoop<TweenRegistry>(kernel::loop()); }

// "QKTransitionImproved : to - x expects a number, got string".
std::string tweenWording(const Misuse& m) {
    return std::string(m.where) + " - " + std::string(m.field) + " expects a number, got " +
           std::string(m.got.typeName());
}

Function functionOr(const Value& v) { return v.isFunction() ? v.asFunction() : Function(); }

// A callback as the tween keeps it: the function, or false.
Value callbackValue(const Function& f) { return f ? Value(f) : Value(false); }

// A curve counts only when it is a table whose `curve` field is a function; otherwise it is
// treated as not given. startT shifts the time handed to the function and is 0 when it is not a
// number.
std::optional<ImprovedTweenOptions::Curve> curveOf(const Value& given) {
    if (!given.isTable() || !given["curve"].isFunction()) return std::nullopt;
    return ImprovedTweenOptions::Curve{given["curve"].asFunction(), given["startT"].numberOr(0)};
}

void checkTweenable(const Value& object) {
    if (!object.isTable() && !object.isObject()) {
        throw Error("QKTransitionImproved : to - expected an object to tween, got " + std::string(object.typeName()));
    }
}

}  // namespace

const char* tweenPropertyName(TweenProperty property) { return kPropertyNames[index(property)]; }

ImprovedTweenOptions ImprovedTweenOptions::fromValue(const Value& params) {
    const OptionReader read("QKTransitionImproved : to", params, &tweenWording);
    ImprovedTweenOptions o;
    // Each target stays empty unless its name is given, which keeps "not tweened" apart from
    // "tween to 0".
    for (TweenProperty p : kOrder) o.targets[index(p)] = read.optionalNumber(kPropertyNames[index(p)], Finite::Any);
    o.delta = read.get("delta").truthy();
    o.parametrizedCurve = curveOf(read.get("parametrizedCurve"));
    o.parametrizedCurveTarget = curveOf(read.get("parametrizedCurveTarget"));
    o.transition = read.stringOr("transition").value_or("linear");
    o.transitionBounce = read.stringOr("transitionBounce");
    o.time = read.numberOr("time", 500);
    o.delay = read.numberOr("delay", 0);
    o.onStart = functionOr(read.get("onStart"));
    o.onComplete = functionOr(read.get("onComplete"));
    o.onStop = functionOr(read.get("onStop"));
    o.onCancel = functionOr(read.get("onCancel"));
    o.onLoop = functionOr(read.get("onLoop"));
    o.loopCount = read.integerOr("loopCount", 0);
    o.loopDirection = read.stringOr("loopDirection").value_or("forward");
    // The caller's fraction entries are copied, never marked.
    const Value fractions = read.get("onFrac");
    if (fractions.isTable()) {
        const TablePtr& list = fractions.asTable();
        auto addEntry = [&](const Value& entry) {
            if (!entry.isTable()) return;
            o.onFrac.push_back({entry["fraction"].numberOr(0), functionOr(entry["listener"])});
        };
        // Two shapes are accepted: a list of entries, or one entry given directly as {fraction,
        // listener}. A table without list items is taken as the single entry. Items that are not
        // tables are skipped, and a missing fraction counts as 0.
        if (list->length() == 0) {
            addEntry(fractions);
        } else {
            for (const Value& entry : list->listValues()) addEntry(entry);
        }
    }
    return o;
}

// --- Creating ---

QKTransitionImproved::TweenPtr QKTransitionImproved::to(const Value& object, const TablePtr& params) {
    // Checked before the params are parsed, so an object of the wrong kind is reported ahead of
    // any bad option.
    checkTweenable(object);
    return to(object, ImprovedTweenOptions::fromValue(Value(params)));
}

// Both ways of creating a tween end here. Start values are read at this moment and not when the
// delay ends, so a change made to the object during the delay does not move the start.
QKTransitionImproved::TweenPtr QKTransitionImproved::to(const Value& object, const ImprovedTweenOptions& options) {
    checkTweenable(object);
    auto tween = QKTransitionImproved::TweenPtr(new Tween());
    tween->object_ = WeakRef(object);
    // The kind of object is fixed for the tween's life: found once here, not on every frame.
    tween->display_ = static_cast<bool>(object.as<DisplayObject>());
    tween->joint_ = isJoint(object);

    const bool delta = options.delta;
    // A joint's target is read once, for both components.
    std::pair<double, double> jointTarget{0, 0};
    // jointRead is kept apart from hasJointTarget so that a failed read is not tried again for the
    // second component.
    bool jointRead = false;
    bool hasJointTarget = false;
    for (TweenProperty p : kOrder) {
        const std::optional<double>& target = options.targets[index(p)];
        if (!target) continue;
        double from = 0;
        bool found = false;
        if (isTarget(p)) {
            if (!jointRead) {
                jointRead = true;
                if (auto current = readTarget(object)) {
                    jointTarget = *current;
                    hasJointTarget = true;
                }
            }
            if (hasJointTarget) {
                from = p == TweenProperty::targetX ? jointTarget.first : jointTarget.second;
                found = true;
            }
        } else if (auto current = readProperty(object, p)) {
            from = *current;
            found = true;
        }
        // A property the object does not have takes no part.
        if (!found) continue;
        // With x at 100 and a given value of 50, delta mode yields end 150 and change 50, and
        // absolute mode yields end 50 and change -50. The change is what the easing receives,
        // while the end is what complete() writes.
        const double value = *target;
        Tween::Track& track = tween->tracks_[index(p)];
        track.active = true;
        track.start = from;
        track.end = delta ? from + value : value;
        track.delta = delta ? value : value - from;
    }
    // Curves answer absolute points, so they are taken over only when the values are absolute;
    // with delta set they are ignored.
    if (!delta) {
        if (options.parametrizedCurve) {
            tween->curve_ = options.parametrizedCurve->curve;
            tween->startT_ = options.parametrizedCurve->startT;
        }
        if (options.parametrizedCurveTarget) {
            tween->curveTarget_ = options.parametrizedCurveTarget->curve;
            tween->startTTarget_ = options.parametrizedCurveTarget->startT;
        }
    }

    // Both easing names are kept because revert() swaps them at every bounce. Without an explicit
    // transitionBounce, the second name is the partner found for the first.
    tween->easingName_ = options.transition;
    tween->bounceName_ =
        options.transitionBounce.value_or(std::string(improvedEasing::bouncePartner(tween->easingName_)));
    tween->easing_ = improvedEasing::byName(tween->easingName_);

    tween->time_ = options.time;
    tween->delay_ = options.delay;
    tween->onStart_ = callbackValue(options.onStart);
    tween->onComplete_ = callbackValue(options.onComplete);
    tween->onStop_ = callbackValue(options.onStop);
    tween->onCancel_ = callbackValue(options.onCancel);
    tween->onLoop_ = callbackValue(options.onLoop);
    // Counting starts now: a tween made at 1000 whose first frame comes at 1016 has 16 ms behind
    // it on that frame, before timeScale is applied.
    tween->prevTime_ = kernel::now();
    tween->timePassed_ = 0;
    tween->loopCount_ = options.loopCount;
    tween->loopDirection_ = options.loopDirection;
    for (const auto& entry : options.onFrac) {
        Tween::Fraction f;
        f.fraction = entry.fraction;
        f.listener = entry.listener;
        tween->fractions_.push_back(std::move(f));
    }

    // The listener captures the tween weakly. The tween itself stores this function, so a strong
    // capture would make it own itself and never be released; ownership lies with the registry's
    // `running` list instead.
    auto registry = currentRegistry();
    std::weak_ptr<Tween> weak = tween;
    tween->frameListener_ = Function([weak](const Values& args) {
        if (auto self = weak.lock()) self->onFrame(arg(args, 0)["time"].numberOr(0));
        return Values{};
    });
    kernel::runtime().addEventListener("enterFrame", tween->frameListener_);
    tween->registry_ = registry;
    // Only a table is held strongly here. Any other object is reached through the weak reference
    // alone, so a running tween does not keep it alive, and onFrame() ends the tween once the
    // object is gone.
    registry->running.push_back({tween, object.isTable() ? object : Value()});
    registry->tweens.push_back(tween);
    return tween;
}

// Moves the object to the given values at once, then rewrites the params so that to() brings it
// back. With x at 100 and a given x of 20, the object jumps to 20 and the params then say 100. In
// delta mode a given 30 puts it at 130 and the params say -30. The table passed in is changed by
// this, so using it again starts from the rewritten values.
QKTransitionImproved::TweenPtr QKTransitionImproved::from(const Value& object, const TablePtr& givenParams) {
    const TablePtr params = givenParams ? givenParams : Table::make();
    // Parameters of the wrong type fall back to their defaults, as `params.time or 500` does.
    const OptionReader read("QKTransitionImproved : from", Value(params));
    const bool delta = read.get("delta").truthy();
    for (TweenProperty p : kOrder) {
        const char* name = kPropertyNames[index(p)];
        const std::optional<double> given = read.numberOr(name);
        if (!given) continue;
        const double value = *given;
        // Properties that need a paired write are handled first and leave the loop with continue.
        // When the velocity cannot be set or read, the object and its entry in the params stay as
        // they are.
        if (isVelocity(p)) {
            if (!canSetVelocity(object)) continue;
            auto previous = readProperty(object, p);
            if (!previous) continue;
            writeProperty(object, p, delta ? *previous + value : value);
            params->set(name, delta ? Value(-value) : Value(*previous));
            continue;
        }
        if (isTarget(p)) {
            // Read afresh for each component, so that when both are given the targetY pass keeps
            // the targetX just written.
            auto target = readTarget(object);
            if (!target) continue;
            const double previous = p == TweenProperty::targetX ? target->first : target->second;
            const double next = delta ? previous + value : value;
            if (p == TweenProperty::targetX) {
                setTarget(object, next, target->second);
            } else {
                setTarget(object, target->first, next);
            }
            params->set(name, delta ? Value(-value) : Value(previous));
            continue;
        }
        auto previous = readProperty(object, p);
        if (delta) {
            if (previous) writeProperty(object, p, *previous + value);
            params->set(name, -value);
        } else {
            // An absolute value is written even if the property had no number before, but then its
            // entry is set to nil: there is nothing to return to, so to() leaves it out and the
            // new value stays.
            writeProperty(object, p, value);
            params->set(name, previous ? Value(*previous) : Value());
        }
    }
    return to(object, params);
}

// --- Module operations ---

void QKTransitionImproved::cancel(const QKTransitionImproved::TweenPtr& tween) {
    if (tween) tween->cancel();
}
void QKTransitionImproved::pause(const QKTransitionImproved::TweenPtr& tween) {
    if (tween) tween->pause();
}
void QKTransitionImproved::resume(const QKTransitionImproved::TweenPtr& tween) {
    if (tween) tween->resume();
}

void QKTransitionImproved::cancelAll() {
    auto registry = currentRegistry();
    // Walks a copy, newest first, because callbacks that run on the way can start or end tweens
    // and so change the registry's own list.
    const std::vector<QKTransitionImproved::TweenPtr> snapshot = registry->tweens;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) (*it)->cancel();
    // A tween started by one of the callbacks keeps running, but no longer in the registry.
    registry->tweens.clear();
}

void QKTransitionImproved::pauseAll() {
    const std::vector<QKTransitionImproved::TweenPtr> snapshot = currentRegistry()->tweens;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) (*it)->pause();
}

void QKTransitionImproved::resumeAll() {
    const std::vector<QKTransitionImproved::TweenPtr> snapshot = currentRegistry()->tweens;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) (*it)->resume();
}

std::vector<QKTransitionImproved::TweenPtr> QKTransitionImproved::registry() { return currentRegistry()->tweens; }

// --- A tween's life ---

bool QKTransitionImproved::Tween::objectIsGone(const Value& object) const {
    if (object.isNil()) return true;
    if (joint_) return false;
    if (display_) return static_cast<const DisplayObject&>(*object.asObject()).isFinalized();
    return false;
}

void QKTransitionImproved::Tween::onFrame(double frameTime) {
    // The frame that ends the tween may still be handing out its event, so a late call must do
    // nothing. The reference taken next keeps the tween alive when a callback ends it and the
    // registry drops its owner.
    if (ended_) return;
    const auto keep = shared_from_this();
    const double elapsed = frameTime - prevTime_;
    // Also while paused, so that time spent paused is never counted.
    prevTime_ = frameTime;
    if (!isActive_) return;
    // With timeScale 2, a 16 ms frame counts as 32 ms. The delay is measured on the same scaled
    // clock.
    timePassed_ += elapsed * timeScale;
    const Value object = obj();
    // Tested before the delay, so an object lost while waiting ends the tween too. It ends as a
    // cancel: onStop and then onCancel run, and onComplete does not.
    if (objectIsGone(object)) {
        kernel::warn("Transition Warning: Object Missing. Cancelling transition.");
        end(false);
        return;
    }
    if (timePassed_ - delay_ <= kTimeTolerance) return;
    // started_ is never reset here or in loop(), so onStart runs once per tween and not once per
    // cycle. The callback may cancel the tween, hence the second look at ended_.
    if (!started_) {
        started_ = true;
        call(onStart_);
        if (ended_) return;
    }
    const double e = timePassed_ - delay_;
    // loopCount_ holds the cycles still to come after this one: a count of 2 plays three cycles
    // and then completes. A negative count moves away from 0, so the tween goes on looping until
    // it is cancelled.
    if (e >= time_ - kTimeTolerance) {
        if (loopCount_ == 0) {
            complete();
        } else {
            --loopCount_;
            loop();
        }
    } else {
        step(e);
    }
}

void QKTransitionImproved::Tween::call(const Value& callback) { callGuarded(callback, Values{obj()}); }

void QKTransitionImproved::Tween::writeValues(const std::array<double, kTweenPropertyCount>& values,
                                              const Value& object) {
    if (object.isNil()) return;
    // The cast relies on display_, set at creation, and spares a type lookup per property.
    // Velocities of a display object still take the writeProperty() route, as writeDisplay()
    // ignores them.
    auto* display = display_ ? static_cast<DisplayObject*>(object.asObject().get()) : nullptr;
    for (TweenProperty p : kOrder) {
        if (!tracks_[index(p)].active || isTarget(p)) continue;
        if (display && !isVelocity(p)) {
            writeDisplay(*display, p, values[index(p)]);
        } else {
            writeProperty(object, p, values[index(p)]);
        }
    }
    const Track& tx = tracks_[index(TweenProperty::targetX)];
    const Track& ty = tracks_[index(TweenProperty::targetY)];
    if (tx.active || ty.active) {
        // Both components go together; one not tweened keeps its current value.
        auto current = readTarget(object);
        if (current) {
            setTarget(object, tx.active ? values[index(TweenProperty::targetX)] : current->first,
                      ty.active ? values[index(TweenProperty::targetY)] : current->second);
        }
    }
}

// Runs after writeValues(), so a curve's point replaces x and y written by tracks. The curve gets
// plain time in ms, not eased: with startT 200 and 50 ms into the cycle it is called with 250. An
// answer that is not two numbers leaves the position as it was.
void QKTransitionImproved::Tween::applyCurves(double at, const Value& object) {
    if (object.isNil()) return;
    if (curve_) {
        auto point = numberPair(curve_(Values{startT_ + at}));
        if (point) {
            writeProperty(object, TweenProperty::x, point->first);
            writeProperty(object, TweenProperty::y, point->second);
        }
    }
    if (curveTarget_) {
        auto point = numberPair(curveTarget_(Values{startTTarget_ + at}));
        if (point) setTarget(object, point->first, point->second);
    }
}

void QKTransitionImproved::Tween::step(double elapsed) {
    if (ended_) return;
    const auto keep = shared_from_this();
    const Value object = obj();
    // Listeners run before this frame's values are written, so they see the object as the previous
    // frame left it. With a time of 400, a fraction of 0.25 fires on the first frame at or past
    // 100 ms. The division is sound because onFrame() calls this only while elapsed is positive
    // and below time_.
    for (std::size_t i = 0; i < fractions_.size(); ++i) {
        if (fractions_[i].used || elapsed / time_ < fractions_[i].fraction) continue;
        fractions_[i].used = true;
        callGuarded(Value(fractions_[i].listener), Values{object, fractions_[i].fraction});
        // A listener may have cancelled the tween; without this exit the values would still be
        // written to the object afterwards.
        if (ended_) return;
    }
    std::array<double, kTweenPropertyCount> values{};
    for (TweenProperty p : kOrder) {
        const Track& t = tracks_[index(p)];
        if (t.active) values[index(p)] = easing_.ease(elapsed, t.start, t.delta, time_);
    }
    writeValues(values, object);
    applyCurves(elapsed, object);
}

// Catches fractions that the last frame jumped over, and those at 1, which step() does not reach
// because it only runs before the end of a cycle. Fractions above 1 lie outside the cycle and are
// left alone.
void QKTransitionImproved::Tween::firePendingFractions() {
    const Value object = obj();
    for (std::size_t i = 0; i < fractions_.size(); ++i) {
        if (fractions_[i].used || fractions_[i].fraction > 1) continue;
        fractions_[i].used = true;
        callGuarded(Value(fractions_[i].listener), Values{object, fractions_[i].fraction});
    }
}

// Writes the stored end values instead of easing to the last moment, so the object lands exactly
// on them whatever the frame times were. The order is values, remaining fractions, onStop through
// end(), then onComplete, which therefore runs with the tween already out of the registry.
void QKTransitionImproved::Tween::complete() {
    if (ended_) return;
    const auto keep = shared_from_this();
    const Value object = obj();
    std::array<double, kTweenPropertyCount> values{};
    for (TweenProperty p : kOrder) values[index(p)] = tracks_[index(p)].end;
    writeValues(values, object);
    applyCurves(time_, object);
    firePendingFractions();
    end(true);
    // `object` keeps a table that only this tween held alive for its last callback.
    callGuarded(onComplete_, Values{object});
}

// Resetting the clock to the delay, and not to 0, means that the delay is waited for only once.
// With a delay of 100 and a time of 500, a frame that brings the clock to 612 sets it back to 100
// and 12 ms are lost.
void QKTransitionImproved::Tween::loop() {
    if (ended_) return;
    const auto keep = shared_from_this();
    firePendingFractions();
    if (loopDirection_ == "bounce") revert();
    // The next cycle starts at once; the overshoot of the one that ended is dropped.
    timePassed_ = delay_;
    // Makes each listener fire again in the next cycle; without it they would run in the first
    // cycle only.
    for (Fraction& f : fractions_) f.used = false;
    call(onLoop_);
}

void QKTransitionImproved::Tween::revert() {
    for (Track& t : tracks_) {
        if (!t.active) continue;
        std::swap(t.start, t.end);
        t.delta = t.end - t.start;
    }
    std::swap(easingName_, bounceName_);
    easing_ = improvedEasing::byName(easingName_);
    for (Fraction& f : fractions_) f.fraction = 1 - f.fraction;
}

void QKTransitionImproved::Tween::end(bool completing) {
    // The registry entry erased at the bottom may be the last owner, and this reference keeps the
    // members valid until the method returns.
    const auto keep = shared_from_this();
    // The runtime is asked only while an engine exists, so a tween can still be ended after the
    // engine is gone. Clearing the listener makes a second call skip this part.
    if (frameListener_) {
        if (Engine::exists()) kernel::runtime().removeEventListener("enterFrame", frameListener_);
        frameListener_ = Function();
    }
    if (ended_) return;
    // Marked first, so that a callback that cancels again finds it ended.
    ended_ = true;
    // onStop runs for both kinds of ending and comes first; onCancel follows only when the tween
    // did not complete.
    call(onStop_);
    if (!completing) call(onCancel_);
    if (auto registry = std::static_pointer_cast<TweenRegistry>(registry_.lock())) {
        auto& tweens = registry->tweens;
        // Searched from the back, and a reverse iterator's base() points one element further on,
        // so std::next(it).base() is the forward iterator to the match itself. The tween may be
        // absent when the list was emptied by cancelAll().
        for (auto it = tweens.rbegin(); it != tweens.rend(); ++it) {
            if (it->get() == this) {
                tweens.erase(std::next(it).base());
                break;
            }
        }
        // Last: the table goes only after the callbacks have had it.
        std::erase_if(registry->running, [this](const TweenRegistry::Running& r) { return r.tween.get() == this; });
    }
}

// --- Tween slots ---

std::shared_ptr<ImprovedTransitionSlots> QKTransitionImproved::addImprovedTransitionControlsToTable(
    const Value& object) {
    if (!object.isTable() && !object.isObject()) {
        throw Error("QKTransitionImproved : addImprovedTransitionControlsToTable - expected a table, got " +
                    std::string(object.typeName()));
    }
    // A set already on the object is reused, so tweens stored earlier keep their keys. It is made
    // the answering set on every call, which lets a repeated call take the six operations back
    // from another set.
    auto slots = findFeature<ImprovedTransitionSlots>(object);
    if (!slots) {
        slots = std::make_shared<ImprovedTransitionSlots>();
        attachFeature<ImprovedTransitionSlots>(object, slots);
    }
    TransitionControls::setAnswering(object, slots);
    return slots;
}

std::shared_ptr<ImprovedTransitionSlots> QKTransitionImproved::slots(const Value& object) {
    return findFeature<ImprovedTransitionSlots>(object);
}

// Values are weak, so a slot never keeps a tween alive: once the registry and the program let go
// of it, the entry can vanish by itself.
ImprovedTransitionSlots::ImprovedTransitionSlots() : qktransitions_(Table::makeWeak(Table::Weakness::Values)) {}

Value ImprovedTransitionSlots::startTransition(const Value& key, const QKTransitionImproved::TweenPtr& tween) {
    if (!tween) throw Error("QKTransitionImproved : startTransition - a tween is expected");
    // Only a string names a slot; any other key is ignored and the next integer index is used, 4
    // when 1 to 3 are filled. The tween held under a string is cancelled before being replaced,
    // unless it is the same tween, which would otherwise cancel itself. The key used is answered
    // so that the caller can reach the tween later.
    if (key.isString()) {
        if (auto held = transition(key); held && held != tween) held->cancel();
        qktransitions_->set(key, Value(tween));
        return key;
    }
    const Value slot(qktransitions_->length() + 1);
    qktransitions_->set(slot, Value(tween));
    return slot;
}

// Null when the slot is empty or holds something other than a tween, which is why the operations
// below can ignore unknown keys.
QKTransitionImproved::TweenPtr ImprovedTransitionSlots::transition(const Value& key) const {
    return qktransitions_->get(key).as<QKTransitionImproved::Tween>();
}

void ImprovedTransitionSlots::pauseTransition(const Value& key) {
    if (auto t = transition(key)) t->pause();
}
void ImprovedTransitionSlots::resumeTransition(const Value& key) {
    if (auto t = transition(key)) t->resume();
}
void ImprovedTransitionSlots::cancelTransition(const Value& key) {
    if (auto t = transition(key)) t->cancel();
}

void ImprovedTransitionSlots::pauseAllTransitions() {
    for (const auto& [key, value] : qktransitions_->entries()) {
        if (auto t = value.as<QKTransitionImproved::Tween>()) t->pause();
    }
}
void ImprovedTransitionSlots::resumeAllTransitions() {
    for (const auto& [key, value] : qktransitions_->entries()) {
        if (auto t = value.as<QKTransitionImproved::Tween>()) t->resume();
    }
}
// Does not clear the slots itself; entries go when the weak table loses their tweens.
void ImprovedTransitionSlots::cancelAllTransitions() {
    for (const auto& [key, value] : qktransitions_->entries()) {
        if (auto t = value.as<QKTransitionImproved::Tween>()) t->cancel();
    }
}

// Exposes the operations as a table of functions under the library path plus the module's name.
// The wrappers only unpack arguments and forward to the C++ members.
void QKTransitionImproved::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        // A second argument that is not a table becomes a null pointer, which from() replaces with
        // an empty table.
        const auto params = [](const Values& a) { return arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr; };
        // An argument that is not a tween arrives as null, and the operations ignore null. So
        // cancel without an argument does nothing here, unlike the platform's, which then acts on
        // every tween.
        const auto onTween = [](void (*operation)(const TweenPtr&)) {
            return Function::fromVoid([operation](const Values& a) { operation(arg(a, 0).as<Tween>()); });
        };
        const auto onAll = [](void (*operation)()) {
            return Function::fromVoid([operation](const Values&) { operation(); });
        };
        // One function serves all three names below, so code written for any of them gets the same
        // slots.
        const Function controls =
            Function::fromVoid([](const Values& a) { addImprovedTransitionControlsToTable(arg(a, 0)); });
        return Value(Table::make({
            {"to", Function::fromValue([params](const Values& a) { return Value(to(arg(a, 0), params(a))); })},
            {"from", Function::fromValue([params](const Values& a) { return Value(from(arg(a, 0), params(a))); })},
            {"cancel", onTween(&cancel)},
            {"pause", onTween(&pause)},
            {"resume", onTween(&resume)},
            {"cancelAll", onAll(&cancelAll)},
            {"pauseAll", onAll(&pauseAll)},
            {"resumeAll", onAll(&resumeAll)},
            {"addImprovedTransitionControlsToTable", controls},
            {"addTransitionControlsToTable", controls},
            {"addControlsToTable", controls},
        }));
    });
}

}  // namespace qk
