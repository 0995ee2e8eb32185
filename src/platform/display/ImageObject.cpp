/*
 * Shows a bitmap, or one frame of a sheet, as a scaled box. Natural sizes and the scales sx_ and
 * sy_ are kept apart: takeFrame replaces the sizes and leaves the scales alone, so a frame switch
 * keeps the current scaling, while resizing normally changes only a scale. Box, anchor and drawing
 * are computed from both on demand, so nothing needs refreshing beyond the change notification.
 */
#include "platform/display/ImageObject.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"

namespace qk {

namespace {

double nonNegative(double v, const char* what) {
    if (!std::isfinite(v)) throw Error(std::string("ImageObject: ") + what + " must be a finite number");
    return std::max(0.0, v);
}

}  // namespace

ImageObject::ImageObject(BitmapPtr bitmap, double width, double height, std::string filename)
    : bitmap_(std::move(bitmap)), filename_(std::move(filename)) {
    if (!bitmap_) throw Error("ImageObject: no bitmap");
    source_ = Bounds{0, 0, static_cast<double>(bitmap_->width()), static_cast<double>(bitmap_->height())};
    frameW_ = srcW_ = nonNegative(width, "width");
    frameH_ = srcH_ = nonNegative(height, "height");
}

ImageObject::ImageObject(ImageSheetPtr sheet, int frameIndex) { takeFrame(sheet, frameIndex); }

ImageObject::ImageObject(ImageSheetPtr sheet, int frameIndex, double width, double height) {
    // The frame is taken first because the scales divide by its picture size. With a picture 100
    // wide holding a frame 40 wide, width 200 gives sx_ = 2 and drawn pixels 80 wide.
    takeFrame(sheet, frameIndex);
    const double w = nonNegative(width, "width"), h = nonNegative(height, "height");
    sx_ = srcW_ > 0 ? w / srcW_ : 1;
    sy_ = srcH_ > 0 ? h / srcH_ : 1;
}

void ImageObject::takeFrame(const ImageSheetPtr& sheet, int frameIndex) {
    if (!sheet) throw Error("ImageObject: no image sheet");
    // A bad index throws here, before any member is assigned, so a failed switch leaves the object
    // as it was.
    const SheetFrame& f = sheet->frame(frameIndex);
    sheet_ = sheet;
    frame_ = frameIndex;
    bitmap_ = sheet->bitmap();
    source_ = sheet->sourceRect(frameIndex);
    filename_ = sheet->filename();
    frameW_ = f.width;
    frameH_ = f.height;
    trimmed_ = f.trimmed;
    srcX_ = f.trimmed ? f.sourceX : 0;
    srcY_ = f.trimmed ? f.sourceY : 0;
    srcW_ = f.trimmed ? f.sourceWidth : f.width;
    srcH_ = f.trimmed ? f.sourceHeight : f.height;
}

void ImageObject::showFrame(const ImageSheetPtr& sheet, int frameIndex) {
    if (sheet && sheet == sheet_ && frameIndex == frame_) return;
    const ImageSheetPtr keep = sheet;
    const Bounds before = localBounds();
    const Point anchorBefore = anchorPoint();
    takeFrame(keep, frameIndex);
    const Bounds after = localBounds();
    const Point anchorAfter = anchorPoint();
    // The anchor is compared too, since frames with equal boxes may lie in pictures of different
    // sizes.
    if (before.xMin != after.xMin || before.yMin != after.yMin || before.xMax != after.xMax ||
        before.yMax != after.yMax || !(anchorBefore == anchorAfter)) {
        geometryChanged();
    } else {
        appearanceChanged();
    }
}

void ImageObject::setWidth(double w) {
    w = nonNegative(w, "width");
    if (frameW_ > 0 && w == width()) return;
    // Natural width 50 set to 100 gives scale 2. Setting 0 zeroes the scale but keeps frameW_, so
    // a later width still has a base to divide by.
    sx_ = frameW_ > 0 ? w / frameW_ : 1;
    if (frameW_ <= 0) frameW_ = srcW_ = w;
    geometryChanged();
}

void ImageObject::setHeight(double h) {
    h = nonNegative(h, "height");
    if (frameH_ > 0 && h == height()) return;
    sy_ = frameH_ > 0 ? h / frameH_ : 1;
    if (frameH_ <= 0) frameH_ = srcH_ = h;
    geometryChanged();
}

Bounds ImageObject::localBounds() const {
    const double w = width(), h = height();
    if (!trimmed_) return Bounds{-w / 2, -h / 2, w / 2, h / 2};
    // A picture 100 wide with sourceX 10 and a frame 40 wide spans -40 to 0.
    const double left = -sourceWidth() / 2 + sourceX();
    const double top = -sourceHeight() / 2 + sourceY();
    return Bounds{left, top, left + w, top + h};
}

Point ImageObject::anchorPoint() const {
    if (!trimmed_) return DisplayObject::anchorPoint();
    const double w = sourceWidth(), h = sourceHeight();
    return {-w / 2 + anchorX() * w, -h / 2 + anchorY() * h};
}

void ImageObject::drawSelf(Canvas& canvas, const DrawState& state) const {
    if (!bitmap_ || source_.empty() || width() <= 0 || height() <= 0) return;
    const Color tint = fill().kind == Paint::Kind::Solid ? fill().color : Color{1, 1, 1, 1};
    canvas.drawBitmap(bitmap_, source_, localBounds(), tint, state);
}

}  // namespace qk
