/*
 * Feeds made-up touches to the stage and collects what a gesture recognizer reports to its
 * callback. A touch that begins in the reference area starts recognition, each move is classified
 * by its displacement from the start of that touch, and a report is made once the recorded fingers
 * agree on one gesture. Swipes are reported during a move and taps when the last finger lifts.
 * Starting and stopping the recognizer also switches the stage's multitouch, and the fixture
 * starts one before every test.
 */
#include "qklibrary/QKGestureRecognizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

// A recognizer over a full-screen parent whose reference area is a 100 x 100 box centred on (160, 240)
// (so a touch must begin within 100 units of that point on each axis), reporting "gesture count".
class QKGestureRecognizerTest : public testing_support::EngineTest {
protected:
    Stage& stage = engine.stage();
    GroupPtr parent = display::newGroup(engine.stage());
    std::shared_ptr<Rect> area;
    std::vector<std::string> reports;
    // Declared after reports, which its callback writes to, so the fixture lets go of it first.
    std::shared_ptr<QKGestureRecognizer> recognizer;

    QKGestureRecognizerTest() {
        // Fills the 320 x 480 screen, so a touch outside the reference area, such as one at (10,
        // 10), still lands on something in the parent.
        display::newRect(parent.get(), 160, 240, 320, 480);
        area = display::newRect(parent.get(), 160, 240, 100, 100);
        recognizer = QKGestureRecognizer::new_(Table::make({{"group", Value(area)},
                                                            {"parentGroup", Value(parent)},
                                                            {"callback", Function::fromVoid([this](const Values& a) {
                                                                 reports.push_back(arg(a, 0).asString() + " " +
                                                                                   arg(a, 1).toString());
                                                             })}}));
        recognizer->start();
    }
    // The id tells fingers apart: all phases of one finger must use the same id. Tests with one
    // finger can leave it out.
    void touch(const char* phase, double x, double y, double id = 1) {
        stage.touch(TouchInput{id, phase, x, y, now()});
    }
};

TEST_F(QKGestureRecognizerTest, DisplacementsAreClassifiedInTheTablesOrder) {
    const QKGestureRecognizer::Thresholds t;
    struct Case {
        double dx, dy;
        Value gesture;
    };
    // A straight swipe needs at least 30 units along its axis and at most 20 across it; a diagonal
    // needs at least 30 on both. What lies between has no gesture: (35, 25) is too slanted for a
    // right swipe and too flat for a diagonal. Negative dy is up.
    for (const Case& c :
         {Case{35, 25, Value()}, Case{35, 20, kGestureSwipeRight}, Case{35, 30, kGestureSwipeBottomRight},
          Case{0, -31, kGestureSwipeUp}, Case{30, -30, kGestureSwipeUpperRight}, Case{-30, 30, kGestureSwipeBottomLeft},
          Case{-30, -30, kGestureSwipeUpperLeft}, Case{-30, 0, kGestureSwipeLeft}, Case{20, 30, kGestureSwipeDown},
          Case{21, 30, Value()}, Case{29, 0, Value()}}) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        EXPECT_EQ(QKGestureRecognizer::classify(c.dx, c.dy, t), c.gesture);
    }
}

TEST_F(QKGestureRecognizerTest, OneFingerSwipesOnceAndTapsWithinTenUnits) {
    EXPECT_TRUE(stage.isMultitouchEnabled());
    touch("began", 160, 240);
    // 20 units to the right are still too few for a swipe.
    touch("moved", 180, 240);
    EXPECT_TRUE(reports.empty());
    // Now (35, 5) from the start, which is a right swipe. The further move and the lift add no
    // second report, and a lift 70 units away is no tap.
    touch("moved", 195, 245);
    touch("moved", 230, 245);
    touch("ended", 230, 245);
    EXPECT_EQ(reports, std::vector<std::string>{"kSwipeRight 1"});
    struct Case {
        double dx, dy;
        std::vector<std::string> reports;
    };
    // The tap limit holds for each axis by itself: (10, -10) is a tap although its straight
    // distance is about 14. A displacement of 11 is too far for a tap and too short for a swipe,
    // so nothing is reported.
    for (const Case& c : {Case{10, -10, {"kTap 1"}}, Case{11, 0, {}}}) {
        SCOPED_TRACE(c.dx);
        reports.clear();
        touch("began", 160, 240);
        touch("ended", 160 + c.dx, 240 + c.dy);
        EXPECT_EQ(reports, c.reports);
        EXPECT_FALSE(recognizer->isRecognizing());
        EXPECT_EQ(recognizer->touches()->size(), 0u);
    }
}

