/*
 * Checks the gate that asks for a sum: typed digits, the callbacks they lead to, the back key and
 * the keypad's layout. The random draws come from a queue, which fixes the question at 07 + 25 and
 * the answer at 32. show() pushes the gate and waits, the tests call the handlers its keys hold,
 * and callbacks add their names to outcomes. These arrive only after the finish animation, so a
 * wait comes between the last key and the check. ParentalGateLookTest uses the same draws with the
 * real style factory and a touch on the stage.
 */
#include "qklibrary/QKContents/QKContentParentalGate/QKContentParentalGate.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "../KernelTestSupport.hpp"
#include "../ScreenMetricsSupport.hpp"
#include "../SnapshotSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// The style factory stands in with rectangles that keep their options; the shared generator draws
// the sum 32 and the first addend 7 (07 + 25).
class ParentalGateTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    std::vector<std::string> outcomes;
    // Taken from the front, one per draw, so one gate uses up both numbers. The second addend
    // follows from them: 32 - 7 = 25.
    std::deque<long long> draws{32, 7};
    QKRequire::ScopedModule style{
        "qklibrary.QKStyle", [](const std::string&) -> Value {
            auto rect = [](const Values& a) {
                auto r = std::make_shared<Rect>(40, 30);
                const Value o = arg(a, 0);
                r->setPosition(o["x"].numberOr(0), o["y"].numberOr(0));
                r->setProperty("text", o["label"]);
                r->setProperty("onRelease", o["onRelease"]);
                return Value(r);
            };
            auto make = Table::make();
            for (const char* name : {"newBackground", "newBox", "newBorder", "newImage", "newText", "newButton"}) {
                make->set(name, Function::fromValue(rect));
            }
            return Value(make);
        }};

    ParentalGateTest() {
        testing_support::setExactScreen();
        QKModules::defineModules("qklibrary.");
        // The queue is read at the time of each draw, so a test can refill it between gates. Once
        // it is empty, a draw gets a value from its own request.
        engine.random().replaceDraw([this](const Random::DrawRequest& r) -> double {
            if (draws.empty()) return static_cast<double>(r.m);
            const long long v = draws.front();
            draws.pop_front();
            return static_cast<double>(v);
        });
    }
    // The replacement refers to this fixture's queue, so it is taken out before the queue is
    // destroyed.
    ~ParentalGateTest() override { engine.random().replaceDraw({}); }

    // The callbacks only record their own names, which shows which one ran and how often. Without
    // a sheet the key is left out and the gate uses its default.
    TablePtr params(const TablePtr& sheet = nullptr) {
        auto p = Table::make();
        if (sheet) p->set("stylesheet", sheet);
        for (const char* name : {"onRightAnswerEvent", "onWrongAnswerEvent", "onCloseEvent"}) {
            p->set(name, Function::fromVoid([this, name](const Values&) { outcomes.push_back(name); }));
        }
        return p;
    }
    // The default 600 ms cover the gate's entrance; a test that wants it still moving passes less.
    std::shared_ptr<QKContentParentalGate> show(const QKContentStackPtr& stack, const TablePtr& p, double ms = 600) {
        auto content = std::dynamic_pointer_cast<QKContentParentalGate>(stack->pushContentAndStart(
            Value(std::string("qklibrary.") + QKContentParentalGate::kModulePath), {Value(p)}));
        run(ms);
        return content;
    }
    QKContentStackPtr stack() {
        auto s = QKContentStack::new_();
        s->gameObject()->start();
        return s;
    }
    static void release(const DisplayObjectPtr& button) { button->getProperty("onRelease").asFunction().call(); }
};

