/*
 * Builds a posable skeleton from shared data and keeps its bones, slots, constraints and skin
 * working together. The constructor makes bones first, then the slots and constraints that refer
 * to them, and ends with updateCache, which sorts bones into lists around the constraints.
 * updateWorldTransform walks those lists, alternating bone updates with constraint solving.
 * Attachments are looked up by slot index and name, in the current skin first and then in the
 * default one. Pose changes reach the world values only at the next updateWorldTransform.
 */
#include "qkskeleton/bonekit/Skeleton.hpp"

#include <algorithm>

#include "platform/Error.hpp"

namespace bonekit {

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    if (!data_) throw qk::Error("skeletonData cannot be nil");
    bones.reserve(data_->bones.size());
    for (const auto& boneData : data_->bones) {
        Bone* parent = nullptr;
        if (boneData->parent) {
            const int parentIndex = boneData->parent->index;
            // A parent must already have been built, so its index has to be below the current
            // count. Otherwise the bone gets no parent and is treated as a root.
            if (parentIndex >= 0 && static_cast<std::size_t>(parentIndex) < bones.size())
                parent = bones[static_cast<std::size_t>(parentIndex)].get();
        }
        bones.push_back(std::make_unique<Bone>(boneData.get(), this, parent));
    }
    slots.reserve(data_->slots.size());
    drawOrder.reserve(data_->slots.size());
    for (const auto& slotData : data_->slots) {
        const int boneIndex = slotData->boneData->index;
        // Unlike a missing parent, a missing slot bone is an error, since the slot is built on
        // that bone.
        if (boneIndex < 0 || static_cast<std::size_t>(boneIndex) >= bones.size())
            throw qk::Error("Slot bone not found: " + slotData->boneData->name);
        slots.push_back(std::make_unique<Slot>(slotData.get(), bones[static_cast<std::size_t>(boneIndex)].get()));
        Slot* slot = slots.back().get();
        drawOrder.push_back(slot);
        // If two slots share a name, the later one takes the entry, and findSlot returns it.
        slotsByName[slotData->name] = slot;
    }
    // Each constraint looks up its bones through findBone while being built, so the bone list must
    // be complete here.
    for (const auto& constraintData : data_->ikConstraints)
        ikConstraints.push_back(std::make_unique<IkConstraint>(constraintData.get(), this));
    updateCache();
}

// Must run again when bones, parents or constraints are added or removed, because the lists hold
// plain pointers and are sized by the constraint count. Bones are visited in their stored order,
// so a parent listed before its child also precedes it within a list. With root, arm and hand, and
// constraint 0 turning arm, list 1 holds arm and hand but not root.
void Skeleton::updateCache() {
    const std::size_t constraintCount = ikConstraints.size();
    boneCache.assign(constraintCount + 1, {});
    for (const auto& bonePtr : bones) {
        Bone* bone = bonePtr.get();
        bool found = false;
        // The walk starts at the bone itself, so a constraint on the bone is found before one on
        // an ancestor.
        for (Bone* current = bone; current && !found; current = current->parent) {
            for (std::size_t k = 0; k < constraintCount && !found; ++k) {
                const std::vector<Bone*>& chain = ikConstraints[k]->bones;
                if (chain.empty() || !chain.front() || !chain.back()) continue;
                // From the chain's last bone up through its parents to its first; a last bone that
                // does not descend from the first ends the walk at the root.
                for (Bone* link = chain.back(); link; link = link->parent) {
                    if (link == current) {
                        boneCache[k].push_back(bone);
                        boneCache[k + 1].push_back(bone);
                        found = true;
                        break;
                    }
                    if (link == chain.front()) break;
                }
            }
        }
        boneCache[0].push_back(bone);
    }
}

