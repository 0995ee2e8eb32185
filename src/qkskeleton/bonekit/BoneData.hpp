#pragma once

#include <string>

namespace bonekit {

// A bone's setup pose, as the file gives it (lengths and positions already scaled by the reader).
// Owned by its SkeletonData; `parent` points into the same data, listed before this bone.
struct BoneData {
    BoneData(std::string name, const BoneData* parent) : name(std::move(name)), parent(parent) {}

    std::string name;
    const BoneData* parent = nullptr;
    int index = -1;  // position in SkeletonData::bones
    double length = 0;
    double x = 0, y = 0;
    double rotation = 0;  // degrees, counter-clockwise
    double scaleX = 1, scaleY = 1;
    bool flipX = false, flipY = false;
    bool inheritScale = true, inheritRotation = true;
};

}  // namespace bonekit
