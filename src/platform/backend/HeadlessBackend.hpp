#pragma once

#include <memory>
#include <string>

#include "platform/backend/Backend.hpp"
#include "platform/backend/FramePresenter.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {

class SoftwareRenderTarget;

// The backend of tests and tools: no window and no display. The clock moves only when the loop is
// stepped by hand, nothing is drawn unless asked, and a frame can be rendered in software (SDL's
// software renderer on a surface in memory) to a bitmap or a PNG file at the screen's pixel size.
// Asked, it also draws frames as the window does, redrawing only what changed on a picture it
// keeps (`drawFrame`), apart from the snapshots, which are drawn whole each time.
class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(const BackendContext& context);
    ~HeadlessBackend() override;

    std::string_view name() const override { return "headless"; }
    int pixelWidth() const override;
    int pixelHeight() const override;
    double textureMemoryBytes() const override;
    void frameEnded() override {}
    int run() override;

    // Stands in for the window being resized: the screen takes the new size and "resize" is sent.
    // Raises qk::Error when a side is not positive.
    void resize(int pixelWidth, int pixelHeight);

    // The window's colour where nothing is drawn (the letterbox bars among it). Black by default.
    void setClearColor(const Color& color) {
        clearColor_ = color;
        presenter_.redrawEverything();
    }

    // Draws the display list as the window would show it now, into a new opaque bitmap.
    BitmapPtr renderToBitmap();
    // Draws it and writes it as a PNG file; a failure answers false and, when `error` is given,
    // says why.
    [[nodiscard]] bool renderToPng(const std::string& path, std::string* error = nullptr);

    // Draws a frame as the window does: on a picture kept from frame to frame (made again, whole,
    // when the screen's size changed), only what changed since the last `drawFrame`. Answers what
    // it redrew (see FramePresenter).
    const FramePresenter::Frame& drawFrame();
    // A copy of the picture `drawFrame` keeps; null before the first one.
    BitmapPtr shownFrame() const;

private:
    Color clearColor_{0, 0, 0, 1};
    std::unique_ptr<SoftwareRenderTarget> target_;
    std::unique_ptr<SoftwareRenderTarget> frameTarget_;
    FramePresenter presenter_;
};

}  // namespace qk
