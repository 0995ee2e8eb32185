/*
 * Holds a slot's live state. It stores the skeleton time at which the attachment appeared, so the
 * attachment's age grows as that clock advances.
 */
#include "qkskeleton/bonekit/Slot.hpp"

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Skeleton.hpp"

namespace bonekit {

Slot::Slot(const SlotData* data, Bone* bone) : data(data), bone(bone) {
    if (!data) throw qk::Error("slotData cannot be nil");
    if (!bone) throw qk::Error("bone cannot be nil");
    setToSetupPose();
}

void Slot::setAttachment(const Attachment* newAttachment) {
    attachment = newAttachment;
    attachmentTime = bone->skeleton->time;
    // Values made for the former mesh must not bend the new one.
    attachmentVerticesCount = 0;
}

// At skeleton time 5, setting 2 stores 3; at time 6 the getter answers 3.
void Slot::setAttachmentTime(double seconds) { attachmentTime = bone->skeleton->time - seconds; }

double Slot::getAttachmentTime() const { return bone->skeleton->time - attachmentTime; }

void Slot::setToSetupPose() {
    setColor(data->r, data->g, data->b, data->a);
    if (data->attachmentName) setAttachment(bone->skeleton->getAttachment(data->name, *data->attachmentName));
    else setAttachment(nullptr);
}

}  // namespace bonekit
