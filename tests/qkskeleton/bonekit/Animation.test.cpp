/*
 * Checks how timelines turn keys into bone, slot, constraint and draw order changes, and how an
 * animation drives its timelines over loops. Most tests build a timeline by hand: they set its
 * target index and frames, apply it for a step from a last time to a time, and read the shared
 * skeleton. Value timelines look only at the current time and blend from what the skeleton holds
 * by alpha, so tests reset the pose between applications. Attachment and event timelines also
 * depend on the last time, which tells them which keys were passed.
 */
#include "qkskeleton/bonekit/Animation.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

using testing_support::readFixture;

// A skeleton of one bone "b" (setup rotation 10, position (1, 2), scale (2, 3)) with four slots and
// a mesh on slot "m", for timelines built by hand.
class TimelineTest : public ::testing::Test {
protected:
    // Slot indices follow the order of this list: s0 is 0, s1 is 1, s2 is 2 and m is 3. The mesh
    // has three points, so its deformations hold six numbers. The bone's setup values differ from
    // 0 and 1, so a timeline that ignored the setup pose would show up.
    std::shared_ptr<const SkeletonData> data = SkeletonJson().readSkeletonData(R"({
        "bones": [{"name": "b", "x": 1, "y": 2, "rotation": 10, "scaleX": 2, "scaleY": 3}],
        "ik": [{"name": "k", "bones": ["b"], "target": "b", "mix": 0.5}],
        "slots": [{"name": "s0", "bone": "b", "attachment": "x"}, {"name": "s1", "bone": "b"},
                  {"name": "s2", "bone": "b"}, {"name": "m", "bone": "b", "attachment": "mesh"}],
        "skins": {"default": {"s0": {"x": {"width": 1, "height": 1}, "y": {"width": 1, "height": 1}},
                              "m": {"mesh": {"type": "mesh", "vertices": [0, 0, 1, 0, 0, 1], "uvs": [0, 0, 1, 0, 0, 1],
                                             "triangles": [0, 1, 2]}}}},
        "events": {"e": {}}})");
    Skeleton skeleton{data};
    Bone& bone = *skeleton.bones[0];

    // The tag travels in the event's integer value, so tests can tell apart events that share the
    // same event data.
    static Event event(const EventData& data, int tag) {
        Event e(data);
        e.intValue = tag;
        return e;
    }
    // Applies the timeline directly, without an animation to reduce the times to its duration.
    std::vector<int> fired(const EventTimeline& timeline, double lastTime, double time) {
        FiredEvents events;
        timeline.apply(skeleton, lastTime, time, &events, 1);
        std::vector<int> tags;
        for (const Event* e : events) tags.push_back(e->intValue);
        return tags;
    }
};

TEST_F(TimelineTest, BezierCurvesAreSampledOnTheCurve) {
    RotateTimeline timeline(2);
    // The control points are (0.25, 0) and (0.75, 1), on a curve from (0, 0) to (1, 1).
    timeline.setCurve(0, 0.25, 0, 0.75, 1);
    for (int i = 1; i <= 9; ++i) {
        const double t = i / 10.0;
        const double x = 3 * (1 - t) * (1 - t) * t * 0.25 + 3 * (1 - t) * t * t * 0.75 + t * t * t;
        const double y = 3 * (1 - t) * t * t + t * t * t;
        // The nine samples, at t = 0.1 to 0.9, lie as x, y pairs from index 1: the first at 1 and
        // 2, the last at 17 and 18.
        EXPECT_NEAR(timeline.curves[static_cast<std::size_t>(2 * i - 1)], x, 1e-12) << i;
        EXPECT_NEAR(timeline.curves[static_cast<std::size_t>(2 * i)], y, 1e-12) << i;
    }
    EXPECT_NEAR(timeline.getCurvePercent(0, 0.5), 0.5, 1e-12);
    // Between samples the curve is read as a straight line. 0.25 lies between (0.176, 0.104) and
    // (0.279, 0.216), which gives 0.104 + 0.112 * 0.074 / 0.103 = 0.1845. The exact curve would
    // give about 0.182.
    EXPECT_NEAR(timeline.getCurvePercent(0, 0.25), 0.1845, 1e-4);
    EXPECT_NEAR(timeline.getCurvePercent(0, 1), 1, 1e-12);
    timeline.setStepped(1);
    // A stepped key stays at 0 until the next key is reached, while a linear one returns the
    // fraction it is given.
    EXPECT_EQ(timeline.getCurvePercent(1, 0.7), 0);
    timeline.setLinear(1);
    EXPECT_EQ(timeline.getCurvePercent(1, 0.7), 0.7);
}

