/*
 * Loads bitmap fonts, sound and damaged, and checks which kind of text comes back: a
 * bmf::BitmapString when the named font is loaded, a platform TextObject when it is not. The
 * fixture copies the test fonts to a temporary resource folder and starts the engine on it, so a
 * case can write its own font files there. Loaded fonts are cached by name, which is why the tests
 * load a font first and then create texts by that name alone. The later cases replace the
 * display's text constructor, directly or through the start-up code, and end with an engine run
 * that starts after the one that replaced it.
 */
#include "qklibrary/QKBitmapText.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKMain.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKStyle.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;

// A sound beginning for a font file. Cases append their own page and char lines to it, so that
// only the appended part is at fault.
const char* const kHeader =
    "info face=\"Bad\" size=12 outline=2\n"
    "common lineHeight=12 base=10 scaleW=64 scaleH=32 pages=1\n";

// A resources folder holding the fixture font and the damaged fonts the cases write.
fs::path resources() {
    const fs::path root = test::processTempDir("qk-bitmap-text") / "res";
    fs::create_directories(root / "fonts" / "inner");
    // Runs again for each test of the fixture, so the files may already be there; without
    // overwrite_existing the copy would throw on the second run.
    fs::copy(fs::path(QK_FIXTURE_DIR) / "fonts", root / "fonts",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The damaged fonts are written to `inner` and need their page image beside them. The copy in
    // the parent folder stays, so the page "../mini.png" names a file that exists and is refused
    // for its path alone.
    fs::copy_file(fs::path(QK_FIXTURE_DIR) / "fonts" / "mini.png", root / "fonts" / "inner" / "mini.png",
                  fs::copy_options::overwrite_existing);
    return root;
}

void write(const fs::path& file, const std::string& text) {
    // Binary mode keeps the line ends as written on every platform, and trunc drops what an
    // earlier run left in the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

EngineOptions engineOptions() {
    EngineOptions options = testing_support::kernelEngineOptions();
    // Preparing the folder here means it is complete before an engine is built from these options.
    options.resourceDir = resources().string();
    return options;
}

class BitmapTextTest : public ::testing::Test {
protected:
    BitmapTextTest() { QKI18n::defineModule("qklibrary."); }
    Engine engine{engineOptions()};
    // Asks the engine for its folder, so it must stay declared after `engine`: members are
    // initialised in the order of declaration.
    fs::path root = fs::path(engine.files().directory(BaseDirectory::Resource));
};

TEST_F(BitmapTextTest, FontsThatCannotBeReadWarnAndGivePlatformTexts) {
    struct Case {
        const char* label;
        std::string file;   // "" writes no file
        const char* cause;  // nullptr: false without a warning
    };
    // Each damaged file breaks one rule. The char id 1114112 is 0x110000, one above the highest
    // code point U+10FFFF. In the undeclared page case the file declares page 1000000000 while its
    // char asks for page 0. A file without char lines gives false too, but silently.
    const std::vector<Case> cases = {
        {"missing", "", "no font file"},
        {"no char lines", std::string(kHeader) + "page id=0 file=\"mini.png\"\n", nullptr},
        {"base 0",
         "info size=12 outline=2\ncommon lineHeight=12 base=0 scaleW=64 scaleH=32\npage id=0 file=\"mini.png\"\n"
         "char id=65 x=2 y=3 width=10 height=12 xadvance=11 page=0\n",
         "`base` is 0"},
        {"no outline",
         "info size=12\ncommon lineHeight=12 base=10 scaleW=64 scaleH=32\npage id=0 file=\"mini.png\"\n"
         "char id=65 x=2 y=3 width=10 height=12 xadvance=11 page=0\n",
         "no `outline`"},
        {"a char id past U+10FFFF",
         std::string(kHeader) + "page id=0 file=\"mini.png\"\nchar id=1114112 x=2 y=3 width=10 height=12 page=0\n",
         "out of range"},
        {"scaleW 0",
         "info size=12 outline=2\ncommon lineHeight=12 base=10 scaleW=0 scaleH=32\npage id=0 file=\"mini.png\"\n"
         "char id=65 x=2 y=3 width=10 height=12 page=0\n",
         "above 0"},
        {"a page outside its folder",
         std::string(kHeader) + "page id=0 file=\"../mini.png\"\nchar id=65 x=2 y=3 width=10 height=12 page=0\n",
         "outside the font's folder"},
        {"a char on a page never declared",
         std::string(kHeader) + "page id=1000000000 file=\"mini.png\"\nchar id=65 x=2 y=3 width=10 height=12 page=0\n",
         "not declared"},
        {"a missing page image",
         std::string(kHeader) + "page id=0 file=\"none.png\"\nchar id=65 x=2 y=3 width=10 height=12 page=0\n",
         "cannot be loaded"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a name of its own, bad1, bad2 and so on, because results are cached by
        // name and a shared one would mix the cases.
        const std::string name = "bad" + std::to_string(++n);
        if (!c.file.empty()) write(root / "fonts" / "inner" / (name + ".fnt"), c.file);
        ScopedLogCapture log;
        EXPECT_FALSE(QKBitmapText::loadFont(name, "fonts/inner/"));
        if (c.cause) {
            // Ours is the last line (the image loader names a missing page image before it).
            ASSERT_FALSE(log.lines().empty());
            const std::string& warning = log.lines().back().text;
            // rfind from position 0 can match only at the very start, so a result of 0 means that
            // the warning begins with this text. The cause may stand anywhere after it.
            EXPECT_EQ(warning.rfind("WARNING :: Failed to load bmf for '" + name + "': ", 0), 0u) << warning;
            EXPECT_NE(warning.find(c.cause), std::string::npos) << warning;
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
        // A failed font does not make newText fail: the text is created all the same, as a
        // platform text.
        auto text = std::dynamic_pointer_cast<TextObject>(QKBitmapText::newText(Table::make({{"font", name}})));
        EXPECT_TRUE(text) << "a platform text";
    }
}

TEST_F(BitmapTextTest, AHugePageIdIsKeptAsTheOnePageItIs) {
    write(root / "fonts" / "inner" / "huge.fnt",
          std::string(kHeader) +
              "page id=1000000000 file=\"mini.png\"\nchar id=65 x=2 y=3 width=10 height=12 xadvance=11 "
              "page=1000000000\n");
    auto font = QKBitmapText::loadFont("huge", "fonts/inner/");
    ASSERT_TRUE(font);
    // One declared page gives one entry, however large its id; storage that grew up to the id
    // would need a billion places.
    EXPECT_EQ(font->spritesheets.size(), 1u);
    // Page ids are kept one higher than in the file, so 1000000000 becomes 1000000001.
    EXPECT_EQ(font->sprites.at(65).page, 1000000001);
}

TEST_F(BitmapTextTest, TheCacheKeepsFontsByNameAndNewTextNeverRetries) {
    ASSERT_TRUE(QKBitmapText::loadFont("mini", "fonts/"));
    // Found later by its name alone, though the root holds no such file.
    auto made = QKBitmapText::newText(Table::make({{"font", "mini"}, {"text", "AV"}, {"x", 5}}));
    auto string = std::dynamic_pointer_cast<bmf::BitmapString>(made);
    ASSERT_TRUE(string);
    EXPECT_EQ(string->text(), "AV");
    EXPECT_EQ(string->x(), 5);

    // "gothcd" has no font file: one warning, then platform texts without a new load.
    {
        ScopedLogCapture log;
        EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(QKBitmapText::newText(Table::make({{"font", "gothcd"}}))));
        EXPECT_EQ(log.lines().size(), 1u);
        // Emptied so that the next check sees only what the second newText logs.
        log.clear();
        EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(QKBitmapText::newText(Table::make({{"font", "gothcd"}}))));
        EXPECT_TRUE(log.lines().empty());
        // loadFont tries a cached false again.
        EXPECT_FALSE(QKBitmapText::loadFont("gothcd"));
        // The new warning shows that the file was really looked for again and the cached result
        // was not just returned.
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // A font handle of the platform is never looked up.
    {
        ScopedLogCapture log;
        // The font is a handle here and not a name, so there is nothing to look up and no warning
        // to expect.
        auto text = QKBitmapText::newText(Table::make({{"font", Value(Fonts::systemFontBold())}}));
        EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(text));
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(BitmapTextTest, IsStringInFont) {
    ASSERT_TRUE(QKBitmapText::loadFont("mini", "fonts/"));
    struct Case {
        const char* label;
        const char* font;
        const char* text;
        bool in;
    };
    // The bytes c3 a9 are one character in UTF-8, and "a\xc3" stops after its first byte, which
    // counts as not in the font. The empty text is in any font that loads, but a font that cannot
    // be loaded answers false even for it.
    const std::vector<Case> cases = {
        {"the empty text", "mini", "", true},          {"every character there", "mini", "abc AV\xc3\xa9", true},
        {"a missing character", "mini", "abz", false}, {"an incomplete character", "mini", "a\xc3", false},
        {"no such font", "gothcd", "", false},
    };
    ScopedLogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QKBitmapText::isStringInFont(c.font, c.text), c.in);
    }
}

TEST_F(BitmapTextTest, TheReplacedConstructorDrawsStyledTextsInBitmapFonts) {
    ASSERT_TRUE(QKBitmapText::loadFont("mini", "fonts/"));
    auto style = Table::make({{"font", "mini"}, {"size", 11}, {"color", Value(Table::list({0, 0, 1, 1}))}});
    auto colours = Table::make();
    // The keys count the bytes of the label from 1. The accented letter fills bytes 1 and 2, so 3
    // is the a and 4 would be the b.
    colours->set(3, Value(Table::list({1, 0, 0, 1})));
    // A function, so that the same text can be built once before the constructor is replaced and
    // once after.
    auto styled = [&] {
        // The label is split in two because a and b are hex digits: written in one piece they
        // would be read as part of the escape before them.
        return QKStyle::newText(Table::make({{"label",
                                              "\xc3\xa9"
                                              "ab"},
                                             {"style", Value(style)},
                                             {"colorForCharacter", Value(colours)}}));
    };
    // Not replaced: a platform text in that font's name.
    EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(styled()));
    // Affects texts created from here on; QKStyle::newText then gives a bitmap string for the same
    // arguments.
    QKBitmapText::overwriteDisplayNewText();
    auto string = std::dynamic_pointer_cast<bmf::BitmapString>(styled());
    ASSERT_TRUE(string);
    // Children count from 1. The second child of the line is the group that holds one object for
    // each of the three characters, although the label has four bytes.
    auto word = std::dynamic_pointer_cast<Group>(string->lines()[0]->child(2));
    ASSERT_EQ(word->numChildren(), 3);
    // A character without an entry of its own takes the colour of the style.
    EXPECT_EQ(word->child(1)->fill().color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(word->child(2)->fill().color, (Color{1, 0, 0, 1}));  // the a, whose byte is the third
    EXPECT_EQ(word->child(3)->fill().color, (Color{0, 0, 1, 1}));
    // The platform's own constructor stays reachable.
    EXPECT_TRUE(display::platformNewText(Table::make({{"font", "mini"}})));
}

TEST_F(BitmapTextTest, TheReplacementGoesWithTheRun) {
    // The replacement may come before the font is loaded, since the font is looked up when a text
    // is created.
    QKBitmapText::overwriteDisplayNewText();
    ASSERT_TRUE(QKBitmapText::loadFont("mini", "fonts/"));
    EXPECT_TRUE(std::dynamic_pointer_cast<bmf::BitmapString>(display::newText(Table::make({{"font", "mini"}}))));
    // The positional forms reach the replacement too: parent, text, x, y, width, font and size.
    auto parent = display::newGroup();
    auto string = std::dynamic_pointer_cast<bmf::BitmapString>(display::newText(
        Values{Value(parent), Value("AV"), Value(10), Value(20), Value(100), Value("mini"), Value(12)}));
    ASSERT_TRUE(string);
    EXPECT_EQ(string->parent(), parent.get());
    EXPECT_EQ(string->text(), "AV");
    EXPECT_EQ(string->x(), 10);
    EXPECT_EQ(string->y(), 20);
    EXPECT_EQ(string->maxWidth(), 100);
    EXPECT_EQ(string->size(), 12);
    // The replaced constructor still hands a text without a font to the platform.
    EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(display::newText(Values{Value("AV"), Value(0), Value(0)})))
        << "no font: a platform text";
}

TEST_F(BitmapTextTest, OnWindowsPhoneTheStartUpDrawsStyledTextsInLoadedBitmapFonts) {
    QKModules::defineModules("qklibrary.");
    auto style = Table::make({{"font", "mini"}, {"size", 11}, {"color", Value(Table::list({1, 1, 1, 1}))}});
    auto styled = [&] { return QKStyle::newText(Table::make({{"label", "AV"}, {"style", Value(style)}})); };
    ASSERT_TRUE(QKBitmapText::loadFont("mini", "fonts/"));
    // On this desktop the start-up step leaves the constructor alone, even though the font is
    // already loaded.
    QKMain::replaceVantorFunctions();
    EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(styled())) << "not on this desktop";
    // Works on a copy and sets it back whole, so the other platform flags keep their values.
    QKGlobals::PlatformFlags flags = QKGlobals::platform();
    flags.winphone = true;
    QKGlobals::setPlatform(flags);
    // The flag is read when this runs, so the call has to be repeated after the change.
    QKMain::replaceVantorFunctions();
    EXPECT_TRUE(std::dynamic_pointer_cast<bmf::BitmapString>(styled()));
}

