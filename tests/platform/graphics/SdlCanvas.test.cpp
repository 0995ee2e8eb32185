#include "platform/graphics/SdlCanvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

double polygonArea(const std::vector<Point>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& u = p[i];
        const Point& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::abs(a) / 2;
}

double trianglesArea(const std::vector<Point>& p, const std::vector<int>& t) {
    double a = 0;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        const Point &u = p[t[i]], &v = p[t[i + 1]], &w = p[t[i + 2]];
        a += std::abs((v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x)) / 2;
    }
    return a;
}

struct TriangulationCase {
    std::string name;
    std::vector<Point> points;
    double area;  // expected covered area
};

TEST(SdlCanvasTriangulation, CoversThePolygonWhateverItsShapeAndWinding) {
    const std::vector<TriangulationCase> cases = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 100},
        {"square clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 100},
        {"L shape", {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 64},
        {"L shape clockwise", {{0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}, {0, 0}}, 64},
        {"star", {{0, -10}, {2, -3}, {10, -3}, {4, 2}, {6, 10}, {0, 5}, {-6, 10}, {-4, 2}, {-10, -3}, {-2, -3}}, 0},
        {"comb", {{0, 0}, {9, 0}, {9, 9}, {7, 9}, {7, 3}, {5, 3}, {5, 9}, {3, 9}, {3, 3}, {1, 3}, {1, 9}, {0, 9}}, 0},
        {"repeated and collinear points", {{0, 0}, {5, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 100},
    };
    for (const auto& c : cases) {
        const std::vector<int> t = triangulatePolygon(c.points);
        ASSERT_EQ(t.size() % 3, 0u) << c.name;
        EXPECT_LE(t.size() / 3, c.points.size() - 2) << c.name;
        const double expected = c.area > 0 ? c.area : polygonArea(c.points);
        EXPECT_NEAR(trianglesArea(c.points, t), expected, 1e-9 * expected) << c.name;
    }
}

TEST(SdlCanvasTriangulation, DegeneratePolygonsGiveNoTriangles) {
    EXPECT_TRUE(triangulatePolygon({}).empty());
    EXPECT_TRUE(triangulatePolygon({{0, 0}, {1, 1}}).empty());
    EXPECT_TRUE(triangulatePolygon({{0, 0}, {1, 1}, {2, 2}, {3, 3}}).empty());
    EXPECT_TRUE(triangulatePolygon({{4, 4}, {4, 4}, {4, 4}}).empty());
}

TEST(SdlCanvasTriangulation, ASelfIntersectingPolygonStillEnds) {
    // A bow tie: not simple, so no exact answer, but the walk must end with triangles.
    const std::vector<Point> bowTie{{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    const std::vector<int> t = triangulatePolygon(bowTie);
    EXPECT_EQ(t.size() % 3, 0u);
    EXPECT_LE(t.size() / 3, 2u);
}

// A canvas on a small software target, black, and pixel reading helpers.
class SdlCanvasTest : public ::testing::Test {
protected:
    static constexpr int kSize = 32;
    SoftwareRenderTarget target{kSize, kSize};
    SdlCanvas& canvas = target.canvas();

    void SetUp() override { canvas.clear(Color{0, 0, 0, 1}); }

    BitmapPtr frame() {
        canvas.finishFrame();
        return target.toBitmap();
    }

    static DrawState at(Affine transform = {}, double alpha = 1, BlendMode blend = BlendMode::Normal) {
        DrawState s;
        s.transform = transform;
        s.alpha = alpha;
        s.blend = blend;
        return s;
    }

    void fillRect(double x0, double y0, double x1, double y1, Color c, const DrawState& state = at()) {
        canvas.fillPolygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, Bounds::of(x0, y0, x1, y1), Paint::solid(c),
                           state);
    }

    static BitmapPtr solidBitmap(int w, int h, Color c) {
        auto b = std::make_shared<Bitmap>(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b->setPixel(x, y, c);
        return b;
    }
};

// Colour components compared in steps of 1/255 with a small slack for rounding in the blitters.
::testing::AssertionResult near(const Color& actual, const Color& expected, double slack = 3.0 / 255) {
    const double d =
        std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g), std::abs(actual.b - expected.b)});
    if (d <= slack) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ")";
}

const Color kBlack{0, 0, 0, 1};
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kWhite{1, 1, 1, 1};

TEST_F(SdlCanvasTest, FillsAConcavePolygonOnlyInside) {
    // An L whose notch (the top-right square) must stay empty.
    const std::vector<Point> l{{0, 0}, {10, 0}, {10, 20}, {30, 20}, {30, 30}, {0, 30}};
    canvas.fillPolygon(l, Bounds::of(0, 0, 30, 30), Paint::solid(kRed), at());
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(5, 5), kRed));
    EXPECT_TRUE(near(f->pixel(25, 25), kRed));
    EXPECT_TRUE(near(f->pixel(20, 10), kBlack));
    EXPECT_TRUE(near(f->pixel(31, 2), kBlack));
}

