#pragma once

#include <string>
#include <vector>

#include "qkskeleton/bonekit/BoneData.hpp"

namespace bonekit {

// An inverse-kinematics constraint: one or two bones (parent first) turned to reach `target`.
// Owned by its SkeletonData; the bone pointers point into the same data.
struct IkConstraintData {
    explicit IkConstraintData(std::string name) : name(std::move(name)) {}

    std::string name;
    std::vector<const BoneData*> bones;
    const BoneData* target = nullptr;
    int bendDirection = 1;  // 1 or -1
    double mix = 1;         // 0 to 1
};

}  // namespace bonekit
