/*
 * Exercises Fonts from names to pixels: a name is resolved to a face file, text is measured in
 * that face, a TextRequest becomes a TextLayout of lines, and render() turns the layout into a
 * bitmap or null. Some tests use the shipped fonts folder, the others a scratch folder the fixture
 * fills with the system faces. The map file is read when a Fonts object is built, so tests write
 * it first. Fallbacks show up as warnings, so a ScopedLogCapture is set up before the calls whose
 * warnings are counted.
 */
#include "platform/graphics/Fonts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/ImageTestSupport.hpp"

namespace qk {
namespace {

const std::filesystem::path kShippedFonts = std::filesystem::path(QK_RESOURCE_DIR) / "fonts";

// A fonts folder of its own: the two system faces, plus whatever a test writes into it.
class FontsTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so files added by one test are not seen by
    // the next. The member scratch is constructed before this body runs, so its folder exists when
    // the copies are made.
    FontsTest() {
        for (const char* file : {Fonts::kSystemFontFile, Fonts::kSystemFontBoldFile}) {
            std::filesystem::copy_file(kShippedFonts / file, scratch.dir() / file);
        }
    }
    // Affects only Fonts objects built afterwards, since the constructor reads the map.
    void writeMap(const std::string& json) { scratch.bytes(Fonts::kFontMapFile, json); }

