/*
 * Turns a bone's local pose into a world matrix and converts points with it. setToSetupPose copies
 * the pose from the bone's data; updateWorldTransform combines it with the parent's world values,
 * or with the skeleton's flips for a root, and stores the matrix that localToWorld and
 * worldToLocal read. A parent must therefore be updated before its children, and both conversions
 * reflect the last update, not later pose changes.
 */
#include "qkskeleton/bonekit/Bone.hpp"

#include <cmath>
#include <numbers>

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Skeleton.hpp"

namespace bonekit {

Bone::Bone(const BoneData* data, Skeleton* skeleton, Bone* parent) : data(data), skeleton(skeleton), parent(parent) {
    // Both checks come before setToSetupPose, which dereferences data.
    if (!data) throw qk::Error("data cannot be nil");
    if (!skeleton) throw qk::Error("skeleton cannot be nil");
    setToSetupPose();
}

void Bone::setToSetupPose() {
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    rotationIK = rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    flipX = data->flipX;
    flipY = data->flipY;
}

void Bone::updateWorldTransform() {
    if (parent) {
        // The origin goes through the parent's whole matrix, so inheritScale and inheritRotation
        // affect this bone's own axes but not where it sits.
        worldX = x * parent->m00 + y * parent->m01 + parent->worldX;
        worldY = x * parent->m10 + y * parent->m11 + parent->worldY;
        worldScaleX = data->inheritScale ? parent->worldScaleX * scaleX : scaleX;
        worldScaleY = data->inheritScale ? parent->worldScaleY * scaleY : scaleY;
        worldRotation = data->inheritRotation ? parent->worldRotation + rotationIK : rotationIK;
        // Inequality acts as exclusive or: a flip on the parent and one on the bone cancel out.
        worldFlipX = parent->worldFlipX != flipX;
        worldFlipY = parent->worldFlipY != flipY;
    } else {
        worldX = skeleton->flipX ? -x : x;
        worldY = skeleton->flipY ? -y : y;
        worldScaleX = scaleX;
        worldScaleY = scaleY;
        worldRotation = rotationIK;
        worldFlipX = skeleton->flipX != flipX;
        worldFlipY = skeleton->flipY != flipY;
    }
    const double radians = worldRotation * std::numbers::pi / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    // A flip negates one row of the matrix. At rotation 0 and scale 1, worldFlipX gives m00 = -1,
    // so local (1, 0) lands one unit left of the origin.
    if (worldFlipX) {
        m00 = -c * worldScaleX;
        m01 = s * worldScaleY;
    } else {
        m00 = c * worldScaleX;
        m01 = -s * worldScaleY;
    }
    if (worldFlipY) {
        m10 = -s * worldScaleX;
        m11 = -c * worldScaleY;
    } else {
        m10 = s * worldScaleX;
        m11 = c * worldScaleY;
    }
}

void Bone::localToWorld(double& px, double& py) const {
    // Copies are needed because px is overwritten before py is computed from both.
    const double lx = px, ly = py;
    px = lx * m00 + ly * m01 + worldX;
    py = lx * m10 + ly * m11 + worldY;
}

void Bone::worldToLocal(double& px, double& py) const {
    // The inverse of the world matrix itself (flips are in its signs already), so it undoes
    // localToWorld for any world scales; the two-bone solver relies on that to reach its target.
    const double dx = px - worldX, dy = py - worldY;
    const double det = m00 * m11 - m01 * m10;
    if (det == 0) {
        // A bone scaled to nothing maps every point onto its origin; no point maps back.
        px = 0;
        py = 0;
        return;
    }
    px = (dx * m11 - dy * m01) / det;
    py = (dy * m00 - dx * m10) / det;
}

}  // namespace bonekit
