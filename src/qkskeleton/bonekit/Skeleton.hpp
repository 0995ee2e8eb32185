#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qkskeleton/bonekit/Bone.hpp"
#include "qkskeleton/bonekit/IkConstraint.hpp"
#include "qkskeleton/bonekit/SkeletonData.hpp"
#include "qkskeleton/bonekit/Slot.hpp"
#include "qkskeleton/bonekit/utils.hpp"

namespace bonekit {

// One posable copy of a skeleton data: a bone per bone data, a slot per slot data, an IK constraint
// per constraint data, the draw order, the skin and the colour. It keeps its data alive. Its parts
// point at one another, so it is neither copied nor moved: hold it by pointer or in place.
//
// Skeleton space has y up and angles in degrees counter-clockwise; `x` and `y` are not part of
// the bones' world positions (only bounding boxes are moved by them).
class Skeleton {
public:
    // Raises qk::Error "skeletonData cannot be nil" for null data. The skeleton has its setup pose and
    // attachments; world values stay 0 until the first `updateWorldTransform`.
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;
    virtual ~Skeleton() = default;

    // Rebuilds `boneCache`: list 0 holds every bone; the bones a constraint k reaches and all bones
    // below them also stand in lists k and k + 1 (for the first constraint that reaches them).
    void updateCache();
    // Computes every bone's world transform, applying each IK constraint between the lists it
    // affects. A display backend may override it to redraw after calling this one.
    virtual void updateWorldTransform();

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();

    Bone* getRootBone();
    Bone* findBone(std::string_view name);
    const Bone* findBone(std::string_view name) const;
    int findBoneIndex(std::string_view name) const;
    Slot* findSlot(std::string_view name);
    const Slot* findSlot(std::string_view name) const;
    int findSlotIndex(std::string_view name) const;
    IkConstraint* findIkConstraint(std::string_view name);

    // Changes the skin; nothing removes it and changes no slot. Raises qk::Error "Skin not found = "
    // + name for a name that no skin (other than the default one) bears.
    void setSkin(const std::optional<std::string>& name);
    // The attachment of the current skin under (slot, name), else of the default skin, or null.
    // Raises qk::Error "Slot not found = " + slot name for a slot that no slot bears.
    const Attachment* getAttachment(std::string_view slotName, std::string_view attachmentName) const;
    const Attachment* getAttachment(int slotIndex, std::string_view attachmentName) const;
    // Shows an attachment on a slot; no name, or a name neither skin holds, clears it. Raises
    // qk::Error "Slot not found = " + slot name.
    void setAttachment(std::string_view slotName, const std::optional<std::string>& attachmentName);

    void update(double seconds) { time += seconds; }
    void setColor(double red, double green, double blue, double alpha) {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }

    const SkeletonData& data() const { return *data_; }
    const std::shared_ptr<const SkeletonData>& skeletonData() const { return data_; }

    std::vector<std::unique_ptr<Bone>> bones;
    std::vector<std::unique_ptr<Slot>> slots;
    utils::StringMap<Slot*> slotsByName;
    // The slots in the order they are drawn, the first at the back.
    std::vector<Slot*> drawOrder;
    std::vector<std::unique_ptr<IkConstraint>> ikConstraints;
    std::vector<std::vector<Bone*>> boneCache;
    double r = 1, g = 1, b = 1, a = 1;
    const Skin* skin = nullptr;
    bool flipX = false, flipY = false;
    double time = 0;
    double x = 0, y = 0;

private:
    std::shared_ptr<const SkeletonData> data_;
};

}  // namespace bonekit
