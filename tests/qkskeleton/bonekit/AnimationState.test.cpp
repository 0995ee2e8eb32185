/*
 * Checks how an animation state plays entries on numbered tracks: starting, queueing, crossfading,
 * looping, ending and reporting to listeners. Each frame has two halves. The update advances
 * times, ends finished entries and starts queued ones, and the apply then poses the skeleton and
 * reports events and completions. Since the animations hold the bone's x at known values, x shows
 * which of them is applied and with what weight, while a log of listener calls shows the order of
 * happenings. The mix table is shared with the state, so a test can set crossfades after the state
 * is built.
 */
#include "qkskeleton/bonekit/AnimationState.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "BonekitTestSupport.hpp"

namespace bonekit {
namespace {

// Animations that each hold the bone's x at one value: A at 10, B at 20, C at 30 (1 second each, A
// firing "e" at 0.5); L05, L2 and Z of 0.5, 2 and 0 seconds.
class AnimationStateTest : public ::testing::Test {
protected:
    // No duration is written down: the time of the last key gives it, so L05 lasts 0.5 seconds, L2
    // lasts 2 and Z lasts 0.
    std::shared_ptr<const SkeletonData> data = SkeletonJson().readSkeletonData(R"({
        "bones": [{"name": "b"}],
        "events": {"e": {"string": "half"}},
        "animations": {
            "A": {"bones": {"b": {"translate": [{"time": 0, "x": 10}, {"time": 1, "x": 10}]}},
                  "events": [{"time": 0.5, "name": "e"}]},
            "B": {"bones": {"b": {"translate": [{"time": 0, "x": 20}, {"time": 1, "x": 20}]}}},
            "C": {"bones": {"b": {"translate": [{"time": 0, "x": 30}, {"time": 1, "x": 30}]}}},
            "L05": {"bones": {"b": {"translate": [{"time": 0.5, "x": 1}]}}},
            "L2": {"bones": {"b": {"translate": [{"time": 2, "x": 1}]}}},
            "Z": {"bones": {"b": {"translate": [{"time": 0, "x": 5}]}}}}})");
    std::shared_ptr<AnimationStateData> mixes = std::make_shared<AnimationStateData>(data);
    AnimationState state{mixes};
    Skeleton skeleton{data};
    std::vector<std::string> log;

    // The order matters: the pose and the events belong to the time the update has just reached.
    void frame(double delta) {
        state.update(delta);
        state.apply(skeleton);
    }
    double x() const { return skeleton.bones[0]->x; }
    std::string name(const TrackEntryPtr& entry) const { return entry->animation->name; }

    // Logs every happening of the state, and of the entry when asked: "start A 0", "entry end B 1".
    void listenToState() {
        state.onStart = [this](const TrackEntryPtr& e, int i) {
            log.push_back("start " + name(e) + " " + std::to_string(i));
        };
        state.onEnd = [this](const TrackEntryPtr& e, int i) {
            log.push_back("end " + name(e) + " " + std::to_string(i));
        };
        state.onComplete = [this](const TrackEntryPtr& e, int i, int count) {
            log.push_back("complete " + name(e) + " " + std::to_string(i) + " " + std::to_string(count));
        };
        state.onEvent = [this](const TrackEntryPtr& e, int i, const Event& event) {
            log.push_back("event " + event.data->name + " " + name(e) + " " + std::to_string(i));
        };
    }
    // Hears only what happens after it is attached. An entry set on an empty track has already
    // started by then, so its start is not logged.
    void listenToEntry(const TrackEntryPtr& entry) {
        entry->onStart = [this](const TrackEntryPtr& e, int) { log.push_back("entry start " + name(e)); };
        entry->onEnd = [this](const TrackEntryPtr& e, int) { log.push_back("entry end " + name(e)); };
        entry->onComplete = [this](const TrackEntryPtr& e, int, int) { log.push_back("entry complete " + name(e)); };
        entry->onEvent = [this](const TrackEntryPtr& e, int, const Event& event) {
            log.push_back("entry event " + *event.stringValue);
        };
    }
};

TEST_F(AnimationStateTest, ANonLoopingEntryCompletesOnceAndEndsOnTheNextUpdate) {
    listenToState();
    state.setAnimationByName(0, "A", false);
    for (int i = 0; i < 4; ++i) frame(0.3);  // times 0.3, 0.6, 0.9, 1.2
    // The event at 0.5 fires in the step from 0.3 to 0.6, and the completion comes when 1.2 passes
    // the end at 1. The entry stays current after completing, and only the next update ends it.
    EXPECT_EQ(log, (std::vector<std::string>{"start A 0", "event e A 0", "complete A 0 1"}));
    EXPECT_NE(state.getCurrent(0), nullptr);
    log.clear();
    state.update(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"end A 0"}));
    EXPECT_EQ(state.getCurrent(0), nullptr);
    EXPECT_EQ(state.maxTrack, -1);
}

