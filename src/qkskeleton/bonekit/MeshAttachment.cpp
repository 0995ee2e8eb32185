/*
 * Maps a mesh's texture coordinates into its image region and its vertices into skeleton space.
 * updateUVs must run again after a change to regionUVs or the region rectangle, while
 * computeWorldVertices reads the slot's deformation and bone matrix afresh on each call.
 */
#include "qkskeleton/bonekit/MeshAttachment.hpp"

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Slot.hpp"

namespace bonekit {

void MeshGeometry::updateUVs() {
    const double w = regionU2 - regionU, h = regionV2 - regionV;
    if (uvs.size() != regionUVs.size()) uvs.assign(regionUVs.size(), 0);
    for (std::size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        const double u = regionUVs[i], v = regionUVs[i + 1];
        // A rotated region swaps the axes: image corner (0, 0) maps to (regionU, regionV2), and
        // (1, 0) to (regionU, regionV).
        if (regionRotate) {
            uvs[i] = regionU + v * w;
            uvs[i + 1] = regionV + h - u * h;
        } else {
            uvs[i] = regionU + u * w;
            uvs[i + 1] = regionV + v * h;
        }
    }
}

MeshAttachment::MeshAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Mesh) {}

void MeshAttachment::computeWorldVertices(double x, double y, const Slot& slot, std::span<double> out) const {
    if (out.size() < vertices.size()) throw qk::Error("MeshAttachment: the output is shorter than the vertices");
    const Bone& bone = *slot.bone;
    const double wx = x + bone.worldX, wy = y + bone.worldY;
    // The count, not the vector's size, tells whether a deformation is in force; the size check
    // keeps the loop within the stored values.
    const bool deformed = slot.attachmentVerticesCount == static_cast<int>(vertices.size()) &&
                          slot.attachmentVertices.size() >= vertices.size();
    const std::vector<double>& local = deformed ? slot.attachmentVertices : vertices;
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
        const double u = local[i], v = local[i + 1];
        out[i] = u * bone.m00 + v * bone.m01 + wx;
        out[i + 1] = u * bone.m10 + v * bone.m11 + wy;
    }
}

}  // namespace bonekit