TEST_F(SdlCanvasTest, TransformAndAlphaApply) {
    // A unit square scaled by 8 and moved to (16, 16); drawn at half alpha over black.
    fillRect(0, 0, 1, 1, kWhite, at(Affine::translation(16, 16) * Affine::scaling(8, 8), 0.5));
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(20, 20), Color{0.5, 0.5, 0.5, 1}));
    EXPECT_TRUE(near(f->pixel(14, 20), kBlack));
    EXPECT_TRUE(near(f->pixel(25, 20), kBlack));
}

TEST_F(SdlCanvasTest, GradientsRunInTheirDirection) {
    Paint down;
    down.kind = Paint::Kind::Gradient;
    down.gradient = {kRed, kBlue, "down"};
    canvas.fillPolygon({{0, 0}, {16, 0}, {16, 32}, {0, 32}}, Bounds::of(0, 0, 16, 32), down, at());
    Paint right = down;
    right.gradient.direction = "right";
    canvas.fillPolygon({{16, 0}, {32, 0}, {32, 32}, {16, 32}}, Bounds::of(16, 0, 32, 32), right, at());
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(8, 0), kRed, 0.06));
    EXPECT_TRUE(near(f->pixel(8, 31), kBlue, 0.06));
    EXPECT_TRUE(near(f->pixel(8, 16), Color{0.5, 0, 0.5, 1}, 0.06));
    EXPECT_TRUE(near(f->pixel(16, 8), kRed, 0.06));
    EXPECT_TRUE(near(f->pixel(31, 8), kBlue, 0.06));
}

TEST_F(SdlCanvasTest, StrokesOutlineWithoutFilling) {
    canvas.strokePolyline({{4, 4}, {28, 4}, {28, 28}, {4, 28}}, true, 4, kGreen, at());
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(16, 4), kGreen));
    EXPECT_TRUE(near(f->pixel(28, 16), kGreen));
    EXPECT_TRUE(near(f->pixel(3, 3), kGreen));  // mitred corner
    EXPECT_TRUE(near(f->pixel(16, 16), kBlack));
    EXPECT_TRUE(near(f->pixel(16, 9), kBlack));
}

TEST_F(SdlCanvasTest, AStrokeThinnerThanAPixelStillShows) {
    canvas.strokePolyline({{0, 10.5}, {32, 10.5}}, false, 0.05, kWhite, at());
    auto f = frame();
    int lit = 0;
    for (int y = 8; y < 13; ++y) lit += f->pixel(16, y).r > 0.5 ? 1 : 0;
    EXPECT_EQ(lit, 1);
}

TEST_F(SdlCanvasTest, ASharpTurnIsBevelledNotSpiked) {
    // A hairpin turning at x = 20: a miter would shoot about 9 units further to the right.
    canvas.strokePolyline({{2, 10}, {20, 12}, {2, 14}}, false, 2, kWhite, at());
    auto f = frame();
    int litInColumn = 0, litBeyond = 0;
    for (int y = 6; y < 18; ++y) litInColumn += f->pixel(10, y).r > 0.5 ? 1 : 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 23; x < kSize; ++x) litBeyond += f->pixel(x, y).r > 0.5 ? 1 : 0;
    EXPECT_GE(litInColumn, 2);  // both legs
    EXPECT_EQ(litBeyond, 0);
}

