/*
 * Drives a level bar on simulated time and checks its fill position, label, queue of steps and
 * sounds. A step asked for while the bar is busy waits in the queue, and the completion of a step
 * without its own callback starts the next one. Most expectations are timings worked out from 12
 * ms a percentage point, with a small margin either side of the end. The same operations are then
 * run again through the bar's fields, as dynamic callers reach them.
 */
#include "qklibrary/QKLevelBar.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/audio/Audio.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

constexpr const char* kMaskFile = "assets/General/mask_life_bar.png";

// The mask file doubles as the picture for background and fill, so the three parts share one size
// of 208 by 32.
Value fileImage() { return Value(Table::make({{"name", kMaskFile}, {"width", 208}, {"height", 32}})); }

TablePtr levelBarStyle() {
    // Background and fill are tables with a name and a size, whereas the mask is a plain path. The
    // test for missing images depends on this difference.
    return Table::make({{"text", Value(Table::make({{"size", 12}, {"color", Value(Table::list({1, 1, 1}))}}))},
                        {"background", fileImage()},
                        {"fill", fileImage()},
                        {"mask", kMaskFile}});
}

// Calls bar:name(args ...) as the dynamic callers do: the operation read as a field of the bar.
Values callOperation(Object& bar, const char* name, Values args = {}) {
    // shared_from_this needs a bar that is already owned by a shared pointer, as the bars made by
    // these tests are.
    const Value self(bar.shared_from_this());
    const Value operation = fieldOf(self, name);
    if (!operation.isFunction()) {
        // Records the failure without leaving the test; the caller goes on with an empty result.
        ADD_FAILURE() << name << " is not a field of the bar";
        return {};
    }
    // The bar goes in front of the given arguments, as the colon call would pass it.
    args.insert(args.begin(), self);
    return operation.asFunction()(args);
}

class LevelBarTest : public EngineTest {
protected:
    // Fixes the screen at 320 by 480 with its origin at the top left, so positions do not depend
    // on the metrics of the machine.
    LevelBarTest() {
        QKGlobals::ScreenMetrics m;
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
    }

    // A travel from 0 to 100 makes the fill's x equal to the percentage, so the tests can read one
    // as the other. The default style is built anew for each call, so a change to one bar's table
    // does not reach the next.
    LevelBarPtr makeBar(TablePtr style = levelBarStyle()) {
        return QKStyle::newLevelBar(Table::make({{"style", Value(style)}, {"minX", 0}, {"maxX", 100}}));
    }
    static std::string label(const LevelBarPtr& bar) { return bar->levelTextLabel()->getProperty("text").toString(); }
    // Returns a fixed text when nothing is thrown, so a missing error shows up as a readable
    // mismatch. Exceptions of other types pass through and fail the test.
    static std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.what();
        }
        return "no error";
    }
};

// Levels are padded to two digits: 1 gives 01, while 12 stays as it is. The mask sits on the
// fill's parent, so the fill can slide beneath it.
TEST_F(LevelBarTest, ANewBarShowsLevelOneWithItsFillAtTheStartAndIdle) {
    auto bar = makeBar();
    EXPECT_EQ(label(bar), "LEVEL 01");
    EXPECT_EQ(bar->fill()->x(), 0);
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(bar->currentPercent(), 0);
    EXPECT_EQ(bar->levelString(12), "LEVEL 12");
    EXPECT_TRUE(bar->fill()->parent()->mask());
}

TEST_F(LevelBarTest, FillingRunsTwelveMillisecondsAPointOrTheGivenTimeFactor) {
    struct Case {
        const char* label;
        double timeFactor;
        double duration;
    };
    // The duration is the distance times the time factor: 50 points at 12 ms take 600 ms, and at
    // 20 ms they take 1000 ms.
    for (const Case& c : {Case{"default", 12, 600}, Case{"time factor 20", 20, 1000}}) {
        SCOPED_TRACE(c.label);
        auto bar = makeBar();
        LevelBarPercentOptions o;
        o.percent = 50;
        o.timeFactor = c.timeFactor;
        bar->setPercentComplete(o);
        EXPECT_TRUE(bar->isBusy());
        ASSERT_TRUE(bar->transitions()->transition(Value("kFillTransition")));
        // Stops 50 ms before the end. At an even pace the fill is then near 45.8 for the default
        // factor and at 47.5 for factor 20, both within the bounds below.
        run(c.duration - 50);
        EXPECT_TRUE(bar->isBusy());
        EXPECT_LT(bar->fill()->x(), 50);
        EXPECT_GT(bar->fill()->x(), 40);
        run(100);
        EXPECT_FALSE(bar->isBusy());
        EXPECT_EQ(bar->fill()->x(), 50);
    }
}

