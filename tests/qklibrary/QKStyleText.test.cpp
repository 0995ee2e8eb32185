/*
 * Checks the text factories of QKStyle: plain, shadowed, localised, multiline, aligned, counting
 * and line-spaced texts. A test puts a style table and a label into an options table, calls a
 * factory and casts the result to the concrete text class, so the cast also tells a plain text
 * from a shadowed one. Some factories write defaults back into the options, which is why tests
 * also read those tables after the call. Styles may be given as tables or as ids looked up in a
 * style sheet, and both routes are covered with their failures. The final test compares a rendered
 * picture of several texts.
 */
#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "SnapshotSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKText.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Builds a colour list in the order red, green, blue, alpha, opaque unless an alpha is given.
TablePtr colour(double r, double g, double b, double a = 1) { return Table::list({r, g, b, a}); }
// The default colour is evaluated on each call, so two styles made without a colour do not share
// one table.
TablePtr textStyle(double size, TablePtr color = colour(1, 1, 1)) {
    return Table::make({{"font", "gothcd"}, {"size", size}, {"color", color}});
}

// gtest builds a new fixture for each test, so the text module is defined before every test body,
// including those that look a label up by its key.
class StyleTextTest : public EngineTest {
protected:
    StyleTextTest() { QKI18n::defineModule("qklibrary."); }
};

TEST_F(StyleTextTest, APlainStyledTextIsCentredLeftAlignedAndColoured) {
    // Only a label and a style are given, so alignment, position and anchors below are all
    // defaults.
    auto made = QKStyle::newText(Table::make({{"label", "Score"}, {"style", textStyle(20)}}));
    auto text = std::dynamic_pointer_cast<TextObject>(made);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Score");
    EXPECT_EQ(text->font(), "gothcd");
    EXPECT_EQ(text->fontSize(), 20);
    EXPECT_EQ(text->align(), TextAlign::Left);
    EXPECT_EQ(text->fill().color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(text->x(), 0);
    EXPECT_EQ(text->y(), 0);
    EXPECT_EQ(text->anchorX(), 0.5);
    EXPECT_EQ(text->anchorY(), 0.5);
}

TEST_F(StyleTextTest, PlacementAlignmentAndWrapping) {
    struct Case {
        const char* label;
        TablePtr options;
        TextAlign align;
        double anchorX, anchorY, x, y;
        // The least number of lines expected. For 1 the count must match exactly; for more it is a
        // lower bound, since the number of lines after wrapping depends on the width of the
        // glyphs.
        int lines;
    };
    // The reference point case gives both anchors as 1, so the expected 0, 0 can come only from
    // "TopLeftReferencePoint". Two line feeds make three lines without any width, while the last
    // case has no line feeds and breaks only because of its width of 60.
    const std::vector<Case> cases = {
        {"right-aligned in a fixed width",
         Table::make({{"label", "Hi"}, {"align", "right"}, {"width", 200}, {"x", 30}, {"y", 40}}), TextAlign::Right,
         0.5, 0.5, 30, 40, 1},
        {"anchors given", Table::make({{"label", "Hi"}, {"anchorX", 0}, {"anchorY", 1}}), TextAlign::Left, 0, 1, 0, 0,
         1},
        {"a reference point wins over anchors",
         Table::make({{"label", "Hi"}, {"referencePoint", "TopLeftReferencePoint"}, {"anchorX", 1}, {"anchorY", 1}}),
         TextAlign::Left, 0, 0, 0, 0, 1},
        {"line feeds break lines", Table::make({{"label", "one\ntwo\nthree"}, {"align", "center"}}), TextAlign::Center,
         0.5, 0.5, 0, 0, 3},
        {"a narrow width wraps at spaces", Table::make({{"label", "many words in a row"}, {"width", 60}}),
         TextAlign::Left, 0.5, 0.5, 0, 0, 3},
    };
    for (const Case& c : cases) {
        // The style is added here so that the cases show only the options that matter to them.
        c.options->set("style", textStyle(14));
        auto text = std::dynamic_pointer_cast<TextObject>(QKStyle::newText(c.options));
        ASSERT_TRUE(text) << c.label;
        EXPECT_EQ(text->align(), c.align) << c.label;
        EXPECT_EQ(text->anchorX(), c.anchorX) << c.label;
        EXPECT_EQ(text->anchorY(), c.anchorY) << c.label;
        EXPECT_EQ(text->x(), c.x) << c.label;
        EXPECT_EQ(text->y(), c.y) << c.label;
        EXPECT_GE(text->lineCount(), c.lines) << c.label;
        if (c.lines == 1) {
            EXPECT_EQ(text->lineCount(), 1) << c.label;
        }
    }
}

TEST_F(StyleTextTest, AStyleIdIsLookedUpInTheGivenSheet) {
    // The sheet holds its text styles under "text", keyed by number. Id 2 finds the red style of
    // size 17, and id 7 finds nothing, which raises an error because a text cannot be built
    // without its main style.
    const TablePtr sheet = Table::make({{"text", Table::make({{2, textStyle(17, colour(1, 0, 0))}})}});
    auto text = std::dynamic_pointer_cast<TextObject>(
        QKStyle::newText(Table::make({{"label", "x"}, {"style", 2}, {"styleSheet", sheet}})));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->fontSize(), 17);
    EXPECT_EQ(text->fill().color, (Color{1, 0, 0, 1}));
    try {
        QKStyle::newText(Table::make({{"style", 7}, {"styleSheet", sheet}}));
        FAIL() << "an id the sheet lacks must raise";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "ERROR : QKStyle : newText - Style ID 7 gave rise to non-table style nil");
    }
}

