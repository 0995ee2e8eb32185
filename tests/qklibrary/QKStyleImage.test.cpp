/*
 * Checks the picture-making part of QKStyle: single images, screen backgrounds, tilings, textured
 * rectangles, gradients, state images, table views and parallax layers. An image description is
 * either a frame name with an image sheet and its descriptor, or a file name with a width and
 * height; a builder function can take its place in newImage and newTiledImage. The constructors
 * differ in how they fail: some raise, some log a warning and some return nil, and the tests pin
 * down which. Screen metrics and texture wrap defaults are shared state, so a test that changes
 * the wrap defaults must put them back.
 */
#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "SnapshotSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

constexpr const char* kCards = "assets/ScreenGame/Cards-sheet.png";
constexpr const char* kCardsInfo = "assets.ScreenGame.Cards-sheet";

// Makes a new table on each call, so tests can add keys such as rotation to their own copy.
TablePtr frame(const char* name) {
    return Table::make({{"name", name}, {"imageSheet", kCards}, {"sheetInfo", kCardsInfo}});
}

template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return "";
}

// Sets a 320 x 480 screen with its centre at 160, 240, from which default sizes and positions are
// taken, and registers the QKStyle module so that a test can require it by name.
class StyleImageTest : public EngineTest {
protected:
    StyleImageTest() {
        QKGlobals::ScreenMetrics m;
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
        QKStyle::defineModule("qklibrary.");
    }

    // A tile builder: a rectangle `w` wide and 8 high.
    static Function tileOf(double w) {
        // The width is captured by value because the builder outlives this call. Each run makes a
        // new rectangle, as one object cannot stand in several places of a row.
        return Function::fromValue([w](const Values&) { return Value(display::newRect(0, 0, w, 8)); });
    }
    static TiledImagePtr tiles(TablePtr options) { return QKStyle::newTiledImage(std::move(options)); }
    // Gives the positions within the tiling itself. Fitting scales the tiling as a whole, so these
    // numbers stay at the unscaled spacing.
    static std::vector<double> xs(const TiledImage& t) {
        std::vector<double> out;
        for (const auto& tile : t.images()) out.push_back(tile->x());
        return out;
    }
};

// --- Images of frames and files ---

TEST_F(StyleImageTest, AFrameImageIsCentredUnturnedAndReportsItsUntrimmedSize) {
    auto image = QKStyle::newImageObject(frame("clubs_1"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->x(), 0);
    EXPECT_EQ(image->y(), 0);
    EXPECT_EQ(image->rotation(), 0);
    EXPECT_EQ(image->anchorX(), 0.5);
    EXPECT_EQ(image->getProperty("width"), Value(43)) << "the trimmed card frame reports its source width";
    EXPECT_EQ(image->getProperty("trimWidth"), Value(44));
    EXPECT_EQ(image->getProperty("height"), Value(60));

    const TablePtr drawnSize = frame("clubs_1");
    // With this key set the image reports 44, the figure given as trimWidth above, instead of the
    // source width 43. The height is 60 either way.
    drawnSize->set("useVantorMetatable", true);
    auto plain = QKStyle::newImageObject(drawnSize);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->getProperty("width"), Value(44)) << "with the flag it keeps its drawn size";
    EXPECT_EQ(plain->getProperty("height"), Value(60));
}

