#pragma once

// The physics world (the system's `physics` library), over Box2D.
//
// Units. Bodies live on display objects and take their position from the object's (x, y) in its
// parent's units, which are the world's units: every object with a body is expected to sit in the
// same coordinate space (a physics group, or the stage). Box2D works in metres; `scale` content units
// make one metre (30 by default), and velocities are answered in content units per second. Shapes
// are given in the object's own units around its position: a polygon's vertices relative to (x, y),
// a circle centred on it.
//
// Time. Once started, the world steps from a frame hook of the loop by whole fixed steps of
// `timeStep` seconds (1/60 by default) for the loop time that passed, at most `kMaxStepsPerFrame` a
// frame (a long stall does not make the world run ahead in a burst). Before the steps, bodies whose
// object was moved or turned by the program since the last step are put where their object is (a
// teleport, as setting `x` on a body does in the system), and bodies whose object was removed or has
// gone are destroyed; after them every object takes its body's position and rotation.
//
// Collisions. Box2D forbids changing the world inside its callbacks, so contacts that begin or end
// during a step are gathered and delivered after the steps of that frame, in the order they happened:
// {name = "collision", phase = "began" | "ended", target, other, selfElement, otherElement} on each of
// the two objects (elements count the body's fixtures from 1), then {name = "collision", phase,
// object1, object2, element1, element2} on the runtime. A contact that ends because a body is
// destroyed ends the same way, delivered after the next steps. Listeners may add and remove bodies
// and joints. An object that has gone gets nothing, and neither does its partner.
//
// Touch joints pull a body towards a target point (Box2D's mouse joint: `maxForce`, and the spring's
// `frequency` in Hz with its `dampingRatio` through b2LinearStiffness). A joint ends when it is
// removed, when its body goes, or when the world stops.
//
// Draw modes: "normal" draws the display as it is, "hybrid" (and "debug", which draws the same here)
// puts the stage in its hybrid mode, over which the running world draws its outlines: every fixture's
// outline (sensors in blue, sleeping bodies in grey, the others in orange) and every joint's line from
// its anchor on the body to its target (green). `outlines` answers them in world units. The stage's
// own hybrid mode (a debug key) shows them too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {

class Loop;
class Runtime;
class Stage;
class Physics;

struct CollisionFilter {
    std::uint16_t categoryBits = 0x0001;
    std::uint16_t maskBits = 0xFFFF;
    std::int16_t groupIndex = 0;
};

struct FixtureSpec {
    double density = 1;
    double friction = 0.3;
    double bounce = 0.2;
    bool isSensor = false;
    // A convex polygon of 3 to 8 vertices, or with `radius` a circle; with neither, the rectangle of
    // the object's own bounds.
    std::vector<Point> shape;
    std::optional<double> radius;
    CollisionFilter filter;

    // From a system's body element {density, friction, bounce, isSensor, shape = {x1, y1, ...},
    // radius, filter = {categoryBits, maskBits, groupIndex}}. Raises qk::Error on a field of the
    // wrong type or a shape with an odd number of coordinates.
    static FixtureSpec fromValue(const Value& element);
};

enum class BodyType { Static, Dynamic, Kinematic };

struct BodySpec {
    BodyType type = BodyType::Dynamic;
    // Empty: one fixture with the defaults.
    std::vector<FixtureSpec> fixtures;
};

class PhysicsBody;
class TouchJoint;
using PhysicsBodyPtr = std::shared_ptr<PhysicsBody>;
using TouchJointPtr = std::shared_ptr<TouchJoint>;

// A body on a display object. The world owns the Box2D body; this handle answers nothing (zeros,
// false) once the body has been destroyed.
class PhysicsBody : public Object {
public:
    ~PhysicsBody() override;
    std::string typeName() const override { return "PhysicsBody"; }

    // The object, while it lives.
    DisplayObjectPtr object() const { return object_.lock(); }
    bool isValid() const { return body_ != nullptr; }
    BodyType type() const;
    std::size_t fixtureCount() const;

    // Content units per second.
    Point linearVelocity() const;
    void setLinearVelocity(double vx, double vy);
    // Degrees per second.
    double angularVelocity() const;
    void setAngularVelocity(double degreesPerSecond);
    double gravityScale() const;
    void setGravityScale(double scale);
    bool isFixedRotation() const;
    void setFixedRotation(bool fixed);
    double linearDamping() const;
    void setLinearDamping(double damping);
    bool isSensor() const;
    // Every fixture.
    void setSensor(bool sensor);
    bool isAwake() const;
    void setAwake(bool awake);
    // Kilograms, from the fixtures' densities over their areas in square metres.
    double mass() const;
    // Newtons at the body's centre.
    void applyForce(double fx, double fy);
    void applyLinearImpulse(double ix, double iy);

private:
    friend class Physics;
    friend class TouchJoint;
    PhysicsBody() = default;

    Physics* world_ = nullptr;
    void* body_ = nullptr;  // b2Body*
    std::weak_ptr<DisplayObject> object_;
    // What the last sync wrote onto the object, to see the program's own moves.
    double writtenX_ = 0, writtenY_ = 0, writtenRotation_ = 0;
};

