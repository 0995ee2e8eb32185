/*
 * Drives a physics world through the loop of a headless engine and checks what happens to the
 * display objects tied to its bodies. Frame time goes into the loop, the world turns it into fixed
 * steps, and the results come back as object positions and collision events. Distances and speeds
 * are in content units, with 30 units to a metre where mass is worked out. A world must be started
 * before bodies can be added, which the fixture does for each test.
 */
#include "platform/physics/Physics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {
namespace {

// A started world on a fresh headless engine, with square boxes on the stage.
class PhysicsTest : public ::testing::Test {
protected:
    // The engine has to be declared first, because the two references below are taken from it
    // while the fixture is being built.
    Engine engine;
    Loop& loop = engine.loop();
    Physics& physics = engine.physics();
    std::vector<std::string> log;

    PhysicsTest() { physics.start(); }

    // Puts a square centred on x and y on the stage. It has no body until a test adds one.
    std::shared_ptr<Rect> box(double x, double y, double size = 20) {
        return display::newRect(&engine.stage(), x, y, size, size);
    }
    // Records "who:phase:other" of each collision the object hears.
    void record(const std::shared_ptr<Rect>& object, const std::string& who) {
        // The name is captured by copy because the listener outlives this call. An object without
        // a label property is logged as "?".
        object->addEventListener(
            "collision", Function::fromVoid([this, who](const Values& a) {
                const Value& e = arg(a, 0);
                const auto other = e["other"].as<DisplayObject>();
                log.push_back(who + ":" + e["phase"].asString() + ":" + other->getProperty("label").stringOr("?"));
            }));
    }
    // A sensor reports contacts without being pushed back, so a moving box passes into the other
    // one and its path stays easy to work out.
    static FixtureSpec sensor() {
        FixtureSpec f;
        f.isSensor = true;
        return f;
    }
};

TEST_F(PhysicsTest, TheWorldStepsByFixedStepsOfTheLoopsTime) {
    struct Case {
        const char* label;
        std::vector<double> frames;
        std::uint64_t steps;
    };
    // A step lasts as long as a 60 fps frame, about 16.67 ms, and time left over is carried to the
    // next frame. Four 8 ms frames give 32 ms, enough for one step. A 40 ms frame gives two steps
    // with 6.67 ms left, and 10 ms more completes the third.
    const double frame = Loop::kFrameMs;
    for (const Case& c : {Case{"six 60 fps frames", std::vector<double>(6, frame), 6},
                          Case{"four 8 ms frames", {8, 8, 8, 8}, 1}, Case{"a 40 ms and a 10 ms frame", {40, 10}, 3},
                          Case{"a stall of a second runs at most four steps", {1000, 0}, 4}}) {
        SCOPED_TRACE(c.label);
        // Stopping and starting again sets the step count back to zero, so each case counts from a
        // fresh world.
        physics.stop();
        physics.start();
        for (double ms : c.frames) loop.step(ms);
        EXPECT_EQ(physics.steps(), c.steps);
    }
    // Unlike a stop, a pause keeps the count. The 4 steps of the last case stay through 100 ms of
    // paused time, and the next 100 ms add 6 to make 10.
    physics.pause();
    loop.runFor(100);
    EXPECT_EQ(physics.steps(), 4u);
    physics.start();
    loop.runFor(100);
    EXPECT_EQ(physics.steps(), 10u);
}

TEST_F(PhysicsTest, ADynamicBodyFallsItsObjectFollowsAndAStaticOneStays) {
    auto falling = box(100, 100);
    auto ground = box(100, 400, 40);
    auto body = physics.addBody(falling);
    physics.addBody(ground, BodySpec{BodyType::Static, {}});
    loop.runFor(500);
    EXPECT_GT(falling->y(), 100);
    EXPECT_DOUBLE_EQ(falling->x(), 100);
    EXPECT_GT(body->linearVelocity().y, 100);  // content units per second
    EXPECT_EQ(ground->y(), 400);
    // Gravity scale 0 and the program's own move (a teleport).
    body->setGravityScale(0);
    // A gravity scale of 0 only stops further gain, so the speed gathered in the fall has to be
    // cleared as well or the box would drift on from its new place.
    body->setLinearVelocity(0, 0);
    falling->setPosition(50, 60);
    loop.step();
    EXPECT_DOUBLE_EQ(falling->x(), 50);
    EXPECT_DOUBLE_EQ(falling->y(), 60);
    EXPECT_EQ(physics.bodyOf(*falling), body);
    // A removed object's body goes with it.
    falling->removeSelf();
    loop.step();
    // The test still holds the body's handle, which stays usable for asking whether the body
    // exists. The one body left is the ground.
    EXPECT_FALSE(body->isValid());
    EXPECT_EQ(physics.bodyCount(), 1u);
}

// Contacts gathered in a step reach both objects after it: listeners may change the world then.
TEST_F(PhysicsTest, CollisionsBeginAndEndOnBothObjectsAfterTheStep) {
    // Without gravity the mover keeps its height and meets the wall on a straight line.
    physics.setGravity(0, 0);
    auto mover = box(100, 100);
    auto wall = box(150, 100);
    mover->setProperty("label", "mover");
    wall->setProperty("label", "wall");
    record(mover, "mover");
    record(wall, "wall");
    std::vector<std::string> global;
    engine.runtime().addEventListener(
        "collision", Function::fromVoid([&](const Values& a) { global.push_back(arg(a, 0)["phase"].asString()); }));
    auto body = physics.addBody(mover, BodySpec{BodyType::Dynamic, {sensor()}});
    physics.addBody(wall, BodySpec{BodyType::Static, {}});
    // The mover's right side starts at 110 and the wall's left side is at 140. At 300 units a
    // second they meet after about 100 ms, and after 200 ms the boxes still overlap, so no ended
    // event is due yet.
    body->setLinearVelocity(300, 0);
    loop.runFor(200);
    EXPECT_EQ(log, (std::vector<std::string>{"mover:began:wall", "wall:began:mover"}));
    // Removing the moving body (from a listener or not) ends its contact, delivered after the next steps.
    log.clear();
    physics.removeBody(*mover);
    loop.step();
    EXPECT_EQ(log, (std::vector<std::string>{"mover:ended:wall", "wall:ended:mover"}));
    // The runtime hears one event for each phase of the contact, not one for each of the two
    // objects.
    EXPECT_EQ(global, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(PhysicsTest, AListenerMayRemoveABodyWhileCollisionsAreDelivered) {
    physics.setGravity(0, 0);
    auto mover = box(100, 100);
    auto wall = box(130, 100);
    mover->setProperty("label", "mover");
    wall->setProperty("label", "wall");
    record(wall, "wall");
    // Removes the mover's body in the middle of the delivery of the very contact that it takes
    // part in.
    mover->addEventListener("collision", Function::fromVoid([this](const Values& a) {
                                if (arg(a, 0)["phase"] == Value("began"))
                                    physics.removeBody(*arg(a, 0)["target"].as<DisplayObject>());
                            }));
    auto body = physics.addBody(mover, BodySpec{BodyType::Dynamic, {sensor()}});
    physics.addBody(wall, BodySpec{BodyType::Static, {}});
    body->setLinearVelocity(600, 0);
    loop.runFor(100);
    // The wall still hears both phases, so a contact already gathered is delivered in full even
    // though one of its bodies has gone.
    EXPECT_EQ(log, (std::vector<std::string>{"wall:began:mover", "wall:ended:mover"}));
    EXPECT_FALSE(body->isValid());
}

TEST_F(PhysicsTest, ATouchJointPullsItsBodyToTheTargetAndEndsWithIt) {
    physics.setGravity(0, 0);
    auto object = box(100, 100);
    auto body = physics.addBody(object);
    // Damping and fixed rotation let the box settle on the target instead of swinging or turning
    // about it.
    body->setLinearDamping(22);
    body->setFixedRotation(true);
    auto joint = physics.newTouchJoint(body, 100, 100);
    joint->setMaxForce(1000000);
    joint->setFrequency(10000);
    joint->setDampingRatio(1);
    EXPECT_EQ(joint->frequency(), 10000);
    // The joint starts with its anchor and target at the box's centre, so it is only this move
    // that pulls the body.
    joint->setTarget(160, 130);
    loop.runFor(1000);
    EXPECT_NEAR(object->x(), 160, 0.5);
    EXPECT_NEAR(object->y(), 130, 0.5);
    EXPECT_EQ(object->rotation(), 0);
    // The hybrid outlines: the box's corners and the joint's line from its anchor to its target.
    const auto outlines = physics.outlines();
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].kind, Physics::Outline::Kind::Body);
    ASSERT_EQ(outlines[0].points.size(), 4u);
    // A box of 20 units centred on (160, 130) reaches from 150 to 170 across and from 120 to 140
    // down.
    Bounds corners;
    for (const Point& p : outlines[0].points) corners.add(p);
    EXPECT_NEAR(corners.xMin, 150, 0.5);
    EXPECT_NEAR(corners.yMin, 120, 0.5);
    EXPECT_NEAR(corners.xMax, 170, 0.5);
    EXPECT_NEAR(corners.yMax, 140, 0.5);
    EXPECT_EQ(outlines[1].kind, Physics::Outline::Kind::Joint);
    // The second point of a joint's line is its target, the first its anchor on the body.
    EXPECT_NEAR(outlines[1].points[1].x, 160, 1e-3);
    physics.removeBody(*object);
    // A joint can't outlive its body, but the handle held here can still be asked.
    EXPECT_FALSE(joint->isValid());
    joint->removeSelf();  // harmless
    EXPECT_TRUE(physics.outlines().empty());
}

// The hybrid mode draws the picture with the world's outlines over it, mapped from the bodies' group.
TEST_F(PhysicsTest, TheHybridModeDrawsTheOutlinesOverThePicture) {
    physics.setGravity(0, 0);
    auto group = display::newGroup(engine.stage());
    group->setPosition(40, 0);
    // The box spans 80 to 120 in its group, and the group's shift of 40 puts it at 120 to 160 on
    // the stage.
    auto object = display::newRect(group.get(), 100, 100, 40, 40);
    // Black has no red in it, so a strong red value at the edge can come only from the outline.
    object->setFillColor(0, 0, 0);
    physics.addBody(object);
    // A cast to a reference throws if the engine has some other backend, so the test can't go on
    // with a wrong one.
    auto& headless = dynamic_cast<HeadlessBackend&>(engine.backend());
    const Color plain = headless.renderToBitmap()->pixel(120, 100);
    physics.setDrawMode("hybrid");
    EXPECT_EQ(engine.stage().drawMode(), Stage::DrawMode::Hybrid);
    const BitmapPtr hybrid = headless.renderToBitmap();
    double edge = 0;
    // Takes the brightest of four pixels around x = 120, as the line need not fall exactly on one
    // of them.
    for (int x = 118; x <= 121; ++x) edge = std::max(edge, hybrid->pixel(x, 100).r);
    EXPECT_GT(edge, 0.8) << "the left edge, 40 units to the right with its group";
    EXPECT_EQ(hybrid->pixel(140, 100), (Color{0, 0, 0, 1})) << "the picture stays inside";
    physics.setDrawMode("normal");
    EXPECT_EQ(engine.stage().drawMode(), Stage::DrawMode::Default);
    EXPECT_EQ(headless.renderToBitmap()->pixel(120, 100), plain);
    // A stopped world draws nothing over the stage's own hybrid mode.
    physics.stop();
    engine.stage().setDrawMode(Stage::DrawMode::Hybrid);
    EXPECT_EQ(headless.renderToBitmap()->pixel(120, 100), plain);
}

TEST_F(PhysicsTest, ShapesCirclesDensityAndMass) {
    auto a = box(0, 0);
    FixtureSpec square;
    // The square is 30 units a side, which is one square metre, and at density 2 it weighs 2.
    square.shape = {{-15, -15}, {15, -15}, {15, 15}, {-15, 15}};
    square.density = 2;
    auto body = physics.addBody(a, BodySpec{BodyType::Dynamic, {square}});
    EXPECT_NEAR(body->mass(), 2.0, 1e-4);  // 1 m by 1 m at 30 units a metre
    auto b = box(200, 0);
    FixtureSpec circle;
    circle.radius = 30;
    auto round = physics.addBody(b, BodySpec{BodyType::Dynamic, {circle, square}});
    EXPECT_EQ(round->fixtureCount(), 2u);
    // The circle has a radius of one metre and the default density of 1, giving pi. Masses of the
    // fixtures add up even where they overlap.
    EXPECT_NEAR(round->mass(), M_PI + 2.0, 1e-3);
    // The default fixture is the object's own box.
    auto c = box(0, 200, 30);
    EXPECT_NEAR(physics.addBody(c)->mass(), 1.0, 1e-4);
}

TEST_F(PhysicsTest, BadBodiesAreRefusedWithNothingLeftBehind) {
    struct Case {
        const char* label;
        std::vector<Point> shape;
        // Kept optional so that a radius of 0, which is an error, differs from no radius, which is
        // fine.
        std::optional<double> radius;
        double density;
    };
    const std::vector<Point> nine(9, Point{1, 2});
    for (const Case& c : {Case{"two vertices", {{0, 0}, {10, 0}}, {}, 1}, Case{"nine vertices", nine, {}, 1},
                          Case{"points in a line", {{0, 0}, {10, 0}, {20, 0}}, {}, 1},
                          Case{"a vertex that is not finite", {{0, 0}, {10, 0}, {0, INFINITY}}, {}, 1},
                          Case{"a radius of 0", {}, 0.0, 1}, Case{"a negative density", {}, 5.0, -1}}) {
        SCOPED_TRACE(c.label);
        FixtureSpec f;
        f.shape = c.shape;
        f.radius = c.radius;
        f.density = c.density;
        auto object = box(0, 0);
        // The fixture is refused as part of adding the body, so the object must end up with no
        // body at all rather than one without fixtures.
        EXPECT_THROW(physics.addBody(object, BodySpec{BodyType::Dynamic, {f}}), Error);
        EXPECT_EQ(physics.bodyOf(*object), nullptr);
    }
    EXPECT_EQ(physics.bodyCount(), 0u);
    auto object = box(0, 0);
    physics.addBody(object);
    // An object can carry one body at a time.
    EXPECT_THROW(physics.addBody(object), Error);
    physics.stop();
    EXPECT_THROW(physics.addBody(box(0, 0)), Error);
    EXPECT_THROW(physics.setDrawMode("wireframe"), Error);
    // The scale converts between content units and metres, and 0 would leave nothing to convert
    // with.
    EXPECT_THROW(physics.setScale(0), Error);
}

TEST_F(PhysicsTest, ABodyElementIsReadFromItsTable) {
    // The shape is a flat list of x and y in turn, so six numbers make three vertices.
    const Value element = Table::make({{"density", 3},
                                       {"isSensor", true},
                                       {"shape", Table::list({-10, -10, 10, -10, 10, 10})},
                                       {"filter", Table::make({{"categoryBits", 2}, {"maskBits", 4}})}});
    const FixtureSpec f = FixtureSpec::fromValue(element);
    EXPECT_EQ(f.density, 3);
    EXPECT_TRUE(f.isSensor);
    ASSERT_EQ(f.shape.size(), 3u);
    EXPECT_EQ(f.shape[2], (Point{10, 10}));
    EXPECT_EQ(f.filter.categoryBits, 2);
    EXPECT_EQ(f.filter.maskBits, 4);
    // Three numbers leave an x without its y. The next two lines show that a number is not taken
    // as a boolean, nor a text as a density.
    EXPECT_THROW(FixtureSpec::fromValue(Table::make({{"shape", Table::list({1, 2, 3})}})), Error);
    EXPECT_THROW(FixtureSpec::fromValue(Table::make({{"isSensor", 1}})), Error);
    EXPECT_THROW(FixtureSpec::fromValue(Table::make({{"density", "heavy"}})), Error);
}

}  // namespace
}  // namespace qk
