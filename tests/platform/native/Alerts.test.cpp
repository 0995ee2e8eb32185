/*
 * Checks that an alert can be answered by touch, key, script or direct call, and that closing it
 * gives input back to whatever lies beneath. The fixture joins a loop, a runtime, a stage and the
 * alerts, and collects answers in one list, so the list's size shows how often listeners ran.
 * Touches enter through the stage and keys through the runtime, the same paths an open alert has
 * to intercept. Scripted answers arrive only when the loop is stepped.
 */
#include "platform/native/Alerts.hpp"

#include <gtest/gtest.h>

#include "platform/Log.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {
namespace {

// The centre, in content units, of the first text in the tree that shows `label`.
std::optional<Point> findLabel(const DisplayObject& object, const std::string& label) {
    // The label must match the whole text. Taking the centre of the bounds keeps clicks
    // independent of the layout: bounds of 100 to 140 by 200 to 220 give (120, 210).
    if (auto* text = dynamic_cast<const TextObject*>(&object); text && text->text() == label) {
        Bounds b = text->contentBounds();
        return Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    // Depth first and in child order, so when a label occurs twice the earlier one is returned.
    if (auto* group = dynamic_cast<const Group*>(&object)) {
        for (const auto& child : group->children()) {
            if (auto p = findLabel(*child, label)) return p;
        }
    }
    return std::nullopt;
}

class AlertsTest : public ::testing::Test {
protected:
    // Answers number buttons from 1, so with the default buttons NO is 1 and YES is 2. The
    // listener adds to the shared list, which means a second delivery for the same alert would
    // show up as an extra entry.
    AlertPtr ask(std::vector<std::string> buttons = {"NO", "YES"}) {
        return alerts.show("Restart Game", "Do you want to restart the game?", std::move(buttons),
                           [this](const AlertAnswer& a) { answers.push_back(a); });
    }
    // Both phases carry touch id 1 and the same point, so together they make one complete tap.
    void click(Point p) {
        stage->touch({1, "began", p.x, p.y, loop.now()});
        stage->touch({1, "ended", p.x, p.y, loop.now()});
    }
    // Sends both phases because an alert must keep the pair to itself, even though it closes on
    // one of them.
    void key(const std::string& name) {
        runtime.dispatchKey(name, "down");
        runtime.dispatchKey(name, "up");
    }

    // Declaration order matters: the stage is built from the screen and runtime, and the alerts
    // from the loop, stage and runtime. Destruction runs in reverse, so the alerts go before the
    // objects they were given.
    Loop loop;
    Runtime runtime;
    Screen screen{320, 480};
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, runtime);
    Alerts alerts{loop, *stage, runtime};
    std::vector<AlertAnswer> answers;
};

TEST_F(AlertsTest, AnAlertIsDrawnOnTopAndAnsweredOnce) {
    ScopedLogCapture log;
    AlertPtr a = ask();
    EXPECT_TRUE(a->isOpen());
    EXPECT_EQ(alerts.top(), a);
    EXPECT_EQ(a->buttons(), (std::vector<std::string>{"NO", "YES"}));
    ASSERT_TRUE(a->view());
    EXPECT_EQ(a->view()->parent(), alerts.layer().get());
    EXPECT_TRUE(findLabel(*a->view(), "Restart Game"));
    EXPECT_TRUE(findLabel(*a->view(), "YES"));
    EXPECT_TRUE(log.contains("Alert: Restart Game - Do you want to restart the game? [NO | YES]"));

    EXPECT_TRUE(alerts.answer(a, 2));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].action, AlertAnswer::Action::Clicked);
    EXPECT_EQ(answers[0].index, 2);
    EXPECT_FALSE(a->isOpen());
    EXPECT_EQ(a->view(), nullptr);
    EXPECT_EQ(alerts.layer()->numChildren(), 0);
    // Once closed, an alert refuses both answering and cancelling, and the unchanged count proves
    // that its listener did not run again.
    EXPECT_FALSE(alerts.answer(a, 1));
    EXPECT_FALSE(alerts.cancel(a));
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(AlertsTest, TheMouseClicksAButtonAndNothingUnderTheAlert) {
    // Counts only the "began" phase, so a click that gets through adds one, not two.
    int underneath = 0;
    auto rect = std::make_shared<Rect>(320, 480);
    rect->setPosition(160, 240);
    rect->addEventListener("touch", Function::fromValue([&](const Values& a) {
                               if (arg(a, 0)["phase"] == Value("began")) ++underneath;
                               return Value(true);
                           }));
    stage->insert(0, rect);
    AlertPtr a = ask();
    click({5, 5});  // on the dimmed screen, outside the box
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(underneath, 0);
    // The button has to be located while the alert is open, because the view becomes null once it
    // is answered.
    auto yes = findLabel(*a->view(), "YES");
    ASSERT_TRUE(yes);
    click(*yes);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].index, 2);
    click({5, 5});
    EXPECT_EQ(underneath, 1);  // closed: touches reach the screen again
}