TEST_F(StyleImageTest, AFileImageIsShownAtTheGivenSize) {
    // There is no sheet here, so the width and height make up the second valid form of a
    // description.
    auto image = QKStyle::newImageObject(
        Table::make({{"name", "assets/Backgrounds/table01.png"}, {"width", 64}, {"height", 48}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 64);
    EXPECT_EQ(image->height(), 48);
}

TEST_F(StyleImageTest, ColourAndRotationAreApplied) {
    const TablePtr description = frame("back01");
    description->set("color", Table::list({1, 0, 0, 0.5}));
    description->set("rotation", 90);
    auto image = QKStyle::newImageObject(description);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->fill().color, (Color{1, 0, 0, 0.5}));
    EXPECT_EQ(image->rotation(), 90);
}

TEST_F(StyleImageTest, ABuilderGivesItsAnswerUnchanged) {
    auto rect = display::newRect(0, 0, 5, 5);
    // Set before the builder hands the rectangle over. Images made from frames start at rotation
    // 0, so a surviving 12 shows that a builder's object is not reset.
    rect->setRotation(12);
    const Function builder = Function::fromValue([rect](const Values&) { return Value(rect); });
    EXPECT_EQ(QKStyle::newImage(builder), Value(rect));
    EXPECT_EQ(rect->rotation(), 12);
    // A value that is neither a description nor a builder gives nil and raises nothing.
    EXPECT_TRUE(QKStyle::newImage(5).isNil());
}

TEST_F(StyleImageTest, BadImagesRaiseTheFactorysMessagesWithoutACrash) {
    struct Case {
        const char* label;
        TablePtr description;
        std::string message;
    };
    // An unknown frame, an absent file and a path that climbs out of the resources end in the same
    // message, so a caller cannot tell the last two apart by its wording.
    const std::vector<Case> cases = {
        {"a frame name the descriptor lacks", frame("no_such_card"),
         "ERROR : QKStyle : newImage - cant find image no_such_card"},
        {"a missing image file", Table::make({{"name", "assets/nothing-here.png"}, {"width", 10}, {"height", 10}}),
         "ERROR : QKStyle : newImage - cant find image assets/nothing-here.png"},
        {"a file name leaving the resources",
         Table::make({{"name", "../../etc/passwd"}, {"width", 10}, {"height", 10}}),
         "ERROR : QKStyle : newImage - cant find image ../../etc/passwd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { QKStyle::newImage(c.description); }), c.message) << c.label;
    }
}

TEST_F(StyleImageTest, ALocalisedDescriptionIsCopiedNotChanged) {
    // No other test here sets "localize", so this is the one that registers the QKI18n module.
    QKI18n::defineModule("qklibrary.");
    const TablePtr description = frame("back01");
    description->set("localize", true);
    auto image = QKStyle::newImageObject(description);
    ASSERT_TRUE(image) << "no locale holds another sheet, so the base sheet is used";
    EXPECT_EQ(image->getProperty("width"), Value(43));
    // The caller may use its description again. If a localised sheet were written into it, the
    // next call would start from that sheet and not from the base one.
    EXPECT_EQ(description->get("imageSheet"), Value(kCards));
    EXPECT_EQ(description->get("sheetInfo"), Value(kCardsInfo));
}

TEST_F(StyleImageTest, ADescriptionWithNeitherPairWarnsAndGivesNothing) {
    ScopedLogCapture log;
    // A name alone fits neither form of description. This logs a warning and gives nil, unlike a
    // complete description whose image cannot be found, which raises.
    EXPECT_TRUE(QKStyle::newImage(Table::make({{"name", "slot_freecell"}})).isNil());
    EXPECT_TRUE(log.contains("WARNING : QKStyle : newImage - could not create image \"slot_freecell\""));
}

TEST_F(StyleImageTest, TheModulesNewImageServesTheGridController) {
    const Value module = QKRequire::globalRequire("qklibrary.QKStyle");
    // A call through the module returns a list of values, of which the image is the first.
    const Value image = arg(module["newImage"].asFunction().call(frame("slot_freecell")), 0);
    ASSERT_TRUE(image.as<ImageObject>());
    EXPECT_EQ(image.as<ImageObject>()->getProperty("width"), Value(41));
}

TEST_F(StyleImageTest, ImageSizes) {
    const TablePtr both = frame("clubs_1");
    // An explicit width and height win over the frame's own 43 x 60. With neither a size nor a
    // sheet there is no answer, and nullopt is returned instead of an error.
    both->set("width", 10);
    both->set("height", 20);
    EXPECT_EQ(QKStyle::getImageSize(both), std::make_pair(10.0, 20.0));
    EXPECT_EQ(QKStyle::getImageSize(frame("clubs_1")), std::make_pair(43.0, 60.0));
    EXPECT_EQ(QKStyle::getImageSize(Table::make({{"name", "x"}})), std::nullopt);
}

TEST_F(StyleImageTest, ABackgroundImageCoversTheScreen) {
    // Here the sheet is passed as a loaded object and not as a path; both forms are accepted under
    // "imageSheet".
    auto [sheet, info] = QKUtil::newImageSheet(kCards, kCardsInfo);
    auto image =
        QKStyle::newBackgroundImage(Table::make({{"name", "back01"}, {"imageSheet", sheet}, {"sheetInfo", kCardsInfo}}))
            .as<DisplayObject>();
    ASSERT_TRUE(image);
    // At least the screen size, not exactly it: if a 43 x 60 frame keeps its proportions, reaching
    // 480 in height takes a factor of 8, which makes it 344 wide. The small tolerance allows for
    // rounding.
    EXPECT_GE(image->contentWidth(), 320 - 1e-9);
    EXPECT_GE(image->contentHeight(), 480 - 1e-9);
    auto file =
        QKStyle::newBackgroundImage(Table::make({{"name", "assets/Backgrounds/table01.png"}})).as<DisplayObject>();
    ASSERT_TRUE(file);
    // A file background given without position or size is centred on the screen.
    EXPECT_EQ(file->x(), 160);
    EXPECT_EQ(file->y(), 240);
}

// --- Tilings ---

TEST_F(StyleImageTest, ARowOfTilesIsFittedToItsWidthUnlessScaleIsConstrained) {
    // Tiles are added until the width is covered: 10 and 20 fall short of 25, so a third is
    // needed. The row is then 30 wide and is scaled by 25/30 to fit.
    auto row = tiles(Table::make({{"image", tileOf(10)}, {"width", 25}}));
    EXPECT_EQ(xs(*row), (std::vector<double>{0, 10, 20}));
    EXPECT_NEAR(row->contentWidth(), 25, 1e-9);
    // With constrainScale the last step is left out, and the row keeps the 30 its three tiles take
    // up.
    auto natural = tiles(Table::make({{"image", tileOf(10)}, {"width", 25}, {"constrainScale", true}}));
    EXPECT_NEAR(natural->contentWidth(), 30, 1e-9);
}

TEST_F(StyleImageTest, TileOffsetsAdvanceTheTilesAndMustKeepThemApart) {
    // The offset is added to each step, so tiles of 10 advance by 9 and the third ends at 28, past
    // the 25 asked for.
    auto overlapped = tiles(Table::make({{"image", tileOf(10)}, {"width", 25}, {"tileOffsetX", -1}}));
    EXPECT_EQ(xs(*overlapped), (std::vector<double>{0, 9, 18}));
    EXPECT_EQ(errorOf([&] {
                  // The step is 10 - 10 = 0. The message says "negative", but zero is refused as
                  // well, because a row that does not advance would never reach its width.
                  tiles(Table::make({{"image", tileOf(10)}, {"width", 25}, {"tileOffsetX", -10}}));
              }),
              "ERROR: Style : addNewHorizontalLine - tileOffsetX + tile width is negative");
    EXPECT_EQ(errorOf([&] {
                  // A height without a width gives a column, whose step comes from the tile's
                  // height: 8 - 8 = 0.
                  tiles(Table::make({{"image", tileOf(10)}, {"height", 25}, {"tileOffsetY", -8}}));
              }),
              "ERROR: Style : addNewVerticalLine - tileOffsetY + tile height is negative");
    EXPECT_EQ(errorOf([&] {
                  // With both a width and a height the tiles form a block of rows, and the same
                  // rule applies to the distance between rows.
                  tiles(Table::make({{"image", tileOf(10)}, {"width", 20}, {"height", 20}, {"tileOffsetY", -8}}));
              }),
              "ERROR: Style : addNewBlock - tileOffsetY + line height is negative");
}

TEST_F(StyleImageTest, ACountOfTilesAndMirroring) {
    // A number of tiles replaces the width. Mirroring flips every second tile, starting with the
    // second, so that neighbouring edges match.
    auto four = tiles(Table::make({{"image", tileOf(10)}, {"horizontalTiles", 4}, {"mirrorHorizontally", true}}));
    ASSERT_EQ(four->images().size(), 4u);
    std::vector<double> scales;
    for (const auto& t : four->images()) scales.push_back(t->xScale());
    EXPECT_EQ(scales, (std::vector<double>{1, -1, 1, -1}));
    EXPECT_GT(four->contentWidth(), 0) << "nothing asked of the width leaves the row at its natural size";

    auto block = tiles(Table::make({{"image", tileOf(10)},
                                    {"horizontalTiles", 2},
                                    {"verticalTiles", 2},
                                    {"mirrorHorizontally", true},
                                    {"mirrorVertically", true}}));
    ASSERT_EQ(block->images().size(), 4u);
    // Odd tiles of each row flip horizontally, odd rows vertically: a checkerboard on screen.
    std::vector<std::pair<bool, bool>> flips;
    // Reads the combined transform and not the tile's own scale, because a flip may be set on a
    // parent of the tile. With nothing rotated, a negative a means flipped sideways and a negative
    // d means flipped upside down.
    for (const auto& t : block->images()) {
        const Affine& m = t->contentTransform();
        flips.push_back({m.a < 0, m.d < 0});
    }
    // Tiles are listed row by row, so the last one, in the second column of the second row,
    // carries both flips.
    EXPECT_EQ(flips, (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}, {false, true}, {true, true}}));
}

