/*
 * Follows text objects from layout through drawing to creation. Sizes are compared with what the
 * shared Fonts registry measures, while pixels, tints and destinations come from the draws a
 * BitmapCanvas records. The fixture sets up both things a text depends on, a registry and a
 * current stage, so texts made without a parent land on that stage. The creation tests cover
 * options tables, positional arguments and replaced constructors, and the last one watches
 * displayRevision to see which setters count as a change.
 */
#include "platform/display/TextObject.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/ImageTestSupport.hpp"
#include "platform/display/Images.hpp"

namespace qk {
namespace {

using test::expectBounds;

// Texts use a registry of their own over the shipped fonts, so that warnings said once by another
// test do not hide ones this test expects.
class TextTest : public ::testing::Test {
protected:
    // The registry is shared state beyond the fixture, so it is set for each test and cleared by
    // the destructor. It must be in place before the first text is measured.
    TextTest() { Fonts::setShared(std::make_shared<Fonts>(std::filesystem::path(QK_RESOURCE_DIR) / "fonts")); }
    ~TextTest() override { Fonts::setShared(nullptr); }

    // A width of 0 means no wrapping: the text is as wide as its longest line. The size is fixed
    // at 16 so that tests can measure against a known value.
    static TextOptions options(std::string text, double width = 0, TextAlign align = TextAlign::Left) {
        TextOptions o;
        o.text = std::move(text);
        o.width = width;
        o.align = align;
        o.fontSize = 16;
        return o;
    }

