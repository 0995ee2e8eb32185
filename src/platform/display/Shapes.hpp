#pragma once

// Vector shapes. Each keeps its geometry centred on its local origin, so with the default anchor 0.5
// its centre lies at (x, y); lines are the exception and are placed by their first point. Shapes draw
// their fill (`fill()`) and, when `strokeWidth` is above 0, their outline in `strokeColor`.

#include <vector>

#include "platform/display/DisplayObject.hpp"

namespace qk {

class Rect : public DisplayObject {
public:
    Rect(double width, double height);
    std::string typeName() const override { return "RectObject"; }

    double width() const override { return w_; }
    double height() const override { return h_; }
    // Negative sizes count as 0.
    void setWidth(double w) override;
    void setHeight(double h) override;
    Bounds localBounds() const override;

    // The closed outline in local units.
    virtual std::vector<Point> outline() const;

protected:
    void drawSelf(Canvas& canvas, const DrawState& state) const override;

    double w_;
    double h_;
};

class RoundedRect : public Rect {
public:
    RoundedRect(double width, double height, double cornerRadius);
    std::string typeName() const override { return "RoundedRectObject"; }

    // Clamped to 0..min(width, height) / 2 when drawn and hit.
    double cornerRadius() const { return radius_; }
    void setCornerRadius(double r);

    std::vector<Point> outline() const override;
    bool hitTestLocal(Point local) const override;
    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

private:
    double effectiveRadius() const;
    double radius_;
};

class Circle : public DisplayObject {
public:
    explicit Circle(double radius);
    std::string typeName() const override { return "CircleObject"; }

    double radius() const { return r_; }
    void setRadius(double r);
    // Width and height are the diameter; setting either sets the radius to half of it.
    double width() const override { return 2 * r_; }
    double height() const override { return 2 * r_; }
    void setWidth(double w) override { setRadius(w / 2); }
    void setHeight(double h) override { setRadius(h / 2); }
    Bounds localBounds() const override;
    bool hitTestLocal(Point local) const override;
    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

protected:
    void drawSelf(Canvas& canvas, const DrawState& state) const override;

private:
    double r_;
};

// An open polyline. Its points are relative to the first one (which lies at the local origin); the
// object's (x, y) is where the first point goes and anchors do not apply. Stroke width 1 by default; a
// line is hit within half its stroke width (at least half a unit) of a segment.
class Line : public DisplayObject {
public:
    // `points` in the parent's units; (x, y) becomes the first of them. At least two points.
    explicit Line(const std::vector<Point>& points);
    std::string typeName() const override { return "LineObject"; }

    // Adds a point given in the same units as the first ones (relative to the line's original place).
    void append(Point p);
    const std::vector<Point>& points() const { return points_; }

    Bounds localBounds() const override;
    Point anchorPoint() const override { return {0, 0}; }
    // Lines keep their points; setting width or height does nothing.
    void setWidth(double) override {}
    void setHeight(double) override {}
    bool hitTestLocal(Point local) const override;

protected:
    void drawSelf(Canvas& canvas, const DrawState& state) const override;

private:
    Point origin_;               // first point in the units it was given in
    std::vector<Point> points_;  // local, the first at (0, 0)
};

// A closed polygon (not self-intersecting). Its vertices are shifted so that the centre of their box
// lies at the local origin. Setting width or height scales the vertices.
class Polygon : public DisplayObject {
public:
    // At least three vertices.
    explicit Polygon(const std::vector<Point>& vertices);
    std::string typeName() const override { return "PolygonObject"; }

    const std::vector<Point>& vertices() const { return vertices_; }
    double width() const override;
    double height() const override;
    void setWidth(double w) override;
    void setHeight(double h) override;
    Bounds localBounds() const override;
    // Even-odd rule; points on an edge count as inside.
    bool hitTestLocal(Point local) const override;

protected:
    void drawSelf(Canvas& canvas, const DrawState& state) const override;

private:
    std::vector<Point> vertices_;
};

}  // namespace qk