TEST_F(AnimationStateTest, LoopingEntriesCompleteWhenTheirTimeWraps) {
    struct Case {
        const char* label;
        const char* animation;
        std::vector<double> times;  // times of successive applications
        std::vector<int> counts;    // completion counts, in order
    };
    // The count is the number of whole rounds done: 1.05 seconds of a half-second loop make 2. A
    // first application reports no completion even when it starts past the end, and 0.7 to 0.8
    // stays inside the second round. For Z the counts equal the time times 60: 0.2 gives 12 and
    // 0.25 gives 15.
    for (const Case& c :
         {Case{"across the first end", "L05", {0.45, 0.55}, {1}},
          Case{"across the second end", "L05", {0.95, 1.05}, {2}},
          Case{"a fresh 2-second loop", "L2", {0.016, 0.5}, {}}, Case{"a fresh half-second loop", "L05", {0.016}, {}},
          Case{"a first frame past the end", "L05", {0.7, 0.8}, {}},
          Case{"no duration: every application after the first", "Z", {0.1, 0.2, 0.25}, {12, 15}}}) {
        AnimationState fresh(mixes);
        std::vector<int> counts;
        fresh.onComplete = [&](const TrackEntryPtr&, int, int count) { counts.push_back(count); };
        TrackEntryPtr entry = fresh.setAnimationByName(0, c.animation, true);
        for (double time : c.times) {
            // The time is set by hand and only apply is called, so a case decides exactly which
            // times follow each other.
            entry->time = time;
            fresh.apply(skeleton);
        }
        EXPECT_EQ(counts, c.counts) << c.label;
    }
}

TEST_F(AnimationStateTest, ACrossfadeAppliesTheOldAnimationAndMixesTheNewOneOnTop) {
    mixes->setMix("A", "B", 0.2);
    listenToState();
    TrackEntryPtr a = state.setAnimationByName(0, "A", true);
    a->timeScale = 0.5;  // the fade runs on the outgoing entry's clock
    frame(0.1);
    EXPECT_DOUBLE_EQ(x(), 10);
    TrackEntryPtr b = state.setAnimationByName(0, "B", true);
    EXPECT_EQ(b->previous, a);
    EXPECT_DOUBLE_EQ(b->mixDuration, 0.2);
    frame(0.2);  // 0.1 of A's time: half way
    // A is applied in full first, giving 10, and B is then mixed over it by half: 10 + (20 - 10) *
    // 0.5 = 15.
    EXPECT_NEAR(x(), 15, 1e-12);
    // 0.05 from the first frame and 0.1 from the second, because A runs at half speed. The fade
    // has therefore covered 0.1 of its 0.2.
    EXPECT_NEAR(a->time, 0.15, 1e-12);
    frame(0.2);
    EXPECT_NEAR(x(), 20, 1e-12);
    EXPECT_EQ(b->previous, nullptr) << "dropped once its weight is gone";
    // A is reported as ended when B replaces it, before the fade has run. Dropping it after the
    // fade logs nothing more.
    EXPECT_EQ(log, (std::vector<std::string>{"start A 0", "end A 0", "start B 0"}));
}

TEST_F(AnimationStateTest, ANewEntryFadesOutWhicheverOfTheTwoWeighsMore) {
    mixes->setMix("A", "B", 0.4);
    mixes->setMix("B", "C", 0.3);
    // With a fade of 0.4 from A to B, 0.1 leaves B at a quarter of its weight and 0.3 at three
    // quarters, one on each side of halfway.
    for (double fadeDone : {0.1, 0.3}) {
        AnimationState fresh(mixes);
        std::vector<std::string> ends;
        fresh.onEnd = [&](const TrackEntryPtr& e, int) { ends.push_back(name(e)); };
        TrackEntryPtr a = fresh.setAnimationByName(0, "A", true);
        TrackEntryPtr b = fresh.setAnimationByName(0, "B", true);
        fresh.update(fadeDone);
        TrackEntryPtr c = fresh.setAnimationByName(0, "C", true);
        EXPECT_EQ(ends, (std::vector<std::string>{"A", "B"})) << fadeDone;
        if (fadeDone < 0.2) EXPECT_EQ(c->previous, a) << "B less than halfway in: C fades out A";
        else EXPECT_EQ(c->previous, b) << "B halfway in or more: C fades out B";
        // B lets go of A in both cases, so fades do not pile up into a chain: C fades out a single
        // entry.
        EXPECT_EQ(b->previous, nullptr);
    }
}

