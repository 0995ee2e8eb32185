/*
 * Drags a physics body after a finger and, once the finger lifts, lets a second joint pull it onto
 * a latch. Collision events keep reference counts in `latches_`; the end of a touch picks a latch
 * from those counts and hands it to latchTo(), which starts timed checks that repeat until
 * arrive(). `active_` gates collisions, touches and travel, while `focused_` holds the id of the
 * dragging touch and blocks latchTo() as long as it is set. The start step must run before the
 * object hears any touch or collision, and the controls must be active before it reacts to them.
 */
#include "qklibrary/QKLatchable.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/StackTrace.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {

namespace {

constexpr const char* kDeprecatedActive =
    "QKLatchable : WARNING : DEPRECATED - passing the 'active' flag in QKLatchable gameObject_start is deprecated. "
    "Always set the active status with setLatchControlsActive(true) or setLatchControlsActive(false) instead.";

// These three apply only when the config has no `jointConfigurer` function.
constexpr double kDefaultMaxForce = 1000000;
constexpr double kDefaultFrequency = 10000;
constexpr double kDefaultDampingRatio = 1;
constexpr double kLinearDamping = 22;
constexpr double kRestSpeed = 1;
constexpr double kFastSpeed = 100;
constexpr double kTravelFactor = 450;

// Nothing for a field that is absent or not a number. Callers treat the axes differently: without
// `x` a latch has no position, while a missing `y` counts as 0.
std::optional<double> numberField(const Value& object, const char* name) {
    const Value v = fieldOf(object, name);
    if (v.isNumber()) return v.asNumber();
    return std::nullopt;
}

bool hasX(const Value& latch) { return numberField(latch, "x").has_value(); }

// Makes every hook optional: anything but a function is skipped, and a hook's result is dropped.
void callIf(const Value& f, const Values& args) {
    if (f.isFunction()) f.asFunction()(args);
}

// The default body's shape: a flat list of vertices, or nothing for the object's bounds.
std::vector<Point> shapeFrom(const Value& shape) {
    std::vector<Point> out;
    if (!shape.isTable()) return out;
    const TablePtr& list = shape.asTable();
    OptionReader read("QKLatchable", Value());
    const std::size_t n = list->length();
    // The list is 1-based and read in x, y pairs; an odd number at the end is left out, so 5
    // values give 2 points.
    for (std::size_t i = 1; i + 1 <= n; i += 2) {
        out.push_back({read.numberOf(list->get(static_cast<double>(i)), "shape"),
                       read.numberOf(list->get(static_cast<double>(i + 1)), "shape")});
    }
    return out;
}

}  // namespace

