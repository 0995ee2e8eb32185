/*
 * Places a hit-test polygon in skeleton space by running its bone-space vertices through the
 * bone's current world matrix, so the bone must be updated first.
 */
#include "qkskeleton/bonekit/BoundingBoxAttachment.hpp"

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Bone.hpp"

namespace bonekit {

BoundingBoxAttachment::BoundingBoxAttachment(std::string name)
    : Attachment(std::move(name), AttachmentType::BoundingBox) {}

void BoundingBoxAttachment::computeWorldVertices(double x, double y, const Bone& bone, std::span<double> out) const {
    if (out.size() < vertices.size()) throw qk::Error("BoundingBoxAttachment: the output is shorter than the vertices");
    const double wx = x + bone.worldX, wy = y + bone.worldY;
    // The bound i + 1 keeps pairs whole: an unpaired last value is not read as a vertex.
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
        const double u = vertices[i], v = vertices[i + 1];
        out[i] = u * bone.m00 + v * bone.m01 + wx;
        out[i + 1] = u * bone.m10 + v * bone.m11 + wy;
    }
}

}  // namespace bonekit
