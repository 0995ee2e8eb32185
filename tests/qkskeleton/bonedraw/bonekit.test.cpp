/*
 * Drives a skeleton through its drawing side and checks the display objects that result. The
 * fixture hands the skeleton two callbacks, one making an image for a region attachment and one
 * told when an image is destroyed, and logs their calls. Tests change slots, bones, colours or the
 * draw order, call updateWorldTransform to redraw, then read the image of a slot or the children
 * of the group. Changes to the skeleton reach the images only in that call, so each expectation
 * follows one.
 */
#include "qkskeleton/bonedraw/bonekit.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Engine.hpp"
#include "platform/display/ImageObject.hpp"

namespace bonedraw {
namespace {

// Bones placed, scaled and flipped; region attachments lying along and across them; a mesh.
constexpr const char* kSkeleton = R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "y": 20, "rotation": 30},
    {"name": "wide", "parent": "root", "scaleX": 2},
    {"name": "flipped", "parent": "root", "rotation": 20, "flipX": true}
  ],
  "slots": [
    {"name": "a", "bone": "arm", "attachment": "pic"},
    {"name": "b", "bone": "wide", "attachment": "across"},
    {"name": "c", "bone": "flipped", "attachment": "pic", "blend": "additive"},
    {"name": "m", "bone": "root", "attachment": "mesh"}
  ],
  "skins": {"default": {
    "a": {"pic": {"x": 1, "width": 4, "height": 4}},
    "b": {"across": {"rotation": 90, "scaleX": 1.5, "scaleY": 0.5, "width": 4, "height": 4},
          "upside": {"rotation": 270, "scaleX": 1.5, "scaleY": 0.5, "width": 4, "height": 4},
          "half": {"rotation": 180, "scaleX": 1.5, "scaleY": 0.5, "width": 4, "height": 4}},
    "c": {"pic": {"width": 4, "height": 4}},
    "m": {"mesh": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "vertices": [0, 0, 4, 0, 4, 4],
                   "triangles": [0, 1, 2], "hull": 3, "width": 4, "height": 4},
          "pic": {"width": 4, "height": 4}}
  }},
  "animations": {
    "swap": {"drawOrder": [{"time": 0, "offsets": [{"slot": "c", "offset": -2}]}]},
    "clear": {"slots": {"a": {"attachment": [{"time": 0, "name": null}]}}}
  }
})";

class BonedrawTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the engine outlives the
    // skeleton and its images, and the data is ready when the skeleton is built from it.
    qk::Engine engine;
    std::shared_ptr<const bonekit::SkeletonData> data = bonekit::SkeletonJson().readSkeletonData(kSkeleton);
    Skeleton skeleton{data};
    std::vector<std::string> made, destroyed;

    BonedrawTest() {
        skeleton.createImage = [this](Skeleton&, const bonekit::RegionAttachment& a) -> qk::DisplayObjectPtr {
            made.push_back(a.name);
            return std::make_shared<qk::ImageObject>(std::make_shared<qk::Bitmap>(4, 4), 4, 4);
        };
        // The attachment may come as null, which is logged as "?" so that the log still gains an
        // entry.
        skeleton.destroyImage = [this](Skeleton&, const qk::DisplayObjectPtr&, const bonekit::Attachment* a) {
            destroyed.push_back(a ? a->name : "?");
        };
    }
    qk::DisplayObjectPtr of(const char* slot) { return skeleton.imageOf(skeleton.findSlot(slot)); }
    // The window from -1 to 0 takes in keys at time 0, where both animations have their only key.
    // The pose changes at once, but the images wait for the next updateWorldTransform.
    void play(const char* animation) { data->findAnimation(animation)->apply(skeleton, -1, 0, false, nullptr); }
};

TEST_F(BonedrawTest, RegionsArePlacedFromTheBoneWithYTurnedDown) {
    skeleton.updateWorldTransform();
    const bonekit::Bone& arm = *skeleton.findBone("arm");
    // A bone at (10, 20) turned 30: the attachment's x of 1 runs along the bone.
    auto a = of("a");
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->x(), 10 + std::cos(M_PI / 6), 1e-9);
    EXPECT_NEAR(a->y(), -(20 + std::sin(M_PI / 6)), 1e-9);
    // Bones turn counter-clockwise with y up and the display has y down, so the angle changes sign
    // along with y.
    EXPECT_NEAR(a->rotation(), -30, 1e-9);
    EXPECT_DOUBLE_EQ(a->anchorX(), 0.5);
    EXPECT_NEAR(arm.worldRotation, 30, 1e-9);

    struct Case {
        const char* attachment;
        double xScale, yScale;
    };
    // On a bone of world scale (2, 1): across it (90, 270) the scales change places; at 180 not.
    for (const Case& c : {Case{"across", 1.5, 0.5 * 2}, Case{"upside", 1.5, 0.5 * 2}, Case{"half", 1.5 * 2, 0.5}}) {
        skeleton.setAttachment("b", std::string(c.attachment));
        skeleton.updateWorldTransform();
        // At 90 degrees the attachment's x axis lies along the bone's y, whose scale is 1, so 1.5
        // stays 1.5, while its y axis takes the bone's 2 and 0.5 becomes 1. At 180 the x axis
        // takes the 2, giving 3 and 0.5.
        EXPECT_NEAR(of("b")->xScale(), c.xScale, 1e-9) << c.attachment;
        EXPECT_NEAR(of("b")->yScale(), c.yScale, 1e-9) << c.attachment;
    }

    const bonekit::Bone& flipped = *skeleton.findBone("flipped");
    auto c = of("c");
    // The flip shows as a negative x scale. Mirroring also reverses the sense of the turn, so here
    // the rotation equals the bone's world rotation, where the unflipped arm has it negated.
    EXPECT_LT(c->xScale(), 0);
    EXPECT_NEAR(c->rotation(), flipped.worldRotation, 1e-9);
    EXPECT_EQ(c->blendMode(), qk::BlendMode::Add);
    EXPECT_EQ(a->blendMode(), qk::BlendMode::Normal);

    // Drawn in draw order from the back; the mesh slot shows nothing.
    ASSERT_EQ(skeleton.group->numChildren(), 3);
    // Children count from 1, and child 1 is the rearmost.
    EXPECT_EQ(skeleton.group->child(1), a);
    EXPECT_EQ(skeleton.group->child(2), of("b"));
    EXPECT_EQ(skeleton.group->child(3), c);
    EXPECT_FALSE(of("m"));
}