// The three steps take 600 ms (0 to 50), 360 ms (50 to 80) and 240 ms (80 to 100), so the whole
// run ends near 1200 ms. The first starts at once, which leaves two in the queue.
TEST_F(LevelBarTest, StepsMadeWhileBusyRunInOrderAndALevelUpEmptiesTheBarOnTheNextFrame) {
    auto bar = makeBar();
    int levelledUp = 0;
    bar->setPercentComplete(50);
    bar->setPercentComplete(80);
    bar->levelUp(2, Function::fromVoid([&](const Values&) { ++levelledUp; }));
    EXPECT_EQ(bar->queuedActions(), 2u);

    run(600 + 20);
    EXPECT_GT(bar->fill()->x(), 50);  // on its way to 80
    EXPECT_LT(bar->fill()->x(), 80);
    EXPECT_EQ(bar->queuedActions(), 1u);
    run(360);
    // The percentage reported is the target of the running step, not the place the fill has
    // reached.
    EXPECT_EQ(bar->currentPercent(), 100);  // the level-up has begun filling
    EXPECT_EQ(bar->queuedActions(), 0u);
    EXPECT_EQ(label(bar), "LEVEL 01");
    // About 1180 ms have passed, just short of the full bar, so the label must not have changed
    // yet.
    run(240 - 40);
    EXPECT_EQ(label(bar), "LEVEL 01");
    run(60);
    // Past 1200 ms the label, the callback and the reset of the percentage have all happened, but
    // the fill itself still needs a frame to go back.
    EXPECT_EQ(label(bar), "LEVEL 02");
    EXPECT_EQ(levelledUp, 1);
    EXPECT_EQ(bar->currentPercent(), 0);
    run(20);  // the decrease completes on the next frame
    EXPECT_EQ(bar->fill()->x(), 0);
    EXPECT_FALSE(bar->isBusy());
}

// A completion either calls the step's own callback or takes the next step from the queue, not
// both. A step with a callback therefore leaves later steps waiting even though the bar is idle.
TEST_F(LevelBarTest, AStepsOwnCallbackTakesThePlaceOfTheQueue) {
    auto bar = makeBar();
    std::vector<std::string> calls;
    bar->setPercentComplete(10);
    bar->setPercentComplete(30, Function::fromVoid([&](const Values&) { calls.push_back("callback"); }));
    bar->setPercentComplete(60);
    run(120 + 20);  // 0 -> 10 ends and starts the step with its own callback
    EXPECT_EQ(bar->queuedActions(), 1u);
    run(240 + 20);
    EXPECT_EQ(calls, std::vector<std::string>{"callback"});
    EXPECT_FALSE(bar->isBusy());
    EXPECT_EQ(bar->queuedActions(), 1u);  // waits for a completion without a callback
    EXPECT_EQ(bar->fill()->x(), 30);
    run(1000);
    EXPECT_EQ(bar->fill()->x(), 30);

    // The bar is idle, so this step runs at once, ahead of the older queued one: 30 to 40 in 120
    // ms, then 40 to 60 in 240 ms.
    bar->setPercentComplete(40);  // its completion starts the queued 60
    run(120 + 20);
    EXPECT_EQ(bar->queuedActions(), 0u);
    EXPECT_TRUE(bar->isBusy());
    run(240 + 20);
    EXPECT_EQ(bar->fill()->x(), 60);
}

// No time is run here: the move and the callback must both be finished when the call returns.
TEST_F(LevelBarTest, NotAnimatedMovesAtOnceAndCallsBackBeforeReturning) {
    auto bar = makeBar();
    bool called = false;
    LevelBarPercentOptions o;
    o.percent = 75;
    o.notAnimated = true;
    o.callback = Function::fromVoid([&](const Values&) { called = true; });
    bar->setPercentComplete(o);
    EXPECT_TRUE(called);
    EXPECT_EQ(bar->fill()->x(), 75);
    EXPECT_FALSE(bar->isBusy());
}

