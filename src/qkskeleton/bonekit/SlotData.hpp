#pragma once

#include <optional>
#include <string>

#include "qkskeleton/bonekit/BlendMode.hpp"
#include "qkskeleton/bonekit/BoneData.hpp"

namespace bonekit {

// A slot's setup state. Owned by its SkeletonData; `boneData` points into the same data.
struct SlotData {
    // Raises qk::Error "boneData cannot be nil" without a bone.
    SlotData(std::string name, const BoneData* boneData);

    void setColor(double red, double green, double blue, double alpha) {
        r = red;
        g = green;
        b = blue;
        a = alpha;
    }

    std::string name;
    const BoneData* boneData = nullptr;
    int index = -1;  // position in SkeletonData::slots, the setup draw order
    double r = 1, g = 1, b = 1, a = 1;
    std::optional<std::string> attachmentName;
    // Absent when the file names a blend word outside the four.
    std::optional<BlendMode> blendMode = BlendMode::Normal;
};

}  // namespace bonekit