TEST(BitmapTextShipped, TheLibrarysTitleFontLoadsFromItsFolder) {
    // Built without the fixture's temporary folder, so the font comes from the resources the
    // common options name.
    Engine engine{testing_support::kernelEngineOptions()};
    ScopedLogCapture log;
    ASSERT_TRUE(QKBitmapText::loadFont("QKkomikatitle", "qklibrary/QKAssets/Fonts/"));
    EXPECT_TRUE(log.lines().empty());
    auto string = std::dynamic_pointer_cast<bmf::BitmapString>(
        QKBitmapText::newText(Table::make({{"font", "QKkomikatitle"}, {"text", "Hello"}})));
    ASSERT_TRUE(string);
    // A width above 0 shows that the characters were found in the font and laid out.
    EXPECT_GT(string->width(), 0);
    // The two constructors differ here: QKBitmapText::newText looks for loaded bitmap fonts by
    // itself, the display's does so only once it has been replaced.
    EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(display::newText(Table::make({{"font", "QKkomikatitle"}}))))
        << "the platform's constructor is not replaced outside Windows Phone";
}

TEST(BitmapTextRun, NoReplacementReachesTheNextRun) {
    {
        // The inner block destroys the first engine before the second one is built, so the two
        // runs never overlap and the replacement is made in the first alone.
        Engine engine{testing_support::kernelEngineOptions()};
        QKBitmapText::overwriteDisplayNewText();
    }
    Engine engine{testing_support::kernelEngineOptions()};
    EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(display::newText(Table::make({{"text", "x"}}))));
}

}  // namespace
}  // namespace qk
