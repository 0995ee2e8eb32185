/*
 * Turns a descriptor table into checked frames and maps them onto the pixels of a loaded image.
 * fromTable reads and validates the table, then the ImageSheet constructor derives one factor per
 * axis and tests every frame against the bitmap, so a constructed sheet holds only frames that
 * passed. Later lookups go through frame, which checks the 1-based index, and sourceRect, which
 * applies the factors. Frames themselves stay in descriptor units throughout.
 */
#include "platform/display/ImageSheet.hpp"

#include <cmath>
#include <optional>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"

namespace qk {

namespace {

// How far (in pixels of the loaded image) a mapped frame may stick out of it: descriptors are whole
// numbers in base units, and mapping them onto a variant whose size is not an exact multiple
// leaves fractions.
constexpr double kEdgeTolerance = 1.0;

std::string frameName(int index) { return "frame " + std::to_string(index); }

// "newImageSheet: frame 2 needs a number `x`, got nil" for the rectangle, which every frame has, and
// "... has a `sourceX` that is not a number: a" for the trim, which only some have.
std::string frameWording(const Misuse& m) {
    if (m.required) {
        return std::string(m.where) + " needs a number `" + std::string(m.field) + "`, got " + m.got.toString();
    }
    return std::string(m.where) + " has a `" + std::string(m.field) + "` that is not a number: " + m.got.toString();
}

// A frame handed over as it stands (not read from a table) is held to what `fromTable` asks of
// a table's frames: finite numbers and sizes that are not negative.
void checkFrame(const SheetFrame& f, int index) {
    // All eight numbers are tested, even for an untrimmed frame, whose source fields may have been
    // filled in by hand.
    for (double v : {f.x, f.y, f.width, f.height, f.sourceX, f.sourceY, f.sourceWidth, f.sourceHeight}) {
        if (!std::isfinite(v)) {
            throw Error("newImageSheet: " + frameName(index) +
                        " has a rectangle that is not made of numbers: " + Value(v).toString());
        }
    }
    if (f.width < 0 || f.height < 0) throw Error("newImageSheet: " + frameName(index) + " has a negative size");
    if (f.sourceWidth < 0 || f.sourceHeight < 0) {
        throw Error("newImageSheet: " + frameName(index) + " has a negative source size");
    }
}

}  // namespace

SheetFrame SheetFrame::rect(double x, double y, double w, double h) {
    SheetFrame f;
    f.x = x;
    f.y = y;
    f.width = w;
    f.height = h;
    // An untrimmed frame is its own whole picture, so code that reads the source size needs no
    // special case.
    f.sourceWidth = w;
    f.sourceHeight = h;
    return f;
}

SheetFrame SheetFrame::trim(double x, double y, double w, double h, double sourceX, double sourceY, double sourceW,
                            double sourceH) {
    SheetFrame f = rect(x, y, w, h);
    f.trimmed = true;
    f.sourceX = sourceX;
    f.sourceY = sourceY;
    f.sourceWidth = sourceW;
    f.sourceHeight = sourceH;
    return f;
}

ImageSheetOptions ImageSheetOptions::fromTable(const TablePtr& options) {
    if (!options) throw Error("newImageSheet: options must be a table with `frames`");
    const Value frames = options->get("frames");
    if (!frames.isTable()) throw Error("newImageSheet: options need a table `frames`, got " + frames.toString());
    ImageSheetOptions out;
    const TablePtr& list = frames.asTable();
    const std::size_t n = list->length();
    // Table entries count from 1 and so do the error messages, while entry i lands at position i -
    // 1 of the vector. An empty list gives a sheet without frames, for which every index is out of
    // range.
    for (std::size_t i = 1; i <= n; ++i) {
        const int index = static_cast<int>(i);
        const Value entry = list->get(Value(static_cast<double>(i)));
        if (!entry.isTable())
            throw Error("newImageSheet: " + frameName(index) + " is not a table: " + entry.toString());
        const OptionReader read("newImageSheet: " + frameName(index), entry, &frameWording);
        SheetFrame frame = SheetFrame::rect(read.requiredNumber("x"), read.requiredNumber("y"),
                                            read.requiredNumber("width"), read.requiredNumber("height"));
        if (frame.width < 0 || frame.height < 0) {
            throw Error("newImageSheet: " + frameName(index) + " has a negative size");
        }
        const auto sw = read.optionalNumber("sourceWidth");
        const auto sh = read.optionalNumber("sourceHeight");
        // Either size marks the frame as trimmed. With width 40, height 30 and only sourceWidth
        // 100, the picture becomes 100 x 30. A sourceX or sourceY without any source size is not
        // read, and the frame stays untrimmed.
        if (sw || sh) {
            frame.trimmed = true;
            frame.sourceX = read.number("sourceX", 0);
            frame.sourceY = read.number("sourceY", 0);
            frame.sourceWidth = sw.value_or(frame.width);
            frame.sourceHeight = sh.value_or(frame.height);
            if (frame.sourceWidth < 0 || frame.sourceHeight < 0) {
                throw Error("newImageSheet: " + frameName(index) + " has a negative source size");
            }
        }
        out.frames.push_back(frame);
    }
    const auto content = [&](const char* field) -> double {
        const Value v = options->get(field);
        if (v.isNil()) return 0;
        // Absence was already answered with 0, so an explicit 0 is an error here. The negated
        // comparison also catches NaN, which compares false with everything, and isfinite catches
        // infinity.
        if (!v.isNumber() || !(v.asNumber() > 0) || !std::isfinite(v.asNumber())) {
            throw Error(std::string("newImageSheet: `") + field + "` must be a positive number, got " + v.toString());
        }
        return v.asNumber();
    };
    out.sheetContentWidth = content("sheetContentWidth");
    out.sheetContentHeight = content("sheetContentHeight");
    return out;
}

ImageSheet::ImageSheet(BitmapPtr bitmap, ImageSheetOptions options, std::string filename, double variantFactor)
    : bitmap_(std::move(bitmap)), options_(std::move(options)), filename_(std::move(filename)) {
    if (!bitmap_) throw Error("newImageSheet: no image for \"" + filename_ + "\"");
    // An unusable factor falls back to 1 instead of raising an error. It matters only on an axis
    // without a content size.
    if (!(variantFactor > 0) || !std::isfinite(variantFactor)) variantFactor = 1;
    // Each axis is decided by itself: a bitmap 1024 wide with sheetContentWidth 512 gives 2,
    // whatever the height does. Both factors must be set before the loop below, because sourceRect
    // multiplies by them.
    factorX_ = options_.sheetContentWidth > 0 ? bitmap_->width() / options_.sheetContentWidth : variantFactor;
    factorY_ = options_.sheetContentHeight > 0 ? bitmap_->height() / options_.sheetContentHeight : variantFactor;
    loadedFile_ = filename_;
    for (int i = 1; i <= frameCount(); ++i) {
        // This repeats the checks of fromTable because options can also be built directly from
        // SheetFrame values.
        checkFrame(frame(i), i);
        const Bounds r = sourceRect(i);
        // Written so that a rectangle that is not a number is outside too.
        const bool inside = r.xMin >= -kEdgeTolerance && r.yMin >= -kEdgeTolerance &&
                            r.xMax <= bitmap_->width() + kEdgeTolerance && r.yMax <= bitmap_->height() + kEdgeTolerance;
        // With the tolerance of 1, an image 100 pixels wide accepts a right edge at 101 but
        // rejects one at 101.5.
        if (!inside) {
            throw Error("newImageSheet: " + frameName(i) + " of \"" + filename_ + "\" lies outside its " +
                        std::to_string(bitmap_->width()) + " x " + std::to_string(bitmap_->height()) + " image");
        }
    }
}

const SheetFrame& ImageSheet::frame(int index) const {
    // Callers such as ImageObject rely on this throw as their range check. The returned reference
    // points into options_, so it must not outlive the sheet.
    if (index < 1 || index > frameCount()) {
        throw Error("ImageSheet: frame index " + std::to_string(index) + " is out of range 1.." +
                    std::to_string(frameCount()) + (filename_.empty() ? "" : " of \"" + filename_ + "\""));
    }
    return options_.frames[static_cast<std::size_t>(index - 1)];
}

Bounds ImageSheet::sourceRect(int index) const {
    const SheetFrame& f = frame(index);
    // The far edge is scaled as a sum, not as a scaled width added to a scaled x, so a neighbour
    // starting at that x + width gets exactly the same edge. With factor 2, x 10 and width 20
    // cover pixels 20 to 60.
    return Bounds{f.x * factorX_, f.y * factorY_, (f.x + f.width) * factorX_, (f.y + f.height) * factorY_};
}

}  // namespace qk
