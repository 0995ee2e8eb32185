#pragma once

#include <optional>
#include <string_view>

namespace bonekit {

// The kinds of attachment, with the numbers skeleton files and renderers know them by.
enum class AttachmentType { Region = 0, BoundingBox = 1, Mesh = 2, SkinnedMesh = 3 };

// The kind a skeleton file names ("region", "boundingbox", "mesh", "skinnedmesh"); nothing for any
// other word.
std::optional<AttachmentType> attachmentTypeFromName(std::string_view word);
std::string_view attachmentTypeName(AttachmentType type);

}  // namespace bonekit