    // At scale 1 a content unit is one bitmap pixel, so bitmap sizes can be compared directly with
    // layout sizes.
    test::ScaledStage stage{1};
};

TEST_F(TextTest, SingleLineTextIsAsLargeAsItsLineAndCentredOnItsPosition) {
    auto text = display::newText(nullptr, "Score", 100, 40, Fonts::kSystemFont, 20);
    // No parent was given, so the text went to the current stage, which the fixture's ScaledStage
    // supplies.
    EXPECT_EQ(text->parent(), &stage.stage());
    const double w = Fonts::shared().measure(Fonts::kSystemFont, 20, "Score");
    // Guards the comparison below, which would also hold if both widths were 0.
    EXPECT_GT(w, 30);
    EXPECT_DOUBLE_EQ(text->width(), w);
    EXPECT_DOUBLE_EQ(text->height(), text->layout().lineHeight);
    EXPECT_EQ(text->lineCount(), 1);
    expectBounds(text->contentBounds(),
                 Bounds{100 - w / 2, 40 - text->height() / 2, 100 + w / 2, 40 + text->height() / 2});

    // With both anchors at 0 the position is the top left corner, so the box extends right and
    // down from (100, 40) instead of lying around it.
    text->setAnchorX(0);
    text->setAnchorY(0);
    expectBounds(text->contentBounds(), Bounds{100, 40, 100 + w, 40 + text->height()});
}

TEST_F(TextTest, SettingTheTextLaysItOutAgain) {
    auto text = display::newText(nullptr, options("One"));
    const double narrow = text->width();
    text->setText("One, two and three");
    EXPECT_GT(text->width(), narrow);
    EXPECT_GT(text->contentWidth(), narrow);
    // A number is accepted and turned into its plain decimal text, and reading the property back
    // gives the string, not the number.
    text->setProperty("text", 12345);
    EXPECT_EQ(text->text(), "12345");
    EXPECT_EQ(text->getProperty("text"), Value("12345"));
    // The property is called "size" but sets fontSize, and the new width must match a fresh
    // measurement at 32.
    text->setProperty("size", 32);
    EXPECT_DOUBLE_EQ(text->fontSize(), 32);
    EXPECT_DOUBLE_EQ(text->width(), Fonts::shared().measure(Fonts::kSystemFont, 32, "12345"));
    // Line breaks in the string split lines even when no width asks for wrapping.
    text->setText("a\nb\nc");
    EXPECT_EQ(text->lineCount(), 3);
}

TEST_F(TextTest, WrappedTextIsAsWideAsAskedAndAlignsItsLines) {
    for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        SCOPED_TRACE(std::string(textAlignName(align)));
        auto text = display::newText(nullptr, options("Are you sure you want to start a new game?", 120, align));
        // The box keeps the width asked for, even where the lines inside it are shorter. The
        // alignments need that spare room to differ.
        EXPECT_DOUBLE_EQ(text->width(), 120);
        EXPECT_GE(text->lineCount(), 3);
        EXPECT_DOUBLE_EQ(text->height(), text->lineCount() * text->layout().lineHeight);
        for (const TextLine& line : text->layout().lines) EXPECT_LE(line.width, 120);

        test::BitmapCanvas canvas;
        text->draw(canvas, DrawState{});
        // All lines are rendered into one bitmap, which is why the ink of each line is looked for
        // in its own band of rows below.
        ASSERT_EQ(canvas.draws.size(), 1u);
        const Bitmap& b = *canvas.draws[0].bitmap;
        EXPECT_EQ(b.width(), 120);
        // Every line's ink sits where its alignment puts it.
        const int lineHeight = static_cast<int>(std::lround(text->layout().lineHeight));
        for (int i = 0; i < text->lineCount(); ++i) {
            // Starting at 120 and -1, a line without ink leaves `first` greater than `last`, and
            // the assertion after the scan catches it.
            int first = b.width(), last = -1;
            for (int y = i * lineHeight; y < std::min(b.height(), (i + 1) * lineHeight); ++y) {
                for (int x = 0; x < b.width(); ++x) {
                    // Fainter pixels are ignored so that soft glyph edges do not widen the
                    // measured ink.
                    if (b.alphaAt(x, y) > 0.2) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
                }
            }
            ASSERT_LE(first, last) << "line " << i;
            const double lineWidth = text->layout().lines[static_cast<std::size_t>(i)].width;
            if (align == TextAlign::Left) {
                // Glyphs need not fill their advance right to the edge, so each alignment is
                // checked with a few pixels to spare.
                EXPECT_LE(first, 2);
            }
            if (align == TextAlign::Right) {
                EXPECT_GE(last, 120 - 3);
            }
            if (align == TextAlign::Center) {
                // `last` is the final inked pixel, hence the + 1: ink on pixels 40 to 79 is
                // centred on (40 + 79 + 1) / 2 = 60.
                EXPECT_NEAR((first + last + 1) / 2.0, 60, 2.5);
            }
            EXPECT_NEAR(last - first + 1, lineWidth, 4);
        }
    }
}

TEST_F(TextTest, ABoxHeightCutsTheTextOff) {
    TextOptions o = options("one two three four five six seven eight nine ten", 40);
    o.height = 25;
    auto text = display::newText(nullptr, o);
    EXPECT_DOUBLE_EQ(text->height(), 25);
    // Makes sure the lines really need more than 25 units; otherwise nothing would be cut and the
    // test would prove nothing.
    EXPECT_GT(text->lineCount() * text->layout().lineHeight, 25);
    test::BitmapCanvas canvas;
    text->draw(canvas, DrawState{});
    ASSERT_EQ(canvas.draws.size(), 1u);
    // The bitmap is cut as well, so no rows are rendered below the box.
    EXPECT_EQ(canvas.draws[0].bitmap->height(), 25);
}

TEST_F(TextTest, TextsRenderAtThePixelScaleOfTheirScreen) {
    for (double scale : {1.0, 2.0, 4.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // This stage takes over from the fixture's as the current one, so the parentless text
        // below is inserted here.
        test::ScaledStage scaled(scale);
        auto text = display::newText(nullptr, options("Sharp at any scale"));
        test::BitmapCanvas canvas;
        // Drawing starts from the stage and not from the text, so the text is rendered as part of
        // its screen.
        scaled.stage().draw(canvas, DrawState{});
        ASSERT_EQ(canvas.draws.size(), 1u);
        const auto& d = canvas.draws[0];
        // The small subtraction keeps rounding noise from adding a pixel: a product of
        // 100.0000000001 should give 100, not 101.
        EXPECT_EQ(d.bitmap->width(), static_cast<int>(std::ceil(text->width() * scale - 1e-6)));
        EXPECT_EQ(d.bitmap->height(), static_cast<int>(std::ceil(text->height() * scale - 1e-6)));
        // One bitmap pixel per screen pixel.
        EXPECT_NEAR((d.dest.xMax - d.dest.xMin) * scale, d.bitmap->width(), 1e-6);
        // The box stays about the same in content units whatever the scale.
        EXPECT_NEAR(text->width(), Fonts::shared().measure(Fonts::kSystemFont, 16, "Sharp at any scale"), 4);
    }
}

TEST_F(TextTest, TheFillColourTintsTheText) {
    auto text = display::newText(nullptr, options("Red"));
    text->setTextColor(1, 0, 0);
    test::BitmapCanvas canvas;
    text->draw(canvas, DrawState{});
    ASSERT_EQ(canvas.draws.size(), 1u);
    // The colour travels with the draw call and is not baked into the bitmap.
    EXPECT_EQ(canvas.draws[0].tint, (Color{1, 0, 0, 1}));
    // The glyphs are white, so the tint is the colour seen.
    const Bitmap& b = *canvas.draws[0].bitmap;
    bool ink = false;
    for (int y = 0; y < b.height() && !ink; ++y) {
        for (int x = 0; x < b.width() && !ink; ++x) {
            // Only nearly solid pixels are judged. The loops stop at the first one, as one sample
            // is enough.
            if (b.alphaAt(x, y) > 0.9) {
                ink = true;
                EXPECT_EQ(b.pixel(x, y).r, 1);
                EXPECT_EQ(b.pixel(x, y).g, 1);
            }
        }
    }
    // Without a solid pixel the colour checks above would never have run, so finding none must
    // fail the test.
    EXPECT_TRUE(ink);
}

TEST_F(TextTest, AnUnknownFontFallsBackToTheSystemFontWithOneWarning) {
    // The capture has to start before the first text is made, because that is when the warning is
    // given.
    ScopedLogCapture log;
    TextOptions o = options("Fallback");
    o.font = "gothcd-missing";
    auto first = display::newText(nullptr, o);
    // A second text with the same missing font must fall back in silence, which is why exactly one
    // line is expected in the log.
    auto second = display::newText(nullptr, o);
    EXPECT_DOUBLE_EQ(first->width(), second->width());
    auto system = display::newText(nullptr, options("Fallback"));
    EXPECT_DOUBLE_EQ(first->width(), system->width());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.contains("gothcd-missing"));
}

TEST_F(TextTest, EmptyTextHasNoWidthAndDrawsNothing) {
    auto text = display::newText(nullptr, options(""));
    EXPECT_DOUBLE_EQ(text->width(), 0);
    // An empty text still has a height, although it has no width and causes no draw at all.
    EXPECT_GT(text->height(), 0);
    test::BitmapCanvas canvas;
    text->draw(canvas, DrawState{});
    EXPECT_TRUE(canvas.draws.empty());
}

TEST_F(TextTest, AReplacedTextConstructorAnswersForTheGuardsLife) {
    // A plain group serves as the marker: getting this very object back shows that the replacement
    // answered and not the platform.
    auto made = display::newGroup();
    {
        display::ScopedTextConstructor outer([&](const TablePtr&) -> DisplayObjectPtr { return made; });
        EXPECT_EQ(display::newText(Table::make({{"text", "a"}})), made);
        // The platform's own stays reachable under the replacement.
        auto own = display::platformNewText(Table::make({{"text", "own"}}));
        EXPECT_EQ(own->text(), "own");
        {
            // The replacement calls platformNewText because newText would lead straight back to
            // the replacement itself.
            display::ScopedTextConstructor inner(
                [](const TablePtr& o) -> DisplayObjectPtr { return display::platformNewText(o); });
            auto text = std::dynamic_pointer_cast<TextObject>(display::newText(Table::make({{"text", "in"}})));
            ASSERT_TRUE(text);
            EXPECT_EQ(text->text(), "in");
        }
        // When the inner guard goes, the outer replacement is in force again, not the platform's
        // constructor. Guards must therefore end in the reverse order of their creation, as nested
        // scopes make them.
        EXPECT_EQ(display::newText(Table::make({{"text", "b"}})), made);
    }
    auto text = std::dynamic_pointer_cast<TextObject>(display::newText(Table::make({{"text", "after"}})));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "after");
}

