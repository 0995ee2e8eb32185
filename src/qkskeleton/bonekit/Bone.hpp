#pragma once

#include "qkskeleton/bonekit/BoneData.hpp"

namespace bonekit {

class Skeleton;

// One posable bone of a skeleton: its local pose (which animations change) and the world transform
// `updateWorldTransform` computes from it. Owned by its Skeleton; `parent` and `skeleton` are
// back-pointers.
class Bone {
public:
    // Raises qk::Error "data cannot be nil" / "skeleton cannot be nil" for a null argument. The bone
    // takes its setup pose.
    Bone(const BoneData* data, Skeleton* skeleton, Bone* parent);

    void setToSetupPose();
    // Needs the parent's world transform to be current.
    void updateWorldTransform();
    // A point in this bone's space to skeleton space, in place.
    void localToWorld(double& x, double& y) const;
    // A point in skeleton space to this bone's space, in place: the exact inverse of `localToWorld`,
    // whatever the world scales.
    void worldToLocal(double& x, double& y) const;

    const BoneData* data;
    Skeleton* skeleton;
    Bone* parent;

    double x = 0, y = 0;
    double rotation = 0;
    // The rotation the world transform uses: `rotation` unless an IK constraint changed it during the
    // current pass.
    double rotationIK = 0;
    double scaleX = 1, scaleY = 1;
    bool flipX = false, flipY = false;

    // World matrix: a local point (x, y) maps to (x m00 + y m01, x m10 + y m11) + (worldX, worldY).
    double m00 = 0, m01 = 0, m10 = 0, m11 = 0;
    double worldX = 0, worldY = 0;
    double worldRotation = 0;
    double worldScaleX = 1, worldScaleY = 1;
    bool worldFlipX = false, worldFlipY = false;
};

}  // namespace bonekit
