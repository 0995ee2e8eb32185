#pragma once

// bonekit: the skeletal-animation runtime (model, reader, pose, geometry, bounds, timelines,
// animation state). It knows nothing of the display; bonedraw and QKSkeleton draw with it.
//
// How a display backend uses it:
// 1. Read each file once and share the data:
//        bonekit::SkeletonJson reader;  reader.scale = 0.25;
//        auto data = reader.readSkeletonDataFile("assets/ScreenGame/card.json");  // shared, const
//    Reading raises qk::Error for a file it refuses; nothing partial escapes. `utils::ScopedFileReader`
//    decides where files come from (by default the library's whole-file reader).
// 2. Make a skeleton per object: `bonekit::Skeleton skeleton(data);` (it keeps the data alive, and
//    is neither copied nor moved). Set a skin with `setSkin`, show attachments with
//    `setAttachment(slotName, attachmentName)`.
// 3. Animate: one `AnimationStateData` (mixes, `setMix`) shared by the object's `AnimationState`s;
//    `state.setAnimationByName(track, name, loop)`, `addAnimationByName`, listeners on the state or on
//    the TrackEntry it answers. Each frame: `state.update(seconds)`, `state.apply(skeleton)`, then
//    `skeleton.updateWorldTransform()` (bones and IK).
// 4. Draw: walk `skeleton.drawOrder` (back to front). For each slot with an `attachment`, switch on
//    `attachment->type`:
//    - Region (`RegionAttachment`): place the image from the slot's `bone` world values (worldX,
//      worldY, m00..m11, worldRotation, worldScaleX/Y, worldFlipX/Y) and the attachment's x, y,
//      rotation, scaleX/Y; or take its four corners with `computeWorldVertices(0, 0, *slot->bone, out)`.
//    - Mesh / SkinnedMesh: `computeWorldVertices(0, 0, *slot, out)` with `worldVerticesLength()`
//      values, `uvs` and `triangles`.
//    - BoundingBox: not drawn; `SkeletonBounds` tests hits against them.
//    Colour is skeleton colour x slot colour (x attachment tint), channel by channel; blend mode is
//    `slot->data->blendMode` (absent for an unknown word in the file). Skeleton space has y up: turn
//    it downward for the screen.
//
// Positions in lists count from 0 and -1 means absent. Angles are degrees counter-clockwise, times
// seconds, colour components 0 to 1.

#include "qkskeleton/bonekit/Animation.hpp"
#include "qkskeleton/bonekit/AnimationState.hpp"
#include "qkskeleton/bonekit/AnimationStateData.hpp"
#include "qkskeleton/bonekit/Attachment.hpp"
#include "qkskeleton/bonekit/AttachmentLoader.hpp"
#include "qkskeleton/bonekit/AttachmentType.hpp"
#include "qkskeleton/bonekit/BlendMode.hpp"
#include "qkskeleton/bonekit/Bone.hpp"
#include "qkskeleton/bonekit/BoneData.hpp"
#include "qkskeleton/bonekit/BoundingBoxAttachment.hpp"
#include "qkskeleton/bonekit/Event.hpp"
#include "qkskeleton/bonekit/EventData.hpp"
#include "qkskeleton/bonekit/IkConstraint.hpp"
#include "qkskeleton/bonekit/IkConstraintData.hpp"
#include "qkskeleton/bonekit/MeshAttachment.hpp"
#include "qkskeleton/bonekit/RegionAttachment.hpp"
#include "qkskeleton/bonekit/Skeleton.hpp"
#include "qkskeleton/bonekit/SkeletonBounds.hpp"
#include "qkskeleton/bonekit/SkeletonData.hpp"
#include "qkskeleton/bonekit/SkeletonJson.hpp"
#include "qkskeleton/bonekit/Skin.hpp"
#include "qkskeleton/bonekit/SkinnedMeshAttachment.hpp"
#include "qkskeleton/bonekit/Slot.hpp"
#include "qkskeleton/bonekit/SlotData.hpp"
#include "qkskeleton/bonekit/utils.hpp"
