/*
 * Builds texts, images, tiled lines, borders, boxes, holders, page markers, headers and level bars
 * through QKStyleV1 and checks the objects that come back. A test passes a params table whose
 * style is an inline table, a builder function or an id looked up in a style sheet. Several tests
 * read that same params table afterwards, because the factory writes its defaults into it. Error
 * texts are compared as a whole or by their beginning, and snapshots cover what the numbers
 * cannot. The level bar is the one part that depends on time, so its test steps the clock.
 */
#include "qklibrary/old/QKStyle-v1.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "../KernelTestSupport.hpp"
#include "../SnapshotSupport.hpp"
#include "platform/Coroutine.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKText.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// The components run from 0 to 1, and a colour without a fourth value is opaque.
TablePtr colour(double r, double g, double b, double a = 1) { return Table::list({r, g, b, a}); }
// The default colour is evaluated at each call, so two styles made without a colour do not share
// one colour table.
TablePtr textStyle(double size, TablePtr color = colour(1, 1, 1)) {
    return Table::make({{"font", "gothcd"}, {"size", size}, {"color", color}});
}

// Turns a thrown message into a value, so a table of cases can mix those that fail with those that
// build. An exception not derived from std::exception passes through and fails the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Sets up a known screen and registers the older factory for each test. The tests use the
// factory's functions directly or through its module.
class LegacyStyleTest : public EngineTest {
protected:
    LegacyStyleTest() {
        // A 320 x 480 screen with its origin at the top left. Expected default positions further
        // down, such as x 320 for a holder and y 480 for a page marker, come from these numbers.
        QKGlobals::ScreenMetrics m;
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
        QKStyleV1::defineModule("qklibrary.");
    }
    Value module() { return QKRequire::require("qklibrary.old.QKStyle-v1"); }
    // Goes through the module table as a script would, and gives back only the first of the
    // results.
    Value call(const char* name, Values args) { return arg(fieldOf(module(), name).asFunction()(args), 0); }
};

TEST_F(LegacyStyleTest, TheGenerationNameReachesTheOlderFactory) {
    const Value m = module();
    ASSERT_TRUE(m.isTable());
    for (const char* name : {"configureDefaultStyleSheet", "newText", "newMultilineText", "newAlignedText",
                             "newUpdatableText", "getImageSize", "newImage", "newBackgroundImage", "newStateImage"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fieldOf(m, name).isFunction());
    }
    // With no sheet configured the field reads as nil. This early read must not fix the answer:
    // once the global is set, the same module has to give that very sheet.
    EXPECT_TRUE(fieldOf(m, "defaultStyleSheet").isNil());
    const TablePtr sheet = Table::make({{"text", Table::make({{1, textStyle(12)}})}});
    QKGlobals::set("configQKStyle", Value(sheet));
    EXPECT_EQ(fieldOf(m, "defaultStyleSheet"), Value(sheet)) << "the global is adopted at the first need";
}

