/*
 * Builds texts from options tables and checks what they draw, how shadow copies are stacked and
 * how a counting text moves to its target. A count runs on QKTimer, which the fixture ties to the
 * test's loop, so stepping that loop produces the ticks. A shadow text is a group of text copies;
 * the tests check that writing or counting reaches all of them.
 */
#include "qklibrary/QKText.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class TextTest : public EngineTest {
protected:
    // The timer has to belong to this loop before a count starts, otherwise stepping the loop
    // would not move it.
    TextTest() { QKTimer::load(loop); }

    // The texts a counting text shows while the clock is stepped 20 ms at a time.
    static std::vector<std::string> shownDuring(Loop& loop, const TextObject& text, int steps) {
        // Starts with the text already showing, because a count makes its first tick inside
        // `setValue`, before any step.
        std::vector<std::string> shown{text.text()};
        for (int i = 0; i < steps; ++i) {
            loop.step(20);
            // Repeats are dropped, so the size of the list is the number of visible changes and
            // not the number of steps.
            if (text.text() != shown.back()) shown.push_back(text.text());
        }
        return shown;
    }
};

// The constructor writes into the caller's table: `label` is stored again as `text` and `size` as
// `fontSize`. A table reused for another text carries those keys along.
TEST_F(TextTest, ThePlatformTextIsGivenTheOptionsTableWithTextAndFontSize) {
    const TablePtr options = Table::make({{"label", "Hello"}, {"size", 18}, {"font", "gothcd"}, {"align", "center"}});
    auto text = QKText::newText(options);
    EXPECT_EQ(text->text(), "Hello");
    EXPECT_EQ(text->fontSize(), 18);
    EXPECT_EQ(text->align(), TextAlign::Center);
    EXPECT_EQ(options->get("text"), Value("Hello"));
    EXPECT_EQ(options->get("fontSize"), Value(18));
}

