/*
 * Drives the year picker as a user would, with touches, key events and advancing loop time, and
 * compares the wheel's entries, its focus and the year it reports with values worked out from a
 * fixed current year. Most tests build params(), push the content on a fresh stack() with show(),
 * which runs the loop until the box has scaled in, and then tap the arrows and Confirm by screen
 * position. Two shared records carry the results out of the callbacks: the list of confirmed years
 * and the count of exit questions. Taps are only meaningful once the box stands at full size, so
 * show() has to come before them.
 */
#include "qklibrary/QKContents/QKContentYearPicker/QKContentYearPicker.hpp"

#include <gtest/gtest.h>

#include "../KernelTestSupport.hpp"
#include "../ScreenMetricsSupport.hpp"
#include "../SnapshotSupport.hpp"
#include "platform/Error.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicSnapScroll.hpp"
#include "qklibrary/QKWidget/ScrollPages/Models/LineMosaic.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

constexpr int kYear = 2026;

// The real style factory, wheel and buttons on a 320 x 480 screen; the local calendar stands on
// 15 June 2026 and the exit question is scripted. Shown, the box is at (160, 240) at full size:
// the wheel's centre at (160, 230), its arrows at y 158 and 302, Confirm at (160, 340).
class YearPickerTest : public EngineTest {
protected:
    // Held as a member so that what load() returns lives as long as the fixture and not just
    // through its construction.
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    // A copy taken before the constructor body runs, so it still holds the services as they were
    // before showAlert is replaced.
    QKBackKeyListeners::Services saved = QKBackKeyListeners::services();
    int exitQuestions = 0;
    std::vector<Value> confirmed;

    YearPickerTest() {
        testing_support::setExactScreen();
        QKModules::defineModules("qklibrary.");
        DateFields today;
        today.year = kYear, today.month = 6, today.day = 15;
        engine.wallClock().setFixedTime(WallClock::toTime(today));
        // The scripted alert only counts. It drops the answer callback, so the exit question stays
        // unanswered and the picker has to remain where it is.
        QKBackKeyListeners::services().showAlert = [this](const std::string&, const std::string&,
                                                          const std::vector<std::string>&,
                                                          std::function<void(int)>) { ++exitQuestions; };
    }
    // The services outlive the fixture, and the scripted alert captures `this`. Without putting
    // the saved ones back, a later alert would call into a destroyed fixture.
    ~YearPickerTest() override { QKBackKeyListeners::services() = saved; }

    // A nil targetAge stands for an option that was not given. The onConfirm callback reads
    // `shown`, so show() must have run before Confirm is tapped.
    TablePtr params(Value targetAge = Value()) {
        auto p = Table::make({{"targetAge", targetAge}});
        p->set("onConfirm", Function::fromVoid([this](const Values& a) {
                   confirmed.push_back(arg(a, 0));
                   // Called before the fade-out: the content is still fully shown.
                   EXPECT_DOUBLE_EQ(shown->alpha(), 1);
               }));
        return p;
    }
    // Nothing here takes an earlier stack away, so a test that loops over cases leaves its older
    // pickers on the stage.
    QKContentStackPtr stack() {
        auto s = QKContentStack::new_();
        engine.stage().insert(s);
        s->gameObject()->start();
        return s;
    }
    // The 600 ms default lets the scale-in end, which is when input is unlocked; the back key test
    // passes 100 to stop in the middle of it. A pushed content of another type makes the cast, and
    // so the result, null.
    std::shared_ptr<QKContentYearPicker> show(const QKContentStackPtr& s, const TablePtr& p, double ms = 600) {
        shown = std::dynamic_pointer_cast<QKContentYearPicker>(
            s->pushContentAndStart(Value(std::string("qklibrary.") + QKContentYearPicker::kModulePath), {Value(p)}));
        run(ms);
        return shown;
    }
    // Both touches share id 1 and one position, and the clock is read anew for the second, so the
    // end comes 20 ms after the start. One tap moves the loop on by 420 ms in all.
    void tap(double x, double y) {
        engine.stage().touch(TouchInput{1, "began", x, y, loop.now()});
        run(20);
        engine.stage().touch(TouchInput{1, "ended", x, y, loop.now()});
        // Long enough for a snap of one entry (200 ms) to end.
        run(400);
    }
    void up() { tap(160, 158); }
    void down() { tap(160, 302); }
    void confirm() { tap(160, 340); }
    // Counts over the whole audio history, so a test has to note the number beforehand and compare
    // differences.
    int clicks() {
        int n = 0;
        for (const auto& played : engine.audio().history())
            if (played.name.find("snd_generic_button") != std::string::npos) ++n;
        return n;
    }
    // Answers the entries in wheel order with the separator among them, so list index i belongs to
    // focus position i + 1.
    static std::vector<Value> entries(const QKContentYearPicker& picker) {
        std::vector<Value> list;
        for (const auto& b : picker.ageScroll()->lineMosaic()->builders()) list.push_back(b->get("year"));
        return list;
    }
    static int focused(const QKContentYearPicker& picker) { return picker.controller()->getFocusedIndex(); }

