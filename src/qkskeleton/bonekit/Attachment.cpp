/*
 * Stores the name and fixed kind that a derived class passes in.
 */
#include "qkskeleton/bonekit/Attachment.hpp"

namespace bonekit {

Attachment::Attachment(std::string name, AttachmentType type) : name(std::move(name)), type(type) {}

}  // namespace bonekit
