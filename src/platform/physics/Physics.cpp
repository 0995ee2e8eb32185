/*
 * Runs a Box2D world alongside the display objects. On each frame the elapsed time is gathered and
 * spent in fixed steps: objects moved by the program are first copied to their bodies, the world
 * is stepped, the results are copied back, and the collisions gathered on the way are sent as
 * events. Box2D works in metres and radians, the program in display units and degrees, and the
 * conversion happens wherever a value crosses. The body and joint handles may outlive what they
 * stand for: their inner pointer is cleared when the body, joint or world goes, and their methods
 * test it.
 */
#include "platform/physics/Physics.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/Canvas.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {

namespace {

// Not owned. The destructor clears it when it still points to the service being destroyed.
Physics* currentPhysics = nullptr;

// Degrees in one radian: multiplying turns radians into degrees, dividing turns them back.
constexpr double kDegrees = 180.0 / std::numbers::pi;

// The handles hold their Box2D objects as untyped pointers. These casts check nothing, so each
// must be given the pointer of its own kind.
b2Body* asBody(void* p) { return static_cast<b2Body*>(p); }
b2MouseJoint* asJoint(void* p) { return static_cast<b2MouseJoint*>(p); }

bool finite(double v) { return std::isfinite(v); }

// Area of the outline, whichever way round its points go. Each edge adds (a.x + b.x) * (a.y -
// b.y), and half the absolute sum is the area: for the unit square the sum is -2 and the area 1.
// No points give 0. The points are in metres, so the limit of 1e-6 in addBody is 0.0009 square
// units at a scale of 30 units per metre.
double shoelace(const std::vector<b2Vec2>& points) {
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const b2Vec2& a = points[(i + points.size() - 1) % points.size()];
        const b2Vec2& b = points[i];
        sum += (static_cast<double>(a.x) + b.x) * (static_cast<double>(a.y) - b.y);
    }
    return std::abs(sum) / 2;
}

}  // namespace

// ---------------------------------------------------------------- specs

FixtureSpec FixtureSpec::fromValue(const Value& element) {
    // Nil gives the defaults. Otherwise each field found replaces its default, and a wrong kind of
    // value for the sensor, shape or filter raises an error instead of being passed over.
    FixtureSpec spec;
    if (element.isNil()) return spec;
    OptionReader read("physics.addBody", element);
    spec.density = read.number("density", spec.density);
    spec.friction = read.number("friction", spec.friction);
    spec.bounce = read.number("bounce", spec.bounce);
    const Value sensor = element["isSensor"];
    if (!sensor.isNil() && !sensor.isBool()) throw Error("physics.addBody: `isSensor` must be a boolean");
    spec.isSensor = sensor.truthy();
    spec.radius = read.optionalNumber("radius");
    const Value shape = element["shape"];
    if (shape.isTable()) {
        const TablePtr& list = shape.asTable();
        const std::size_t n = list->length();
        if (n % 2 != 0) throw Error("physics.addBody: a shape needs an x and a y for every vertex");
        // Table positions start at 1, so x values sit at odd places and y values at even ones:
        // {0,0, 10,0, 10,10} gives three vertices. An empty list leaves the shape empty, and
        // addBody then uses the object's box.
        for (std::size_t i = 1; i + 1 <= n; i += 2) {
            spec.shape.push_back({read.numberOf(list->get(static_cast<double>(i)), "shape"),
                                  read.numberOf(list->get(static_cast<double>(i + 1)), "shape")});
        }
    } else if (!shape.isNil()) {
        throw Error("physics.addBody: `shape` must be a list of numbers");
    }
    const Value filter = element["filter"];
    if (filter.isTable()) {
        OptionReader f("physics.addBody filter", filter);
        // The limits passed to the reader are the largest values that fit the 16-bit fields, so
        // the casts do not cut off high bits.
        spec.filter.categoryBits =
            static_cast<std::uint16_t>(f.wholeNumber("categoryBits", spec.filter.categoryBits, Whole::Exact, 0xFFFF));
        spec.filter.maskBits =
            static_cast<std::uint16_t>(f.wholeNumber("maskBits", spec.filter.maskBits, Whole::Exact, 0xFFFF));
        const int group = f.wholeNumber("groupIndex", 0, Whole::Exact, 32767);
        spec.filter.groupIndex = static_cast<std::int16_t>(group);
    } else if (!filter.isNil()) {
        throw Error("physics.addBody: `filter` must be a table");
    }
    return spec;
}

// ---------------------------------------------------------------- the world

struct Physics::World : b2ContactListener {
    // One touch that began or ended, kept until the step is over. The references are weak, so a
    // waiting contact does not keep a display object alive.
    struct Contact {
        std::weak_ptr<DisplayObject> a, b;
        int elementA = 0, elementB = 0;
        bool began = true;
    };

