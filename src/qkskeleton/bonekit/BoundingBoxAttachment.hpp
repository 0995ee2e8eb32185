#pragma once

#include <span>
#include <string>
#include <vector>

#include "qkskeleton/bonekit/Attachment.hpp"

namespace bonekit {

class Bone;

// A polygon on a bone for hit tests (see SkeletonBounds); never drawn.
class BoundingBoxAttachment : public Attachment {
public:
    explicit BoundingBoxAttachment(std::string name);

    std::size_t worldVerticesLength() const { return vertices.size(); }
    // Writes each polygon vertex's world position from out[0], moved by (x, y). Raises qk::Error when
    // `out` is shorter than `worldVerticesLength()`.
    void computeWorldVertices(double x, double y, const Bone& bone, std::span<double> out) const;

    std::vector<double> vertices;  // x, y pairs in bone space
};

}  // namespace bonekit
