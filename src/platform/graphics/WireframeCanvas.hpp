#pragma once

// The wireframe picture: every shape drawn as its outline and every image as the outline of its box,
// nothing filled and no mask applied, one pixel wide on the canvas it wraps.

#include "platform/graphics/Canvas.hpp"

namespace qk {

class WireframeCanvas final : public Canvas {
public:
    explicit WireframeCanvas(Canvas& target) : target_(target) {}

    void fillPolygon(const std::vector<Point>& points, const Bounds& localBounds, const Paint& paint,
                     const DrawState& state) override;
    void strokePolyline(const std::vector<Point>& points, bool closed, double width, const Color& color,
                        const DrawState& state) override;
    void drawBitmap(const BitmapPtr& bitmap, const Bounds& source, const Bounds& dest, const Color& tint,
                    const DrawState& state) override;
    void pushMask(const BitmapPtr&, const Affine&, const DrawState&) override {}
    void popMask() override {}

    // The outline colour of images and of shapes without a plain colour.
    static constexpr Color kLineColor{1, 1, 1, 1};

private:
    // One pixel in the local units of `state`.
    static double onePixel(const DrawState& state);

    Canvas& target_;
};

}  // namespace qk