// Stopping ends the motion without a completion, and it is the completion that would clear the
// busy state and start the next step.
TEST_F(LevelBarTest, AStoppedBarStaysBusyWithItsQueue) {
    auto bar = makeBar();
    bar->setPercentComplete(50);
    bar->setPercentComplete(80);
    run(100);
    bar->stop();
    run(2000);
    EXPECT_TRUE(bar->isBusy());
    EXPECT_EQ(bar->queuedActions(), 1u);
    EXPECT_LT(bar->fill()->x(), 50);
}

TEST_F(LevelBarTest, PauseHoldsTheFillUntilResumed) {
    auto bar = makeBar();
    bar->setPercentComplete(50);
    // Halfway through a 600 ms fill, so 300 ms remain after the pause and the 400 ms run below is
    // enough to finish it.
    run(300);
    bar->pause();
    const double at = bar->fill()->x();
    run(1000);
    EXPECT_EQ(bar->fill()->x(), at);
    bar->resume();
    run(400);
    EXPECT_EQ(bar->fill()->x(), 50);
}

TEST_F(LevelBarTest, ABarWithoutItsImagesOrMaskRaisesNamingWhatIsMissing) {
    struct Case {
        const char* label;
        const char* field;
        const char* message;
    };
    // Only the start of each message is compared, because more text may follow the line break.
    for (const Case& c :
         {Case{"background", "background", "ERROR : QKStyle : newLevelBar - Cant find level bar background\n"},
          Case{"fill", "fill", "ERROR : QKStyle : newLevelBar - Cant find level bar fill\n"},
          Case{"mask", "mask", "ERROR : QKStyle : newLevelBar - Cant find level bar mask\n"}}) {
        SCOPED_TRACE(c.label);
        TablePtr style = levelBarStyle();
        style->set(c.field,
                   Value(Table::make({{"name", "assets/General/no_such_image.png"}, {"width", 4}, {"height", 4}})));
        // Replaces the table set just above, since the style gives its mask as a path.
        if (std::string(c.field) == "mask") style->set("mask", "assets/General/no_such_mask.png");
        const std::string error = errorOf([&] { makeBar(style); });
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    }
}

TEST_F(LevelBarTest, TheLabelAndTheTrackKeepTheirPlaceWhileTheFillSlides) {
    // The fill hides a whole width to the left of its track at 0 %: the bar, centred as one block on
    // its position, must not move with it.
    auto bar = QKStyle::newLevelBar(
        Table::make({{"style", Value(levelBarStyle())}, {"x", 160}, {"y", 240}, {"minX", -208}, {"maxX", 0}}));
    // Taken before the first move, as the reference for each later position.
    const Bounds label = bar->levelTextLabel()->contentBounds();
    const Bounds track = bar->child(2)->contentBounds();
    EXPECT_NEAR((label.xMin + track.xMax) / 2, 160, 1e-9) << "the label and the track centred on x";
    // Going back to 0 last shows that the places also hold when the fill retreats.
    for (const double percent : {50.0, 100.0, 0.0}) {
        SCOPED_TRACE(percent);
        LevelBarPercentOptions o;
        o.percent = percent;
        o.notAnimated = true;
        bar->setPercentComplete(o);
        EXPECT_EQ(bar->levelTextLabel()->contentBounds().xMin, label.xMin);
        EXPECT_EQ(bar->child(2)->contentBounds().xMin, track.xMin);
        // The fill's offset is its missing share of the 208 units: 0 at 100 %, -104 at 50 % and
        // -208 at 0 %.
        EXPECT_EQ(bar->fill()->contentBounds().xMin, track.xMin + (percent - 100) / 100 * 208);
    }
}

TEST_F(LevelBarTest, ALevelUpPlaysItsBarSoundAtItsVolumeUntilTheBarIsFull) {
    QKAudio::load();
    auto bar = makeBar();
    // A looping fill sound: it plays on until the bar stops it.
    const Value barSound(Table::make({{"file", "assets/Sounds/snd_ingame_drop_card.mp3"}, {"loops", -1}}));
    const Value levelSound(Table::make({{"file", "assets/Sounds/snd_endgame_level_clear.mp3"}}));
    LevelBarLevelUpOptions o;
    o.level = 2;
    o.barSound = barSound;
    o.barSoundVolume = Value(0.5);
    o.sound = levelSound;
    bar->levelUp(o);
    // The bar sound must already have its channel when levelUp returns, before any time has run.
    const std::vector<int> channels = QKAudio::channelsOf(barSound);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_DOUBLE_EQ(engine.audio().volume(channels[0]), 0.5);
    EXPECT_TRUE(QKAudio::channelsOf(levelSound).empty());
    // A fill from 0 to 100 takes 1200 ms, so this looks 50 ms before the end and the next check 50
    // ms after it.
    run(1200 - 50);
    EXPECT_EQ(QKAudio::getChannelsPlaying(), channels) << "the bar sound plays while the bar fills";
    run(100);
    EXPECT_EQ(label(bar), "LEVEL 02");
    EXPECT_TRUE(QKAudio::channelsOf(barSound).empty()) << "stopped when the fill reached 100";
    EXPECT_EQ(QKAudio::channelsOf(levelSound).size(), 1u) << "the level sound plays on reaching the full bar";
    // The bar lists the sound of its fill but not the level sound.
    EXPECT_EQ(bar->sounds(), std::vector<Value>{barSound});
}