// One translate timeline, keys (0: 0, 0) and (1: 10, 20), read at and between its keys for each
// curve kind of the first key.
TEST_F(TimelineTest, CurveTimelinesInterpolateByTheirKeysCurve) {
    struct Case {
        const char* label;
        int curve;
        double time;
        double x;  // keyed x, added to the setup x of 1
    };
    // An x of -1 in a case means that nothing may be applied. The bezier quarter is the sampled
    // 0.1845 of the way to 10.
    for (const Case& c :
         {Case{"before the first key", CurveTimeline::Linear, -0.5, -1},
          Case{"at the first key", CurveTimeline::Linear, 0, 0}, Case{"linear, halfway", CurveTimeline::Linear, 0.5, 5},
          Case{"linear, a quarter", CurveTimeline::Linear, 0.25, 2.5},
          Case{"stepped, just before the next key", CurveTimeline::Stepped, 0.999, 0},
          Case{"stepped, at the next key", CurveTimeline::Stepped, 1, 10},
          Case{"bezier, halfway", CurveTimeline::Bezier, 0.5, 5},
          Case{"bezier, a quarter", CurveTimeline::Bezier, 0.25, 1.845},
          Case{"after the last key", CurveTimeline::Bezier, 7, 10}}) {
        // A new timeline for each case keeps one case's curve from reaching the next.
        TranslateTimeline timeline(2);
        timeline.boneIndex = 0;
        timeline.setFrame(0, 0, 0, 0);
        timeline.setFrame(1, 1, 10, 20);
        if (c.curve == CurveTimeline::Stepped) timeline.setStepped(0);
        if (c.curve == CurveTimeline::Bezier) timeline.setCurve(0, 0.25, 0, 0.75, 1);
        bone.x = -1;  // marks "nothing applied"
        timeline.apply(skeleton, -1, c.time, nullptr, 1);
        // Keyed values are added to the setup position. Halfway along the linear curve the keyed
        // (5, 10) puts the bone at (6, 12). The keyed y is twice the keyed x, hence the doubled
        // value and tolerance for y below.
        EXPECT_NEAR(bone.x, c.x < 0 ? -1 : 1 + c.x, 2e-3) << c.label;
        if (c.x >= 0) {
            EXPECT_NEAR(bone.y, 2 + 2 * c.x, 4e-3) << c.label;
        }
    }
}

TEST_F(TimelineTest, RotationTakesTheShortWayRoundAndMixesByAlpha) {
    RotateTimeline timeline(2);
    timeline.boneIndex = 0;
    timeline.setFrame(0, 0, 170);
    timeline.setFrame(1, 1, -170);
    // The timeline turns the bone from its current rotation towards the target, so each
    // application needs the same starting point.
    bone.rotation = 10;
    timeline.apply(skeleton, -1, 0.5, nullptr, 1);
    // From 170 to -170 is a difference of -340, which is taken as +20. Halfway gives 170 + 10 =
    // 180, and a quarter of the way 170 + 5 = 175.
    EXPECT_NEAR(bone.rotation, 10 + 180, 1e-9) << "through 180, a 20-degree turn";
    bone.rotation = 10;
    timeline.apply(skeleton, -1, 0.25, nullptr, 1);
    EXPECT_NEAR(bone.rotation, 10 + 175, 1e-9);
    bone.rotation = 10;
    timeline.apply(skeleton, -1, 2, nullptr, 0.5);
    // The target is 10 - 170 = -160, a turn of -170 from the current 10. Half of that turn, -85,
    // leaves the bone at -75.
    EXPECT_NEAR(bone.rotation, 10 + 0.5 * (-170), 1e-9) << "setup + last angle, by half";
    bone.rotation = 10;
    timeline.apply(skeleton, -1, -0.1, nullptr, 1);
    EXPECT_EQ(bone.rotation, 10) << "before the first key nothing happens";
}

