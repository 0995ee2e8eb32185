#pragma once

// Factories of display objects, the way the program makes them: each inserts the new object into the
// given parent or, without one, into the current stage (`Stage::current()`); with neither the object is
// left without a parent.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"

namespace qk::display {

// A parent given as a plain pointer, a reference or a shared pointer to any group (the stage included);
// null means "the current stage".
class ParentRef {
public:
    ParentRef() = default;
    ParentRef(std::nullptr_t) {}
    ParentRef(Group* group) : group_(group) {}
    ParentRef(Group& group) : group_(&group) {}
    template <class T, class = std::enable_if_t<std::is_base_of_v<Group, T>>>
    ParentRef(const std::shared_ptr<T>& group) : group_(group.get()) {}

    // The given group, else the current stage, else null.
    Group* resolve() const;

private:
    Group* group_ = nullptr;
};

// Inserts an object made elsewhere the way the factories do (into `parent` or the current stage).
void place(ParentRef parent, const DisplayObjectPtr& object);

GroupPtr newGroup(ParentRef parent = {});

// Centred on (x, y).
std::shared_ptr<Rect> newRect(ParentRef parent, double x, double y, double width, double height);
std::shared_ptr<Rect> newRect(double x, double y, double width, double height);

std::shared_ptr<RoundedRect> newRoundedRect(ParentRef parent, double x, double y, double width, double height,
                                            double cornerRadius);
std::shared_ptr<RoundedRect> newRoundedRect(double x, double y, double width, double height, double cornerRadius);

std::shared_ptr<Circle> newCircle(ParentRef parent, double x, double y, double radius);
std::shared_ptr<Circle> newCircle(double x, double y, double radius);

// From (x1, y1) to (x2, y2); more points with `Line::append`.
std::shared_ptr<Line> newLine(ParentRef parent, double x1, double y1, double x2, double y2);
std::shared_ptr<Line> newLine(double x1, double y1, double x2, double y2);
std::shared_ptr<Line> newLine(ParentRef parent, const std::vector<Point>& points);

// The centre of the vertices' box goes to (x, y).
std::shared_ptr<Polygon> newPolygon(ParentRef parent, double x, double y, const std::vector<Point>& vertices);
std::shared_ptr<Polygon> newPolygon(double x, double y, const std::vector<Point>& vertices);

}  // namespace qk::display
