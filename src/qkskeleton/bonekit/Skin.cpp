/*
 * Keeps attachments in one flat list and finds them through a per-slot map from name to list
 * position, so entries must not be reordered or removed.
 */
#include "qkskeleton/bonekit/Skin.hpp"

namespace bonekit {

void Skin::addAttachment(int slotIndex, std::string name, std::unique_ptr<Attachment> attachment) {
    auto& names = bySlot_[slotIndex];
    if (auto it = names.find(name); it != names.end()) {
        // Destroys the attachment held before, so pointers that getAttachment gave for it dangle.
        entries_[it->second].attachment = std::move(attachment);
        return;
    }
    names.emplace(name, entries_.size());
    entries_.push_back(Entry{slotIndex, std::move(name), std::move(attachment)});
}

const Attachment* Skin::getAttachment(int slotIndex, std::string_view name) const {
    auto slot = bySlot_.find(slotIndex);
    if (slot == bySlot_.end()) return nullptr;
    auto it = slot->second.find(name);
    return it == slot->second.end() ? nullptr : entries_[it->second].attachment.get();
}

}  // namespace bonekit
