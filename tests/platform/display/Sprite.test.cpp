/*
 * Plays sprite sequences by handing them explicit times and checks the frame shown, the sheet
 * index behind it and the events sent. A small sheet and four sequences cover looping, a fixed
 * loop count, bouncing and untimed playback. Most tests go through a helper that advances the
 * fixture's sprite and turns each step into a short string. The rest check refused sequence data,
 * sequences with their own sheet, and sprites paused, removed or released while all sprites are
 * advanced together.
 */
#include "platform/display/Sprite.hpp"

#include <gtest/gtest.h>

#include "platform/Error.hpp"
#include "platform/display/ImageTestSupport.hpp"
#include "platform/display/Images.hpp"

namespace qk {
namespace {

// Six 10 x 10 frames in a row; frame 6 is a trimmed 4 x 4 one, to see sizes follow the frame.
ImageSheetPtr strip() {
    ImageSheetOptions o;
    // Sheet frames are numbered from 1 in the order they are added, so the first pass of this loop
    // makes frame 1.
    for (int i = 0; i < 5; ++i) o.frames.push_back(SheetFrame::rect(i * 10, 0, 10, 10));
    o.frames.push_back(SheetFrame::trim(50, 0, 4, 4, 3, 3, 10, 10));
    return std::make_shared<ImageSheet>(std::make_shared<Bitmap>(60, 10), o, "strip.png");
}

// The time is for one pass over the listed frames, so the first three sequences all show a frame
// for 100 ms: 400 / 4, 200 / 2 and 300 / 3. The last has no time at all. "blink" lists its frames
// backwards, which tells the position in a sequence apart from the index in the sheet.
Value sequenceData() {
    const auto seq = [](std::initializer_list<std::pair<Value, Value>> fields) { return Value(Table::make(fields)); };
    return Value(Table::list({
        seq({{"name", "walk"}, {"start", 1}, {"count", 4}, {"time", 400}}),
        seq({{"name", "blink"}, {"frames", Value(Table::list({6, 5}))}, {"time", 200}, {"loopCount", 2}}),
        seq({{"name", "bounce"},
             {"start", 1},
             {"count", 3},
             {"time", 300},
             {"loopCount", 1},
             {"loopDirection", "bounce"}}),
        seq({{"name", "step"}, {"start", 2}, {"count", 3}}),
    }));
}

class SpriteTest : public ::testing::Test {
protected:
    SpriteTest() {
        sprite = display::newSprite(nullptr, strip(), sequenceData());
        // The listener captures the fixture and reads its sprite when an event comes, by which
        // time the assignment above is done.
        sprite->addEventListener("sprite", Function::fromVoid([this](const Values& args) {
                                     const Value& e = arg(args, 0);
                                     EXPECT_EQ(e["target"].as<Sprite>(), sprite);
                                     events.push_back(e["phase"].asString());
                                 }));
    }

    // Advances to each time and records "frame/sheet index/phase" (phase "-" when none came).
    std::vector<std::string> run(std::initializer_list<double> times) {
        std::vector<std::string> out;
        for (double t : times) {
            // Cleared before each advance, so every entry shows only the events of its own step.
            // The times are points on a clock, not amounts to add.
            events.clear();
            sprite->advance(t);
            std::string phases;
            for (const auto& e : events) phases += (phases.empty() ? "" : "+") + e;
            out.push_back(std::to_string(sprite->frame()) + "/" + std::to_string(sprite->frameIndex()) + "/" +
                          (phases.empty() ? "-" : phases));
        }
        return out;
    }