    explicit World(const Point& gravity) : world(b2Vec2(static_cast<float>(gravity.x), static_cast<float>(gravity.y))) {
        // The world calls back into this struct, so the listener has to be taken off before the
        // struct goes; stop does that.
        world.SetContactListener(this);
        b2BodyDef def;
        // A static body without fixtures. It carries no user data and serves as the fixed end of
        // the touch joints.
        ground = world.CreateBody(&def);
    }

    // Called while Box2D is inside a step or is destroying a body, when the world must not be
    // changed. It therefore copies what the event needs and leaves the delivery to
    // deliverCollisions. The handles behind the user data must still be alive at this point.
    void record(b2Contact* contact, bool began) {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        auto* ba = reinterpret_cast<PhysicsBody*>(fa->GetBody()->GetUserData().pointer);
        auto* bb = reinterpret_cast<PhysicsBody*>(fb->GetBody()->GetUserData().pointer);
        if (!ba || !bb) return;  // the ground body of the touch joints
        contacts.push_back(Contact{ba->object_, bb->object_, static_cast<int>(fa->GetUserData().pointer),
                                   static_cast<int>(fb->GetUserData().pointer), began});
    }
    void BeginContact(b2Contact* contact) override { record(contact, true); }
    void EndContact(b2Contact* contact) override { record(contact, false); }

    // Declared before the containers, so it is destroyed after them: the handles are released
    // first, which is why stop clears their inner pointers before it resets the world.
    b2World world;
    b2Body* ground = nullptr;
    // In the order they were added; keyed by their object for `bodyOf`.
    std::vector<PhysicsBodyPtr> bodies;
    std::unordered_map<const DisplayObject*, PhysicsBodyPtr> byObject;
    std::vector<TouchJointPtr> joints;
    std::vector<Contact> contacts;
};

Physics::Physics(Loop& loop, Runtime& runtime, Stage* stage) : loop_(loop), runtime_(runtime), stage_(stage) {
    // The subscription is a member: the hook ends with the world's service.
    // Only a running world wants frames: without one, frames with nothing else to do may be skipped.
    frames_ = loop_.listenFrames(
        [this] {
            const double now = loop_.now();
            const double elapsed = now - lastNow_;
            // Moved on in every frame that arrives, even when advance does nothing, so time spent
            // paused is not caught up later.
            lastNow_ = now;
            advance(elapsed);
        },
        [this] { return world_ && !paused_; });
}

Physics::~Physics() {
    // The frame hook goes first, so no frame can reach a service that is being taken down.
    frames_.reset();
    stop();
    if (currentPhysics == this) currentPhysics = nullptr;
}

Physics* Physics::current() { return currentPhysics; }
void Physics::setCurrent(Physics* physics) { currentPhysics = physics; }

// Also resumes after a pause: a world that exists keeps its bodies and its remaining time, and
// only the flag and the clock are set. Taking the clock anew keeps the paused time out of the next
// frame.
void Physics::start() {
    if (!world_) {
        world_ = std::make_unique<World>(gravity_);
        accumulatedMs_ = 0;
        steps_ = 0;
        showOutlines(true);
    }
    paused_ = false;
    lastNow_ = loop_.now();
}

void Physics::pause() {
    if (world_) paused_ = true;
}

void Physics::stop() {
    if (!world_) return;
    // Handles held by the program outlive the world. With their pointers cleared, they answer
    // defaults and ignore changes.
    for (const auto& joint : world_->joints) joint->joint_ = nullptr;
    for (const auto& body : world_->bodies) body->body_ = nullptr;
    // The world's destruction reports no contacts: nothing is delivered for a world that is gone.
    world_->world.SetContactListener(nullptr);
    world_.reset();
    paused_ = false;
    showOutlines(false);
}

// The overlay is the stage's for as long as the world runs; the service takes it off before it goes
// (stop runs in its destructor), so the stage never calls a world that has gone.
void Physics::showOutlines(bool shown) {
    if (!stage_) return;
    if (!shown) {
        stage_->setHybridOverlay({});
        return;
    }
    stage_->setHybridOverlay([this](Canvas& canvas, const DrawState& state) {
        // Body positions are those of the objects in their parents, so the parent, not the object
        // itself, maps them to the content. An object without a parent is taken as it is.
        const auto toContent = [](const DisplayObject& object, Point p) {
            const Group* parent = object.parent();
            return parent ? parent->localToContent(p) : p;
        };
        for (const Outline& o : outlines(toContent)) {
            const Color colour = o.kind == Outline::Kind::Joint ? Color{0.2, 0.9, 0.2, 1}
                                 : o.isSensor                   ? Color{0.3, 0.6, 1, 1}
                                 : !o.isAwake                   ? Color{0.6, 0.6, 0.6, 1}
                                                                : Color{1, 0.55, 0.1, 1};
            std::vector<Point> points = o.points;
            // A circle is drawn as 24 straight sides, one corner for every 15 degrees.
            if (o.centre) {
                constexpr int kSides = 24;
                for (int i = 0; i < kSides; ++i) {
                    const double a = 2 * std::numbers::pi * i / kSides;
                    points.push_back({o.centre->x + o.radius * std::cos(a), o.centre->y + o.radius * std::sin(a)});
                }
            }
            // Bodies are closed outlines; a joint is an open line from its anchor to its target.
            canvas.strokePolyline(points, o.kind == Outline::Kind::Body, 1.5, colour, state);
        }
    });
}