// Turns (here the keyed angle itself: setup and current rotation are both 10) are brought into
// [-180, 180] as repeated steps of 360 would bring them, and an absurd angle in a file costs no more
// than a plain one.
TEST_F(TimelineTest, RotationAmountsWrapWithoutLooping) {
    struct Case {
        const char* label;
        double angle, rotation;
    };
    // 541 - 360 = 181 is still over 180, so a second turn comes off and leaves -179. 540 stops at
    // exactly 180, because the limit itself is allowed. The NaN is a marker: for that angle only a
    // finite result is asked for.
    for (const Case& c : {Case{"540 stays at 180", 540, 10 + 180}, Case{"541 comes round to -179", 541, 10 - 179},
                          Case{"-540 stays at -180", -540, 10 - 180}, Case{"an absurd angle", 1e300, std::nan("")}}) {
        RotateTimeline timeline(1);
        timeline.boneIndex = 0;
        timeline.setFrame(0, 0, c.angle);
        bone.rotation = 10;
        timeline.apply(skeleton, -1, 1, nullptr, 1);
        if (std::isnan(c.rotation)) EXPECT_TRUE(std::isfinite(bone.rotation)) << c.label;
        else EXPECT_NEAR(bone.rotation, c.rotation, 1e-9) << c.label;
    }
}

TEST_F(TimelineTest, AOneKeyTimelineHoldsItsValueFromItsTimeOn) {
    ScaleTimeline timeline(1);
    timeline.boneIndex = 0;
    timeline.setFrame(0, 0.5, 0.5, 2);
    timeline.apply(skeleton, -1, 0.4, nullptr, 1);
    // Before the key's time the bone keeps its setup scale of 2.
    EXPECT_EQ(bone.scaleX, 2);
    timeline.apply(skeleton, -1, 0.5, nullptr, 1);
    // The setup scale (2, 3) times the keyed (0.5, 2) gives (1, 6).
    EXPECT_DOUBLE_EQ(bone.scaleX, 1) << "factors on the setup scale";
    EXPECT_DOUBLE_EQ(bone.scaleY, 6);
    timeline.apply(skeleton, -1, 100, nullptr, 1);
    EXPECT_DOUBLE_EQ(bone.scaleY, 6);
}

TEST_F(TimelineTest, ColourIsSetOutrightAtFullAlphaAndMixedBelow) {
    ColorTimeline timeline(2);
    timeline.slotIndex = 1;
    timeline.setFrame(0, 0, 1, 0, 0, 1);
    timeline.setFrame(1, 1, 0, 0, 1, 0);
    Slot& slot = *skeleton.slots[1];
    timeline.apply(skeleton, -1, 0.5, nullptr, 1);
    EXPECT_DOUBLE_EQ(slot.r, 0.5);
    EXPECT_DOUBLE_EQ(slot.b, 0.5);
    EXPECT_DOUBLE_EQ(slot.a, 0.5);
    // Back to white, since at an alpha below 1 the result depends on the colour the slot already
    // has.
    slot.setColor(1, 1, 1, 1);
    timeline.apply(skeleton, -1, 1, nullptr, 0.25);
    // A quarter of the way from white to the last key (0, 0, 1, 0): red, green and alpha lose 0.25
    // each, while blue is already 1.
    EXPECT_DOUBLE_EQ(slot.r, 0.75);
    EXPECT_DOUBLE_EQ(slot.g, 0.75);
    EXPECT_DOUBLE_EQ(slot.b, 1);
    EXPECT_DOUBLE_EQ(slot.a, 0.75);
}

TEST_F(TimelineTest, IkTimelinesMixTheMixAndSetTheBendDirection) {
    IkConstraintTimeline timeline(2);
    timeline.ikConstraintIndex = 0;
    timeline.setFrame(0, 0, 1, -1);
    timeline.setFrame(1, 1, 0, 1);
    IkConstraint& constraint = *skeleton.ikConstraints[0];
    timeline.apply(skeleton, -1, 0.5, nullptr, 1);
    EXPECT_DOUBLE_EQ(constraint.mix, 0.5);
    // Halfway between the keys the mix is interpolated from 1 to 0, but the direction has no value
    // in between, so the key last reached decides it.
    EXPECT_EQ(constraint.bendDirection, -1) << "the previous key's direction";
    timeline.apply(skeleton, -1, 1, nullptr, 0.5);
    // The mix starts from the 0.5 left by the application above, and half of the way to the keyed
    // 0 is 0.25.
    EXPECT_DOUBLE_EQ(constraint.mix, 0.25);
    EXPECT_EQ(constraint.bendDirection, 1) << "set, not mixed";
}

