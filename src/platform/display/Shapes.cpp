/*
 * Implements the vector shapes, each of which keeps its geometry in local units and turns it into
 * a point list for the canvas. Setters clean the value, return early when nothing changes, and
 * otherwise store it and call geometryChanged. Rectangles, circles and polygons are built around
 * the local origin and share one fill-and-stroke helper, while a line is relative to its first
 * point and is only stroked. Hit tests work on the geometry itself in local coordinates.
 */
#include "platform/display/Shapes.hpp"

#include <algorithm>
#include <cmath>

#include "platform/OptionReader.hpp"

namespace qk {

namespace {

// Negative sizes become 0 without an error; NaN and infinities raise, so they never reach the
// stored geometry.
double nonNegative(double v, const char* name) {
    if (!std::isfinite(v)) throw Error(std::string("DisplayObject: ") + name + " must be a finite number");
    return std::max(0.0, v);
}

// Segments for a full turn of an arc of radius r: fine enough to look round at the largest scale the
// images go to (4 pixels a unit), and never fewer than 8.
int arcSegments(double r) { return std::clamp(clampToInt(std::ceil(r * 1.5)), 8, 96); }

double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Two equal end points give a zero length; t = 0 then measures the distance to that point
    // instead of dividing by zero.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Clamping keeps the nearest point on the segment, so beyond an end the distance is to that
    // end.
    t = std::clamp(t, 0.0, 1.0);
    const double cx = a.x + t * dx - p.x, cy = a.y + t * dy - p.y;
    return std::sqrt(cx * cx + cy * cy);
}

void drawOutline(Canvas& canvas, const std::vector<Point>& outline, const Bounds& box, const DisplayObject& shape,
                 const DrawState& state) {
    // The fill goes first so that the inner half of the stroke stays visible over it.
    if (shape.fill().kind != Paint::Kind::None) canvas.fillPolygon(outline, box, shape.fill(), state);
    if (shape.strokeWidth() > 0) canvas.strokePolyline(outline, true, shape.strokeWidth(), shape.strokeColor(), state);
}

}  // namespace

// ---------------------------------------------------------------- Rect

Rect::Rect(double width, double height) : w_(nonNegative(width, "width")), h_(nonNegative(height, "height")) {}

void Rect::setWidth(double w) {
    w = nonNegative(w, "width");
    if (w == w_) return;
    w_ = w;
    geometryChanged();
}

void Rect::setHeight(double h) {
    h = nonNegative(h, "height");
    if (h == h_) return;
    h_ = h;
    geometryChanged();
}

Bounds Rect::localBounds() const { return Bounds::of(-w_ / 2, -h_ / 2, w_ / 2, h_ / 2); }

std::vector<Point> Rect::outline() const {
    return {{-w_ / 2, -h_ / 2}, {w_ / 2, -h_ / 2}, {w_ / 2, h_ / 2}, {-w_ / 2, h_ / 2}};
}

void Rect::drawSelf(Canvas& canvas, const DrawState& state) const {
    drawOutline(canvas, outline(), localBounds(), *this, state);
}

// ---------------------------------------------------------------- RoundedRect

RoundedRect::RoundedRect(double width, double height, double cornerRadius)
    : Rect(width, height), radius_(nonNegative(cornerRadius, "cornerRadius")) {}

void RoundedRect::setCornerRadius(double r) {
    r = nonNegative(r, "cornerRadius");
    if (r == radius_) return;
    radius_ = r;
    geometryChanged();
}

// The radius is limited here and not in the setter, so the requested value survives size changes:
// 30 on a 100 x 40 box acts as 20, and as 30 again once the height is 80.
double RoundedRect::effectiveRadius() const { return std::min(radius_, std::min(w_, h_) / 2); }

