/*
 * Runs the whole engine without a window and checks what it draws, pixel by pixel, along with the
 * events, screen measures and system figures it reports. Most tests create an Engine first, add
 * display objects to it, then ask the backend for a picture. renderToBitmap draws everything anew,
 * while drawFrame redraws only the rectangles that changed and shownFrame gives the picture kept
 * up to date that way. Comparing the two is the main check on partial drawing: a forgotten
 * rectangle leaves stale pixels behind. The shared scene puts many kinds of object on the screen,
 * for one stored snapshot and for a table of single changes.
 */
#include "platform/backend/HeadlessBackend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/SystemInfo.hpp"
#include "support/Snapshot.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;

EngineOptions headless(int w, int h) {
    EngineOptions o;
    o.backend = BackendKind::Headless;
    o.windowWidth = w;
    o.windowHeight = h;
    // The data directory is a temporary one made for this process, so the engine's files do not
    // mix with those of other runs.
    o.dataDir = qk::test::processTempDir("qk-headless-test").string();
    return o;
}

// Casting to a reference throws std::bad_cast if the engine runs another backend, so a wrong
// set-up fails here and not on a null pointer later.
HeadlessBackend& headlessOf(Engine& engine) { return dynamic_cast<HeadlessBackend&>(engine.backend()); }

// Names of the events of one kind that reach the runtime, in order.
struct EventLog {
    std::vector<std::string> seen;
    // Joins name, type and url with colons, leaving out what the event lacks, for example
    // "system:applicationStart". The listener holds `this`, so a log must not be copied or moved
    // once it is registered.
    Function listener = Function::fromValue([this](const Values& args) -> Value {
        const TablePtr& e = args.at(0).asTable();
        std::string text = e->get("name").asString();
        if (e->has("type")) text += ":" + e->get("type").asString();
        if (e->has("url")) text += ":" + e->get("url").asString();
        seen.push_back(text);
        return false;
    });
};

TEST(HeadlessBackend, StartsOnceWithTheLaunchUrl) {
    Engine engine(headless(320, 480));
    EventLog log;
    engine.runtime().addEventListener("system", log.listener);
    // The URL has to be set before run, which is what sends the start and open events. The second
    // run returns 0 as well but adds nothing to the log.
    engine.backend().setLaunchUrl("freecell://open?x=1");
    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(log.seen,
              (std::vector<std::string>{"system:applicationStart", "system:applicationOpen:freecell://open?x=1"}));
}

TEST(HeadlessBackend, DrawsNothingUnlessAsked) {
    Engine engine(headless(320, 480));
    display::newRect(160, 240, 100, 100);
    // Half a second of turns with an object waiting to be drawn: the loop alone must not cause a
    // frame. The explicit render below is the first to be counted.
    engine.loop().runFor(500);
    EXPECT_EQ(engine.backend().framesDrawn(), 0u);
    auto frame = headlessOf(engine).renderToBitmap();
    EXPECT_EQ(engine.backend().framesDrawn(), 1u);
    EXPECT_EQ(frame->width(), 320);
    EXPECT_EQ(frame->height(), 480);
}

TEST(HeadlessBackend, ResizeReachesTheScreenAndSendsResize) {
    Engine engine(headless(320, 480));
    EventLog log;
    engine.runtime().addEventListener("resize", log.listener);
    headlessOf(engine).resize(640, 480);
    // The screen has its new size as soon as resize returns, without a turn of the loop.
    EXPECT_EQ(engine.screen().pixelWidth(), 640);
    EXPECT_EQ(log.seen, std::vector<std::string>{"resize"});
    headlessOf(engine).resize(640, 480);  // no change, no event
    EXPECT_EQ(log.seen.size(), 1u);
    auto frame = headlessOf(engine).renderToBitmap();
    EXPECT_EQ(frame->width(), 640);
    EXPECT_EQ(frame->height(), 480);
}