// Offsets are added to the main position: (10, 20) with (1, 2) gives (11, 22), and (-1, no y)
// gives (9, 20), a missing component counting as 0. Children run from back to front, so the copies
// stand in reverse order of the list and `shadow()` is the rearmost.
TEST_F(TextTest, AShadowTextStacksItsCopiesBehindTheMainText) {
    const TablePtr offsets = Table::list({Table::make({{"x", 1}, {"y", 2}}), Table::make({{"x", -1}})});
    auto text = QKText::newShadowText(Table::make(
        {{"label", "7"}, {"x", 10}, {"y", 20}, {"size", 12}, {"shadowSize", 16}, {"shadowOffset", offsets}}));
    ASSERT_EQ(text->textShadows().size(), 2u);
    EXPECT_EQ(text->child(text->numChildren()), text->main()) << "the main text is in front";
    EXPECT_EQ(text->child(2), text->textShadows()[0]) << "the first shadow right behind it";
    EXPECT_EQ(text->child(1), text->textShadows()[1]);
    EXPECT_EQ(text->shadow(), text->textShadows()[1]);
    EXPECT_EQ(text->main()->x(), 10);
    EXPECT_EQ(text->textShadows()[0]->x(), 11);
    EXPECT_EQ(text->textShadows()[0]->y(), 22);
    EXPECT_EQ(text->textShadows()[1]->x(), 9);
    EXPECT_EQ(text->textShadows()[1]->y(), 20);
    EXPECT_EQ(text->textShadows()[0]->fontSize(), 16);

    text->setFillColor(1, 0, 0);
    // Main and shadow colours are set apart from each other; neither call may overwrite the other.
    text->setShadowTextColor(0, 0, 1);
    EXPECT_EQ(text->main()->fill().color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(text->shadow()->fill().color, (Color{0, 0, 1, 1}));
}

// Three offsets plus the main text make four copies. The cast is used unchecked, so the group may
// hold nothing but texts.
TEST_F(TextTest, WritingTextWritesEveryCopy) {
    const TablePtr offsets =
        Table::list({Table::make({{"x", 1}}), Table::make({{"y", 1}}), Table::make({{"x", 2}, {"y", 2}})});
    auto text = QKText::newShadowText(Table::make({{"label", "a"}, {"shadowOffset", offsets}}));
    text->setProperty("text", Value("b"));
    int changed = 0;
    for (const auto& child : text->children()) changed += std::dynamic_pointer_cast<TextObject>(child)->text() == "b";
    EXPECT_EQ(changed, 4);
}

// What counts is whether `shadowOffset` is present, not its value: {x 0} makes a copy exactly on
// top of the main position, and no table makes none. A single offset may stand without a
// surrounding list.
TEST_F(TextTest, ASingleOffsetWithAZeroComponentIsStillAnOffset) {
    auto text = QKText::newShadowText(Table::make({{"label", "a"}, {"shadowOffset", Table::make({{"x", 0}})}}));
    EXPECT_EQ(text->textShadows().size(), 1u);
    auto bare = QKText::newShadowText(Table::make({{"label", "a"}}));
    EXPECT_TRUE(bare->textShadows().empty());
    EXPECT_EQ(bare->numChildren(), 1);
}

TEST_F(TextTest, CountingFormatsTheValue) {
    auto text = QKText::newUpdatableText(Table::make({{"value", 5}}));
    EXPECT_EQ(text->text(), "5");
    auto padded = QKText::newUpdatableText(Table::make({{"value", 5}, {"stringFormat", "%03d"}}));
    EXPECT_EQ(padded->text(), "005");
    // A whole-number format cuts the fraction off: 42.7 shows as 042, not 043.
    EXPECT_EQ(padded->counter().getLabel(42.7), "042");
}

TEST_F(TextTest, ACountRunsInStepsAndLandsOnTheTarget) {
    auto text = QKText::newUpdatableText(Table::make());
    int completed = 0;
    // Each 20 ms tick adds 7 * 20 / 50 = 2.8, giving 2.8, 5.6 and then 8.4, which is held at 7.
    // The labels are cut to 2, 5 and 7.
    text->counter().setValue(7, 50, 20, Function::fromVoid([&](const Values&) { ++completed; }));
    EXPECT_EQ(shownDuring(loop, *text, 5), (std::vector<std::string>{"2", "5", "7"}));
    EXPECT_EQ(text->counter().value(), 7);
    EXPECT_EQ(completed, 1);

    auto hundred = QKText::newUpdatableText(Table::make());
    hundred->counter().setValue(100, 1000);
    // 100 over 1000 ms moves by 2 per tick. The first of the 50 ticks came with `setValue`, so 60
    // steps leave room to show that the count stops at 100.
    const auto shown = shownDuring(loop, *hundred, 60);
    ASSERT_EQ(shown.size(), 50u) << "50 ticks, the first at once";
    EXPECT_EQ(shown[0], "2");
    EXPECT_EQ(shown[1], "4");
    EXPECT_EQ(shown.back(), "100");
    EXPECT_EQ(hundred->counter().value(), 100);
}

// Setting the current value again returns without calling the completion function, so callers must
// not wait for it. A duration of 0 sets the text and completes before `setValue` returns.
TEST_F(TextTest, NoChangeDoesNothingAndNoDurationLandsAtOnce) {
    auto text = QKText::newUpdatableText(Table::make({{"value", 3}}));
    int completed = 0;
    const Function done = Function::fromVoid([&](const Values&) { ++completed; });
    text->counter().setValue(3, 100, 20, done);
    EXPECT_EQ(completed, 0);
    text->counter().setValue(9, 0, 20, done);
    EXPECT_EQ(text->text(), "9");
    EXPECT_EQ(completed, 1);
}

TEST_F(TextTest, ASecondCountCancelsTheFirstAndGoesOnFromWhereItWas) {
    auto text = QKText::newUpdatableText(Table::make());
    int firstDone = 0;
    text->counter().setValue(100, 100, 20, Function::fromVoid([&](const Values&) { ++firstDone; }));
    loop.step(20);  // 20, 40
    EXPECT_EQ(text->text(), "40");
    // Cancels the running count at 40. Its remaining ticks would fit easily into the 500 ms below,
    // and its completion function must stay uncalled.
    text->counter().setValue(0, 0);
    EXPECT_EQ(text->text(), "0");
    run(500);
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(text->text(), "0");
}

TEST_F(TextTest, PauseHoldsACountAndResumeContinuesIt) {
    auto text = QKText::newUpdatableText(Table::make());
    text->counter().setValue(10, 100, 20);
    EXPECT_EQ(text->text(), "2");
    text->counter().pause();
    // 200 ms pass while paused, more than the whole count needs. After `resume` four ticks of 2
    // are left, from 2 to 10, so time spent paused is not caught up.
    for (int i = 0; i < 10; ++i) loop.step(20);
    EXPECT_EQ(text->text(), "2");
    text->counter().resume();
    for (int i = 0; i < 10; ++i) loop.step(20);
    EXPECT_EQ(text->text(), "10");
}

TEST_F(TextTest, ACountingShadowTextCountsEveryCopy) {
    auto text = QKText::newUpdatableShadowText(Table::make({{"value", 1}}));
    ASSERT_EQ(text->textShadows().size(), 1u) << "the default offset {0, 0} makes one copy";
    // With no duration given, the value lands at once on the main text and the copy.
    text->counter().setValue(4);
    EXPECT_EQ(text->main()->text(), "4");
    EXPECT_EQ(text->shadow()->text(), "4");
}

// The count would still have ticks to run when the last outside reference goes. Afterwards nothing
// may hold the text, so a tick must not keep it alive for good.
TEST_F(TextTest, ARemovedTextEndsItsCount) {
    auto text = QKText::newUpdatableText(Table::make());
    text->counter().setValue(100, 1000);
    std::weak_ptr<TextObject> weak = text;
    text->removeSelf();
    text.reset();
    run(2000);
    EXPECT_TRUE(weak.expired());
}

TEST_F(TextTest, TheModuleTableServesTheConstructors) {
    QKText::defineModule("qklibrary.");
    const Value module = QKRequire::globalRequire("qklibrary.QKText");
    // A module function returns a list of values; `arg(..., 0)` takes the first, which holds the
    // text object.
    const Value made = arg(module["newAutoAlignText"].asFunction().call(Table::make({{"label", "x"}})), 0);
    ASSERT_TRUE(made.as<TextObject>());
    EXPECT_EQ(made.as<TextObject>()->text(), "x");
}

}  // namespace
}  // namespace qk
