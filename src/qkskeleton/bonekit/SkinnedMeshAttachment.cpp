/*
 * Poses a weighted mesh by walking two parallel lists, `bones` and `weights`, from the start.
 * Vertices take a varying number of places, so counting them needs the same walk.
 */
#include "qkskeleton/bonekit/SkinnedMeshAttachment.hpp"

#include <algorithm>

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Skeleton.hpp"
#include "qkskeleton/bonekit/Slot.hpp"

namespace bonekit {

SkinnedMeshAttachment::SkinnedMeshAttachment(std::string name)
    : Attachment(std::move(name), AttachmentType::SkinnedMesh) {}

std::size_t SkinnedMeshAttachment::vertexCount() const {
    std::size_t count = 0;
    // Jumps from count to count: for {2, 0, 1, 1, 3}, i goes 0, 3, 5 and the answer is 2. A
    // negative count is taken as 0, so i still advances.
    for (std::size_t i = 0; i < bones.size(); i += static_cast<std::size_t>(std::max(bones[i], 0)) + 1) ++count;
    return count;
}

void SkinnedMeshAttachment::computeWorldVertices(double x, double y, const Slot& slot, std::span<double> out) const {
    const std::vector<std::unique_ptr<Bone>>& skeletonBones = slot.bone->skeleton->bones;
    const std::size_t deformValues = deformLength();
    // Both the count in force and the stored size must suffice, since values outlast their count
    // when the attachment changes.
    const bool deformed = slot.attachmentVerticesCount > 0 &&
                          static_cast<std::size_t>(slot.attachmentVerticesCount) >= deformValues &&
                          slot.attachmentVertices.size() >= deformValues;
    // The reader checked that the counts and bone positions in `bones` match `weights` and the
    // skeleton; a list built by hand is walked with the same bounds, never past its ends.
    std::size_t b = 0, w = 0, f = 0, o = 0;
    while (b < bones.size()) {
        const std::size_t n = static_cast<std::size_t>(std::max(bones[b++], 0));
        if (o + 2 > out.size()) throw qk::Error("SkinnedMeshAttachment: the output is shorter than the vertices");
        double sx = 0, sy = 0;
        // The three cursors step together even when a bone is skipped, which keeps later pairs
        // aligned.
        for (std::size_t k = 0; k < n && b < bones.size() && w + 3 <= weights.size(); ++k, ++b, w += 3, f += 2) {
            // A negative position becomes a huge unsigned value and fails the range test below.
            const std::size_t boneIndex = static_cast<std::size_t>(bones[b]);
            if (boneIndex >= skeletonBones.size()) continue;
            const Bone& bone = *skeletonBones[boneIndex];
            double vx = weights[w], vy = weights[w + 1];
            const double weight = weights[w + 2];
            // Deformation is an offset in the bone's own space, so it is added before the
            // transform.
            if (deformed) {
                vx += slot.attachmentVertices[f];
                vy += slot.attachmentVertices[f + 1];
            }
            sx += (vx * bone.m00 + vy * bone.m01 + bone.worldX) * weight;
            sy += (vx * bone.m10 + vy * bone.m11 + bone.worldY) * weight;
        }
        // A vertex without bones lands on (x, y) itself.
        out[o++] = sx + x;
        out[o++] = sy + y;
    }
}

}  // namespace bonekit