    // The picker shown last. It is set before the loop runs, and it keeps the picker alive after
    // the stack has dropped it.
    std::shared_ptr<QKContentYearPicker> shown;
};

// One hundred and one years plus the separator make 102 entries. The separator also has no year to
// report, which is checked both through getYear() and through the property of the same name, where
// it comes out as nil.
TEST_F(YearPickerTest, TheWheelListsAHundredAndOneYearsAndOpensOnTheSeparator) {
    struct Case {
        const char* label;
        Value targetAge;
        int separator;  // its position, counted from 1
    };
    // The separator stands at 101 - targetAge: age 15 gives 86, age 0 gives 101 and age 100 gives
    // 1. For 15, positions 1 to 85 hold 1926 to 2010, and 2011 follows at position 87.
    const Case cases[] = {
        {"no target age: 15", Value(), 86},
        {"15", Value(15), 86},
        {"0: directly before the current year", Value(0), 101},
        {"100: first", Value(100), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto picker = show(stack(), params(c.targetAge));
        ASSERT_TRUE(picker);
        const auto list = entries(*picker);
        ASSERT_EQ(list.size(), 102u);
        int year = kYear - 100;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The year is not advanced on the separator, so the years on both sides of it must
            // join without a gap or a repeat.
            if (static_cast<int>(i) + 1 == c.separator) {
                EXPECT_EQ(list[i], Value(QKContentYearPicker::kSeparator)) << "at " << i + 1;
                continue;
            }
            EXPECT_EQ(list[i], Value(year)) << "at " << i + 1;
            ++year;
        }
        // Ending one past the current year shows that 2026 itself was the last entry.
        EXPECT_EQ(year, kYear + 1);
        EXPECT_EQ(focused(*picker), c.separator);
        EXPECT_FALSE(picker->getYear());
        EXPECT_TRUE(arg(picker->yearPicker()->getProperty("getYear").asFunction().call(), 0).isNil());
        EXPECT_EQ(picker->yearPicker()->getProperty("ageScroll").as<ScrollPages>(), picker->ageScroll());
    }
}

// The wheel opens on the separator at position 86, so the first Confirm has no year to hand over
// and must leave the content, the sound history and the callback list untouched.
TEST_F(YearPickerTest, ConfirmOnTheSeparatorDoesNothingAndOnAYearHandsItOverBeforeLeaving) {
    auto s = stack();
    auto picker = show(s, params());
    const int before = clicks();
    confirm();
    EXPECT_TRUE(confirmed.empty());
    EXPECT_EQ(clicks(), before) << "no sound either";
    EXPECT_EQ(s->peekContent(), picker);
    EXPECT_TRUE(picker->active());

    // One step down goes from the separator to position 87, which holds 2011, or 2026 - 15.
    down();
    EXPECT_EQ(picker->getYear(), kYear - 15);
    confirm();
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0], Value(kYear - 15));
    EXPECT_TRUE(confirmed[0].isNumber());
    EXPECT_EQ(clicks(), before + 2) << "the arrow's and Confirm's";
    // Lets the fade-out finish; only then is the stack empty, and the callback must not have run a
    // second time.
    run(600);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(confirmed.size(), 1u);
    EXPECT_TRUE(QKGameObject::of(Value(std::static_pointer_cast<Group>(picker->ageScroll())))->isDead())
        << "the wheel stops with the content";
}

