/*
 * Collects the world polygons of the bounding boxes that a skeleton's slots hold, and answers
 * point, segment and box hits against them. update fills two vectors in step, so position i in one
 * belongs to position i in the other, and the queries read whatever its last call left. The
 * attachments are held by plain pointer and must outlive their use here.
 */
#include "qkskeleton/bonekit/SkeletonBounds.hpp"

#include <algorithm>

#include "qkskeleton/bonekit/Skeleton.hpp"

namespace bonekit {

void SkeletonBounds::update(const Skeleton& skeleton, bool updateAabb) {
    polygons.clear();
    boundingBoxes.clear();
    for (const auto& slot : skeleton.slots) {
        if (!slot->attachment || slot->attachment->type != AttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const BoundingBoxAttachment*>(slot->attachment);
        boundingBoxes.push_back(box);
        // The reference points into polygons, so it is good only until the next emplace_back,
        // which may move the elements.
        Polygon& polygon = polygons.emplace_back(box->worldVerticesLength());
        box->computeWorldVertices(skeleton.x, skeleton.y, *slot->bone, polygon);
    }
    // Without updateAabb the four limits keep their former values, which may belong to an earlier
    // pose.
    if (!updateAabb) return;
    // The limits start inverted so that the first ordinary vertex replaces them. If there is none,
    // minX stays above maxX and aabbContainsPoint is false for every point.
    minX = minY = 9999999;
    maxX = maxY = -9999999;
    for (const Polygon& polygon : polygons) {
        for (std::size_t i = 0; i + 1 < polygon.size(); i += 2) {
            minX = std::min(minX, polygon[i]);
            minY = std::min(minY, polygon[i + 1]);
            maxX = std::max(maxX, polygon[i]);
            maxY = std::max(maxY, polygon[i + 1]);
        }
    }
}

bool SkeletonBounds::aabbContainsPoint(double x, double y) const {
    return x >= minX && x <= maxX && y >= minY && y <= maxY;
}

bool SkeletonBounds::aabbIntersectsSegment(double x1, double y1, double x2, double y2) const {
    if ((x1 <= minX && x2 <= minX) || (y1 <= minY && y2 <= minY) || (x1 >= maxX && x2 >= maxX) ||
        (y1 >= maxY && y2 >= maxY))
        return false;
    // A vertical segment has an infinite slope: the two y tests fail and the x tests give x1.
    const double m = (y2 - y1) / (x2 - x1);
    // These tests follow the endless line through the segment; the rejection above is what takes
    // its ends into account. For a box from 0 to 10 and a segment from (-5, 5) to (5, 5), m is 0
    // and y at minX is 5, a hit.
    double y = m * (minX - x1) + y1;
    if (y > minY && y < maxY) return true;
    y = m * (maxX - x1) + y1;
    if (y > minY && y < maxY) return true;
    double x = (minY - y1) / m + x1;
    if (x > minX && x < maxX) return true;
    x = (maxY - y1) / m + x1;
    return x > minX && x < maxX;
}

bool SkeletonBounds::aabbIntersectsSkeleton(const SkeletonBounds& other) const {
    return minX < other.maxX && maxX > other.minX && minY < other.maxY && maxY > other.minY;
}

const BoundingBoxAttachment* SkeletonBounds::containsPoint(double x, double y) const {
    for (std::size_t i = 0; i < polygons.size(); ++i)
        if (polygonContainsPoint(polygons[i], x, y)) return boundingBoxes[i];
    return nullptr;
}

const BoundingBoxAttachment* SkeletonBounds::intersectsSegment(double x1, double y1, double x2, double y2) const {
    for (std::size_t i = 0; i < polygons.size(); ++i)
        if (polygonIntersectsSegment(polygons[i], x1, y1, x2, y2)) return boundingBoxes[i];
    return nullptr;
}

bool SkeletonBounds::polygonContainsPoint(const Polygon& polygon, double x, double y) {
    const std::size_t count = polygon.size() / 2 * 2;
    if (count == 0) return false;
    bool inside = false;
    std::size_t previous = count - 2;
    for (std::size_t i = 0; i < count; i += 2) {
        const double xi = polygon[i], yi = polygon[i + 1];
        const double xp = polygon[previous], yp = polygon[previous + 1];
        // One end must lie strictly below y and the other at or above it. A ray through a shared
        // vertex is thus not counted twice, and yp - yi is never zero in the division.
        if ((yi < y && yp >= y) || (yp < y && yi >= y)) {
            if (xi + (y - yi) / (yp - yi) * (xp - xi) < x) inside = !inside;
        }
        previous = i;
    }
    return inside;
}

namespace {

bool between(double value, double a, double b) { return value >= std::min(a, b) && value <= std::max(a, b); }

}  // namespace

bool SkeletonBounds::polygonIntersectsSegment(const Polygon& polygon, double x1, double y1, double x2, double y2) {
    const std::size_t count = polygon.size() / 2 * 2;
    if (count == 0) return false;
    const double width12 = x1 - x2, height12 = y1 - y2;
    const double det1 = x1 * y2 - y1 * x2;
    double x3 = polygon[count - 2], y3 = polygon[count - 1];
    for (std::size_t i = 0; i < count; i += 2) {
        const double x4 = polygon[i], y4 = polygon[i + 1];
        const double det2 = x3 * y4 - y3 * x4;
        const double width34 = x3 - x4, height34 = y3 - y4;
        const double det3 = width12 * height34 - height12 * width34;
        // Parallel lines give zero and are passed over, which also guards the divisions. Only
        // edges are tested, so a segment wholly inside the polygon is no hit.
        if (det3 != 0) {
            const double x = (det1 * width34 - width12 * det2) / det3;
            if (between(x, x3, x4) && between(x, x1, x2)) {
                const double y = (det1 * height34 - height12 * det2) / det3;
                if (between(y, y3, y4) && between(y, y1, y2)) return true;
            }
        }
        x3 = x4;
        y3 = y4;
    }
    return false;
}

const SkeletonBounds::Polygon* SkeletonBounds::getPolygon(const BoundingBoxAttachment* boundingBox) const {
    for (std::size_t i = 0; i < boundingBoxes.size(); ++i)
        if (boundingBoxes[i] == boundingBox) return &polygons[i];
    return nullptr;
}

}  // namespace bonekit