TEST_F(BonedrawTest, DrawOrderAndClearedSlotsFollowOnTheNextRedraw) {
    skeleton.updateWorldTransform();
    auto a = of("a"), b = of("b"), c = of("c");
    play("swap");
    skeleton.updateWorldTransform();
    // The setup order is a, b, c, m. An offset of -2 moves c from index 2 to index 0, pushing a
    // and b one place forward.
    EXPECT_EQ(skeleton.group->child(1), c);
    EXPECT_EQ(skeleton.group->child(2), a);
    EXPECT_EQ(skeleton.group->child(3), b);

    play("clear");
    skeleton.updateWorldTransform();
    // The callback gets the attachment whose image goes, here slot a's "pic". Slot c shows an
    // attachment of the same name, but its image stays.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"pic"}));
    EXPECT_TRUE(a->isFinalized());
    EXPECT_FALSE(of("a"));
    EXPECT_EQ(skeleton.group->numChildren(), 2);
    EXPECT_EQ(made.size(), 3u) << "images are made only when an attachment changes";
}

TEST_F(BonedrawTest, AMeshAfterARegionLeavesTheRegionWhereItWas) {
    skeleton.setAttachment("m", std::string("pic"));
    skeleton.updateWorldTransform();
    auto region = of("m");
    ASSERT_TRUE(region);
    skeleton.setAttachment("m", std::string("mesh"));
    skeleton.updateWorldTransform();
    // Only clearing a slot destroys its image. A mesh makes no image of its own and does not
    // remove the one already there.
    EXPECT_EQ(of("m"), region);
    EXPECT_FALSE(region->isFinalized());
    EXPECT_TRUE(destroyed.empty());
}

TEST_F(BonedrawTest, TheTintIsSentOnlyWhenTheColourChanges) {
    skeleton.updateWorldTransform();
    auto a = of("a");
    // Something else paints the object: an unchanged colour sends nothing, so the paint stays.
    a->setFillColor(0, 0, 1);
    skeleton.updateWorldTransform();
    EXPECT_EQ(a->fill().color, (qk::Color{0, 0, 1, 1}));
    skeleton.setColor(0.5, 1, 1, 0.5);
    skeleton.findSlot("a")->setColor(1, 0.5, 1, 0.5);
    skeleton.updateWorldTransform();
    // Skeleton and slot colours multiply: red 0.5 * 1, green 1 * 0.5, blue 1 * 1. The alphas, 0.5
    // * 0.5 = 0.25, go to the object's own alpha, so the fill keeps an alpha of 1.
    EXPECT_EQ(a->fill().color, (qk::Color{0.5, 0.5, 1, 1}));
    EXPECT_DOUBLE_EQ(a->alpha(), 0.25);
}

TEST_F(BonedrawTest, AnImageThatCannotBeMadeEndsTheRedrawUntilItCanBe) {
    // The callback holds this flag by reference, so clearing it later lets the same callback
    // succeed.
    bool fail = true;
    skeleton.createImage = [&](Skeleton&, const bonekit::RegionAttachment& a) -> qk::DisplayObjectPtr {
        if (fail && a.name == "across") return nullptr;
        return std::make_shared<qk::ImageObject>(std::make_shared<qk::Bitmap>(4, 4), 4, 4);
    };
    skeleton.updateWorldTransform();
    EXPECT_TRUE(of("a"));
    EXPECT_FALSE(of("b"));
    EXPECT_FALSE(of("c")) << "slots after the failure wait for a later redraw";
    fail = false;
    skeleton.updateWorldTransform();
    EXPECT_TRUE(of("b"));
    EXPECT_TRUE(of("c"));
}

TEST_F(BonedrawTest, ARemovedGroupIsNeverDrawnAgain) {
    skeleton.updateWorldTransform();
    auto a = of("a");
    const double x = a->x();
    skeleton.group->removeSelf();
    skeleton.findBone("arm")->x = 100;
    skeleton.updateWorldTransform();
    // Had the redraw run, the bone's new x of 100 would have moved the image.
    EXPECT_DOUBLE_EQ(a->x(), x);
    EXPECT_EQ(made.size(), 3u);
}

}  // namespace
}  // namespace bonedraw
