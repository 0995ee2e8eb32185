/*
 * Checks that capturing a region of the stage gives an unparented image measured in content units
 * and a bitmap measured in screen pixels, and that a region with nothing to capture gives no
 * image.
 */
#include "platform/display/Capture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

EngineOptions headless(int w, int h) {
    EngineOptions o;
    o.windowWidth = w;
    o.windowHeight = h;
    o.dataDir = test::processTempDir("qk-capture").string();
    return o;
}

TEST(Capture, TheBoundsBecomeAnImageOfWhatTheScreenShowsThere) {
    // 640 x 960: two pixels per content unit.
    Engine engine(headless(640, 960));
    auto red = display::newRect(100, 100, 60, 20);
    red->setFillColor(1, 0, 0);
    auto blue = display::newRect(200, 300, 40, 40);
    blue->setFillColor(0, 0, 1);
    const Bounds where = red->contentBounds();
    // The red box spans 70 to 130 by 90 to 110. The image keeps that size, 60 by 20, and sits at
    // the top-left corner, while the bitmap has 120 by 40 pixels.
    const auto image = captureBounds(engine.stage(), where);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->parent());
    EXPECT_DOUBLE_EQ(image->width(), where.width());
    EXPECT_DOUBLE_EQ(image->height(), where.height());
    EXPECT_DOUBLE_EQ(image->x(), where.xMin);
    EXPECT_DOUBLE_EQ(image->y(), where.yMin);
    const BitmapPtr pixels = captureBitmap(engine.stage(), where);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->width(), 120);
    EXPECT_EQ(pixels->height(), 40);
    const Color centre = pixels->pixel(60, 20);
    EXPECT_GT(centre.r, 0.9);
    EXPECT_LT(centre.b, 0.1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bounds off the screen, with a NaN or left at their defaults answer null rather than an empty
    // image.
    for (const Bounds& nowhere : {Bounds::of(-500, -500, -400, -400), Bounds::of(nan, 0, 10, 10), Bounds{}}) {
        EXPECT_FALSE(captureBounds(engine.stage(), nowhere));
    }
}

}  // namespace
}  // namespace qk
