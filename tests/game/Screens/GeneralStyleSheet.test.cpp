/*
 * Builds widgets from the game's style sheet and measures them, so that a wrong key, frame or size
 * shows in the finished display object. The sheet is a table with entries such as button, box,
 * background, holder and tutorial. build() makes it from the current platform flags, while get()
 * hands out one kept sheet. The tests take a style from it, pass it to the matching QKStyle
 * function and inspect what comes back.
 */
#include "game/Screens/GeneralStyleSheet.hpp"

#include <gtest/gtest.h>

#include "game/Screens/ScreenTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk::game {
namespace {

using GeneralStyleSheetTest = testing_support::ScreenTest;

TEST_F(GeneralStyleSheetTest, ButtonLabelsSitHigherByThePlatformOffsetOnPhones) {
    struct Case {
        const char* platform;
        bool ios, android;
        double offset;
    };
    const Case cases[] = {{"iOS", true, false, 3}, {"Android", false, true, 3}, {"desktop", false, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform);
        QKGlobals::PlatformFlags flags = QKGlobals::platform();
        flags.ios = c.ios;
        flags.android = c.android;
        QKGlobals::setPlatform(flags);
        // build() and not get(): the offset is worked in while the sheet is made, so a kept sheet
        // would not follow the flags changed in this loop.
        const TablePtr sheet = GeneralStyleSheet::build();
        EXPECT_EQ(QKGlobals::get("platformSpecificOffset"), Value(c.offset));
        const Value buttons = sheet->get("button");
        // On a phone -9 + 3 gives -6; on the desktop the offset is 0 and the label stays at -9.
        EXPECT_EQ(buttons["default"]["labelYOffset"], Value(-9 + c.offset));
        EXPECT_EQ(buttons["alternative"]["labelYOffset"], Value(-9 + c.offset));
        EXPECT_EQ(buttons["Facebook"]["labelYOffset"], Value(-2 + c.offset));
        EXPECT_EQ(buttons["toggle_left"]["labelYOffset"], Value(-4 + c.offset));
        // This button sets no label offset on any of the three platforms.
        EXPECT_TRUE(buttons["close"]["labelYOffset"].isNil());
    }
}

TEST_F(GeneralStyleSheetTest, EveryButtonIsBuiltFromItsGeneralSheetFrames) {
    const TablePtr sheet = GeneralStyleSheet::get();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet, GeneralStyleSheet::get());  // built once
    for (const char* id :
         {"default", "alternative", "close", "Facebook", "toggle_left", "toggle_right", "cardback", "table"}) {
        SCOPED_TRACE(id);
        const Value style = sheet->get("button")[id];
        ASSERT_TRUE(style.isTable());
        EXPECT_EQ(style["font"], Value("gothcd"));
        // The cast gives null for any other kind of widget, and mode() can be read only from a
        // WidgetButton.
        const auto button =
            std::dynamic_pointer_cast<WidgetButton>(QKStyle::newButton(Table::make({{"style", style}})));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->mode(), WidgetButton::Mode::TwoFrame);
        EXPECT_GT(button->contentBounds().width(), 0);
    }
}

TEST_F(GeneralStyleSheetTest, BoxOneFillsItsInsideUnderAFullSizeBorder) {
    const auto box = QKStyle::newBox(Table::make({{"style", Value(GeneralStyleSheet::style("box", 1))},
                                                  {"width", 250},
                                                  {"height", 153},
                                                  {"x", 160},
                                                  {"y", 240}}));
    ASSERT_TRUE(box->background() && box->border());
    // The fill is 92 smaller than the box in each direction, 46 for each side: 250 - 92 = 158 and
    // 153 - 92 = 61.
    EXPECT_EQ(box->background()->width(), 158);
    EXPECT_EQ(box->background()->height(), 61);
    // Colour parts run from 0 to 1, so a red of 50 is about 0.196.
    EXPECT_NEAR(box->background()->fill().color.r, 50 / 255.0, 1e-9);
    EXPECT_NEAR(box->border()->contentBounds().width(), 250, 0.5);
    EXPECT_NEAR(box->border()->contentBounds().height(), 153, 0.5);
    // The edges stop 46 short of each corner of the box.
    EXPECT_NEAR(box->border()->piece("topBorder")->contentBounds().width(), 250 - 92, 0.5);
    EXPECT_NEAR(box->border()->piece("leftBorder")->contentBounds().height(), 153 - 92, 0.5);
}

TEST_F(GeneralStyleSheetTest, BackgroundsHoldersAndTutorialPages) {
    const TablePtr sheet = GeneralStyleSheet::get();
    const Value backgrounds = sheet->get("background");
    for (int id : {1, 2}) {
        EXPECT_EQ(backgrounds[id]["width"], Value(320));
        EXPECT_EQ(backgrounds[id]["height"], Value(480));
    }
    const auto dim = QKStyle::newBackground(Table::make({{"style", backgrounds[2]}})).as<DisplayObject>();
    ASSERT_TRUE(dim);
    // What the player sees is the fill's alpha times the object's own, so the product is checked
    // and not how it is split between them.
    EXPECT_NEAR(dim->fill().color.a * dim->alpha(), 0.78, 1e-9);
    const auto tiled = QKStyle::newBackground(Table::make({{"style", backgrounds[1]}})).as<DisplayObject>();
    ASSERT_TRUE(tiled);
    EXPECT_NEAR(tiled->contentBounds().width(), 320, 1);

    const auto holder =
        QKStyle::newHolder(Table::make({{"style", sheet->get("holder")[2]}, {"label", "7"}, {"x", 100}, {"y", 100}}));
    // Both are needed before the label's text can be read on the next line.
    ASSERT_TRUE(holder && holder->label());
    EXPECT_EQ(holder->label()->getProperty("text"), Value("7"));

    const Value pages = sheet->get("tutorial");
    // The pages count from 1, so index 3 below is the last one.
    ASSERT_EQ(pages.asTable()->length(), 3u);
    EXPECT_EQ(pages[2]["name"], Value("tutorial_2"));
    EXPECT_EQ(pages[3]["sheetInfo"], Value("assets.ScreenTutorial.Tutorial-sheet"));
}

}  // namespace
}  // namespace qk::game