TEST_F(TextTest, PositionalArgumentsBecomeTheOptionsOfTheReplacedConstructor) {
    auto group = display::newGroup();
    const Value parent(group);
    auto given = Table::make({{"text", "as is"}});
    struct Case {
        const char* label;
        Values arguments;
        std::vector<std::pair<const char*, Value>> options;
    };
    // What follows x and y is told apart by type: a string is the font, one number before it is
    // the width, and two are width and height. So (80, "f") gives width and font, while (80, 40,
    // "f", 9) gives all four.
    for (const Case& c : std::vector<Case>{
             {"the options table itself", {Value(given)}, {{"text", Value("as is")}}},
             {"text and place", {Value("hi"), Value(1), Value(2)}, {{"text", Value("hi")}, {"x", 1}, {"y", 2}}},
             {"a parent first",
              {parent, Value("hi"), Value(1), Value(2), Value("f"), Value(9)},
              {{"parent", parent}, {"text", Value("hi")}, {"x", 1}, {"y", 2}, {"font", Value("f")}, {"fontSize", 9}}},
             {"a width",
              {Value("hi"), Value(1), Value(2), Value(80), Value("f")},
              {{"text", Value("hi")}, {"x", 1}, {"y", 2}, {"width", 80}, {"font", Value("f")}}},
             {"a width and a height",
              {parent, Value("hi"), Value(1), Value(2), Value(80), Value(40), Value("f"), Value(9)},
              {{"parent", parent},
               {"text", Value("hi")},
               {"x", 1},
               {"y", 2},
               {"width", 80},
               {"height", 40},
               {"font", Value("f")},
               {"fontSize", 9}}},
         }) {
        SCOPED_TRACE(c.label);
        std::vector<TablePtr> seen;
        // The guard lives for one round of the loop, so each case records into its own `seen` and
        // the platform's constructor is back once the loop is done.
        display::ScopedTextConstructor replaced([&](const TablePtr& o) -> DisplayObjectPtr {
            seen.push_back(o);
            return display::newGroup();
        });
        EXPECT_TRUE(display::newText(c.arguments));
        ASSERT_EQ(seen.size(), 1u);
        auto expected = Table::make();
        // Only the options a case names go into the expected table, so arguments that were not
        // passed must not appear with made-up values.
        for (const auto& [k, v] : c.options) expected->set(k, v);
        EXPECT_TRUE(deepEqual(Value(seen[0]), Value(expected))) << Value(seen[0]).toString();
    }
    // Without a replacement the platform makes the text, in its parent.
    auto text =
        std::dynamic_pointer_cast<TextObject>(display::newText(Values{parent, Value("own"), Value(3), Value(4)}));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->parent(), group.get());
    EXPECT_EQ(text->text(), "own");
    EXPECT_DOUBLE_EQ(text->x(), 3);
}

