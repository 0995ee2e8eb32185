/*
 * Sends finger input through the stage into a touch control and checks three things that must
 * agree: the events it emits, the position it reports and the focus its group holds. The fixture
 * puts a rectangle in the group so that touches have something to hit, and a runtime listener
 * turns each emitted event into a line in sent. Steps clear sent before acting, so a comparison
 * covers just what the last step emitted.
 */
#include "qklibrary/QKTouchControl.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"

namespace qk {
namespace {

// A control over a full-screen group, with every "touchControl" event written as "phase id x,y"
// (the id left out when the event has none).
class QKTouchControlTest : public testing_support::EngineTest {
protected:
    Stage& stage = engine.stage();
    GroupPtr group = display::newGroup(engine.stage());
    std::vector<std::string> sent;

    QKTouchControlTest() {
        stage.setMultitouchEnabled(true);
        auto area = display::newRect(group.get(), 160, 240, 320, 480);
        runtime.addEventListener(kTouchControlEvent, Function::fromVoid([this](const Values& a) {
                                     const Value& e = arg(a, 0);
                                     std::string line = e["phase"].asString();
                                     if (e["id"].isNumber()) line += " " + Value(e["id"]).toString();
                                     // The position is optional too: a control deactivated before
                                     // any touch emits an end with neither id nor coordinates.
                                     if (e["x"].isNumber()) line += " " + e["x"].toString() + "," + e["y"].toString();
                                     sent.push_back(line);
                                 }));
    }
    void touch(const char* phase, double x, double y, double id) { stage.touch(TouchInput{id, phase, x, y, now()}); }
};

TEST_F(QKTouchControlTest, TwoFingersFollowTheNewestAndFallBackToWhereTheFirstBegan) {
    auto control = QKTouchControl::new_(group);
    EXPECT_FALSE(control->x().has_value());
    control->activate();
    struct Step {
        const char* phase;
        double x, y, id;
        std::vector<std::string> sent;
        double cx, cy;
    };
    // The second finger's began emits nothing but takes over the position, so finger 1 moving to
    // 15,25 changes nothing. When finger 2 ends, the position returns to 10,20, where finger 1
    // began, not to 15,25 where it last was, and no end is sent because finger 1 is still down.
    for (const Step& s :
         {Step{"began", 10, 20, 1, {"began 1 10,20"}, 10, 20}, Step{"began", 100, 200, 2, {}, 100, 200},
          Step{"moved", 15, 25, 1, {}, 100, 200}, Step{"moved", 110, 210, 2, {"moved 2 110,210"}, 110, 210},
          Step{"ended", 110, 210, 2, {}, 10, 20}, Step{"moved", 30, 40, 1, {"moved 1 30,40"}, 30, 40},
          Step{"ended", 31, 41, 1, {"ended 1 31,41"}, 31, 41}}) {
        SCOPED_TRACE(std::string(s.phase) + " " + Value(s.id).toString());
        sent.clear();
        touch(s.phase, s.x, s.y, s.id);
        EXPECT_EQ(sent, s.sent);
        EXPECT_EQ(control->x(), s.cx);
        EXPECT_EQ(control->y(), s.cy);
        // The group holds every touch while one is down.
        EXPECT_EQ(stage.focus() == group, !control->touchIds().empty());
    }
}

TEST_F(QKTouchControlTest, AnEndOfATouchNotHeld) {
    auto control = QKTouchControl::new_(group);
    control->activate();
    touch("began", 10, 10, 1);
    sent.clear();
    TablePtr stray = Table::make({{"name", "touch"}, {"phase", "ended"}, {"id", 9}, {"x", 1}, {"y", 2}});
    // An unknown id still counts as handled, but must neither drop finger 1 nor emit an end for
    // it.
    EXPECT_TRUE(control->onTouch(stray));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(control->touchIds(), std::vector<double>{1});
    touch("ended", 10, 10, 1);
    sent.clear();
    // With none held the focus is released and the end sent.
    stage.setFocus(group);
    control->onTouch(stray);
    // The id and position come from the stray event itself, since no held finger could supply
    // them.
    EXPECT_EQ(sent, std::vector<std::string>{"ended 9 1,2"});
    EXPECT_EQ(stage.focus(), nullptr);
}

TEST_F(QKTouchControlTest, DeactivatingEndsThePressAndStopsListening) {
    auto fresh = QKTouchControl::new_(group);
    fresh->activate();
    fresh->deactivate();
    EXPECT_EQ(sent, std::vector<std::string>{"ended"});  // never saw a touch: no position
    sent.clear();
    auto control = QKTouchControl::new_(group);
    control->activate();
    touch("began", 50, 60, 1);
    control->deactivate();
    // The end sent by deactivating keeps the last position, 50,60, but carries no id.
    EXPECT_EQ(sent, (std::vector<std::string>{"began 1 50,60", "ended 50,60"}));
    EXPECT_TRUE(control->touchIds().empty());
    EXPECT_EQ(stage.focus(), nullptr);
    sent.clear();
    touch("moved", 70, 80, 1);
    // A new finger must be ignored as well as the old one, which shows that the listener is gone
    // and not just the held touch.
    touch("began", 70, 80, 2);
    EXPECT_TRUE(sent.empty());
    EXPECT_THROW(QKTouchControl::new_(nullptr), Error);
}

}  // namespace
}  // namespace qk