TEST_F(TimelineTest, AttachmentKeysShowClearAndCatchUpWhenTheLoopWraps) {
    AttachmentTimeline timeline(3);
    timeline.slotName = "s0";
    timeline.setFrame(0, 0.1, std::string("x"));
    timeline.setFrame(1, 0.5, std::nullopt);
    timeline.setFrame(2, 0.9, std::string("y"));
    Slot& slot = *skeleton.slots[0];
    // The slot is expected to point at the skin's own attachment objects, so comparing addresses
    // is enough.
    const Attachment* x = data->defaultSkin->getAttachment(0, "x");
    const Attachment* y = data->defaultSkin->getAttachment(0, "y");

    // The key at 0.5 lies inside this step. The next step, 0.6 to 0.7, contains no key.
    timeline.apply(skeleton, 0.4, 0.6, nullptr, 1);
    EXPECT_EQ(slot.attachment, nullptr) << "a key without a name clears the slot";
    timeline.apply(skeleton, 0.6, 0.7, nullptr, 1);
    EXPECT_EQ(slot.attachment, nullptr);
    // Put there by hand to show that a step without a key does not clear the slot again on behalf
    // of the key at 0.5.
    slot.setAttachment(x);
    timeline.apply(skeleton, 0.6, 0.7, nullptr, 1);
    EXPECT_EQ(slot.attachment, x) << "a key passed in an earlier step changes nothing";
    // A last time later than the time means that the loop wrapped. The key at 0.9 was not yet
    // reached at 0.85, and it would be lost if only the keys up to 0.05 were looked at.
    timeline.apply(skeleton, 0.85, 0.05, nullptr, 1);
    EXPECT_EQ(slot.attachment, y) << "the last key, still ahead when the loop wrapped";
    timeline.apply(skeleton, 0.05, 0.2, nullptr, 1);
    EXPECT_EQ(slot.attachment, x);
}

TEST_F(TimelineTest, FlipKeysSetTheBonesFlips) {
    FlipXTimeline flipX(2);
    flipX.boneIndex = 0;
    flipX.setFrame(0, 0, true);
    flipX.setFrame(1, 1, false);
    FlipYTimeline flipY(1);
    flipY.boneIndex = 0;
    flipY.setFrame(0, 0.5, true);
    // With an alpha of 0 a blended value would not move, yet both flips are set, since a flip is
    // on or off.
    flipX.apply(skeleton, -1, 0.5, nullptr, 0);
    flipY.apply(skeleton, -1, 0.5, nullptr, 0);
    EXPECT_TRUE(bone.flipX) << "alpha is ignored";
    EXPECT_TRUE(bone.flipY);
    // The step from 0.5 to 1.2 passes the key at 1, which turns the flip off again.
    flipX.apply(skeleton, 0.5, 1.2, nullptr, 1);
    EXPECT_FALSE(bone.flipX);
}

TEST_F(TimelineTest, DrawOrderKeysReorderAndAKeyWithoutAnOrderRestoresTheSetup) {
    DrawOrderTimeline timeline(2);
    // Each number is a setup slot index, and its place in the list is the place in the draw order,
    // so this key reverses the four slots.
    timeline.setFrame(0, 0, std::vector<int>{3, 2, 1, 0});
    timeline.setFrame(1, 1, std::nullopt);
    timeline.apply(skeleton, -1, 0.5, nullptr, 1);
    EXPECT_EQ(skeleton.drawOrder, (std::vector<Slot*>{skeleton.slots[3].get(), skeleton.slots[2].get(),
                                                      skeleton.slots[1].get(), skeleton.slots[0].get()}));
    timeline.apply(skeleton, -1, 1, nullptr, 1);
    EXPECT_EQ(skeleton.drawOrder[0], skeleton.slots[0].get());
    EXPECT_EQ(skeleton.drawOrder[3], skeleton.slots[3].get());
}

