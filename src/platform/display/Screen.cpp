/*
 * Keeps one uniform scale that fits the content area into the window, and derives origins, image
 * variants and pixel conversions from it on demand. Resizes and size overrides both end in layOut,
 * which must run after any such change because the other methods read the stored scale.
 */
#include "platform/display/Screen.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

namespace {
// Thresholds of the image variants, compared with a little slack so that a scale computed as
// 1.4999999 from an exact 1.5 window still picks "-ipad".
constexpr double kSlack = 1e-9;
}  // namespace

Screen::Screen(int pixelWidth, int pixelHeight) { resize(pixelWidth, pixelHeight); }

void Screen::resize(int pixelWidth, int pixelHeight) {
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        throw Error("Screen: the window size must be positive, got " + std::to_string(pixelWidth) + " x " +
                    std::to_string(pixelHeight));
    }
    // The sizes start at 0 x 0, so the constructor's call always gets past this and sets the
    // scale.
    if (pixelWidth == pixelWidth_ && pixelHeight == pixelHeight_) return;
    pixelWidth_ = pixelWidth;
    pixelHeight_ = pixelHeight;
    layOut();
}

void Screen::layOut() {
    // Letterbox: the largest scale at which the whole content area fits.
    scale_ = std::min(pixelWidth_ / contentWidth(), pixelHeight_ / contentHeight());
    ++revision_;
    bumpDisplayRevision();
}

namespace {
void checkSide(const std::optional<double>& side, const char* what) {
    // An empty override passes, since it restores the default side; a bad one raises before
    // anything is stored.
    if (side && !(std::isfinite(*side) && *side > 0))
        throw Error(std::string("Screen: the content ") + what + " must be a positive number");
}
}  // namespace

void Screen::overrideContentWidth(std::optional<double> width) {
    checkSide(width, "width");
    widthOverride_ = width;
    layOut();
}

void Screen::overrideContentHeight(std::optional<double> height) {
    checkSide(height, "height");
    heightOverride_ = height;
    layOut();
}

double Screen::viewableContentWidth() const { return std::min(contentWidth(), actualContentWidth()); }
double Screen::viewableContentHeight() const { return std::min(contentHeight(), actualContentHeight()); }

// A 640 x 1136 window over 320 x 480 has scale 2 and shows 568 units of height, so the y origin is
// (480 - 568) / 2 = -44.
double Screen::screenOriginX() const { return (contentWidth() - actualContentWidth()) / 2; }
double Screen::screenOriginY() const { return (contentHeight() - actualContentHeight()) / 2; }

std::string Screen::imageSuffix() const {
    if (scale_ >= 4 - kSlack) return "-ipadhd";
    if (scale_ >= 1.5 - kSlack) return "-ipad";
    return "";
}

double Screen::imageFactor() const {
    // These thresholds must stay equal to those in imageSuffix, or images would be sized for
    // another variant.
    if (scale_ >= 4 - kSlack) return 4;
    if (scale_ >= 1.5 - kSlack) return 2;
    return 1;
}

Point Screen::pixelsToContent(Point pixel) const {
    return {pixel.x / scale_ + screenOriginX(), pixel.y / scale_ + screenOriginY()};
}

Point Screen::contentToPixel(Point content) const { return contentToPixels().apply(content); }

Affine Screen::contentToPixels() const {
    // The offset is in pixels, hence the factor: an origin of -44 at scale 2 puts content y 0 at
    // pixel 88.
    return Affine::translation(-screenOriginX() * scale_, -screenOriginY() * scale_) * Affine::scaling(scale_, scale_);
}

}  // namespace qk