TEST_F(StyleTextTest, AStyleWithoutAColourIsRefused) {
    try {
        QKStyle::newText(Table::make({{"style", Table::make({{"size", 10}})}}));
        FAIL();
    } catch (const Error& e) {
        // Only the start of the message is compared; the full message is printed if the check
        // fails.
        EXPECT_EQ(e.message().rfind("ERROR : QKStyle : newText - the text style has no color", 0), 0u) << e.message();
    }
}

TEST_F(StyleTextTest, AShadowStyleGivesCopiesBehindTheTextInTheShadowColour) {
    const TablePtr style = textStyle(20);
    // The shadow's look is a complete text style of its own, nested in the main style, and the
    // offset stands beside it.
    style->set("shadowStyle", textStyle(20, colour(0, 0, 0, 0.5)));
    style->set("shadowOffset", Table::make({{"x", 1}, {"y", 1}}));
    auto text = std::dynamic_pointer_cast<ShadowText>(
        QKStyle::newText(Table::make({{"label", "Go"}, {"style", style}, {"x", 50}})));
    ASSERT_TRUE(text);
    ASSERT_EQ(text->textShadows().size(), 1u);
    // child() counts from 1, so child(numChildren()) is the last one. The main text has to be last
    // to be drawn over its shadows.
    EXPECT_EQ(text->child(text->numChildren()), text->main());
    // The offset is checked as a difference, since the shadow and the main text are both placed
    // inside a group. The x of 50 given by the caller belongs to that group.
    EXPECT_EQ(text->shadow()->x() - text->main()->x(), 1);
    EXPECT_EQ(text->shadow()->y() - text->main()->y(), 1);
    EXPECT_EQ(text->shadow()->fill().color, (Color{0, 0, 0, 0.5}));
    EXPECT_EQ(text->main()->fill().color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(text->x(), 50);

    // A list of offsets makes one shadow for each entry. It is given in the options here, while
    // the style still holds its single offset, so two shadows also show that the option wins.
    const TablePtr two = Table::list({Table::make({{"x", 1}, {"y", 1}}), Table::make({{"x", 2}, {"y", 2}})});
    auto twice = std::dynamic_pointer_cast<ShadowText>(
        QKStyle::newText(Table::make({{"label", "Go"}, {"style", style}, {"shadowOffset", two}})));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->textShadows().size(), 2u);
}

TEST_F(StyleTextTest, AShadowIdThatNamesNothingWarnsAndBuildsNoShadow) {
    // The capture has to exist before newText runs, or the warning would not be recorded.
    ScopedLogCapture log;
    const TablePtr style = textStyle(12);
    style->set("shadowStyle", 3);
    // No style is named in the call, so the text uses entry 1 of the sheet. Its shadow id 3 has no
    // entry, but a shadow is optional: the call warns and returns a plain text where a bad main
    // style would raise an error.
    const TablePtr sheet = Table::make({{"text", Table::make({{1, style}})}});
    auto made = QKStyle::newText(Table::make({{"label", "a"}, {"styleSheet", sheet}}));
    EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(made));
    EXPECT_TRUE(log.contains("WARNING : QKStyle : newText (shadow) - Style Id 3 gave rise to non-table style nil"));
}

TEST_F(StyleTextTest, AShadowWithoutAnOffsetIsRefused) {
    const TablePtr style = textStyle(12);
    style->set("shadowStyle", textStyle(12));
    // The shadow style is valid, but neither the style nor the options hold a shadowOffset, so
    // there is nowhere to place the shadow and the call throws.
    EXPECT_THROW(QKStyle::newText(Table::make({{"label", "a"}, {"style", style}})), Error);
}

