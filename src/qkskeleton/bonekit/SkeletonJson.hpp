#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/system/Files.hpp"
#include "qkskeleton/bonekit/AttachmentLoader.hpp"
#include "qkskeleton/bonekit/SkeletonData.hpp"

namespace bonekit {

// Reads skeleton files of the editor's JSON format, version 2.1, into skeleton data, multiplying
// lengths and positions by `scale` once, here. A reader keeps nothing between reads.
//
// A file is outside input: every count is checked against the budgets below before anything is
// made, every number must be finite, and every reference (bone, skin, event, attachment, vertex or
// bone number, draw-order place) must name something that exists. Only the slot and IK constraint
// names under "skins" and "animations" may name nothing, as the format allows: such entries never
// apply. Any failure raises qk::Error with a message that names what is wrong, and no data escapes.
class SkeletonJson {
public:
    // Budgets for one file: more than this refuses the file.
    static constexpr std::size_t kMaxTextBytes = 4u << 20;  // the game's card skeleton is 23 KB
    static constexpr std::size_t kMaxBones = 1000;
    static constexpr std::size_t kMaxSlots = 1000;
    static constexpr std::size_t kMaxIkConstraints = 1000;
    static constexpr std::size_t kMaxSkins = 1000;
    static constexpr std::size_t kMaxAttachments = 100000;     // over all skins
    static constexpr std::size_t kMaxVertexValues = 1u << 20;  // values in one vertex, uv or index list
    static constexpr std::size_t kMaxEvents = 10000;
    static constexpr std::size_t kMaxAnimations = 10000;
    static constexpr std::size_t kMaxFrames = 1u << 20;        // key frames over all timelines
    static constexpr std::size_t kMaxDeformValues = 1u << 23;  // deformation values over all frames

    explicit SkeletonJson(std::shared_ptr<AttachmentLoader> attachmentLoader = nullptr);

    // Reads the whole file through utils::readFile; a file that gives no text raises qk::Error
    // "Skeleton file not found: " + path.
    std::shared_ptr<SkeletonData> readSkeletonDataFile(std::string_view path,
                                                       qk::BaseDirectory directory = qk::BaseDirectory::Resource) const;
    std::shared_ptr<SkeletonData> readSkeletonData(std::string_view text) const;

    std::shared_ptr<AttachmentLoader> attachmentLoader;
    double scale = 1;
};

}  // namespace bonekit
