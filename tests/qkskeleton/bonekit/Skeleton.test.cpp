/*
 * Checks the skeleton's pose and its slots against small skeletons written inline and a shared
 * fixture. The pose tests follow local values through updateWorldTransform, which also runs the IK
 * constraints, into world matrices; some call the IK solvers directly. The slot tests cover how
 * skins, attachments, deformations and the skeleton's clock act on each other. World values hold
 * the last update, so each change to a bone or flip needs another updateWorldTransform before it
 * is checked.
 */
#include "qkskeleton/bonekit/Skeleton.hpp"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

using testing_support::readFixture;

std::shared_ptr<const SkeletonData> read(const std::string& text) { return SkeletonJson().readSkeletonData(text); }

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Where the end of a bone lies in skeleton space.
std::pair<double, double> tip(const Bone& bone) {
    // The tip lies at the bone's length along its own x axis. The result is current only after
    // updateWorldTransform.
    double x = bone.data->length, y = 0;
    bone.localToWorld(x, y);
    return {x, y};
}

TEST(SkeletonPoseTest, AChildFollowsItsParentsMatrix) {
    auto data = read(R"({"bones": [
        {"name": "root", "x": 10, "y": 20, "rotation": 90},
        {"name": "child", "parent": "root", "x": 5, "rotation": 15, "scaleX": 3}]})");
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    const Bone& child = *skeleton.findBone("child");
    // The parent's quarter turn takes the child's (5, 0) to (0, 5), which is added to (10, 20).
    // The rotations add up: 90 + 15 = 105.
    EXPECT_NEAR(child.worldX, 10, 1e-12);
    EXPECT_NEAR(child.worldY, 25, 1e-12);
    EXPECT_DOUBLE_EQ(child.worldRotation, 105);
    EXPECT_DOUBLE_EQ(child.worldScaleX, 3);
    // m00 and m10 hold the bone's x axis and carry scaleX; m01 and m11 hold its y axis, which
    // keeps a scale of 1 here.
    EXPECT_NEAR(child.m00, 3 * std::cos(radians(105)), 1e-12);
    EXPECT_NEAR(child.m10, 3 * std::sin(radians(105)), 1e-12);
    EXPECT_NEAR(child.m01, -std::sin(radians(105)), 1e-12);
}

TEST(SkeletonPoseTest, AScaledAndRotatedParentPlacesTurnsAndScalesItsChildren) {
    auto data = read(R"({"bones": [
        {"name": "parent", "rotation": 30, "scaleX": 2},
        {"name": "child", "parent": "parent", "x": 3, "y": 4, "rotation": 10, "scaleY": 3},
        {"name": "own", "parent": "parent", "x": 3, "y": 4, "rotation": 10, "scaleY": 3, "inheritScale": false, "inheritRotation": false}]})");
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    const double c = std::cos(radians(30)), s = std::sin(radians(30));
    // Both children land on the same point, because the inherit flags affect only turn and scale.
    // The offset (3, 4) is first stretched to (6, 4) by the parent's scaleX and then turned by 30
    // degrees.
    for (const char* name : {"child", "own"}) {
        const Bone& bone = *skeleton.findBone(name);
        EXPECT_NEAR(bone.worldX, 3 * 2 * c - 4 * s, 1e-12) << name;
        EXPECT_NEAR(bone.worldY, 3 * 2 * s + 4 * c, 1e-12) << name;
    }
    const Bone& child = *skeleton.findBone("child");
    EXPECT_DOUBLE_EQ(child.worldRotation, 40);
    EXPECT_DOUBLE_EQ(child.worldScaleX, 2);
    EXPECT_DOUBLE_EQ(child.worldScaleY, 3);
    // Without inheritance the bone's own values are its world values, where "child" gets 30 + 10 =
    // 40 and 2 * 1 = 2.
    const Bone& own = *skeleton.findBone("own");
    EXPECT_DOUBLE_EQ(own.worldRotation, 10);
    EXPECT_DOUBLE_EQ(own.worldScaleX, 1);
    EXPECT_DOUBLE_EQ(own.worldScaleY, 3);
}

