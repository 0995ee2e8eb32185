/*
 * Turns a part of the stage into a bitmap or an image object by drawing the tree again into a
 * software target. Both captures first round and clip the wanted bounds to whole window pixels,
 * and bounds that leave no usable region end them with null before a target is made. The object
 * version then maps the pixel region back to content units to size and place the image.
 */
#include "platform/display/Capture.hpp"

#include <cmath>
#include <optional>

#include "platform/OptionReader.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/SdlCanvas.hpp"

namespace qk {

namespace {

// The window's whole pixels that the content bounds cover.
struct Region {
    double x0, y0, x1, y1;
};

std::optional<Region> regionOf(const Screen& screen, const Bounds& content) {
    if (!std::isfinite(content.xMin) || !std::isfinite(content.yMin) || !std::isfinite(content.xMax) ||
        !std::isfinite(content.yMax))
        return std::nullopt;
    const Bounds pixels = screen.contentToPixels().apply(content);
    // Rounding outwards keeps pixels that are only partly covered: 10.2 to 20.5 becomes 10 to 21,
    // 11 pixels.
    Region r{std::max(0.0, std::floor(pixels.xMin)), std::max(0.0, std::floor(pixels.yMin)),
             std::min<double>(screen.pixelWidth(), std::ceil(pixels.xMax)),
             std::min<double>(screen.pixelHeight(), std::ceil(pixels.yMax))};
    // Clipping turns a box beyond the edge inside out: pixels 400 to 450 in a window 320 wide give
    // x0 = 400, x1 = 320.
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return std::nullopt;
    if ((r.x1 - r.x0) * (r.y1 - r.y0) > static_cast<double>(kMaxCapturePixels)) return std::nullopt;
    return r;
}

}  // namespace

BitmapPtr captureBitmap(Stage& stage, const Bounds& content) {
    const auto region = regionOf(stage.screen(), content);
    if (!region) return nullptr;
    SoftwareRenderTarget target(clampToInt(region->x1 - region->x0), clampToInt(region->y1 - region->y0));
    SdlCanvas& canvas = target.canvas();
    canvas.clear(Color{0, 0, 0, 1});
    DrawState root;
    // Applied right to left: content units become window pixels, then the region's corner moves to
    // pixel (0, 0) of the target.
    root.transform = Affine::translation(-region->x0, -region->y0) * stage.screen().contentToPixels();
    stage.draw(canvas, root);
    canvas.finishFrame();
    return target.toBitmap();
}

std::shared_ptr<ImageObject> captureBounds(Stage& stage, const Bounds& content) {
    const auto region = regionOf(stage.screen(), content);
    BitmapPtr bitmap = region ? captureBitmap(stage, content) : nullptr;
    if (!bitmap) return nullptr;
    const Affine toContent = stage.screen().contentToPixels().inverse();
    const Point topLeft = toContent.apply(Point{region->x0, region->y0});
    const Point bottomRight = toContent.apply(Point{region->x1, region->y1});
    auto image = std::make_shared<ImageObject>(bitmap, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    image->setAnchorX(0);
    image->setAnchorY(0);
    // At the corner of what was taken (the bounds as clipped to the window).
    image->setPosition(topLeft.x, topLeft.y);
    return image;
}

}  // namespace qk