TEST_F(SdlCanvasTest, BitmapsDrawTheirSourceTinted) {
    auto b = std::make_shared<Bitmap>(2, 2);
    b->setPixel(0, 0, kRed);
    b->setPixel(1, 0, kGreen);
    b->setPixel(0, 1, kBlue);
    b->setPixel(1, 1, kWhite);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(0, 0, 16, 16), kWhite, at());
    // Only the white pixel, tinted half grey, stretched over the right half.
    canvas.drawBitmap(b, Bounds::of(1, 1, 2, 2), Bounds::of(16, 0, 32, 32), Color{0.5, 0.5, 0.5, 1}, at());
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(2, 2), kRed));
    EXPECT_TRUE(near(f->pixel(13, 2), kGreen));
    EXPECT_TRUE(near(f->pixel(2, 13), kBlue));
    EXPECT_TRUE(near(f->pixel(13, 13), kWhite));
    EXPECT_TRUE(near(f->pixel(24, 24), Color{0.5, 0.5, 0.5, 1}));
}

// A bitmap loaded at more pixels per unit than the output draws gets a smaller texture; its frames
// (sources in bitmap pixels) still land on their own pixels.
TEST_F(SdlCanvasTest, DenseBitmapsGetATextureOfTheDensityDrawn) {
    auto b = std::make_shared<Bitmap>(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) b->setPixel(x, y, y < 4 ? (x < 4 ? kRed : kGreen) : (x < 4 ? kBlue : kWhite));
    auto plain = solidBitmap(8, 8, kRed);
    auto natural = solidBitmap(8, 8, kRed);
    natural->notePixelsPerUnit(1);
    b->notePixelsPerUnit(2);
    EXPECT_EQ(canvas.textureSizeFor(*b), (std::pair<int, int>{8, 8}));  // output density unknown
    canvas.setPixelsPerUnit(1);
    EXPECT_EQ(canvas.textureSizeFor(*b), (std::pair<int, int>{4, 4}));
    EXPECT_EQ(canvas.textureSizeFor(*plain), (std::pair<int, int>{8, 8}));
    EXPECT_EQ(canvas.textureSizeFor(*natural), (std::pair<int, int>{8, 8}));
    canvas.setPixelsPerUnit(1.5);
    EXPECT_EQ(canvas.textureSizeFor(*b), (std::pair<int, int>{6, 6}));

    canvas.setPixelsPerUnit(1);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(0, 0, 16, 16), kWhite, at());
    canvas.drawBitmap(b, Bounds::of(4, 0, 8, 4), Bounds::of(16, 0, 32, 16), kWhite, at());
    canvas.drawBitmap(b, Bounds::of(0, 4, 4, 8), Bounds::of(16, 16, 32, 32), kWhite, at());
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(2, 2), kRed));
    EXPECT_TRUE(near(f->pixel(13, 2), kGreen));
    EXPECT_TRUE(near(f->pixel(2, 13), kBlue));
    EXPECT_TRUE(near(f->pixel(13, 13), kWhite));
    EXPECT_TRUE(near(f->pixel(24, 8), kGreen));
    EXPECT_TRUE(near(f->pixel(24, 24), kBlue));

    // A denser output makes the texture again at its size.
    canvas.setPixelsPerUnit(2);
    canvas.clear(kBlack);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(0, 0, 16, 16), kWhite, at());
    EXPECT_TRUE(near(frame()->pixel(13, 13), kWhite));
    EXPECT_EQ(canvas.cachedTextureCount(), 1u);
}

// Shrinking averages colour by alpha: a red edge beside transparent pixels stays red, not darker.
TEST_F(SdlCanvasTest, AShrunkEdgeKeepsItsColour) {
    auto b = std::make_shared<Bitmap>(4, 4);
    for (int y = 0; y < 4; ++y) b->setPixel(1, y, kRed);  // column 1 red, the rest transparent
    b->notePixelsPerUnit(2);
    canvas.setPixelsPerUnit(1);
    canvas.clear(kWhite);
    canvas.drawBitmap(b, Bounds::of(0, 0, 2, 4), Bounds::of(0, 0, 32, 32), kWhite, at());
    const Color c = frame()->pixel(16, 16);
    EXPECT_GT(c.r, 0.95);
    EXPECT_NEAR(c.g, c.b, 0.02);
    EXPECT_GT(c.g, 0.3);  // half covered: white shows through, and no grey from the transparent pixels
}

