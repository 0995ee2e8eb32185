#pragma once

// Images: a bitmap, or one frame of an image sheet, shown at a size in content units.
//
// An image's box (`localBounds`) is its drawn pixels, `width` x `height`. For a whole bitmap and an
// untrimmed frame the box is centred on the local origin. A trimmed frame is drawn inside its
// untrimmed picture: the picture (`sourceWidth` x `sourceHeight`) is centred on the local origin and
// the frame's pixels lie at (`sourceX`, `sourceY`) from the picture's top-left corner; the anchor
// refers to the picture, so frames of one animation trimmed differently stay in register. `width`
// and `height` are those of the drawn pixels (the trimmed size); resizing scales the picture with
// them.
//
// The image holds its bitmap and its sheet (shared), so a sheet lives while images of it do. The fill
// colour tints the pixels.

#include <string>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageSheet.hpp"

namespace qk {

class ImageObject : public DisplayObject {
public:
    // The whole bitmap at width x height (negative sizes count as 0).
    ImageObject(BitmapPtr bitmap, double width, double height, std::string filename = {});
    // A frame of the sheet at its own size (descriptor units). Raises qk::Error for a null sheet or an
    // index out of range.
    ImageObject(ImageSheetPtr sheet, int frameIndex);
    // A frame scaled so that its untrimmed picture is width x height.
    ImageObject(ImageSheetPtr sheet, int frameIndex, double width, double height);

    std::string typeName() const override { return "ImageObject"; }

    double width() const override { return frameW_ * sx_; }
    double height() const override { return frameH_ * sy_; }
    void setWidth(double w) override;
    void setHeight(double h) override;
    Bounds localBounds() const override;
    Point anchorPoint() const override;

    const BitmapPtr& bitmap() const { return bitmap_; }
    // The drawn rectangle of the bitmap, in its pixels.
    const Bounds& sourceRect() const { return source_; }
    // The sheet and frame shown (null and 0 for a plain bitmap).
    const ImageSheetPtr& sheet() const { return sheet_; }
    int frameIndex() const { return frame_; }
    const std::string& filename() const { return filename_; }

    bool isTrimmed() const { return trimmed_; }
    // The untrimmed picture at the current size: where the drawn pixels lie in it and its size (for an
    // untrimmed image: 0, 0, width, height).
    double sourceX() const { return srcX_ * sx_; }
    double sourceY() const { return srcY_ * sy_; }
    double sourceWidth() const { return srcW_ * sx_; }
    double sourceHeight() const { return srcH_ * sy_; }

protected:
    // Shows another frame (sprites), keeping the current scale of the picture.
    void showFrame(const ImageSheetPtr& sheet, int frameIndex);
    void drawSelf(Canvas& canvas, const DrawState& state) const override;

private:
    void takeFrame(const ImageSheetPtr& sheet, int frameIndex);

    BitmapPtr bitmap_;
    Bounds source_;
    ImageSheetPtr sheet_;
    int frame_ = 0;
    std::string filename_;
    // Natural geometry (descriptor units for frames, the given size for bitmaps) ...
    double frameW_ = 0, frameH_ = 0;
    bool trimmed_ = false;
    double srcX_ = 0, srcY_ = 0, srcW_ = 0, srcH_ = 0;
    // ... and local units per natural unit.
    double sx_ = 1, sy_ = 1;
};

using ImageObjectPtr = std::shared_ptr<ImageObject>;

}  // namespace qk