// The body comes last, so a custom builder receives an object that already has its base rectangle,
// its game object features and its operations.
QKLatchablePtr QKLatchable::new_(const Value& options) {
    if (!options.isNil() && !options.isTable()) throw badArgumentType(1, "new", "table", options);
    auto object = std::make_shared<QKLatchable>();
    object->config_ = options.isTable() ? options.asTable() : Table::make();
    const TablePtr& config = object->config_;
    OptionReader read("QKLatchable.new", Value(config));
    object->latchesTo_ = config->get("latchesTo").isTable() ? config->get("latchesTo").asTable() : Table::make();
    // Both tables have weak keys: `currentLatch_` is a set of at most one latch, `latches_` maps
    // each latch to its count.
    object->currentLatch_ = Table::makeWeak(Table::Weakness::Keys);
    object->latches_ = Table::makeWeak(Table::Weakness::Keys);
    object->baseRect_ = std::make_shared<Rect>(read.number("width", 0), read.number("height", 0));
    object->baseRect_->setPosition(read.number("offsetX", 0), read.number("offsetY", 0));
    // The rectangle is not drawn, so it has to be marked hit-testable to go on receiving touches.
    object->baseRect_->setVisible(false);
    object->baseRect_->setHitTestable(true);
    object->insert(object->baseRect_);

    // The game object: the object's own steps around the app's hooks.
    const Value gameObject = config->get("gameObject");
    const Value appCallbacks = gameObject["callbacks"];
    // The hooks are kept with the object itself, so a strong pointer in them would form a cycle
    // and the object would never be freed.
    std::weak_ptr<QKLatchable> weak = object;
    auto callbacks = Table::make();
    const Value appStart = appCallbacks["onStart"], appStop = appCallbacks["onStop"];
    // The object's own step runs first, so the app's onStart finds the listeners attached. On stop
    // the order is reversed: the app's hook still sees the joints and listeners before stopStep()
    // takes them away.
    callbacks->set("onStart", Function::fromVoid([weak, appStart](const Values& a) {
                       if (auto self = weak.lock()) self->startStep(arg(a, 1));
                       callIf(appStart, a);
                   }));
    callbacks->set("onStop", Function::fromVoid([weak, appStop](const Values& a) {
                       callIf(appStop, a);
                       if (auto self = weak.lock()) self->stopStep();
                   }));
    callbacks->set("onPause", appCallbacks["onPause"]);
    callbacks->set("onResume", appCallbacks["onResume"]);
    QKGameObject::addFeaturesTo(Value(std::static_pointer_cast<Group>(object)), Value(callbacks),
                                gameObject["notifications"]);
    object->installOperations();

    // Three cases: a function builds the body itself, nil asks for the default body, and any other
    // value leaves the object without one. Only the default body needs a running physics world
    // here.
    const Value builder = config->get("customBuilder");
    if (builder.isFunction()) {
        builder.asFunction()({Value(std::static_pointer_cast<Group>(object))});
    } else if (builder.isNil()) {
        Physics* physics = Physics::current();
        if (!physics) throw Error("QKLatchable.new: there is no physics world");
        FixtureSpec fixture;
        fixture.density = read.number("density", 1);
        // A sensor reports overlaps without pushing other bodies away, so the object can lie over
        // a latch while begin and end events count it.
        fixture.isSensor = true;
        fixture.shape = shapeFrom(config->get("shape"));
        const Value filter = config->get("collisionFilter");
        if (filter.isTable()) {
            // The filter is wrapped in a one-entry table so that the fixture reader can parse it;
            // only the parsed filter is taken over, and density, sensor and shape stay as set
            // above.
            fixture.filter = FixtureSpec::fromValue(Table::make({{"filter", filter}})).filter;
        }
        PhysicsBodyPtr body = physics->addBody(object, BodySpec{BodyType::Dynamic, {fixture}});
        // Without gravity the body does not fall when no joint pulls it, and the damping bleeds
        // off its speed, which helps it settle below the speed that check() takes as rest.
        body->setGravityScale(0);
        body->setFixedRotation(true);
        body->setLinearDamping(kLinearDamping);
    }
    return object;
}

// The operations as the dynamic interface calls them on the object (`object:latchTo(latch)`).
void QKLatchable::installOperations() {
    std::weak_ptr<QKLatchable> weak = shared();
    const TablePtr& fields = userData();
    // Each wrapper drops argument 0, the object of a colon call:
    // `object:setLatchReferenceCount(latch, 2)` arrives as (object, latch, 2) and the body sees
    // (latch, 2). The functions sit in the object's own table, hence the weak pointer; once the
    // object is gone they return nothing.
    const auto on = [&](const char* name, std::function<Values(QKLatchable&, const Values&)> body) {
        fields->set(name, Function([weak, body](const Values& a) {
                        auto self = weak.lock();
                        return self ? body(*self, a.size() > 1 ? Values(a.begin() + 1, a.end()) : Values{}) : Values{};
                    }));
    };
    on("setLatchReferenceCount", [](QKLatchable& s, const Values& a) {
        s.setLatchReferenceCount(arg(a, 0),
                                 OptionReader("setLatchReferenceCount", Value()).numberOf(arg(a, 1), "count"));
        return Values{};
    });
    on("incrementLatchReferenceCount", [](QKLatchable& s, const Values& a) {
        s.incrementLatchReferenceCount(
            arg(a, 0), OptionReader("incrementLatchReferenceCount", Value()).numberOf(arg(a, 1), "delta"));
        return Values{};
    });
    on("collision", [](QKLatchable& s, const Values& a) {
        s.collision(arg(a, 0));
        return Values{};
    });
    // Arguments after the event are passed on and end up behind it in `onTouch`.
    on("touch", [](QKLatchable& s, const Values& a) {
        return Values{s.touch(arg(a, 0), a.size() > 1 ? Values(a.begin() + 1, a.end()) : Values{})};
    });
    on("setLatchControlsActive", [](QKLatchable& s, const Values& a) {
        s.setLatchControlsActive(arg(a, 0));
        return Values{};
    });
    on("finishTouch", [](QKLatchable& s, const Values&) {
        s.finishTouch();
        return Values{};
    });
    on("getPreferredLatch", [](QKLatchable& s, const Values&) { return Values{s.getPreferredLatch()}; });
    on("latchTo", [](QKLatchable& s, const Values& a) {
        s.latchTo(arg(a, 0));
        return Values{};
    });
    on("setCurrentLatch", [](QKLatchable& s, const Values& a) {
        s.setCurrentLatch(arg(a, 0));
        return Values{};
    });
    on("cleanLatches", [](QKLatchable& s, const Values&) {
        s.cleanLatches();
        return Values{};
    });
    on("deleteJoints", [](QKLatchable& s, const Values&) {
        s.deleteJoints();
        return Values{};
    });
}