TEST_F(TextTest, OptionsTablesMakeTexts) {
    auto group = display::newGroup();
    // The options are deliberately mixed in type: the text is a number and must come out as "42",
    // while the alignment is given by name.
    auto text = display::platformNewText(Table::make({{"parent", Value(group)},
                                                      {"text", 42},
                                                      {"x", 5},
                                                      {"y", 6},
                                                      {"font", Value(Fonts::systemFontBold())},
                                                      {"fontSize", 20},
                                                      {"width", 200},
                                                      {"align", "center"}}));
    EXPECT_EQ(text->parent(), group.get());
    EXPECT_EQ(text->text(), "42");
    EXPECT_DOUBLE_EQ(text->x(), 5);
    EXPECT_DOUBLE_EQ(text->y(), 6);
    EXPECT_EQ(text->font(), Fonts::kSystemFontBold);
    EXPECT_DOUBLE_EQ(text->fontSize(), 20);
    EXPECT_DOUBLE_EQ(text->width(), 200);
    EXPECT_EQ(text->align(), TextAlign::Center);

    // A missing or zero size is the default size.
    auto plain = display::platformNewText(Table::make({{"text", "x"}, {"fontSize", 0}}));
    EXPECT_DOUBLE_EQ(plain->fontSize(), Fonts::kDefaultFontSize);
    EXPECT_EQ(plain->parent(), &stage.stage());

    struct Case {
        TablePtr options;
        const char* says;
    };
    // Each table has one bad option, and the message must name the option or the value at fault.
    // Conversion is not symmetric: a number will do for a text, but the string "5" is refused for
    // `x`, and so is a table for `text`.
    for (const Case& c :
         {Case{Table::make({{"align", "middle"}}), "\"middle\""}, Case{Table::make({{"x", "5"}}), "`x`"},
          Case{Table::make({{"font", 3}}), "font"}, Case{Table::make({{"parent", 3}}), "parent"},
          Case{Table::make({{"text", Value(Table::make())}}), "`text`"}}) {
        try {
            display::newText(c.options);
            // Reached only when no exception came, so an option accepted by mistake fails the
            // test.
            ADD_FAILURE() << "accepted; expected " << c.says;
        } catch (const Error& e) {
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
    }
}

TEST_F(TextTest, EmbossedTextDrawsALightAndADarkCopyUnderTheText) {
    auto text = display::newEmbossedText(nullptr, options("Embossed"));
    text->setPosition(50, 50);
    text->setFillColor(0.2, 0.4, 0.6, 0.5);
    // The two colours use both accepted forms: named channels, where the missing alpha counts as
    // 1, and a plain list of four numbers.
    text->setEmbossColor(Table::make({{"highlight", Value(Table::make({{"r", 1}, {"g", 1}, {"b", 0.9}}))},
                                      {"shadow", Value(Table::list({0.1, 0.1, 0.1, 0.8}))}}));
    test::BitmapCanvas canvas;
    text->draw(canvas, DrawState{});
    // The order of the draws is the stacking order: highlight, shadow, then the text on top of
    // both.
    ASSERT_EQ(canvas.draws.size(), 3u);
    const Bounds main = canvas.draws[2].dest;
    const auto shifted = [](Bounds b, double d) { return Bounds{b.xMin + d, b.yMin + d, b.xMax + d, b.yMax + d}; };
    // The highlight sits one unit right and down of the text, and the shadow one unit left and up.
    expectBounds(canvas.draws[0].dest, shifted(main, 1));
    expectBounds(canvas.draws[1].dest, shifted(main, -1));
    // The alpha of the fill scales that of the copies: 1 * 0.5 = 0.5 for the highlight and 0.8 *
    // 0.5 = 0.4 for the shadow.
    EXPECT_EQ(canvas.draws[0].tint, (Color{1, 1, 0.9, 0.5}));
    EXPECT_EQ(canvas.draws[1].tint, (Color{0.1, 0.1, 0.1, 0.4}));
    EXPECT_EQ(canvas.draws[2].tint, (Color{0.2, 0.4, 0.6, 0.5}));
    // All three draws share a single bitmap, so embossing costs more draws but no further
    // rendering of glyphs.
    EXPECT_EQ(canvas.draws[0].bitmap, canvas.draws[2].bitmap);
    // The copies decorate; the box is the text's.
    auto plain = display::newText(nullptr, options("Embossed"));
    EXPECT_DOUBLE_EQ(text->width(), plain->width());
    EXPECT_THROW(text->setEmbossColor(Table::make({{"shadow", "black"}})), Error);
}

// A clock sets its text on every tick: only a text that reads differently may cost a redraw, and
// the look given again (font, size, alignment, emboss colours) is no change either.
TEST_F(TextTest, OnlyATextThatReadsDifferentlyChangesTheDisplay) {
    // The text is in no stage, yet its setters must move the revision, which is a global count and
    // not kept per object.
    auto text = std::make_shared<EmbossedText>(options("0:00"));
    struct Step {
        const char* name;
        std::function<void()> change;
        bool bumps;
    };
    // The steps run in this order on one object and build on each other: "same size" expects the
    // 16 from the options, and "same text" holds only before "0:01" is set. Moving a step can turn
    // its expected answer around.
    const std::vector<Step> steps = {
        {"same text", [&] { text->setText("0:00"); }, false},
        {"same text as a property", [&] { text->setProperty("text", Value("0:00")); }, false},
        {"new text", [&] { text->setText("0:01"); }, true},
        {"same font", [&] { text->setFont(text->font()); }, false},
        {"same size", [&] { text->setFontSize(16); }, false},
        {"new size", [&] { text->setFontSize(18); }, true},
        {"same alignment", [&] { text->setAlign(TextAlign::Left); }, false},
        {"new alignment", [&] { text->setAlign(TextAlign::Right); }, true},
        {"same emboss", [&] { text->setEmbossColor(EmbossColors{}); }, false},
        {"new emboss",
         [&] {
             text->setEmbossColor(EmbossColors{Color{1, 0, 0, 1}, Color{0, 0, 0, 1}});
         },
         true},
    };
    for (const auto& s : steps) {
        // Read again before each step, so that earlier changes do not count. Only a difference
        // matters, not how far the revision moved.
        const auto before = displayRevision();
        s.change();
        EXPECT_EQ(displayRevision() != before, s.bumps) << s.name;
    }
    // Confirms that the steps expected to count really took effect and did not just move the
    // revision.
    EXPECT_EQ(text->text(), "0:01");
    EXPECT_EQ(text->fontSize(), 18);
    EXPECT_EQ(text->align(), TextAlign::Right);
}

}  // namespace
}  // namespace qk
