#include "platform/backend/HeadlessBackend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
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
    o.dataDir = qk::test::processTempDir("qk-headless-test").string();
    return o;
}

HeadlessBackend& headlessOf(Engine& engine) { return dynamic_cast<HeadlessBackend&>(engine.backend()); }

// Names of the events of one kind that reach the runtime, in order.
struct EventLog {
    std::vector<std::string> seen;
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
    engine.backend().setLaunchUrl("freecell://open?x=1");
    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(engine.run(), 0);
    EXPECT_EQ(log.seen,
              (std::vector<std::string>{"system:applicationStart", "system:applicationOpen:freecell://open?x=1"}));
}

TEST(HeadlessBackend, DrawsNothingUnlessAsked) {
    Engine engine(headless(320, 480));
    display::newRect(160, 240, 100, 100);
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
    EXPECT_EQ(frame->pixel(81, 2), (Color{1, 1, 1, 1}));
    EXPECT_EQ(frame->pixel(398, 477), (Color{1, 1, 1, 1}));
}

TEST(HeadlessBackend, AnUnwritablePngIsReportedNotThrown) {
    Engine engine(headless(32, 48));
    std::string error;
    EXPECT_FALSE(headlessOf(engine).renderToPng("/nonexistent-folder/frame.png", &error));
    EXPECT_FALSE(error.empty());
}

// --- Snapshot ---

BitmapPtr checker(int cells, int cellPixels, Color a, Color b) {
    auto bitmap = std::make_shared<Bitmap>(cells * cellPixels, cells * cellPixels);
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
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            const double v = std::clamp(r - 1 - d, 0.0, 1.0);
            bitmap->setPixel(x, y, Color{v, v, v, 1});
        }
    return bitmap;
}

// A small scene that touches every drawing path: nested transforms, rounded cards with strokes, a
// gradient, a concave polygon, a line, group alpha and additive blending, a repeating image fill, a
// stretched image fill, a masked group, a turned and tinted image and a text, on a letterboxed
// screen.
void buildScene() {
    auto table = display::newRect(160, 240, 320, 480);
    table->setFillColor(0.05, 0.36, 0.18);

    auto cards = display::newGroup();
    cards->setPosition(90, 110);
    cards->setRotation(-8);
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
    auto a = display::newCircle(glow, 215, 250, 34);
    a->setFillColor(0.8, 0.1, 0.1);
    auto b = display::newCircle(glow, 250, 280, 34);
    b->setFillColor(0.1, 0.2, 0.9);
    b->setBlendMode(BlendMode::Add);

    auto tiles = display::newRect(250, 390, 120, 60);
    Paint tiled;
    tiled.kind = Paint::Kind::Image;
    tiled.image.bitmap = checker(2, 4, Color{0.9, 0.9, 0.9, 1}, Color{0.3, 0.3, 0.35, 1});
    tiled.image.repeat = true;
    tiled.image.tileWidth = 20;
    tiled.image.tileHeight = 20;
    tiles->setFill(tiled);

    auto picture = display::newRect(60, 430, 80, 60);
    Paint stretched;
    stretched.kind = Paint::Kind::Image;
    stretched.image.bitmap = checker(4, 8, Color{0.1, 0.6, 0.9, 1}, Color{0.95, 0.95, 0.2, 1});
    picture->setFill(stretched);

    // A bitmap image, turned and tinted, and a text.
    auto photo = std::make_shared<ImageObject>(checker(6, 6, Color{1, 1, 1, 1}, Color{0.2, 0.2, 0.2, 1}), 48, 48);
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
    porthole->setMask(discMask(64));
}

TEST(HeadlessBackend, SnapshotOfASmallScene) {
    // 300 x 400: letterboxed at 5/6, with bars on the left and right.
    Engine engine(headless(300, 400));
    buildScene();
    const fs::path actualPath = fs::path(qk::test::processTempDir("qk-headless-scene").string() + "-actual.png");
    ASSERT_TRUE(headlessOf(engine).renderToPng(actualPath.string()));
    BitmapPtr actual = Bitmap::load(actualPath.string());
    ASSERT_TRUE(actual);
    qk::test::expectMatchesSnapshot(*actual, "headless-scene");
}

}  // namespace
}  // namespace qk