bool Physics::isStarted() const { return world_ != nullptr; }

void Physics::setGravity(double gx, double gy) {
    if (!finite(gx) || !finite(gy)) throw Error("physics.setGravity: the gravity must be finite");
    // Kept apart from the world, so gravity set before start, or between two runs, is used when
    // the next world is made.
    gravity_ = {gx, gy};
    if (world_) world_->world.SetGravity(b2Vec2(static_cast<float>(gx), static_cast<float>(gy)));
}

// Box2D keeps metres, so changing the scale while bodies exist changes where they appear: a body
// at 2 m stands at 60 under a scale of 30 and at 120 under 60. The size of existing fixtures in
// metres does not change.
void Physics::setScale(double unitsPerMetre) {
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(unitsPerMetre > 0) || !finite(unitsPerMetre)) throw Error("physics.setScale: the scale must be positive");
    scale_ = unitsPerMetre;
}

void Physics::setTimeStep(double seconds) {
    if (!(seconds > 0) || !finite(seconds)) throw Error("physics.setTimeStep: the step must be positive");
    timeStep_ = seconds;
}

void Physics::setDrawMode(const std::string& mode) {
    if (mode != "normal" && mode != "hybrid" && mode != "debug") {
        throw Error("physics.setDrawMode: unknown mode '" + mode + "'");
    }
    drawMode_ = mode;
    // "hybrid" and "debug" look the same on the stage; the name that was given is still kept.
    if (stage_) stage_->setDrawMode(mode == "normal" ? Stage::DrawMode::Default : Stage::DrawMode::Hybrid);
}

// ---------------------------------------------------------------- bodies

