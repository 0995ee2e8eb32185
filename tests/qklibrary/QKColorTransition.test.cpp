#include "qklibrary/QKColorTransition.hpp"

#include <gtest/gtest.h>

#include "FakePlatformTweens.hpp"
#include "KernelTestSupport.hpp"
#include "platform/tween/Transitions.hpp"
#include "platform/display/Shapes.hpp"

namespace qk {
namespace {

using testing_support::ScopedFakePlatformTweens;

// Compares with a tolerance of 1e-9 because the mixed channels are floating-point results.
void expectColor(const DisplayObject& d, Color expected) {
    const Color c = d.fill().color;
    EXPECT_NEAR(c.r, expected.r, 1e-9);
    EXPECT_NEAR(c.g, expected.g, 1e-9);
    EXPECT_NEAR(c.b, expected.b, 1e-9);
    EXPECT_NEAR(c.a, expected.a, 1e-9);
}

class ColorTransitionTest : public ::testing::Test {
protected:
    ScopedFakePlatformTweens platform;
    std::shared_ptr<Rect> rect = std::make_shared<Rect>(10, 10);

    // The proxy the platform tweens, and the params it got.
    std::shared_ptr<DisplayObject> proxy() { return platform.fake->started.at(0)->target.as<DisplayObject>(); }
    // Like the proxy, this reads the first recorded tween, so a test that starts a second one must
    // clear the list beforehand.
    TablePtr params() { return platform.fake->started.at(0)->params; }
};

TEST_F(ColorTransitionTest, ByDefaultFromWhiteToBlackInASecondLinearly) {
    QKColorTransition::colorTransition(Value(rect));
    ASSERT_EQ(platform.fake->started.size(), 1u);
    EXPECT_EQ(params()->get("colorScale"), Value(1));
    EXPECT_EQ(params()->get("time"), Value(1000));
    EXPECT_EQ(params()->get("delay"), Value(0));
    EXPECT_EQ(params()->get("transition"), Value(platform.fake->easings["linear"]));
    auto p = proxy();
    EXPECT_EQ(p->getProperty("colorScale"), Value(0));
    // A quarter of the way from white to black each channel is 1 + 0.25 * (0 - 1) = 0.75.
    p->setProperty("colorScale", 0.25);
    expectColor(*rect, {0.75, 0.75, 0.75, 1});
    // The proxy answers the current scale whatever property name is asked for.
    EXPECT_EQ(p->getProperty("anything"), Value(0.25));
    p->setProperty("colorScale", 1);
    expectColor(*rect, {0, 0, 0, 1});
}

TEST_F(ColorTransitionTest, AlphaOnlyWhenTheStartColourHasIt) {
    rect->setFillColor(0, 0, 0, 0.3);
    QKColorTransition::Options three;
    three.fromColor = {1, 0, 0};
    // The end colour has a fourth component but the start colour does not, so the fill keeps its
    // alpha of 0.3 instead of moving towards 0.
    three.toColor = {0, 0, 1, 0};
    three.time = 200;
    QKColorTransition::colorTransition(Value(rect), three);
    proxy()->setProperty("colorScale", 0.5);
    expectColor(*rect, {0.5, 0, 0.5, 0.3});

    platform.fake->started.clear();
    QKColorTransition::Options four;
    four.fromColor = {1, 1, 1, 1};
    four.toColor = {0, 0, 0};
    QKColorTransition::colorTransition(Value(rect), four);
    proxy()->setProperty("colorScale", 0.5);
    // The end colour lacks an alpha here, and halfway the fill is still opaque: the missing
    // component does not count as 0.
    expectColor(*rect, {0.5, 0.5, 0.5, 1});
}

TEST_F(ColorTransitionTest, TheStarterCanBeReplacedAndOnCompleteIsPassedOn) {
    int completed = 0;
    QKColorTransition::Options options;
    options.onComplete = Function::fromVoid([&](const Values&) { ++completed; });
    QKColorTransition::colorTransition(Value(rect), options);
    platform.fake->complete(platform.fake->started[0]);
    EXPECT_EQ(completed, 1);

    auto saved = QKColorTransition::callback();
    Value seenTarget;
    // The starter is assigned through a reference that later calls use too, so the saved one has
    // to be put back at the end.
    QKColorTransition::callback() = [&](const Value& target, const TablePtr&) {
        seenTarget = target;
        return Value("handle");
    };
    EXPECT_EQ(QKColorTransition::colorTransition(Value(rect)), Value("handle"));
    EXPECT_TRUE(seenTarget.as<DisplayObject>());
    QKColorTransition::callback() = saved;
}

// On the engine's own property tweens: from white to black in a second, linearly.
TEST(ColorTransitionOnTheEngine, FadesTheFillWithThePlatformsTweens) {
    Engine engine(testing_support::kernelEngineOptions());
    Transitions transitions(engine.loop());
    Transitions::setCurrent(&transitions);
    auto rect = std::make_shared<Rect>(10, 10);
    int completed = 0;
    QKColorTransition::Options options;
    options.onComplete = Function::fromVoid([&](const Values&) { ++completed; });
    QKColorTransition::colorTransition(Value(rect), options);
    // Half of the default 1000 ms gives the middle grey.
    engine.loop().runFor(500);
    expectColor(*rect, {0.5, 0.5, 0.5, 1});
    // 500 + 600 ms runs past the end, so the final colour and a single completion can both be
    // checked.
    engine.loop().runFor(600);
    expectColor(*rect, {0, 0, 0, 1});
    EXPECT_EQ(completed, 1);
    // The current pointer refers to a local object and must be cleared before that object goes
    // away.
    Transitions::setCurrent(nullptr);
}

TEST(ColorFeature, ComponentsWriteTheWholeColourThrough) {
    auto rect = std::make_shared<Rect>(10, 10);
    auto owner = Table::make();
    auto color = QKColorTransition::addFeaturesTo(Value(owner), rect);
    EXPECT_EQ(QKColorTransition::colorOf(Value(owner)), color);
    EXPECT_EQ(color->color(), (std::vector<double>{1, 1, 1, 1}));
    color->setColor({1, 0, 0});
    // Components count from 1, so 4 is alpha and 2 below is green; setting one leaves the others
    // as they were.
    color->setComponent(4, 0.5);
    expectColor(*rect, {1, 0, 0, 0.5});
    color->setComponent(2, 1);
    expectColor(*rect, {1, 1, 0, 0.5});
    EXPECT_EQ(color->component(1), 1);
    // An index outside the four components reads as 0.
    EXPECT_EQ(color->component(9), 0);
}

}  // namespace
}  // namespace qk