TEST_F(StyleImageTest, AnEndlessTilingIsRefused) {
    EXPECT_EQ(errorOf([&] {
                  // A width of 1e300 would need 1e299 tiles. No integer type can hold that, and
                  // converting it would be undefined behaviour, so the limit must be checked while
                  // the count is still a double.
                  tiles(Table::make({{"image", tileOf(10)}, {"width", 1e300}}));
              }),
              "ERROR : Style : addNewHorizontalLine - more than 4096 tiles asked for");
    EXPECT_EQ(errorOf([&] {
                  // A block is limited in the same way, here through an explicit count of rows
                  // while its width asks for a single column.
                  tiles(Table::make({{"image", tileOf(10)}, {"verticalTiles", 1e9}, {"width", 10}}));
              }),
              "ERROR : Style : addNewBlock - more than 4096 tiles asked for");
}

TEST_F(StyleImageTest, AnInvalidTileRaisesWithItsCause) {
    // The lambda only throws, so its return type has to be written out; it would otherwise be
    // deduced as void. The builder's own message must survive as the second line of the tiling's
    // error.
    const Function failing = Function::fromValue([](const Values&) -> Value { throw Error("no tile today"); });
    EXPECT_EQ(errorOf([&] {
                  tiles(Table::make({{"image", failing}, {"width", 10}}));
              }),
              "ERROR : Style : addNewHorizontalLine - invalid tile image\nno tile today");
}