PhysicsBodyPtr Physics::addBody(const DisplayObjectPtr& object, const BodySpec& spec) {
    if (!world_) throw Error("physics.addBody: physics.start() has not been called");
    if (!object) throw Error("physics.addBody: no display object");
    if (world_->byObject.count(object.get())) throw Error("physics.addBody: the object has a body already");
    // Metres for one display unit, used for each length below.
    const double k = 1.0 / scale_;

    // Every shape is checked before anything is made, so a refused body leaves nothing behind.
    std::vector<FixtureSpec> fixtures = spec.fixtures;
    // A body declared without elements gets one fixture with default values, which takes the shape
    // of the object's box.
    if (fixtures.empty()) fixtures.push_back(FixtureSpec{});
    std::vector<std::vector<b2Vec2>> polygons(fixtures.size());
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        FixtureSpec& f = fixtures[i];
        if (!finite(f.density) || f.density < 0) throw Error("physics.addBody: the density must be 0 or more");
        // A radius wins over a shape: the element becomes a circle and its vertex list is not
        // looked at.
        if (f.radius) {
            if (!(*f.radius > 0) || !finite(*f.radius)) throw Error("physics.addBody: the radius must be positive");
            continue;
        }
        std::vector<Point> shape = f.shape;
        if (shape.empty()) {
            // The object's own box, around its position.
            const Bounds b = object->localBounds();
            const Point anchor = object->anchorPoint();
            const double sx = object->xScale(), sy = object->yScale();
            // The corners are taken relative to the anchor and then scaled: bounds from 0 to 100
            // with the anchor at 50 and xScale 2 reach from -100 to 100. The rotation is left out
            // because the body's angle carries it. An object with empty bounds leaves the shape
            // empty, which the vertex count below refuses.
            if (!b.empty()) {
                shape = {{(b.xMin - anchor.x) * sx, (b.yMin - anchor.y) * sy},
                         {(b.xMax - anchor.x) * sx, (b.yMin - anchor.y) * sy},
                         {(b.xMax - anchor.x) * sx, (b.yMax - anchor.y) * sy},
                         {(b.xMin - anchor.x) * sx, (b.yMax - anchor.y) * sy}};
            }
        }
        if (shape.size() < 3 || shape.size() > static_cast<std::size_t>(b2_maxPolygonVertices)) {
            throw Error("physics.addBody: a polygon needs 3 to " + std::to_string(b2_maxPolygonVertices) +
                        " vertices, got " + std::to_string(shape.size()));
        }
        for (const Point& p : shape) {
            if (!finite(p.x) || !finite(p.y)) throw Error("physics.addBody: a shape's coordinates must be finite");
            polygons[i].push_back(b2Vec2(static_cast<float>(p.x * k), static_cast<float>(p.y * k)));
        }
        // Box2D takes the convex hull; one without area (points in a line, or all too close) it
        // cannot make.
        if (shoelace(polygons[i]) <= 1e-6) throw Error("physics.addBody: the shape has no area");
    }

    b2BodyDef def;
    def.type = spec.type == BodyType::Static      ? b2_staticBody
               : spec.type == BodyType::Kinematic ? b2_kinematicBody
                                                  : b2_dynamicBody;
    // The body starts with the object's place and angle, so its shapes are given relative to the
    // object's position.
    def.position = b2Vec2(static_cast<float>(object->x() * k), static_cast<float>(object->y() * k));
    def.angle = static_cast<float>(object->rotation() / kDegrees);
    auto handle = PhysicsBodyPtr(new PhysicsBody());
    // A raw pointer that record turns back into the handle. It stays valid because the world's
    // list holds the handle until the Box2D body has been destroyed.
    def.userData.pointer = reinterpret_cast<uintptr_t>(handle.get());
    b2Body* body = world_->world.CreateBody(&def);
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const FixtureSpec& f = fixtures[i];
        b2FixtureDef fd;
        // Local shapes are enough: CreateFixture makes its own copy of the one it is given.
        b2PolygonShape polygon;
        b2CircleShape circle;
        if (f.radius) {
            circle.m_radius = static_cast<float>(*f.radius * k);
            fd.shape = &circle;
        } else {
            polygon.Set(polygons[i].data(), static_cast<int32>(polygons[i].size()));
            fd.shape = &polygon;
        }
        fd.density = static_cast<float>(f.density);
        fd.friction = static_cast<float>(f.friction);
        fd.restitution = static_cast<float>(f.bounce);
        fd.isSensor = f.isSensor;
        fd.filter.categoryBits = f.filter.categoryBits;
        fd.filter.maskBits = f.filter.maskBits;
        fd.filter.groupIndex = f.filter.groupIndex;
        // The number of the element, counted from 1 in the order of the declaration. It comes back
        // as selfElement or element1 in the collision events.
        fd.userData.pointer = i + 1;
        body->CreateFixture(&fd);
    }
    handle->world_ = this;
    handle->body_ = body;
    handle->object_ = object;
    // What body and object last agreed on. A later difference on the object's side means that the
    // program moved it; starting with the present values avoids a needless move in the first
    // frame.
    handle->writtenX_ = object->x();
    handle->writtenY_ = object->y();
    handle->writtenRotation_ = object->rotation();
    world_->bodies.push_back(handle);
    world_->byObject[object.get()] = handle;
    return handle;
}

PhysicsBodyPtr Physics::bodyOf(const DisplayObject& object) const {
    if (!world_) return nullptr;
    auto found = world_->byObject.find(&object);
    // The map is keyed by address, and an address can be used again after an object is gone. An
    // entry whose own object has expired therefore counts as no body.
    if (found == world_->byObject.end() || found->second->object_.expired()) return nullptr;
    return found->second;
}

bool Physics::removeBody(const DisplayObject& object) {
    // Holds the handle while destroyBody takes it out of the lists; without this the last
    // reference could go in the middle of the work.
    PhysicsBodyPtr body = bodyOf(object);
    if (!body) return false;
    destroyBody(*body);
    return true;
}

std::size_t Physics::bodyCount() const { return world_ ? world_->bodies.size() : 0; }

// Does nothing for a handle that is already detached, so a second call does no harm. The caller
// must hold a reference to the handle, because both of the world's references are dropped here.
void Physics::destroyBody(PhysicsBody& body) {
    if (!world_ || !body.body_) return;
    // Its joints go with it (Box2D destroys them), and their handles learn it first.
    auto& joints = world_->joints;
    joints.erase(std::remove_if(joints.begin(), joints.end(),
                                [&](const TouchJointPtr& j) {
                                    // Compares through the weak reference, so this has to run
                                    // while the body's handle is alive.
                                    if (j->body_.lock().get() != &body) return false;
                                    j->joint_ = nullptr;
                                    return true;
                                }),
                 joints.end());
    // Must come before the handle leaves the lists: the contacts that end here are recorded
    // through the user data, which points to it.
    world_->world.DestroyBody(asBody(body.body_));  // touching contacts end here, gathered
    body.body_ = nullptr;
    // Searched by handle, not by object, because the object may be gone by now and its address
    // unknown.
    for (auto it = world_->byObject.begin(); it != world_->byObject.end(); ++it) {
        if (it->second.get() == &body) {
            world_->byObject.erase(it);
            break;
        }
    }
    auto& bodies = world_->bodies;
    bodies.erase(
        std::remove_if(bodies.begin(), bodies.end(), [&](const PhysicsBodyPtr& b) { return b.get() == &body; }),
        bodies.end());
}