    test::ScratchResources scratch;
};

// Columns of a rendered bitmap that hold ink.
std::pair<int, int> inkColumns(const Bitmap& b) {
    int first = b.width(), last = -1;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            // The threshold skips the faint pixels of smoothed edges, which would otherwise widen
            // the ink by a column or so.
            if (b.alphaAt(x, y) > 0.2) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

TEST_F(FontsTest, ShippedFolderHasTheSystemFacesAndAMap) {
    Fonts fonts(kShippedFonts);
    EXPECT_TRUE(fonts.isKnown(Fonts::kSystemFont));
    EXPECT_TRUE(fonts.isKnown(Fonts::kSystemFontBold));
    EXPECT_TRUE(std::filesystem::is_regular_file(fonts.fileFor(Fonts::kSystemFont)));
    EXPECT_TRUE(std::filesystem::is_regular_file(fonts.fileFor(Fonts::kSystemFontBold)));
    // The game's and the library's font names draw in the faces the map gives them, without a
    // warning (Helvetica's stand-in is the system font's face).
    ScopedLogCapture log;
    struct Mapped {
        const char* name;
        const char* file;
    };
    for (const Mapped& m :
         {Mapped{"gothcd", "texgyreadventor-bold.otf"}, Mapped{"helvetica", "texgyreheros-regular.otf"},
          Mapped{"HelveticaNeue-Light", "texgyreheros-regular.otf"}}) {
        EXPECT_TRUE(fonts.isKnown(m.name)) << m.name;
        EXPECT_EQ(fonts.fileFor(m.name), kShippedFonts / m.file) << m.name;
        EXPECT_GT(fonts.measure(m.name, 20, "FreeCell"), 0) << m.name;
    }
    // An unknown or unreadable font still measures above zero, in the fallback face, but it warns.
    // The empty log is what proves that the mapped faces themselves were used.
    EXPECT_EQ(log.lines().size(), 0u);
    // The bold face is a face of its own: the same text is wider in it.
    EXPECT_GT(fonts.measure(Fonts::kSystemFontBold, 20, "Bold words"),
              fonts.measure(Fonts::kSystemFont, 20, "Bold words"));
}

// The system faces stand in for a phone's: the texts the game sizes for a 320-unit screen fit the
// places it gives them at their resting size, measured as they are drawn (whole pixels at 1 and at
// 2 pixels per unit, the base and "-ipad" images). Each room is the width the text may take without
// leaving its place: the screen, a button's face inside its rounded ends, or the space up to the
// screen's edge or half-way to the neighbouring counter.
TEST_F(FontsTest, TheGamesTextsFitTheirPlacesInTheShippedFaces) {
    Fonts fonts(kShippedFonts);
    // The widths below mean something only for these two faces, so a change of system font fails
    // here first, with a clear cause.
    EXPECT_EQ(fonts.fileFor(Fonts::kSystemFont), kShippedFonts / "texgyreheros-regular.otf");
    EXPECT_EQ(fonts.fileFor(Fonts::kSystemFontBold), kShippedFonts / "texgyreheros-bold.otf");
    struct Case {
        const char* place;
        const char* font;
        double size;
        const char* text;
        double scale;  // the largest scale the text rests at
        double room;
    };
    // The counter rooms follow from the centres: Moves at 50 has 50 units to the left edge, so 100
    // in all; Score at 160 has (160 - 50) / 2 = 55 on each side, so 110; Time, 45 from the right
    // edge, has 90. If a counter moves in the game, its room here has to change with it.
    const Case cases[] = {
        {"end-of-game text at rest", Fonts::kSystemFontBold, 30, "Congratulations!", 1.0, 320},
        {"end-of-game text at the pulse's top", Fonts::kSystemFontBold, 30, "Congratulations!", 1.2, 320},
        {"HUD button label", Fonts::kSystemFont, 18, "Undo", 1, 52},
        {"HUD button label", Fonts::kSystemFont, 18, "Hint", 1, 52},
        {"HUD button label", Fonts::kSystemFont, 18, "New", 1, 52},
        {"HUD button label", Fonts::kSystemFont, 18, "Auto", 1, 52},
        {"moves title (centre 50)", "gothcd", 20, "Moves", 1, 100},
        {"score title (centre 160)", "gothcd", 20, "Score", 1, 110},
        {"time title (45 from the right)", "gothcd", 20, "Time", 1, 90},
        {"moves value", "gothcd", 15, "9999", 1, 100},
        {"score value", "gothcd", 15, "-99999", 1, 110},
        {"time value", "gothcd", 15, "100:00", 1, 90},
        {"popup message in the 250-unit box", "gothcd", 15, "No more moves left.", 1, 226},
        {"popup message in the 250-unit box", "gothcd", 15, "No more moves!", 1, 226},
        {"popup button label in its 110-unit frame", "gothcd", 15, "Undo", 1, 92},
        {"popup button label in its 110-unit frame", "gothcd", 15, "Give Up", 1, 92},
    };
    ScopedLogCapture log;
    for (const Case& c : cases) {
        // Glyph widths are rounded to whole pixels, so a text can come out slightly wider at one
        // density than at the other; both have to fit.
        for (double pixels : {1.0, 2.0}) {
            // The scale multiplies the finished width because the text is laid out once at its
            // font size and then enlarged. At the pulse's top, 1.2 * width <= 320 allows at most
            // about 266 units at rest.
            const double width = fonts.measure(c.font, c.size, c.text, pixels) * c.scale;
            EXPECT_GT(width, 0) << c.place << ": " << c.text;
            EXPECT_LE(width, c.room) << c.place << ": \"" << c.text << "\" at " << pixels << " px per unit";
        }
    }
    // A missing face would have been replaced with a warning, and the widths above would then
    // describe the wrong font.
    EXPECT_TRUE(log.lines().empty());
    // The phone-like width is what makes the end-of-game text fit: it is well under the screen at
    // rest, and DejaVu Sans Bold, the face it replaced, would not have fitted at the pulse's top.
    const double congratulations = fonts.measure(Fonts::kSystemFontBold, 30, "Congratulations!");
    EXPECT_GT(congratulations, 200);
    EXPECT_LT(congratulations * 1.2, 300);
    // Needs DejaVuSans-Bold to stay in the shipped folder. Without it the name would fall back to
    // the system font, and the comparison would no longer be about DejaVu.
    EXPECT_GT(fonts.measure("DejaVuSans-Bold", 30, "Congratulations!") * 1.2, 320);
}

TEST_F(FontsTest, NamesGoThroughTheMapThenFilesOfTheFolder) {
    // "Heading" is deliberately left out of the map, so it can only be found as a file of the
    // folder, with or without its extension.
    std::filesystem::copy_file(kShippedFonts / Fonts::kSystemFontBoldFile, scratch.dir() / "Heading.ttf");
    writeMap(R"({"Title": "texgyreheros-bold.otf"})");
    Fonts fonts(scratch.dir());
    ScopedLogCapture log;
    EXPECT_EQ(fonts.fileFor("Title"), scratch.dir() / "texgyreheros-bold.otf");
    EXPECT_EQ(fonts.fileFor("Heading"), scratch.dir() / "Heading.ttf");
    EXPECT_EQ(fonts.fileFor("Heading.ttf"), scratch.dir() / "Heading.ttf");
    // Names can also be added after construction, and take effect without building a new Fonts.
    fonts.registerFont("Late", "Heading.ttf");
    EXPECT_EQ(fonts.fileFor("Late"), scratch.dir() / "Heading.ttf");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FontsTest, UnknownNamesFallBackToTheSystemFontWarningOncePerName) {
    Fonts fonts(scratch.dir());
    ScopedLogCapture log;
    // The reference width, measured first. The system font is present, so this adds no warning to
    // the count below.
    const double system = fonts.measure(Fonts::kSystemFont, 16, "Hello");
    EXPECT_DOUBLE_EQ(fonts.measure("NoSuchFont", 16, "Hello"), system);
    // A different size and text for the same missing name: the warning is remembered by name, not
    // by request, so this must stay silent.
    EXPECT_DOUBLE_EQ(fonts.measure("NoSuchFont", 30, "Hello again"),
                     fonts.measure(Fonts::kSystemFont, 30, "Hello again"));
    fonts.measure("OtherMissing", 16, "x");
    // Three measurements with missing fonts, but two names, hence two lines.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.contains("\"NoSuchFont\""));
    EXPECT_TRUE(log.contains("\"OtherMissing\""));
    // Falling back does not register the name; callers can still tell that it has no face of its
    // own.
    EXPECT_FALSE(fonts.isKnown("NoSuchFont"));
}

TEST_F(FontsTest, BadFontFilesAndMapsFallBackWithoutCrashing) {
    scratch.bytes("Broken.ttf", "definitely not a TrueType font");
    // Two different failures: "Gone" points to a file that does not exist, "Broken" to one that
    // exists but holds no font. Both must end in the system face.
    writeMap(R"({"Gone": "gone.ttf", "Broken": "Broken.ttf"})");
    Fonts fonts(scratch.dir());
    ScopedLogCapture log;
    const double system = fonts.measure(Fonts::kSystemFont, 16, "Text");
    EXPECT_DOUBLE_EQ(fonts.measure("Gone", 16, "Text"), system);
    EXPECT_DOUBLE_EQ(fonts.measure("Broken", 16, "Text"), system);
    // Repeated on purpose: a file that failed to open must not warn again, which the count of two
    // below confirms.
    EXPECT_DOUBLE_EQ(fonts.measure("Broken", 16, "Text"), system);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains("gone.ttf"));
    EXPECT_TRUE(log.contains("Broken.ttf"));

    writeMap("{ not json");
    // Has to exist before the next Fonts is built, because the complaint about the map comes from
    // the constructor.
    ScopedLogCapture mapLog;
    Fonts unmapped(scratch.dir());
    EXPECT_TRUE(mapLog.contains(Fonts::kFontMapFile));
    // A map that cannot be parsed costs only its own names; the system face still works.
    EXPECT_GT(unmapped.measure(Fonts::kSystemFont, 16, "Text"), 0);
}

TEST_F(FontsTest, NamesNeverReachOutsideTheFolder) {
    std::filesystem::create_directories(scratch.dir() / "inner");
    // A real font sits one level above the folder under test, so a name that did escape would find
    // something and fail the checks.
    std::filesystem::copy_file(kShippedFonts / Fonts::kSystemFontBoldFile, scratch.dir() / "outside.ttf");
    Fonts fonts(scratch.dir() / "inner");
    ScopedLogCapture log;
    // The last name begins like an ordinary subfolder, but "a/../.." climbs one level further than
    // it went down and ends beside the folder.
    for (const char* name : {"../outside", "../outside.ttf", "/etc/passwd", "a/../../outside.ttf"}) {
        EXPECT_FALSE(fonts.isKnown(name)) << name;
        EXPECT_EQ(fonts.fileFor(name), fonts.fileFor(Fonts::kSystemFont)) << name;
    }
}

TEST_F(FontsTest, AFolderWithoutTheSystemFacesStillDrawsInThem) {
    std::filesystem::create_directories(scratch.dir() / "bare");
    Fonts fonts(scratch.dir() / "bare");
    // Each system face missing from the folder is taken from the shipped fonts, so the system font
    // names resolve to a file even in an empty folder.
    EXPECT_EQ(fonts.fileFor(Fonts::kSystemFont), kShippedFonts / Fonts::kSystemFontFile);
    EXPECT_EQ(fonts.fileFor(Fonts::kSystemFontBold), kShippedFonts / Fonts::kSystemFontBoldFile);
    EXPECT_GT(fonts.measure(Fonts::kSystemFont, 12, "text"), 0);
}

TEST_F(FontsTest, ValuesNameFonts) {
    // An empty Value means that no font was chosen and gives the system font. A string is passed
    // on unchanged, without asking whether such a font exists, while a number is a mistake by the
    // caller and throws.
    EXPECT_EQ(Fonts::fontName(Value()), Fonts::kSystemFont);
    EXPECT_EQ(Fonts::fontName(Value("gothcd")), "gothcd");
    EXPECT_EQ(Fonts::fontName(Value(Fonts::systemFontBold())), Fonts::kSystemFontBold);
    EXPECT_THROW(Fonts::fontName(Value(3)), Error);
}

TEST_F(FontsTest, SingleLineLayoutSplitsOnlyAtLineFeeds) {
    Fonts fonts(scratch.dir());
    TextRequest r;
    // Two line feeds make three lines: the carriage return is dropped with the first, and the
    // closing one opens an empty last line that still counts towards the height.
    r.text = "first line\r\nsecond, longer line\n";
    r.fontSize = 20;
    const TextLayout layout = fonts.layout(r);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[0].text, "first line");
    EXPECT_EQ(layout.lines[1].text, "second, longer line");
    EXPECT_EQ(layout.lines[2].text, "");
    // With no width requested, nothing wraps and the layout is as wide as its widest line.
    EXPECT_DOUBLE_EQ(layout.width, layout.lines[1].width);
    EXPECT_DOUBLE_EQ(layout.height, 3 * layout.lineHeight);
    EXPECT_GT(layout.lineHeight, 20);
    EXPECT_LT(layout.lineHeight, 30);
}

