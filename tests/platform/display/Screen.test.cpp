/*
 * Checks how a window of any of several sizes shows a 320 x 480 content area: one scale for both
 * axes, the content centred, and the spare room visible as equal bands on two sides. A table of
 * window sizes gives the expected scale, visible area, origin and image variant, and the point
 * conversions are checked in both directions. Resizing must recompute all this and refuse sizes
 * that are not positive.
 */
#include "platform/display/Screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Error.hpp"

namespace qk {
namespace {

struct LetterboxCase {
    int width, height;
    double scale;  // pixels per content unit
    // The whole window in content units, that is its pixels divided by the scale; the origin is
    // minus half of what exceeds 320 x 480.
    double actualWidth, actualHeight;
    double originX, originY;
    std::string suffix;
    double factor;
};

TEST(ScreenLetterbox, MetricsForCommonWindowSizes) {
    // The scale is the smaller of width / 320 and height / 480. For 1080 x 1920 these are 3.375
    // and 4, so 3.375 wins, 1920 / 3.375 = 568.89 units are visible vertically and the origin is
    // at -44.44. The last two rows lie on either side of scale 1.5, where the "-ipad" images
    // begin.
    const std::vector<LetterboxCase> cases = {
        {320, 480, 1, 320, 480, 0, 0, "", 1},
        {640, 960, 2, 320, 480, 0, 0, "-ipad", 2},
        // 2.4 wide, 2.133 tall: the height decides and 20 units show on each side.
        {768, 1024, 1024.0 / 480, 360, 480, -20, 0, "-ipad", 2},
        {1080, 1920, 3.375, 320, 1920 / 3.375, 0, -(1920 / 3.375 - 480) / 2, "-ipad", 2},
        // Landscape window, portrait content: wide bands on both sides.
        {1920, 1080, 2.25, 1920 / 2.25, 480, -(1920 / 2.25 - 320) / 2, 0, "-ipad", 2},
        {1280, 1920, 4, 320, 480, 0, 0, "-ipadhd", 4},
        {479, 720, 479.0 / 320, 320, 720 / (479.0 / 320), 0, -(720 / (479.0 / 320) - 480) / 2, "", 1},
        {480, 720, 1.5, 320, 480, 0, 0, "-ipad", 2},
    };
    for (const auto& c : cases) {
        Screen s(c.width, c.height);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_EQ(s.pixelWidth(), c.width) << what;
        EXPECT_EQ(s.pixelHeight(), c.height) << what;
        EXPECT_DOUBLE_EQ(s.contentWidth(), 320) << what;
        EXPECT_DOUBLE_EQ(s.contentHeight(), 480) << what;
        EXPECT_DOUBLE_EQ(s.viewableContentWidth(), 320) << what;
        EXPECT_DOUBLE_EQ(s.viewableContentHeight(), 480) << what;
        EXPECT_NEAR(s.imageScale(), c.scale, 1e-9) << what;
        EXPECT_NEAR(s.contentScaleX(), 1 / c.scale, 1e-9) << what;
        EXPECT_NEAR(s.contentScaleY(), 1 / c.scale, 1e-9) << what;
        EXPECT_NEAR(s.actualContentWidth(), c.actualWidth, 1e-9) << what;
        EXPECT_NEAR(s.actualContentHeight(), c.actualHeight, 1e-9) << what;
        EXPECT_NEAR(s.screenOriginX(), c.originX, 1e-9) << what;
        EXPECT_NEAR(s.screenOriginY(), c.originY, 1e-9) << what;
        EXPECT_EQ(s.imageSuffix(), c.suffix) << what;
        EXPECT_EQ(s.imageFactor(), c.factor) << what;
        // The window's corners and centre in content units.
        const Point topLeft = s.pixelsToContent({0, 0});
        EXPECT_NEAR(topLeft.x, c.originX, 1e-9) << what;
        EXPECT_NEAR(topLeft.y, c.originY, 1e-9) << what;
        // Equal bands keep the content's centre in the middle of the window at each scale.
        const Point centre = s.pixelsToContent({c.width / 2.0, c.height / 2.0});
        EXPECT_NEAR(centre.x, 160, 1e-9) << what;
        EXPECT_NEAR(centre.y, 240, 1e-9) << what;
        // The casts are needed because braces do not allow an int variable to narrow to double.
        const Point bottomRight = s.pixelsToContent({double(c.width), double(c.height)});
        EXPECT_NEAR(bottomRight.x, c.originX + c.actualWidth, 1e-9) << what;
        EXPECT_NEAR(bottomRight.y, c.originY + c.actualHeight, 1e-9) << what;
        // And back: the renderer's map is the inverse.
        const Point pixel = s.contentToPixels().apply(Point{320, 480});
        // The content's far corner is 160 x 240 units from the window's centre: for 768 x 1024, x
        // = 384 + 160 * 2.1333 = 725.33.
        EXPECT_NEAR(pixel.x, c.width / 2.0 + 160 * c.scale, 1e-6) << what;
        EXPECT_NEAR(pixel.y, c.height / 2.0 + 240 * c.scale, 1e-6) << what;
    }
}

TEST(ScreenLetterbox, ResizeRecomputesAndBadSizesAreRefused) {
    Screen s(320, 480);
    const auto before = s.revision();
    s.resize(1920, 1080);
    EXPECT_GT(s.revision(), before);
    EXPECT_NEAR(s.screenOriginX(), -(1920 / 2.25 - 320) / 2, 1e-9);
    const auto same = s.revision();
    s.resize(1920, 1080);
    // Resizing to the current size is no change, so the revision must not move.
    EXPECT_EQ(s.revision(), same);
    EXPECT_THROW(s.resize(0, 480), Error);
    EXPECT_THROW(Screen(320, -1), Error);
    EXPECT_EQ(s.pixelWidth(), 1920);  // a refused resize changes nothing
}

}  // namespace
}  // namespace qk
