/*
 * Sends timed touches through the stage to a full-screen box and checks which swipe events come
 * out. Each test installs the recogniser on the box itself, so hit testing and touch focus take
 * part along with the speed and limit rules. The fixture's listener gathers the directions in a
 * vector that the tests compare in order. The recogniser's stored state is read back where events
 * alone would not show it.
 */
#include "qklibrary/QKSwipe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"

namespace qk {
namespace {

// A full-screen box with a swipe listener, its swipes recorded by direction.
class QKSwipeTest : public testing_support::EngineTest {
protected:
    Stage& stage = engine.stage();
    std::shared_ptr<Rect> box = display::newRect(&engine.stage(), 160, 240, 320, 480);
    std::vector<std::string> swipes;

    QKSwipeTest() {
        // The listener holds only the raw fixture pointer, so it adds no owning reference to the
        // box that stores it.
        box->addEventListener("swipe", Function::fromVoid([this](const Values& a) {
                                  const Value& e = arg(a, 0);
                                  EXPECT_EQ(e["name"], Value("swipe"));
                                  EXPECT_EQ(e["target"].as<DisplayObject>(), box);
                                  swipes.push_back(e["direction"].asString());
                              }));
    }
    // A touch at a given time (ms).
    void touch(const char* phase, double x, double y, double time, double id = 1) {
        stage.touch(TouchInput{id, phase, x, y, time});
    }
};

TEST_F(QKSwipeTest, AnEndSwipesOnEachAxisFastEnough) {
    QKSwipe::addSwipeEventListener(box);
    struct Case {
        const char* label;
        double dx, dy, ms;
        std::vector<std::string> swipes;
    };
    // Speed is displacement over time on each axis, and exactly 100 a second is enough. The flick
    // moves -100 and -150 in 200 ms, which is 500 and 750 a second, and x is reported before y.
    // With no time elapsed, 3 units still swipe while 0 units do not.
    for (const Case& c : {Case{"200 units in half a second is 400 a second", 200, 0, 500, {"right"}},
                          Case{"200 units in 3 s is 67 a second", 200, 0, 3000, {}},
                          Case{"a fast diagonal flick swipes twice", -100, -150, 200, {"left", "up"}},
                          Case{"50 units in half a second is exactly 100 a second", 0, 50, 500, {"down"}},
                          Case{"an end in the start's millisecond", 3, 0, 0, {"right"}},
                          Case{"no displacement in the start's millisecond", 0, 0, 0, {}}}) {
        SCOPED_TRACE(c.label);
        // One recogniser serves the whole loop, so each began must start a fresh measurement; only
        // the record needs emptying here.
        swipes.clear();
        touch("began", 100, 200, 1000);
        touch("ended", 100 + c.dx, 200 + c.dy, 1000 + c.ms);
        EXPECT_EQ(swipes, c.swipes);
    }
}

TEST_F(QKSwipeTest, ALimitSwipesAtOnceThenTheRestOfTheDragIsIgnored) {
    QKSwipe::addSwipeEventListener(box, Table::make({{"xLimit", 50}}));
    touch("began", 100, 200, 0);
    touch("moved", 150, 200, 10);
    EXPECT_TRUE(swipes.empty());
    // The limit must be exceeded, not just met: x 150 is 50 from the start, 151 is 51. The swipe
    // comes while the touch is still down.
    touch("moved", 151, 200, 20);
    EXPECT_EQ(swipes, std::vector<std::string>{"right"});
    EXPECT_EQ(QKSwipe::swipeState(box), Value(QKSwipe::kSwipeStateEnded));
    touch("moved", 300, 200, 30);
    touch("ended", 300, 200, 40);
    EXPECT_EQ(swipes.size(), 1u);
    // The swipe released the touch: nothing holds the focus.
    EXPECT_EQ(stage.focus(Value(1)), nullptr);
    EXPECT_EQ(stage.focus(), nullptr);
    touch("began", 100, 200, 100);
    EXPECT_EQ(QKSwipe::swipeState(box), Value(QKSwipe::kSwipeStateBegan));
    // This is 60 to the left, so the one xLimit holds in both directions.
    touch("moved", 40, 200, 110);
    EXPECT_EQ(swipes, (std::vector<std::string>{"right", "left"}));
}

TEST_F(QKSwipeTest, ACancelledTouchSendsNothingAndTouchesGoOnBeneath) {
    auto beneath = display::newRect(&engine.stage(), 160, 240, 320, 480);
    // A new rect would lie in front of the box and get the touches first; at the back it hears
    // only what the box lets through.
    beneath->toBack();
    int heard = 0;
    beneath->addEventListener("touch", Function::fromValue([&](const Values&) {
                                  ++heard;
                                  return Value(false);
                              }));
    QKSwipe::addSwipeEventListener(box);
    touch("began", 100, 200, 0);
    EXPECT_EQ(heard, 1);  // not consumed by the box
    // The box holds this touch now: its cancel reaches the box alone, which ignores it.
    touch("cancelled", 300, 200, 10);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(swipes.empty());
    // The state stays at began, and 200 units in 10 ms, far above the needed speed, count for
    // nothing without an end.
    EXPECT_EQ(QKSwipe::swipeState(box), Value(QKSwipe::kSwipeStateBegan));
}

TEST_F(QKSwipeTest, AddingTwiceInstallsOneListenerAndRemovingWithoutOneDoesNothing) {
    QKSwipe::removeSwipeEventListener(box);  // none: nothing happens
    QKSwipe::addSwipeEventListener(box);
    const Value first = box->getProperty("swipeEventListener");
    QKSwipe::addSwipeEventListener(box);
    EXPECT_EQ(box->getProperty("swipeEventListener"), first);
    EXPECT_EQ(box->eventListeners("touch").size(), 1u);
    QKSwipe::removeSwipeEventListener(box);
    EXPECT_TRUE(box->getProperty("swipeEventListener").isNil());
    EXPECT_FALSE(box->hasEventListeners("touch"));
    // This flick would be fast enough to swipe if a touch listener were left.
    touch("began", 100, 200, 0);
    touch("ended", 300, 200, 10);
    EXPECT_TRUE(swipes.empty());
}

}  // namespace
}  // namespace qk