TEST_F(QKGestureRecognizerTest, TwoFingersMustAgree) {
    touch("began", 150, 240, 1);
    touch("began", 170, 250, 2);
    touch("moved", 190, 240, 1);  // right, but the second has no gesture yet
    EXPECT_TRUE(reports.empty());
    // The second finger is 10 units from its start here, and 35 after the next move, which is when
    // both agree and the one report is made with the count 2.
    touch("moved", 180, 250, 2);
    touch("moved", 205, 252, 2);  // right too
    EXPECT_EQ(reports, std::vector<std::string>{"kSwipeRight 2"});
    touch("ended", 190, 240, 1);
    touch("ended", 205, 252, 2);
    EXPECT_EQ(reports.size(), 1u);
    reports.clear();
    // Two quick taps report when the second finger lifts.
    touch("began", 150, 240, 3);
    touch("began", 170, 240, 4);
    touch("ended", 151, 240, 3);
    EXPECT_TRUE(reports.empty());
    touch("ended", 171, 241, 4);
    EXPECT_EQ(reports, std::vector<std::string>{"kTap 2"});
}

TEST_F(QKGestureRecognizerTest, ATouchBeganOutsideTheAreaTakesPartOnlyOnceAnotherStartedIt) {
    touch("began", 10, 10, 1);  // outside the reference area
    touch("moved", 60, 10, 1);
    // Moves of a finger that began outside are ignored as long as no touch has started
    // recognition.
    EXPECT_FALSE(recognizer->isRecognizing());
    touch("began", 160, 240, 2);
    touch("moved", 12, 12, 1);    // recorded now, with no gesture
    touch("moved", 160, 200, 2);  // up, but the first finger disagrees
    EXPECT_TRUE(reports.empty());
    // At least 40 units up from both (10, 10) and (12, 12), which now agrees with the 40 units of
    // the second finger.
    touch("moved", 10, -30, 1);  // up too
    EXPECT_EQ(reports, std::vector<std::string>{"kSwipeUp 2"});
}

TEST_F(QKGestureRecognizerTest, FocusIsTakenForEveryTouchAndStopReleasesIt) {
    touch("began", 160, 240, 1);
    EXPECT_EQ(stage.focus(), parent);
    touch("began", 160, 240, 2);
    touch("ended", 160, 240, 2);
    // The lift of one finger gives the focus back although the other is still down and still
    // recorded.
    EXPECT_EQ(stage.focus(), nullptr);
    EXPECT_EQ(recognizer->touchIDs(), std::set<double>{1});
    // Both forms end recognition, but passing true leaves multitouch on, while the plain stop
    // switches it off.
    recognizer->stop(true);
    EXPECT_TRUE(recognizer->touchIDs().empty());
    EXPECT_TRUE(stage.isMultitouchEnabled());
    recognizer->start();
    recognizer->stop();
    EXPECT_FALSE(stage.isMultitouchEnabled());
    touch("began", 160, 240, 5);
    touch("ended", 160, 240, 5);
    EXPECT_TRUE(reports.empty());
}

TEST_F(QKGestureRecognizerTest, WithoutACallbackAgreedGesturesPassAndTheTouchesAreCleared) {
    auto silent = QKGestureRecognizer::new_(Table::make({{"group", Value(area)}, {"parentGroup", Value(parent)}}));
    // The fixture's recognizer listens on the same parent, so it is stopped to leave the touches
    // to the silent one. Passing true keeps multitouch as it is.
    recognizer->stop(true);
    silent->start();
    touch("began", 160, 240);
    touch("ended", 160, 240);
    EXPECT_EQ(silent->touches()->size(), 0u);
    // The parent group is required, even though the area already sits in one.
    EXPECT_THROW(QKGestureRecognizer::new_(Table::make({{"group", Value(area)}})), Error);
}

TEST_F(QKGestureRecognizerTest, TheModuleDefinesTheGestureGlobals) {
    QKGestureRecognizer::defineModule("qklibrary.");
    QKRequire::load();
    EXPECT_TRUE(QKRequire::globalRequire("qklibrary.QKGestureRecognizer")["new"].isFunction());
    EXPECT_EQ(QKGlobals::get("kGestureEvent"), Value("gesture"));
    // The value differs from the global's name: it lacks the word "Gesture", which is why the
    // reports above read "kSwipeRight" and "kTap".
    EXPECT_EQ(QKGlobals::get("kGestureSwipeBottomLeft"), Value("kSwipeBottomLeft"));
}

}  // namespace
}  // namespace qk