TEST_F(TimelineTest, DeformationWritesTheSlotsVerticesForItsOwnAttachmentOnly) {
    // The mesh that slot m shows from the setup pose, which is what lets the timeline act on the
    // slot.
    const Attachment* mesh = data->defaultSkin->getAttachment(3, "mesh");
    FfdTimeline timeline(2);
    timeline.slotIndex = 3;
    timeline.attachment = mesh;
    timeline.setFrame(0, 0, {0, 0, 1, 0, 0, 1});
    timeline.setFrame(1, 1, {2, 2, 3, 2, 2, 3});
    Slot& slot = *skeleton.slots[3];
    timeline.apply(skeleton, -1, 0.5, nullptr, 0.5);
    // Halfway between the keys each number has grown by 1. The slot had no deformed vertices to
    // blend from, so the alpha of 0.5 is not used.
    EXPECT_EQ(slot.attachmentVertices, (std::vector<double>{1, 1, 2, 1, 1, 2})) << "new values take alpha 1";
    EXPECT_EQ(slot.attachmentVerticesCount, 6);
    timeline.apply(skeleton, -1, 1, nullptr, 0.5);
    // Now there are vertices to blend from: half of the way from 1 to 2 is 1.5, and from 2 to 3 is
    // 2.5.
    EXPECT_EQ(slot.attachmentVertices, (std::vector<double>{1.5, 1.5, 2.5, 1.5, 1.5, 2.5}));
    // Changing the attachment also drops the deformed vertices, and the timeline then leaves the
    // count at 0 because its mesh is no longer shown.
    slot.setAttachment(nullptr);
    timeline.apply(skeleton, -1, 0, nullptr, 1);
    EXPECT_EQ(slot.attachmentVerticesCount, 0) << "another attachment is not deformed";
}

// Keys at 0.2 (tag 1) and 0.8 (tags 2 and 3), in an animation of 1 second.
TEST_F(TimelineTest, EventsFireOnceEachOverLoopWraps) {
    const EventData& e = *data->findEvent("e");
    EventTimeline timeline(3);
    timeline.setFrame(0, 0.2, event(e, 1));
    timeline.setFrame(1, 0.8, event(e, 2));
    timeline.setFrame(2, 0.8, event(e, 3));
    std::vector<std::unique_ptr<Timeline>> timelines;
    auto* keyed = new EventTimeline(timeline);
    // The animation takes ownership through this list. The raw pointer stays usable as long as the
    // animation lives, which here is to the end of the test.
    timelines.emplace_back(keyed);
    Animation animation("a", std::move(timelines), 1);
    auto fire = [&](double lastTime, double time, bool loop) {
        FiredEvents events;
        animation.apply(skeleton, lastTime, time, loop, &events);
        std::vector<int> tags;
        for (const Event* ev : events) tags.push_back(ev->intValue);
        return tags;
    };
    struct Case {
        const char* label;
        double lastTime, time;
        bool loop;
        std::vector<int> tags;
    };
    // A step fires keys after its last time, up to and including its time. From 0.7 to 1.3 the
    // time is reduced to 0.3, so the rest of the old round fires first (2, 3) and then the new
    // round up to 0.3 (1). A last time of -0.5 is reduced to 0.5, and 0.5 to 0.1 is again a wrap,
    // which fires 2 and 3.
    for (const Case& c :
         {Case{"wrap past the first key", 0.9, 1.3, true, {1}}, Case{"wrap past both keys", 0.7, 1.3, true, {2, 3, 1}},
          Case{"wrap past none", 0.9, 1.1, true, {}},
          Case{"one key time fires all its events", 0.5, 0.8, false, {2, 3}},
          Case{"from the very start", kNotApplied, 0.2, false, {1}},
          Case{"first application of a loop", kNotApplied, 0.016, true, {}},
          Case{"first application far into a loop", kNotApplied, 3.25, true, {1}},
          Case{"a negative time is reduced like any other", -0.5, 0.1, true, {2, 3}},
          Case{"past the last key", 0.9, 0.95, false, {}}}) {
        EXPECT_EQ(fire(c.lastTime, c.time, c.loop), c.tags) << c.label;
    }
    EXPECT_EQ(fired(*keyed, 0, 1), (std::vector<int>{1, 2, 3}));
    keyed->apply(skeleton, 0, 1, nullptr, 1);  // nothing to fire into: no effect, no fault
}

