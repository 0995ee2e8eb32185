/*
 * Checks the panel factories of QKStyle, from boxes and borders to page markers, holders, headers
 * and scroll views, by the geometry, child order and error texts they produce. A test builds a
 * style table from named sheet frames, wraps it in an options table, passes that to a factory and
 * reads sizes, positions or scales back from the display objects. Piece positions are relative to
 * the panel's centre, with y growing downwards, so a top edge has a negative y. The fixture sets
 * 320 x 480 screen metrics before a test body runs, and the defaults checked here match them. The
 * last two tests compare rendered pictures instead of numbers.
 */
#include "qklibrary/QKStylePanels.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "SnapshotSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKStyle.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

constexpr const char* kSheetImage = "assets/General/General-sheet.png";
constexpr const char* kSheetInfo = "assets.General.General-sheet";

// Describes an image as one named frame of the shared sheet. The table is built anew on each call,
// so a factory that writes into its input cannot change the image of another piece.
Value frame(const char* name) {
    return Value(Table::make({{"name", name}, {"imageSheet", kSheetImage}, {"sheetInfo", kSheetInfo}}));
}

// The game's first border: scaled edges 46 in from each end, plain corners.
TablePtr borderStyle(double inset = 46) {
    // The two inset keys are parameters because they depend on the edge's direction: horizontal
    // edges are shortened at left and right, vertical ones at top and bottom.
    auto edge = [&](const char* name, const char* before, const char* after) {
        return Value(Table::make({{"image", frame(name)}, {"scaled", true}, {before, inset}, {after, inset}}));
    };
    // Corners carry neither "scaled" nor insets, so they keep the size of their art.
    auto corner = [](const char* name) { return Value(Table::make({{"image", frame(name)}})); };
    return Table::make({{"topBorder", edge("box_border_top", "insetLeft", "insetRight")},
                        {"bottomBorder", edge("box_border_bottom", "insetLeft", "insetRight")},
                        {"leftBorder", edge("box_border_left", "insetTop", "insetBottom")},
                        {"rightBorder", edge("box_border_right", "insetTop", "insetBottom")},
                        {"topLeftCorner", corner("box_corner_topleft")},
                        {"topRightCorner", corner("box_corner_topright")},
                        {"bottomRightCorner", corner("box_corner_botright")},
                        {"bottomLeftCorner", corner("box_corner_botleft")}});
}

// The insets equal the border's default of 46, so the fill spans the same stretch as the scaled
// edges. For a box 250 wide both come to 250 - 46 - 46 = 158.
TablePtr boxStyle() {
    return Table::make({{"color", Value(Table::list({0.3, 0.2, 0.1, 1}))},
                        {"border", Value(borderStyle())},
                        {"inset", Value(Table::make({{"left", 46}, {"top", 46}, {"right", 46}, {"bottom", 46}}))}});
}

