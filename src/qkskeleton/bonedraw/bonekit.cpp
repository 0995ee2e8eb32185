/*
 * Turns a posed skeleton into display objects by walking the draw order after the bones have been
 * computed. The map images_ carries state from one pass to the next: which attachment an object
 * was made for, its last tint, and whether creation failed. Records are dropped through forget and
 * filled in redraw, which then lets place write the transform and colour.
 */
#include "qkskeleton/bonedraw/bonekit.hpp"

#include <cmath>

#include "platform/Value.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "qklibrary/QKKernel.hpp"

namespace bonedraw {

namespace {

bool live(const qk::DisplayObjectPtr& object) { return object && !object->isFinalized(); }

std::string numberText(double v) { return qk::Value(v).toString(); }

}  // namespace

qk::BlendMode blendModeOf(const std::optional<bonekit::BlendMode>& mode) {
    if (!mode) return qk::BlendMode::Normal;
    switch (*mode) {
        case bonekit::BlendMode::Normal: return qk::BlendMode::Normal;
        case bonekit::BlendMode::Additive: return qk::BlendMode::Add;
        case bonekit::BlendMode::Multiply: return qk::BlendMode::Multiply;
        case bonekit::BlendMode::Screen: return qk::BlendMode::Screen;
    }
    // Reached by a value that no case above names.
    return qk::BlendMode::Normal;
}

Skeleton::Skeleton(std::shared_ptr<const bonekit::SkeletonData> data, qk::GroupPtr group)
    : bonekit::Skeleton(std::move(data)), group(group ? std::move(group) : std::make_shared<qk::Group>()) {}

Skeleton::~Skeleton() = default;

void Skeleton::updateWorldTransform() {
    updateWorldTransformSuper();
    // Must follow the pose: place reads the bones' world values, which would otherwise still be
    // those of the previous update.
    redraw();
}

qk::DisplayObjectPtr Skeleton::imageOf(const bonekit::Slot* slot) const {
    auto it = images_.find(slot);
    return it == images_.end() || it->second.failed ? nullptr : it->second.object;
}

// Takes the record by reference into images_, so the erase at the end also ends `image`; a caller
// holding an iterator to it must reset it, as redraw does.
void Skeleton::forget(const bonekit::Slot* slot, Image& image) {
    if (!image.failed && image.object) {
        // This copy keeps the object alive through the callback. destroyImage may already have
        // taken it out of its group, so liveness and parent are looked at again afterwards.
        const qk::DisplayObjectPtr object = image.object;
        if (destroyImage) destroyImage(*this, object, image.attachment);
        if (live(object) && object->parent() && !object->parent()->isFinalized()) object->removeSelf();
    }
    images_.erase(slot);
}

void Skeleton::redraw() {
    int position = 1;
    for (bonekit::Slot* slot : drawOrder) {
        const bonekit::Attachment* attachment = slot->attachment;
        if (!attachment) {
            auto it = images_.find(slot);
            if (it != images_.end()) forget(slot, it->second);
            continue;
        }
        if (attachment->type != bonekit::AttachmentType::Region) continue;
        const auto& region = static_cast<const bonekit::RegionAttachment&>(*attachment);

        auto it = images_.find(slot);
        // Attachments are compared by address, so another attachment of the same name still gets a
        // new object. Dropping a failed record here is what lets creation be tried again.
        if (it != images_.end() && (it->second.failed || it->second.attachment != attachment)) {
            forget(slot, it->second);
            it = images_.end();
        }
        if (it == images_.end()) {
            Image image;
            image.attachment = attachment;
            qk::DisplayObjectPtr made;
            if (createImage) {
                made = createImage(*this, region);
            } else if (qk::BitmapPtr bitmap = qk::display::loadBitmap(attachment->name + ".png")) {
                made = std::make_shared<qk::ImageObject>(bitmap, bitmap->width(), bitmap->height(),
                                                         attachment->name + ".png");
            }
            if (made) {
                made->setAnchorX(0.5);
                made->setAnchorY(0.5);
                made->setBlendMode(blendModeOf(slot->data->blendMode));
                image.object = std::move(made);
            } else {
                if (qk::kernel::isDebug()) qk::kernel::warn("Error creating image: " + attachment->name);
                image.failed = true;
            }
            it = images_.emplace(slot, std::move(image)).first;
        }
        Image& image = it->second;
        if (image.failed || !live(image.object)) return;

        place(*slot, region, image);
        // An object already at its position is left alone, so an unchanged stack costs no inserts.
        if (group->child(position) != image.object) group->insert(position, image.object);
        ++position;
    }
}

void Skeleton::place(const bonekit::Slot& slot, const bonekit::RegionAttachment& a, Image& image) {
    const bonekit::Bone& bone = *slot.bone;
    qk::DisplayObject& object = *image.object;
    const double fx = bone.worldFlipX ? -1 : 1;
    const double fy = bone.worldFlipY ? -1 : 1;
    object.setX(bone.worldX + a.x * bone.m00 + a.y * bone.m01);
    object.setY(-(bone.worldY + a.x * bone.m10 + a.y * bone.m11));
    const double sx = a.scaleX * fx, sy = a.scaleY * fy;
    // Reduces right angles of either sign to one case: 90, -90 and 270 all give 90, while 180
    // gives 0. The comparison is exact, so 89.9 takes the other branch.
    const double turn = std::fmod(std::abs(a.rotation), 180.0);
    if (turn == 90) {
        // The image lies across the bone: the bone's scales change places.
        object.setXScale(sx * bone.worldScaleY);
        object.setYScale(sy * bone.worldScaleX);
    } else {
        object.setXScale(sx * bone.worldScaleX);
        object.setYScale(sy * bone.worldScaleY);
        // The flag lives in the image record, so the message comes once per record and can come
        // again after the attachment was replaced.
        if (turn != 0 && !image.rotationWarning && qk::kernel::isDebug()) {
            image.rotationWarning = true;
            qk::kernel::warn(
                "WARNING: Non-uniform bone scaling with attachments not rotated to\ncardinal angles will not work as "
                "expected.\nBone:       " +
                bone.data->name + "\nSlot:       " + slot.data->name + "\nAttachment: " + a.name +
                "\nRotation:   " + numberText(turn) + "\n");
        }
    }
    // The minus turns the angle for a y axis pointing down. One flip mirrors the turning sense and
    // two cancel out: 30 on the bone plus 15 on the attachment gives -45, with one flip 45, with
    // both -45 again.
    object.setRotation(-(bone.worldRotation + a.rotation) * fx * fy);

    const qk::Color tint{r * slot.r, g * slot.g, b * slot.b, 1};
    // A new record has no last tint, so the first placement sets the colour even when it is white.
    if (!image.lastTint || image.lastTint->r != tint.r || image.lastTint->g != tint.g || image.lastTint->b != tint.b) {
        object.setFillColor(tint.r, tint.g, tint.b);
        image.lastTint = tint;
    }
    // The parameter `a` hides the skeleton's own alpha, hence `this->`.
    object.setAlpha(this->a * slot.a);
}

}  // namespace bonedraw