void Physics::sweep() {
    // Gathered first and destroyed afterwards, since destroyBody takes elements out of the list
    // that is being walked.
    std::vector<PhysicsBodyPtr> gone;
    for (const auto& body : world_->bodies) {
        auto object = body->object_.lock();
        if (!object || object->isFinalized()) gone.push_back(body);
    }
    for (const auto& body : gone) destroyBody(*body);
}

// ---------------------------------------------------------------- stepping

void Physics::advance(double elapsedMs) {
    if (!world_ || paused_) return;
    sweep();
    syncBodiesFromObjects();
    // A clock that went backwards adds nothing.
    accumulatedMs_ += std::max(0.0, elapsedMs);
    const double stepMs = timeStep_ * 1000.0;
    int n = 0;
    // With a step of 20 ms and 50 ms gathered, two steps run and 10 ms wait for the next frame,
    // provided the limit for one frame allows two. The tolerance lets a step run when the sum
    // falls short of it by a rounding error.
    while (accumulatedMs_ + Loop::kDueTolerance >= stepMs && n < kMaxStepsPerFrame) {
        accumulatedMs_ -= stepMs;
        world_->world.Step(static_cast<float>(timeStep_), kVelocityIterations, kPositionIterations);
        ++steps_;
        ++n;
        if (!world_) return;
    }
    // Time past the most a frame may take is dropped, not run later.
    if (accumulatedMs_ + Loop::kDueTolerance >= stepMs) accumulatedMs_ = 0;
    // A step taken within the tolerance can leave the sum slightly below zero.
    accumulatedMs_ = std::max(0.0, accumulatedMs_);
    syncObjectsFromBodies();
    deliverCollisions();
}

void Physics::syncBodiesFromObjects() {
    for (const auto& body : world_->bodies) syncBodyFromObject(*body);
}

void Physics::syncBodyFromObject(PhysicsBody& body) {
    auto object = body.object_.lock();
    if (!object || !body.body_) return;
    // Exact comparison is right here: the written values are copies of the object's own numbers,
    // so any difference comes from a change made outside the simulation.
    if (object->x() == body.writtenX_ && object->y() == body.writtenY_ && object->rotation() == body.writtenRotation_) {
        return;
    }
    const double k = 1.0 / scale_;
    b2Body* b = asBody(body.body_);
    // Puts the body at the new place at once, without sweeping through what lies between, and
    // leaves its velocity as it was.
    b->SetTransform(b2Vec2(static_cast<float>(object->x() * k), static_cast<float>(object->y() * k)),
                    static_cast<float>(object->rotation() / kDegrees));
    // A sleeping body is not simulated, so without this a body moved into the air could hang
    // there.
    b->SetAwake(true);
    body.writtenX_ = object->x();
    body.writtenY_ = object->y();
    body.writtenRotation_ = object->rotation();
}

void Physics::syncObjectsFromBodies() {
    for (const auto& body : world_->bodies) {
        auto object = body->object_.lock();
        if (!object) continue;
        // Not tested for null: destroyBody takes a body out of this list when it clears the
        // pointer.
        const b2Body* b = asBody(body->body_);
        const b2Vec2 p = b->GetPosition();
        const double x = p.x * scale_, y = p.y * scale_;
        // An object that was not moved keeps its exact numbers: a body at rest leaves them alone.
        // Box2D keeps floats: an axis the body did not move along keeps the object's exact number.
        if (b->GetType() != b2_staticBody) {
            // The trip through a float changes a number slightly: 100.3 at a scale of 30 comes
            // back wrong by a few millionths, far below the threshold. Slow movement is not lost,
            // because the written value stays put and the difference grows until it passes the
            // limit.
            if (std::abs(x - body->writtenX_) > 1e-4) object->setX(x);
            if (std::abs(y - body->writtenY_) > 1e-4) object->setY(y);
        }
        // The angle of a body with fixed rotation is not the simulation's to change, so the object
        // keeps its own.
        if (!b->IsFixedRotation() && b->GetType() != b2_staticBody) {
            const double degrees = b->GetAngle() * kDegrees;
            if (std::abs(degrees - body->writtenRotation_) > 1e-4) object->setRotation(degrees);
        }
        // Read back from the object and not taken from the body, so that the next exact comparison
        // in syncBodyFromObject finds no change, even if the object kept its old number.
        body->writtenX_ = object->x();
        body->writtenY_ = object->y();
        body->writtenRotation_ = object->rotation();
    }
}