class TouchJoint : public Object {
public:
    ~TouchJoint() override;
    std::string typeName() const override { return "TouchJoint"; }

    bool isValid() const { return joint_ != nullptr; }
    PhysicsBodyPtr body() const { return body_.lock(); }

    // World units.
    Point target() const;
    void setTarget(double x, double y);
    // Where the joint holds the body, in world units.
    Point anchor() const;
    double maxForce() const { return maxForce_; }
    void setMaxForce(double force);
    double frequency() const { return frequency_; }
    void setFrequency(double hz);
    double dampingRatio() const { return dampingRatio_; }
    void setDampingRatio(double ratio);

    // Destroys the joint; later calls do nothing.
    void removeSelf();

private:
    friend class Physics;
    TouchJoint() = default;
    void applyStiffness();

    Physics* world_ = nullptr;
    void* joint_ = nullptr;  // b2MouseJoint*
    std::weak_ptr<PhysicsBody> body_;
    double maxForce_ = 0;
    double frequency_ = 5;
    double dampingRatio_ = 0.7;
};

class Physics {
public:
    static constexpr double kDefaultScale = 30;
    static constexpr double kDefaultTimeStep = 1.0 / 60.0;
    static constexpr int kMaxStepsPerFrame = 4;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    // `stage`, when given, shows the world's outlines in its hybrid mode while the world runs; it must
    // outlive the world's service.
    Physics(Loop& loop, Runtime& runtime, Stage* stage = nullptr);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // The service the program's code reaches (set by whoever makes the engine).
    static Physics* current();
    static void setCurrent(Physics* physics);

    // Makes the world (when there is none) and lets it run; after `pause`, lets it run again.
    void start();
    // Holds the world still; bodies and joints stay.
    void pause();
    // Destroys the world with every body and joint.
    void stop();
    bool isStarted() const;
    bool isPaused() const { return paused_; }

    // Metres per second squared, y down (0, 9.8 by default).
    void setGravity(double gx, double gy);
    Point gravity() const { return gravity_; }
    // Content units per metre; taken when the world is made. Raises qk::Error unless positive and finite.
    void setScale(double unitsPerMetre);
    double scale() const { return scale_; }
    // Seconds per step. Raises qk::Error unless positive and finite.
    void setTimeStep(double seconds);
    double timeStep() const { return timeStep_; }
    // Steps taken since the world was made.
    std::uint64_t steps() const { return steps_; }

    // "normal", "hybrid" or "debug"; anything else raises qk::Error.
    void setDrawMode(const std::string& mode);
    const std::string& drawMode() const { return drawMode_; }

    // Puts a body on the object at its position and rotation. Raises qk::Error when the world has
    // not been started, for an object that has a body already, and for a shape Box2D cannot take (not
    // 3 to 8 finite vertices, no area, a radius that is not positive and finite, a density below 0).
    PhysicsBodyPtr addBody(const DisplayObjectPtr& object, const BodySpec& spec = {});
    // The body on the object, or null.
    PhysicsBodyPtr bodyOf(const DisplayObject& object) const;
    // Destroys the object's body; answers whether it had one.
    bool removeBody(const DisplayObject& object);
    std::size_t bodyCount() const;

    // A touch joint on the body, holding it at the world point (x, y), which is also its first
    // target. Raises qk::Error for a body that is not valid or a point that is not finite.
    TouchJointPtr newTouchJoint(const PhysicsBodyPtr& body, double x, double y);

    struct Outline {
        enum class Kind { Body, Joint };
        Kind kind = Kind::Body;
        // Polygon corners, or the two ends of a joint's line; empty for a circle.
        std::vector<Point> points;
        std::optional<Point> centre;
        double radius = 0;
        bool isSensor = false;
        bool isAwake = true;
    };
    std::vector<Outline> outlines() const;
    // The same, each point mapped by `toView` from the world units of the body's object.
    std::vector<Outline> outlines(const std::function<Point(const DisplayObject&, Point)>& toView) const;

    // Runs the work of one frame now, as the frame hook does: `elapsedMs` of loop time.
    void advance(double elapsedMs);

private:
    friend class PhysicsBody;
    friend class TouchJoint;
    struct World;

    void syncBodiesFromObjects();
    void syncBodyFromObject(PhysicsBody& body);
    void syncObjectsFromBodies();
    void deliverCollisions();
    void destroyBody(PhysicsBody& body);
    void forgetJoint(TouchJoint& joint);
    void sweep();

    void showOutlines(bool shown);

    Loop& loop_;
    Runtime& runtime_;
    Stage* stage_ = nullptr;
    Point gravity_{0, 9.8};
    double scale_ = kDefaultScale;
    double timeStep_ = kDefaultTimeStep;
    std::string drawMode_ = "normal";
    bool paused_ = false;
    double accumulatedMs_ = 0;
    double lastNow_ = 0;
    std::uint64_t steps_ = 0;
    std::unique_ptr<World> world_;
    // Last, so that the frame hook goes first.
    Subscription frames_;
};

}  // namespace qk
