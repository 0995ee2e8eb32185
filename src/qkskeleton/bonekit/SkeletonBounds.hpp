#pragma once

#include <vector>

#include "qkskeleton/bonekit/BoundingBoxAttachment.hpp"

namespace bonekit {

class Skeleton;

// The world polygons of the bounding boxes a posed skeleton shows, their common axis-aligned box, and
// hit tests against them. Polygons are x, y values from their first value.
class SkeletonBounds {
public:
    using Polygon = std::vector<double>;

    // Collects the bounding boxes of the slots in slot order (not draw order), moved by the
    // skeleton's x and y; with `updateAabb`, also the box around them (with no polygon at all it is
    // left at +/-9999999).
    void update(const Skeleton& skeleton, bool updateAabb);

    bool aabbContainsPoint(double x, double y) const;
    bool aabbIntersectsSegment(double x1, double y1, double x2, double y2) const;
    // Whether the boxes overlap; boxes that only touch do not.
    bool aabbIntersectsSkeleton(const SkeletonBounds& other) const;
    // The first bounding box, in polygon order, whose polygon contains the point, or null.
    const BoundingBoxAttachment* containsPoint(double x, double y) const;
    // The first bounding box whose polygon the segment crosses, or null.
    const BoundingBoxAttachment* intersectsSegment(double x1, double y1, double x2, double y2) const;
    // Even-odd rule.
    static bool polygonContainsPoint(const Polygon& polygon, double x, double y);
    static bool polygonIntersectsSegment(const Polygon& polygon, double x1, double y1, double x2, double y2);
    // The polygon collected for a bounding box, or null when the last update did not collect it.
    const Polygon* getPolygon(const BoundingBoxAttachment* boundingBox) const;
    double getWidth() const { return maxX - minX; }
    double getHeight() const { return maxY - minY; }

    std::vector<Polygon> polygons;
    std::vector<const BoundingBoxAttachment*> boundingBoxes;  // at the positions of their polygons
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

}  // namespace bonekit