void Physics::deliverCollisions() {
    // Listeners may destroy bodies, which ends their contacts: those come round again, a bounded
    // number of times.
    for (int round = 0; round < 8 && world_ && !world_->contacts.empty(); ++round) {
        std::vector<World::Contact> contacts;
        // Swapped out before delivery: listeners can add contacts by destroying bodies, and a
        // vector must not grow while it is walked. The batch is local, so it also survives a
        // listener that stops the world.
        contacts.swap(world_->contacts);
        for (const auto& c : contacts) {
            // The strong references keep both objects alive through the three events. If either is
            // gone already, the contact is dropped for both.
            auto a = c.a.lock();
            auto b = c.b.lock();
            if (!a || !b) continue;
            const char* phase = c.began ? "began" : "ended";
            // Each object hears the collision from its own side, with itself as target and its own
            // element first. The runtime then gets one event naming both, in Box2D's order.
            a->dispatchEvent(Table::make({{"name", "collision"},
                                          {"phase", phase},
                                          {"target", Value(a)},
                                          {"other", Value(b)},
                                          {"selfElement", c.elementA},
                                          {"otherElement", c.elementB}}));
            b->dispatchEvent(Table::make({{"name", "collision"},
                                          {"phase", phase},
                                          {"target", Value(b)},
                                          {"other", Value(a)},
                                          {"selfElement", c.elementB},
                                          {"otherElement", c.elementA}}));
            runtime_.dispatchEvent(Table::make({{"name", "collision"},
                                                {"phase", phase},
                                                {"object1", Value(a)},
                                                {"object2", Value(b)},
                                                {"element1", c.elementA},
                                                {"element2", c.elementB}}));
        }
    }
    // Whatever is left after the last round is dropped, so it does not turn up in the next frame.
    if (world_) world_->contacts.clear();
}

// ---------------------------------------------------------------- joints

TouchJointPtr Physics::newTouchJoint(const PhysicsBodyPtr& body, double x, double y) {
    // A handle from a stopped world or from another service is refused here, since its body is not
    // part of this world.
    if (!world_ || !body || !body->body_ || body->world_ != this) {
        throw Error("physics.newJoint: the touch joint needs a body of the running world");
    }
    if (!finite(x) || !finite(y)) throw Error("physics.newJoint: the touch point must be finite");
    auto handle = TouchJointPtr(new TouchJoint());
    handle->world_ = this;
    handle->body_ = body;
    // The joint holds the body where its object is now, also when the program moved it since the
    // last step.
    syncBodyFromObject(*body);
    b2Body* b = asBody(body->body_);
    b2MouseJointDef def;
    // The joint pulls its second body; the first only has to be there, and the ground never moves.
    def.bodyA = world_->ground;
    def.bodyB = b;
    // Box2D takes this point both as the first target and as the spot where it grips the body,
    // reckoned from the body's place at creation. That is why the body is brought up to date
    // beforehand.
    def.target = b2Vec2(static_cast<float>(x / scale_), static_cast<float>(y / scale_));
    // The system's default: a thousand times the body's weight.
    handle->maxForce_ = 1000.0 * b->GetMass() * std::max(1.0, std::hypot(gravity_.x, gravity_.y));
    // A mass of 2 under gravity (0, 9.8) gives 19600. Gravity below 1 counts as 1, so the joint
    // can still pull in a weightless world, with 2000 for the same mass.
    def.maxForce = static_cast<float>(handle->maxForce_);
    // Box2D wants stiffness and damping, while the handle keeps a frequency and a damping ratio;
    // the conversion depends on the mass of the bodies.
    b2LinearStiffness(def.stiffness, def.damping, static_cast<float>(handle->frequency_),
                      static_cast<float>(handle->dampingRatio_), def.bodyA, def.bodyB);
    b->SetAwake(true);
    handle->joint_ = world_->world.CreateJoint(&def);
    world_->joints.push_back(handle);
    return handle;
}

void Physics::forgetJoint(TouchJoint& joint) {
    if (!world_ || !joint.joint_) return;
    // Destroyed while the pointer is still set, then cleared, so that a handle the program keeps
    // does not use it again.
    world_->world.DestroyJoint(asJoint(joint.joint_));
    joint.joint_ = nullptr;
    auto& joints = world_->joints;
    joints.erase(
        std::remove_if(joints.begin(), joints.end(), [&](const TouchJointPtr& j) { return j.get() == &joint; }),
        joints.end());
}