TEST_F(AnimationStateTest, AMixNeverSetMeansNoCrossfade) {
    state.setAnimationByName(0, "A", true);
    frame(0.1);
    TrackEntryPtr b = state.setAnimationByName(0, "B", true);
    // A pair without a mix falls back to the default of 0, so B takes over outright and A is not
    // kept for fading.
    EXPECT_EQ(b->previous, nullptr);
    frame(0.01);
    EXPECT_DOUBLE_EQ(x(), 20);
}

TEST_F(AnimationStateTest, QueuedEntriesStartSoThatTheirCrossfadeEndsWithThePreviousEntry) {
    mixes->setMix("A", "B", 0.25);
    listenToState();
    TrackEntryPtr a = state.setAnimationByName(0, "A", false);
    listenToEntry(a);
    TrackEntryPtr b = state.addAnimationByName(0, "B", false, 0);
    listenToEntry(b);
    // The delay is measured on A's clock: its duration 1 less the mix of 0.25, plus the 0 asked
    // for. Starting there lets the fade finish just as A does.
    EXPECT_DOUBLE_EQ(b->delay, 0.75);
    // Steps of 0.125 are exact in binary, so the sixth application falls on 0.75 exactly, with no
    // rounding to shift B's start by a frame.
    for (int i = 0; i < 7; ++i) frame(0.125);  // A's applications at 0.125 ... 0.875
    EXPECT_EQ(state.getCurrent(0), b) << "started on the update after A's application at 0.75";
    EXPECT_EQ(b->previous, a);
    EXPECT_NEAR(b->time, 0, 1e-12) << "A's last application was at 0.75 exactly";
    // An entry's own listener is called before the state's for the same happening, and A's end
    // comes before B's start.
    EXPECT_EQ(log, (std::vector<std::string>{"start A 0", "entry event half", "event e A 0", "entry end A", "end A 0",
                                             "entry start B", "start B 0"}));
}

TEST_F(AnimationStateTest, AddingToAnEmptyTrackStartsAtOnceAndSettingDropsTheQueue) {
    std::vector<std::string> starts;
    state.onStart = [&](const TrackEntryPtr& e, int) { starts.push_back(name(e)); };
    // With nothing playing there is no entry to wait for, so the delay of 5 has no effect.
    TrackEntryPtr a = state.addAnimationByName(2, "A", false, 5);
    EXPECT_EQ(state.getCurrent(2), a);
    EXPECT_EQ(state.maxTrack, 2);
    state.addAnimationByName(2, "B", false, 0.5);
    state.addAnimationByName(2, "C", false);
    state.setAnimationByName(2, "Z", false);
    // Three seconds are long enough for B and C to have started had they stayed in the queue. Z,
    // which has no length, completes and ends in that time, leaving the track empty.
    for (int i = 0; i < 30; ++i) frame(0.1);
    EXPECT_EQ(starts, (std::vector<std::string>{"A", "Z"})) << "the dropped entries never start";
    EXPECT_EQ(state.getCurrent(2), nullptr);
}

TEST_F(AnimationStateTest, ClearingTracksEndsTheirEntries) {
    listenToState();
    state.setAnimationByName(0, "A", true);
    state.setAnimationByName(3, "B", true);
    state.setAnimationByName(5, "C", true);
    log.clear();
    state.clearTrack(5);
    // The highest used track is searched for downwards, past the empty track 4. Clearing that
    // empty track afterwards logs nothing.
    EXPECT_EQ(state.maxTrack, 3);
    state.clearTrack(4);
    state.clearTracks();
    // Clearing everything goes from the lowest track up.
    EXPECT_EQ(log, (std::vector<std::string>{"end C 5", "end A 0", "end B 3"}));
    EXPECT_EQ(state.maxTrack, -1);
    EXPECT_TRUE(state.tracks.empty());
}

