#pragma once

#include <memory>
#include <string>

#include "qkskeleton/bonekit/BoundingBoxAttachment.hpp"
#include "qkskeleton/bonekit/MeshAttachment.hpp"
#include "qkskeleton/bonekit/RegionAttachment.hpp"
#include "qkskeleton/bonekit/SkinnedMeshAttachment.hpp"

namespace bonekit {

// Makes the attachments the reader fills. A loader of one's own may answer null for an attachment it
// does not want; the reader then leaves it out of its skin. The path is handed on for loaders that
// look images up; this one does not use it.
class AttachmentLoader {
public:
    virtual ~AttachmentLoader() = default;

    virtual std::unique_ptr<RegionAttachment> newRegionAttachment(const std::string& name, const std::string& path);
    virtual std::unique_ptr<MeshAttachment> newMeshAttachment(const std::string& name, const std::string& path);
    virtual std::unique_ptr<SkinnedMeshAttachment> newSkinnedMeshAttachment(const std::string& name,
                                                                            const std::string& path);
    virtual std::unique_ptr<BoundingBoxAttachment> newBoundingBoxAttachment(const std::string& name);
};

}  // namespace bonekit
