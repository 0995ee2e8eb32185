/*
 * Checks a label that rises by 20, grows to 1.2 and fades out, then runs its callback once. Time
 * moves only through run, so the tests can stop in the middle of the animation to pause or stop
 * it.
 */
#include "qklibrary/QKAnimatedLabel.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Fixes a screen of 320 by 480; its centre is where a label without a position is placed.
class AnimatedLabelTest : public EngineTest {
protected:
    AnimatedLabelTest() {
        QKGlobals::ScreenMetrics m;
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        QKGlobals::setScreenMetrics(m);
    }
    static TablePtr style(double r) { return Table::make({{"size", 14}, {"color", Value(Table::list({r, 1, 1}))}}); }
};

TEST_F(AnimatedLabelTest, PlayRisesGrowsAndFadesThenCallsBackOnce) {
    auto label = QKAnimatedLabel::new_(Table::make({{"label", "+10"},
                                                    {"defaultStyle", Value(style(1))},
                                                    {"shadowStyle", Value(style(0))},
                                                    {"x", 100},
                                                    {"y", 200}}));
    ASSERT_TRUE(label->shadow());
    EXPECT_EQ(label->child(1), label->shadow()) << "the shadow lies behind the text";
    EXPECT_EQ(label->shadow()->x(), -1);
    EXPECT_EQ(label->shadow()->y(), 1);
    int done = 0;
    label->play(Function::fromVoid([&](const Values&) { ++done; }));
    run(250);
    EXPECT_GT(label->alpha(), 0);
    // The 500 spent paused must not count: 250 before and 400 after are what finish the animation.
    label->pause();
    const double paused = label->y();
    run(500);
    EXPECT_EQ(label->y(), paused);
    label->resume();
    run(400);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(label->y(), 180);
    EXPECT_DOUBLE_EQ(label->xScale(), 1.2);
    EXPECT_EQ(label->alpha(), 0);
    label->onCompleteAnimation();
    EXPECT_EQ(done, 1) << "the callback is forgotten once it ran";
}

TEST_F(AnimatedLabelTest, StopRunsTheCallbackAtOnceAndPlayWithoutOneEndsSilently) {
    auto label = QKAnimatedLabel::new_(Table::make({{"defaultStyle", Value(style(1))}}));
    EXPECT_EQ(label->x(), 160);
    EXPECT_FALSE(label->shadow());
    int done = 0;
    label->play(Function::fromVoid([&](const Values&) { ++done; }));
    run(100);
    // Stopping leaves the label where it is and runs the callback without waiting for the loop.
    label->stop();
    EXPECT_EQ(done, 1);
    const double stoppedAt = label->y();
    run(600);
    EXPECT_EQ(label->y(), stoppedAt);
    // Without a callback this play must not run the earlier one again, so the count stays at 1.
    label->play();
    run(600);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(label->y(), stoppedAt - 20) << "a second play starts where the first left it";
}

}  // namespace
}  // namespace qk
