/*
 * Computes an image's corners in two stages. updateOffset applies the attachment's own placement,
 * scale and trimming to get bone-space corners, and computeWorldVertices carries them through the
 * bone's matrix. The second stage reads only the stored offset, so updateOffset must run after a
 * change to size, position, rotation, scale or region; before its first run all corners lie on the
 * bone's origin.
 */
#include "qkskeleton/bonekit/RegionAttachment.hpp"

#include <cmath>
#include <numbers>

#include "platform/Error.hpp"
#include "qkskeleton/bonekit/Bone.hpp"

namespace bonekit {

RegionAttachment::RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Region) {}

void RegionAttachment::updateOffset() {
    // A loader that knows no image leaves the region sizes at 0; the attachment's own size then stands
    // for an untrimmed region, so the corners stay finite.
    const double originalWidth = regionOriginalWidth > 0 ? regionOriginalWidth : width;
    const double originalHeight = regionOriginalHeight > 0 ? regionOriginalHeight : height;
    const double trimmedWidth = regionOriginalWidth > 0 ? regionWidth : width;
    const double trimmedHeight = regionOriginalHeight > 0 ? regionHeight : height;
    const double regionScaleX = originalWidth != 0 ? width / originalWidth * scaleX : 0;
    const double regionScaleY = originalHeight != 0 ? height / originalHeight * scaleY : 0;
    // For a 50 wide original trimmed to 30 at offset 10, shown at width 100 and scaleX 1,
    // regionScaleX is 2, so the corners run from -50 + 20 = -30 to -30 + 60 = 30.
    const double localX = -width / 2 * scaleX + regionOffsetX * regionScaleX;
    const double localY = -height / 2 * scaleY + regionOffsetY * regionScaleY;
    const double localX2 = localX + trimmedWidth * regionScaleX;
    const double localY2 = localY + trimmedHeight * regionScaleY;
    const double radians = rotation * std::numbers::pi / 180;
    const double c = std::cos(radians), s = std::sin(radians);
    const double corners[8] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < 8; i += 2) {
        const double u = corners[i], v = corners[i + 1];
        offset[i] = u * c - v * s + x;
        offset[i + 1] = v * c + u * s + y;
    }
}

void RegionAttachment::computeWorldVertices(double x, double y, const Bone& bone, std::span<double> out) const {
    if (out.size() < 8) throw qk::Error("RegionAttachment: the output holds fewer than 8 values");
    // These x and y are the caller's shift and hide the members of the same name, which offset
    // already includes.
    const double wx = x + bone.worldX, wy = y + bone.worldY;
    for (int i = 0; i < 8; i += 2) {
        const double u = offset[i], v = offset[i + 1];
        out[i] = u * bone.m00 + v * bone.m01 + wx;
        out[i + 1] = u * bone.m10 + v * bone.m11 + wy;
    }
}

}  // namespace bonekit