Value QKLatchable::getProperty(std::string_view name) const {
    if (name == "config") return config_;
    if (name == "latchControlsActive") return active_;
    if (name == "latchesTo") return latchesTo_;
    // This answers the weak set, not the latch in it; the method currentLatch() gives the latch
    // itself.
    if (name == "currentLatch") return currentLatch_;
    if (name == "latches") return latches_;
    if (name == "baseRect") return Value(baseRect_);
    if (name == "isFocused") return focused_;
    if (name == "dragJoint") return dragJoint_ ? Value(dragJoint_) : Value();
    if (name == "latchJoint") return latchJoint_ ? Value(latchJoint_) : Value();
    return Group::getProperty(name);
}

// Takes the first key of the set and stops there; the result stays nil when no latch is set or the
// weak key has been collected.
Value QKLatchable::currentLatch() const {
    Value found;
    currentLatch_->forEach([&](const Value& k, const Value&) {
        found = k;
        return false;
    });
    return found;
}

double QKLatchable::latchReferenceCount(const Value& latch) const { return latches_->get(latch).numberOr(0); }

Point QKLatchable::point() const { return {x() + baseRect_->x(), y() + baseRect_->y()}; }

// Looked up anew on every call instead of being stored, so a body added or removed later is
// noticed.
PhysicsBodyPtr QKLatchable::body() const {
    Physics* physics = Physics::current();
    return physics ? physics->bodyOf(*this) : nullptr;
}

// The name is looked up in the config at the moment of the call.
void QKLatchable::callback(const char* name, const Values& args) { callIf(config_->get(name), args); }

// ---------------------------------------------------------------- counts

void QKLatchable::setLatchReferenceCount(const Value& latch, double count) {
    if (latch.isNil()) return;
    // A count of zero or less removes the entry, so being in `latches_` is enough to make a latch
    // a candidate for getPreferredLatch().
    if (count <= 0) {
        latches_->set(latch, Value());
    } else {
        latches_->set(latch, count);
    }
}

// Counting matters when one latch begins contact more than once: began, began gives 2, the first
// ended leaves 1 and keeps the latch a candidate, the second removes it.
void QKLatchable::incrementLatchReferenceCount(const Value& latch, double delta) {
    setLatchReferenceCount(latch, latchReferenceCount(latch) + delta);
}

// ---------------------------------------------------------------- collisions and touches

void QKLatchable::collision(const Value& event) {
    if (!active_) return;
    const Value me = this->me();
    // The app hears of every collision here, even with objects that are no latch; the filter on
    // `latchType` comes after.
    callback("onCollision", {me, event});
    const Value other = event["other"];
    const Value type = fieldOf(other, "latchType");
    if (type.isNil() || other == me) return;
    const Value phase = event["phase"];
    if (phase == Value("began")) {
        // Only types in `latchesTo` are counted, but the hover callbacks run for any object with a
        // latch type.
        if (latchesTo_->get(type).truthy()) incrementLatchReferenceCount(other, 1);
        callback("onHoverLatch", {me, other, event});
    } else if (phase == Value("ended") || phase == Value("cancelled")) {
        // An absent count stays absent: 0 - 1 removes nothing that is there.
        incrementLatchReferenceCount(other, -1);
        callback("onUnhoverLatch", {me, other, event});
    }
}