std::vector<Physics::Outline> Physics::outlines() const {
    // Without a view to map to, the points stay in the coordinates of the display objects.
    return outlines([](const DisplayObject&, Point p) { return p; });
}

// Gives one outline for each fixture, then one for each joint. The points go from the body's frame
// to the world's metres, then to display units, then through the caller's map. Without a world the
// list is empty.
std::vector<Physics::Outline> Physics::outlines(const std::function<Point(const DisplayObject&, Point)>& toView) const {
    std::vector<Outline> out;
    if (!world_) return out;
    const auto map = [&](const PhysicsBody& body, Point p) {
        auto object = body.object_.lock();
        // With its object gone, a point cannot be mapped and is passed through unchanged.
        return object ? toView(*object, p) : p;
    };
    for (const auto& body : world_->bodies) {
        const b2Body* b = asBody(body->body_);
        const b2Transform& t = b->GetTransform();
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            Outline o;
            o.isSensor = f->IsSensor();
            o.isAwake = b->IsAwake();
            if (const auto* circle = dynamic_cast<const b2CircleShape*>(f->GetShape())) {
                const b2Vec2 c = b2Mul(t, circle->m_p);
                o.centre = map(*body, Point{c.x * scale_, c.y * scale_});
                // A radius in world units, taken through the map along x.
                const Point edge = map(*body, Point{c.x * scale_ + circle->m_radius * scale_, c.y * scale_});
                // The distance between the two mapped points: a map that doubles x turns a radius
                // of 10 into 20. Under uneven scaling the outline stays a circle, sized by its x
                // direction.
                o.radius = std::hypot(edge.x - o.centre->x, edge.y - o.centre->y);
            } else if (const auto* polygon = dynamic_cast<const b2PolygonShape*>(f->GetShape())) {
                for (int i = 0; i < polygon->m_count; ++i) {
                    const b2Vec2 v = b2Mul(t, polygon->m_vertices[i]);
                    o.points.push_back(map(*body, {v.x * scale_, v.y * scale_}));
                }
            }
            out.push_back(std::move(o));
        }
    }
    for (const auto& joint : world_->joints) {
        Outline o;
        o.kind = Outline::Kind::Joint;
        if (auto body = joint->body_.lock()) {
            // Anchor and target are already in display units and need the map only. The body's
            // object supplies the parent for both ends.
            o.points = {map(*body, joint->anchor()), map(*body, joint->target())};
        } else {
            o.points = {joint->anchor(), joint->target()};
        }
        out.push_back(std::move(o));
    }
    return out;
}

// ---------------------------------------------------------------- handles

PhysicsBody::~PhysicsBody() = default;

BodyType PhysicsBody::type() const {
    // A detached handle answers Static, the kind that does not move.
    if (!body_) return BodyType::Static;
    switch (asBody(body_)->GetType()) {
        case b2_staticBody: return BodyType::Static;
        case b2_kinematicBody: return BodyType::Kinematic;
        default: return BodyType::Dynamic;
    }
}

std::size_t PhysicsBody::fixtureCount() const {
    std::size_t n = 0;
    if (body_)
        for (const b2Fixture* f = asBody(body_)->GetFixtureList(); f; f = f->GetNext()) ++n;
    return n;
}

// Display units per second: 2 m/s at a scale of 30 reads as 60.
Point PhysicsBody::linearVelocity() const {
    if (!body_) return {};
    const b2Vec2 v = asBody(body_)->GetLinearVelocity();
    return {v.x * world_->scale_, v.y * world_->scale_};
}

void PhysicsBody::setLinearVelocity(double vx, double vy) {
    // Values that are not finite are ignored without an error: a NaN inside the simulation would
    // spread to positions and to other bodies.
    if (!body_ || !finite(vx) || !finite(vy)) return;
    asBody(body_)->SetLinearVelocity(
        b2Vec2(static_cast<float>(vx / world_->scale_), static_cast<float>(vy / world_->scale_)));
}

double PhysicsBody::angularVelocity() const { return body_ ? asBody(body_)->GetAngularVelocity() * kDegrees : 0; }

void PhysicsBody::setAngularVelocity(double degreesPerSecond) {
    if (body_ && finite(degreesPerSecond))
        asBody(body_)->SetAngularVelocity(static_cast<float>(degreesPerSecond / kDegrees));
}

double PhysicsBody::gravityScale() const { return body_ ? asBody(body_)->GetGravityScale() : 0; }

void PhysicsBody::setGravityScale(double scale) {
    if (body_ && finite(scale)) asBody(body_)->SetGravityScale(static_cast<float>(scale));
}

