#pragma once

// Descriptions of physics bodies before they reach the physics world: translating and scaling them,
// their areas and masses, and densities scaled to reach a wanted mass.
//
// A shape is a flat list of polygon coordinates {x1, y1, x2, y2, ...} in the body's local units. A
// part is a table with `shape` (a shape) or `radius` (a circle on the body's origin) and `density`;
// other keys ride along untouched. A body is a list of parts.
//
// Shape and part operations change their argument in place. Body operations answer deep copies of
// the parts (`QKTable::copy`), one per part in the same order, and leave the given parts alone.
//
// Errors: a shape with an odd number of coordinates or a coordinate that is not a number, a part
// without a shape or a radius where its area is needed, a density that is not a number where a
// mass is needed, and `setBodyMass` on a body whose mass is not positive raise qk::Error with
// "QKGeometryAndPhysics : <operation> - ..." texts.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKGeometryAndPhysics {

inline constexpr const char* kModuleName = "QKGeometryAndPhysics";

void translateShape(const TablePtr& shape, double dx, double dy);
// A circle part is left as it is.
void translatePart(const TablePtr& part, double dx, double dy);
Values translateBody(double dx, double dy, const Values& parts);

// Multiplies every x by sx and every y by sy; when sx * sy < 0 the vertex order is reversed (vertex k
// and vertex n + 1 - k change places, each keeping its x and y), so a mirrored polygon keeps its
// winding.
void scaleShapeDimensions(const TablePtr& shape, double sx, double sy);
// The shape by (sx, sy), or the circle's radius by |s|.
void scalePartDimensions(const TablePtr& part, double sx, double sy, double s);
Values scaleBodyDimensions(double sx, double sy, double s, const Values& parts);

// The shoelace formula, always positive.
double getShapeArea(const TablePtr& shape);
double getPartArea(const TablePtr& part);
double getBodyArea(const Values& parts);

void scalePartDensity(const TablePtr& part, double factor);
Values scaleBodyDensity(double factor, const Values& parts);
double getPartMass(const TablePtr& part);
double getBodyMass(const Values& parts);
// Copies whose densities are scaled by mass / getBodyMass (parts). Raises for a body whose mass is
// not positive: no scale reaches a mass from nothing.
Values setBodyMass(double mass, const Values& parts);

// Registers the module table of the operations, in install order.
void defineModule(const std::string& libPath);

}  // namespace qk::QKGeometryAndPhysics