TEST_F(AlertsTest, TheKeyboardAnswersTheTopAlert) {
    struct Case {
        std::vector<std::string> keys;
        AlertAnswer::Action action;
        int index;
    };
    // The first button starts out selected, so a bare "enter" gives 1. From there "right" moves to
    // 2 and a second "right" wraps to 1, while "left" wraps straight to 2. A digit answers at once
    // without "enter", and a cancelled answer carries index 0.
    const std::vector<Case> cases = {
        {{"enter"}, AlertAnswer::Action::Clicked, 1},
        {{"right", "enter"}, AlertAnswer::Action::Clicked, 2},
        {{"right", "right", "enter"}, AlertAnswer::Action::Clicked, 1},  // wraps around
        {{"left", "enter"}, AlertAnswer::Action::Clicked, 2},
        {{"2"}, AlertAnswer::Action::Clicked, 2},
        {{"9", "1"}, AlertAnswer::Action::Clicked, 1},  // no ninth button: ignored
        {{"back"}, AlertAnswer::Action::Cancelled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.back());
        // The list is emptied for each case, and the check at the end that no alert is left open
        // ensures the next case's keys reach its own alert.
        answers.clear();
        ask();
        for (const auto& k : c.keys) key(k);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].action, c.action);
        EXPECT_EQ(answers[0].index, c.index);
        EXPECT_TRUE(alerts.openAlerts().empty());
    }
}

TEST_F(AlertsTest, KeysAreTakenWhileAnAlertIsOpen) {
    std::vector<std::string> heard;
    runtime.addEventListener("key", Function::fromVoid([&](const Values& a) {
                                 heard.push_back(arg(a, 0)["keyName"].asString() + " " + arg(a, 0)["phase"].asString());
                             }));
    ask();
    key("back");  // closes the alert; the back-key stack hears nothing of it
    EXPECT_TRUE(heard.empty());
    key("back");
    EXPECT_EQ(heard, (std::vector<std::string>{"back down", "back up"}));
}

TEST_F(AlertsTest, TheNewestAlertIsOnTopAndAnsweredFirst) {
    AlertPtr first = ask();
    AlertPtr second = alerts.show("Second", "", {"OK"}, [this](const AlertAnswer& a) { answers.push_back(a); });
    EXPECT_EQ(alerts.top(), second);
    EXPECT_EQ(alerts.openAlerts().size(), 2u);
    // Reaches only the newer alert, whose single button gives index 1. With that one closed, the
    // "2" below goes to the older alert and picks YES.
    key("enter");
    EXPECT_FALSE(second->isOpen());
    EXPECT_TRUE(first->isOpen());
    key("2");
    EXPECT_FALSE(first->isOpen());
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].index, 2);
}