TEST_F(LegacyStyleTest, StylesResolveOrFailWithTheSystemsTexts) {
    // The sheet has one good style under id 1 and a number under "broken", so both a missing id
    // and an id of the wrong type can be tried.
    const TablePtr sheet = Table::make({{"text", Table::make({{1, textStyle(12)}, {"broken", 5}})}});
    const TablePtr noText = Table::make({{"box", Table::make()}});
    // A style may be a function that returns the style. One of these returns a number to reach the
    // error, the other a usable table.
    const Value noTable(Function::fromValue([](const Values&) { return Value(3); }));
    const Value builder(Function::fromValue([](const Values&) { return Value(textStyle(9)); }));
    struct Case {
        const char* label;
        TablePtr params;
        std::string error;  // empty: builds
    };
    // The sheet is looked at before the style: even an inline style fails when the sheet has no
    // "text" field. Where a message names a table or a function, the expected text is built with
    // injectiveToString, since that name is not known until the test runs.
    const std::vector<Case> cases = {
        {"an id in the given sheet", Table::make({{"style", 1}, {"styleSheet", sheet}}), ""},
        {"a builder answering a table", Table::make({{"style", builder}, {"styleSheet", sheet}}), ""},
        {"an inline style needs its kind", Table::make({{"style", textStyle(10)}, {"styleSheet", noText}}),
         "ERROR : QKStyle : getStyleSheet - style sheet " + QKUtil::injectiveToString(Value(noText)) +
             " has no field \"text\""},
        {"a builder answering no table", Table::make({{"style", noTable}, {"styleSheet", sheet}}),
         "ERROR : QKStyle : newText - Style builder " + QKUtil::injectiveToString(noTable) +
             " returned 3 instead of a table!"},
        {"an id the sheet lacks", Table::make({{"style", 7}, {"styleSheet", sheet}}),
         "ERROR : QKStyle : newText - Style ID 7 gave rise to non-table style nil"},
        {"an id that names no table", Table::make({{"style", "broken"}, {"styleSheet", sheet}}),
         "ERROR : QKStyle : newText - Style ID \"broken\" gave rise to non-table style 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string got = errorOf([&] { QKStyleV1::newText(c.params); });
        EXPECT_EQ(got, c.error.empty() ? "no error" : c.error);
    }
    // Called through the module, because a number is something a script could pass here. Only a
    // table or a path is accepted.
    EXPECT_EQ(errorOf([&] { call("configureDefaultStyleSheet", {Value(4)}); }),
              "ERROR : QKStyle : configureDefaultStyleSheet - expected a table or a path, got 4 instead");
}

TEST_F(LegacyStyleTest, AShadowIdTheKindLacksWarnsAndOneThatIsNoTableFails) {
    // Id 9 is absent and id 2 holds a string. The first costs the text its shadow and leaves a
    // warning, the second stops the build.
    const TablePtr sheet = Table::make({{"text", Table::make({{1, textStyle(12)}, {2, "flat"}})}});
    {
        ScopedLogCapture log;
        auto text = QKStyleV1::newText(Table::make({{"styleSheet", sheet}, {"shadowStyle", 9}, {"label", "a"}}));
        // A text with a shadow comes back as a ShadowText, so a plain TextObject here means that
        // the shadow was left out.
        EXPECT_TRUE(std::dynamic_pointer_cast<TextObject>(text)) << "no shadow";
        EXPECT_TRUE(log.contains("WARNING : QKStyle : newText (shadow) - Style Id 9 gave rise to non-table style nil"));
    }
    EXPECT_EQ(errorOf([&] {
                  QKStyleV1::newText(Table::make({{"styleSheet", sheet}, {"shadowStyle", 2}}));
              }),
              "ERROR : QKStyle : newText (shadow) - Style ID 2 gave rise to non-table style \"flat\"");
}

TEST_F(LegacyStyleTest, TextsAreCentredOnTheirPointAndOnlyTheSingleLineOneAligns) {
    const TablePtr style = textStyle(14);
    // Neither align nor referencePoint is given, so the values checked below are the factory's
    // defaults.
    auto params = Table::make({{"style", style}, {"label", "Score"}, {"x", 30}, {"y", 40}});
    auto text = std::dynamic_pointer_cast<TextObject>(QKStyleV1::newText(params));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->align(), TextAlign::Left);
    // An anchor of 0.5 on both axes puts the middle of the text on the point (30, 40), although
    // the alignment is left.
    EXPECT_EQ(text->anchorX(), 0.5);
    EXPECT_EQ(text->anchorY(), 0.5);
    EXPECT_EQ(text->x(), 30);
    EXPECT_EQ(text->y(), 40);
    EXPECT_EQ(params->get("referencePoint"), Value("CenterReferencePoint")) << "the caller's params hold the defaults";
    EXPECT_EQ(params->get("align"), Value("left"));

    auto right = std::dynamic_pointer_cast<TextObject>(QKStyleV1::newText(
        Table::make({{"style", style}, {"label", "R"}, {"referencePoint", "CenterRightReferencePoint"}})));
    ASSERT_TRUE(right);
    // A centre right reference point moves the anchor to the right edge, so the text ends at its x
    // position.
    EXPECT_EQ(right->anchorX(), 1);

    auto multi = Table::make({{"style", style}, {"label", "two\nlines"}, {"align", "right"}});
    QKStyleV1::newMultilineText(multi);
    EXPECT_EQ(multi->get("align"), Value("right")) << "kept in the params, not passed on";
    EXPECT_TRUE(multi->get("anchorX").isNil()) << "the current factory's own keys stay out of the caller's table";
}