// The first application of a looping animation longer than a second fires only what is keyed in
// [0, time], whatever its duration.
TEST_F(TimelineTest, AFirstApplicationIsNotALoopWrap) {
    const EventData& e = *data->findEvent("e");
    // Were kNotApplied reduced like an ordinary time, it would land inside the duration and could
    // pass for a last time before a wrap, firing keys that were never reached, such as the one at
    // 1.5.
    for (double duration : {0.5, 2.0, 3.0}) {
        std::vector<std::unique_ptr<Timeline>> timelines;
        auto keyed = std::make_unique<EventTimeline>(3);
        keyed->setFrame(0, 0, event(e, 1));
        keyed->setFrame(1, 0.4, event(e, 2));
        keyed->setFrame(2, 1.5, event(e, 3));
        timelines.push_back(std::move(keyed));
        Animation animation("a", std::move(timelines), duration);
        FiredEvents events;
        animation.apply(skeleton, kNotApplied, 0.016, true, &events);
        ASSERT_EQ(events.size(), 1u) << duration;
        EXPECT_EQ(events[0]->intValue, 1) << duration;
    }
}

TEST(AnimationLoopTimeTest, TheRemainderTakesTheSignOfTheDivisor) {
    struct Case {
        double time, duration, remainder;
    };
    // Negative times count back from the end: -0.25 by 1 gives 0.75. For -1e-20 adding the
    // duration rounds to exactly 1, which lies outside the allowed range, so the answer has to be
    // 0.
    for (const Case& c : {Case{1.25, 1, 0.25}, Case{-1, 2, 1}, Case{-0.25, 1, 0.75}, Case{-3, 1.5, 0}, Case{0, 2, 0},
                          Case{2, 2, 0}, Case{-1e-20, 1, 0}}) {
        const double r = loopTime(c.time, c.duration);
        EXPECT_NEAR(r, c.remainder, 1e-12) << c.time << " by " << c.duration;
        EXPECT_TRUE(r >= 0 && r < c.duration) << c.time << " by " << c.duration;
    }
}

TEST(AnimationTest, AnAnimationOfNoDurationIsNotReduced) {
    auto data = SkeletonJson().readSkeletonData(R"({"bones": [{"name": "b"}]})");
    Skeleton skeleton(data);
    std::vector<std::unique_ptr<Timeline>> timelines;
    auto translate = std::make_unique<TranslateTimeline>(2);
    translate->boneIndex = 0;
    translate->setFrame(0, 0, 0, 0);
    translate->setFrame(1, 4, 8, 0);
    timelines.push_back(std::move(translate));
    Animation animation("a", std::move(timelines), 0);
    animation.apply(skeleton, 0, 3, true, nullptr);
    // Time 3 is used as it stands, even with looping on, since there is no duration to divide by:
    // 8 * 3 / 4 = 6.
    EXPECT_DOUBLE_EQ(skeleton.bones[0]->x, 6);
}

TEST(AnimationTest, AnimationsFromAFileApplyEveryTimeline) {
    auto data = readFixture("full.json");
    Skeleton skeleton(data);
    const Animation& walk = *data->findAnimation("walk");
    FiredEvents events;
    walk.apply(skeleton, kNotApplied, 0.75, false, &events);
    const Bone& hip = *skeleton.findBone("hip");
    // The keyed angle is 170 + 15 = 185. A turn of 185 is over 180 and becomes -175, so the hip
    // ends at 30 - 175 = -145.
    EXPECT_NEAR(hip.rotation, 30 + 170 + 20 * 0.75 - 360, 1e-9);
    EXPECT_DOUBLE_EQ(hip.x, 108);
    EXPECT_DOUBLE_EQ(hip.scaleX, 0);
    EXPECT_DOUBLE_EQ(hip.scaleY, 1);
    EXPECT_TRUE(hip.flipX);
    EXPECT_TRUE(hip.flipY);
    EXPECT_EQ(skeleton.drawOrder[1]->data->name, "cloth");
    EXPECT_EQ(events.size(), 3u);
    EXPECT_DOUBLE_EQ(skeleton.findSlot("body")->r, 0.25);
    // Carries on from the last time applied above. The null list means that this step's events are
    // not collected.
    walk.mix(skeleton, 0.75, 1.25, false, nullptr, 1);
    EXPECT_DOUBLE_EQ(skeleton.findSlot("body")->r, 0) << "stepped until the next key";
    EXPECT_DOUBLE_EQ(skeleton.ikConstraints[0]->mix, 0.25);
    EXPECT_EQ(skeleton.ikConstraints[0]->bendDirection, -1);
}

}  // namespace
}  // namespace bonekit