TEST_F(AlertsTest, AScriptAnswersOnTheNextFrame) {
    std::vector<std::string> seen;
    // Returning no answer leaves the alert open for the player, as happens with "Other".
    alerts.setScript([&](const Alert& a) -> std::optional<AlertAnswer> {
        seen.push_back(a.title());
        if (a.title() == "Restart Game") return AlertAnswer::clicked(2);
        if (a.title() == "Leave") return AlertAnswer::cancelled();
        return std::nullopt;
    });
    ask();
    // Showing an alert does not run the script on the spot, so the caller has its alert in hand
    // before the listener is called.
    EXPECT_TRUE(answers.empty());
    loop.step();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].index, 2);

    alerts.show("Leave", "Quit?", {"Yes", "No"}, [this](const AlertAnswer& a) { answers.push_back(a); });
    // An empty button list becomes a single "OK", and a null listener is accepted.
    AlertPtr kept = alerts.show("Other", "", {}, nullptr);
    loop.step();
    EXPECT_EQ(answers.back().action, AlertAnswer::Action::Cancelled);
    EXPECT_TRUE(kept->isOpen());
    EXPECT_EQ(kept->buttons(), std::vector<std::string>{"OK"});
    // Two steps with three alerts give three entries, so the script was asked once about each, in
    // the order they were opened.
    EXPECT_EQ(seen, (std::vector<std::string>{"Restart Game", "Leave", "Other"}));
}

TEST_F(AlertsTest, CancelAndAListenerThatOpensTheNextAlert) {
    // The listener opens another alert while the first is still being answered. Afterwards exactly
    // one must be open: the first was removed and the new one survived.
    AlertPtr a = alerts.show("One", "", {"Next"}, [&](const AlertAnswer& ans) {
        answers.push_back(ans);
        if (ans.action == AlertAnswer::Action::Clicked) ask();
    });
    // An index out of range is refused without closing the alert, so the valid answer that follows
    // still works.
    EXPECT_FALSE(alerts.answer(a, 2));  // no second button
    EXPECT_TRUE(alerts.answer(a, 1));
    ASSERT_EQ(alerts.openAlerts().size(), 1u);
    EXPECT_TRUE(alerts.cancel(Value(alerts.top())));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].action, AlertAnswer::Action::Cancelled);
}

TEST_F(AlertsTest, TheDynamicForm) {
    TablePtr event;
    // The dynamic form takes loosely typed values: the number 42 becomes the text "42", and the
    // listener receives an event table instead of an AlertAnswer.
    Value alert = alerts.showAlert("Title", 42, Value(Table::list({"A", "B", "C"})),
                                   Function::fromVoid([&](const Values& a) { event = arg(a, 0).asTable(); }));
    auto a = alert.as<Alert>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->message(), "42");
    EXPECT_EQ(a->buttons().size(), 3u);  // three buttons stack in a column
    alerts.answer(a, 3);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->get("name"), Value("completion"));
    EXPECT_EQ(event->get("action"), Value("clicked"));
    EXPECT_EQ(event->get("index"), Value(3));

    // Wrong types raise an error: a table as title, plain text in place of a button list, and a
    // number as listener.
    EXPECT_THROW(alerts.showAlert(Value(Table::make()), "", Value(), Value()), Error);
    EXPECT_THROW(alerts.showAlert("t", "m", Value("OK"), Value()), Error);
    EXPECT_THROW(alerts.showAlert("t", "m", Value(), Value(1)), Error);
}

TEST_F(AlertsTest, AThrowingListenerIsReported) {
    ScopedLogCapture log;
    AlertPtr a = alerts.show("T", "M", {"OK"}, [](const AlertAnswer&) { throw Error("listener broke"); });
    // The listener's exception is caught and logged, so answering still returns true and the alert
    // still closes.
    EXPECT_TRUE(alerts.answer(a, 1));
    EXPECT_TRUE(log.contains("listener broke"));
    EXPECT_TRUE(alerts.openAlerts().empty());
}

}  // namespace
}  // namespace qk