// There is no confirm key: the second digit decides. 3 and 2 make 32 and are right, 2 and 3 make
// 23 and are wrong; 0 and 3 are wrong after two keys, so a leading 0 takes up a place. Erasing an
// empty answer changes nothing. The back key closes the gate without a callback, unlike the close
// button.
TEST_F(ParentalGateTest, TheKeysAsATable) {
    struct Case {
        const char* label;
        std::vector<std::string> keys;  // digits, "erase", "close", "back"
        std::vector<std::string> outcomes;
    };
    const Case cases[] = {
        {"right", {"3", "2"}, {"onRightAnswerEvent"}},
        {"wrong", {"2", "3"}, {"onWrongAnswerEvent"}},
        {"erase then right", {"3", "erase", "3", "2"}, {"onRightAnswerEvent"}},
        {"erase on empty", {"erase", "erase", "3", "2"}, {"onRightAnswerEvent"}},
        {"a leading 0", {"0", "3"}, {"onWrongAnswerEvent"}},
        {"close", {"close"}, {"onCloseEvent"}},
        {"back key", {"back"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        outcomes.clear();
        // The gate before this one used up both draws; without new ones the question would no
        // longer be 07 + 25.
        draws = {32, 7};
        auto s = stack();
        auto gate = show(s, params());
        ASSERT_TRUE(gate);
        EXPECT_EQ(gate->question(), "07 + 25 = ");
        EXPECT_EQ(gate->correctAnswer(), 32);
        for (const std::string& k : c.keys) {
            if (k == "erase") release(gate->eraseKey());
            else if (k == "close") release(gate->closeButton());
            else if (k == "back") EXPECT_TRUE(runtime.dispatchKey("back", "up"));
            else release(gate->digitKey(std::stoi(k)));
        }
        EXPECT_TRUE(outcomes.empty()) << "callbacks wait for the finish animation";
        run(600);
        EXPECT_EQ(outcomes, c.outcomes);
        EXPECT_TRUE(s->isEmpty());
    }
}

TEST_F(ParentalGateTest, TheBackKeyIsLockedWhileTheBoxScalesIn) {
    int below = 0;
    const Function under([&below](const Values&) -> Values {
        ++below;
        return {true};
    });
    // Inserted before the gate is shown, so it lies below the gate's own listener and counts the
    // presses that get past it.
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(under);
    auto s = stack();
    // At 100 ms the box is still growing. The press is swallowed: it neither closes the gate nor
    // reaches the listener below.
    auto gate = show(s, params(), 100);
    runtime.dispatchKey("back", "up");
    EXPECT_EQ(below, 0);
    EXPECT_EQ(s->peekContent(), gate) << "still coming in, the back key does nothing";
    // With the first 100 ms this makes 600, the time show() waits by default.
    run(500);
    EXPECT_TRUE(runtime.dispatchKey("back", "up"));
    run(600);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_TRUE(outcomes.empty());
    runtime.dispatchKey("back", "up");
    EXPECT_EQ(below, 1) << "closed, the back key goes to the listener below";
    // The listeners are shared beyond this test and this one refers to a local counter, so it must
    // not stay registered.
    QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(under);
}

TEST_F(ParentalGateTest, TheKeypadLayoutAndAStyleSheetWithoutAnEraseKey) {
    auto s = stack();
    auto gate = show(s, params());
    // -1 marks the two places without a digit, left and right of the 0.
    const int digitsByRow[4][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}, {-1, 0, -1}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int digit = digitsByRow[row][column];
            if (digit < 0) continue;
            SCOPED_TRACE(digit);
            // Columns are 55 apart around the middle and rows 55 apart from -50 down: the 7 is at
            // -55, -50, the 5 at 0, 5 and the 0 at 0, 115. The erase key takes the place to the
            // right of the 0.
            EXPECT_DOUBLE_EQ(gate->digitKey(digit)->x(), (column - 1) * 55.0);
            EXPECT_DOUBLE_EQ(gate->digitKey(digit)->y(), -50.0 + row * 55.0);
        }
    }
    ASSERT_TRUE(gate->eraseKey());
    EXPECT_DOUBLE_EQ(gate->eraseKey()->x(), 55);
    EXPECT_DOUBLE_EQ(gate->eraseKey()->y(), 115);
    EXPECT_DOUBLE_EQ(gate->closeButton()->x(), 105);
    EXPECT_DOUBLE_EQ(gate->closeButton()->y(), -145);

    const auto sheet = QKContentParentalGate::stylesheet();
    // A nil value takes the image out of the sheet, which leaves the gate nothing to build an
    // erase key from.
    sheet->get("images").asTable()->set("eraseButton", Value());
    auto bare = show(stack(), params(sheet));
    EXPECT_FALSE(bare->eraseKey()) << "no erase style and no erase image: the last row holds only the 0";
    ASSERT_TRUE(bare->digitKey(0));
}

// The real style factory, sheets and buttons: the box with its question, the keypad, the erase key
// and the close button, on a light table colour under the dimmer, after a first digit is typed.
class ParentalGateLookTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    std::deque<long long> draws{32, 7};

    ParentalGateLookTest() {
        testing_support::setExactScreen();
        QKModules::defineModules("qklibrary.");
        engine.random().replaceDraw([this](const Random::DrawRequest& r) -> double {
            if (draws.empty()) return static_cast<double>(r.m);
            const long long v = draws.front();
            draws.pop_front();
            return static_cast<double>(v);
        });
    }
    ~ParentalGateLookTest() override { engine.random().replaceDraw({}); }
};

TEST_F(ParentalGateLookTest, Snapshot) {
    auto paper = std::make_shared<Rect>(320, 480);
    paper->setPosition(160, 240);
    paper->setFillColor(Color{0.85, 0.9, 0.8, 1});
    engine.stage().insert(paper);
    auto s = QKContentStack::new_();
    engine.stage().insert(s);
    s->gameObject()->start();
    auto gate = std::dynamic_pointer_cast<QKContentParentalGate>(s->pushContentAndStart(
        Value(std::string("qklibrary.") + QKContentParentalGate::kModulePath), {Value(Table::make())}));
    ASSERT_TRUE(gate);
    run(600);
    // The picture contains the question, so a different draw stops the test here and does not
    // surface as an unclear image mismatch.
    ASSERT_EQ(gate->question(), "07 + 25 = ");
    // A real press on the 3: began and ended on the key's middle.
    const Bounds key = gate->digitKey(3)->contentBounds();
    const double x = (key.xMin + key.xMax) / 2, y = (key.yMin + key.yMax) / 2;
    // Both events carry the id 1 so that they form one touch, and the 20 ms between them give them
    // different times.
    engine.stage().touch(TouchInput{1, "began", x, y, loop.now()});
    run(20);
    engine.stage().touch(TouchInput{1, "ended", x, y, loop.now()});
    // Time for what the press set off to settle. The gate stays open, as the answer needs two
    // digits.
    run(300);
    testing_support::expectSnapshot("qkcontentparentalgate");
}

}  // namespace
}  // namespace qk