TEST(SkeletonPoseTest, SkeletonAndBoneFlipsTurnTheMatrix) {
    auto data = read(R"({"bones": [{"name": "root", "x": 10, "y": 4, "rotation": 30, "scaleX": 2},
                                   {"name": "child", "parent": "root", "flipX": true}]})");
    Skeleton skeleton(data);
    skeleton.flipX = true;
    skeleton.updateWorldTransform();
    const Bone& root = *skeleton.getRootBone();
    EXPECT_DOUBLE_EQ(root.worldX, -10);
    EXPECT_DOUBLE_EQ(root.worldY, 4);
    EXPECT_TRUE(root.worldFlipX);
    EXPECT_FALSE(root.worldFlipY);
    // A flip in x negates the first row of the matrix, m00 and m01, and leaves the second row
    // alone. Unflipped, m01 would be -sin(30), so here it is positive.
    EXPECT_NEAR(root.m00, -std::cos(radians(30)) * 2, 1e-12);
    EXPECT_NEAR(root.m01, std::sin(radians(30)), 1e-12);
    EXPECT_NEAR(root.m10, std::sin(radians(30)) * 2, 1e-12);
    EXPECT_FALSE(skeleton.findBone("child")->worldFlipX) << "a flipped bone under a flipped parent is unflipped";

    // Only the y flip is left on, so a wrong sign cannot come from the other axis. The reference
    // to the root stays valid and shows the new values after the update.
    skeleton.flipX = false;
    skeleton.flipY = true;
    skeleton.updateWorldTransform();
    EXPECT_DOUBLE_EQ(root.worldY, -4);
    EXPECT_TRUE(root.worldFlipY);
    EXPECT_NEAR(root.m11, -std::cos(radians(30)), 1e-12);
}

// worldToLocal undoes localToWorld for any world scales and flips.
TEST(SkeletonPoseTest, WorldToLocalIsTheInverseOfLocalToWorld) {
    auto data = read(R"({"bones": [{"name": "b"}]})");
    Skeleton skeleton(data);
    Bone& bone = *skeleton.bones[0];
    struct Case {
        const char* label;
        double x, y, rotation, scaleX, scaleY;
        bool flipX, flipY;
    };
    // No case has a scale of zero, since such a matrix has no inverse. The bone has no parent, so
    // its local values are also its world values.
    for (const Case& c :
         {Case{"unequal scales", 0, 0, 30, 2, 1, false, false}, Case{"equal scales", 5, -2, 75, 1.5, 1.5, false, false},
          Case{"flipped in x", 1, 2, -40, 0.5, 3, true, false},
          Case{"flipped in both", 1, 2, 200, 2, 0.25, true, true}}) {
        bone.x = c.x;
        bone.y = c.y;
        bone.rotation = c.rotation;
        bone.scaleX = c.scaleX;
        bone.scaleY = c.scaleY;
        bone.flipX = c.flipX;
        bone.flipY = c.flipY;
        skeleton.updateWorldTransform();
        double x = 3, y = 4;
        bone.localToWorld(x, y);
        bone.worldToLocal(x, y);
        EXPECT_NEAR(x, 3, 1e-12) << c.label;
        EXPECT_NEAR(y, 4, 1e-12) << c.label;
    }
}

TEST(SkeletonPoseTest, OneBoneIkPointsTheBoneAtTheTargetByItsMix) {
    auto data = read(R"({"bones": [{"name": "root", "rotation": 20}, {"name": "arm", "parent": "root", "rotation": 10},
                                   {"name": "target", "x": 0, "y": 10}]})");
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    Bone& arm = *skeleton.findBone("arm");
    // The solver reads the parent's world rotation, so the update above has to come first. At mix
    // 0 the result is the bone's own rotation.
    IkConstraint::apply1(arm, 0, 10, 0);
    EXPECT_DOUBLE_EQ(arm.rotationIK, arm.rotation);
    IkConstraint::apply1(arm, 0, 10, 1);
    EXPECT_NEAR(arm.rotationIK, 90 - 20, 1e-12) << "pointing up, relative to the parent";
    // The mix starts from rotation, not from the rotationIK of 70 left by the call before: 10 + 60
    // * 0.5 = 40. Repeated calls therefore do not build up.
    IkConstraint::apply1(arm, 0, 10, 0.5);
    EXPECT_NEAR(arm.rotationIK, 10 + (70 - 10) * 0.5, 1e-12);
}