TEST_F(FontsTest, WrappingIsGreedyAtSpacesAndBreaksOverlongWords) {
    Fonts fonts(scratch.dir());
    struct Case {
        std::string text;
        double width;
    };
    // In turn: ordinary wrapping, a word too long for any line, very short words in a narrow box,
    // and a text that needs no break.
    for (const Case& c :
         {Case{"The quick brown fox jumps over the lazy dog and keeps running", 90},
          Case{"Supercalifragilisticexpialidocious is long", 60}, Case{"a b c d e f g h", 25}, Case{"one", 200}}) {
        TextRequest r;
        r.text = c.text;
        r.fontSize = 14;
        r.width = c.width;
        const TextLayout layout = fonts.layout(r);
        // Once a width is requested the layout keeps that width, even if its lines are shorter;
        // alignment relies on the spare room.
        EXPECT_DOUBLE_EQ(layout.width, c.width);
        std::string joined;
        for (std::size_t i = 0; i < layout.lines.size(); ++i) {
            const TextLine& line = layout.lines[i];
            EXPECT_LE(line.width, c.width + 1e-9) << "'" << line.text << "' of '" << c.text << "'";
            EXPECT_FALSE(line.text.empty()) << c.text;
            EXPECT_NE(line.text.front(), ' ');
            EXPECT_NE(line.text.back(), ' ');
            if (i + 1 < layout.lines.size()) {
                // Greedy: the next line's first word (or character) would not have fitted.
                const std::string& next = layout.lines[i + 1].text;
                const std::size_t space = next.find(' ');
                const std::string head = next.substr(0, space);
                // Tells the two kinds of break apart. "The quick" followed by "brown" gives "The
                // quickbrown", which the text does not contain, so the break was at a space. Two
                // pieces of one long word do occur joined in the text, so the word itself was
                // split.
                const bool brokenWord = c.text.find(line.text + head) != std::string::npos;
                // The least that could have been added to the line: one more character of a split
                // word, or a space and the whole next word.
                const std::string extended = brokenWord ? line.text + head.substr(0, 1) : line.text + " " + head;
                EXPECT_GT(fonts.measure("", 14, extended), c.width) << "'" << extended << "'";
                joined += line.text + (brokenWord ? "" : " ");
            } else {
                joined += line.text;
            }
        }
        // The spaces at breaks belong to no line and are put back while joining, so equality shows
        // that wrapping neither loses nor repeats a character.
        EXPECT_EQ(joined, c.text);
    }
}

