/*
 * Checks how mesh attachments turn stored data into texture coordinates and world vertices, for
 * meshes on one bone and for meshes weighted over several. The world tests turn a bone, update the
 * skeleton, and compare the output with corners worked out by hand or through localToWorld.
 * Deformations are written straight into the slot, as a list of values together with its count.
 */
#include "qkskeleton/bonekit/MeshAttachment.hpp"

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

using testing_support::readFixture;

TEST(MeshAttachmentTest, TextureCoordinatesLieInTheRegionRectangle) {
    struct Case {
        const char* label;
        bool rotate;
        std::vector<double> uvs;
    };
    // With u and v from 0 to 1 in a rectangle 0.5 wide and high, upright (1, 1) goes to (0.5 +
    // 0.5, 0 + 0.5). Stored turned, u runs along the region's height from the far edge, so (0, 0)
    // goes to (0.5, 0.5) and (1, 1) to (1, 0).
    for (const Case& c : {Case{"upright", false, {0.5, 0, 1, 0.5}}, Case{"stored turned", true, {0.5, 0.5, 1, 0}}}) {
        MeshAttachment mesh("m");
        mesh.regionU = 0.5;
        mesh.regionV = 0;
        mesh.regionU2 = 1;
        mesh.regionV2 = 0.5;
        mesh.regionRotate = c.rotate;
        mesh.regionUVs = {0, 0, 1, 1};
        mesh.updateUVs();
        EXPECT_EQ(mesh.uvs, c.uvs) << c.label;
    }
}

// The fixture's cape: a 10 x 10 square on bone "upper" (at the origin), deformed or not.
TEST(MeshAttachmentTest, WorldVerticesUseTheDeformationInForceOfTheSameCount) {
    auto data = readFixture("full.json");
    Skeleton skeleton(data);
    skeleton.ikConstraints.clear();  // the fixture's IK would turn "upper"
    // The bone cache is grouped by constraint, so it has to be rebuilt once the list is empty and
    // before the next world update.
    skeleton.updateCache();
    Bone& upper = *skeleton.findBone("upper");
    upper.rotation = 90;
    skeleton.updateWorldTransform();
    Slot& cloth = *skeleton.findSlot("cloth");
    const auto& cape = static_cast<const MeshAttachment&>(*cloth.attachment);
    std::vector<double> out(8);

    cape.computeWorldVertices(1, 2, cloth, out);
    // A quarter turn takes (x, y) to (-y, x), then (1, 2) is added: corner (10, 0) becomes (0, 10)
    // and ends at (1, 12).
    const std::vector<double> setup = {1, 2, 1, 12, -9, 12, -9, 2};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(out[i], setup[i], 1e-9) << i;

    // The count matches the mesh's eight values, so these replace the setup vertices: (20, 0)
    // turns to (0, 20), and out[3] is that y.
    cloth.attachmentVertices = {0, 0, 20, 0, 20, 20, 0, 20};
    cloth.attachmentVerticesCount = 8;
    cape.computeWorldVertices(0, 0, cloth, out);
    EXPECT_NEAR(out[3], 20, 1e-9);

    cloth.attachmentVertices = {0, 0, 20, 0, 20, 20};
    cloth.attachmentVerticesCount = 6;
    cape.computeWorldVertices(0, 0, cloth, out);
    EXPECT_NEAR(out[3], 10, 1e-9) << "another count: the setup vertices";

    std::vector<double> tooShort(6);
    EXPECT_THROW(cape.computeWorldVertices(0, 0, cloth, tooShort), qk::Error);
}

// The fixture's hand: vertex 0 on bone 3 ("lower") alone, vertex 1 half on bone 2 ("upper") and half
// on bone 3, vertex 2 on bone 4 ("target").
TEST(SkinnedMeshAttachmentTest, VerticesAreTheWeightedSumOfTheirBones) {
    auto data = readFixture("full.json");
    Skeleton skeleton(data);
    skeleton.ikConstraints.clear();  // the fixture's IK would turn "upper"
    skeleton.updateCache();
    skeleton.findBone("upper")->rotation = 90;
    skeleton.updateWorldTransform();
    Slot& arm = *skeleton.findSlot("arm");
    const auto& hand = static_cast<const SkinnedMeshAttachment&>(*arm.attachment);
    ASSERT_EQ(hand.worldVerticesLength(), 6u);
    std::vector<double> out(6);
    hand.computeWorldVertices(5, 7, arm, out);

    double x0 = 4, y0 = 0;
    skeleton.findBone("lower")->localToWorld(x0, y0);
    EXPECT_NEAR(out[0], x0 + 5, 1e-9);
    EXPECT_NEAR(out[1], y0 + 7, 1e-9);
    double ax = 0, ay = 0, bx = 8, by = 0;
    skeleton.findBone("upper")->localToWorld(ax, ay);
    skeleton.findBone("lower")->localToWorld(bx, by);
    EXPECT_NEAR(out[2], (ax + bx) / 2 + 5, 1e-9);
    EXPECT_NEAR(out[3], (ay + by) / 2 + 7, 1e-9);
    EXPECT_NEAR(out[4], 60 + 5, 1e-9);
    EXPECT_NEAR(out[5], 30 + 7, 1e-9);

    // A deformation holds one x, y pair for each bone of each vertex, here 1 + 2 + 1 = 4 pairs.
    // Only the first is not zero, and it moves vertex 0 from (4, 0) to (5, 0) on "lower".
    arm.attachmentVertices = {1, 0, 0, 0, 0, 0, 0, 0};
    arm.attachmentVerticesCount = 8;
    hand.computeWorldVertices(0, 0, arm, out);
    double dx = 5, dy = 0;
    skeleton.findBone("lower")->localToWorld(dx, dy);
    EXPECT_NEAR(out[0], dx, 1e-9) << "the deformation moves the vertex in its bone's space";
    EXPECT_NEAR(out[1], dy, 1e-9);
}

}  // namespace
}  // namespace bonekit
