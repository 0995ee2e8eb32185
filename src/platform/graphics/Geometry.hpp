#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace qk {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

// An axis-aligned rectangle by its edges, as content bounds are given (`xMin`, `yMin`, `xMax`, `yMax`).
// A default rectangle is empty; growing an empty one by a point makes the point's rectangle.
struct Bounds {
    double xMin = std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    double xMax = -std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();

    static Bounds of(double x0, double y0, double x1, double y1) {
        return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }
    bool empty() const { return !(xMin <= xMax && yMin <= yMax); }
    double width() const { return empty() ? 0 : xMax - xMin; }
    double height() const { return empty() ? 0 : yMax - yMin; }
    void add(Point p) {
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
    void add(const Bounds& b) {
        if (b.empty()) return;
        add(Point{b.xMin, b.yMin});
        add(Point{b.xMax, b.yMax});
    }
    bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
    bool intersects(const Bounds& o) const {
        return !empty() && !o.empty() && xMin <= o.xMax && o.xMin <= xMax && yMin <= o.yMax && o.yMin <= yMax;
    }
};

// A rectangle of whole pixels: columns x .. x + w - 1, rows y .. y + h - 1. Empty when a side is not
// positive.
struct PixelRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    bool empty() const { return w <= 0 || h <= 0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(w) * h; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    bool contains(const PixelRect& o) const {
        return !o.empty() && !empty() && o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
    }
    bool intersects(const PixelRect& o) const {
        return !empty() && !o.empty() && o.x < right() && x < o.right() && o.y < bottom() && y < o.bottom();
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    PixelRect united(const PixelRect& o) const {
        if (o.empty()) return *this;
        if (empty()) return o;
        const int x0 = std::min(x, o.x), y0 = std::min(y, o.y);
        return {x0, y0, std::max(right(), o.right()) - x0, std::max(bottom(), o.bottom()) - y0};
    }
    PixelRect intersected(const PixelRect& o) const {
        const int x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        const int x1 = std::min(right(), o.right()), y1 = std::min(bottom(), o.bottom());
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The whole pixels a box touches, grown by `margin` pixels on every side. An empty or unbounded
    // box answers `limit` whole (when unsure, everything).
    static PixelRect covering(const Bounds& b, int margin, const PixelRect& limit) {
        if (b.empty()) return {};
        if (!std::isfinite(b.xMin) || !std::isfinite(b.yMin) || !std::isfinite(b.xMax) || !std::isfinite(b.yMax)) {
            return limit;
        }
        const double x0 = std::floor(b.xMin) - margin, y0 = std::floor(b.yMin) - margin;
        const double x1 = std::ceil(b.xMax) + margin, y1 = std::ceil(b.yMax) + margin;
        const double lx0 = limit.x, ly0 = limit.y, lx1 = limit.right(), ly1 = limit.bottom();
        const double cx0 = std::max(x0, lx0), cy0 = std::max(y0, ly0);
        const double cx1 = std::min(x1, lx1), cy1 = std::min(y1, ly1);
        if (cx1 <= cx0 || cy1 <= cy0) return {};
        return {static_cast<int>(cx0), static_cast<int>(cy0), static_cast<int>(cx1 - cx0), static_cast<int>(cy1 - cy0)};
    }
    bool operator==(const PixelRect&) const = default;
};

// A 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const Affine&) const = default;

    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Degrees, clockwise on screen (y grows downward), as display objects rotate.
    static Affine rotation(double degrees) {
        const double r = degrees * M_PI / 180.0;
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // (this * o)(p) = this(o(p)): o is applied first.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    double determinant() const { return a * d - b * c; }
    bool invertible() const { return std::abs(determinant()) > 1e-12; }
    // The inverse map; a singular map (a zero scale) answers the identity, so callers test
    // `invertible` first where it matters.
    Affine inverse() const {
        const double det = determinant();
        if (std::abs(det) <= 1e-12) return {};
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    Bounds apply(const Bounds& r) const {
        Bounds out;
        if (r.empty()) return out;
        out.add(apply(Point{r.xMin, r.yMin}));
        out.add(apply(Point{r.xMax, r.yMin}));
        out.add(apply(Point{r.xMin, r.yMax}));
        out.add(apply(Point{r.xMax, r.yMax}));
        return out;
    }
};

// Colour components from 0 to 1, straight (not premultiplied) alpha.
struct Color {
    double r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

enum class BlendMode { Normal, Add, Multiply, Screen };

}  // namespace qk