TEST_F(LegacyStyleTest, DefaultsAreFreshForEveryCall) {
    // One caller changes the table its params received; a later call must not see the change.
    auto first = Table::make({{"style", textStyle(14)}});
    // The call fills its defaults into the caller's table, and the test then overwrites one of
    // them.
    QKStyleV1::newUpdatableText(first);
    first->set("stringFormat", "%05d");
    auto second = Table::make({{"style", textStyle(14)}});
    auto text = QKStyleV1::newUpdatableText(second);
    EXPECT_EQ(second->get("stringFormat"), Value("%d"));
    // The starting value 0 under "%d" gives "0". Had the format of the first caller leaked into
    // this call, the text would be "00000".
    EXPECT_EQ(text->getProperty("text"), Value("0"));
}

TEST_F(LegacyStyleTest, AnUpdatableShadowTextWithoutOffsetSitsOnItsShadow) {
    const TablePtr style = textStyle(14);
    // The style names a shadow but no offset. The updatable text accepts that and draws both texts
    // at the same place; newText refuses the same style.
    style->set("shadowStyle", textStyle(14, colour(0, 0, 0)));
    auto text = std::dynamic_pointer_cast<ShadowText>(QKStyleV1::newUpdatableText(Table::make({{"style", style}})));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->shadow()->x(), text->main()->x());
    // A search backwards from position 0 can match only at the very start, so a result of 0 means
    // that the message begins with this text. What follows it is not checked. Later tests use the
    // same form.
    EXPECT_EQ(errorOf([&] {
                  QKStyleV1::newText(Table::make({{"style", style}}));
              }).rfind("ERROR : QKStyle : newText", 0),
              0u)
        << "the other texts need an offset with a shadow";
}

