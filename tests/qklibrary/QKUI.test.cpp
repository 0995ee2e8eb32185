/*
 * Runs the widget factories of QKUI inside a live engine and checks the objects they return:
 * visibility, child order, position, text and callbacks. The button tests send touches through the
 * engine's stage, and the callbacks append to local vectors that are compared afterwards. Label,
 * paragraph and bitmap-text tests read the built display objects directly. The last test makes its
 * own engine over a temporary resource folder, because it needs picture files under chosen names.
 * Where a test changes QKGlobals, it does so before the factory call whose result should reflect
 * the change.
 */
#include "qklibrary/QKUI.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "KernelTestSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKBitmapText.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class QKUITest : public EngineTest {
protected:
    // Each call makes a new object, so the normal and the over picture can be shown and hidden
    // independently. Placed at (100, 100), the square covers 80 to 120 on both axes, which puts a
    // touch at 110 inside and one at 200 outside.
    static std::shared_ptr<Rect> square() { return std::make_shared<Rect>(40, 40); }
    // The fixed id 1 makes successive calls belong to one finger, so "moved" and "ended" continue
    // the last "began".
    void touch(const char* phase, double x, double y) { engine.stage().touch(TouchInput{1, phase, x, y, now()}); }
};

TEST_F(QKUITest, AButtonReleasesOnlyWhereItWasPressed) {
    struct Case {
        const char* label;
        std::vector<std::tuple<const char*, double, double>> touches;
        std::vector<std::string> calls;
        // True only where the sequence stops with the finger still down on the button.
        bool overShownAtEnd;
    };
    const std::vector<Case> cases = {
        {"a tap", {{"began", 100, 100}, {"ended", 100, 100}}, {"press", "release"}, false},
        {"ended outside", {{"began", 100, 100}, {"moved", 200, 200}, {"ended", 200, 200}}, {"press"}, false},
        {"left and came back", {{"began", 100, 100}, {"moved", 200, 200}, {"moved", 110, 110}}, {"press"}, true},
        {"left, came back and ended",
         {{"began", 100, 100}, {"moved", 200, 200}, {"moved", 110, 110}, {"ended", 110, 110}},
         {"press", "release"},
         false},
        {"cancelled", {{"began", 100, 100}, {"cancelled", 100, 100}}, {"press"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> calls;
        // Held here as well as in the table, so their visibility can be read after the touches.
        auto normal = square(), over = square();
        auto button = QKUI::newButton(Table::make(
            {{"defaultSrc", Value(normal)},
             {"overSrc", Value(over)},
             {"x", 100},
             {"y", 100},
             {"onPress", Value(Function::fromVoid([&](const Values&) { calls.push_back("press"); }))},
             {"onRelease", Value(Function::fromVoid([&](const Values&) { calls.push_back("release"); }))}}));
        for (const auto& [phase, x, y] : c.touches) touch(phase, x, y);
        EXPECT_EQ(calls, c.calls);
        // Exactly one of the two pictures shows at a time, hence the opposite expectations.
        EXPECT_EQ(over->isVisible(), c.overShownAtEnd);
        EXPECT_EQ(normal->isVisible(), !c.overShownAtEnd);
        // The case that stops with the finger down still has an open touch. It is closed here,
        // before the next case starts a new "began" with the same id.
        if (c.overShownAtEnd) touch("cancelled", 0, 0);
        // All cases share one stage and one position, and the callbacks refer to this iteration's
        // `calls`, so the button must go before the next one is made.
        button->removeSelf();
    }
}

TEST_F(QKUITest, OnEventGetsPressAndReleaseWithTheRelativePosition) {
    std::vector<std::string> seen;
    auto button = QKUI::newButton(
        Table::make({{"defaultSrc", Value(square())},
                     {"overSrc", Value(square())},
                     {"id", "closeBtn"},
                     {"x", 100},
                     {"y", 100},
                     {"onPress", Value(Function::fromVoid([&](const Values&) { seen.push_back("onPress"); }))},
                     {"onEvent", Value(Function::fromVoid([&](const Values& a) {
                          // The handler gets one table, whose x and y are measured from the
                          // button's top left corner.
                          const TablePtr e = arg(a, 0).asTable();
                          seen.push_back(e->get("phase").toString() + " " + e->get("id").toString() + " " +
                                         e->get("x").toString() + "," + e->get("y").toString());
                      }))}}));
    touch("began", 90, 95);
    touch("ended", 90, 95);
    // The corner is at (80, 80), so a touch at (90, 95) reads 10,15. No "onPress" entry appears:
    // with onEvent given, onPress is not called.
    EXPECT_EQ(seen, (std::vector<std::string>{"press closeBtn 10,15", "release closeBtn 10,15"}));
    // A button without its pictures cannot be built.
    EXPECT_THROW(QKUI::newButton(Table::make()), Error);
}

TEST_F(QKUITest, AnEmbossedLabelHasAHighlightAShadowAndTheText) {
    auto button = QKUI::newButton(Table::make({{"defaultSrc", Value(square())},
                                               {"overSrc", Value(square())},
                                               {"text", "Play"},
                                               {"emboss", true},
                                               {"offsetX", 2}}));
    // Children count from 1: the two pictures come first, then highlight, shadow and text. Later
    // children are drawn on top, so the text has to be last.
    ASSERT_EQ(button->numChildren(), 5);
    EXPECT_EQ(button->child(3), button->highlight);
    EXPECT_EQ(button->child(4), button->shadow);
    EXPECT_EQ(button->child(5), button->text);
    // Positions follow offsetX = 2: the highlight lies 1.5 to the right (3.5), the shadow 1 to the
    // left (1), the text exactly on it.
    EXPECT_DOUBLE_EQ(button->highlight->x(), 3.5);
    EXPECT_DOUBLE_EQ(button->shadow->x(), 1);
    EXPECT_DOUBLE_EQ(button->text->x(), 2);
    EXPECT_EQ(button->text->text(), "Play");
    // setText replaces the text objects, so `button->text` is read again afterwards instead of
    // being kept in a variable.
    button->setText("Stop");
    EXPECT_EQ(button->numChildren(), 5) << "the old texts are gone";
    EXPECT_EQ(button->text->text(), "Stop");
}

TEST_F(QKUITest, ALabelStaysInsideItsBounds) {
    struct Case {
        const char* align;
        double expectedX(double width) const {
            if (std::string(align) == "left") return 40 + width;
            if (std::string(align) == "right") return 40 + 200 - width;
            // The centre does not depend on the text width: 40 + 200 / 2 = 140.
            return 40 + 200 / 2.0;
        }
    };
    for (const Case& c : {Case{"center"}, Case{"left"}, Case{"right"}}) {
        SCOPED_TRACE(c.align);
        // The bounds are x, y, width and height; the label takes its y of 30 straight from them.
        auto label = QKUI::newLabel(Table::make({{"bounds", Value(Table::list({40, 30, 200, 50}))},
                                                 {"text", "Hello"},
                                                 {"align", c.align},
                                                 {"shadow", true}}));
        ASSERT_TRUE(label->label());
        EXPECT_DOUBLE_EQ(label->label()->x(), c.expectedX(label->label()->contentWidth()));
        EXPECT_DOUBLE_EQ(label->label()->y(), 30);
        // The shadow lies one unit below the label.
        EXPECT_DOUBLE_EQ(label->shadowText()->y(), 31);
        label->setText("Hello again");
        // The expected place is worked out again from the new text's width, so a label that kept
        // its old position would fail for the side alignments.
        EXPECT_DOUBLE_EQ(label->label()->x(), c.expectedX(label->label()->contentWidth()));
        EXPECT_EQ(label->shadowText()->text(), "Hello again");
    }
    // No parameters at all give an empty label, while bounds without a text raise an error.
    EXPECT_EQ(QKUI::newLabel(Table::make())->numChildren(), 0);
    EXPECT_THROW(QKUI::newLabel(Table::make({{"bounds", Value(Table::list({0, 0, 10, 10}))}})), Error);
}

TEST_F(QKUITest, ParagraphsBreakByCharacterCount) {
    struct Case {
        const char* label;
        const char* text;
        double width;
        std::vector<std::string> lines;
    };
    // Each word is stored with a space after it, and that space counts: "abc def " fills the 8
    // exactly, so "ghijk" starts a new line. A first word that is too long closes the still empty
    // line, which stays as "". A line break standing as a word of its own ends the line and is
    // dropped.
    const std::vector<Case> cases = {
        {"3, 3 and 5 letters at width 8", "abc def ghijk", 8, {"abc def ", "ghijk "}},
        {"a first word longer than the width", "abcdefghijk x", 8, {"", "abcdefghijk ", "x "}},
        {"a line break word", "ab \n cd", 8, {"ab ", "cd "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto group = QKUI::newParagraph(c.text, c.width, Value(12));
        ASSERT_EQ(group->numChildren(), static_cast<int>(c.lines.size()));
        std::string joined;
        for (int i = 1; i <= group->numChildren(); ++i) {
            auto line = std::dynamic_pointer_cast<TextObject>(group->child(i));
            EXPECT_EQ(line->text(), c.lines[i - 1]);
            // Lines are 12 apart and the first is at 12, not at 0.
            EXPECT_DOUBLE_EQ(line->y(), 12.0 * i);
            EXPECT_DOUBLE_EQ(line->anchorX(), 0);
            joined += c.lines[i - 1];
        }
        // The group's text is the lines joined, trailing spaces included, and so can differ from
        // the input.
        EXPECT_EQ(group->getProperty("text").toString(), joined);
    }
}

TEST_F(QKUITest, GlyphixTextsUseTheBitmapFontAndItsSpacing) {
    ASSERT_TRUE(QKBitmapText::loadFont("QKkomikatitle", "qklibrary/QKAssets/Fonts/"));
    auto plain = std::dynamic_pointer_cast<bmf::BitmapString>(
        QKUI::createGlyphix(Table::make({{"fontName", "QKkomikatitle"}, {"text", "A A"}})));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->align(), bmf::Align::Center);
    QKGlobals::set(
        "configGlyphix",
        Value(Table::make({{"QKkomikatitle", Value(Table::make({{"charSpacing", 10}, {"spaceWidth", 30}}))}})));
    auto spaced = std::dynamic_pointer_cast<bmf::BitmapString>(
        QKUI::createGlyphix(Table::make({{"fontName", "QKkomikatitle"}, {"text", "A A"}})));
    ASSERT_TRUE(spaced);
    // `plain` was built before the spacing was configured. Only the order of the widths is
    // checked, since the exact values depend on the font.
    EXPECT_GT(spaced->lines()[0]->width(), plain->lines()[0]->width());
    // The setting is global, so it is cleared to keep it out of later tests.
    QKGlobals::set("configGlyphix", Value());
}

TEST(QKUIImageAllRect, TheFileAndTheScaleFollowTheDevice) {
    namespace fs = std::filesystem;
    const fs::path root = test::processTempDir("qk-ui-all-rect") / "res";
    fs::create_directories(root / "ui");
    for (const char* name : {"pic.png", "pic_960x540.png", "pic_1024x768.png"}) {
        // All three files hold the same 1 x 1 picture, so they can be told apart only by file
        // name, and a width of 1 means that the bitmap's own size was kept.
        fs::copy_file(fs::path(QK_FIXTURE_DIR) / "images" / "grey-1x1.png", root / "ui" / name,
                      fs::copy_options::overwrite_existing);
    }
    EngineOptions options = testing_support::kernelEngineOptions();
    options.resourceDir = root.string();
    Engine engine{options};
    QKGlobals::ScreenMetrics m;
    m.centerX = 240, m.centerY = 160, m.screenWidth = 480, m.screenHeight = 320;
    QKGlobals::setScreenMetrics(m);
    struct Case {
        const char* label;
        bool android, iPad;
        const char* file;
        double scale;
        double width;
    };
    // The larger of the two ratios is used, so that the picture covers the screen: 320 / 540 = 16
    // / 27 beats 480 / 960, and 480 / 1024 = 15 / 32 beats 320 / 768. Elsewhere the size is set
    // directly and the scale stays 1.
    for (const Case& c : {Case{"an Android device", true, false, "ui/pic_960x540.png", 16.0 / 27, 1},
                          Case{"an iPad", false, true, "ui/pic_1024x768.png", 15.0 / 32, 1},
                          Case{"elsewhere", false, false, "ui/pic.png", 1, 480}}) {
        SCOPED_TRACE(c.label);
        QKGlobals::PlatformFlags flags = QKGlobals::platform();
        flags.android = c.android;
        flags.iPad = c.iPad;
        QKGlobals::setPlatform(flags);
        auto parent = std::make_shared<Group>();
        auto image = QKUI::newImageAllRect(display::ParentRef(parent), "ui/pic.png", 480, 320);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->filename(), c.file);
        EXPECT_DOUBLE_EQ(image->xScale(), c.scale);
        EXPECT_DOUBLE_EQ(image->yScale(), c.scale);
        EXPECT_DOUBLE_EQ(image->width(), c.width);
        EXPECT_EQ(image->parent(), parent.get());
        EXPECT_EQ(image->x(), 240) << "centred on the screen";
        EXPECT_EQ(image->y(), 160);
    }
}

}  // namespace
}  // namespace qk
