#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qkskeleton/bonekit/Attachment.hpp"

namespace bonekit {

class Slot;

// What plain and skinned meshes share: texture coordinates, triangles, tint and image region.
struct MeshGeometry {
    // Computes `uvs` (u, v pairs within the texture) from `regionUVs` and the region rectangle.
    void updateUVs();

    std::vector<double> regionUVs;  // u, v pairs, 0 to 1 within the image region
    std::vector<double> uvs;
    std::vector<int> triangles;  // vertex numbers from 0, three per triangle
    int hullLength = 0;          // number of values (two per vertex) of the hull, first in the vertices
    std::vector<int> edges;
    double width = 0, height = 0;
    double r = 1, g = 1, b = 1, a = 1;
    std::optional<std::string> path;
    std::shared_ptr<void> rendererObject;
    double regionU = 0, regionV = 0, regionU2 = 0, regionV2 = 0;
    bool regionRotate = false;
    double regionOffsetX = 0, regionOffsetY = 0, regionWidth = 0, regionHeight = 0;
    double regionOriginalWidth = 0, regionOriginalHeight = 0;
};

// A textured polygon mesh on one bone.
class MeshAttachment : public Attachment, public MeshGeometry {
public:
    explicit MeshAttachment(std::string name);

    // Number of values `computeWorldVertices` writes: two per vertex.
    std::size_t worldVerticesLength() const { return vertices.size(); }
    // Writes each vertex's world position from out[0], moved by (x, y). The slot's deformation is used
    // when the values in force (`attachmentVerticesCount`) are exactly as many as `vertices`, else
    // the setup vertices. Raises qk::Error when `out` is shorter than `worldVerticesLength()`.
    void computeWorldVertices(double x, double y, const Slot& slot, std::span<double> out) const;

    std::vector<double> vertices;  // x, y pairs in bone space
};

}  // namespace bonekit