TEST_F(StyleImageTest, TiledImagesColourEveryTileAndStartFromAnEmptyDescription) {
    auto row = tiles(Table::make({{"image", tileOf(10)}, {"width", 30}}));
    // The alpha is not given and becomes 1, and the colour must reach each tile, not just the
    // group that holds them.
    row->setFillColor(0, 1, 0);
    for (const auto& t : row->images()) EXPECT_EQ(t->fill().color, (Color{0, 1, 0, 1}));
    // Empty options are valid and give a tiling without tiles. The default for "image" is an empty
    // table, written into the caller's options.
    const TablePtr options = Table::make();
    auto none = QKStyle::newTiledImage(options);
    EXPECT_TRUE(none->images().empty());
    EXPECT_TRUE(options->get("image").isTable()) << "the defaults are filled in place";
}

TEST_F(StyleImageTest, ATiledSpriteTilesSpritesOfOneSequence) {
    auto [sheet, info] = QKUtil::newImageSheet(kCards, kCardsInfo);
    const TablePtr sequences =
        Table::list({Table::make({{"name", "backs"}, {"start", 1}, {"count", 2}, {"time", 100}})});
    auto sprites = QKStyle::newTiledSprite(
        Table::make({{"imageSheet", sheet}, {"sequenceData", sequences}, {"sequenceName", "backs"}, {"width", 100}}));
    // Two tiles fall short of 100 and three cover it, so the frame is at least 33.4 and less than
    // 50 wide.
    ASSERT_EQ(sprites->images().size(), 3u);
    // Playing and pausing are passed on to each sprite; a tile left out would fall out of step
    // with its neighbours.
    sprites->play();
    for (const auto& t : sprites->images()) EXPECT_TRUE(std::dynamic_pointer_cast<Sprite>(t)->isPlaying());
    sprites->pause();
    for (const auto& t : sprites->images()) EXPECT_FALSE(std::dynamic_pointer_cast<Sprite>(t)->isPlaying());
}