std::vector<Point> RoundedRect::outline() const {
    const double r = effectiveRadius();
    if (r <= 0) return Rect::outline();
    // A radius of 20 gives 30 segments for the full turn, so 30 / 4 = 7 per corner and 4 x 8 = 32
    // points in all.
    const int perCorner = std::max(2, arcSegments(r) / 4);
    const double hw = w_ / 2 - r, hh = h_ / 2 - r;
    // Corner centres clockwise from the top-right, each swept over its quarter (y grows downward).
    const Point centres[4] = {{hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
    const double startAngles[4] = {-M_PI / 2, 0, M_PI / 2, M_PI};
    std::vector<Point> out;
    out.reserve(4 * (perCorner + 1));
    for (int c = 0; c < 4; ++c) {
        // Both ends of the quarter are included; the straight sides come from joining one corner's
        // last point to the next corner's first.
        for (int i = 0; i <= perCorner; ++i) {
            const double a = startAngles[c] + (M_PI / 2) * i / perCorner;
            out.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
        }
    }
    return out;
}

bool RoundedRect::hitTestLocal(Point p) const {
    if (!localBounds().contains(p)) return false;
    const double r = effectiveRadius();
    if (r <= 0) return true;
    // Outside the corner squares the box decides; inside one, the corner's circle does.
    const double ax = std::abs(p.x), ay = std::abs(p.y);
    const double cx = w_ / 2 - r, cy = h_ / 2 - r;
    // Taking absolute values folds the four corners into one. For a 100 x 40 box with radius 10,
    // cx is 40 and cy is 10: (45, 15) is 5, 5 from the centre and hits (50 <= 100), while (48, 18)
    // misses (128 > 100).
    if (ax <= cx || ay <= cy) return true;
    const double dx = ax - cx, dy = ay - cy;
    return dx * dx + dy * dy <= r * r + 1e-9;
}

Value RoundedRect::getProperty(std::string_view name) const {
    if (name == "cornerRadius") return radius_;
    return Rect::getProperty(name);
}

bool RoundedRect::setProperty(std::string_view name, const Value& value) {
    // The comma operator runs the setter and then returns true for a handled name; other names go
    // on to the base class.
    if (name == "cornerRadius") return setCornerRadius(value.asNumber()), true;
    return Rect::setProperty(name, value);
}

// ---------------------------------------------------------------- Circle

Circle::Circle(double radius) : r_(nonNegative(radius, "radius")) {}

void Circle::setRadius(double r) {
    r = nonNegative(r, "radius");
    if (r == r_) return;
    r_ = r;
    geometryChanged();
}

Bounds Circle::localBounds() const { return Bounds::of(-r_, -r_, r_, r_); }

// Tests the true circle, not the polygon drawn for it, and leaves the stroke's outer half out.
bool Circle::hitTestLocal(Point p) const { return p.x * p.x + p.y * p.y <= r_ * r_ + 1e-9; }

void Circle::drawSelf(Canvas& canvas, const DrawState& state) const {
    if (r_ <= 0) return;
    const int n = arcSegments(r_);
    std::vector<Point> outline;
    outline.reserve(n);
    // Stops before n because the outline is stroked as closed; repeating the first point would add
    // an empty segment.
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        outline.push_back({r_ * std::cos(a), r_ * std::sin(a)});
    }
    drawOutline(canvas, outline, localBounds(), *this, state);
}

Value Circle::getProperty(std::string_view name) const {
    if (name == "radius") return r_;
    return DisplayObject::getProperty(name);
}

bool Circle::setProperty(std::string_view name, const Value& value) {
    if (name == "radius") return setRadius(value.asNumber()), true;
    return DisplayObject::setProperty(name, value);
}

// ---------------------------------------------------------------- Line

Line::Line(const std::vector<Point>& points) {
    if (points.size() < 2) throw Error("newLine: a line needs at least two points");
    for (const Point& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw Error("newLine: points must be finite numbers");
    }
    origin_ = points.front();
    // The points are stored relative to the first one and the object is placed there, so the line
    // appears at the coordinates given. Points (10, 20) and (30, 50) become (0, 0) and (20, 30) at
    // position (10, 20).
    for (const Point& p : points) points_.push_back({p.x - origin_.x, p.y - origin_.y});
    setPosition(origin_.x, origin_.y);
    setStrokeWidth(1);
}

void Line::append(Point p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw Error("append: points must be finite numbers");
    // New points are in the constructor's coordinates: the offset is the original first point, not
    // the current position, so moving the line does not change what a given point means here.
    points_.push_back({p.x - origin_.x, p.y - origin_.y});
    geometryChanged();
}

Bounds Line::localBounds() const {
    Bounds b;
    for (const Point& p : points_) b.add(p);
    return b;
}

bool Line::hitTestLocal(Point local) const {
    // Half the stroke width, but at least 0.5 units, so that a very thin line can still be hit.
    const double reach = std::max(strokeWidth() / 2, 0.5);
    for (std::size_t i = 1; i < points_.size(); ++i) {
        if (distanceToSegment(local, points_[i - 1], points_[i]) <= reach) return true;
    }
    return false;
}

void Line::drawSelf(Canvas& canvas, const DrawState& state) const {
    if (strokeWidth() > 0) canvas.strokePolyline(points_, false, strokeWidth(), strokeColor(), state);
}

// ---------------------------------------------------------------- Polygon

Polygon::Polygon(const std::vector<Point>& vertices) {
    if (vertices.size() < 3) throw Error("newPolygon: a polygon needs at least three vertices");
    Bounds b;
    for (const Point& p : vertices) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw Error("newPolygon: vertices must be finite numbers");
        b.add(p);
    }
    // Vertices are centred on the middle of their bounding box, not on their average. (0, 0),
    // (100, 0), (0, 50) have centre (50, 25) and become (-50, -25), (50, -25), (-50, 25). No
    // position is set here.
    const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    for (const Point& p : vertices) vertices_.push_back({p.x - cx, p.y - cy});
}

Bounds Polygon::localBounds() const {
    Bounds b;
    for (const Point& p : vertices_) b.add(p);
    return b;
}

double Polygon::width() const { return localBounds().width(); }
double Polygon::height() const { return localBounds().height(); }

void Polygon::setWidth(double w) {
    w = nonNegative(w, "width");
    // The width is measured from the vertices, so it must be read once before the loop alters
    // them. Going from 100 to 150 multiplies each x by 1.5, which keeps the box centred on 0.
    const double current = width();
    // A polygon with no width has nothing to scale and would divide by zero, so it is left as it
    // is.
    if (current <= 0 || w == current) return;
    for (Point& p : vertices_) p.x *= w / current;
    geometryChanged();
}

void Polygon::setHeight(double h) {
    h = nonNegative(h, "height");
    const double current = height();
    if (current <= 0 || h == current) return;
    for (Point& p : vertices_) p.y *= h / current;
    geometryChanged();
}

// Even-odd rule: a ray towards positive x flips the result at each edge it crosses. j trails i by
// one vertex and starts at the last, which covers the closing edge.
bool Polygon::hitTestLocal(Point p) const {
    bool inside = false;
    const std::size_t n = vertices_.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point& a = vertices_[i];
        const Point& b = vertices_[j];
        // Points on the border count as hits; the crossing test alone would decide them
        // differently from side to side.
        if (distanceToSegment(p, a, b) <= 1e-9) return true;
        // The strict comparison on both ends counts a shared vertex at the ray's height
        // consistently and skips horizontal edges, so b.y - a.y below is never zero.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double xCross = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < xCross) inside = !inside;
        }
    }
    return inside;
}

void Polygon::drawSelf(Canvas& canvas, const DrawState& state) const {
    drawOutline(canvas, vertices_, localBounds(), *this, state);
}

}  // namespace qk
