/*
 * Checks a button that is disabled for a cooldown while a fill image slides over it. delay swaps
 * to the disabled look and starts the sweep, and either the end of the sweep or restore swaps
 * back. Start and end of the sweep follow from the orientation and the image size, and run moves
 * time forward.
 */
#include "qklibrary/QKTimedButton.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/display/Stage.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

TablePtr look(const char* frame) {
    return Table::make({{"style", Value(Table::make({{"imageSheet", "assets/General/General-sheet.png"},
                                                     {"sheetInfo", "assets.General.General-sheet"},
                                                     {"defaultImage", frame},
                                                     {"overImage", frame}}))}});
}

// A cooldown of 1000 ms with a 40 x 20 fill rising from one image height below -50 to -50.
class TimedButtonTest : public EngineTest {
protected:
    // No cooldown time is passed, so the 1000 ms are the button's default. A nil orientation
    // likewise leaves the default upward sweep.
    QKTimedButtonPtr make(Value orientation = Value()) {
        auto params = Table::make(
            {{"enabledButtonParams", Value(look("bt_style1_notpressed"))},
             {"disabledButtonParams", Value(look("bt_style1_pressed"))},
             {"fillImage",
              Value(Table::make({{"name", "assets/General/mask_life_bar.png"}, {"width", 40}, {"height", 20}}))},
             {"fillMask", "assets/General/mask_life_bar.png"},
             {"orientation", orientation}});
        auto button = QKTimedButton::new_(params);
        engine.stage().insert(button);
        return button;
    }
    // State 1 is the enabled look, state 2 the disabled one.
    static int state(const QKTimedButtonPtr& b) { return b->button()->currentStateIndex(); }
};

TEST_F(TimedButtonTest, ADelayShowsTheSweepAndItsEndRestoresTheButton) {
    auto b = make();
    EXPECT_EQ(state(b), 1);
    EXPECT_FALSE(b->fillGroup()->isVisible());
    EXPECT_DOUBLE_EQ(b->initialY, -50 + 20) << "one image height below the start, against the orientation";
    b->delay();
    EXPECT_EQ(state(b), 2);
    EXPECT_TRUE(b->fillGroup()->isVisible());
    EXPECT_DOUBLE_EQ(b->image()->y(), -30);
    b->delay();  // delaying already: nothing
    run(500);
    // Half of the cooldown covers half of the 20 units: -30 - 10 = -40. The tolerance allows for
    // the step in which time advances.
    EXPECT_NEAR(b->image()->y(), -40, 1);
    run(550);
    EXPECT_EQ(state(b), 1);
    EXPECT_FALSE(b->fillGroup()->isVisible());
    EXPECT_DOUBLE_EQ(b->image()->y(), -50);
}

TEST_F(TimedButtonTest, RestoreEndsTheCooldownAtOnceAndAnEarlierSweepEndsALaterOne) {
    auto b = make();
    b->restore();  // enabled already: nothing
    EXPECT_EQ(state(b), 1);
    b->delay();
    run(600);
    b->restore();
    EXPECT_EQ(state(b), 1);
    EXPECT_FALSE(b->fillGroup()->isVisible());
    b->delay();
    EXPECT_DOUBLE_EQ(b->image()->y(), -30) << "the fill starts again";
    // This is 450 ms into the second cooldown, but 600 + 450 = 1050 ms after the first delay.
    run(450);
    EXPECT_EQ(state(b), 1) << "the first sweep's completion ended the second cooldown early";
}

TEST_F(TimedButtonTest, StopCancelsTheSweepAndPauseHoldsIt) {
    auto b = make();
    b->delay();
    run(300);
    b->stop();
    const double y = b->image()->y();
    run(2000);
    EXPECT_EQ(state(b), 2) << "no completion after stop";
    EXPECT_DOUBLE_EQ(b->image()->y(), y);
    // A stopped button stays disabled until restore is called.
    b->restore();
    EXPECT_EQ(state(b), 1);

    b->delay();
    run(500);
    b->pause();
    const double held = b->image()->y();
    run(3000);
    EXPECT_EQ(state(b), 2);
    EXPECT_DOUBLE_EQ(b->image()->y(), held);
    b->resume();
    // 500 ms ran before the pause, so this makes 900 of 1000 and the next 200 pass the end; the
    // 3000 ms on hold do not count.
    run(400);
    EXPECT_EQ(state(b), 2);
    run(200);
    EXPECT_EQ(state(b), 1);
}

// The start is the end minus the orientation times the image size: x is 0 - 1 * 40 = -40, and y
// stays at -50 because its part is 0.
TEST_F(TimedButtonTest, TheOrientationShiftsTheStartAgainstIt) {
    auto b = make(Value(Table::make({{"x", 1}, {"y", 0}})));
    EXPECT_DOUBLE_EQ(b->initialX, -40);
    EXPECT_DOUBLE_EQ(b->initialY, -50);
    EXPECT_DOUBLE_EQ(b->finalX, 0);
}

}  // namespace
}  // namespace qk
