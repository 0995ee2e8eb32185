/*
 * Loads the card skeleton through the file reader that the base fixture installs in SetUp, then
 * checks its structure, plays its animations and samples one of them at chosen times. Each test
 * reads its own copy of the data. Applying an animation changes local bone values, and
 * updateWorldTransform must follow before world positions are read.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

// The game's own card skeleton, read as the skeleton object reads it (scale 0.25).
class GameSkeletonTest : public testing_support::ResourceFilesTest {
protected:
    static std::shared_ptr<const SkeletonData> cardData() {
        SkeletonJson reader;
        reader.scale = 0.25;
        return reader.readSkeletonDataFile("assets/ScreenGame/card.json");
    }
};

TEST_F(GameSkeletonTest, TheCardSkeletonReadsWithItsSlotsSkinAndAnimations) {
    std::shared_ptr<const SkeletonData> data = cardData();
    EXPECT_EQ(data->version, "2.1.27");
    EXPECT_DOUBLE_EQ(data->width, 172);
    EXPECT_EQ(data->bones.size(), 3u);
    ASSERT_EQ(data->slots.size(), 4u);
    EXPECT_EQ(data->findSlotIndex("face"), 2);
    ASSERT_NE(data->defaultSkin, nullptr);
    EXPECT_EQ(data->animations.size(), 22u);
    // The cast gives null both for a missing attachment and for one of another type, so the
    // assertion below covers both. Index 2 is the "face" slot found above.
    const auto* face = dynamic_cast<const RegionAttachment*>(data->defaultSkin->getAttachment(2, "cards/clubs_1"));
    ASSERT_NE(face, nullptr);
    EXPECT_DOUBLE_EQ(face->width, 43);
    EXPECT_DOUBLE_EQ(face->height, 60);
}

// Every animation, looped and not, is played through its whole duration in steps of a frame; the
// pose stays finite and the non-looping tracks end.
TEST_F(GameSkeletonTest, EveryAnimationPlaysOverItsDuration) {
    std::shared_ptr<const SkeletonData> data = cardData();
    auto mixes = std::make_shared<AnimationStateData>(data);
    for (const auto& animation : data->animations) {
        for (bool loop : {false, true}) {
            // Skeleton and state are new for each run, so no pose or track carries over into the
            // next; only the mix data is shared.
            Skeleton skeleton(data);
            AnimationState state(mixes);
            int completions = 0;
            state.onComplete = [&](const TrackEntryPtr&, int, int) { ++completions; };
            state.setAnimation(0, animation.get(), loop);
            // Rounding up and adding two steps carries the track past its end: 0.3 s gives 18 + 2
            // = 20 steps, and an animation of no length still gets two.
            const int frames = static_cast<int>(std::ceil(animation->duration * 60)) + 2;
            for (int f = 0; f < frames; ++f) {
                state.update(1.0 / 60);
                state.apply(skeleton);
                skeleton.updateWorldTransform();
                for (const auto& bone : skeleton.bones) {
                    ASSERT_TRUE(std::isfinite(bone->worldX) && std::isfinite(bone->worldY) && std::isfinite(bone->m00))
                        << animation->name;
                }
                for (const auto& slot : skeleton.slots) ASSERT_TRUE(slot->a >= 0 && slot->a <= 1) << animation->name;
            }
            EXPECT_GE(completions, 1) << animation->name << (loop ? " looped" : "");
            EXPECT_EQ(state.getCurrent(0) == nullptr, !loop) << animation->name;
        }
    }
}

TEST_F(GameSkeletonTest, TheShakeOfNomoveMovesTheCardBoneByScaledOffsets) {
    std::shared_ptr<const SkeletonData> data = cardData();
    Skeleton skeleton(data);
    const Animation* nomove = data->findAnimation("nomove");
    ASSERT_NE(nomove, nullptr);
    EXPECT_DOUBLE_EQ(nomove->duration, 0.3);
    nomove->apply(skeleton, kNotApplied, 0.05, false, nullptr);
    skeleton.updateWorldTransform();
    EXPECT_DOUBLE_EQ(skeleton.findBone("card")->worldX, -3.5);
    // This reads the local x, which apply writes directly, so no second updateWorldTransform is
    // needed.
    nomove->apply(skeleton, 0.05, 0.075, false, nullptr);
    EXPECT_NEAR(skeleton.findBone("card")->x, 0, 1e-12);
}

}  // namespace
}  // namespace bonekit