TEST_F(SdlCanvasTest, TexturesAreCachedByBitmapAndVersion) {
    auto b = solidBitmap(4, 4, kRed);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(0, 0, 8, 8), kWhite, at());
    canvas.drawBitmap(b, Bounds{}, Bounds::of(8, 0, 16, 8), kWhite, at());
    EXPECT_EQ(canvas.cachedTextureCount(), 1u);
    EXPECT_TRUE(near(frame()->pixel(4, 4), kRed));

    // A changed bitmap is uploaded again.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) b->setPixel(x, y, kBlue);
    canvas.clear(kBlack);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(0, 0, 8, 8), kWhite, at());
    EXPECT_TRUE(near(frame()->pixel(4, 4), kBlue));
    EXPECT_EQ(canvas.cachedTextureCount(), 1u);

    // Textures the renderer lost are made again from the bitmap.
    canvas.dropTextures();
    EXPECT_EQ(canvas.cachedTextureCount(), 0u);
    canvas.clear(kBlack);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(0, 0, 8, 8), kWhite, at());
    EXPECT_TRUE(near(frame()->pixel(4, 4), kBlue));

    // A bitmap that is gone takes its texture with it at the end of the frame.
    b.reset();
    canvas.clear(kBlack);
    canvas.finishFrame();
    EXPECT_EQ(canvas.cachedTextureCount(), 0u);
}

TEST_F(SdlCanvasTest, BlendModes) {
    const Color base{0.5, 0.5, 0.5, 1};
    const Color paint{0.5, 0.25, 1, 1};
    struct Case {
        BlendMode mode;
        Color expected;
    };
    const std::vector<Case> cases = {
        {BlendMode::Normal, paint},
        {BlendMode::Add, Color{1, 0.75, 1, 1}},
        {BlendMode::Multiply, Color{0.25, 0.125, 0.5, 1}},
        // Screen: 1 - (1 - a)(1 - b); the software renderer draws it as add.
        {BlendMode::Screen, canvas.blendsExactly(BlendMode::Screen) ? Color{0.75, 0.625, 1, 1} : Color{1, 0.75, 1, 1}},
    };
    for (const auto& c : cases) {
        canvas.clear(base);
        // Both a rectangle (which SDL's software renderer would take a shortcut on) and a triangle.
        fillRect(0, 0, 16, 16, paint, at({}, 1, c.mode));
        canvas.fillPolygon({{16, 0}, {48, 0}, {16, 48}}, Bounds{}, Paint::solid(paint), at({}, 1, c.mode));
        canvas.drawBitmap(solidBitmap(2, 2, paint), Bounds{}, Bounds::of(0, 24, 8, 32), kWhite, at({}, 1, c.mode));
        auto f = frame();
        EXPECT_TRUE(near(f->pixel(8, 8), c.expected)) << "rectangle, mode " << static_cast<int>(c.mode);
        EXPECT_TRUE(near(f->pixel(18, 4), c.expected)) << "triangle, mode " << static_cast<int>(c.mode);
        EXPECT_TRUE(near(f->pixel(4, 28), c.expected)) << "bitmap, mode " << static_cast<int>(c.mode);
    }
    EXPECT_TRUE(canvas.blendsExactly(BlendMode::Multiply));
    EXPECT_EQ(canvas.blendsExactly(BlendMode::Screen), !canvas.software());
}