// --- Textures ---

TEST_F(StyleImageTest, ATexturedRectangleRepeatsOncePerTileAndPutsTheWrapModesBack) {
    // The wrap modes are global defaults that the constructor changes for a moment while it sets
    // the fill. Clamping is chosen for x because the fill will use Repeat: if the old value were
    // not put back, the check below would see the difference.
    display::setTextureWrapDefaults({TextureWrap::ClampToEdge, TextureWrap::MirroredRepeat});
    const TablePtr image = frame("back01");
    // A rotation in the image description turns the texture inside the rectangle, not the
    // rectangle itself.
    image->set("rotation", 30);
    auto rect = QKStyle::newTiledTexturedImage(
        Table::make({{"image", image}, {"width", 200}, {"height", 100}, {"yTextureWrapMode", "mirroredRepeat"}}));
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width(), 200);
    EXPECT_EQ(rect->height(), 100);
    const ImageFill& fill = rect->fill().image;
    ASSERT_EQ(rect->fill().kind, Paint::Kind::Image);
    EXPECT_TRUE(fill.repeat);
    EXPECT_EQ(fill.tileWidth, 43) << "the frame's untrimmed size when no tile size is given";
    EXPECT_EQ(fill.tileHeight, 60);
    EXPECT_EQ(fill.wrapX, TextureWrap::Repeat);
    EXPECT_EQ(fill.wrapY, TextureWrap::MirroredRepeat);
    EXPECT_EQ(fill.rotation, 30);
    EXPECT_EQ(display::textureWrapDefaults().x, TextureWrap::ClampToEdge);
    EXPECT_EQ(display::textureWrapDefaults().y, TextureWrap::MirroredRepeat);

    // Width, height and tile size are all absent here, and the rectangle's own size is what gets
    // reported.
    EXPECT_EQ(errorOf([] {
                  QKStyle::newTiledTexturedImage(
                      Table::make({{"image", Table::make({{"name", "assets/Backgrounds/table01.png"}})}}));
              }),
              "ERROR : QKStyle : newTiledTexturedImage - missing width or height fields");
    EXPECT_EQ(
        errorOf([] {
            // A file, unlike a frame, has no untrimmed size to fall back on, so the tile size must
            // be given with it.
            QKStyle::newTiledTexturedImage(Table::make(
                {{"image", Table::make({{"name", "assets/Backgrounds/table01.png"}})}, {"width", 5}, {"height", 5}}));
        }),
        "ERROR : QKStyle : newTiledTexturedImage - missing tileWidth or tileHeight fields");
    EXPECT_EQ(errorOf([] {
                  // The tile size is absent in this case too, but the image that cannot be found
                  // is reported first.
                  QKStyle::newTiledTexturedImage(Table::make(
                      {{"image", Table::make({{"name", "assets/none.png"}})}, {"width", 5}, {"height", 5}}));
              }),
              "ERROR : QKStyle : newTiledTexturedImage - cant find image assets/none.png");
    // The three errors above must not leave changed wrap modes behind, or later textures would
    // silently use them.
    EXPECT_EQ(display::textureWrapDefaults().x, TextureWrap::ClampToEdge) << "and after errors";
    // Puts the global defaults back to their initial form, so that this test's choice does not
    // reach the tests after it.
    display::setTextureWrapDefaults({});
}