// Listeners may change any track while the state walks them; the walk keeps its range of tracks.
TEST_F(AnimationStateTest, ListenersMaySetAnimationsWhileTheStateRuns) {
    listenToState();
    state.onComplete = [this](const TrackEntryPtr& e, int i, int) {
        log.push_back("complete " + name(e));
        // Without this guard, completions on other tracks would set the animations again.
        if (i == 0) {
            state.setAnimationByName(0, "B", false);
            state.setAnimationByName(1, "C", false);
            state.clearTrack(4);
        }
    };
    state.setAnimationByName(0, "Z", false);
    state.setAnimationByName(4, "A", false);
    log.clear();
    frame(0.1);
    // The listener's changes take effect while it runs: Z ends and B starts on its own track, C
    // starts on track 1, and A on track 4 ends before the frame is over.
    EXPECT_EQ(log, (std::vector<std::string>{"complete Z", "end Z 0", "start B 0", "start C 1", "end A 4"}));
    EXPECT_EQ(state.maxTrack, 1);
    frame(0.1);
    // Both tracks set the same x at full weight, so the higher track has the last word: 20 from B,
    // then 30 from C.
    EXPECT_DOUBLE_EQ(x(), 30) << "track 1 applies after track 0";
}

// An end listener that sets an animation on its own track: every entry ends once, the state does
// not recurse without end, and the entry being set takes the track.
TEST_F(AnimationStateTest, AnEndListenerMaySetItsOwnTrack) {
    std::vector<std::string> ends;
    state.onEnd = [&](const TrackEntryPtr& e, int i) {
        ends.push_back(name(e));
        // Runs while the track is being changed. On a replacement the entry of the outer call is
        // put in afterwards, so B wins over this Z. On a clear nothing follows, so Z remains.
        state.setAnimationByName(i, "Z", false);
    };
    state.setAnimationByName(0, "A", false);
    TrackEntryPtr b = state.setAnimationByName(0, "B", false);
    EXPECT_EQ(state.getCurrent(0), b);
    EXPECT_EQ(ends, (std::vector<std::string>{"A"}));
    ends.clear();
    state.clearTrack(0);
    EXPECT_EQ(ends, (std::vector<std::string>{"B"}));
    ASSERT_NE(state.getCurrent(0), nullptr) << "the listener's entry stays";
    EXPECT_EQ(name(state.getCurrent(0)), "Z");
}

TEST_F(AnimationStateTest, TimeScalesMultiply) {
    state.timeScale = 2;
    TrackEntryPtr a = state.setAnimationByName(0, "A", true);
    a->timeScale = 0.25;
    frame(1);
    // 1 second * 2 * 0.25 = 0.5.
    EXPECT_DOUBLE_EQ(a->time, 0.5);
}

TEST_F(AnimationStateTest, MisuseRaisesTheRuntimesMessages) {
    struct Case {
        const char* label;
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"set", [&] { state.setAnimationByName(0, "walk", false); }, "Animation not found: walk"},
        {"add", [&] { state.addAnimationByName(0, "walk", false); }, "Animation not found: walk"},
        {"no mix table", [] { AnimationState none(nullptr); }, "data cannot be nil"},
        {"no skeleton data", [] { AnimationStateData none(nullptr); }, "skeletonData cannot be nil"},
        {"negative track", [&] { state.setAnimationByName(-1, "A", false); },
         "AnimationState: track index -1 is negative"},
        {"mix not finite", [&] { mixes->setMix("A", "B", std::nan("")); },
         "AnimationStateData: the mix from A to B is not a finite number"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when a call raises nothing, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.label << ": no error";
        } catch (const qk::Error& e) {
            EXPECT_EQ(e.message(), c.message) << c.label;
        }
    }
    // Looking up an unknown name gives null instead of an error, so callers can ask before they
    // set.
    EXPECT_EQ(state.hasAnimation("walk"), nullptr);
    EXPECT_EQ(state.hasAnimation("A"), data->findAnimation("A"));
    EXPECT_DOUBLE_EQ(mixes->getMix("A", "C"), 0);
    mixes->defaultMix = 0.1;
    // The default is read at lookup, so a change reaches pairs without a mix of their own at once.
    EXPECT_DOUBLE_EQ(mixes->getMix("A", "C"), 0.1);
}

}  // namespace
}  // namespace bonekit