TEST(HeadlessBackend, TheContentAreaIsLetterboxedOnBlack) {
    // 480 x 480: the content is 320 x 480 scaled by 1, with 80-pixel bars left and right.
    Engine engine(headless(480, 480));
    auto rect = display::newRect(160, 240, 320, 480);
    rect->setFillColor(1, 1, 1);
    auto frame = headlessOf(engine).renderToBitmap();
    EXPECT_EQ(frame->pixel(40, 240), (Color{0, 0, 0, 1}));
    EXPECT_EQ(frame->pixel(440, 240), (Color{0, 0, 0, 1}));
    // The content fills columns 80 to 399 and rows 0 to 479. The samples lie just inside two
    // opposite corners, where smoothing at the very edge cannot change them.
    EXPECT_EQ(frame->pixel(81, 2), (Color{1, 1, 1, 1}));
    EXPECT_EQ(frame->pixel(398, 477), (Color{1, 1, 1, 1}));
}

TEST(HeadlessBackend, AnUnwritablePngIsReportedNotThrown) {
    Engine engine(headless(32, 48));
    std::string error;
    // The folder does not exist, so the file cannot be opened. The failure comes back as false
    // with a message.
    EXPECT_FALSE(headlessOf(engine).renderToPng("/nonexistent-folder/frame.png", &error));
    EXPECT_FALSE(error.empty());
}

// --- Snapshot ---

BitmapPtr checker(int cells, int cellPixels, Color a, Color b) {
    auto bitmap = std::make_shared<Bitmap>(cells * cellPixels, cells * cellPixels);
    // A cell takes `a` where column plus row is odd, so the top left cell is `b`. With cells of 4
    // pixels, pixel (5, 1) is in column 1, row 0 and gets `a`.
    for (int y = 0; y < bitmap->height(); ++y)
        for (int x = 0; x < bitmap->width(); ++x)
            bitmap->setPixel(x, y, ((x / cellPixels + y / cellPixels) % 2) ? a : b);
    return bitmap;
}

// White disc on black: a round mask.
BitmapPtr discMask(int size) {
    auto bitmap = std::make_shared<Bitmap>(size, size);
    const double r = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance from the pixel's centre, hence the 0.5, to the centre of the bitmap.
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            // A soft edge one pixel wide, with black outside it. For size 64, r is 32: pixels are
            // white up to a distance of 30, grey between 30 and 31, and black beyond.
            const double v = std::clamp(r - 1 - d, 0.0, 1.0);
            bitmap->setPixel(x, y, Color{v, v, v, 1});
        }
    return bitmap;
}

// The objects of the small scene, for the tests that change it.
struct Scene {
    // buildScene fills these fields by position, so their order must match its return statement.
    // `row` comes last and stays null unless a test sets it.
    GroupPtr cards;
    DisplayObjectPtr sun, star, glow, glowRed, tiles, picture, porthole, bar;
    std::shared_ptr<Line> zigzag;
    std::shared_ptr<ImageObject> photo;
    TextObjectPtr text;
    GroupPtr row;  // made by the tests that want one
};

