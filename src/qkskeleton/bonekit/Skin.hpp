#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qkskeleton/bonekit/Attachment.hpp"

namespace bonekit {

// A named set of attachments, each listed under a (slot position, name) pair. The skin owns its
// attachments; skeletons point at them.
class Skin {
public:
    struct Entry {
        int slotIndex;     // position in the skeleton's slots, from 0
        std::string name;  // the name the skin lists it under
        std::unique_ptr<Attachment> attachment;
    };

    explicit Skin(std::string name) : name(std::move(name)) {}
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Lists an attachment. A second attachment under the same slot and name replaces the first in its
    // entry (the reader never adds one: within a slot of a skin the file's names are map keys).
    void addAttachment(int slotIndex, std::string name, std::unique_ptr<Attachment> attachment);
    // The attachment listed under (slot, name), or null.
    const Attachment* getAttachment(int slotIndex, std::string_view name) const;
    // Every entry, in the order they were added.
    const std::vector<Entry>& entries() const { return entries_; }

    std::string name;

private:
    std::vector<Entry> entries_;
    std::map<int, std::map<std::string, std::size_t, std::less<>>> bySlot_;
};

}  // namespace bonekit
