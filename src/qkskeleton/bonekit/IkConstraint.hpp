#pragma once

#include <vector>

#include "qkskeleton/bonekit/Bone.hpp"
#include "qkskeleton/bonekit/IkConstraintData.hpp"

namespace bonekit {

class Skeleton;

// Turns one bone, or a parent and child, so that the chain reaches its target's world position.
// Owned by its Skeleton; the bone pointers point into the same skeleton.
class IkConstraint {
public:
    // Raises qk::Error "data cannot be nil" / "skeleton cannot be nil" for a null argument.
    IkConstraint(const IkConstraintData* data, Skeleton* skeleton);

    // Solves with one bone or two; with any other number it does nothing.
    void apply();

    // Points the bone at (targetX, targetY), by the share alpha of the way from its rotation.
    static void apply1(Bone& bone, double targetX, double targetY, double alpha);
    // Bends the parent and child so that the child's end reaches (targetX, targetY), on the side
    // bendDirection (1 or -1) gives, by the share alpha.
    static void apply2(Bone& parent, Bone& child, double targetX, double targetY, int bendDirection, double alpha);

    const IkConstraintData* data;
    Skeleton* skeleton;
    std::vector<Bone*> bones;
    Bone* target = nullptr;
    int bendDirection;
    double mix;
};

}  // namespace bonekit
