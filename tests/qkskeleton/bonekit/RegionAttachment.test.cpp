/*
 * Checks a region attachment in two stages: updateOffset turns size, rotation and trimming into
 * four local corners, and computeWorldVertices carries those corners through a bone. Corners run
 * bottom left, top left, top right, bottom right, as x, y pairs. The offsets are stored, so
 * updateOffset has to run after the fields are set and before world vertices are asked for.
 */
#include "qkskeleton/bonekit/RegionAttachment.hpp"

#include <array>

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

void expectCorners(const std::array<double, 8>& actual, const std::array<double, 8>& expected, const char* label) {
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << label << " value " << i;
}

TEST(RegionAttachmentTest, OffsetsAreTheCornersOfTheImageAroundItsCentre) {
    struct Case {
        const char* label;
        double rotation, regionWidth, regionHeight, originalWidth, originalHeight, offsetX, offsetY;
        std::array<double, 8> corners;
    };
    // In the trimmed case the scale is 100 / 200 = 0.5, so the left edge is -50 + 50 * 0.5 = -25
    // and the right edge -25 + 100 * 0.5 = 25. Region sizes of zero give the same corners as an
    // untrimmed image.
    for (const Case& c : {
             Case{"untrimmed", 0, 100, 50, 100, 50, 0, 0, {-50, -25, -50, 25, 50, 25, 50, -25}},
             Case{"untrimmed, turned 90", 90, 100, 50, 100, 50, 0, 0, {25, -50, -25, -50, -25, 50, 25, 50}},
             Case{"no region sizes from the loader", 0, 0, 0, 0, 0, 0, 0, {-50, -25, -50, 25, 50, 25, 50, -25}},
             Case{"trimmed to the middle half",
                  0,
                  100,
                  50,
                  200,
                  100,
                  50,
                  25,
                  {-25, -12.5, -25, 12.5, 25, 12.5, 25, -12.5}},
         }) {
        RegionAttachment region("r");
        region.width = 100;
        region.height = 50;
        region.rotation = c.rotation;
        region.regionWidth = c.regionWidth;
        region.regionHeight = c.regionHeight;
        region.regionOriginalWidth = c.originalWidth;
        region.regionOriginalHeight = c.originalHeight;
        region.regionOffsetX = c.offsetX;
        region.regionOffsetY = c.offsetY;
        region.updateOffset();
        expectCorners(region.offset, c.corners, c.label);
    }
}

TEST(RegionAttachmentTest, WorldVerticesGoThroughTheBoneAndTheGivenOffset) {
    auto data =
        SkeletonJson().readSkeletonData(R"({"bones": [{"name": "b", "x": 10, "y": 20, "rotation": 90, "scaleX": 2}]})");
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    RegionAttachment region("r");
    region.width = 4;
    region.height = 2;
    // Moves the centre, so the local corners span -1 to 3 in x and -1 to 1 in y.
    region.x = 1;
    region.updateOffset();
    std::array<double, 8> out{};
    region.computeWorldVertices(100, 200, *skeleton.bones[0], out);
    // Local corner (u, v) goes to (10 - v, 20 + 2u) on the bone, then (100, 200) further.
    expectCorners(out, {111, 218, 109, 218, 109, 226, 111, 226}, "turned and scaled bone");
    // Four corners need eight values; a shorter output raises an error.
    std::array<double, 6> tooShort{};
    EXPECT_THROW(region.computeWorldVertices(0, 0, *skeleton.bones[0], tooShort), qk::Error);
}

}  // namespace
}  // namespace bonekit