// Gives every test the same screen size, so that defaults taken from the screen have known values,
// and holds the two helpers for measuring an object and for catching an error text.
class StylePanelsTest : public EngineTest {
protected:
    StylePanelsTest() {
        QKGlobals::ScreenMetrics m;
        // The fields are set one by one, so they have to agree with each other: the centre is half
        // of the width and height, and right and bottom equal the size because left and top are 0.
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
    }
    // Applies the object's own transform, so scale, rotation and position count and the result is
    // in the parent's coordinates. A stretched or turned edge can therefore be measured directly
    // against the panel.
    static Bounds box(const DisplayObjectPtr& o) { return o->boundsUnder(o->localTransform()); }
    // Turns a thrown Error into its text. The fallback "no error" matches none of the expected
    // texts, so a call that does not throw fails the comparison. Exceptions of other types pass
    // through to gtest.
    static std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(StylePanelsTest, ABoxFillsTheAreaInsideItsInsetsUnderAFullSizeBorder) {
    struct Case {
        double width, height;
        double fillWidth, fillHeight;
    };
    // With 46 taken off at both ends, 250 x 153 leaves 158 x 61 and 285 x 150 leaves 193 x 58.
    for (const Case& c : {Case{250, 153, 158, 61}, Case{285, 150, 193, 58}}) {
        // A new style for each case, because newBox fills defaults into the tables it is given.
        const TablePtr style = boxStyle();
        auto options =
            Table::make({{"style", Value(style)}, {"width", c.width}, {"height", c.height}, {"x", 100}, {"y", 90}});
        auto b = QKStyle::newBox(options);
        ASSERT_TRUE(b->background());
        EXPECT_EQ(b->background()->width(), c.fillWidth);
        EXPECT_EQ(b->background()->height(), c.fillHeight);
        // Equal insets on both sides leave the fill centred, in contrast to the uneven inset in
        // the next test.
        EXPECT_EQ(b->background()->x(), 0);
        EXPECT_EQ(b->background()->fill().color, (Color{0.3, 0.2, 0.1, 1}));
        ASSERT_TRUE(b->border());
        EXPECT_EQ(b->border()->width(), c.width);
        EXPECT_EQ(b->x(), 100);
        // child() counts from 1, so the fill is child 1 and the border, added after it, is child
        // 2.
        EXPECT_EQ(b->child(2), std::static_pointer_cast<DisplayObject>(b->border())) << "the border above the fill";
    }
}

TEST_F(StylePanelsTest, BoxDefaultsAreFilledInPlaceAndAnUnevenInsetShiftsTheFill) {
    auto style = Table::make({{"color", Value(Table::list({1, 1, 1}))}, {"inset", Value(Table::make({{"left", 10}}))}});
    auto options = Table::make({{"style", Value(style)}});
    auto b = QKStyle::newBox(options);
    // The fill's centre moves by half the difference of the side insets, (10 - 0) / 2 = 5, and its
    // width is the default 320 less 10. Its left edge then lies 10 inside the box while its right
    // edge still touches the side.
    EXPECT_EQ(b->background()->x(), 5);
    EXPECT_EQ(b->background()->width(), 310);
    EXPECT_EQ(style->get("inset")["right"], Value(0)) << "a missing side counts 0 and is filled in";
    // These checks read the caller's own tables after the call, which shows that the defaults are
    // written into them and not into a copy.
    EXPECT_EQ(options->get("x"), Value(160));
    EXPECT_EQ(options->get("height"), Value(480));
    // A style without a color gives a box without a fill, so background() can be null.
    EXPECT_FALSE(QKStyle::newBox(Table::make({{"style", Value(Table::make())}}))->background());
}

TEST_F(StylePanelsTest, TopEdgesFollowTheirInsetsAndFixedWidths) {
    struct Case {
        const char* label;
        TablePtr piece;
        double length, centreX;
    };
    // Starts from a scaled top edge and adds the keys of the case, so the cases differ only in
    // what sets the length and the centre.
    auto piece = [](std::initializer_list<std::pair<Value, Value>> extra) {
        auto t = Table::make({{"image", frame("box_border_top")}, {"scaled", true}});
        for (const auto& [k, v] : extra) t->set(k, v);
        return t;
    };
    // In a border 285 wide the right end is at 142.5. With a right inset of 20 the length is 285 -
    // 20 = 265, half of that is 132.5, and the centre is 142.5 - 20 - 132.5 = -10. Two equal
    // insets or a fixed width leave the centre at 0.
    const std::vector<Case> cases = {
        {"both insets", piece({{"insetLeft", 46}, {"insetRight", 46}}), 193, 0},
        {"right inset only", piece({{"insetRight", 20}}), 265, 142.5 - 132.5 - 20},
        {"fixed width", piece({{"width", 100}}), 100, 0},
    };
    for (const Case& c : cases) {
        auto border = QKStyle::newBorder(Table::make({{"style", Value(Table::make({{"topBorder", Value(c.piece)}}))},
                                                      {"width", 285},
                                                      {"height", 150},
                                                      {"x", 0},
                                                      {"y", 0}}));
        auto top = border->piece("topBorder");
        ASSERT_TRUE(top) << c.label;
        EXPECT_NEAR(box(top).width(), c.length, 1e-9) << c.label;
        EXPECT_NEAR(top->x(), c.centreX, 1e-9) << c.label;
        // The top of the border is at -150 / 2 = -75. The check uses the upper bound of the piece,
        // not its centre, so the art has to lie inside the border.
        EXPECT_NEAR(box(top).yMin, -75, 1e-9) << c.label << ": on the top edge";
    }
    // Insets of 200 + 200 on a width of 285 would leave -115, so no piece is made and piece()
    // returns null.
    auto wide = piece({{"insetLeft", 200}, {"insetRight", 200}});
    auto border =
        QKStyle::newBorder(Table::make({{"style", Value(Table::make({{"topBorder", Value(wide)}}))}, {"width", 285}}));
    EXPECT_FALSE(border->piece("topBorder")) << "an edge with no length is left out";
    EXPECT_EQ(border->numChildren(), 1) << "only the invisible frame";
}

TEST_F(StylePanelsTest, CornersSitInsideTheirCornerAndMirrorWithANegativeScale) {
    auto mirrored = Table::make({{"image", frame("box_corner_topleft")}, {"xScale", -1}, {"insetTop", 4}});
    auto border = QKStyle::newBorder(Table::make({{"style", Value(Table::make({{"topRightCorner", Value(mirrored)}}))},
                                                  {"width", 200},
                                                  {"height", 100},
                                                  {"x", 0},
                                                  {"y", 0}}));
    auto corner = border->piece("topRightCorner");
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->xScale(), -1);
    // The corner's centre is 32 in from the right end at 100, giving 68, even though xScale is -1:
    // mirroring must not push the piece outwards. Vertically, insetTop adds to the same 32, giving
    // -50 + 32 + 4 = -14.
    EXPECT_EQ(corner->x(), 100 - 32);
    EXPECT_EQ(corner->y(), -50 + 32 + 4);
}