TEST_F(SdlCanvasTest, RepeatingImageFillsTile) {
    // A 2 x 1 bitmap, red then blue, tiled every 8 units over a 32 x 8 band: one tile is centred on
    // the band, so tiles start at x = -4, 4, 12, 20 and 28.
    auto b = std::make_shared<Bitmap>(2, 1);
    b->setPixel(0, 0, kRed);
    b->setPixel(1, 0, kBlue);
    Paint p;
    p.kind = Paint::Kind::Image;
    p.color = kWhite;
    p.image.bitmap = b;
    p.image.repeat = true;
    p.image.tileWidth = 8;
    p.image.tileHeight = 8;
    canvas.fillPolygon({{0, 0}, {32, 0}, {32, 8}, {0, 8}}, Bounds::of(0, 0, 32, 8), p, at());
    // The same fill stretched once over the band below.
    p.image.repeat = false;
    canvas.fillPolygon({{0, 16}, {32, 16}, {32, 24}, {0, 24}}, Bounds::of(0, 16, 32, 24), p, at());
    auto f = frame();
    for (int tile = 0; tile < 3; ++tile) {
        EXPECT_TRUE(near(f->pixel(4 + tile * 8 + 1, 4), kRed)) << "tile " << tile;
        EXPECT_TRUE(near(f->pixel(4 + tile * 8 + 6, 4), kBlue)) << "tile " << tile;
    }
    EXPECT_TRUE(near(f->pixel(1, 4), kBlue));  // the right half of the tile cut by the left edge
    EXPECT_TRUE(near(f->pixel(29, 4), kRed));
    EXPECT_TRUE(near(f->pixel(6, 20), kRed));
    EXPECT_TRUE(near(f->pixel(26, 20), kBlue));
}

TEST_F(SdlCanvasTest, RepeatingFillsWrapPerAxis) {
    // The red-blue bitmap tiled every 8 units over the 32 x 8 band: the middle tile (12 to 20) is tile
    // 0, the one left of it tile -1, and so on.
    auto b = std::make_shared<Bitmap>(2, 1);
    b->setPixel(0, 0, kRed);
    b->setPixel(1, 0, kBlue);
    struct Case {
        TextureWrap wrap;
        std::vector<std::pair<int, Color>> expected;  // x -> colour along the band
    };
    const std::vector<Case> cases = {
        {TextureWrap::Repeat, {{5, kRed}, {10, kBlue}, {13, kRed}, {18, kBlue}, {21, kRed}, {26, kBlue}}},
        {TextureWrap::MirroredRepeat, {{5, kBlue}, {10, kRed}, {13, kRed}, {18, kBlue}, {21, kBlue}, {26, kRed}}},
        {TextureWrap::ClampToEdge,
         {{1, kRed}, {5, kRed}, {10, kRed}, {13, kRed}, {18, kBlue}, {21, kBlue}, {30, kBlue}}},
    };
    for (const Case& c : cases) {
        canvas.clear(kBlack);
        Paint p;
        p.kind = Paint::Kind::Image;
        p.color = kWhite;
        p.image.bitmap = b;
        p.image.repeat = true;
        p.image.tileWidth = 8;
        p.image.tileHeight = 8;
        p.image.wrapX = c.wrap;
        p.image.wrapY = TextureWrap::ClampToEdge;
        canvas.fillPolygon({{0, 0}, {32, 0}, {32, 8}, {0, 8}}, Bounds::of(0, 0, 32, 8), p, at());
        auto f = frame();
        for (const auto& [x, colour] : c.expected) {
            EXPECT_TRUE(near(f->pixel(x, 4), colour)) << textureWrapName(c.wrap) << " at x " << x;
        }
    }
    EXPECT_EQ(textureWrapFromName("mirroredRepeat"), TextureWrap::MirroredRepeat);
    EXPECT_EQ(textureWrapFromName("clamp"), std::nullopt);
}

TEST_F(SdlCanvasTest, AnImageFillTurnsAboutTheShapesCentre) {
    // Red on top, blue below; turned a quarter clockwise the red half lies on the right. (Big enough
    // that the software renderer's textured triangles, a texel off at worst, keep the halves.)
    auto b = std::make_shared<Bitmap>(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) b->setPixel(x, y, y < 8 ? kRed : kBlue);
    for (bool repeat : {false, true}) {
        canvas.clear(kBlack);
        Paint p;
        p.kind = Paint::Kind::Image;
        p.color = kWhite;
        p.image.bitmap = b;
        p.image.repeat = repeat;
        p.image.tileWidth = 32;
        p.image.tileHeight = 32;
        p.image.rotation = 90;
        canvas.fillPolygon({{0, 0}, {32, 0}, {32, 32}, {0, 32}}, Bounds::of(0, 0, 32, 32), p, at());
        auto f = frame();
        EXPECT_TRUE(near(f->pixel(4, 16), kBlue)) << "repeat " << repeat;
        EXPECT_TRUE(near(f->pixel(28, 16), kRed)) << "repeat " << repeat;
        EXPECT_TRUE(near(f->pixel(16, 2), f->pixel(16, 29))) << "the shape itself does not turn";
    }
}