// At either end a press keeps the focus where it is instead of wrapping round. The separator
// counts as a stop like any year, so passing over it takes a press of its own.
TEST_F(YearPickerTest, TheArrowsStopAtTheEndsOfTheList) {
    struct Case {
        const char* label;
        Value targetAge;
        std::vector<const char*> presses;
        int focus;
        std::optional<int> year;
    };
    // With target age 0 the separator is at 101, so the first press down reaches 2026 at position
    // 102 and the second has nowhere to go. With age 15, one press up reaches position 85, which
    // holds 2010.
    const std::vector<Case> cases = {
        {"up on the separator at the top stays", Value(100), {"up"}, 1, std::nullopt},
        {"down from the top reaches the oldest year", Value(100), {"down"}, 2, kYear - 100},
        {"down past the current year stays on it", Value(0), {"down", "down"}, 102, kYear},
        {"up and down come back to the separator", Value(15), {"up", "down"}, 86, std::nullopt},
        {"up from the separator gives the year before", Value(15), {"up"}, 85, kYear - 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto picker = show(stack(), params(c.targetAge));
        for (const char* press : c.presses) std::string(press) == "up" ? up() : down();
        EXPECT_EQ(focused(*picker), c.focus);
        EXPECT_EQ(picker->getYear(), c.year);
    }

    // With the oldest year in focus, up keeps it.
    auto picker = show(stack(), params(Value(0)));
    // The jump runs from position 101 to 1, a hundred entries, so the loop gets 1000 ms here and
    // not the 400 a single snap is given.
    picker->controller()->focusOnItem(1);
    run(1000);
    ASSERT_EQ(picker->getYear(), kYear - 100);
    up();
    EXPECT_EQ(focused(*picker), 1);
    EXPECT_EQ(picker->getYear(), kYear - 100);
}

// The picker takes the back key for as long as it is shown, even while it is locked, and the
// listener beneath hears it only after the picker has closed.
TEST_F(YearPickerTest, TheBackKeyAsksToLeaveTheAppWhileItIsShownOnly) {
    int below = 0;
    const Function under([&below](const Values&) -> Values {
        ++below;
        return {true};
    });
    // Inserted before the picker is pushed, so that it lies below the picker's own listener.
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(under);
    auto s = stack();
    auto picker = show(s, params(), 100);
    // Both counters staying at zero shows that a locked picker swallows the key and does not pass
    // it down.
    runtime.dispatchKey("back", "up");
    EXPECT_EQ(exitQuestions, 0) << "locked while the box scales in";
    EXPECT_EQ(below, 0);
    // Together with the first 100 ms this makes the 600 after which the box is unlocked.
    run(500);
    runtime.dispatchKey("back", "up");
    EXPECT_EQ(exitQuestions, 1);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(s->peekContent(), picker) << "the picker stays";
    EXPECT_TRUE(picker->isVisible());

    down();
    confirm();
    run(600);
    ASSERT_TRUE(s->isEmpty());
    runtime.dispatchKey("back", "up");
    EXPECT_EQ(exitQuestions, 1);
    EXPECT_EQ(below, 1) << "closed, the back key goes to the listener below";
    // The listener refers to the local `below`, so it must be gone before the test returns.
    QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(under);
}

// Besides numbers out of range and fractions, values of other types are refused: the string "15"
// is not converted, and true is not taken for 1.
TEST_F(YearPickerTest, ATargetAgeOutsideZeroToAHundredIsAClearError) {
    for (const Value& age : {Value(-1), Value(101), Value(15.5), Value("15"), Value(true)}) {
        SCOPED_TRACE(age.toString());
        try {
            QKContentYearPicker::new_(nullptr, params(age));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "QKContentYearPicker: `targetAge` must be a whole number from 0 to 100, got " + age.toString());
        }
    }
    // The list builder checks the age itself, so a direct call does not slip past the rule.
    EXPECT_THROW(QKContentYearPicker::yearList(kYear, 101), Error);
}

TEST_F(YearPickerTest, Snapshot) {
    auto paper = std::make_shared<Rect>(320, 480);
    paper->setPosition(160, 240);
    paper->setFillColor(Color{0.85, 0.9, 0.8, 1});
    engine.stage().insert(paper);
    auto picker = show(stack(), params());
    // Two steps from the separator at 86 reach position 88, which holds 2012, or 2026 - 14.
    down();
    down();
    ASSERT_EQ(picker->getYear(), kYear - 14);
    const auto& question = picker->subTitle();
    // The width before scaling times the scale is the width on screen, which may be at most 188.
    // The tiny allowance absorbs rounding when the text is scaled to fit exactly.
    EXPECT_LE(question->contentWidth() * question->xScale(), 220 - 32 + 1e-9) << "the question fits in the box";
    EXPECT_DOUBLE_EQ(question->xScale(), question->yScale());
    testing_support::expectSnapshot("qkcontentyearpicker");
}

}  // namespace
}  // namespace qk
