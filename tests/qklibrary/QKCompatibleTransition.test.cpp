/*
 * Checks that one transition call suits two kinds of slot holder. What was attached to the holder
 * beforehand decides the route: platform slots start a platform tween, engine slots start a
 * transition on the library's own tween engine, and a holder without slots starts nothing. Each
 * test looks at the fake's started list or the engine's registry to see that the other route
 * stayed unused.
 */
#include "qklibrary/QKCompatibleTransition.hpp"

#include <gtest/gtest.h>

#include "FakePlatformTweens.hpp"
#include "KernelTestSupport.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::ScopedFakePlatformTweens;

class CompatibleTransitionTest : public EngineTest {
protected:
    ScopedFakePlatformTweens platform;
    TablePtr target = Table::make({{"x", 0}});
};

TEST_F(CompatibleTransitionTest, PlatformSlotsGetThePlatformsEasing) {
    auto content = Table::make();
    QKTransition::addControlsToTable(Value(content));
    auto params = Table::make({{"x", 10}, {"transition", "outBack"}});
    QKCompatibleTransition::performTransition(Value(content), Value(target), params, "in");
    ASSERT_EQ(platform.fake->started.size(), 1u);
    // The caller's own params table is changed: the easing name is replaced in place by the
    // platform's easing value, and the tween's handle is kept under the slot name.
    EXPECT_EQ(params->get("transition"), Value(platform.fake->easings["outBack"]));
    EXPECT_EQ(QKTransition::slots(Value(content))->transitions()->get("in"), Value(platform.fake->started[0]));

    // An easing the platform lacks becomes nil.
    auto unknown = Table::make({{"x", 10}, {"transition", "wobble"}});
    QKCompatibleTransition::performTransition(Value(content), Value(target), unknown);
    EXPECT_TRUE(unknown->get("transition").isNil());
    EXPECT_TRUE(QKTransitionImproved::registry().empty());
}

TEST_F(CompatibleTransitionTest, EngineSlotsRunTheSameParamsOnTheTweenEngine) {
    auto holder = Table::make();
    auto slots = QKTransitionImproved::addImprovedTransitionControlsToTable(Value(holder));
    auto params = Table::make({{"x", 10}, {"transition", "outBack"}, {"time", 100}});
    QKCompatibleTransition::performTransition(Value(holder), Value(target), params, "in");
    // Without a slot name the transition goes into slot 1, so it does not replace the one in "in".
    QKCompatibleTransition::performTransition(Value(holder), Value(target), Table::make({{"x", 10}}));
    ASSERT_TRUE(slots->transition("in"));
    // On this route the easing stays a name and is not swapped for a platform value.
    EXPECT_EQ(slots->transition("in")->transitionEasing(), "outBack");
    EXPECT_TRUE(slots->transition(1));
    EXPECT_TRUE(platform.fake->started.empty());
    // Stops halfway through the 100 ms transition. Both transitions write x, so the test asks just
    // that it has moved, not for an exact value.
    run(50);
    EXPECT_NE(target->get("x"), Value(0));
}

TEST_F(CompatibleTransitionTest, AnObjectWithoutSlotsIsLeftAlone) {
    QKCompatibleTransition::performTransition(Value(Table::make()), Value(target), Table::make({{"x", 10}}));
    EXPECT_TRUE(platform.fake->started.empty());
    EXPECT_TRUE(QKTransitionImproved::registry().empty());
}

}  // namespace
}  // namespace qk
