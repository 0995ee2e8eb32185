/*
 * Translates between attachment kinds and their words in skeleton files; both directions must list
 * the same words.
 */
#include "qkskeleton/bonekit/AttachmentType.hpp"

namespace bonekit {

std::optional<AttachmentType> attachmentTypeFromName(std::string_view word) {
    // The match is exact, including case: "Region" yields nothing.
    if (word == "region") return AttachmentType::Region;
    if (word == "boundingbox") return AttachmentType::BoundingBox;
    if (word == "mesh") return AttachmentType::Mesh;
    if (word == "skinnedmesh") return AttachmentType::SkinnedMesh;
    return std::nullopt;
}

std::string_view attachmentTypeName(AttachmentType type) {
    switch (type) {
        case AttachmentType::Region: return "region";
        case AttachmentType::BoundingBox: return "boundingbox";
        case AttachmentType::Mesh: return "mesh";
        case AttachmentType::SkinnedMesh: return "skinnedmesh";
    }
    // Reached only by a value outside the enumerators, such as a cast number; the switch returns
    // for all four kinds.
    return "region";
}

}  // namespace bonekit