TEST_F(StyleImageTest, ATexturedRectangleFillsItsWrapModesIntoTheCallersOptions) {
    const TablePtr bare = Table::make({{"image", frame("back01")}, {"width", 20}, {"height", 10}});
    ASSERT_TRUE(QKStyle::newTiledTexturedImage(bare));
    // Both axes default to "repeat", and the default is written into the caller's table like the
    // other constructors' defaults.
    EXPECT_EQ(bare->get("xTextureWrapMode"), Value("repeat"));
    EXPECT_EQ(bare->get("yTextureWrapMode"), Value("repeat"));

    const TablePtr given =
        Table::make({{"image", frame("back01")}, {"width", 20}, {"height", 10}, {"xTextureWrapMode", "clampToEdge"}});
    // Only the mode that is absent gets filled in: x keeps "clampToEdge" while y becomes "repeat".
    auto rect = QKStyle::newTiledTexturedImage(given);
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->fill().image.wrapX, TextureWrap::ClampToEdge);
    EXPECT_EQ(given->get("xTextureWrapMode"), Value("clampToEdge"));
    EXPECT_EQ(given->get("yTextureWrapMode"), Value("repeat"));
}

// --- Gradients and backgrounds ---

TEST_F(StyleImageTest, AGradientWithoutOptionsRunsUpTheVisibleScreen) {
    // Null options are allowed. The size then comes from the screen metrics set in the fixture,
    // and the colours run from opaque white to fully transparent black.
    auto rect = QKStyle::newGradient(nullptr);
    EXPECT_EQ(rect->width(), 320);
    EXPECT_EQ(rect->height(), 480);
    ASSERT_EQ(rect->fill().kind, Paint::Kind::Gradient);
    EXPECT_EQ(rect->fill().gradient.from, (Color{1, 1, 1, 1}));
    EXPECT_EQ(rect->fill().gradient.to, (Color{0, 0, 0, 0}));
    EXPECT_EQ(rect->fill().gradient.direction, "up");
}

TEST_F(StyleImageTest, BackgroundsFromTheirStyles) {
    // A colour with a width and a height gives a plain rectangle. The alpha of 0.78 must arrive
    // unchanged.
    auto dark = QKStyle::newBackground(Table::make(
        {{"style", Table::make({{"color", Table::list({0, 0, 0, 0.78})}, {"width", 320}, {"height", 480}})}}));
    auto rect = dark.as<Rect>();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width(), 320);
    EXPECT_EQ(rect->fill().color, (Color{0, 0, 0, 0.78}));
    // An alpha of 0 draws nothing, yet the rectangle must still be made, since it can serve as an
    // area to touch.
    auto touchArea =
        QKStyle::newBackground(
            Table::make(
                {{"style", Table::make({{"color", Table::list({1, 1, 0, 0})}, {"width", 41.25}, {"height", 60.25}})}}))
            .as<Rect>();
    ASSERT_TRUE(touchArea);
    EXPECT_EQ(touchArea->fill().color.a, 0);
    // A colour without a size gives nil; the screen size is not filled in here, as it is for a
    // gradient.
    EXPECT_TRUE(
        QKStyle::newBackground(Table::make({{"style", Table::make({{"color", Table::list({0, 0, 0, 1})}})}})).isNil());

    const TablePtr tiledStyle = Table::make({{"tiled", true}, {"image", tileOf(10)}, {"width", 50}});
    // The width appears in both tables, and the option wins over the style: 30 takes three tiles
    // of 10, where the style's 50 would take five. The merged values must go into a copy, because
    // a style may be shared by several backgrounds.
    auto tiled = QKStyle::newBackground(Table::make({{"style", tiledStyle}, {"width", 30}})).as<TiledImage>();
    ASSERT_TRUE(tiled);
    EXPECT_EQ(tiled->images().size(), 3u);
    EXPECT_EQ(tiledStyle->get("width"), Value(50)) << "the style itself is not changed";

    // With constrainScale the frame keeps its own 43 and is not stretched to the screen's 320.
    auto framed = QKStyle::newBackground(
                      Table::make({{"style", Table::make({{"image", frame("back01")}, {"constrainScale", true}})}}))
                      .as<DisplayObject>();
    ASSERT_TRUE(framed);
    EXPECT_EQ(framed->getProperty("width"), Value(43));
}

