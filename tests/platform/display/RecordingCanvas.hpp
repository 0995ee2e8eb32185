/*
 * Appends one record to a public list for each drawing call, in call order, so a test can draw an
 * object with it and then inspect kinds, points, colours and states without any pixels. Points are
 * put through the state's transform before they are stored.
 */
#pragma once

// A canvas that writes down what is drawn on it, for the display tests.

#include <string>
#include <vector>

#include "platform/graphics/Canvas.hpp"

namespace qk::test {

class RecordingCanvas : public Canvas {
public:
    // The methods fill this by position, so the order of the fields must match each braced list.
    // Fields that a kind has no use for stay empty or zero.
    struct Call {
        std::string kind;           // "fill", "stroke", "bitmap", "pushMask", "popMask"
        std::vector<Point> points;  // in target units (through the state's transform)
        Paint paint;
        Color color;
        double width = 0;
        bool closed = false;
        DrawState state;
    };

    void fillPolygon(const std::vector<Point>& points, const Bounds&, const Paint& paint,
                     const DrawState& state) override {
        calls.push_back({"fill", mapped(points, state), paint, {}, 0, true, state});
    }
    void strokePolyline(const std::vector<Point>& points, bool closed, double width, const Color& color,
                        const DrawState& state) override {
        calls.push_back({"stroke", mapped(points, state), {}, color, width, closed, state});
    }
    void drawBitmap(const BitmapPtr&, const Bounds&, const Bounds& dest, const Color& tint,
                    const DrawState& state) override {
        // Keeps just two opposite corners of the destination, so under a rotation they are not its
        // bounding box.
        calls.push_back(
            {"bitmap", mapped({{dest.xMin, dest.yMin}, {dest.xMax, dest.yMax}}, state), {}, tint, 0, false, state});
    }
    void pushMask(const BitmapPtr&, const Affine& maskToLocal, const DrawState& state) override {
        // The single point is where the mask's own origin lands, first through maskToLocal and
        // then through the state's transform.
        calls.push_back({"pushMask", mapped({maskToLocal.apply(Point{0, 0})}, state), {}, {}, 0, false, state});
    }
    void popMask() override { calls.push_back({"popMask", {}, {}, {}, 0, false, {}}); }

    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.kind);
        return out;
    }

    std::vector<Call> calls;

private:
    static std::vector<Point> mapped(const std::vector<Point>& points, const DrawState& state) {
        std::vector<Point> out;
        for (const Point& p : points) out.push_back(state.transform.apply(p));
        return out;
    }
};

}  // namespace qk::test
