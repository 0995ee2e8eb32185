// What the shipped pictures must look like where a player would notice: pip cards show each pip
// apart, translucent parts of a picture are blended with what lies below them (not cut through it),
// and the HUD buttons let the table show through while their white labels read on every table.
// Pictures are judged by their decoded pixels with margins, so a rounding of the last bit anywhere
// changes no result.

#include "resources/ResourceFiles.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace qk::resourcetest {
namespace {

struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;  // 0..255
};

// A decoded picture, or an empty one (and a failed test) when the file cannot be read.
class Picture {
public:
    explicit Picture(const fs::path& path) {
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load(path.string().c_str()),
                                                                        &SDL_FreeSurface);
        if (!loaded) {
            ADD_FAILURE() << "cannot decode " << path << ": " << IMG_GetError();
            return;
        }
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgba(
            SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), &SDL_FreeSurface);
        width_ = rgba->w;
        height_ = rgba->h;
        pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
        for (int y = 0; y < height_; ++y) {
            const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
            std::copy(row, row + width_ * 4, pixels_.begin() + static_cast<ptrdiff_t>(y) * width_ * 4);
        }
    }
    int width() const { return width_; }
    int height() const { return height_; }
    Rgba at(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width_ + x) * 4;
        return {double(pixels_[i]), double(pixels_[i + 1]), double(pixels_[i + 2]), double(pixels_[i + 3])};
    }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

// A frame's rectangle in the "-ipadhd" image of a sheet (four pixels per unit).
Rect hdFrame(const std::string& folder, const std::string& sheet, const std::string& frame) {
    const Descriptor d = loadDescriptor(folder, sheet, "-ipadhd");
    const FrameRecord* f = findFrame(d, frame);
    if (!f) {
        ADD_FAILURE() << sheet << " has no frame " << frame;
        return {0, 0, 0, 0};
    }
    return f->rect;
}

// Separate blots of ink in a region: 8-connected groups of dark pixels, ignoring specks of a few
// pixels that filtering may leave.
int countInkBlots(const Picture& p, int x0, int y0, int x1, int y1) {
    const int w = x1 - x0, h = y1 - y0;
    std::vector<int> seen(static_cast<size_t>(w) * h, 0);
    const auto ink = [&](int x, int y) {
        const Rgba c = p.at(x0 + x, y0 + y);
        return c.a > 128 && std::min({c.r, c.g, c.b}) < 150;
    };
    int blots = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen[y * w + x] || !ink(x, y)) {
                continue;
            }
            int size = 0;
            std::vector<std::pair<int, int>> todo{{x, y}};
            seen[y * w + x] = 1;
            while (!todo.empty()) {
                const auto [cx, cy] = todo.back();
                todo.pop_back();
                ++size;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = cx + dx, ny = cy + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || !ink(nx, ny)) {
                            continue;
                        }
                        seen[ny * w + nx] = 1;
                        todo.emplace_back(nx, ny);
                    }
                }
            }
            if (size > 12) {
                ++blots;
            }
        }
    }
    return blots;
}

TEST(Pictures, EveryPipOfAPipCardStandsApart) {
    const std::string folder = "assets/ScreenGame";
    const Picture sheet(resourceDir() / folder / "Cards-sheet-ipadhd.png");
    ASSERT_GT(sheet.width(), 0);
    for (const char* suit : {"clubs", "diamonds", "hearts", "spades"}) {
        for (int value = 2; value <= 10; ++value) {
            const std::string name = std::string(suit) + "_" + std::to_string(value);
            const Rect r = hdFrame(folder, "Cards-sheet", name);
            // The pip area: below the index that shows on a column (the top 17 units) and above the
            // turned index in the bottom corners (below 51 units), inside the card's edge.
            const int units = 4;
            const int blots =
                countInkBlots(sheet, r.x + 3 * units, r.y + 17 * units, r.x + 40 * units, r.y + 51 * units);
            EXPECT_EQ(blots, value) << name << ": pips that touch run into one blot";
        }
    }
}

