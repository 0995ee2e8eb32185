#pragma once

// bonedraw: draws a posed bonekit skeleton as display objects of the platform. Every visible region
// attachment is one display object in the skeleton's `group`, placed, scaled, rotated, tinted and
// stacked after the pose; skeleton space has y up, so y is turned downward for the screen.
//
// `updateWorldTransform` poses the bones (the runtime's computation) and redraws. A redraw walks the
// draw order with an insert position starting at 1:
// - a slot without attachment loses its display object (after `destroyImage`);
// - a slot with a region attachment keeps its object while the attachment stays, else the old one
//   goes (after `destroyImage`) and `createImage` makes a new one, anchored at its centre and given
//   the blend mode of the slot's setup data. When `createImage` answers nothing the slot holds the
//   failure marker (debug builds print "Error creating image: <name>"), and the next redraw tries
//   again. The redraw ends at a slot whose object is not live (the marker, or an object that left the
//   display, as when the group was removed): later slots keep their last placement;
// - otherwise the object is placed, tinted (only when the colour changed), given its alpha and put at
//   the insert position of `group`, which then moves on;
// - slots with meshes or bounding boxes are skipped: nothing is drawn for them, and an object they
//   had stays as it was.
// So the drawn objects stand in `group` at 1, 2, 3 ... in draw order, behind any other children.
//
// An object keeps its own size (a sheet frame's, or whatever `createImage` built): only the
// attachment's position, scale and rotation are applied, with the bone's world values:
//     x = worldX + a.x m00 + a.y m01,   y = -(worldY + a.x m10 + a.y m11)
//     scales = a.scale x flip x the bone's world scales (crossed when the attachment lies at 90 or
//              270 degrees on the bone), rotation = -(worldRotation + a.rotation) x flipX x flipY
//
// Ownership: the skeleton owns its records of the display objects; `group` owns the objects. The
// owner supplies `createImage` and `destroyImage` (QKSkeleton does); without `createImage` a region
// shows the image file named after the attachment plus ".png".

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/display/DisplayObject.hpp"
#include "qkskeleton/bonekit/bonekit.hpp"

namespace bonedraw {

class Skeleton : public bonekit::Skeleton {
public:
    using CreateImage = std::function<qk::DisplayObjectPtr(Skeleton&, const bonekit::RegionAttachment&)>;
    using DestroyImage = std::function<void(Skeleton&, const qk::DisplayObjectPtr&, const bonekit::Attachment*)>;

    // What a slot shows: the object made for `attachment`, or the failure marker.
    struct Image {
        qk::DisplayObjectPtr object;
        const bonekit::Attachment* attachment = nullptr;
        bool failed = false;
        std::optional<qk::Color> lastTint;  // lastR, lastG, lastB
        bool rotationWarning = false;
    };

    // A new group when none is given.
    explicit Skeleton(std::shared_ptr<const bonekit::SkeletonData> data, qk::GroupPtr group = nullptr);
    ~Skeleton() override;

    // Poses the bones, then redraws.
    void updateWorldTransform() override;
    // The runtime's pose alone.
    void updateWorldTransformSuper() { bonekit::Skeleton::updateWorldTransform(); }

    // The display object drawn for a slot now, or null.
    qk::DisplayObjectPtr imageOf(const bonekit::Slot* slot) const;
    const std::unordered_map<const bonekit::Slot*, Image>& images() const { return images_; }

    qk::GroupPtr group;
    CreateImage createImage;
    DestroyImage destroyImage;

private:
    void redraw();
    void forget(const bonekit::Slot* slot, Image& image);
    void place(const bonekit::Slot& slot, const bonekit::RegionAttachment& a, Image& image);

    std::unordered_map<const bonekit::Slot*, Image> images_;
};

// The platform blend mode of a slot's setup blend mode (normal for an unknown word).
qk::BlendMode blendModeOf(const std::optional<bonekit::BlendMode>& mode);

}  // namespace bonedraw
