#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Value.hpp"
#include "qkskeleton/bonekit/Animation.hpp"
#include "qkskeleton/bonekit/BoneData.hpp"
#include "qkskeleton/bonekit/EventData.hpp"
#include "qkskeleton/bonekit/IkConstraintData.hpp"
#include "qkskeleton/bonekit/Skin.hpp"
#include "qkskeleton/bonekit/SlotData.hpp"
#include "qkskeleton/bonekit/utils.hpp"

namespace bonekit {

// Everything one skeleton file holds: setup pose, slots, skins, events, IK constraints and
// animations. The reader builds it once per file; it is then shared, unchanged, as
// std::shared_ptr<const SkeletonData> by every skeleton and animation state made from it. Records
// point at one another inside the data, so it is neither copied nor moved.
//
// Positions count from 0; finders answer -1 (or null) for a name that nothing bears.
class SkeletonData {
public:
    SkeletonData() = default;
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    const BoneData* findBone(std::string_view name) const;
    int findBoneIndex(std::string_view name) const;
    const SlotData* findSlot(std::string_view name) const;
    // From `slotNameIndices`: with two slots of one name, the position of the last.
    int findSlotIndex(std::string_view name) const;
    // Among `skins` only: the default skin is never found by name.
    const Skin* findSkin(std::string_view name) const;
    const EventData* findEvent(std::string_view name) const;
    const Animation* findAnimation(std::string_view name) const;
    const IkConstraintData* findIkConstraint(std::string_view name) const;
    int findIkConstraintIndex(std::string_view name) const;

    // From the file's header: "0" until a header is read, absent when the header lacks the key.
    std::optional<std::string> version = "0";
    std::optional<std::string> hash = "0";
    double width = 0, height = 0;  // not scaled
    // The header object as the file gives it; nil when the file has none.
    qk::Value skeleton;

    std::vector<std::unique_ptr<BoneData>> bones;  // parents before children
    std::vector<std::unique_ptr<SlotData>> slots;  // setup draw order
    utils::StringMap<int> slotNameIndices;
    std::vector<std::unique_ptr<Skin>> skins;  // every skin but the default one
    std::unique_ptr<Skin> defaultSkin;         // the skin named "default", or null
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;
    std::vector<std::unique_ptr<IkConstraintData>> ikConstraints;
};

}  // namespace bonekit