// Touch events carry content coordinates, while a joint's target is given in the parent's; a
// missing coordinate counts as 0.
Point QKLatchable::worldPoint(const Value& event) const {
    const Point content{event["x"].numberOr(0), event["y"].numberOr(0)};
    // The world's units are the parent's.
    if (const Group* p = parent()) return p->contentToLocal(content);
    return content;
}

bool QKLatchable::touch(const Value& event, const Values& rest) {
    if (!active_) return false;
    const Value me = this->me();
    Values args{me, event};
    args.insert(args.end(), rest.begin(), rest.end());
    callback("onTouch", args);
    // The app's `onTouch` may have switched the controls off; without this second test a began
    // event would still put a drag joint on an inactive object.
    if (!active_) return false;
    const Value phase = event["phase"];
    const Value id = event["id"];
    if (phase == Value("began")) {
        // A new touch takes over from an earlier one and from a travel, so the old focus and both
        // joints go first. Otherwise two joints would pull the body to different places.
        releaseFocus();
        removeDragJoint();
        removeLatchJoint();
        if (Stage* stage = Stage::current()) stage->setFocus(shared(), id);
        focused_ = id;
        dragJoint_ = newJoint(worldPoint(event));
    } else if (!focused_.isNil() && id == focused_) {
        if (phase == Value("moved")) {
            // There is no joint when the object has no body; the touch is then still followed to
            // its end, but nothing moves.
            if (dragJoint_) {
                const Point p = worldPoint(event);
                dragJoint_->setTarget(p.x, p.y);
            }
        } else if (phase == Value("ended") || phase == Value("cancelled")) {
            // This must come before latchTo(), which returns at once while `focused_` is set. With
            // no other candidate the preferred latch is the current one, so the object goes back
            // to it; with neither, it stays where it was released.
            finishTouch();
            const Value latch = getPreferredLatch();
            if (!latch.isNil()) latchTo(latch);
        }
    }
    // While active, a touch counts as handled even if it belongs to another finger than the
    // dragging one.
    return true;
}

void QKLatchable::setLatchControlsActive(const Value& active) {
    // Only the boolean true activates; nil, false and values such as 1 all deactivate. Switching
    // off drops both joints, and switching on again does not bring them back.
    active_ = active == Value(true);
    if (!active_) {
        finishTouch();
        removeLatchJoint();
    }
}

void QKLatchable::releaseFocus() {
    if (focused_.isNil()) return;
    if (Stage* stage = Stage::current()) {
        // The stage may have given this touch to another object meanwhile, and that focus must not
        // be taken away. `focused_` is left as it is; the caller clears or replaces it.
        if (stage->focus(focused_).get() == this) stage->setFocus(nullptr, focused_);
    }
}

// Ends the drag but leaves the latch joint alone. A second call finds nothing left to do.
void QKLatchable::finishTouch() {
    if (!focused_.isNil()) {
        releaseFocus();
        focused_ = Value();
    }
    removeDragJoint();
}

// ---------------------------------------------------------------- joints

TouchJointPtr QKLatchable::newJoint(Point at) {
    PhysicsBodyPtr body = this->body();
    Physics* physics = Physics::current();
    // Without a body nothing can be pulled.
    if (!body || !physics || !body->isValid()) return nullptr;
    TouchJointPtr joint = physics->newTouchJoint(body, at.x, at.y);
    // A configurer replaces the defaults entirely: what it doesn't set keeps the value the joint
    // was created with.
    const Value configurer = config_->get("jointConfigurer");
    if (configurer.isFunction()) {
        configurer.asFunction()({Value(joint)});
    } else {
        joint->setMaxForce(kDefaultMaxForce);
        joint->setFrequency(kDefaultFrequency);
        joint->setDampingRatio(kDefaultDampingRatio);
    }
    return joint;
}

void QKLatchable::removeDragJoint() {
    // App code can hold the joint too, through `jointConfigurer` or the `dragJoint` property, so
    // dropping this pointer alone would not take the joint out of the world.
    if (dragJoint_) dragJoint_->removeSelf();
    dragJoint_.reset();
}

void QKLatchable::removeLatchJoint() {
    if (latchJoint_) latchJoint_->removeSelf();
    latchJoint_.reset();
}

