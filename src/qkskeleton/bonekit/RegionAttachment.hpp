#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qkskeleton/bonekit/Attachment.hpp"

namespace bonekit {

class Bone;

// A rectangular image placed on a bone. The display backend places the image from x, y, rotation
// and the scales with the bone's world values; `offset` and `computeWorldVertices` serve renderers
// that draw vertex lists.
class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(std::string name);

    // Computes `offset`, the four corners in bone space: (left, bottom), (left, top), (right, top),
    // (right, bottom). With an untrimmed region size of 0 (no loader set it) the image's own size
    // stands for the region, so the corners are those of width x height.
    void updateOffset();
    // Writes the four corners' world positions (eight values) from out[0], each moved by (x, y).
    // Raises qk::Error when `out` holds fewer than eight values.
    void computeWorldVertices(double x, double y, const Bone& bone, std::span<double> out) const;

    double x = 0, y = 0;  // centre relative to the bone
    double rotation = 0;  // degrees relative to the bone
    double scaleX = 1, scaleY = 1;
    double width = 0, height = 0;
    std::array<double, 8> offset{};
    std::vector<double> uvs;
    double r = 1, g = 1, b = 1, a = 1;
    std::optional<std::string> path;
    std::shared_ptr<void> rendererObject;
    // Where the trimmed image lies inside its untrimmed region, in pixels; set by a loader that knows
    // the image.
    double regionOffsetX = 0, regionOffsetY = 0, regionWidth = 0, regionHeight = 0;
    double regionOriginalWidth = 0, regionOriginalHeight = 0;
};

}  // namespace bonekit