void Skeleton::updateWorldTransform() {
    // Drops the previous pass's IK result; without this, a bone whose constraint no longer acts
    // would keep its old turn.
    for (const auto& bone : bones) bone->rotationIK = bone->rotation;
    const std::size_t last = boneCache.size() - 1;
    for (std::size_t k = 0; k < boneCache.size(); ++k) {
        for (Bone* bone : boneCache[k]) bone->updateWorldTransform();
        // Constraint k needs the world positions from list k, and list k + 1 then recomputes bones
        // with the rotations it wrote. The last list has no constraint after it.
        if (k != last && k < ikConstraints.size()) ikConstraints[k]->apply();
    }
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    for (const auto& bone : bones) bone->setToSetupPose();
    // Animated constraint values belong to the pose too, so they return to their data along with
    // the bones.
    for (const auto& constraint : ikConstraints) {
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
}

void Skeleton::setSlotsToSetupPose() {
    // The draw order can be changed from outside, so its length is restored as well as its
    // sequence, back to slot index order.
    drawOrder.resize(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        drawOrder[i] = slots[i].get();
        slots[i]->setToSetupPose();
    }
}

Bone* Skeleton::getRootBone() { return bones.empty() ? nullptr : bones.front().get(); }

Bone* Skeleton::findBone(std::string_view name) {
    // The cast to const selects the other overload; without it this function would call itself.
    return const_cast<Bone*>(static_cast<const Skeleton*>(this)->findBone(name));
}

const Bone* Skeleton::findBone(std::string_view name) const {
    // A linear search in which the first bone of a given name wins.
    for (const auto& bone : bones)
        if (bone->data->name == name) return bone.get();
    return nullptr;
}

int Skeleton::findBoneIndex(std::string_view name) const { return data_->findBoneIndex(name); }

Slot* Skeleton::findSlot(std::string_view name) {
    return const_cast<Slot*>(static_cast<const Skeleton*>(this)->findSlot(name));
}

const Slot* Skeleton::findSlot(std::string_view name) const {
    auto it = slotsByName.find(name);
    return it == slotsByName.end() ? nullptr : it->second;
}

int Skeleton::findSlotIndex(std::string_view name) const { return data_->findSlotIndex(name); }

IkConstraint* Skeleton::findIkConstraint(std::string_view name) {
    for (const auto& constraint : ikConstraints)
        if (constraint->data->name == name) return constraint.get();
    return nullptr;
}

void Skeleton::setSkin(const std::optional<std::string>& name) {
    if (!name) {
        skin = nullptr;
        return;
    }
    const Skin* newSkin = data_->findSkin(*name);
    // Raised before a slot is touched, so an unknown name leaves the skeleton as it was.
    if (!newSkin) throw qk::Error("Skin not found = " + *name);
    std::vector<const Attachment*> carried;
    if (skin) {
        for (const Skin::Entry& entry : skin->entries()) {
            if (entry.slotIndex < 0 || static_cast<std::size_t>(entry.slotIndex) >= slots.size()) continue;
            Slot& slot = *slots[static_cast<std::size_t>(entry.slotIndex)];
            const Attachment* replacement = nullptr;
            if (slot.attachment == entry.attachment.get()) {
                replacement = newSkin->getAttachment(entry.slotIndex, entry.name);
                if (replacement) carried.push_back(replacement);
            }
            slot.setAttachment(replacement);
        }
    }
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const SlotData& slotData = *slots[i]->data;
        if (!slotData.attachmentName) continue;
        // A slot's position here is also its key in the skin, so slots must stay in the order of
        // the data.
        const Attachment* setup = newSkin->getAttachment(static_cast<int>(i), *slotData.attachmentName);
        if (setup && std::find(carried.begin(), carried.end(), setup) == carried.end()) slots[i]->setAttachment(setup);
    }
    skin = newSkin;
}

const Attachment* Skeleton::getAttachment(std::string_view slotName, std::string_view attachmentName) const {
    const int slotIndex = data_->findSlotIndex(slotName);
    if (slotIndex < 0) throw qk::Error("Slot not found = " + std::string(slotName));
    return getAttachment(slotIndex, attachmentName);
}

const Attachment* Skeleton::getAttachment(int slotIndex, std::string_view attachmentName) const {
    if (skin)
        if (const Attachment* attachment = skin->getAttachment(slotIndex, attachmentName)) return attachment;
    if (data_->defaultSkin) return data_->defaultSkin->getAttachment(slotIndex, attachmentName);
    return nullptr;
}

void Skeleton::setAttachment(std::string_view slotName, const std::optional<std::string>& attachmentName) {
    Slot* slot = findSlot(slotName);
    if (!slot) throw qk::Error("Slot not found = " + std::string(slotName));
    // The slot comes from slotsByName, but the attachment is found through the slot index in the
    // data, so both must know the name.
    slot->setAttachment(attachmentName ? getAttachment(slotName, *attachmentName) : nullptr);
}

}  // namespace bonekit