TEST_F(SdlCanvasTest, MasksShowOnlyWhereTheMaskIsLight) {
    // Mask 2 x 1: white on the left, black on the right, spread over the top-left 16 x 8 pixels.
    auto mask = std::make_shared<Bitmap>(2, 1);
    mask->setPixel(0, 0, kWhite);
    mask->setPixel(1, 0, kBlack);
    canvas.pushMask(mask, Affine::scaling(8, 8), at());
    fillRect(0, 0, 32, 32, kRed);
    canvas.popMask();
    fillRect(0, 24, 8, 32, kGreen);  // after the pop drawing is unmasked again
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(2, 4), kRed));
    EXPECT_TRUE(near(f->pixel(13, 4), kBlack));  // under black
    EXPECT_TRUE(near(f->pixel(4, 16), kBlack));  // outside the mask bitmap
    EXPECT_TRUE(near(f->pixel(4, 28), kGreen));
}

TEST_F(SdlCanvasTest, MasksNestAndKeepPartialCover) {
    // Outer mask: the left half shows. Inner mask: half-grey everywhere, halving what shows.
    canvas.clear(Color{0, 0, 1, 1});
    auto left = std::make_shared<Bitmap>(2, 1);
    left->setPixel(0, 0, kWhite);
    left->setPixel(1, 0, kBlack);
    auto grey = solidBitmap(1, 1, Color{0.5, 0.5, 0.5, 1});
    canvas.pushMask(left, Affine::scaling(16, 32), at());
    canvas.pushMask(grey, Affine::scaling(32, 32), at());
    fillRect(0, 0, 32, 32, kRed);
    canvas.popMask();
    canvas.popMask();
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(4, 16), Color{0.5, 0, 0.5, 1}, 0.03));
    EXPECT_TRUE(near(f->pixel(24, 16), kBlue));
}

TEST_F(SdlCanvasTest, PoppingWithoutAMaskIsMisuse) { EXPECT_THROW(canvas.popMask(), Error); }

TEST_F(SdlCanvasTest, AFrameLeftWithOpenMasksClosesThem) {
    ScopedLogCapture log;
    auto white = solidBitmap(1, 1, kWhite);
    canvas.pushMask(white, Affine::scaling(32, 32), at());
    fillRect(0, 0, 32, 32, kRed);
    EXPECT_TRUE(near(frame()->pixel(16, 16), kRed));
    EXPECT_TRUE(log.contains("mask(s) still open"));
    EXPECT_THROW(canvas.popMask(), Error);
}

TEST_F(SdlCanvasTest, AnImageFromAFileIsDrawnFromItsTextureOnceItsPixelsAreGone) {
    const std::string path = (qk::test::processTempDir("qk-canvas-release") += ".png").string();
    ASSERT_TRUE(solidBitmap(4, 4, kRed)->savePng(path));
    auto b = Bitmap::load(path);
    ASSERT_TRUE(b);
    b->setSource(path);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(0, 0, 16, 16), kWhite, at());
    EXPECT_TRUE(b->pixelsReleased()) << "the texture holds them";
    EXPECT_TRUE(near(frame()->pixel(8, 8), kRed));
    canvas.clear(kBlack);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(16, 16, 32, 32), kWhite, at());
    EXPECT_TRUE(b->pixelsReleased()) << "drawn again from the same texture";
    auto f = frame();
    EXPECT_TRUE(near(f->pixel(24, 24), kRed));
    EXPECT_TRUE(near(f->pixel(8, 8), kBlack));
    // A change reads the pixels again from the file, is drawn, and keeps them.
    canvas.clear(kBlack);
    b->setPixel(0, 0, kBlue);
    canvas.drawBitmap(b, Bounds{}, Bounds::of(0, 0, 32, 32), kWhite, at());
    f = frame();
    EXPECT_FALSE(b->pixelsReleased());
    EXPECT_TRUE(near(f->pixel(2, 2), kBlue));
    EXPECT_TRUE(near(f->pixel(24, 24), kRed));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace qk