TEST_F(StylePanelsTest, AQuarterTurnedScaledEdgeStretchesThroughItsVerticalScale) {
    auto turned = Value(Table::make(
        {{"name", "box_border_left"}, {"imageSheet", kSheetImage}, {"sheetInfo", kSheetInfo}, {"rotation", 90}}));
    auto piece = Table::make({{"image", turned}, {"scaled", true}});
    auto border = QKStyle::newBorder(Table::make({{"style", Value(Table::make({{"topBorder", Value(piece)}}))},
                                                  {"width", 120},
                                                  {"height", 80},
                                                  {"x", 0},
                                                  {"y", 0}}));
    auto top = border->piece("topBorder");
    // After a turn of 90 degrees the image's own vertical axis lies along the top edge, so yScale
    // has to do the stretching. The art measures 32 along that axis, hence 120 / 32 = 3.75.
    // Scaling x would only make the edge thicker.
    EXPECT_NEAR(top->yScale(), 120.0 / 32, 1e-9);
    EXPECT_NEAR(box(top).width(), 120, 1e-9);
}

TEST_F(StylePanelsTest, BadPiecesAndStylesRaiseTheFactorysTexts) {
    auto missing = Table::make({{"topLeftCorner", Value(Table::make({{"image", frame("no_such_frame")}}))}});
    // rfind(text, 0) == 0 is a test for a prefix. The border's line comes first and the line of
    // the image factory follows it, so both levels of the failure can be read; what comes after
    // them is left open.
    EXPECT_EQ(errorOf([&] {
                  QKStyle::newBorder(Table::make({{"style", Value(missing)}}));
              })
                  .rfind("ERROR : QKStyle : newBorder - cant find border image\nERROR : QKStyle : newImage - cant find "
                         "image no_such_frame",
                         0),
              0u);
    // A style given as a string is looked up in the sheet's "box" table. That table is empty here,
    // so the lookup gives nil, which the message reports along with the id.
    EXPECT_EQ(errorOf([] {
                  QKStyle::newBox(Table::make(
                      {{"style", "title"}, {"styleSheet", Value(Table::make({{"box", Value(Table::make())}}))}}));
              }),
              "ERROR : QKStyle : newBox - Style ID \"title\" gave rise to non-table style nil");
    EXPECT_EQ(errorOf([] {
                  QKStyle::newHolder(Table::make({{"style", Value(Table::make({{"image", frame("nothing")}}))}}));
              }).rfind("ERROR : QKStyle : newHolder - Cant find holder background\n", 0),
              0u);
}