TEST_F(LegacyStyleTest, MissingImagesFailWithTheImageMessage) {
    struct Case {
        const char* label;
        Value descriptor;
        std::string error;
    };
    // The first descriptor points into an existing image sheet by a frame name it does not have,
    // the second at a file of its own. Both must end in the same message with the name that was
    // asked for.
    const std::vector<Case> cases = {
        {"a frame the sheet lacks",
         Value(Table::make({{"name", "no_such_frame"},
                            {"imageSheet", "assets/General/General-sheet.png"},
                            {"sheetInfo", "assets.General.General-sheet"}})),
         "ERROR : QKStyle : newImage - cant find image no_such_frame"},
        {"a file that is not there", Value(Table::make({{"name", "nothing.png"}, {"width", 4}, {"height", 4}})),
         "ERROR : QKStyle : newImage - cant find image nothing.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScopedLogCapture quiet;
        EXPECT_EQ(errorOf([&] { QKStyleV1::newImage(c.descriptor); }), c.error);
    }
    ScopedLogCapture quiet;
    // Something that is no descriptor at all answers nil and does not raise an error.
    EXPECT_TRUE(QKStyleV1::newImage(Value(7)).isNil());
}

// A gold title over its dark shadow on the table's green.
TEST_F(LegacyStyleTest, SnapshotOfAShadowText) {
    // Made before the title, so the title is drawn over it. Centred at (160, 240), it fills the
    // whole screen.
    auto table = display::newRect(160, 240, 320, 480);
    table->setFillColor(0.05, 0.36, 0.18);
    const TablePtr title = textStyle(34, colour(1, 0.85, 0.2));
    title->set("shadowStyle", textStyle(34, colour(0, 0, 0, 0.7)));
    // Puts the shadow 3 to the right of the title and 3 below it.
    title->set("shadowOffset", Table::make({{"x", 3}, {"y", 3}}));
    QKStyleV1::newText(Table::make({{"label", "Level up!"}, {"style", title}, {"x", 160}, {"y", 240}}));
    testing_support::expectSnapshot("style-v1-shadow-text");
}

// A builder of plain w x h tiles, as a style may give one in place of an image descriptor.
Value tile(double w, double h, TablePtr color = colour(0.9, 0.9, 0.9)) {
    // Each call makes a new rectangle. A line of tiles calls the builder for every tile, and one
    // shared object could not stand in several places at once.
    return Value(Function::fromValue([w, h, color](const Values&) {
        auto rect = std::make_shared<Rect>(w, h);
        // The result of colorFrom is used without a check, so the table has to be a valid colour.
        rect->setFillColor(*QKStyle::colorFrom(Value(color)));
        return Value(std::static_pointer_cast<DisplayObject>(rect));
    }));
}

TEST_F(LegacyStyleTest, LinesOfTilesCoverTheirLengthOrKeepTheirNaturalOne) {
    ScopedLogCapture quiet;
    struct Case {
        const char* label;
        TablePtr params;
        std::size_t tiles;
        double width;
    };
    // A width of 100 needs 100 / 30 = 3.33 tiles, rounded up to 4, with a natural length of 4 x 30
    // = 120. The line is then squeezed to 100, or stays at 120 when constrainScale is set. With a
    // count of 3 and no width it is 3 x 30 = 90 long.
    const std::vector<Case> cases = {
        {"four tiles resized to 100", Table::make({{"image", tile(30, 10)}, {"width", 100}}), 4, 100},
        {"constrained to the natural 120",
         Table::make({{"image", tile(30, 10)}, {"width", 100}, {"constrainScale", true}}), 4, 120},
        {"a tile count alone keeps 90", Table::make({{"image", tile(30, 10)}, {"horizontalTiles", 3}}), 3, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TiledImagePtr line = QKStyleV1::newTiledImage(c.params);
        ASSERT_EQ(line->images().size(), c.tiles);
        // The tiles stay 30 apart even in the line that measures 100, so the resizing acts on the
        // line as a whole and not on the single tiles.
        for (std::size_t i = 0; i < c.tiles; ++i) EXPECT_EQ(line->images()[i]->x(), 30.0 * static_cast<double>(i));
        EXPECT_NEAR(line->width(), c.width, 1e-9);
        EXPECT_EQ(c.params->get("tileOffsetY"), Value(0)) << "the defaults are filled into the params";
    }
    EXPECT_EQ(
        errorOf([] {
            // Each tile would advance by 30 - 30 = 0 and the line would never reach its width, so
            // the call has to fail before it lays any tiles.
            QKStyleV1::newTiledImage(Table::make({{"image", tile(30, 10)}, {"width", 100}, {"tileOffsetX", -30}}));
        }),
        "ERROR: Style : addNewHorizontalLine - tileOffsetX + tile width is negative");
    // The image names a file but no size and cannot be turned into a tile.
    EXPECT_EQ(errorOf([] {
                  QKStyleV1::newTiledImage(Table::make({{"image", Table::make({{"name", "x.png"}})}, {"width", 10}}));
              }).rfind("ERROR : Style : addNewHorizontalLine - invalid tile image\n", 0),
              0u);
}

// The frame that the border and box tests share. Each edge is a tiled line held back by 10 at one
// end, and the four corners are single tiles of 12 x 12.
TablePtr tiledBorderStyle() {
    // The name of the inset is a parameter, so the same lambda can make an edge with any inset
    // field. The tiles lie flat here, 10 x 6, and stand upright at 6 x 10 for the sides.
    auto edge = [](const char* inset) {
        return Value(Table::make({{"tiled", true}, {"image", tile(10, 6, colour(0.8, 0.6, 0.2))}, {inset, 10}}));
    };
    auto side = [](const char* inset) {
        return Value(Table::make({{"tiled", true}, {"image", tile(6, 10, colour(0.8, 0.6, 0.2))}, {inset, 10}}));
    };
    auto corner = [] { return Value(Table::make({{"image", tile(12, 12, colour(0.4, 0.1, 0.1))}})); };
    return Table::make({{"topBorder", edge("insetLeft")},
                        {"bottomBorder", edge("insetLeft")},
                        {"leftBorder", side("insetTop")},
                        {"rightBorder", side("insetTop")},
                        {"topLeftCorner", corner()},
                        {"topRightCorner", corner()},
                        {"bottomRightCorner", corner()},
                        {"bottomLeftCorner", corner()}});
}

TEST_F(LegacyStyleTest, BorderEdgesFollowTheirInsetsAndCornersAreDrawnLast) {
    // Placed at (0, 0), the border runs from -100 to 100 across and from -50 to 50 down, which
    // keeps the sums below simple.
    auto border = std::dynamic_pointer_cast<StyledBorder>(QKStyleV1::newBorder(
        Table::make({{"style", tiledBorderStyle()}, {"width", 200}, {"height", 100}, {"x", 0}, {"y", 0}})));
    ASSERT_TRUE(border);
    const DisplayObjectPtr top = border->piece("topBorder");
    ASSERT_TRUE(top);
    // The left inset of 10 leaves 200 - 10 = 190 for the top edge. To stay flush on the right, its
    // centre moves by half the inset, to 5, and 5 + 95 gives 100.
    EXPECT_NEAR(top->width(), 190, 1e-9) << "the width less its left inset";
    EXPECT_NEAR(top->x() + top->width() / 2, 100, 1e-9) << "flush with the right edge";
    const DisplayObjectPtr left = border->piece("leftBorder");
    EXPECT_NEAR(left->height(), 90, 1e-9);
    // Children are numbered from 1, so the child at numChildren is the one drawn last.
    EXPECT_EQ(border->child(border->numChildren()), border->piece("bottomLeftCorner"));
    for (const char* corner : {"topLeftCorner", "topRightCorner", "bottomRightCorner", "bottomLeftCorner"}) {
        SCOPED_TRACE(corner);
        // A higher child number is drawn later, so each corner covers the end of the edge it
        // meets.
        EXPECT_GT(border->indexOf(border->piece(corner).get()), border->indexOf(border->piece("rightBorder").get()));
    }
}

TEST_F(LegacyStyleTest, ABoxFillsInsideItsInsetsUnderAFullBorder) {
    // Only the left and right insets are given. The top and bottom ones are left out on purpose,
    // to see them filled in.
    auto style = Table::make({{"color", Value(colour(0.2, 0.3, 0.6))},
                              {"inset", Value(Table::make({{"left", 10}, {"right", 0}}))},
                              {"border", Value(tiledBorderStyle())}});
    auto box = std::dynamic_pointer_cast<StyledBox>(
        QKStyleV1::newBox(Table::make({{"style", style}, {"width", 200}, {"height", 100}, {"x", 50}, {"y", 60}})));
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->background());
    // The background loses the left inset, 200 - 10 = 190, and its centre moves right by 5. The
    // border ignores the inset and keeps the full 200.
    EXPECT_EQ(box->background()->width(), 190);
    EXPECT_EQ(box->background()->x(), 5);
    ASSERT_TRUE(box->border());
    EXPECT_NEAR(box->border()->width(), 200, 1e-9);
    // The position belongs to the box as a whole; the shift by the inset is kept inside it.
    EXPECT_EQ(box->x(), 50);
    EXPECT_EQ(style->get("inset")["top"], Value(0)) << "absent sides are filled into the style";
}

TEST_F(LegacyStyleTest, AHolderPinnedCentreRightKeepsItsRightEdge) {
    auto style = Table::make({{"image", tile(120, 30)},
                              {"text", textStyle(14)},
                              {"referencePoint", "CenterRightReferencePoint"},
                              {"xOffset", 50}});
    // No position is given, so the holder takes its place from the screen metrics.
    auto params = Table::make({{"style", style}, {"label", "1"}});
    auto holder = std::dynamic_pointer_cast<StyledHolder>(QKStyleV1::newHolder(params));
    ASSERT_TRUE(holder);
    EXPECT_EQ(params->get("x"), Value(320)) << "the top right of the screen by default";
    // Measures the right edge of the label in the holder's own coordinates. It is a function
    // because the bounds have to be taken again after the text changes.
    const auto right = [&] { return holder->label()->boundsUnder(holder->label()->localTransform()).xMax; };
    const double before = right();
    holder->setValue("123456");
    EXPECT_NEAR(right(), before, 1e-6);
    // A width above 20 shows that the longer text is really in place, so the right edge did not
    // stay still merely because nothing changed.
    EXPECT_GT(holder->label()->width(), 20);
}

TEST_F(LegacyStyleTest, PageMarkersMoveTheCurrentMarkerOnlyToAPageThatExists) {
    // The marker of the current page has its own, larger tile, which is moved over the row of
    // ordinary ones.
    auto style = Table::make({{"defaultImage", tile(6, 6)}, {"overImage", tile(8, 8)}});
    auto params = Table::make({{"style", style}, {"pageNumber", 3}, {"x", 0}});
    auto marker = std::dynamic_pointer_cast<PageMarker>(QKStyleV1::newPageMarker(params));
    ASSERT_TRUE(marker);
    EXPECT_EQ(params->get("y"), Value(480)) << "the bottom of the screen by default";
    ASSERT_EQ(marker->markers().size(), 3u);
    // With x at 0 the first marker stands at 0 and the third at 20.
    EXPECT_EQ(marker->markers()[2]->x(), 20);
    struct Step {
        int index;
        double x;
    };
    // Pages count from 1. The steps go to page 3 first, so a refused index can be told from a
    // move: 0 and 4 leave the marker at 20, and 1 then takes it back to 0.
    for (const Step& step : {Step{3, 20}, Step{0, 20}, Step{4, 20}, Step{1, 0}}) {
        SCOPED_TRACE(step.index);
        marker->setIndex(step.index);
        EXPECT_EQ(marker->currentMarker()->x(), step.x);
    }
}

TEST_F(LegacyStyleTest, NestedStylesAndMissingPiecesFailWithTheirMessages) {
    // The style has a text but no image, and a holder cannot do without its background.
    EXPECT_EQ(errorOf([] {
                  QKStyleV1::newHolder(Table::make({{"style", Table::make({{"text", textStyle(10)}})}}));
              }).rfind("ERROR : QKStyle : newHolder - Cant find holder background\n", 0),
              0u);
    const TablePtr empty = Table::make();
    EXPECT_EQ(errorOf([&] {
                  // The sheet is empty, so the missing "box" field is reported and the style id 2
                  // is never looked up.
                  QKStyleV1::newBox(Table::make({{"style", 2}, {"styleSheet", empty}}));
              }),
              "ERROR : QKStyle : getStyleSheet - style sheet " + QKUtil::injectiveToString(Value(empty)) +
                  " has no field \"box\"");
}

// A 200 x 100 frame of tiled gold edges with dark red corners.
TEST_F(LegacyStyleTest, SnapshotOfATiledBorder) {
    engine.stage().insert(
        QKStyleV1::newBorder(Table::make({{"style", tiledBorderStyle()}, {"width", 200}, {"height", 100}})));
    testing_support::expectSnapshot("style-v1-tiled-border");
}

// A blue box 10 in from its left side, under the same frame.
TEST_F(LegacyStyleTest, SnapshotOfABox) {
    auto style = Table::make({{"color", Value(colour(0.2, 0.3, 0.6))},
                              {"inset", Value(Table::make({{"left", 10}}))},
                              {"border", Value(tiledBorderStyle())}});
    engine.stage().insert(QKStyleV1::newBox(Table::make({{"style", style}, {"width", 200}, {"height", 100}})));
    testing_support::expectSnapshot("style-v1-box");
}

// A tiled strip across the top of the screen with its title.
TEST_F(LegacyStyleTest, SnapshotOfAHeader) {
    // Eight tiles of 40 fill the width of 320 exactly, so none of them is stretched. The offset of
    // 25 is half the tile height of 50.
    auto style = Table::make({{"tiled", true},
                              {"image", tile(40, 50, colour(0.3, 0.15, 0.05))},
                              {"width", 320},
                              {"text", textStyle(24, colour(1, 0.9, 0.4))},
                              {"yOffset", 25}});
    engine.stage().insert(QKStyleV1::newHeader(Table::make({{"style", style}, {"label", "Statistics"}})));
    testing_support::expectSnapshot("style-v1-header");
}

// One picture serves as background, fill and mask, so the three have the same outline.
constexpr const char* kMaskFile = "assets/General/mask_life_bar.png";

// Text, background, fill and mask are all present, so a test that wants a failure can replace a
// single one.
TablePtr levelBarStyle() {
    // The same image in another tint: the background is grey and the fill is green.
    auto image = [](TablePtr color) {
        return Value(Table::make({{"name", kMaskFile}, {"width", 208}, {"height", 32}, {"color", color}}));
    };
    return Table::make({{"text", Value(textStyle(14))},
                        {"background", image(colour(0.2, 0.2, 0.2))},
                        {"fill", image(colour(0.2, 0.8, 0.3))},
                        {"mask", kMaskFile}});
}

TEST_F(LegacyStyleTest, TheLevelBarPlaysItsStepsInTurnOnTheClock) {
    ScopedLogCapture quiet;
    // With a range from -100 to 0, the fill's x is the percentage minus 100: 50 % stands at -50
    // and 80 % at -20.
    LevelBarPtr bar = QKStyleV1::newLevelBar(Table::make({{"style", levelBarStyle()}, {"minX", -100}, {"maxX", 0}}));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->levelTextLabel()->getProperty("text"), Value("LEVEL 01"));
    EXPECT_EQ(bar->fill()->x(), -100);
    run(20);

    bar->setPercentComplete(50);
    // The first change starts at once and the second has to wait for it, hence one queued action.
    bar->setPercentComplete(80);
    EXPECT_EQ(bar->queuedActions(), 1u);
    // Filling takes 12 ms for each per cent, so the first step lasts 50 x 12 = 600 ms. At 560 ms
    // the fill has not yet reached -50.
    run(600 - 40);
    EXPECT_LT(bar->fill()->x(), -50) << "still filling to 50 %";
    run(60);
    EXPECT_EQ(bar->queuedActions(), 0u) << "the second step started";
    // The second step covers 30 per cent in 30 x 12 = 360 ms. It is still running after this
    // advance and has ended 80 ms later.
    run(360 - 60);
    EXPECT_TRUE(bar->isBusy());
    run(80);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_NEAR(bar->fill()->x(), -20, 1e-9);

    bar->setPercentComplete(40);  // a decrease jumps on the next frame
    run(20);
    EXPECT_NEAR(bar->fill()->x(), -60, 1e-9);

    int levelledUp = 0;
    // Levelling up first fills the rest of the bar, from 40 to 100 %, which takes 60 x 12 = 720
    // ms. The label and the callback must wait for that.
    bar->levelUp(2, Function::fromVoid([&](const Values&) { ++levelledUp; }));
    run(720 - 40);
    EXPECT_EQ(bar->levelTextLabel()->getProperty("text"), Value("LEVEL 01"));
    EXPECT_EQ(levelledUp, 0);
    // Now 760 ms have passed. The label changes and the callback runs once, while the return of
    // the fill to its start is checked only after a further step.
    run(80);
    EXPECT_EQ(bar->levelTextLabel()->getProperty("text"), Value("LEVEL 02"));
    EXPECT_EQ(levelledUp, 1);
    run(40);
    EXPECT_EQ(bar->fill()->x(), -100) << "back to the start";
    EXPECT_FALSE(bar->isBusy());
}