// --- State images ---

TEST_F(StyleImageTest, AStateImageShowsTheFrameOfItsState) {
    // The keys of "states" are the state values, which may be booleans, and the values are frame
    // names.
    auto image = QKStyle::newStateImage(Table::make({{"imageSheet", kCards},
                                                     {"sheetInfo", kCardsInfo},
                                                     {"states", Table::make({{true, "clubs_1"}, {false, "back01"}})},
                                                     {"initialState", true}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageState(), Value(true));
    // Each state becomes a sprite sequence named after the state's text, so the boolean true turns
    // into "true". stateToSequenceKey holds that mapping.
    EXPECT_EQ(image->sequence(), "true");
    // Kept only for comparison: the test needs the frame to change and does not depend on its
    // actual number.
    const int clubs = image->frameIndex();
    image->setImageState(false);
    EXPECT_EQ(image->imageState(), Value(false));
    EXPECT_EQ(image->sequence(), "false");
    EXPECT_NE(image->frameIndex(), clubs);
    EXPECT_EQ(image->stateToSequenceKey()->get(false), Value("false"));
    EXPECT_EQ(
        errorOf([&] {
            QKStyle::newStateImage(Table::make(
                {{"imageSheet", kCards}, {"sheetInfo", kCardsInfo}, {"states", Table::make({{1, "no_such_card"}})}}));
        }),
        "ERROR : QKStyle : newStateImage - cant find image no_such_card");
}

// --- Table views and parallax backgrounds ---

TEST_F(StyleImageTest, ATableViewIsAScrollListOfItsStylesOrientation) {
    // Called for the items of the list, each time giving a new 40 x 40 rectangle.
    const Function item = Function::fromValue([](const Values&) { return Value(display::newRect(0, 0, 40, 40)); });
    // Style 1 is a working vertical list and style 2 has an orientation that the list does not
    // know.
    const TablePtr sheet = Table::make(
        {{"tableView", Table::make({{1, Table::make({{"orientation", "vertical"}, {"yOffset", 5}, {"maskX", 3}})},
                                    {2, Table::make({{"orientation", "diagonal"}})}})}});
    const TablePtr options = Table::make({{"numItems", 3}, {"itemCallback", item}, {"styleSheet", sheet}});
    // No style is named, so ID 1 of the "tableView" kind is used.
    auto list = QKStyle::newTableView(options);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->orientation().y, 1);
    EXPECT_EQ(list->maskX(), 3);
    // Style values end up in the caller's options next to the defaults: yOffset comes from style
    // 1, and the centre from the screen metrics.
    EXPECT_EQ(options->get("yOffset"), Value(5));
    EXPECT_EQ(options->get("centerX"), Value(160));
    EXPECT_EQ(options->get("centerY"), Value(240));
    // The unknown orientation "diagonal" gives a null result without raising, so a caller must
    // check for it.
    EXPECT_EQ(QKStyle::newTableView(
                  Table::make({{"numItems", 3}, {"itemCallback", item}, {"style", 2}, {"styleSheet", sheet}})),
              nullptr);
}

TEST_F(StyleImageTest, AParallaxIsBuiltFromItsStyle) {
    auto layer = [](double factor) {
        // "images" is a list of rows, so a single row of two images still needs its outer list.
        auto row = Table::list({Table::make({{"image", frame("back01")}}), Table::make({{"image", frame("clubs_1")}})});
        return Table::make({{"images", Table::list({row})}, {"velocityFactor", factor}, {"width", 43}, {"height", 60}});
    };
    const TablePtr style = Table::make({{"layers", Table::list({layer(1), layer(0.5)})}});
    auto parallax = QKStyle::newParallax(Table::make({{"style", style}}));
    ASSERT_TRUE(parallax);
    ASSERT_EQ(parallax->layers().size(), 2u);
    parallax->move(10, 0);
    // Each layer moves by the distance times its velocityFactor: 10 x 0.5 = 5 for the second
    // layer, which is element 1 of the vector.
    EXPECT_EQ(parallax->layers()[1]->group()->x(), 5);
}

// --- Snapshot ---

TEST_F(StyleImageTest, SnapshotOfImages) {
    // Made first so that the rest is drawn on top of it; it fills the whole screen.
    auto table = display::newRect(160, 240, 320, 480);
    table->setFillColor(0.05, 0.36, 0.18);
    const char* cards[] = {"clubs_1", "hearts_12", "spades_10", "back01", "slot_freecell"};
    double x = 40;
    for (const char* name : cards) {
        auto card = QKStyle::newImageObject(frame(name));
        ASSERT_TRUE(card) << name;
        card->setPosition(x, 60);
        // Five cards stand 60 apart at x 40, 100, 160, 220 and 280, which keeps them inside the
        // 320 wide screen.
        x += 60;
    }
    // Rotation and colour are combined on one card, so the picture shows that both reach the same
    // image.
    const TablePtr tinted = frame("diamonds_1");
    tinted->set("rotation", 20);
    tinted->set("color", Table::list({1, 0.8, 0.6, 1}));
    QKStyle::newImageObject(tinted)->setPosition(60, 160);
    // Four mirrored tiles with a gap of 4 between them, given as a count so that no width forces a
    // scale.
    auto row = QKStyle::newTiledImage(Table::make(
        {{"image", frame("slot_tableau")}, {"horizontalTiles", 4}, {"tileOffsetX", 4}, {"mirrorHorizontally", true}}));
    row->setPosition(210, 160);
    // Tiles of 28 x 40 fill 280 x 90 with ten columns and two and a quarter rows, so the picture
    // shows both the mirrored rows and the cut at the edge.
    auto texture = QKStyle::newTiledTexturedImage(Table::make({{"image", frame("back01")},
                                                               {"width", 280},
                                                               {"height", 90},
                                                               {"tileWidth", 28},
                                                               {"tileHeight", 40},
                                                               {"yTextureWrapMode", "mirroredRepeat"}}));
    texture->setPosition(160, 270);
    auto gradient = QKStyle::newGradient(Table::make({{"width", 280}, {"height", 60}}));
    gradient->setPosition(160, 360);
    // Half-transparent, so the table's colour shows through and a wrong alpha would change the
    // picture.
    auto background =
        QKStyle::newBackground(
            Table::make(
                {{"style", Table::make({{"color", Table::list({0, 0, 0, 0.5})}, {"width", 280}, {"height", 40}})}}))
            .as<DisplayObject>();
    background->setPosition(160, 440);
    // Has to come last, after each object has its place, because it captures what is on show at
    // this moment.
    testing_support::expectSnapshot("qkstyle-images");
}

}  // namespace
}  // namespace qk
