/*
 * Checks the text style table that the fixture's constructor has already loaded. One test compares
 * each style's font, size and colour with a list of expected values, and the other checks the
 * global the module binds and the font file behind the styles' font name.
 */
#include "game/Screens/TextStyle.hpp"

#include <gtest/gtest.h>

#include "game/Screens/ScreenTestSupport.hpp"
#include "platform/graphics/Fonts.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKStyle.hpp"

namespace qk::game {
namespace {

using TextStyleTest = testing_support::ScreenTest;

TEST_F(TextStyleTest, EveryStyleHasItsSizeAndColourInTheAppFont) {
    struct Case {
        Value key;
        double size;
        Color color;
    };
    // Colour channels are written as 0 to 255 and divided into the 0 to 1 range: 229 / k is about
    // 0.898. Being a double, k keeps the division from truncating to 0.
    const double k = 255;
    const Case cases[] = {
        {Value(1), 15, {1, 1, 1, 1}},
        {Value(2), 20, {1, 1, 1, 1}},
        {Value(3), 11, {0.6, 0.6, 0.6, 1}},
        {Value(4), 11, {1, 229 / k, 9 / k, 1}},
        {Value("Facebook"), 11, {1, 1, 1, 0.5}},
        {Value("SettingsTitle"), 13, {1, 229 / k, 9 / k, 1}},
        {Value("freeCell"), 11, {1, 1, 1, 0.7}},
        {Value(5), 17, {55 / k, 30 / k, 25 / k, 1}},
        {Value(6), 12, {200 / k, 50 / k, 55 / k, 1}},
        {Value(7), 12, {200 / k, 50 / k, 55 / k, 1}},
        {Value(8), 18, {200 / k, 50 / k, 55 / k, 1}},
        {Value(9), 15, {1, 200 / k, 140 / k, 1}},
        {Value(10), 16, {1, 1, 1, 1}},
        {Value(11), 16, {1, 1, 1, 1}},
        {Value(12), 10, {1, 1, 1, 1}},
        {Value(13), 13, {0, 0, 0, 1}},
        {Value(14), 13, {1, 1, 1, 1}},
        {Value("noMoves"), 20, {1, 229 / k, 9 / k, 1}},
    };
    const TablePtr text = TextStyle::text();
    ASSERT_TRUE(text);
    // The loop below only finds styles that are listed; the equal count, 18 with the named keys
    // included, also catches a style added without a row here.
    EXPECT_EQ(text->size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toString());
        const TablePtr style = TextStyle::style(c.key);
        ASSERT_TRUE(style);
        EXPECT_EQ(style->get("font"), Value("gothcd"));
        EXPECT_EQ(style->get("size"), Value(c.size));
        // The stored colour is converted before comparing, so the check does not depend on how the
        // table writes it. The conversion can yield nothing, which must stop the test before the
        // channels are read.
        const auto color = QKStyle::colorFrom(style->get("color"));
        ASSERT_TRUE(color);
        EXPECT_NEAR(color->r, c.color.r, 1e-9);
        EXPECT_NEAR(color->g, c.color.g, 1e-9);
        EXPECT_NEAR(color->b, c.color.b, 1e-9);
        EXPECT_NEAR(color->a, c.color.a, 1e-9);
    }
}

TEST_F(TextStyleTest, LoadingBindsTheGlobalAndTheFontNameFindsAFaceOfItsOwn) {
    const Value bound = QKGlobals::get("textStyle");
    ASSERT_TRUE(bound.isTable());
    // Requiring the module again must give the same value that the first load bound to the global.
    EXPECT_EQ(bound, QKRequire::globalRequire(TextStyle::kModuleName));
    EXPECT_TRUE(Fonts::shared().isKnown("gothcd"));
    EXPECT_EQ(Fonts::shared().fileFor("gothcd").filename(), "texgyreadventor-bold.otf");
}

}  // namespace
}  // namespace qk::game