TEST(Pictures, TranslucentPartsAreBlendedOverWhatLiesBelow) {
    // The lit rating star: its shine is laid over the star, so the whole inner star is opaque.
    {
        const std::string folder = "qklibrary/QKAssets/QKContentFeedback";
        const Picture sheet(resourceDir() / folder / "QKContentFeedback-sheet-ipadhd.png");
        const Rect r = hdFrame(folder, "QKContentFeedback-sheet", "ratingstar_on");
        ASSERT_GT(r.width, 0);
        const double cx = r.x + r.width / 2.0, cy = r.y + r.width / 2.0 + 4;  // the star sits a unit low
        int seeThrough = 0, samples = 0;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > r.width * 0.15) {
                    continue;
                }
                ++samples;
                seeThrough += sheet.at(x, y).a < 250;
            }
        }
        ASSERT_GT(samples, 100);
        EXPECT_EQ(seeThrough, 0) << "of " << samples << " pixels in the middle of the lit star";
    }
    // Tutorial page 3: the two empty free cells darken the page's green panel; the page stays opaque.
    {
        const std::string folder = "assets/ScreenTutorial";
        const Picture sheet(resourceDir() / folder / "Tutorial-sheet-ipadhd.png");
        const Rect r = hdFrame(folder, "Tutorial-sheet", "tutorial_3");
        ASSERT_GT(r.width, 0);
        const int units = 4;
        const Rgba panel = sheet.at(r.x + 120 * units, r.y + 50 * units);  // the panel above the cells
        for (int cell : {2, 3}) {
            const Rgba inside = sheet.at(r.x + (22 + cell * 52 + 22) * units, r.y + (72 + 30) * units);
            EXPECT_EQ(inside.a, 255) << "empty free cell " << cell;
            EXPECT_GT(panel.g, 80) << "the panel is green";
            // Black at alpha 70/255 over the panel.
            for (auto [got, under] : {std::pair{inside.r, panel.r}, {inside.g, panel.g}, {inside.b, panel.b}}) {
                EXPECT_NEAR(got, under * (1 - 70.0 / 255), 6) << "empty free cell " << cell;
            }
        }
    }
}

// WCAG's relative luminance of an sRGB colour.
double luminance(const Rgba& c) {
    const auto linear = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The mean colour of a block of a picture, each pixel weighted by its alpha, and the mean alpha.
Rgba meanOf(const Picture& p, int x0, int y0, int x1, int y1) {
    Rgba sum;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const Rgba c = p.at(x, y);
            sum.r += c.r * c.a;
            sum.g += c.g * c.a;
            sum.b += c.b * c.a;
            sum.a += c.a;
        }
    }
    const double n = double(x1 - x0) * (y1 - y0);
    return {sum.r / std::max(1.0, sum.a), sum.g / std::max(1.0, sum.a), sum.b / std::max(1.0, sum.a), sum.a / n};
}

// The lightest tone of a table where the button row stands (its lower half): the mean of its
// lightest twentieth, the worst case for a white label.
Rgba lightestTone(const Picture& table) {
    std::vector<Rgba> pixels;
    for (int y = table.height() / 2; y < table.height(); ++y) {
        for (int x = 0; x < table.width(); ++x) {
            pixels.push_back(table.at(x, y));
        }
    }
    const auto brightness = [](const Rgba& c) { return c.r + c.g + c.b; };
    const size_t top = pixels.size() / 20;
    std::nth_element(pixels.begin(), pixels.begin() + static_cast<ptrdiff_t>(top), pixels.end(),
                     [&](const Rgba& a, const Rgba& b) { return brightness(a) > brightness(b); });
    Rgba sum;
    for (size_t i = 0; i < top; ++i) {
        sum.r += pixels[i].r;
        sum.g += pixels[i].g;
        sum.b += pixels[i].b;
    }
    return {sum.r / top, sum.g / top, sum.b / top, 255};
}

TEST(Pictures, HudButtonsShowTheTableAndTheirWhiteLabelsReadOnEveryTable) {
    for (const char* button : {"bt_notpressed", "bt_pressed"}) {
        const Picture image(resourceDir() / "assets/ScreenGame" / (std::string(button) + "-ipadhd.png"));
        ASSERT_EQ(image.width(), 240) << button;
        // Where the label is drawn: the middle of the face, below its shine.
        const int w = image.width(), h = image.height();
        const Rgba pane = meanOf(image, w / 5, h * 2 / 5, w * 4 / 5, h * 7 / 10);
        const double alpha = pane.a / 255;
        EXPECT_GT(alpha, 0.3) << button << " is too faint to carry a label";
        EXPECT_LT(alpha, 0.8) << button << " hides the table: the table must show through";
        for (int n = 1; n <= 9; ++n) {
            char file[32];
            std::snprintf(file, sizeof file, "table%02d.png", n);
            const Rgba under = lightestTone(Picture(resourceDir() / "assets/Backgrounds" / file));
            const Rgba seen{pane.r * alpha + under.r * (1 - alpha), pane.g * alpha + under.g * (1 - alpha),
                            pane.b * alpha + under.b * (1 - alpha), 255};
            const double contrast = 1.05 / (luminance(seen) + 0.05);  // white against the button
            EXPECT_GE(contrast, 7.0) << button << " on " << file;
        }
    }
}

}  // namespace
}  // namespace qk::resourcetest