TEST_F(StyleTextTest, ALocalisedLabelShowsTheTranslationAndTheCallerKeepsTheKey) {
    const TablePtr options = Table::make({{"label", "moves_ok"}, {"localize", true}, {"style", textStyle(12)}});
    auto text = std::dynamic_pointer_cast<TextObject>(QKStyle::newText(options));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QKI18n::text("moves_ok"));
    // Without this check the one above would also hold if the lookup just handed the key back.
    EXPECT_NE(text->text(), "moves_ok");
    // The translation goes to the text object only. If it were written into the options, a second
    // call with the same table would look up the translated text as a key.
    EXPECT_EQ(options->get("label"), Value("moves_ok"));
    // An empty label stays empty even when localisation is asked for.
    auto empty = std::dynamic_pointer_cast<TextObject>(
        QKStyle::newText(Table::make({{"label", ""}, {"localize", true}, {"style", textStyle(12)}})));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), "");
}

TEST_F(StyleTextTest, TheDefaultsAreFilledIntoTheCallersOptionsTheAlignmentOnlyByNewText) {
    const TablePtr shadowed = textStyle(20);
    shadowed->set("shadowStyle", textStyle(20, colour(0, 0, 0, 0.5)));
    shadowed->set("shadowOffset", Table::make({{"x", 1}, {"y", 1}}));
    struct Case {
        const char* label;
        // Holds the factory under test, so one loop can compare newText with newMultilineText.
        std::function<DisplayObjectPtr(const TablePtr&)> make;
        TablePtr style;
        Value localize;
        Value align;  // what the options hold afterwards
    };
    // Value() is nil. As localize it leaves the option unset, and as align it means that the
    // factory wrote no alignment, which is expected only of the multiline text.
    const std::vector<Case> cases = {
        {"a plain text", QKStyle::newText, textStyle(12), Value(), Value("left")},
        {"a shadow text", QKStyle::newText, shadowed, Value(), Value("left")},
        {"a localised text", QKStyle::newText, textStyle(12), Value(true), Value("left")},
        {"a multiline text has no default alignment", QKStyle::newMultilineText, textStyle(12), Value(), Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // New options for each case, since values filled in by an earlier call would hide a
        // default that is not written.
        const TablePtr options = Table::make({{"label", "moves_ok"}, {"style", c.style}, {"localize", c.localize}});
        ASSERT_TRUE(c.make(options));
        EXPECT_EQ(options->get("align"), c.align);
        EXPECT_EQ(options->get("x"), Value(0));
        EXPECT_EQ(options->get("anchorY"), Value(0.5));
    }
    // An alignment given by the caller must not be overwritten by the default "left", neither in
    // the text nor in the table.
    const TablePtr given = Table::make({{"label", "Hi"}, {"style", textStyle(12)}, {"align", "right"}});
    auto text = std::dynamic_pointer_cast<TextObject>(QKStyle::newText(given));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->align(), TextAlign::Right);
    EXPECT_EQ(given->get("align"), Value("right"));
}

TEST_F(StyleTextTest, MultilineAndAlignedTextsGoThroughThePrimitives) {
    auto multi = std::dynamic_pointer_cast<TextObject>(QKStyle::newMultilineText(
        Table::make({{"label", "a b c"}, {"style", textStyle(12)}, {"align", "center"}, {"x", 5}})));
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->align(), TextAlign::Center);
    EXPECT_EQ(multi->x(), 5);
    auto aligned = std::dynamic_pointer_cast<TextObject>(
        QKStyle::newAlignedText(Table::make({{"label", "a"}, {"style", textStyle(12)}, {"width", 80}})));
    ASSERT_TRUE(aligned);
    // The width becomes the wrap width, and with no height given the box height stays 0.
    EXPECT_EQ(aligned->wrapWidth(), 80);
    EXPECT_EQ(aligned->boxHeight(), 0);
}

TEST_F(StyleTextTest, AnUpdatableTextCounts) {
    // The timer is tied to the fixture's loop before a counting text is made.
    QKTimer::load(loop);
    auto made = QKStyle::newUpdatableText(Table::make({{"value", 5}, {"style", textStyle(12)}, {"x", 9}}));
    auto text = std::dynamic_pointer_cast<TextObject>(made);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "5");
    EXPECT_EQ(text->x(), 9);
    // The counter is found through the display object itself, so the caller needs no separate
    // handle. Setting it to 8 changes the text at once, without a turn of the loop in between.
    ASSERT_TRUE(QKText::counterOf(made));
    QKText::counterOf(made)->setValue(8);
    EXPECT_EQ(text->text(), "8");
    // The format is applied to the number in printf style: "%03d" pads 5 to "005".
    auto padded = std::dynamic_pointer_cast<TextObject>(
        QKStyle::newUpdatableText(Table::make({{"value", 5}, {"stringFormat", "%03d"}, {"style", textStyle(12)}})));
    EXPECT_EQ(padded->text(), "005");
}

