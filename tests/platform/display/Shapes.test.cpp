/*
 * Checks the geometry of the basic shapes: which local points count as hits, how sizes and points
 * are normalised, and which outline is drawn. Hit tests use coordinates around the shape's own
 * origin, which is the centre of the box for all but the line, whose origin is its first point.
 * Outlines are drawn on a recording canvas and compared with the shape's bounds.
 */
#include "platform/display/Shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/display/RecordingCanvas.hpp"

namespace qk {
namespace {

struct HitCase {
    std::string name;
    Point local;
    bool inside;
};

void expectHits(const DisplayObject& shape, const std::vector<HitCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(shape.hitTestLocal(c.local), c.inside) << shape.typeName() << ": " << c.name;
    }
}

TEST(Shapes, RectIsHitInsideItsBoxEdgesIncluded) {
    Rect r(20, 10);
    expectHits(r, {{"centre", {0, 0}, true},
                   {"corner", {10, 5}, true},
                   {"just outside", {10.01, 0}, false},
                   {"below", {0, -5.5}, false}});
}

TEST(Shapes, RoundedRectMissesItsCutCorners) {
    RoundedRect r(40, 20, 5);
    // The box corner point is 4.9 from the corner centre on both axes, so 6.93 away and outside
    // the radius of 5.
    expectHits(r, {{"centre", {0, 0}, true},
                   {"edge middle", {20, 0}, true},
                   {"box corner", {19.9, 9.9}, false},
                   {"inside the corner arc", {17, 7}, true},  // 2.83 from the corner centre (15, 5)
                   {"mirrored corner", {-19.9, -9.9}, false}});
    // A radius beyond half the short side is clamped: the ends become half circles.
    RoundedRect pill(40, 20, 100);
    // The radius becomes 10 and the end's centre (10, 0); the pill corner is 12.73 from it.
    expectHits(pill, {{"end of the pill", {20, 0}, true}, {"pill corner", {19, 9}, false}});
}

TEST(Shapes, CircleIsHitWithinItsRadiusAndResizesByWidth) {
    Circle c(10);
    expectHits(c, {{"centre", {0, 0}, true}, {"rim", {10, 0}, true}, {"box corner", {8, 8}, false}});
    // A circle keeps its proportions: the width sets the radius to half of it, and the height
    // follows.
    c.setWidth(40);
    EXPECT_DOUBLE_EQ(c.radius(), 20);
    EXPECT_DOUBLE_EQ(c.height(), 40);
    expectHits(c, {{"inside the larger circle", {14, 14}, true}});
}

TEST(Shapes, PolygonIsCentredOnItsBoxAndHitByEvenOdd) {
    // An L shape whose box is (0, 0) to (20, 20); centred, the box runs from -10 to 10.
    Polygon l({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
    EXPECT_DOUBLE_EQ(l.localBounds().xMin, -10);
    EXPECT_DOUBLE_EQ(l.localBounds().yMax, 10);
    // Add 10 to both coordinates to get back to the points as given: the notch (5, 5) is (15, 15),
    // which the L leaves out.
    expectHits(l, {{"upper arm", {5, -5}, true},
                   {"notch", {5, 5}, false},
                   {"lower arm", {-5, 5}, true},
                   {"on an edge", {10, -5}, true}});
    l.setWidth(40);
    // Doubling the width stretches x by 2, so (15, -5) corresponds to (7.5, -5) in the first
    // shape; before, x = 15 lay outside the box.
    expectHits(l, {{"stretched arm", {15, -5}, true}});
    EXPECT_THROW(Polygon({{0, 0}, {1, 1}}), Error);
}

TEST(Shapes, LineIsPlacedByItsFirstPointAndHitNearItsSegments) {
    Line line({{10, 10}, {30, 10}});
    // Appended points use the same coordinates as the constructor's, so in local terms this one is
    // (20, 20).
    line.append({30, 30});
    EXPECT_DOUBLE_EQ(line.x(), 10);
    EXPECT_DOUBLE_EQ(line.y(), 10);
    // Anchors do not move a line: its first point stays on (x, y).
    line.setAnchorX(1);
    EXPECT_DOUBLE_EQ(line.localToContent({0, 0}).x, 10);
    line.setStrokeWidth(4);
    // A stroke of 4 reaches 2 to each side, which separates 1.9 from 2.5. The point (10, 10) is 10
    // away from both segments, as a line has no inside.
    expectHits(line, {{"on the first segment", {10, 1.9}, true},
                      {"beside the first segment", {10, 2.5}, false},
                      {"on the appended segment", {21, 10}, true},
                      {"inside the corner", {10, 10}, false}});
    EXPECT_THROW(Line({{0, 0}}), Error);
}

TEST(Shapes, OutlinesDrawnAreTheShapesOwn) {
    struct Case {
        std::shared_ptr<DisplayObject> shape;
        bool closed;
    };
    std::vector<Case> cases = {{std::make_shared<Rect>(10, 4), true},
                               {std::make_shared<RoundedRect>(10, 4, 1), true},
                               {std::make_shared<Circle>(3), true},
                               {std::make_shared<Polygon>(std::vector<Point>{{0, 0}, {4, 0}, {2, 3}}), true},
                               {std::make_shared<Line>(std::vector<Point>{{0, 0}, {4, 0}}), false}};
    for (auto& c : cases) {
        c.shape->setStrokeWidth(1);
        test::RecordingCanvas canvas;
        c.shape->draw(canvas, DrawState{});
        ASSERT_FALSE(canvas.calls.empty()) << c.shape->typeName();
        // The stroke is expected after any fill, hence the last call.
        const auto& stroke = canvas.calls.back();
        EXPECT_EQ(stroke.kind, "stroke") << c.shape->typeName();
        EXPECT_EQ(stroke.closed, c.closed) << c.shape->typeName();
        // Every outline point lies on the shape's own box.
        const Bounds box = c.shape->localBounds();
        for (const Point& p : stroke.points) {
            // The extra parentheses keep the macro from splitting its argument at the commas
            // inside the braces.
            EXPECT_TRUE((Bounds{box.xMin - 1e-9, box.yMin - 1e-9, box.xMax + 1e-9, box.yMax + 1e-9}.contains(p)))
                << c.shape->typeName() << " point " << p.x << "," << p.y;
        }
    }
}

// However large the radius, a circle is drawn in at most 96 segments (the count is clamped before
// it becomes an int).
TEST(Shapes, AHugeCircleIsDrawnInTheMostSegments) {
    // The two larger radii would ask for more segments than an int can hold, and converting such a
    // double to int is undefined. Radius 100 already reaches the limit.
    for (double radius : {100.0, 1e10, 1e300}) {
        SCOPED_TRACE(radius);
        Circle c(radius);
        c.setStrokeWidth(1);
        test::RecordingCanvas canvas;
        c.draw(canvas, DrawState{});
        ASSERT_FALSE(canvas.calls.empty());
        EXPECT_EQ(canvas.calls.back().points.size(), 96u);
    }
}

TEST(Shapes, NegativeSizesCountAsZero) {
    Rect r(10, 10);
    r.setWidth(-5);
    EXPECT_EQ(r.width(), 0);
    // NaN is refused, not turned into zero: it compares false with everything, so a comparison
    // with 0 cannot be relied on to catch it.
    EXPECT_THROW(r.setHeight(NAN), Error);
    Circle c(-1);
    EXPECT_EQ(c.radius(), 0);
}

}  // namespace
}  // namespace qk
