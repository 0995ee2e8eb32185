#pragma once

// Objects the player drags through the physics world with a finger and that snap onto latches.
//
// A latch is any object (a display object or a table) with `x`, `y`, `latchType` and optionally
// `latchFull` (true: it takes no more objects); latchables and latches sit in the physics world's
// coordinates, the units of the latchable's parent. A latchable may be a latch for others too; it
// never counts or chooses itself.
//
// While dragged, the object is pulled to the finger by a touch joint (`dragJoint`) and counts the
// compatible latches it overlaps (`latches`, latch -> reference count, from the begin and end of its
// body's collisions). When the finger lifts it travels to the nearest free latch it overlaps (the
// distance |dx| + |dy| from its point, `x` + `baseRect.x`, `y` + `baseRect.y`; on a tie the latch
// overlapped first), or back to its current latch, pulled by a second joint (`latchJoint`), and reports
// its arrival. Arrival checks run on the keyed timer "kLatchTravel": the first 30 ms after the start of
// the travel, then whenever the body should have covered the larger remaining distance (450 ms x
// distance / speed when that axis's speed is above 100, else at once); a body slower than 1 unit/s on
// both axes together has arrived, and the 11th check ends the travel whatever the speed. A latch at
// the object's point, or one without a position, is reached on that timer after 0 ms. While it travels the object
// cannot be grabbed; the latch joint stays after arrival and holds it at its latch.
//
// Options (all optional): `gameObject` {callbacks, notifications}; `jointConfigurer` (joint) for every
// joint made (by default a maximum force of 1000000, a frequency of 10000 and a damping ratio of 1);
// `latchesTo` (set of latch types); `width`, `height`, `offsetX`, `offsetY` of the invisible base
// rectangle that takes the touches; `customBuilder` (object) that gives the body and graphics, false
// for no body, absent for the default body: dynamic, `density`, `shape` (a flat list of vertices) or
// else the rectangle of the object's bounds, a sensor, `collisionFilter`, gravity scale 0, fixed
// rotation and linear damping 22. Callbacks: `onCollision` (object, event), `onHoverLatch` and
// `onUnhoverLatch` (object, latch, event), `onTouch` (object, event, ...), `onLatch` and `onDidLatch`
// (object, latch).
//
// Lifecycle: a game object, created inactive and not listening. `gameObject_start` (active) listens
// to the object's own touches and collisions and sets the controls active with `active` (a boolean
// prints a deprecation warning in debug builds and is still honoured; anything else but nil raises
// "QKLatchable : ERROR - onStart received non-nil, non-boolean parameter '<value>' in its second
// parameter 'active'."); `gameObject_stop` deactivates, stops listening and cancels the travel timer.
//
// An object without a body (`customBuilder` false, or a builder that made none) gets no joints and
// counts as at rest when it travels. `currentLatch` and `latches` hold their latches weakly.

#include <memory>
#include <string>
#include <string_view>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/physics/Physics.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk {

class QKLatchable : public Group {
public:
    static constexpr const char* kModuleName = "QKLatchable";
    static constexpr const char* kLatchTravelTimer = "kLatchTravel";
    static constexpr double kFirstCheckMs = 30;
    static constexpr int kMaxChecks = 10;

    // `new` (options): the object, a game object, inactive. Raises qk::Error when the default body
    // cannot be made (no physics world started, a shape Box2D refuses).
    static std::shared_ptr<QKLatchable> new_(const Value& options = {});
    // Registers {new} unless the name has a definition.
    static void defineModule(const std::string& libPath);

    const TablePtr& config() const { return config_; }
    bool isLatchControlsActive() const { return active_; }
    const TablePtr& latchesTo() const { return latchesTo_; }
    // The current latch, or nil.
    Value currentLatch() const;
    const TablePtr& currentLatchSet() const { return currentLatch_; }
    const TablePtr& latches() const { return latches_; }
    // The reference count of a latch, 0 when it is not counted.
    double latchReferenceCount(const Value& latch) const;
    const std::shared_ptr<Rect>& baseRect() const { return baseRect_; }
    // The id of the touch that drags the object, or nil.
    const Value& isFocused() const { return focused_; }
    const TouchJointPtr& dragJoint() const { return dragJoint_; }
    const TouchJointPtr& latchJoint() const { return latchJoint_; }
    // The object's point: its position plus the base rectangle's.
    Point point() const;
    PhysicsBodyPtr body() const;

    void setLatchReferenceCount(const Value& latch, double count);
    void incrementLatchReferenceCount(const Value& latch, double delta);
    void collision(const Value& event);
    // Answers whether the touch was handled.
    bool touch(const Value& event, const Values& rest = {});
    void setLatchControlsActive(const Value& active);
    void finishTouch();
    Value getPreferredLatch() const;
    void latchTo(const Value& latch);
    void setCurrentLatch(const Value& latch);
    void cleanLatches();
    void deleteJoints();

    // Arrival checks scheduled in the current travel (the first counts 1).
    int checks() const { return checks_; }
    // The wait before the next arrival check, from the remaining distances to the latch on each axis
    // and the body's velocity: on the axis with the larger distance (horizontal on a tie), 450 ms x
    // distance / speed when the speed is above 100, else 0.
    static double travelCheckDelay(double remainingX, double remainingY, double vx, double vy);

    // The start and stop steps of the game object (its hooks run them around the app's own).
    void startStep(const Value& active);
    void stopStep();

    // The fields above by their names; everything else as for a group.
    Value getProperty(std::string_view name) const override;

private:
    std::shared_ptr<QKLatchable> shared() { return std::static_pointer_cast<QKLatchable>(shared_from_this()); }
    // The object as the dynamic interface sees it (latches and callbacks compare it by identity).
    Value me() const { return Value(std::const_pointer_cast<Object>(shared_from_this())); }
    void callback(const char* name, const Values& args);
    TouchJointPtr newJoint(Point at);
    void removeDragJoint();
    void removeLatchJoint();
    void listenToTouches();
    void releaseFocus();
    void scheduleCheck(const Value& latch, double delayMs);
    void check(const WeakRef& latch);
    void arrive(const Value& latch);
    Point worldPoint(const Value& event) const;
    void installOperations();

    TablePtr config_;
    bool active_ = false;
    TablePtr latchesTo_;
    TablePtr currentLatch_;
    TablePtr latches_;
    std::shared_ptr<Rect> baseRect_;
    Value focused_;
    TouchJointPtr dragJoint_;
    TouchJointPtr latchJoint_;
    int checks_ = 0;
    Subscription touches_;
    Subscription collisions_;
};

using QKLatchablePtr = std::shared_ptr<QKLatchable>;

}  // namespace qk
