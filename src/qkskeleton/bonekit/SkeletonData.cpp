/*
 * Looks up the parts of a skeleton by name, mostly by a linear scan that stops at the first match.
 * The slot index comes from a map instead, so with a repeated slot name findSlot and findSlotIndex
 * can give different slots.
 */
#include "qkskeleton/bonekit/SkeletonData.hpp"

namespace bonekit {

namespace {

template <class T>
int indexByName(const std::vector<std::unique_ptr<T>>& list, std::string_view name) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == name) return static_cast<int>(i);
    return -1;
}

template <class T>
const T* findByName(const std::vector<std::unique_ptr<T>>& list, std::string_view name) {
    const int i = indexByName(list, name);
    // The pointer stays owned by the list. It points at the record and not at the list's element,
    // so it remains good while the list grows, which the reader relies on for bone parents.
    return i < 0 ? nullptr : list[static_cast<std::size_t>(i)].get();
}

}  // namespace

const BoneData* SkeletonData::findBone(std::string_view name) const { return findByName(bones, name); }
int SkeletonData::findBoneIndex(std::string_view name) const { return indexByName(bones, name); }
const SlotData* SkeletonData::findSlot(std::string_view name) const { return findByName(slots, name); }

int SkeletonData::findSlotIndex(std::string_view name) const {
    auto it = slotNameIndices.find(name);
    return it == slotNameIndices.end() ? -1 : it->second;
}

const Skin* SkeletonData::findSkin(std::string_view name) const { return findByName(skins, name); }
const EventData* SkeletonData::findEvent(std::string_view name) const { return findByName(events, name); }
const Animation* SkeletonData::findAnimation(std::string_view name) const { return findByName(animations, name); }
const IkConstraintData* SkeletonData::findIkConstraint(std::string_view name) const {
    return findByName(ikConstraints, name);
}
int SkeletonData::findIkConstraintIndex(std::string_view name) const { return indexByName(ikConstraints, name); }

}  // namespace bonekit
