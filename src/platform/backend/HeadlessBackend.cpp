/*
 * Draws the stage into software targets in memory, in two ways. renderToBitmap repaints the whole
 * stage on each call, while drawFrame goes through the presenter, which redraws only what changed
 * when it can. Each way keeps its own target, made on first use and replaced when the screen's
 * pixel size differs.
 */
#include "platform/backend/HeadlessBackend.hpp"

#include "platform/Log.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/SdlCanvas.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {

HeadlessBackend::HeadlessBackend(const BackendContext& context)
    : Backend(context), presenter_(context.stage, context.screen) {}

HeadlessBackend::~HeadlessBackend() = default;

int HeadlessBackend::pixelWidth() const { return context_.screen.pixelWidth(); }
int HeadlessBackend::pixelHeight() const { return context_.screen.pixelHeight(); }

double HeadlessBackend::textureMemoryBytes() const {
    double bytes = 0;
    if (target_) bytes += target_->canvas().textureBytes();
    if (frameTarget_) bytes += frameTarget_->canvas().textureBytes();
    return bytes;
}

int HeadlessBackend::run() {
    sendStartEvents();
    return 0;
}

void HeadlessBackend::resize(int pixelWidth, int pixelHeight) {
    if (pixelWidth == context_.screen.pixelWidth() && pixelHeight == context_.screen.pixelHeight()) return;
    // The screen takes its new size before the event goes out, so resize handlers that read it see
    // the new one.
    context_.screen.resize(pixelWidth, pixelHeight);
    bumpDisplayRevision();
    context_.runtime.dispatchResize();
}

BitmapPtr HeadlessBackend::renderToBitmap() {
    const int w = context_.screen.pixelWidth(), h = context_.screen.pixelHeight();
    if (!target_ || target_->width() != w || target_->height() != h) {
        // Freed first, so the old and new pixels are not held together.
        target_.reset();
        target_ = std::make_unique<SoftwareRenderTarget>(w, h);
    }
    SdlCanvas& canvas = target_->canvas();
    canvas.clear(clearColor_);
    DrawState root;
    root.transform = context_.screen.contentToPixels();
    context_.stage.drawFrame(canvas, root);
    canvas.finishFrame();
    ++framesDrawn_;
    return target_->toBitmap();
}

const FramePresenter::Frame& HeadlessBackend::drawFrame() {
    const int w = context_.screen.pixelWidth(), h = context_.screen.pixelHeight();
    if (!frameTarget_ || frameTarget_->width() != w || frameTarget_->height() != h) {
        frameTarget_.reset();
        frameTarget_ = std::make_unique<SoftwareRenderTarget>(w, h);
        // The new target has none of the last frame's pixels, so a partial redraw would leave the
        // rest unpainted.
        presenter_.redrawEverything();
    }
    const FramePresenter::Frame& frame = presenter_.draw(frameTarget_->canvas(), clearColor_);
    // An unchanged stage yields no rectangles and is not counted, whereas renderToBitmap counts
    // every call.
    if (!frame.rects.empty()) ++framesDrawn_;
    return frame;
}

// Null until the first drawFrame; renderToBitmap does not affect it.
BitmapPtr HeadlessBackend::shownFrame() const { return frameTarget_ ? frameTarget_->toBitmap() : nullptr; }

// Renders anew, so framesDrawn_ rises even if saving fails; `error` may be null and is written
// only on failure.
bool HeadlessBackend::renderToPng(const std::string& path, std::string* error) {
    BitmapPtr frame = renderToBitmap();
    std::string why;
    if (!frame->savePng(path, &why)) {
        logWarning("renderToPng: " + why);
        if (error) *error = why;
        return false;
    }
    return true;
}

}  // namespace qk
