#pragma once

#include <vector>

#include "qkskeleton/bonekit/Attachment.hpp"
#include "qkskeleton/bonekit/Bone.hpp"
#include "qkskeleton/bonekit/SlotData.hpp"

namespace bonekit {

// What one slot of a skeleton shows now: its colour, its attachment (owned by a skin of the data)
// and the deformation of a mesh attachment. Owned by its Skeleton.
class Slot {
public:
    // Raises qk::Error "slotData cannot be nil" / "bone cannot be nil" for a null argument. The slot
    // takes its setup pose, so its bone's skeleton must hold its slots' data.
    Slot(const SlotData* data, Bone* bone);

    void setColor(double red, double green, double blue, double alpha) {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }
    // Shows an attachment (null clears the slot) from the skeleton's current time; the deformed values
    // stay but are no longer in force.
    void setAttachment(const Attachment* attachment);
    void setAttachmentTime(double seconds);
    double getAttachmentTime() const;
    // The data's colour and setup attachment (from the skeleton's skins), or none.
    void setToSetupPose();

    const SlotData* data;
    Bone* bone;
    double r = 1, g = 1, b = 1, a = 1;
    const Attachment* attachment = nullptr;
    double attachmentTime = 0;
    // Deformed vertex values of the current mesh attachment, written by deformation timelines; only
    // the first `attachmentVerticesCount` are in force.
    std::vector<double> attachmentVertices;
    int attachmentVerticesCount = 0;
};

}  // namespace bonekit
