/*
 * Ties a slot's setup data to its bone, refusing null at construction.
 */
#include "qkskeleton/bonekit/SlotData.hpp"

#include "platform/Error.hpp"

namespace bonekit {

SlotData::SlotData(std::string name, const BoneData* boneData) : name(std::move(name)), boneData(boneData) {
    if (!boneData) throw qk::Error("boneData cannot be nil");
}

}  // namespace bonekit
