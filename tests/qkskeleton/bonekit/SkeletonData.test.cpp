/*
 * Checks the lookups and defaults of the loaded setup data, apart from the reading of it. Finders
 * are run on a fixture and compared by address with the data's own lists, which shows that they
 * hand out the stored objects and not copies. Skins, slots and the name-to-enum functions are then
 * tried on small objects built by hand.
 */
#include "qkskeleton/bonekit/SkeletonData.hpp"

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

using testing_support::readFixture;

TEST(SkeletonDataTest, FindersAnswerTheFirstMatchOrNothing) {
    auto data = readFixture("full.json");
    EXPECT_EQ(data->findBone("lower"), data->bones[3].get());
    EXPECT_EQ(data->findBoneIndex("lower"), 3);
    EXPECT_EQ(data->findSlot("cloth"), data->slots[2].get());
    EXPECT_EQ(data->findSlotIndex("cloth"), 2);
    EXPECT_EQ(data->findSkin("red"), data->skins[0].get());
    EXPECT_EQ(data->findEvent("hit"), data->events[1].get());
    EXPECT_EQ(data->findAnimation("wave")->name, "wave");
    EXPECT_EQ(data->findIkConstraint("point"), data->ikConstraints[1].get());
    EXPECT_EQ(data->findIkConstraintIndex("point"), 1);

    // A missing name is an ordinary answer, null or -1, and raises no error.
    EXPECT_EQ(data->findBone("ghost"), nullptr);
    EXPECT_EQ(data->findBoneIndex("ghost"), -1);
    EXPECT_EQ(data->findSlot("ghost"), nullptr);
    EXPECT_EQ(data->findSlotIndex("ghost"), -1);
    EXPECT_EQ(data->findSkin("default"), nullptr) << "the default skin stands only in defaultSkin";
    EXPECT_EQ(data->findEvent("ghost"), nullptr);
    EXPECT_EQ(data->findAnimation("ghost"), nullptr);
    EXPECT_EQ(data->findIkConstraint("ghost"), nullptr);
}

TEST(SkeletonDataTest, TwoSlotsOfOneName) {
    auto data = SkeletonJson().readSkeletonData(
        R"({"bones": [{"name": "b"}], "slots": [{"name": "s", "bone": "b"}, {"name": "s", "bone": "b"}]})");
    // With a repeated name the two finders part ways: the object is the first slot, the index that
    // of the last. Code must not assume that slots[findSlotIndex(name)] is findSlot(name).
    EXPECT_EQ(data->findSlot("s"), data->slots[0].get());
    EXPECT_EQ(data->findSlotIndex("s"), 1);
}

TEST(SkeletonDataTest, AnEmptyDataHasItsDefaults) {
    SkeletonData data;
    EXPECT_EQ(data.version, "0");
    EXPECT_EQ(data.hash, "0");
    EXPECT_EQ(data.width, 0);
    EXPECT_EQ(data.height, 0);
    EXPECT_EQ(data.findBone("root"), nullptr);
    EXPECT_EQ(data.findSlotIndex("s"), -1);
    EXPECT_EQ(data.defaultSkin, nullptr);
}

TEST(SkinTest, EntriesAreListedUnderSlotAndName) {
    Skin skin("s");
    // The key is the pair of slot index and name, so "a" can stand under slots 1 and 2 at once.
    // The attachment's own name, "one", plays no part in the lookup.
    skin.addAttachment(1, "a", std::make_unique<RegionAttachment>("one"));
    skin.addAttachment(2, "a", std::make_unique<RegionAttachment>("two"));
    EXPECT_EQ(skin.getAttachment(1, "a")->name, "one");
    EXPECT_EQ(skin.getAttachment(2, "a")->name, "two");
    EXPECT_EQ(skin.getAttachment(3, "a"), nullptr);
    EXPECT_EQ(skin.getAttachment(1, "b"), nullptr);
    // The skin takes ownership through the unique_ptr, so a pointer fetched earlier for this key
    // should not be kept across the replacement.
    skin.addAttachment(1, "a", std::make_unique<RegionAttachment>("three"));
    EXPECT_EQ(skin.getAttachment(1, "a")->name, "three") << "a second entry replaces the first";
    EXPECT_EQ(skin.entries().size(), 2u);
}

TEST(SlotDataTest, WordsAndDefaults) {
    BoneData bone("b", nullptr);
    SlotData slot("s", &bone);
    EXPECT_EQ(slot.blendMode, BlendMode::Normal);
    EXPECT_EQ(slot.a, 1);
    // A bone may lack a parent, as the root above does, but a slot without a bone is refused on
    // construction.
    EXPECT_THROW(SlotData("s", nullptr), qk::Error);
    EXPECT_EQ(blendModeFromName("multiply"), BlendMode::Multiply);
    // Pins the numeric values of the enums, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(BlendMode::Screen), 3);
    EXPECT_EQ(attachmentTypeFromName("skinnedmesh"), AttachmentType::SkinnedMesh);
    EXPECT_EQ(static_cast<int>(AttachmentType::BoundingBox), 1);
    // An unknown word gives an empty optional, which leaves it to the caller whether that is an
    // error.
    EXPECT_EQ(attachmentTypeFromName("sprite"), std::nullopt);
}

}  // namespace
}  // namespace bonekit