// A small scene that touches every drawing path: nested transforms, rounded cards with strokes, a
// gradient, a concave polygon, a line, group alpha and additive blending, a repeating image fill, a
// stretched image fill, a masked group, a turned and tinted image and a text, on a letterboxed
// screen.
Scene buildScene() {
    // An Engine has to exist before this is called, since the display functions put their objects
    // on its stage. Objects added later lie on top, so the order of the blocks below is part of
    // the picture.
    auto table = display::newRect(160, 240, 320, 480);
    table->setFillColor(0.05, 0.36, 0.18);

    auto cards = display::newGroup();
    cards->setPosition(90, 110);
    cards->setRotation(-8);
    // Each card is shifted and turned a little more than the one before. Together with the group's
    // -8 degrees they end up at -8, -2 and 4 degrees, so no edge is parallel to the pixel grid.
    for (int i = 0; i < 3; ++i) {
        auto card = display::newRoundedRect(cards, i * 22.0, i * 14.0, 60, 84, 6);
        card->setFillColor(0.98, 0.97, 0.92);
        card->setStrokeColor(0.1, 0.1, 0.1);
        card->setStrokeWidth(2);
        card->setRotation(i * 6.0);
    }

    auto sun = display::newCircle(240, 90, 36);
    Paint gradient;
    gradient.kind = Paint::Kind::Gradient;
    gradient.gradient = {Color{1, 0.9, 0.1, 1}, Color{0.9, 0.1, 0.1, 1}, "down"};
    sun->setFill(gradient);

    std::vector<Point> star;
    // Ten corners, 36 degrees apart, alternate between radius 44 and 18. The first is the tip at
    // (0, -44), straight up because y grows downwards; the second is the notch at about (10.6,
    // -14.6).
    for (int k = 0; k < 10; ++k) {
        const double angle = -M_PI / 2 + k * M_PI / 5;
        const double r = k % 2 ? 18 : 44;
        star.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    auto starShape = display::newPolygon(90, 270, star);
    starShape->setFillColor(0.2, 0.4, 0.95);
    starShape->setStrokeColor(1, 1, 1);
    starShape->setStrokeWidth(3);

    auto zigzag = display::newLine(20, 360, 60, 330);
    zigzag->append({100, 360});
    zigzag->append({140, 330});
    zigzag->append({180, 360});
    zigzag->setStrokeColor(1, 0.8, 0.2);
    zigzag->setStrokeWidth(4);

    auto glow = display::newGroup();
    glow->setAlpha(0.7);
    // The circles' centres are about 46 units apart and their radii add up to 68, so they overlap.
    // That makes both the additive blending and the alpha of the group show.
    auto a = display::newCircle(glow, 215, 250, 34);
    a->setFillColor(0.8, 0.1, 0.1);
    auto b = display::newCircle(glow, 250, 280, 34);
    b->setFillColor(0.1, 0.2, 0.9);
    b->setBlendMode(BlendMode::Add);

    auto tiles = display::newRect(250, 390, 120, 60);
    Paint tiled;
    tiled.kind = Paint::Kind::Image;
    // An 8 x 8 bitmap drawn as tiles of 20 x 20 units, which puts six tiles across the 120-unit
    // rectangle and three down its 60.
    tiled.image.bitmap = checker(2, 4, Color{0.9, 0.9, 0.9, 1}, Color{0.3, 0.3, 0.35, 1});
    tiled.image.repeat = true;
    tiled.image.tileWidth = 20;
    tiled.image.tileHeight = 20;
    tiles->setFill(tiled);

    auto picture = display::newRect(60, 430, 80, 60);
    Paint stretched;
    stretched.kind = Paint::Kind::Image;
    // Without repeat, the 32 x 32 bitmap is stretched over the whole 80 x 60 rectangle.
    stretched.image.bitmap = checker(4, 8, Color{0.1, 0.6, 0.9, 1}, Color{0.95, 0.95, 0.2, 1});
    picture->setFill(stretched);

    // A bitmap image, turned and tinted, and a text.
    auto photo = std::make_shared<ImageObject>(checker(6, 6, Color{1, 1, 1, 1}, Color{0.2, 0.2, 0.2, 1}), 48, 48);
    // The image is built directly, not by one of the display functions, so it has to be put on the
    // stage by hand.
    display::place(nullptr, photo);
    photo->setPosition(250, 180);
    photo->setRotation(30);
    photo->setFillColor(1, 0.85, 0.6);
    TextOptions title;
    title.text = "FreeCell";
    title.x = 160;
    title.y = 24;
    title.fontSize = 24;
    auto text = display::newText(nullptr, title);
    text->setTextColor(1, 1, 0.8);

    auto porthole = display::newGroup();
    porthole->setPosition(150, 420);
    auto stripes = display::newRect(porthole, 0, 0, 80, 80);
    stripes->setFillColor(0.9, 0.5, 0.1);
    auto bar = display::newRect(porthole, 0, 0, 80, 16);
    bar->setFillColor(0.2, 0.1, 0.5);
    // The 64-pixel disc is smaller than the 80 x 80 stripes, so it cuts all four sides and the
    // bar's ends as well as the corners.
    porthole->setMask(discMask(64));
    // `a`, the red circle, goes into glowRed.
    return Scene{cards, sun, starShape, glow, a, tiles, picture, porthole, bar, zigzag, photo, text};
}

TEST(HeadlessBackend, SnapshotOfASmallScene) {
    // 300 x 400: letterboxed at 5/6, with bars on the left and right.
    Engine engine(headless(300, 400));
    buildScene();
    // The suffix is added to the directory's own name, so the picture lies beside the temporary
    // directory and not inside it.
    const fs::path actualPath = fs::path(qk::test::processTempDir("qk-headless-scene").string() + "-actual.png");
    ASSERT_TRUE(headlessOf(engine).renderToPng(actualPath.string()));
    // The picture is read back from the PNG, so writing and loading are part of what the snapshot
    // compares.
    BitmapPtr actual = Bitmap::load(actualPath.string());
    ASSERT_TRUE(actual);
    qk::test::expectMatchesSnapshot(*actual, "headless-scene");
}

// --- Frames drawn as the window draws them ---

::testing::AssertionResult samePixels(const Bitmap& shown, const Bitmap& whole) {
    // The sizes must match first, because the loop below uses one index for both bitmaps.
    if (shown.width() != whole.width() || shown.height() != whole.height()) {
        return ::testing::AssertionFailure() << "size " << shown.width() << "x" << shown.height() << " instead of "
                                             << whole.width() << "x" << whole.height();
    }
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            // Four bytes a pixel. The cast comes before the multiplication so that the whole index
            // is computed as a size_t.
            const std::size_t i = (static_cast<std::size_t>(y) * shown.width() + x) * 4;
            if (std::equal(shown.data() + i, shown.data() + i + 4, whole.data() + i)) continue;
            // Remembers only the first difference, in row order; the count goes on so the message
            // tells a stray pixel from a whole missing area.
            if (differing++ == 0) firstX = x, firstY = y;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from a whole redraw, the first at (" << firstX
                                         << ", " << firstY << ")";
}

// The pixels a display object covers now on the engine's screen.
PixelRect pixelBoxOf(Engine& engine, const DisplayObject& object) {
    // The box is worked out from where the object is at the time of the call, so a test must ask
    // once before a move and once after it.
    const PixelRect output{0, 0, engine.screen().pixelWidth(), engine.screen().pixelHeight()};
    return PixelRect::covering(engine.screen().contentToPixels().apply(object.contentBounds()), 0, output);
}

// Goes pixel by pixel because the box may be shared out among several rectangles, none of which
// contains it alone. An empty box counts as covered.
bool covered(const PixelRect& box, const std::vector<PixelRect>& rects) {
    // Every pixel of the box lies in one of the rectangles.
    for (int y = box.y; y < box.bottom(); ++y)
        for (int x = box.x; x < box.right(); ++x)
            if (std::none_of(rects.begin(), rects.end(), [&](const PixelRect& r) { return r.contains({x, y, 1, 1}); }))
                return false;
    return true;
}

TEST(HeadlessBackend, AMovedCardRedrawsOnlyTheRectanglesItLeftAndEntered) {
    // The app's window: 480 x 720, 1.5 pixels a unit.
    Engine engine(headless(480, 720));
    auto felt = display::newRect(160, 240, 320, 480);
    felt->setFillColor(0.05, 0.36, 0.18);
    std::vector<DisplayObjectPtr> cards;
    for (int i = 0; i < 3; ++i) {
        auto card = display::newRoundedRect(60 + i * 90.0, 120, 60, 84, 6);
        card->setFillColor(0.98, 0.97, 0.92);
        cards.push_back(card);
    }
    HeadlessBackend& backend = headlessOf(engine);
    EXPECT_TRUE(backend.drawFrame().everything);  // the first frame has nothing to keep

    const PixelRect left = pixelBoxOf(engine, *cards[0]);
    // A card is 90 x 126 pixels. This one goes from x 45 to 135, y 117 to 243, to x 63 to 153, y
    // 342 to 468. The two boxes do not touch each other or the next card, which starts at x 180,
    // so redrawing too much would show.
    cards[0]->translate(12, 150);
    const PixelRect entered = pixelBoxOf(engine, *cards[0]);
    const FramePresenter::Frame& frame = backend.drawFrame();
    EXPECT_FALSE(frame.everything);
    // The canvas's own account of what it cleared and drew: both boxes, and near nothing else.
    ASSERT_FALSE(frame.rects.empty());
    EXPECT_TRUE(covered(left, frame.rects));
    EXPECT_TRUE(covered(entered, frame.rects));
    // The stage widens damaged areas by its own margin; one pixel more allows for its fraction and
    // for rounding outwards.
    const int margin = static_cast<int>(Stage::kDamageMargin) + 1;
    auto grown = [&](PixelRect r) { return PixelRect{r.x - margin, r.y - margin, r.w + 2 * margin, r.h + 2 * margin}; };
    for (const PixelRect& r : frame.rects) {
        SCOPED_TRACE("rect at " + std::to_string(r.x) + ", " + std::to_string(r.y));
        EXPECT_TRUE(grown(left).contains(r) || grown(entered).contains(r));
    }
    // Limits the sum as well: rectangles that each fit inside a box could still cover the same
    // pixels several times.
    EXPECT_LE(frame.pixels(), grown(left).area() + grown(entered).area());
    // The cards that stayed are not drawn again.
    for (int i : {1, 2})
        EXPECT_FALSE(std::any_of(frame.rects.begin(), frame.rects.end(),
                                 [&](const PixelRect& r) { return r.intersects(pixelBoxOf(engine, *cards[i])); }));
    // The kept picture, patched in two places, must equal one drawn from nothing.
    EXPECT_TRUE(samePixels(*backend.shownFrame(), *backend.renderToBitmap()));

    // Nothing changed: nothing is drawn.
    EXPECT_TRUE(backend.drawFrame().rects.empty());
}

TEST(HeadlessBackend, AWholeRedrawFollowsAResize) {
    Engine engine(headless(480, 720));
    buildScene();
    HeadlessBackend& backend = headlessOf(engine);
    // Draws the first frame, which is whole in any case, so that the next one is whole because of
    // the resize.
    backend.drawFrame();
    backend.resize(600, 720);
    const FramePresenter::Frame& frame = backend.drawFrame();
    EXPECT_TRUE(frame.everything);
    EXPECT_EQ(frame.rects, (std::vector<PixelRect>{{0, 0, 600, 720}}));
    EXPECT_TRUE(samePixels(*backend.shownFrame(), *backend.renderToBitmap()));
    // A change the display list does not report is redrawn whole too.
    bumpDisplayRevision();
    EXPECT_TRUE(backend.drawFrame().everything);
    // The clear colour lies under everything, bars included, so no pixel of the kept picture can
    // be relied on.
    backend.setClearColor(Color{0.2, 0.2, 0.2, 1});
    EXPECT_TRUE(backend.drawFrame().everything);
}

// After each change a frame that redraws only what changed shows what a whole redraw shows, to the
// pixel, on a letterboxed screen that stretches bitmaps.
TEST(HeadlessBackend, APartialFrameShowsWhatAWholeRedrawShows) {
    struct Case {
        const char* label;
        std::function<void(Scene&)> setup;  // before the first frame
        std::function<void(Scene&)> change;
        // True demands a partial frame with at least one rectangle. False does not demand a whole
        // one; it leaves only the comparison of pixels.
        bool partial;  // redrawn in part
    };
    auto none = [](Scene&) {};
    // An unturned photo has edges along the pixel grid, which takes its scaling through a
    // different situation than the turned one in the scene.
    auto upright = [](Scene& s) { s.photo->setRotation(0); };
    const std::vector<Case> cases{
        {"a card of a turned group moves", none, [](Scene& s) { s.cards->child(3)->translate(15, 8); }, true},
        {"the turned group moves", none, [](Scene& s) { s.cards->translate(-10, 12); }, true},
        {"a card turns", none, [](Scene& s) { s.cards->child(2)->rotate(20); }, true},
        {"a lower card comes to the front", none, [](Scene& s) { s.cards->child(1)->toFront(); }, true},
        {"the sun fades", none, [](Scene& s) { s.sun->setAlpha(0.4); }, true},
        {"the star hides", none, [](Scene& s) { s.star->setVisible(false); }, true},
        {"the star's stroke widens", none, [](Scene& s) { s.star->setStrokeWidth(7); }, true},
        {"a circle of the faded group leaves", none, [](Scene& s) { s.glowRed->removeSelf(); }, true},
        {"a card is dealt", none,
         [](Scene& s) {
             // The new card has no earlier place on the screen, so only the box it enters can be
             // damaged.
             auto card = display::newRoundedRect(200, 330, 60, 84, 6);
             card->setStrokeWidth(2);
             card->setStrokeColor(0, 0, 0);
         },
         true},
        {"the text changes", none, [](Scene& s) { s.text->setText("Klondike"); }, true},
        {"the line grows", none,
         [](Scene& s) {
             // The added point lies to the right of the line's old end, so the object's box grows
             // along with its shape.
             s.zigzag->append({230, 320});
         },
         true},
        {"the mask moves", none, [](Scene& s) { s.porthole->setMaskX(12); }, true},
        {"a masked bar moves", none, [](Scene& s) { s.bar->translate(0, 22); }, true},
        {"the photo is recoloured", none, [](Scene& s) { s.photo->setFillColor(0.5, 1, 0.5); }, true},
        {"the stretched picture moves over the tiles", none, [](Scene& s) { s.picture->translate(150, -25); }, true},
        {"the sun moves over the upright stretched photo", upright, [](Scene& s) { s.sun->setPosition(262, 150); },
         true},
        {"the upright photo moves off the window's edge", upright, [](Scene& s) { s.photo->setPosition(-70, 180); },
         true},
        {"a hidden group's circle moves and the group shows", [](Scene& s) { s.glow->setVisible(false); },
         [](Scene& s) {
             // The circle moves while its group is hidden and has never been drawn. Showing the
             // group must use the new position.
             s.glowRed->translate(-30, 10);
             s.glow->setVisible(true);
         },
         true},
        {"a card moves away and back in one frame", none,
         [](Scene& s) {
             // The moves cancel out, so there may be nothing to redraw, and the case does not ask
             // for rectangles.
             s.cards->child(2)->translate(40, 0);
             s.cards->child(2)->translate(-40, 0);
         },
         false},
        {"a group placed by its children's box loses one",
         [](Scene& s) {
             // Squares 24 wide at 0, 30 and 60 span -12 to 72, with the centre at 30. Without the
             // third they span -12 to 42, with the centre at 15, so the remaining two shift by 15
             // units although neither was moved itself.
             auto row = display::newGroup();
             row->setAnchorChildren(true);
             row->setPosition(160, 300);
             for (int i = 0; i < 3; ++i) display::newRect(row, i * 30.0, 0, 24, 24)->setFillColor(0.9, 0.2, 0.2);
             s.row = row;
         },
         // The other two slide to keep the box centred.
         [](Scene& s) { s.row->child(3)->removeSelf(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new engine and scene for each case, so that one change cannot damage or hide the next.
        Engine engine(headless(300, 400));
        Scene scene = buildScene();
        c.setup(scene);
        HeadlessBackend& backend = headlessOf(engine);
        // Gives the following frame something to keep; without it that frame would be the first
        // and be drawn whole.
        backend.drawFrame();
        c.change(scene);
        const FramePresenter::Frame& frame = backend.drawFrame();
        if (c.partial) {
            EXPECT_FALSE(frame.everything);
            EXPECT_FALSE(frame.rects.empty());
        }
        EXPECT_TRUE(samePixels(*backend.shownFrame(), *backend.renderToBitmap()));
    }
}

TEST(HeadlessBackend, RectanglesMergeIntoAFew) {
    // Overlapping ones become one; far apart ones stay apart until there are too many.
    EXPECT_EQ(mergeRects({{0, 0, 10, 10}, {5, 0, 10, 10}, {100, 100, 4, 4}, {0, 0, 0, 5}}, 8),
              (std::vector<PixelRect>{{0, 0, 15, 10}, {100, 100, 4, 4}}));
    // Four separate squares but room for two. The three near the origin fit in one of 54 x 54,
    // while joining any of them with the distant one would take in far more area, so that one must
    // come through unchanged.
    const auto few = mergeRects({{0, 0, 4, 4}, {50, 0, 4, 4}, {0, 50, 4, 4}, {200, 200, 4, 4}}, 2);
    ASSERT_EQ(few.size(), 2u);
    EXPECT_TRUE(std::any_of(few.begin(), few.end(), [](const PixelRect& r) { return r == PixelRect{200, 200, 4, 4}; }));
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

// "wireframe" outlines a filled rectangle and an image's box and fills nothing; "hybrid" draws the
// picture with its overlay over it; both draw every frame whole, and "default" comes back exactly.
TEST(HeadlessDrawModes, WireframeOutlinesAndHybridOverlays) {
    Engine engine(headless(320, 480));
    auto rect = display::newRect(160, 240, 100, 100);
    rect->setFillColor(1, 0, 0);
    HeadlessBackend& backend = headlessOf(engine);
    Stage& stage = engine.stage();
    // The picture before any change of mode, kept for the exact comparison at the end.
    const BitmapPtr plain = backend.renderToBitmap();
    ASSERT_EQ(plain->pixel(160, 240), (Color{1, 0, 0, 1}));

    stage.setDrawMode(Stage::DrawMode::Wireframe);
    const FramePresenter::Frame& wire = backend.drawFrame();
    EXPECT_TRUE(wire.everything);
    const BitmapPtr outlined = backend.renderToBitmap();
    EXPECT_EQ(outlined->pixel(160, 240), (Color{0, 0, 0, 1})) << "nothing filled";
    double edge = 0;
    // The rectangle is 100 wide around 160, so its left edge is at x = 110. Taking the brightest
    // of four columns around it allows for how the outline is placed and smoothed.
    for (int x = 108; x <= 111; ++x) edge = std::max(edge, outlined->pixel(x, 240).r);
    EXPECT_GT(edge, 0.5) << "the left edge drawn in the fill's colour";
    // Nothing has changed since the last frame, so in the default mode this one would have had no
    // rectangles.
    EXPECT_TRUE(backend.drawFrame().everything) << "every frame is drawn whole";

    int overlays = 0;
    stage.setHybridOverlay([&](Canvas& canvas, const DrawState& state) {
        ++overlays;
        canvas.strokePolyline({{0, 10}, {320, 10}}, false, 2, Color{0, 1, 0, 1}, state);
    });
    stage.setDrawMode(Stage::DrawMode::Hybrid);
    const BitmapPtr hybrid = backend.renderToBitmap();
    EXPECT_GE(overlays, 1);
    EXPECT_EQ(hybrid->pixel(160, 240), (Color{1, 0, 0, 1})) << "the picture stays";
    EXPECT_EQ(hybrid->pixel(40, 10), (Color{0, 1, 0, 1})) << "the overlay over it";

    stage.setDrawMode(Stage::DrawMode::Default);
    EXPECT_TRUE(samePixels(*backend.renderToBitmap(), *plain));
    for (const char* name : {"default", "wireframe", "hybrid"}) {
        // An unknown name gives an empty result, so each name must be found before it is
        // dereferenced and turned back.
        ASSERT_TRUE(Stage::drawModeFromName(name));
        EXPECT_EQ(Stage::drawModeName(*Stage::drawModeFromName(name)), name);
    }
    EXPECT_FALSE(Stage::drawModeFromName("physics"));
}

TEST(HeadlessScreen, AContentOverrideLastsUntilDroppedAndRestoresEveryMetric) {
    Engine engine(headless(480, 720));
    Screen& screen = engine.screen();
    // Reads eight measures at once, so one comparison shows whether dropping an override leaves
    // anything behind.
    auto metrics = [&] {
        return std::vector<double>{
            screen.contentWidth(),  screen.contentHeight(), screen.contentCenterY(), screen.viewableContentHeight(),
            screen.screenOriginX(), screen.screenOriginY(), screen.imageScale(),     screen.actualContentHeight()};
    };
    const auto before = metrics();
    const auto revision = screen.revision();
    screen.overrideContentHeight(450);
    EXPECT_EQ(screen.contentHeight(), 450);
    EXPECT_EQ(screen.contentCenterY(), 225);
    // The revision has to grow, since it is how others can notice that the measures changed.
    EXPECT_GT(screen.revision(), revision);
    screen.overrideContentHeight(std::nullopt);
    EXPECT_EQ(metrics(), before);
    screen.overrideContentWidth(290);
    EXPECT_EQ(screen.contentWidth(), 290);
    screen.overrideContentWidth(std::nullopt);
    EXPECT_EQ(metrics(), before);
    // NaN needs its own case: every ordering comparison with it is false, so a plain test for
    // values of 0 or less would let it through.
    for (double bad : {0.0, -30.0, std::nan("")}) EXPECT_THROW(screen.overrideContentHeight(bad), Error) << bad;
    // A refused value must leave the measures as they were, not half changed.
    EXPECT_EQ(metrics(), before);
}

TEST(HeadlessSystemInfo, TextureMemoryIsWhatTheCanvasHolds) {
    Engine engine(headless(320, 480));
    EXPECT_GE(engine.systemInfo().textureMemoryUsed(), 0);
    auto image = display::newImage(display::ParentRef(), "Default.png");
    ASSERT_TRUE(image);
    // The image is drawn before the memory is read, so the canvas has had to hold its pixels. At
    // four bytes each, 320 x 480 comes to 614400 bytes.
    headlessOf(engine).renderToBitmap();
    EXPECT_GE(engine.systemInfo().textureMemoryUsed(), 320.0 * 480 * 4);
    EXPECT_GT(SystemInfo::heapBytesInUse(), 0);
}

TEST(HeadlessRuntime, MouseEventsCarryTheButtons) {
    Engine engine(headless(320, 480));
    TablePtr seen;
    // Keeps the event's table so that it can be examined after the dispatch; if no event arrives,
    // `seen` stays null and the assertion stops the test.
    engine.runtime().addEventListener("mouse", Function::fromValue([&](const Values& a) {
                                          seen = a.at(0).asTable();
                                          return Value(false);
                                      }));
    Runtime::MouseEvent mouse;
    mouse.x = 12;
    mouse.y = 34;
    mouse.isSecondaryButtonDown = true;
    engine.runtime().dispatchMouse(mouse);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->get("x"), Value(12));
    EXPECT_EQ(seen->get("y"), Value(34));
    EXPECT_EQ(seen->get("isSecondaryButtonDown"), Value(true));
    // A button that is not pressed is reported as false, not left out of the event.
    EXPECT_EQ(seen->get("isPrimaryButtonDown"), Value(false));
}

}  // namespace
}  // namespace qk
