/*
 * Builds shapes and groups and hangs them in the display tree. The factories share one path: make
 * the object, position it if it takes a position, then hand it to place(), which resolves the
 * parent and inserts. The overloads without a parent forward an empty ParentRef, which resolves to
 * the current stage.
 */
#include "platform/display/Display.hpp"

namespace qk::display {

// The stage is looked up at the time of the call, so an empty ParentRef follows whichever stage is
// current then.
Group* ParentRef::resolve() const { return group_ ? group_ : Stage::current(); }

void place(ParentRef parent, const DisplayObjectPtr& object) {
    // With a group found, a null object raises Error in Group::insert; with none, nothing happens
    // and the caller's pointer remains the owner.
    if (Group* group = parent.resolve()) group->insert(object);
}

GroupPtr newGroup(ParentRef parent) {
    auto group = std::make_shared<Group>();
    place(parent, group);
    return group;
}

std::shared_ptr<Rect> newRect(ParentRef parent, double x, double y, double width, double height) {
    auto rect = std::make_shared<Rect>(width, height);
    // Positioned before it has a parent, so the stage first hears of the rect at the insert,
    // already in place.
    rect->setPosition(x, y);
    place(parent, rect);
    return rect;
}

std::shared_ptr<Rect> newRect(double x, double y, double width, double height) {
    return newRect(ParentRef{}, x, y, width, height);
}

std::shared_ptr<RoundedRect> newRoundedRect(ParentRef parent, double x, double y, double width, double height,
                                            double cornerRadius) {
    auto rect = std::make_shared<RoundedRect>(width, height, cornerRadius);
    rect->setPosition(x, y);
    place(parent, rect);
    return rect;
}

std::shared_ptr<RoundedRect> newRoundedRect(double x, double y, double width, double height, double cornerRadius) {
    return newRoundedRect(ParentRef{}, x, y, width, height, cornerRadius);
}

std::shared_ptr<Circle> newCircle(ParentRef parent, double x, double y, double radius) {
    auto circle = std::make_shared<Circle>(radius);
    circle->setPosition(x, y);
    place(parent, circle);
    return circle;
}

std::shared_ptr<Circle> newCircle(double x, double y, double radius) { return newCircle(ParentRef{}, x, y, radius); }

std::shared_ptr<Line> newLine(ParentRef parent, const std::vector<Point>& points) {
    // No setPosition here, unlike the shapes above: the points alone say where the line lies.
    auto line = std::make_shared<Line>(points);
    place(parent, line);
    return line;
}

std::shared_ptr<Line> newLine(ParentRef parent, double x1, double y1, double x2, double y2) {
    return newLine(parent, std::vector<Point>{{x1, y1}, {x2, y2}});
}

std::shared_ptr<Line> newLine(double x1, double y1, double x2, double y2) {
    return newLine(ParentRef{}, x1, y1, x2, y2);
}

std::shared_ptr<Polygon> newPolygon(ParentRef parent, double x, double y, const std::vector<Point>& vertices) {
    auto polygon = std::make_shared<Polygon>(vertices);
    polygon->setPosition(x, y);
    place(parent, polygon);
    return polygon;
}

std::shared_ptr<Polygon> newPolygon(double x, double y, const std::vector<Point>& vertices) {
    return newPolygon(ParentRef{}, x, y, vertices);
}

}  // namespace qk::display