// A two-bone chain from the origin (lengths 50 and 40) reaching for (60, 30): the tip lands on the
// target and the elbow lies on the side the bend direction gives.
TEST(SkeletonPoseTest, TwoBoneIkReachesTheTargetOnEitherBendSide) {
    // The target is about 67 from the origin, between 50 - 40 = 10 and 50 + 40 = 90, so the chain
    // can reach it with the elbow on either side.
    for (bool bendPositive : {true, false}) {
        auto data = read(std::string(R"({"bones": [
            {"name": "root"}, {"name": "upper", "parent": "root", "length": 50},
            {"name": "lower", "parent": "upper", "x": 50, "length": 40}, {"name": "target", "parent": "root", "x": 60, "y": 30}],
            "ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "target", "bendPositive": )") +
                         (bendPositive ? "true" : "false") + "}]}");
        Skeleton skeleton(data);
        skeleton.updateWorldTransform();
        const auto [x, y] = tip(*skeleton.findBone("lower"));
        EXPECT_NEAR(x, 60, 1e-9) << bendPositive;
        EXPECT_NEAR(y, 30, 1e-9) << bendPositive;
        const Bone& lower = *skeleton.findBone("lower");
        // The cross product of the reach (60, 30) and the elbow, which is the origin of "lower";
        // its sign tells the side.
        const double side = 60 * lower.worldY - 30 * lower.worldX;  // > 0: the elbow is left of the reach
        if (bendPositive) EXPECT_LT(side, 0) << "bending counter-clockwise puts the elbow on the right";
        else EXPECT_GT(side, 0);
        EXPECT_EQ(skeleton.findBone("upper")->rotation, 0) << "IK changes only rotationIK";
    }
}

// Under a grandparent whose world scales differ, the chain still reaches its target.
TEST(SkeletonPoseTest, TwoBoneIkUnderUnequalWorldScalesReachesTheTarget) {
    // The constraint names neither a mix nor a bend side, so this also relies on the reader's
    // default mix being full. The target has no parent, so its x and y are already world values.
    auto data = read(R"({"bones": [
        {"name": "root", "x": 5, "y": -3, "rotation": 30, "scaleX": 2, "scaleY": 1},
        {"name": "upper", "parent": "root", "x": 4, "y": 2, "rotation": 10, "length": 50},
        {"name": "lower", "parent": "upper", "x": 50, "length": 40},
        {"name": "target", "x": 40, "y": 120}],
        "ik": [{"name": "reach", "bones": ["upper", "lower"], "target": "target"}]})");
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    const auto [x, y] = tip(*skeleton.findBone("lower"));
    EXPECT_NEAR(x, 40, 1e-9);
    EXPECT_NEAR(y, 120, 1e-9);
}

TEST(SkeletonPoseTest, TwoBoneIkWithAChildOfNoLengthTurnsOnlyTheChild) {
    auto data = read(R"({"bones": [{"name": "upper", "length": 50}, {"name": "lower", "parent": "upper", "x": 50}]})");
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    Bone& upper = *skeleton.findBone("upper");
    Bone& lower = *skeleton.findBone("lower");
    // The angle is measured from the origin of "upper", where (0, 50) lies straight up at 90
    // degrees. From the origin of "lower" at (50, 0) it would be 135.
    IkConstraint::apply2(upper, lower, 0, 50, 1, 1);
    EXPECT_DOUBLE_EQ(upper.rotationIK, 0);
    EXPECT_NEAR(lower.rotationIK, 90, 1e-12) << "toward the target as seen from the parent";
}

TEST(SkeletonPoseTest, TheBoneCacheHoldsConstrainedBonesAgainAfterTheirConstraint) {
    auto plain = read(R"({"bones": [{"name": "a"}, {"name": "b", "parent": "a"}]})");
    Skeleton flat(plain);
    // With no constraints there is a single group, holding the bones in their order.
    ASSERT_EQ(flat.boneCache.size(), 1u);
    EXPECT_EQ(flat.boneCache[0], (std::vector<Bone*>{flat.bones[0].get(), flat.bones[1].get()}));

    auto data = read(R"({"bones": [{"name": "root"}, {"name": "p", "parent": "root"}, {"name": "c", "parent": "p"},
                                   {"name": "d", "parent": "c"}, {"name": "sibling", "parent": "root"}],
                         "ik": [{"name": "reach", "bones": ["p", "c"], "target": "sibling"}]})");
    Skeleton skeleton(data);
    Bone *root = skeleton.bones[0].get(), *p = skeleton.bones[1].get(), *c = skeleton.bones[2].get(),
         *d = skeleton.bones[3].get(), *sibling = skeleton.bones[4].get();
    // One constraint splits the update into two groups, one before it and one after. The second
    // group recomputes the constrained bones and their descendant d, whose world values depend on
    // the new rotationIK; root and sibling do not depend on it.
    ASSERT_EQ(skeleton.boneCache.size(), 2u);
    // The comparison covers order and repeats: p, c and d each stand twice in a row in the first
    // group, the others once.
    EXPECT_EQ(skeleton.boneCache[0], (std::vector<Bone*>{root, p, p, c, c, d, d, sibling}));
    EXPECT_EQ(skeleton.boneCache[1], (std::vector<Bone*>{p, c, d}));
}