TEST_F(FontsTest, RenderAlignsLinesInTheBox) {
    Fonts fonts(scratch.dir());
    struct Case {
        TextAlign align;
        double expectedCentre;  // of the ink, as a fraction of the box
    };
    for (const Case& c : {Case{TextAlign::Left, -1}, Case{TextAlign::Center, 0.5}, Case{TextAlign::Right, -2}}) {
        TextRequest r;
        r.text = "mid";
        r.fontSize = 20;
        r.width = 200;
        r.align = c.align;
        const TextLayout layout = fonts.layout(r);
        // At one pixel per unit, columns of the bitmap can be compared directly with the layout's
        // units.
        const BitmapPtr b = fonts.render(layout, 1);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->width(), 200);
        const auto [first, last] = inkColumns(*b);
        // Stops here if nothing was drawn, when inkColumns would return 200 and -1.
        ASSERT_LE(first, last);
        const double ink = last - first + 1;
        if (c.align == TextAlign::Left) {
            EXPECT_LE(first, 3);
        }
        if (c.align == TextAlign::Right) {
            // The last column is 199, so up to three blank columns are allowed on the right, as on
            // the left. Glyphs carry small margins of their own, and the ink seldom touches the
            // box exactly.
            EXPECT_GE(last, 200 - 4);
        }
        if (c.align == TextAlign::Center) {
            EXPECT_NEAR((first + last) / 2.0, 100, 3);
        }
        EXPECT_NEAR(ink, layout.lines[0].width, 4);
    }
}

