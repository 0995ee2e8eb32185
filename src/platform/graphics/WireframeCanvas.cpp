/*
 * Each drawing call becomes one closed or open strokePolyline on the wrapped canvas, with the
 * colour and a copy of the state both forced to alpha 1, so faint or fully transparent objects
 * still show their outline.
 */
#include "platform/graphics/WireframeCanvas.hpp"

#include <cmath>

namespace qk {

// The square root of the determinant's size is the mean scale, and abs keeps mirrored transforms
// positive. A transform doubling both axes has determinant 4, scale 2, and gives 0.5 units. One
// collapsed to nothing gives 1 instead of dividing by zero.
double WireframeCanvas::onePixel(const DrawState& state) {
    const double scale = std::sqrt(std::abs(state.transform.determinant()));
    return scale > 1e-9 ? 1 / scale : 1;
}

void WireframeCanvas::fillPolygon(const std::vector<Point>& points, const Bounds&, const Paint& paint,
                                  const DrawState& state) {
    if (points.size() < 2) return;
    Color color = paint.kind == Paint::Kind::Solid ? paint.color : kLineColor;
    color.a = 1;
    DrawState opaque = state;
    opaque.alpha = 1;
    target_.strokePolyline(points, true, onePixel(state), color, opaque);
}

void WireframeCanvas::strokePolyline(const std::vector<Point>& points, bool closed, double, const Color& color,
                                     const DrawState& state) {
    Color line = color;
    line.a = 1;
    DrawState opaque = state;
    opaque.alpha = 1;
    target_.strokePolyline(points, closed, onePixel(state), line, opaque);
}

void WireframeCanvas::drawBitmap(const BitmapPtr&, const Bounds&, const Bounds& dest, const Color&,
                                 const DrawState& state) {
    const std::vector<Point> box{
        {dest.xMin, dest.yMin}, {dest.xMax, dest.yMin}, {dest.xMax, dest.yMax}, {dest.xMin, dest.yMax}};
    DrawState opaque = state;
    opaque.alpha = 1;
    target_.strokePolyline(box, true, onePixel(state), kLineColor, opaque);
}

}  // namespace qk