TEST_F(LevelBarTest, ItsOperationsAreFieldsCalledWithTheBarFirst) {
    auto bar = makeBar();
    EXPECT_EQ(callOperation(*bar, "levelString", {Value(7)}), Values{Value("LEVEL 07")});
    std::vector<std::string> calls;
    const auto note = [&](const char* what) {
        return Value(Function::fromVoid([&calls, what](const Values&) { calls.emplace_back(what); }));
    };
    callOperation(*bar, "setPercentComplete", {Value(50)});
    // The options form carries an onStart, which is called when the step leaves the queue and
    // begins, not when it is queued.
    callOperation(*bar, "setPercentComplete", {Value(Table::make({{"percent", 80}, {"onStart", note("80 begins")}}))});
    callOperation(*bar, "levelUp", {Value(2), note("levelled up")});
    EXPECT_EQ(bar->queuedActions(), 2u);
    // The three durations in a row, plus 40 ms for the last frames, in which the fill empties
    // again.
    run(600 + 360 + 240 + 40);
    EXPECT_EQ(calls, (std::vector<std::string>{"80 begins", "levelled up"}));
    EXPECT_EQ(label(bar), "LEVEL 02");
    EXPECT_EQ(bar->fill()->x(), 0);
    EXPECT_FALSE(bar->isBusy());

    callOperation(*bar, "addCallbackToActionBuffer", {note("queued")});
    // Taking a callback also removes it, so the second call returns no values at all.
    const Values taken = callOperation(*bar, "getCallbackFromActionBuffer");
    ASSERT_EQ(taken.size(), 1u);
    taken[0].asFunction()({});
    EXPECT_EQ(calls.back(), "queued");
    EXPECT_TRUE(callOperation(*bar, "getCallbackFromActionBuffer").empty());
    callOperation(*bar, "setLevelString", {Value(12)});
    EXPECT_EQ(label(bar), "LEVEL 12");

    callOperation(*bar, "setPercentComplete", {Value(100)});
    // 300 of 1200 ms puts the fill near 25; the 100 ms after resuming add about 8 more before the
    // stop.
    run(300);
    callOperation(*bar, "pause");
    const double held = bar->fill()->x();
    run(1000);
    EXPECT_EQ(bar->fill()->x(), held);
    callOperation(*bar, "resume");
    run(100);
    callOperation(*bar, "stop");
    callOperation(*bar, "stopAllSounds");
    const double stopped = bar->fill()->x();
    EXPECT_GT(stopped, held);
    run(2000);
    EXPECT_EQ(bar->fill()->x(), stopped);
    EXPECT_TRUE(bar->isBusy());
    // The argument number leaves out the bar itself: the number 1 is the second value passed, yet
    // it is reported as #1.
    EXPECT_EQ(errorOf([&] { callOperation(*bar, "addCallbackToActionBuffer", {Value(1)}); }),
              "bad argument #1 to 'addCallbackToActionBuffer' (function expected, got number)");
}

TEST_F(LevelBarTest, TheStyleModuleMakesLevelBars) {
    const Value module = QKStyle::makeModule();
    // No travel is given here, so the module function has to manage with its own defaults; at(0)
    // throws if it returns nothing.
    const Value made =
        module["newLevelBar"].asFunction()({Value(Table::make({{"style", Value(levelBarStyle())}}))}).at(0);
    ASSERT_TRUE(made.as<LevelBar>());
    EXPECT_EQ(made.as<LevelBar>()->levelTextLabel()->getProperty("text"), Value("LEVEL 01"));
    EXPECT_EQ(made.as<LevelBar>()->getProperty("isBusy"), Value(false));
}

}  // namespace
}  // namespace qk
