#pragma once

// Image sheets: one image holding many packed frames.
//
// Frames are described in the units of the base image (the descriptor's units): `x`, `y`, `width`,
// `height` give a frame's rectangle in the sheet, and a trimmed frame (one with `sourceWidth` or
// `sourceHeight`) adds where its rectangle lies in the untrimmed picture (`sourceX`, `sourceY`) and
// that picture's size (`sourceWidth`, `sourceHeight`; the frame's own size when one of the two is
// missing). `sheetContentWidth` and `sheetContentHeight` are the size of the whole sheet in the same
// units.
//
// Resolution variants. The program names the base image ("Cards-sheet.png") and hands over the base
// frames; at a larger pixel scale the sheet is made from the "-ipad" or "-ipadhd" image beside it when
// that file exists, and every frame rectangle is mapped onto the image actually loaded by the factor
// image width / sheetContentWidth (height likewise). Without a content size the factor is that of the
// variant (1, 2 or 4). Frames keep their descriptor-unit sizes: that is the size images of them are
// shown at, whatever image was loaded.

#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {

struct SheetFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool trimmed = false;
    double sourceX = 0;
    double sourceY = 0;
    double sourceWidth = 0;   // for an untrimmed frame, its width
    double sourceHeight = 0;  // for an untrimmed frame, its height

    // An untrimmed frame.
    static SheetFrame rect(double x, double y, double w, double h);
    // A trimmed frame.
    static SheetFrame trim(double x, double y, double w, double h, double sourceX, double sourceY, double sourceW,
                           double sourceH);
};

struct ImageSheetOptions {
    std::vector<SheetFrame> frames;
    // 0 when not given.
    double sheetContentWidth = 0;
    double sheetContentHeight = 0;

    // From the descriptor's table {frames = {{x, y, width, height [, sourceX, sourceY, sourceWidth,
    // sourceHeight]}, ...}, sheetContentWidth, sheetContentHeight}. A table without frames, a frame
    // that is not a table, a missing or non-numeric rectangle field, a negative size or a non-positive
    // content size raise qk::Error naming the frame and the field.
    static ImageSheetOptions fromTable(const TablePtr& options);
};

class ImageSheet;
using ImageSheetPtr = std::shared_ptr<ImageSheet>;

class ImageSheet : public Object {
public:
    // A sheet over an image already decoded. `variantFactor` is how much larger `bitmap` is than the
    // base image when the options give no content size. A frame that is not made of finite numbers,
    // has a negative size or does not lie within the image (after mapping) raises qk::Error naming it.
    ImageSheet(BitmapPtr bitmap, ImageSheetOptions options, std::string filename = {}, double variantFactor = 1);

    std::string typeName() const override { return "ImageSheet"; }

    // Number of frames; frames are numbered from 1.
    int frameCount() const { return static_cast<int>(options_.frames.size()); }
    // Raises qk::Error for an index out of 1..frameCount.
    const SheetFrame& frame(int index) const;
    // The frame's rectangle in the pixels of the loaded image.
    Bounds sourceRect(int index) const;

    const BitmapPtr& bitmap() const { return bitmap_; }
    const ImageSheetOptions& options() const { return options_; }
    // The file name the sheet was asked for (the base name) and the file actually loaded.
    const std::string& filename() const { return filename_; }
    const std::string& loadedFile() const { return loadedFile_; }
    void setLoadedFile(std::string file) { loadedFile_ = std::move(file); }
    // Pixels of the loaded image per descriptor unit.
    double factorX() const { return factorX_; }
    double factorY() const { return factorY_; }

private:
    BitmapPtr bitmap_;
    ImageSheetOptions options_;
    std::string filename_;
    std::string loadedFile_;
    double factorX_ = 1;
    double factorY_ = 1;
};

}  // namespace qk