TEST_F(LegacyStyleTest, ALevelBarWithoutItsImagesFails) {
    ScopedLogCapture quiet;
    TablePtr noBackground = levelBarStyle();
    // The descriptor has the right form but names a file that does not exist. The bar has to fail
    // as a whole and not appear without its background.
    noBackground->set("background", Value(Table::make({{"name", "none.png"}, {"width", 2}, {"height", 2}})));
    EXPECT_EQ(errorOf([&] {
                  QKStyleV1::newLevelBar(Table::make({{"style", noBackground}}));
              }).rfind("ERROR : QKStyle : newLevelBar - Cant find level bar background\n", 0),
              0u);
}

// Level 3 at 60 % in the middle of the screen.
TEST_F(LegacyStyleTest, SnapshotOfALevelBar) {
    ScopedLogCapture quiet;
    // The range of 208 equals the width of the image, so 0 % hides the fill completely. At 60 % it
    // stands at -208 + 0.6 x 208 = -83.2.
    engine.stage().insert(QKStyleV1::newLevelBar(Table::make({{"style", levelBarStyle()},
                                                              {"initialLevel", 3},
                                                              {"initialPercent", 60},
                                                              {"minX", -208},
                                                              {"maxX", 0},
                                                              {"x", 160}})));
    // The clock moves on a little before the picture is taken, since a change of the fill may show
    // only on the next frame.
    run(20);
    testing_support::expectSnapshot("style-v1-level-bar");
}

}  // namespace
}  // namespace qk
