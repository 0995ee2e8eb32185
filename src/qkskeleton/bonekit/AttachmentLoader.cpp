/*
 * Default factory: each method returns a new attachment, owned by the caller, that has been given
 * nothing but its name.
 */
#include "qkskeleton/bonekit/AttachmentLoader.hpp"

namespace bonekit {

// The path parameter stays unnamed because it is ignored here; an override that finds images by
// path receives it in the same place.
std::unique_ptr<RegionAttachment> AttachmentLoader::newRegionAttachment(const std::string& name, const std::string&) {
    return std::make_unique<RegionAttachment>(name);
}

std::unique_ptr<MeshAttachment> AttachmentLoader::newMeshAttachment(const std::string& name, const std::string&) {
    return std::make_unique<MeshAttachment>(name);
}

std::unique_ptr<SkinnedMeshAttachment> AttachmentLoader::newSkinnedMeshAttachment(const std::string& name,
                                                                                  const std::string&) {
    return std::make_unique<SkinnedMeshAttachment>(name);
}

std::unique_ptr<BoundingBoxAttachment> AttachmentLoader::newBoundingBoxAttachment(const std::string& name) {
    return std::make_unique<BoundingBoxAttachment>(name);
}

}  // namespace bonekit