TEST(SkeletonPoseTest, SetupPoseRestoresBonesConstraintsSlotsAndDrawOrder) {
    auto data = readFixture("full.json");
    Skeleton skeleton(data);
    Bone& hip = *skeleton.findBone("hip");
    // Each value is set to something other than its setup value, so a field that setToSetupPose
    // leaves out shows up below.
    hip.x = 1;
    hip.rotation = 5;
    hip.flipY = true;
    skeleton.ikConstraints[0]->mix = 0;
    skeleton.ikConstraints[0]->bendDirection = 1;
    Slot& body = *skeleton.findSlot("body");
    body.setColor(0, 0, 0, 0);
    body.setAttachment(nullptr);
    // Moves "body" from the front of the draw order to index 3; the last check expects it back at
    // the front.
    std::swap(skeleton.drawOrder[0], skeleton.drawOrder[3]);
    skeleton.setToSetupPose();
    EXPECT_DOUBLE_EQ(hip.x, 100);
    EXPECT_DOUBLE_EQ(hip.rotation, 30);
    // rotationIK returns to the setup rotation as well, so no earlier IK result remains in the
    // pose.
    EXPECT_DOUBLE_EQ(hip.rotationIK, 30);
    EXPECT_FALSE(hip.flipY);
    EXPECT_DOUBLE_EQ(skeleton.ikConstraints[0]->mix, 0.5);
    EXPECT_EQ(skeleton.ikConstraints[0]->bendDirection, -1);
    EXPECT_DOUBLE_EQ(body.r, 1);
    EXPECT_DOUBLE_EQ(body.a, 128 / 255.0);
    ASSERT_NE(body.attachment, nullptr);
    EXPECT_EQ(body.attachment->name, "torso");
    EXPECT_EQ(skeleton.drawOrder[0], &body);
}

TEST(SkeletonSlotsTest, AttachmentsComeFromTheSkinThenTheDefaultSkin) {
    auto data = readFixture("full.json");
    Skeleton skeleton(data);
    EXPECT_EQ(skeleton.getAttachment("body", "torso"), data->defaultSkin->getAttachment(0, "torso")) << "no skin yet";
    skeleton.setSkin(std::string("red"));
    EXPECT_EQ(skeleton.getAttachment("body", "torso"), data->skins[0]->getAttachment(0, "torso"));
    // The skin "red" has no box for this slot, so the lookup falls through to the default skin.
    EXPECT_EQ(skeleton.getAttachment("hitbox", "box"), data->defaultSkin->getAttachment(3, "box"));
    EXPECT_EQ(skeleton.getAttachment("body", "ghost"), nullptr);

    Slot& arm = *skeleton.findSlot("arm");
    skeleton.setAttachment("arm", std::string("fist"));
    EXPECT_EQ(arm.attachment, data->skins[0]->getAttachment(1, "fist"));
    skeleton.setAttachment("arm", std::string("ghost"));
    EXPECT_EQ(arm.attachment, nullptr) << "a name neither skin holds clears the slot";
    // The slot is empty after "ghost", so something has to be shown again before clearing with
    // nullopt can be seen.
    skeleton.setAttachment("arm", std::string("hand"));
    skeleton.setAttachment("arm", std::nullopt);
    EXPECT_EQ(arm.attachment, nullptr);
}