// Unlike setLatchControlsActive(false), this keeps the controls as they are.
void QKLatchable::deleteJoints() {
    finishTouch();
    removeLatchJoint();
}

// ---------------------------------------------------------------- latches

Value QKLatchable::getPreferredLatch() const {
    const Value me = this->me();
    const Value current = currentLatch();
    const Point p = point();
    Value best;
    // Starting at infinity lets the first eligible latch win over nothing.
    double bestDistance = std::numeric_limits<double>::infinity();
    latches_->forEach([&](const Value& latch, const Value&) {
        const auto lx = numberField(latch, "x");
        // The current latch is passed over because it is the fallback below. Any other free latch
        // under the object therefore wins, even when the current one is nearer.
        if (!lx || latch == current || latch == me || fieldOf(latch, "latchFull").truthy()) return true;
        // From the point (100, 100) a latch at (130, 110) is 40 away and one at (100, 135) is 35
        // away, so the second is chosen.
        const double d = std::abs(*lx - p.x) + std::abs(numberField(latch, "y").value_or(0) - p.y);
        // Strictly smaller: on a tie the latch met first stays.
        if (d < bestDistance) {
            bestDistance = d;
            best = latch;
        }
        return true;
    });
    return best.isNil() ? current : best;
}

void QKLatchable::setCurrentLatch(const Value& latch) {
    if (latch.isNil()) {
        currentLatch_ = Table::makeWeak(Table::Weakness::Keys);
        removeLatchJoint();
        return;
    }
    const Value me = this->me();
    // A latch without a position, the one already set and the object itself leave everything
    // unchanged, without an error.
    if (!hasX(latch) || latch == currentLatch() || latch == me) return;
    // A fresh table instead of an added key keeps the set at one latch. The former latch stays in
    // `latches_` if it is counted there and becomes an ordinary candidate.
    currentLatch_ = Table::makeWeak(Table::Weakness::Keys);
    currentLatch_->set(latch, true);
    // The new latch counts as overlapped from now on, whatever its count was before.
    setLatchReferenceCount(latch, 1);
}

// Drops counted latches that are full, have no type or no longer match `latchesTo`; the current
// latch is kept in any case.
void QKLatchable::cleanLatches() {
    const Value current = currentLatch();
    std::vector<Value> drop;
    latches_->forEach([&](const Value& latch, const Value&) {
        if (latch == current) return true;
        const Value type = fieldOf(latch, "latchType");
        if (fieldOf(latch, "latchFull").truthy() || type.isNil() || !latchesTo_->get(type).truthy()) {
            drop.push_back(latch);
        }
        return true;
    });
    // Removal waits until the walk is over, so the table does not change while it is being
    // iterated.
    for (const Value& latch : drop) latches_->set(latch, Value());
}

void QKLatchable::listenToTouches() {
    std::weak_ptr<QKLatchable> weak = shared();
    // The listener hands back the answer of touch(), which tells the dispatcher whether the event
    // was handled.
    touches_ = listen("touch", Function::fromValue([weak](const Values& a) {
                          auto self = weak.lock();
                          return Value(self && self->touch(arg(a, 0)));
                      }));
}

void QKLatchable::latchTo(const Value& latch) {
    if (!focused_.isNil()) return;
    // The latch is recorded even while the controls are inactive; only the joint, the callbacks
    // and the travel are left out then.
    setCurrentLatch(latch);
    if (!active_) return;
    removeLatchJoint();
    finishTouch();
    touches_.reset();  // it cannot be grabbed while it travels
    checks_ = 0;
    const Value me = this->me();
    const auto lx = numberField(latch, "x");
    if (lx) {
        const Point p = point();
        const double ly = numberField(latch, "y").value_or(0);
        // The joint grips the body at the object's point, not at its origin, and that point is
        // what reaches the latch. With a base rectangle offset of 10 and a latch at x 200, the
        // object comes to rest at x 190.
        latchJoint_ = newJoint(p);
        if (latchJoint_) latchJoint_->setTarget(*lx, ly);
        callback("onLatch", {me, latch});
        scheduleCheck(latch, *lx == p.x && ly == p.y ? -1 : kFirstCheckMs);
    } else {
        callback("onLatch", {me, latch});
        scheduleCheck(latch, -1);
    }
}