TEST_F(StyleTextTest, LineSpacedTextsSplitLinesAndNeverRemoveThem) {
    // The empty line between the two line feeds gives no line object, so "a\n\nb" makes two lines
    // and "b" follows directly at y 20, the default spacing.
    auto block = QKStyle::newLineSpacedText(Table::make({{"label", "a\n\nb"}, {"style", textStyle(12)}}));
    ASSERT_EQ(block->lines().size(), 2u);
    // Reads the list again on each call, so lines added later in the test can be reached as well.
    // The index counts from 0.
    auto line = [&](int i) { return std::dynamic_pointer_cast<TextObject>(block->lines()[i]); };
    EXPECT_EQ(line(0)->text(), "a");
    EXPECT_EQ(line(0)->y(), 0);
    EXPECT_EQ(line(1)->text(), "b");
    EXPECT_EQ(line(1)->y(), 20);
    // A shorter text hides the second line and keeps its object, so the size stays 2. The next,
    // longer text uses that object again and has to make it visible.
    block->setText(std::string("c"));
    EXPECT_EQ(line(0)->text(), "c");
    EXPECT_FALSE(line(1)->isVisible());
    EXPECT_EQ(block->lines().size(), 2u);
    // "\r\n" counts as one line break, and no carriage return stays at the end of the first line
    // or the start of the second.
    block->setText(std::string("x\r\ny"));
    EXPECT_EQ(line(1)->text(), "y");
    EXPECT_TRUE(line(1)->isVisible());
    // A line number beyond the end adds a single line after the last one. With two lines there,
    // number 5 makes the third, placed at 2 * 20 = 40.
    block->setLineText(5, "z");
    ASSERT_EQ(block->lines().size(), 3u) << "a third line, not a fifth";
    EXPECT_EQ(line(2)->y(), 40);
    // The colour also has to reach the line that was added after the block was built.
    block->setFillColor(1, 0, 0);
    EXPECT_EQ(line(2)->fill().color, (Color{1, 0, 0, 1}));
    auto empty = QKStyle::newLineSpacedText(Table::make({{"style", textStyle(12)}}));
    EXPECT_TRUE(empty->lines().empty());
}

TEST_F(StyleTextTest, SnapshotOfStyledTexts) {
    // A rectangle of the full screen size, made first so that it lies behind the texts.
    auto table = display::newRect(160, 240, 320, 480);
    table->setFillColor(0.05, 0.36, 0.18);
    const TablePtr title = textStyle(30, colour(1, 0.9, 0.3));
    title->set("shadowStyle", textStyle(30, colour(0, 0, 0, 0.6)));
    title->set("shadowOffset", Table::make({{"x", 2}, {"y", 2}}));
    // The returned texts are not kept or inserted here, unlike the panels in the other snapshots,
    // so the picture relies on newText having put them on the stage.
    QKStyle::newText(Table::make({{"label", "FreeCell"}, {"style", title}, {"x", 160}, {"y", 60}}));
    // Anchor 0 at x 20 and anchor 1 at x 300 put the outer edges of these two texts 20 in from
    // either side of the 320 wide screen, whatever the length of the words.
    QKStyle::newText(Table::make({{"label", "left"}, {"style", textStyle(18)}, {"x", 20}, {"y", 140}, {"anchorX", 0}}));
    QKStyle::newText(
        Table::make({{"label", "right"}, {"style", textStyle(18)}, {"x", 300}, {"y", 180}, {"anchorX", 1}}));
    QKStyle::newText(Table::make({{"label", "a centred block of text wrapped to a width"},
                                  {"style", textStyle(16, colour(0.8, 0.9, 1))},
                                  {"width", 200},
                                  {"align", "center"},
                                  {"x", 160},
                                  {"y", 260}}));
    // The block is moved as a whole after it is built; its two lines keep their own spacing of 24
    // inside it.
    QKStyle::newLineSpacedText(
        Table::make({{"label", "Score 120\nMoves 34"}, {"style", textStyle(14)}, {"lineSpacing", 24}}))
        ->setPosition(160, 380);
    testing_support::expectSnapshot("qkstyle-texts");
}

}  // namespace
}  // namespace qk
