/*
 * Checks the bitmap font code from a single parsed line up to laid-out text, using a small fixture
 * font whose metrics give the expected numbers. The line parser is tested on plain strings, while
 * the layout tests run inside an engine that reads the fixture directory, mostly at scale 1 so
 * that positions read directly as font units. Glyph checks flatten a line through its words into
 * images with positions relative to that line. The last test feeds altered copies of the fixture
 * file to the parser and checks limits instead of exact results.
 */
#include "qklibrary/ExternalLibraries/bmf.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/FuzzInput.hpp"
#include "../KernelTestSupport.hpp"
#include "platform/Error.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/ImageObject.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;

// Only the resource directory is replaced, so the relative file name and folder given to the font
// loader resolve among the fixtures.
EngineOptions fixtureEngine() {
    EngineOptions options = testing_support::kernelEngineOptions();
    options.resourceDir = QK_FIXTURE_DIR;
    return options;
}

class BmfTest : public ::testing::Test {
protected:
    // Has to stay above the font: members are built in declaration order, so the engine exists
    // when the font is loaded, and they are destroyed in reverse, so the font goes first.
    Engine engine{fixtureEngine()};
    bmf::FontPtr font = bmf::load("mini.fnt", "fonts/");

    // A string in the fixture font at size base + 1 (scale 1).
    bmf::BitmapStringPtr string(const std::string& text, TablePtr extra = nullptr) {
        // A table passed by the caller is filled in directly, not copied, and its text and
        // fontSize entries are overwritten. Further options such as width, align or
        // colorForCharacter pass through untouched.
        TablePtr options = extra ? extra : Table::make();
        options->set("text", text);
        options->set("fontSize", 11);
        return bmf::newString(font, options);
    }
    // The image is kept beside its position so that a test can also read the glyph's scale or fill
    // colour.
    struct Glyph {
        double x;  // in its line
        double y;
        DisplayObjectPtr image;
    };
    // The glyphs of a line, in order.
    static std::vector<Glyph> glyphs(const GroupPtr& line) {
        std::vector<Glyph> out;
        // Children count from 1 and the first one is not a word, so the walk starts at 2 and an
        // empty line yields no glyphs. Each later child has to be a Group, because the cast result
        // is used at once.
        for (int w = 2; w <= line->numChildren(); ++w) {
            auto word = std::dynamic_pointer_cast<Group>(line->child(w));
            // Where the glyph is drawn, in its line: words anchor their glyphs at their top left.
            // (the top-left corner of its drawn image, from the line's origin; the strings are unscaled).
            const Point origin = line->localToContent({0, 0});
            for (const auto& g : word->children()) {
                const Bounds b = g->contentBounds();
                out.push_back({b.xMin - origin.x, b.yMin - origin.y, g});
            }
        }
        return out;
    }
};