TEST_F(FontsTest, RenderIsSizedByThePixelScaleAndCutAtTheBox) {
    Fonts fonts(scratch.dir());
    TextRequest r;
    r.text = "one\ntwo\nthree\nfour";
    r.fontSize = 10;
    // Matches the scale passed to render(), so the text is measured at the density it is drawn at.
    r.pixelScale = 2;
    const TextLayout layout = fonts.layout(r);
    const BitmapPtr twice = fonts.render(layout, 2);
    ASSERT_TRUE(twice);
    // Part of a pixel needs a whole one, so 40.3 becomes 41. The small subtraction keeps a
    // rounding error such as 40.0000001 from adding a blank column.
    EXPECT_EQ(twice->width(), static_cast<int>(std::ceil(layout.width * 2 - 1e-6)));
    EXPECT_EQ(twice->height(), static_cast<int>(std::ceil(layout.height * 2 - 1e-6)));

    // A requested height limits the box: the text still has four lines, but the layout reports one
    // line's height and the image ends there.
    r.height = layout.lineHeight;  // room for one line
    const TextLayout cut = fonts.layout(r);
    EXPECT_DOUBLE_EQ(cut.height, layout.lineHeight);
    const BitmapPtr one = fonts.render(cut, 2);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->height(), static_cast<int>(std::ceil(layout.lineHeight * 2 - 1e-6)));

    TextRequest empty;
    // With no text there is nothing to draw, and the answer is null and not an image of zero size,
    // so callers must check.
    EXPECT_EQ(fonts.render(fonts.layout(empty), 1), nullptr);
}

TEST_F(FontsTest, InvalidUtf8AndOddSizesDoNotBreakLayout) {
    Fonts fonts(scratch.dir());
    TextRequest r;
    // 0xff and 0xfe never occur in valid UTF-8. The space after \xfe also ends the escape; without
    // it, the letters of "bad" would be read as further hex digits.
    r.text = std::string("ok \xff\xfe bad");
    r.fontSize = -5;
    r.pixelScale = 0;
    const TextLayout layout = fonts.layout(r);
    // Sizes that make no sense are replaced, not refused, and the layout reports the values really
    // used: the default size for -5 and a scale of 1 for 0.
    EXPECT_DOUBLE_EQ(layout.fontSize, Fonts::kDefaultFontSize);
    EXPECT_DOUBLE_EQ(layout.pixelScale, 1);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_GT(layout.width, 0);
    EXPECT_TRUE(fonts.render(layout, 1));
}

}  // namespace
}  // namespace qk
