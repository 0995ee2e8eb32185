#pragma once

#include <span>
#include <string>
#include <vector>

#include "qkskeleton/bonekit/MeshAttachment.hpp"

namespace bonekit {

// A mesh whose vertices follow several bones with weights.
class SkinnedMeshAttachment : public Attachment, public MeshGeometry {
public:
    explicit SkinnedMeshAttachment(std::string name);

    // Number of vertices: the count of per-vertex bone counts in `bones`.
    std::size_t vertexCount() const;
    // Number of values `computeWorldVertices` writes: two per vertex.
    std::size_t worldVerticesLength() const { return 2 * vertexCount(); }
    // Number of deformation values a slot holds for it: two per (vertex, bone) pair.
    std::size_t deformLength() const { return weights.size() / 3 * 2; }
    // Writes each vertex's world position from out[0], moved by (x, y): the weighted sum of its bones'
    // transforms. The slot's deformation is added when it holds at least `deformLength()` values in
    // force. Raises qk::Error when `out` is shorter than `worldVerticesLength()`.
    void computeWorldVertices(double x, double y, const Slot& slot, std::span<double> out) const;

    // For each vertex: the number n of bones that move it, then n bone positions (from 0) in the
    // skeleton's bone list. The reader checks every position against the bone count.
    std::vector<int> bones;
    // For each (vertex, bone) pair in the same order: x and y in that bone's space, then the weight.
    std::vector<double> weights;
};

}  // namespace bonekit