// Parsing stops quietly at the first thing that is not a pair and keeps what came before: in
// "base=10 junk lineHeight=12" only base survives. Values stay text, quotes are removed, and an
// empty line gives an empty tag instead of an error.
TEST(BmfParse, LinesGiveTheirTagAndPairs) {
    struct Case {
        const char* label;
        const char* line;
        const char* tag;
        bmf::Pairs pairs;
    };
    const std::vector<Case> cases = {
        {"a char line keeps every pair",
         "char id=65 x=2 y=3 width=10 height=12 xoffset=1 yoffset=4 xadvance=11 page=0 chnl=15",
         "char",
         {{"id", "65"},
          {"x", "2"},
          {"y", "3"},
          {"width", "10"},
          {"height", "12"},
          {"xoffset", "1"},
          {"yoffset", "4"},
          {"xadvance", "11"},
          {"page", "0"},
          {"chnl", "15"}}},
        {"a quoted value with a blank stays one value",
         "info face=\"Komika Title\" size=40",
         "info",
         {{"face", "Komika Title"}, {"size", "40"}}},
        {"an empty quoted value", "info charset=\"\" unicode=1", "info", {{"charset", ""}, {"unicode", "1"}}},
        {"a list joined by commas stays one value", "info padding=0,0,0,0", "info", {{"padding", "0,0,0,0"}}},
        {"the first token that is no pair ends the line",
         "common base=10 junk lineHeight=12",
         "common",
         {{"base", "10"}}},
        {"an unclosed quote ends the line", "page id=0 file=\"a.png", "page", {{"id", "0"}}},
        {"a key with a digit is no key", "char id=1 x2=3", "char", {{"id", "1"}}},
        {"an empty line", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bmf::Record r = bmf::parseLine(c.line);
        EXPECT_EQ(r.tag, c.tag);
        EXPECT_EQ(r.pairs, c.pairs);
    }
}

TEST_F(BmfTest, TheFixtureFontLoadsItsCharsFramesAndKernings) {
    ASSERT_TRUE(font);
    const auto& a = font->chars.at(65);
    EXPECT_EQ(a.size(), 11u);  // ten pairs and the letter
    EXPECT_EQ(a.at("letter"), "65");
    EXPECT_EQ(a.at("chnl"), "15");
    // Pages and frames are numbered from 1 here: the letter's frame 1 below is the front element
    // of the page's frames, with the rectangle from its char line.
    const bmf::Page& page = font->spritesheets.at(1);
    ASSERT_TRUE(page.sheet);
    EXPECT_EQ(page.frames.front().x, 2);
    EXPECT_EQ(page.frames.front().y, 3);
    EXPECT_EQ(page.frames.front().width, 10);
    EXPECT_EQ(page.frames.front().height, 12);
    EXPECT_EQ(font->sprites.at(65).page, 1);
    EXPECT_EQ(font->sprites.at(65).frame, 1);
    // The space is a char without a frame.
    EXPECT_TRUE(font->hasChar(32));
    // A char may thus be known to the font and still have no entry among the sprites, so knowing a
    // character does not mean there is an image to draw.
    EXPECT_EQ(font->sprites.count(32), 0u);
    // Kernings are looked up by the left character first, then the right one: 65 is A and 86 is V.
    // The reverse order is a different pair.
    EXPECT_EQ(font->kernings.at(65).at(86), -2);
    EXPECT_EQ(font->base, 10);
    EXPECT_EQ(font->outline, 2);
}

// With a pen advance of 12 for A, V lands at 12 - 2 = 10 in "AV". In "A V" the space advances 4
// and no kerning applies, giving 12 + 4 = 16. In "VA" the pen stands at 11 after V, and A's own
// xoffset of 1 puts it at 12.
TEST_F(BmfTest, GlyphsAdvanceByTheirScaledAdvanceAndKerning) {
    struct Case {
        const char* label;
        // Literals are split after a hex escape because the A that follows is itself a hex digit
        // and would be read as part of the escape.
        const char* text;
        std::vector<double> xs;
    };
    // A advances 11 + 2 * 0.5 = 12; AV is kerned by -2; a space breaks the pair.
    const std::vector<Case> cases = {
        {"AV kerned", "AV", {1, 10}},
        {"A V: the space becomes the previous character", "A V", {1, 16}},
        {"VA is no pair", "VA", {0, 12}},
        {"a missing character is skipped without advance",
         "A\xe2\x82\xac"
         "A",
         {1, 13}},
        {"an incomplete character is skipped",
         "A\xc3"
         "A",
         {1, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto s = string(c.text);
        ASSERT_EQ(s->lines().size(), 1u);
        std::vector<double> xs;
        for (const Glyph& g : glyphs(s->lines()[0])) xs.push_back(g.x);
        // Exact comparison works because at scale 1 each of these positions is a whole number.
        EXPECT_EQ(xs, c.xs);
    }
    // At the default size (the base) the scale is (10 - 1) / 10.
    auto small = bmf::newString(font, Table::make({{"text", "AV"}}));
    const auto g = glyphs(small->lines()[0]);
    ASSERT_EQ(g.size(), 2u);
    // V stands at 10 at scale 1, so both its position and its image shrink by the same factor,
    // which puts it at 9.
    EXPECT_DOUBLE_EQ(g[1].x, 0.9 * 10);
    EXPECT_DOUBLE_EQ(g[1].image->xScale(), 0.9);
}

TEST_F(BmfTest, EveryWordOfALineSharesTheBaseline) {
    // V reaches higher than a (yoffset 2 against 4): an a after a V and an a in a word of its own lie
    // at one height, their yoffset below the line's top, whatever the tallest glyph of their word.
    auto s = string("Va a");
    const auto g = glyphs(s->lines()[0]);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_DOUBLE_EQ(g[0].y, 2);
    EXPECT_DOUBLE_EQ(g[1].y, 4);
    EXPECT_DOUBLE_EQ(g[2].y, 4);
}

// Five A's measure 4 * 12 + 10 = 58, since the last glyph counts with its width of 10 and not its
// advance. A second such word would start after 5 * 12 + 4 = 64 and pass 100, so it wraps.
// Fourteen A's measure 166 and are cut after eight: 7 * 12 + 10 = 94 fits, a ninth would need 106.
TEST_F(BmfTest, WrapLineFeedsAndTheCutWord) {
    struct Case {
        const char* label;
        std::string text;
        double maxWidth;
        std::vector<std::size_t> glyphsPerLine;
    };
    const std::vector<Case> cases = {
        {"two words of 58 at width 100", "AAAAA AAAAA", 100, {5, 5}},
        {"they share a line without wrapping", "AAAAA AAAAA", 0, {10}},
        {"a word of 166 on an empty line is cut", std::string(14, 'A'), 100, {8, 6}},
        {"a line feed breaks without wrapping", "a\nb", 0, {1, 1}},
        {"two line feeds leave an empty line", "a\n\nb", 0, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto s = string(c.text, Table::make({{"width", c.maxWidth}}));
        std::vector<std::size_t> counts;
        for (const auto& line : s->lines()) {
            counts.push_back(glyphs(line).size());
            // A width of 0 means no wrapping, so there is no limit to compare with.
            if (c.maxWidth > 0) {
                EXPECT_LE(line->width(), c.maxWidth);
            }
        }
        EXPECT_EQ(counts, c.glyphsPerLine);
        for (std::size_t i = 0; i < s->lines().size(); ++i) {
            // Lines are 12 apart whatever they hold: in "a\n\nb" the empty line still takes its
            // place and b sits at 24.
            EXPECT_DOUBLE_EQ(s->lines()[i]->y(), 12.0 * static_cast<double>(i));
            // Even an empty line has the font's height.
            EXPECT_GE(s->lines()[i]->height(), 12);
        }
    }
}

// A character is addressed by the position of its last byte, counted from 1. In the two-byte
// example the first character answers to 2 and the following a to 3, while 1 matches nothing.
TEST_F(BmfTest, ColoursByBytePositionSurviveTheStringsColour) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    struct Case {
        const char* label;
        const char* text;
        double position;
        std::vector<Color> after;  // after setFillColor(blue)
    };
    const std::vector<Case> cases = {
        {"plain text: the b", "abc", 2, {blue, red, blue}},
        {"a two-byte first character is at 2",
         "\xc3\xa9"
         "a",
         2,
         {red, blue}},
        {"the character after it is at 3",
         "\xc3\xa9"
         "a",
         3,
         {blue, red}},
        {"the first byte of a two-byte character colours nothing",
         "\xc3\xa9"
         "a",
         1,
         {blue, blue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto colours = Table::make();
        colours->set(c.position, Value(Table::list({1, 0, 0, 1})));
        auto s = string(c.text, Table::make({{"colorForCharacter", Value(colours)}}));
        const auto g = glyphs(s->lines()[0]);
        ASSERT_EQ(g.size(), c.after.size());
        // Before the string gets a colour, glyphs without one of their own are white. Those are
        // the ones expected to turn blue later, so a single expected list serves both checks.
        for (std::size_t i = 0; i < g.size(); ++i)
            EXPECT_EQ(g[i].image->fill().color, c.after[i] == blue ? white : red);
        s->setFillColor(blue);
        for (std::size_t i = 0; i < g.size(); ++i) EXPECT_EQ(g[i].image->fill().color, c.after[i]);
    }
}

// The two lines differ in width, so each needs its own shift to end at 200. Line bounds are
// measured from the line's origin, hence the added x. Changing the alignment later has to move
// lines that are already laid out.
TEST_F(BmfTest, RightAlignmentPutsEveryLineAtTheBoxsRightEdge) {
    auto s = string("abc\nA", Table::make({{"width", 200}, {"align", "right"}}));
    ASSERT_EQ(s->lines().size(), 2u);
    for (const auto& line : s->lines()) EXPECT_DOUBLE_EQ(line->x() + line->localBounds().xMax, 200);
    EXPECT_DOUBLE_EQ(s->width(), 200);
    s->setAlign(bmf::Align::Left);
    for (const auto& line : s->lines()) EXPECT_DOUBLE_EQ(line->x() + line->localBounds().xMin, 0);
}

TEST_F(BmfTest, TheSameTextLaysNothingOut) {
    auto s = string("abc");
    // Holding this pointer keeps the old line alive, so a newly built line cannot reuse its
    // address and the identity checks below stay meaningful.
    const GroupPtr first = s->lines()[0];
    s->setText("abc");
    EXPECT_EQ(s->lines()[0], first);
    s->setText("ab");
    EXPECT_NE(s->lines()[0], first);
    EXPECT_EQ(glyphs(s->lines()[0]).size(), 2u);
}

// Damaged font files never crash the reader and never make it keep more than the file holds.
TEST(BmfFuzz, DamagedFontFilesAreReadOrRefused) {
    std::vector<std::string> lines;
    {
        std::ifstream in(fs::path(QK_FIXTURE_DIR) / "fonts" / "mini.fnt");
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty());
    std::string whole;
    for (const auto& l : lines) whole += l + "\n";
    test::FuzzInput input(23);
    for (int round = 0; round < 400; ++round) {
        std::string damaged = input.mutate(whole);
        if (input.chance(20))
            damaged += "page id=" + std::to_string(input.next() % 4000000000ULL) + " file=\"x.png\"\n";
        // The id is not limited here, so it can lie far beyond the last Unicode code point,
        // 0x10FFFF, which the check on the kept chars relies on.
        if (input.chance(20)) damaged += "char id=" + std::to_string(input.next()) + " page=0\n";
        std::vector<std::string> damagedLines;
        std::size_t start = 0;
        // The bound includes the size itself, so text ending in a line feed yields a final empty
        // line: "a\n" gives "a" and "". Taking a substring at exactly the size is valid and empty.
        while (start <= damaged.size()) {
            const std::size_t end = damaged.find('\n', start);
            damagedLines.push_back(damaged.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // Refusing the input with an Error or returning null both count as a proper answer; an
        // exception of another type still fails the test.
        try {
            auto font = bmf::parse(damagedLines);
            if (font) {
                EXPECT_LE(font->chars.size(), damagedLines.size());
                EXPECT_LE(font->spritesheets.size(), damagedLines.size());
                for (const auto& [code, pairs] : font->chars) EXPECT_LE(code, 0x10FFFFu);
            }
        } catch (const Error&) {
        }
    }
}

}  // namespace
}  // namespace qk