TEST(SkeletonSlotsTest, ChangingTheSkinCarriesShownAttachmentsAcross) {
    auto data = read(R"({"bones": [{"name": "root"}],
        "slots": [{"name": "a", "bone": "root", "attachment": "x"}, {"name": "b", "bone": "root", "attachment": "y"},
                  {"name": "c", "bone": "root", "attachment": "z"}],
        "skins": {"default": {"a": {"x": {"width": 1, "height": 1}}, "b": {"y": {"width": 1, "height": 1}},
                              "c": {"z": {"width": 1, "height": 1}}},
                  "one": {"a": {"x": {"width": 2, "height": 2}}, "b": {"w": {"width": 2, "height": 2}}},
                  "two": {"a": {"x": {"width": 3, "height": 3}}, "c": {"z": {"width": 3, "height": 3}}}}})");
    Skeleton skeleton(data);
    const Skin& one = *data->findSkin("one");
    const Skin& two = *data->findSkin("two");
    Slot &a = *skeleton.findSlot("a"), &b = *skeleton.findSlot("b"), &c = *skeleton.findSlot("c");

    // No skin is set yet, so each slot is matched by its setup attachment name: "one" has x for
    // slot a, but only w for slot b, which goes on showing the default skin's y.
    skeleton.setSkin(std::string("one"));
    EXPECT_EQ(a.attachment, one.getAttachment(0, "x")) << "the new skin's setup attachment";
    EXPECT_EQ(b.attachment, data->defaultSkin->getAttachment(1, "y")) << "no setup attachment in the skin: unchanged";

    // Replacing a skin treats the slots by what the old one holds. Slot a shows x from "one" and
    // gets x from "two"; slot b shows the default y while "one" holds w for it, so it is cleared;
    // "one" has nothing for slot c, which takes z from "two".
    skeleton.setSkin(std::string("two"));
    EXPECT_EQ(a.attachment, two.getAttachment(0, "x")) << "shown, and the new skin has its name";
    EXPECT_EQ(b.attachment, nullptr) << "the old skin has an entry for the slot, which it does not show";
    EXPECT_EQ(c.attachment, two.getAttachment(2, "z"));

    skeleton.setSkin(std::nullopt);
    EXPECT_EQ(skeleton.skin, nullptr);
    EXPECT_EQ(a.attachment, two.getAttachment(0, "x")) << "removing the skin changes no slot";
}

TEST(SkeletonSlotsTest, MisuseRaisesTheRuntimesMessages) {
    auto data = readFixture("full.json");
    Skeleton skeleton(data);
    struct Case {
        const char* label;
        std::function<void()> call;
        std::string message;
    };
    // The default skin cannot be chosen by name; setSkin reports it as not found like an unknown
    // one. The lambdas refer to the one skeleton above, so it has to outlive the list.
    const std::vector<Case> cases = {
        {"skin default", [&] { skeleton.setSkin(std::string("default")); }, "Skin not found = default"},
        {"unknown skin", [&] { skeleton.setSkin(std::string("blue")); }, "Skin not found = blue"},
        {"getAttachment", [&] { skeleton.getAttachment("ghost", "x"); }, "Slot not found = ghost"},
        {"setAttachment", [&] { skeleton.setAttachment("ghost", std::string("x")); }, "Slot not found = ghost"},
        {"no data", [] { Skeleton none(nullptr); }, "skeletonData cannot be nil"},
        {"bone without data", [&] { Bone bone(nullptr, &skeleton, nullptr); }, "data cannot be nil"},
        {"slot without bone", [&] { Slot slot(data->slots[0].get(), nullptr); }, "bone cannot be nil"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returned normally. It records a failure without throwing,
            // so the remaining cases still run.
            ADD_FAILURE() << c.label << ": no error";
        } catch (const qk::Error& e) {
            EXPECT_EQ(e.message(), c.message) << c.label;
        }
    }
}

TEST(SkeletonSlotsTest, AttachmentTimesRunOnTheSkeletonsClock) {
    auto data = readFixture("full.json");
    Skeleton skeleton(data);
    Slot& body = *skeleton.findSlot("body");
    // Advances the skeleton's clock to 2. The attachment was set at time 0, so its age is 2.
    skeleton.update(2);
    EXPECT_DOUBLE_EQ(body.getAttachmentTime(), 2);
    body.attachmentVertices = {1, 2};
    body.attachmentVerticesCount = 2;
    // Setting the same attachment again still restarts its time and drops the deformation count to
    // 0.
    body.setAttachment(body.attachment);
    EXPECT_DOUBLE_EQ(body.getAttachmentTime(), 0);
    EXPECT_EQ(body.attachmentVerticesCount, 0) << "the deformation is no longer in force";
    body.setAttachmentTime(0.5);
    // The slot stores the moment of attachment, not the age: 2 - 0.5 = 1.5.
    EXPECT_DOUBLE_EQ(body.attachmentTime, 1.5);
}

}  // namespace
}  // namespace bonekit
