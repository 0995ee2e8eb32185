#include "qklibrary/QKWidget/Core/QKButton.hpp"

#include <gtest/gtest.h>

#include "../../KernelTestSupport.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;
using Calls = std::vector<std::string>;

// A 40 x 40 button at (100, 100) on the stage whose every callback is recorded.
class QKButtonTest : public EngineTest {
protected:
    QKButtonTest() {
        graphics =
            Table::make({{"pressing", Value(rec.make("pressing"))}, {"releasing", Value(rec.make("releasing"))}});
        action = Table::make();
        for (const char* name : {"onPress", "onDrag", "onCrossToInBounds", "onCrossToOutBounds", "onReleaseInBounds",
                                 "onReleaseOutBounds", "onCancel"})
            action->set(name, Value(rec.make(name)));
        action->set("onEvent", Value(rec.make("onEvent", Values{Value(true)})));
        config = Table::make({{"width", 40}, {"height", 40}, {"graphics", Value(graphics)}, {"action", Value(action)}});
        button = std::make_shared<Group>();
        button->setPosition(100, 100);
        engine.stage().insert(button);
        QKButton::addFeaturesTo(Value(button), config);
        record = QKButton::of(Value(button));
    }
    // Sends an event straight to the touch area and answers the listener's answer.
    bool send(const char* phase, bool inside, Value id = Value(1)) {
        auto event =
            Table::make({{"name", "touch"}, {"phase", phase}, {"id", id}, {"x", inside ? 110 : 200}, {"y", 100}});
        return record->touchArea()->dispatchEvent(event);
    }
    void touch(double id, const char* phase, double x, double y) {
        engine.stage().touch(TouchInput{id, phase, x, y, now()});
    }
    bool backKeyLocked() const { return QKBackKeyListeners::moduleIsLockedBy(Value(record)); }

    Recorder rec;
    TablePtr graphics, action, config;
    GroupPtr button;
    QKButtonPtr record;
};