bool PhysicsBody::isFixedRotation() const { return body_ && asBody(body_)->IsFixedRotation(); }

void PhysicsBody::setFixedRotation(bool fixed) {
    if (body_) asBody(body_)->SetFixedRotation(fixed);
}

double PhysicsBody::linearDamping() const { return body_ ? asBody(body_)->GetLinearDamping() : 0; }

void PhysicsBody::setLinearDamping(double damping) {
    // A negative damping would speed the body up, so it is ignored like a value that is not
    // finite.
    if (body_ && finite(damping) && damping >= 0) asBody(body_)->SetLinearDamping(static_cast<float>(damping));
}

bool PhysicsBody::isSensor() const {
    if (!body_) return false;
    // Asks the head of the list, which in Box2D is the fixture made last.
    const b2Fixture* f = asBody(body_)->GetFixtureList();
    return f && f->IsSensor();
}

void PhysicsBody::setSensor(bool sensor) {
    if (!body_) return;
    // Applies to the whole body and overrides what the single elements declared.
    for (b2Fixture* f = asBody(body_)->GetFixtureList(); f; f = f->GetNext()) f->SetSensor(sensor);
}

bool PhysicsBody::isAwake() const { return body_ && asBody(body_)->IsAwake(); }

void PhysicsBody::setAwake(bool awake) {
    if (body_) asBody(body_)->SetAwake(awake);
}

// In Box2D's own unit, worked out from density and area in square metres, so it depends on the
// scale in force when the body was made.
double PhysicsBody::mass() const { return body_ ? asBody(body_)->GetMass() : 0; }

// Passed on without the display scale, unlike velocities. Box2D clears a force after the next
// step, so a lasting push has to be applied again; the last argument wakes a sleeping body.
void PhysicsBody::applyForce(double fx, double fy) {
    if (body_ && finite(fx) && finite(fy))
        asBody(body_)->ApplyForceToCenter(b2Vec2(static_cast<float>(fx), static_cast<float>(fy)), true);
}

// Changes the velocity at once, by the impulse divided by the mass, and is also given without the
// display scale.
void PhysicsBody::applyLinearImpulse(double ix, double iy) {
    if (body_ && finite(ix) && finite(iy))
        asBody(body_)->ApplyLinearImpulseToCenter(b2Vec2(static_cast<float>(ix), static_cast<float>(iy)), true);
}

TouchJoint::~TouchJoint() = default;

Point TouchJoint::target() const {
    if (!joint_) return {};
    const b2Vec2 t = asJoint(joint_)->GetTarget();
    return {t.x * world_->scale_, t.y * world_->scale_};
}

void TouchJoint::setTarget(double x, double y) {
    // The target may lie anywhere; the joint pulls towards it during the following steps, within
    // its greatest force.
    if (!joint_ || !finite(x) || !finite(y)) return;
    asJoint(joint_)->SetTarget(b2Vec2(static_cast<float>(x / world_->scale_), static_cast<float>(y / world_->scale_)));
}

// The gripped point where it is now. It moves with the body, and the gap to the target shows how
// far the pull lags behind.
Point TouchJoint::anchor() const {
    if (!joint_) return {};
    const b2Vec2 a = asJoint(joint_)->GetAnchorB();
    return {a.x * world_->scale_, a.y * world_->scale_};
}

void TouchJoint::setMaxForce(double force) {
    if (!finite(force) || force < 0) return;
    // The handle keeps the value even when the joint is gone; the joint is told only while it
    // exists.
    maxForce_ = force;
    if (joint_) asJoint(joint_)->SetMaxForce(static_cast<float>(force));
}

void TouchJoint::setFrequency(double hz) {
    if (!finite(hz) || hz < 0) return;
    frequency_ = hz;
    applyStiffness();
}

void TouchJoint::setDampingRatio(double ratio) {
    if (!finite(ratio) || ratio < 0) return;
    dampingRatio_ = ratio;
    applyStiffness();
}

// Works out both numbers together, because damping follows from the frequency as well as from the
// ratio. A change to either one therefore needs the whole conversion again.
void TouchJoint::applyStiffness() {
    if (!joint_) return;
    b2MouseJoint* j = asJoint(joint_);
    float stiffness = 0, damping = 0;
    b2LinearStiffness(stiffness, damping, static_cast<float>(frequency_), static_cast<float>(dampingRatio_),
                      j->GetBodyA(), j->GetBodyB());
    j->SetStiffness(stiffness);
    j->SetDamping(damping);
}

void TouchJoint::removeSelf() {
    // The joint pointer is tested first: it is cleared when the world stops, so the service is not
    // called through a handle left over from an earlier world. A second call does nothing.
    if (joint_ && world_) world_->forgetJoint(*this);
}

}  // namespace qk
