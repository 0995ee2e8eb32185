/*
 * Aims one bone or a two-bone chain at a target bone by writing rotationIK, leaving the posed
 * rotation as it is. The constructor resolves the data's bones by name within the skeleton, and
 * apply picks the solver by their number. The solvers read world transforms computed before the
 * call and do not refresh them, so the bones need updateWorldTransform afterwards for the result
 * to show.
 */
#include "qkskeleton/bonekit/IkConstraint.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Skeleton.hpp"

namespace bonekit {

namespace {

constexpr double kDegrees = 180 / std::numbers::pi;

// Shifts by at most one turn, so that a partial mix takes the short way: 270 becomes -90, and half
// of that is -45 instead of 135.
double wrapOnce(double degrees) {
    if (degrees > 180) return degrees - 360;
    if (degrees < -180) return degrees + 360;
    return degrees;
}

}  // namespace

IkConstraint::IkConstraint(const IkConstraintData* data, Skeleton* skeleton) : data(data), skeleton(skeleton) {
    if (!data) throw qk::Error("data cannot be nil");
    if (!skeleton) throw qk::Error("skeleton cannot be nil");
    bendDirection = data->bendDirection;
    mix = data->mix;
    // The skeleton's bones must exist by now. A name it lacks is stored as null, and apply then
    // leaves the whole constraint out.
    for (const BoneData* boneData : data->bones) bones.push_back(skeleton->findBone(boneData->name));
    if (data->target) target = skeleton->findBone(data->target->name);
}

void IkConstraint::apply() {
    if (!target) return;
    for (Bone* bone : bones)
        if (!bone) return;
    if (bones.size() == 1) apply1(*bones[0], target->worldX, target->worldY, mix);
    else if (bones.size() == 2) apply2(*bones[0], *bones[1], target->worldX, target->worldY, bendDirection, mix);
}

void IkConstraint::apply1(Bone& bone, double targetX, double targetY, double alpha) {
    const double parentRotation = (!bone.data->inheritRotation || !bone.parent) ? 0 : bone.parent->worldRotation;
    double angle = std::atan2(targetY - bone.worldY, targetX - bone.worldX) * kDegrees;
    // A flip on just one axis mirrors the bone's space, which reverses the sense of rotation.
    if (bone.worldFlipX != bone.worldFlipY) angle = -angle;
    angle -= parentRotation;
    bone.rotationIK = bone.rotation + (angle - bone.rotation) * alpha;
}

void IkConstraint::apply2(Bone& parent, Bone& child, double targetX, double targetY, int bendDirection, double alpha) {
    const double childRotation = child.rotation, parentRotation = parent.rotation;
    double tx, ty;
    if (const Bone* grandparent = parent.parent) {
        double px = targetX, py = targetY;
        grandparent->worldToLocal(px, py);
        // The target is now relative to the parent's origin in the grandparent's axes; the world
        // scale brings it to the same measure as len1 and len2.
        tx = (px - parent.x) * grandparent->worldScaleX;
        ty = (py - parent.y) * grandparent->worldScaleY;
    } else {
        tx = targetX - parent.x;
        ty = targetY - parent.y;
    }
    double cx = child.x, cy = child.y;
    if (child.parent != &parent && child.parent) {
        child.parent->localToWorld(cx, cy);
        parent.worldToLocal(cx, cy);
    }
    const double childX = cx * parent.worldScaleX, childY = cy * parent.worldScaleY;
    const double offset = std::atan2(childY, childX);
    const double len1 = std::sqrt(childX * childX + childY * childY);
    const double len2 = child.data->length * child.worldScaleX;
    const double d = 2 * len1 * len2;
    // A segment of almost no length forms no triangle, and d is a divisor below, so only the child
    // is turned.
    if (d < 0.0001) {
        child.rotationIK = childRotation + (std::atan2(ty, tx) * kDegrees - parentRotation - childRotation) * alpha;
        return;
    }
    // Law of cosines: lengths 3 and 4 with the target at (5, 0) give cosine 0, a 90 degree bend
    // and, for bendDirection 1, a parentAngle near -53. The clamp keeps acos defined when the
    // target is out of reach.
    const double cosine = std::clamp((tx * tx + ty * ty - len1 * len1 - len2 * len2) / d, -1.0, 1.0);
    const double childAngle = std::acos(cosine) * bendDirection;
    const double adjacent = len1 + len2 * cosine;
    const double opposite = len2 * std::sin(childAngle);
    const double parentAngle = std::atan2(ty * adjacent - tx * opposite, tx * adjacent + ty * opposite);
    double rotation = wrapOnce((parentAngle - offset) * kDegrees - parentRotation);
    parent.rotationIK = parentRotation + rotation * alpha;
    rotation = wrapOnce((childAngle + offset) * kDegrees - childRotation);
    const double childParentRotation = child.parent ? child.parent->worldRotation : 0;
    // The two world rotations cancel when the child hangs directly on the parent; otherwise they
    // account for the bones between.
    child.rotationIK = childRotation + (rotation + parent.worldRotation - childParentRotation) * alpha;
}

}  // namespace bonekit
