/*
 * Drives the accelerometer of a headless engine and checks the events that scripts would receive.
 * The fixture listens for readings and turns on the engine's runtime, and the tests feed values in
 * through the accelerometer and then look at the collected tables. Time moves only when a test
 * advances the engine's loop, so time differences and thinning are exact and no test really waits.
 */
#include "platform/system/Accelerometer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {
namespace {

class AccelerometerTest : public ::testing::Test {
protected:
    Engine engine;
    // Bound to a part of the engine, so the engine must be declared first and outlive it.
    Accelerometer& accelerometer = engine.accelerometer();
    std::vector<TablePtr> readings;
    std::vector<TablePtr> turns;

    AccelerometerTest() {
        engine.runtime().addEventListener("accelerometer", Function::fromVoid([this](const Values& a) {
                                              // A copy keeps the fields as they were at dispatch,
                                              // whatever later happens to the event's table.
                                              readings.push_back(arg(a, 0).asTable()->shallowcopy());
                                          }));
        engine.runtime().addEventListener("orientation", Function::fromVoid([this](const Values& a) {
                                              turns.push_back(arg(a, 0).asTable()->shallowcopy());
                                          }));
    }
};

TEST_F(AccelerometerTest, ADesktopHasNoSensorAndStandsInPortrait) {
    EXPECT_EQ(Accelerometer::current(), &accelerometer);
    EXPECT_FALSE(accelerometer.hasSensor());
    EXPECT_EQ(accelerometer.orientation(), "portrait");
    engine.loop().runFor(1000);
    EXPECT_TRUE(readings.empty());
    EXPECT_TRUE(turns.empty());
}

TEST_F(AccelerometerTest, AReadingGoesOutAsGivenWithTheTimeSinceThePreviousOne) {
    accelerometer.sendReading({0.25, -0.5, -0.75, 0.1, 0.2, 0.3});
    engine.loop().runFor(250);
    // The 250 ms run above become a deltaTime of 0.25, in seconds. The first reading has no
    // predecessor and reports 0. An instant of 2 on x counts as a shake, while 0.1 to 0.3 did not.
    accelerometer.sendReading({0, 0, -1, 2, 0, 0});
    ASSERT_EQ(readings.size(), 2u);
    const TablePtr& first = readings[0];
    EXPECT_EQ(first->get("xGravity"), Value(0.25));
    EXPECT_EQ(first->get("yGravity"), Value(-0.5));
    EXPECT_EQ(first->get("zGravity"), Value(-0.75));
    EXPECT_EQ(first->get("xInstant"), Value(0.1));
    EXPECT_EQ(first->get("yInstant"), Value(0.2));
    EXPECT_EQ(first->get("zInstant"), Value(0.3));
    EXPECT_EQ(first->get("deltaTime"), Value(0));
    EXPECT_EQ(first->get("isShake"), Value(false));
    EXPECT_DOUBLE_EQ(readings[1]->get("deltaTime").asNumber(), 0.25);
    EXPECT_EQ(readings[1]->get("isShake"), Value(true));
    EXPECT_THROW(accelerometer.sendReading({std::nan(""), 0, 0, 0, 0, 0}), Error);
}

// A sensor reporting faster than the frequency is thinned to it; the instants that go out cover every
// change since the previous reading sent.
TEST_F(AccelerometerTest, SensorValuesAreThinnedToTheFrequencyAndTheirChangesAddUp) {
    // Ten readings a second leave 100 ms between two that are sent.
    accelerometer.setFrequency(10);
    Loop& loop = engine.loop();
    accelerometer.sensorGravity(0, -1, 0);  // t = 0: sent
    loop.step(50);
    accelerometer.sensorGravity(0.1, -1, 0);  // t = 50: held back
    loop.step(50);
    accelerometer.sensorGravity(0.3, -0.9, 0);  // t = 100: sent, with both changes
    // Unlike sendReading, which throws on NaN, the sensor path drops it silently: the count below
    // stays at two.
    accelerometer.sensorGravity(std::nan(""), 0, 0);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0]->get("xInstant"), Value(0));
    EXPECT_NEAR(readings[1]->get("xGravity").asNumber(), 0.3, 1e-12);
    // The held-back change counts too: 0.1 at t = 50 plus 0.2 at t = 100 gives 0.3.
    EXPECT_NEAR(readings[1]->get("xInstant").asNumber(), 0.3, 1e-12);
    EXPECT_NEAR(readings[1]->get("yInstant").asNumber(), 0.1, 1e-12);
}

TEST_F(AccelerometerTest, TheFrequencyIsClampedAndMustBeANumber) {
    struct Case {
        double asked, kept;
    };
    for (const Case& c : {Case{0, 10}, Case{30, 30}, Case{500, 100}}) {
        SCOPED_TRACE(c.asked);
        accelerometer.setFrequency(c.asked);
        EXPECT_EQ(accelerometer.frequency(), c.kept);
    }
    EXPECT_THROW(accelerometer.setFrequency(std::nan("")), Error);
}

TEST_F(AccelerometerTest, TurningSendsTheNewOrientationWithItsQuarterTurns) {
    struct Case {
        const char* to;
        double delta;
    };
    // The order matters, as each case turns from where the previous one ended, beginning at
    // portrait. From landscapeLeft to landscapeRight is a half turn, 180; into or out of faceUp
    // there is no angle, so delta is 0.
    for (const Case& c :
         {Case{"landscapeRight", 90}, Case{"portraitUpsideDown", 90}, Case{"landscapeLeft", 90}, Case{"portrait", 90},
          Case{"landscapeLeft", -90}, Case{"landscapeRight", 180}, Case{"faceUp", 0}, Case{"portrait", 0}}) {
        SCOPED_TRACE(c.to);
        turns.clear();
        accelerometer.setOrientation(c.to);
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(turns[0]->get("type"), Value(c.to));
        EXPECT_EQ(turns[0]->get("delta"), Value(c.delta));
    }
    turns.clear();
    accelerometer.setOrientation("portrait");  // no change, no event
    EXPECT_TRUE(turns.empty());
    EXPECT_THROW(accelerometer.setOrientation("sideways"), Error);
    EXPECT_EQ(accelerometer.orientation(), "portrait");
}

}  // namespace
}  // namespace qk