    SpritePtr sprite;
    std::vector<std::string> events;
};

using Steps = std::vector<std::string>;

TEST_F(SpriteTest, StartsOnTheFirstFrameOfTheFirstSequenceNotPlaying) {
    EXPECT_EQ(sprite->sequence(), "walk");
    EXPECT_EQ(sprite->frame(), 1);
    EXPECT_EQ(sprite->numFrames(), 4);
    EXPECT_FALSE(sprite->isPlaying());
    // A sprite that is not playing ignores the passing of time and sends nothing.
    EXPECT_EQ(run({0, 1000}), (Steps{"1/1/-", "1/1/-"}));
}

TEST_F(SpriteTest, ForwardSequenceStepsByItsFrameTimeAndLoops) {
    sprite->play();
    // The first advance after play only sets the clock, so 1000 counts as zero. At 1350 three
    // frame times have gone by: the sprite jumps from frame 2 to 4 with a single "next". At 1400
    // it wraps to frame 1 and says "loop" instead.
    EXPECT_EQ(run({1000, 1099, 1100, 1350, 1399, 1400, 1500}),
              (Steps{"1/1/began", "1/1/-", "2/2/next", "4/4/next", "4/4/-", "1/1/loop", "2/2/next"}));
    EXPECT_TRUE(sprite->isPlaying());
}

TEST_F(SpriteTest, ALongFrameMovesOnByEveryFrameTimeItSpans) {
    sprite->play();
    // 10 steps of 100 ms from frame 1: two passes and two frames on, one "loop" event; the 30 ms
    // left over count towards the next step.
    EXPECT_EQ(run({0, 1030, 1099, 1100}), (Steps{"1/1/began", "3/3/loop", "3/3/-", "4/4/next"}));
}

TEST_F(SpriteTest, LoopCountEndsOnTheLastFrameAndPlayStartsOver) {
    sprite->setSequence("blink");
    EXPECT_EQ(sprite->frameIndex(), 6);
    sprite->play();
    // Two passes of 200 ms end at 400, where the last frame stays up and "ended" comes once.
    // Playing again then starts from frame 1, not from the frame left showing.
    EXPECT_EQ(run({0, 100, 200, 300, 400, 500}),
              (Steps{"1/6/began", "2/5/next", "1/6/loop", "2/5/next", "2/5/ended", "2/5/-"}));
    EXPECT_FALSE(sprite->isPlaying());
    sprite->play();
    EXPECT_EQ(run({600, 700}), (Steps{"1/6/began", "2/5/next"}));
}

TEST_F(SpriteTest, BounceGoesThereAndBackAndEndsOnTheFirstFrame) {
    sprite->setSequence("bounce");
    sprite->play();
    // Going there and back takes four steps, 1-2-3-2-1, so this lasts 400 ms although the
    // sequence's time is 300.
    EXPECT_EQ(run({0, 100, 200, 300, 400}), (Steps{"1/1/began", "2/2/next", "3/3/next", "2/2/next", "1/1/ended"}));
    EXPECT_FALSE(sprite->isPlaying());
}

TEST_F(SpriteTest, WithoutATimeEveryAdvanceIsOneFrame) {
    sprite->setSequence("step");
    sprite->play();
    // The gaps of 0.5 and 499 ms make no difference. The sequence starts at sheet frame 2, so the
    // index runs one ahead of the frame.
    EXPECT_EQ(run({0, 0.5, 1, 500}), (Steps{"1/2/began", "2/3/next", "3/4/next", "1/2/loop"}));
}

TEST_F(SpriteTest, PauseKeepsThePartOfAFrameAlreadySpent) {
    sprite->play();
    EXPECT_EQ(run({0, 150}), (Steps{"1/1/began", "2/2/next"}));
    sprite->pause();
    EXPECT_EQ(run({5000}), (Steps{"2/2/-"}));
    sprite->play();
    // At the pause frame 2 had been up for 50 of its 100 ms. The clock starts afresh at 9000, the
    // time in between is not counted, and the other 50 ms run out at 9050.
    EXPECT_EQ(run({9000, 9049, 9050}), (Steps{"2/2/began", "2/2/-", "3/3/next"}));
}

TEST_F(SpriteTest, SetFrameAndSetSequence) {
    sprite->play();
    run({0});
    // Jumping to a frame does not stop playback, unlike setSequence further down, which stops it
    // and goes back to frame 1.
    sprite->setFrame(3);
    EXPECT_EQ(sprite->frame(), 3);
    EXPECT_EQ(sprite->frameIndex(), 3);
    EXPECT_TRUE(sprite->isPlaying());
    EXPECT_EQ(run({100}), (Steps{"4/4/next"}));

    sprite->setSequence("blink");
    EXPECT_FALSE(sprite->isPlaying());
    EXPECT_EQ(sprite->frame(), 1);
    // The trimmed frame 6 shows at its own size.
    EXPECT_DOUBLE_EQ(sprite->width(), 4);
    sprite->setFrame(2);
    EXPECT_DOUBLE_EQ(sprite->width(), 10);

    // "blink" has two frames, so 0 and 3 are the nearest values outside the range 1 to 2.
    for (int bad : {0, 3}) EXPECT_THROW(sprite->setFrame(bad), Error);
    try {
        sprite->setSequence("fly");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("\"fly\""), std::string::npos);
    }
    // A refused switch leaves the sequence and the frame as they were.
    EXPECT_EQ(sprite->sequence(), "blink");
    EXPECT_EQ(sprite->getProperty("sequence"), Value("blink"));
    EXPECT_EQ(sprite->getProperty("frame"), Value(2));
    // The property can be read but not assigned; frames are changed through setFrame.
    EXPECT_THROW(sprite->setProperty("frame", 1), Error);
}

TEST_F(SpriteTest, BadSequenceDataIsRefusedWithAClearMessage) {
    const auto seq = [](std::initializer_list<std::pair<Value, Value>> fields) { return Value(Table::make(fields)); };
    struct Case {
        Value data;
        const char* says;
    };
    // The message has to point at the culprit: start 5 with count 3 asks for frames 5, 6 and 7 of
    // a six-frame sheet, so it names frame 7. A single sequence may be given without a list around
    // it, and an empty table is read as such a sequence, one without frames.
    const std::vector<Case> cases = {
        {Value(), "must be a table"},
        {seq({{"name", "a"}}), "`start` or `frames`"},
        {seq({{"name", "a"}, {"start", 1}, {"count", 0}}), "count"},
        {seq({{"name", "a"}, {"start", 5}, {"count", 3}}), "frame 7"},
        {seq({{"name", "a"}, {"frames", Value(Table::list({1, 9}))}}), "frame 9"},
        {seq({{"name", "a"}, {"start", 1.5}}), "whole number"},
        {seq({{"name", "a"}, {"start", 1}, {"loopDirection", "sideways"}}), "loopDirection"},
        {seq({{"name", "a"}, {"start", 1}, {"time", -1}}), "time"},
        {seq({{"name", "a"}, {"start", 1}, {"sheet", 3}}), "sheet"},
        {Value(Table::make()), "`start` or `frames`"},
    };
    for (const Case& c : cases) {
        try {
            display::newSprite(nullptr, strip(), c.data);
            ADD_FAILURE() << "accepted; expected " << c.says;
        } catch (const Error& e) {
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
    }
    EXPECT_THROW(display::newSprite(nullptr, nullptr, sequenceData()), Error);
}

TEST_F(SpriteTest, ASequenceMayUseASheetOfItsOwn) {
    ImageSheetOptions o;
    o.frames = {SheetFrame::rect(0, 0, 20, 30)};
    auto other = std::make_shared<ImageSheet>(std::make_shared<Bitmap>(20, 30), o, "other.png");
    auto data = Table::list({Value(Table::make({{"name", "own"}, {"start", 1}, {"sheet", Value(other)}})),
                             Value(Table::make({{"name", "base"}, {"start", 2}}))});
    auto s = display::newSprite(nullptr, strip(), Value(data));
    // A new sprite shows its first sequence, so it begins with that sequence's sheet and takes its
    // size from it.
    EXPECT_EQ(s->sheet(), other);
    EXPECT_DOUBLE_EQ(s->height(), 30);
    s->setSequence("base");
    // A sequence that names no sheet uses the one the sprite was created with.
    EXPECT_NE(s->sheet(), other);
    EXPECT_EQ(s->frameIndex(), 2);
}

TEST_F(SpriteTest, AdvanceAllMovesLivePlayingSpritesOnly) {
    auto other = display::newSprite(nullptr, strip(), sequenceData());
    auto removed = display::newSprite(nullptr, strip(), sequenceData());
    auto dropped = display::newSprite(nullptr, strip(), sequenceData());
    for (auto* s : {sprite.get(), other.get(), removed.get(), dropped.get()}) s->play();
    other->pause();
    // Sets the clock of the playing sprites at 0. Removing and releasing come after it, so the
    // advance to 100 would reach those two sprites if they were still being tracked.
    Sprite::advanceAll(0);
    removed->removeSelf();
    dropped.reset();
    Sprite::advanceAll(100);
    EXPECT_EQ(sprite->frame(), 2);
    EXPECT_EQ(other->frame(), 1);
    EXPECT_EQ(removed->frame(), 1);
    EXPECT_FALSE(removed->isPlaying());
}

TEST_F(SpriteTest, AListenerMayRemoveTheSpriteItListensTo) {
    auto s = display::newSprite(nullptr, strip(), sequenceData());
    std::weak_ptr<Sprite> weak = s;
    // The listener must hold the sprite weakly: the sprite keeps its listener, so a strong pointer
    // would form a cycle and the sprite would never be freed.
    s->addEventListener("sprite", Function::fromVoid([weak](const Values& args) {
                            if (arg(args, 0)["phase"] == Value("next")) {
                                if (auto me = weak.lock()) me->removeSelf();
                            }
                        }));
    s->play();
    Sprite::advanceAll(0);
    // This step sends "next", so the removal happens from inside advanceAll while it is still
    // dealing with this sprite.
    Sprite::advanceAll(100);
    EXPECT_TRUE(s->isFinalized());
    EXPECT_FALSE(s->isPlaying());
    s.reset();
    // Shows that neither the removal nor the advance left another owner behind; the last call
    // checks that advancing copes with the sprite being gone.
    EXPECT_TRUE(weak.expired());
    Sprite::advanceAll(200);
}

}  // namespace
}  // namespace qk