TEST_F(StylePanelsTest, PageMarkersStepByTheirOffsetAndTheCurrentMarkerMovesOnlyWithinRange) {
    auto style =
        Table::make({{"defaultImage", frame("bt_close_notpressed")}, {"overImage", frame("bt_close_pressed")}});
    auto markers = QKStyle::newPageMarker(Table::make({{"style", Value(style)}, {"pageNumber", 3}}));
    ASSERT_EQ(markers->markers().size(), 3u);
    // markers() is an ordinary vector counting from 0, so [2] is the third marker. Without an
    // offset in the style the step is 10, which puts it at 2 * 10 = 20.
    EXPECT_EQ(markers->markers()[2]->x(), 20);
    EXPECT_EQ(markers->currentMarker()->x(), 0);
    // Three page markers come first, so the current marker is the fourth child and lies above
    // them.
    EXPECT_EQ(markers->child(4), markers->currentMarker());
    // Pages count from 1. Index 3 moves the current marker onto the third one, while 4 and 0 are
    // outside 1 to 3 and leave it where it was.
    markers->setIndex(3);
    EXPECT_EQ(markers->currentMarker()->x(), 20);
    markers->setIndex(4);
    markers->setIndex(0);
    EXPECT_EQ(markers->currentMarker()->x(), 20);
}

TEST_F(StylePanelsTest, AHolderKeepsItsLabelsAnchorPointWhenTheTextGrows) {
    auto style = Table::make({{"image", frame("bt_style1_notpressed")},
                              {"text", Value(Table::make({{"size", 12}, {"color", Value(Table::list({1, 1, 1}))}}))},
                              {"anchorX", 0},
                              {"xOffset", -40},
                              {"yOffset", 3}});
    auto holder = QKStyle::newHolder(Table::make({{"style", Value(style)}, {"label", "1"}, {"x", 100}, {"y", 100}}));
    // Measured before the text changes. With anchorX 0 the left edge is the fixed point, so
    // "12345" may only grow to the right; a label centred again after the change would move this
    // edge.
    const double left = box(holder->label()).xMin;
    holder->setValue("12345");
    EXPECT_EQ(holder->label()->x(), -40);
    EXPECT_EQ(holder->label()->anchorX(), 0);
    EXPECT_NEAR(box(holder->label()).xMin, left, 1e-9);
    EXPECT_EQ(holder->label()->getProperty("text"), Value("12345"));
}

TEST_F(StylePanelsTest, AHeaderHoldsItsImageAndTitle) {
    auto style = Table::make({{"image", frame("bt_style1_notpressed")},
                              {"text", Value(Table::make({{"size", 12}, {"color", Value(Table::list({0, 0, 0}))}}))},
                              {"yOffset", 2}});
    auto header = QKStyle::newHeader(Table::make({{"style", Value(style)}, {"label", "Title"}}));
    // No x is given, so the header goes to the screen's centre. The title's y is relative to the
    // header and comes from yOffset.
    EXPECT_EQ(header->x(), 160);
    EXPECT_EQ(header->label()->y(), 2);
    header->setText("Other");
    EXPECT_EQ(header->label()->getProperty("text"), Value("Other"));
}

TEST_F(StylePanelsTest, AScrollViewTakesItsStyleAndTheOptionsRectangle) {
    // The width stands in both tables on purpose: the option's 200 has to win for the view, and
    // the style's 5 has to survive the call.
    auto style = Table::make({{"hideBackground", true}, {"width", 5}});
    auto view = QKStyle::newScrollView(Table::make({{"style", Value(style)}, {"width", 200}, {"height", 100}}));
    EXPECT_EQ(view->viewWidth(), 200);
    EXPECT_EQ(style->get("width"), Value(5)) << "the style is copied";
}

// A 250 x 153 box of the game's first border over a dark brown fill: the corners' art covers the
// fill's corners, so it shows as a cross.
TEST_F(StylePanelsTest, SnapshotOfABox) {
    // The box is put on the stage explicitly, at the centre of the 320 x 480 screen, before the
    // picture is taken.
    engine.stage().insert(QKStyle::newBox(
        Table::make({{"style", Value(boxStyle())}, {"width", 250}, {"height", 153}, {"x", 160}, {"y", 240}})));
    testing_support::expectSnapshot("style-box");
}

// The bare border of 200 x 120: scaled edges 46 in from each end and four plain corners.
TEST_F(StylePanelsTest, SnapshotOfABorder) {
    engine.stage().insert(QKStyle::newBorder(
        Table::make({{"style", Value(borderStyle())}, {"width", 200}, {"height", 120}, {"x", 160}, {"y", 240}})));
    testing_support::expectSnapshot("style-border");
}

}  // namespace
}  // namespace qk