TEST_F(QKButtonTest, EachSituationCallsItsCallbacksInOrder) {
    struct Step {
        const char* phase;
        bool inside;
    };
    struct Case {
        const char* label;
        std::vector<Step> before;
        Step last;
        Calls calls;
    };
    const std::vector<Case> cases{
        {"began inside", {}, {"began", true}, {"pressing", "onPress", "onEvent"}},
        {"began outside", {}, {"began", false}, {"onEvent"}},
        {"moved in, was in", {{"began", true}}, {"moved", true}, {"onDrag", "onEvent"}},
        {"moved in, was out", {{"began", false}}, {"moved", true}, {"pressing", "onCrossToInBounds", "onEvent"}},
        {"moved out, was in", {{"began", true}}, {"moved", false}, {"releasing", "onCrossToOutBounds", "onEvent"}},
        {"moved out, was out", {{"began", false}}, {"moved", false}, {"onDrag", "onEvent"}},
        {"ended inside", {{"began", true}}, {"ended", true}, {"onReleaseInBounds", "releasing", "onEvent"}},
        {"ended outside", {{"began", true}, {"moved", false}}, {"ended", false}, {"onReleaseOutBounds", "onEvent"}},
        {"cancelled inside", {{"began", true}}, {"cancelled", true}, {"onCancel", "releasing", "onEvent"}},
        {"cancelled outside", {{"began", false}}, {"cancelled", false}, {"onCancel", "onEvent"}},
        {"cancelled with no touch", {}, {"cancelled", true}, {"onCancel", "onEvent"}},
        {"moved with no touch", {}, {"moved", true}, {"pressing", "onPress", "onEvent", "onDrag", "onEvent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const Step& s : c.before) send(s.phase, s.inside);
        rec.clear();
        EXPECT_TRUE(send(c.last.phase, c.last.inside)) << "onEvent's answer stops the event";
        EXPECT_EQ(rec.calls, c.calls);
        send("cancelled", false);  // back to idle for the next case
        EXPECT_TRUE(record->getTouchState().isNil());
        EXPECT_FALSE(backKeyLocked());
        ASSERT_EQ(rec.args.front().size(), 2u);
        EXPECT_EQ(rec.args.front()[0], Value(button)) << "callbacks get the button and the event";
    }
}

TEST_F(QKButtonTest, ASecondFingerPassesThroughAndPressesOnceTheFirstHasLifted) {
    engine.stage().setMultitouchEnabled(true);
    int beneath = 0;
    auto under = std::make_shared<Rect>(320, 480);
    under->setPosition(160, 240);
    under->addEventListener("touch", Function([&](const Values&) {
                                ++beneath;
                                return Values{Value(true)};
                            }));
    engine.stage().insert(1, under);

    touch(1, "began", 105, 100);
    EXPECT_TRUE(backKeyLocked());
    rec.clear();
    touch(2, "began", 95, 100);
    touch(2, "moved", 96, 101);
    EXPECT_TRUE(rec.calls.empty()) << "one touch at a time drives the button";
    EXPECT_EQ(beneath, 2);
    touch(1, "ended", 105, 100);
    EXPECT_EQ(rec.calls, (Calls{"onReleaseInBounds", "releasing", "onEvent"}));
    EXPECT_FALSE(backKeyLocked());
    rec.clear();
    touch(2, "moved", 97, 101);
    EXPECT_EQ(rec.calls, (Calls{"pressing", "onPress", "onEvent", "onDrag", "onEvent"}));
    EXPECT_EQ(record->touchID(), Value(2));
    EXPECT_EQ(engine.stage().focus(Value(2)), record->touchArea());
    rec.clear();
    touch(2, "ended", 97, 101);
    EXPECT_EQ(rec.calls, (Calls{"onReleaseInBounds", "releasing", "onEvent"}));
}

TEST_F(QKButtonTest, AFingerSlidingOnPressesAndKeepsTheFocusTillItLifts) {
    touch(1, "began", 20, 20);  // beside the button: nobody takes it
    touch(1, "moved", 60, 100);
    EXPECT_TRUE(rec.calls.empty());
    touch(1, "moved", 100, 100);
    EXPECT_EQ(rec.calls, (Calls{"pressing", "onPress", "onEvent", "onDrag", "onEvent"}));
    EXPECT_TRUE(backKeyLocked());
    rec.clear();
    touch(1, "moved", 250, 300);  // far outside: the focus brings the move here
    EXPECT_EQ(rec.calls, (Calls{"releasing", "onCrossToOutBounds", "onEvent"}));
    rec.clear();
    touch(1, "ended", 250, 300);
    EXPECT_EQ(rec.calls, (Calls{"onReleaseOutBounds", "onEvent"}));
    EXPECT_FALSE(backKeyLocked());
    EXPECT_FALSE(engine.stage().focus(Value(1)));
}

TEST_F(QKButtonTest, CancelTouchEndsAHeldTouchAndTheNextMoveStartsAnother) {
    record->cancelTouch();
    EXPECT_EQ(rec.calls, (Calls{"onCancel", "onEvent"})) << "no touch followed: no releasing";
    EXPECT_EQ(rec.args[0][1]["phase"], Value("cancelled"));
    EXPECT_EQ(rec.args[0][1]["id"], Value(false));

    touch(1, "began", 100, 100);
    touch(1, "moved", 102, 100);
    rec.clear();
    record->cancelTouch();
    EXPECT_EQ(rec.calls, (Calls{"onCancel", "releasing", "onEvent"}));
    EXPECT_FALSE(backKeyLocked());
    EXPECT_FALSE(engine.stage().focus(Value(1))) << "the followed touch's focus is released";
    rec.clear();
    touch(1, "moved", 104, 100);
    EXPECT_EQ(rec.calls, (Calls{"pressing", "onPress", "onEvent", "onDrag", "onEvent"}));
    EXPECT_TRUE(backKeyLocked());
}

TEST_F(QKButtonTest, ATouchWithoutAnIdIsFollowedAndFreesTheAreaWhenItEnds) {
    send("began", true, Value());
    EXPECT_EQ(record->touchID(), Value(true));
    EXPECT_EQ(engine.stage().focus(), record->touchArea()) << "the focus for all touches";
    rec.clear();
    EXPECT_FALSE(send("moved", true, Value(7))) << "a touch with an id is another touch";
    EXPECT_TRUE(rec.calls.empty());
    send("moved", true, Value());
    EXPECT_EQ(rec.calls, (Calls{"onDrag", "onEvent"}));
    send("ended", true, Value());
    EXPECT_FALSE(engine.stage().focus());
    rec.clear();
    send("began", true, Value(3));
    EXPECT_EQ(record->touchID(), Value(3));
}

TEST_F(QKButtonTest, AHeldButtonLeavingTheDisplayReleasesItsFocusAndTheBackKey) {
    touch(1, "began", 100, 100);
    ASSERT_TRUE(backKeyLocked());
    button->removeSelf();
    EXPECT_FALSE(backKeyLocked());
    EXPECT_FALSE(QKBackKeyListeners::moduleIsLocked());
    EXPECT_TRUE(record->touchID().isNil());
    EXPECT_FALSE(engine.stage().focus(Value(1)));
}

TEST_F(QKButtonTest, BoundsCountTheEdgeAndFollowTheAreaAndTheConfig) {
    EXPECT_TRUE(record->isInBounds(120, 80));
    EXPECT_FALSE(record->isInBounds(120.01, 100));
    record->setTouchAreaPosition(10, 0);
    EXPECT_TRUE(record->isInBounds(130, 100));
    config->set("width", 100);
    EXPECT_TRUE(record->isInBounds(160, 100)) << "the config's current size counts";

    auto other = Table::make({{"width", 1}, {"height", 1}});
    EXPECT_EQ(QKButton::addFeaturesTo(Value(button), other), Value(button));
    EXPECT_EQ(QKButton::of(Value(button)), record) << "a second addFeaturesTo changes nothing";

    record->setActive(false);
    rec.clear();
    touch(1, "began", 110, 100);
    EXPECT_TRUE(rec.calls.empty()) << "an inactive area takes no touches";
}

TEST_F(QKButtonTest, TheDefaultLooksCallTheRecordsPressedAndReleased) {
    graphics->set("pressing", Value());
    graphics->set("releasing", Value());
    graphics->set("pressed", Value(rec.make("pressed")));
    graphics->set("released", Value(rec.make("released")));
    send("began", true);
    send("ended", true);
    EXPECT_EQ(rec.calls, (Calls{"pressed", "onPress", "onEvent", "onReleaseInBounds", "released", "onEvent"}));
    const TablePtr defaults = QKButton::defaults();
    EXPECT_TRUE(defaults->get("graphics")["pressed"].isFunction());
    EXPECT_EQ(defaults->get("action")["onEvent"].asFunction()({}).at(0), Value(true));
}

}  // namespace
}  // namespace qk
