/*
 * Checks that a physics group passes a position write on to its children as an offset while its
 * own x and y stay 0. The value written is kept as a virtual position, and the next write moves
 * the children by the difference from it. A physics body on a child has to move along.
 */
#include "qklibrary/QKPhysicsGroup.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/physics/Physics.hpp"

namespace qk {
namespace {

class QKPhysicsGroupTest : public testing_support::EngineTest {};

TEST_F(QKPhysicsGroupTest, WritingThePositionMovesTheChildrenByTheChangeAndNotTheGroup) {
    auto group = QKPhysicsGroup::newGroup();
    auto a = display::newRect(group.get(), 10, 20, 5, 5);
    auto b = display::newRect(group.get(), -5, 0, 5, 5);
    EXPECT_EQ(group->getProperty("x"), Value(0));
    struct Step {
        const char* label;
        const char* axis;
        double value;
        double ax, ay;
    };
    // The steps build on each other. Writing 50 after 0 moves a from 10 to 60; 50 again is a
    // change of 0; 20 is a change of -30, which takes a to 30.
    for (const Step& s : {Step{"x to 50", "x", 50, 60, 20}, Step{"the same again", "x", 50, 60, 20},
                          Step{"x back to 20", "x", 20, 30, 20}, Step{"y to -7", "y", -7, 30, 13}}) {
        SCOPED_TRACE(s.label);
        group->setProperty(s.axis, s.value);
        EXPECT_EQ(group->getProperty(s.axis), Value(s.value));
        EXPECT_DOUBLE_EQ(a->x(), s.ax);
        EXPECT_DOUBLE_EQ(a->y(), s.ay);
        EXPECT_EQ(group->x(), 0);
        EXPECT_EQ(group->y(), 0);
    }
    EXPECT_DOUBLE_EQ(b->x(), 15);
    // A child inserted after the writes is not moved by them.
    auto late = display::newRect(group.get(), 1, 1, 5, 5);
    group->setVirtualX(21);
    EXPECT_DOUBLE_EQ(late->x(), 2);
    EXPECT_THROW(group->setProperty("x", "far"), Error);
}

TEST_F(QKPhysicsGroupTest, BodiesOfItsChildrenFollowTheGroup) {
    Physics& physics = engine.physics();
    physics.start();
    physics.setGravity(0, 0);
    auto group = QKPhysicsGroup::newGroup();
    auto box = display::newRect(group.get(), 100, 100, 20, 20);
    auto body = physics.addBody(box);
    group->setVirtualX(40);
    run(100);
    EXPECT_DOUBLE_EQ(box->x(), 140);
    // The box is 20 wide, so a corner of its outline lies 10 from the centre at 140, hence the
    // tolerance.
    EXPECT_NEAR(physics.outlines()[0].points[0].x, 140, 10.001);
    EXPECT_NEAR(body->linearVelocity().x, 0, 1e-9);
}

}  // namespace
}  // namespace qk