// A negative delay is the arrival itself after 0 ms; otherwise the arrival check after `delayMs`.
void QKLatchable::scheduleCheck(const Value& latch, double delayMs) {
    std::weak_ptr<QKLatchable> weak = shared();
    const WeakRef held(latch);
    const bool arrival = delayMs < 0;
    // Only real checks count towards the limit, not a direct arrival.
    if (!arrival) ++checks_;
    auto timers = QKTimer::timerControls(me());
    if (!timers) return;
    timers->startTimer(Value(kLatchTravelTimer), std::max(0.0, delayMs),
                       Value(Function::fromVoid([weak, held, arrival](const Values&) {
                           auto self = weak.lock();
                           if (!self) return;
                           if (arrival) {
                               self->arrive(held.lock());
                           } else {
                               self->check(held);
                           }
                       })));
}

void QKLatchable::check(const WeakRef& held) {
    const Value latch = held.lock();
    // A latch that has gone or lost its `x` during the travel ends it at once; otherwise the
    // object would stay deaf to touches.
    const auto lx = numberField(latch, "x");
    if (!lx) {
        arrive(latch);
        return;
    }
    PhysicsBodyPtr body = this->body();
    // Without a body the object is at rest.
    const Point v = body ? body->linearVelocity() : Point{};
    // The two speeds are added: (0.3, 0.4) gives 0.7 and is rest, (0.6, 0.6) gives 1.2 and is not.
    // The limit ends the travel of a body that never settles, which would otherwise be checked
    // again and again.
    if (std::abs(v.x) + std::abs(v.y) < kRestSpeed || checks_ > kMaxChecks) {
        arrive(latch);
        return;
    }
    const Point p = point();
    scheduleCheck(latch, travelCheckDelay(*lx - p.x, numberField(latch, "y").value_or(0) - p.y, v.x, v.y));
}

double QKLatchable::travelCheckDelay(double remainingX, double remainingY, double vx, double vy) {
    const double dx = std::abs(remainingX), dy = std::abs(remainingY);
    // Only the axis with more distance left matters. With (300, 40) remaining and a velocity of
    // (600, 20) the wait is 450 x 300 / 600 = 225 ms.
    const bool horizontal = dx >= dy;
    const double speed = std::abs(horizontal ? vx : vy);
    const double remaining = horizontal ? dx : dy;
    // Written as a negation so that a speed that is not a number also gives 0; a speed of exactly
    // 100 does too.
    if (!(speed > kFastSpeed)) return 0;
    const double delay = kTravelFactor * remaining / speed;
    return std::isfinite(delay) ? std::max(0.0, delay) : 0.0;
}

void QKLatchable::arrive(const Value& latch) {
    // Listening resumes before the callback, so an `onDidLatch` that stops the object also ends
    // this subscription instead of having it come back afterwards.
    listenToTouches();
    callback("onDidLatch", {me(), latch});
}

// ---------------------------------------------------------------- lifecycle

void QKLatchable::startStep(const Value& active) {
    if (active.isBool()) {
        // The stack trace shows which caller still passes the flag.
        if (kernel::isDebug()) {
            logWarning(kDeprecatedActive);
            logWarning(currentStackTrace());
        }
    } else if (!active.isNil()) {
        throw Error("QKLatchable : ERROR - onStart received non-nil, non-boolean parameter '" + active.toString() +
                    "' in its second parameter 'active'.");
    }
    // Listeners are attached only after the argument has been checked, so a start that raises
    // leaves none behind.
    listenToTouches();
    std::weak_ptr<QKLatchable> weak = shared();
    collisions_ = listen("collision", Function::fromVoid([weak](const Values& a) {
                             if (auto self = weak.lock()) self->collision(arg(a, 0));
                         }));
    // With nil, the usual case, this switches the controls off, so the app has to activate them
    // after the start.
    setLatchControlsActive(active);
}

// The current latch and the counts are not touched by this step; only controls, joints and
// listeners go.
void QKLatchable::stopStep() {
    setLatchControlsActive(false);
    collisions_.reset();
    finishTouch();
    touches_.reset();
}

void QKLatchable::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       return Value(std::static_pointer_cast<Group>(new_(arg(a, 0))));
                                   })}}));
    });
}

}  // namespace qk
