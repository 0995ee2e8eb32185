#pragma once

#include <string>

#include "qkskeleton/bonekit/AttachmentType.hpp"

namespace bonekit {

// Something a slot shows: an image, a mesh or a bounding polygon. Attachments belong to the skins
// of a SkeletonData and do not change once read; slots point at them. Look at `type` and cast to
// the kind's class (RegionAttachment, MeshAttachment, SkinnedMeshAttachment,
// BoundingBoxAttachment).
class Attachment {
public:
    virtual ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // The attachment's own name, which names the image to show (the skin may list it under another
    // key).
    std::string name;
    const AttachmentType type;

protected:
    Attachment(std::string name, AttachmentType type);
};

}  // namespace bonekit
