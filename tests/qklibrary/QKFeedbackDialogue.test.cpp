/*
 * Opens the feedback dialogue, answers its native alert and checks which action ran. An action's
 * `config` decides what happens: a function is called, a string is taken as a module path whose
 * `new` is called, and another kind does nothing. The entry's `params` go along as the first
 * argument, so the `who` in them shows which entry was used. The snapshot test draws the thank-you
 * dialogue that the feedback screens build.
 */
#include "qklibrary/QKFeedbackDialogue.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "SnapshotSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKContents/QKContentFeedback/QKContentFeedback.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class FeedbackDialogueTest : public EngineTest {
protected:
    std::vector<std::string> ran;
    // Stands in for the module named by the second entry. Its function writes to `ran`, which is
    // declared first and so outlives it.
    QKRequire::ScopedModule target{
        "test.Target", [this](const std::string&) -> Value {
            return Value(Table::make({{"new", Function::fromVoid([this](const Values& a) {
                                           ran.push_back("module " + arg(a, 0)["who"].stringOr("?"));
                                       })}}));
        }};

    FeedbackDialogueTest() { QKModules::defineModules("qklibrary."); }

    // passContentStack is set on all entries, yet the functions and the module still find `params`
    // in their first argument.
    Value entry(const char* label, Value config, const char* who) {
        return Value(Table::make({{"buttonLabel", label},
                                  {"config", config},
                                  {"params", Table::make({{"who", who}})},
                                  {"passContentStack", true}}));
    }
    Function recorder(const char* what) {
        return Function::fromVoid(
            [this, what](const Values& a) { ran.push_back(std::string(what) + " " + arg(a, 0)["who"].stringOr("?")); });
    }
    // List positions become the buttons 1 to 3. "cancel" is a named key beside the list, so it
    // adds no button, and its empty label is never shown among them.
    AlertPtr open(bool withCancel) {
        auto actions = Table::list({entry("First", Value(recorder("function")), "one"),
                                    entry("Second", Value("test.Target"), "two"), entry("Third", Value(42), "three")});
        if (withCancel) actions->set("cancel", entry("", Value(recorder("cancel")), "four"));
        EXPECT_TRUE(QKFeedbackDialogue::new_(
            Table::make({{"title", "A title"}, {"message", "Already a localised text."}, {"actions", actions}})));
        return Native::current()->alerts().top();
    }
};

TEST_F(FeedbackDialogueTest, EachAnswerRunsItsEntry) {
    // For example, button 2 picks "Second", whose config is the path "test.Target", whose `new`
    // gets {who = "two"} and records "module two".
    struct Case {
        const char* label;
        bool withCancel;
        int button;  // 0: dismissed
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"a function entry", false, 1, {"function one"}},
        {"a module path, never on a stack", false, 2, {"module two"}},
        {"a config of no kind runs nothing", false, 3, {}},
        {"dismissed with a cancel entry", true, 0, {"cancel four"}},
        {"dismissed without one", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // `ran` belongs to the fixture and would otherwise carry the lines of the case before.
        ran.clear();
        const AlertPtr alert = open(c.withCancel);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"First", "Second", "Third"}));
        EXPECT_EQ(alert->message(), "Already a localised text.");
        EXPECT_TRUE(ran.empty()) << "nothing runs before the answer";
        // Dismissing is a call of its own, as buttons count from 1 and 0 is none of them.
        if (c.button == 0) EXPECT_TRUE(Native::current()->alerts().cancel(alert));
        else EXPECT_TRUE(Native::current()->alerts().answer(alert, c.button));
        EXPECT_EQ(ran, c.ran);
    }
}

// The thank-you dialogue of a low vote as the feedback screens build it: its localised title, the
// message naming the app, and its one button, over a light table colour.
TEST_F(FeedbackDialogueTest, Snapshot) {
    testing_support::setExactScreen();
    // Centred at (160, 240), the 320 by 480 rectangle covers x from 0 to 320 and y from 0 to 480,
    // so the dialogue is drawn over an even colour.
    auto paper = std::make_shared<Rect>(320, 480);
    paper->setPosition(160, 240);
    paper->setFillColor(Color{0.85, 0.9, 0.8, 1});
    engine.stage().insert(paper);
    // The callback can be empty because the button is never pressed here. Only the action's
    // `params`, the dialogue's own description, are used.
    const TablePtr thanks = QKContentFeedback::thankYouAction(Function::fromVoid([](const Values&) {}));
    ASSERT_TRUE(QKFeedbackDialogue::new_(thanks->get("params").asTable()));
    const AlertPtr alert = Native::current()->alerts().top();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Thank You!");
    run(100);
    testing_support::expectSnapshot("qkfeedbackdialogue-thanks");
}

}  // namespace
}  // namespace qk
