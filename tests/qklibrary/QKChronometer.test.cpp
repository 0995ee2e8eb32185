#include "qklibrary/QKChronometer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/text/Format.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class ChronometerTest : public EngineTest {
protected:
    struct Post {
        std::string phase;
        double time;
        Value elapsedTime;
        Value target;
    };
    std::vector<Post> posts;
    Function listener = Function::fromVoid([this](const Values& a) {
        const Value& e = arg(a, 0);
        posts.push_back({e["phase"].asString(), e["time"].asNumber(), e["elapsedTime"], e["target"]});
    });

    void SetUp() override { runtime.addEventListener(kChronometerEvent, listener); }
};

TEST_F(ChronometerTest, NewFillsTheOptionsAndPostsOnce) {
    auto options = Table::make({{"tick", 10}});
    auto chronometer = QKChronometer::new_(options);
    EXPECT_EQ(options->get("countdown"), Value(false));
    EXPECT_EQ(options->get("initialTime"), Value(0));
    EXPECT_TRUE(std::isinf(options->get("maxTime").asNumber()));
    EXPECT_TRUE(chronometer->isStopped());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].phase, "timeChanged");
    EXPECT_EQ(posts[0].target, Value(chronometer));
    EXPECT_EQ(posts[0].elapsedTime, Value(0));
}

TEST_F(ChronometerTest, StartedAndPausedAtOnceThenResumedCountsOnlyFromTheResume) {
    auto chronometer = QKChronometer::new_(Table::make({{"tick", 10}}));
    chronometer->start();
    chronometer->pause();
    run(5000);
    chronometer->resume();
    EXPECT_NEAR(chronometer->time(), 0, 1e-9);
    run(1000);
    EXPECT_NEAR(chronometer->time(), 1, 0.011);
    EXPECT_GE(chronometer->tickCount(), 99);
    // A pause brings the time up to date; time spent paused is never counted.
    chronometer->pause();
    const double atPause = chronometer->time();
    run(3000);
    chronometer->resume();
    run(500);
    EXPECT_NEAR(chronometer->time(), atPause + 0.5, 0.011);
}

TEST_F(ChronometerTest, ACountdownReachesItsMinimumAndKeepsPostingTimeUp) {
    auto chronometer =
        QKChronometer::new_(Table::make({{"tick", 1000}, {"countdown", true}, {"initialTime", 3}, {"minTime", 0}}));
    posts.clear();
    chronometer->start();
    run(5000);
    ASSERT_EQ(posts.size(), 5u);
    EXPECT_EQ(posts[0].phase, "timeChanged");
    EXPECT_NEAR(posts[0].time, 2, 1e-9);
    EXPECT_NEAR(posts[1].time, 1, 1e-9);
    for (std::size_t i = 2; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].phase, "timeUp") << i;
        EXPECT_EQ(posts[i].time, 0) << i;
        EXPECT_TRUE(posts[i].elapsedTime.isNil());
    }
    EXPECT_FALSE(chronometer->isStopped());

    posts.clear();
    QKChronometer::new_(Table::make({{"countdown", true}, {"initialTime", 0}, {"minTime", 0}}));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].phase, "timeUp");
}

TEST_F(ChronometerTest, UpwardsToAMaximum) {
    auto chronometer = QKChronometer::new_(Table::make({{"maxTime", 2}}));
    posts.clear();
    chronometer->start();
    run(3000);
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].phase, "timeChanged");
    EXPECT_EQ(posts[1].phase, "timeUp");
    EXPECT_EQ(posts[2].phase, "timeUp");
    EXPECT_EQ(chronometer->time(), 2);
}

TEST_F(ChronometerTest, IncrementsCountInTheElapsedTimeBothWays) {
    auto chronometer = QKChronometer::new_(Table::make({{"initialTime", 10}, {"minTime", -100}}));
    chronometer->incrementTime(-3);
    chronometer->incrementTime(3);
    EXPECT_EQ(chronometer->time(), 10);
    EXPECT_EQ(chronometer->elapsedTime(), 6);
    chronometer->decreaseTime(2);
    EXPECT_EQ(chronometer->time(), 8);
    chronometer->setTime(-500);
    EXPECT_EQ(chronometer->time(), -100);
}

TEST_F(ChronometerTest, PauseWhenStoppedAndResumeWhenRunningDoNothing) {
    auto chronometer = QKChronometer::new_(Table::make({{"tick", 100}}));
    chronometer->pause();
    EXPECT_FALSE(chronometer->isPaused());
    chronometer->start();
    run(250);
    const int ticks = chronometer->tickCount();
    chronometer->resume();
    run(100);
    EXPECT_EQ(chronometer->tickCount(), ticks + 1);
    chronometer->stop();
    run(1000);
    EXPECT_EQ(chronometer->tickCount(), ticks + 1);
    // The first tick after a start also counts the time spent stopped.
    chronometer->reset();
    run(2000);
    chronometer->start();
    run(100);
    EXPECT_NEAR(chronometer->time(), 2.1, 1e-9);
}

TEST_F(ChronometerTest, AChronometerNobodyHoldsTakesItsTimerWithIt) {
    std::weak_ptr<QKChronometer> weak;
    {
        auto chronometer = QKChronometer::new_(Table::make({{"tick", 10}}));
        chronometer->start();
        weak = chronometer;
        posts.clear();  // the posts hold the chronometer as their target
    }
    EXPECT_TRUE(weak.expired());
    run(100);
    EXPECT_TRUE(posts.empty());
    EXPECT_EQ(loop.activeCallCount(), 0u);
}

// Lets `ms` pass as the window does: the frames before the one in which the loop must wake go by in
// one skip (calls that may fire late fire in it), and the others are stepped where they have work.
// The frames are those runFor would step, their ends added up the same way.
void runLikeTheWindow(Loop& loop, double ms) {
    const double target = loop.now() + ms;
    const auto frameAfter = [&](double end) {
        const double left = target - end;
        return end + (left <= Loop::kFrameMs * (1 + 1e-9) ? left : Loop::kFrameMs);
    };
    while (loop.now() < target) {
        const double wake = loop.nextWakeTime();
        double end = loop.now();
        while (end < target && frameAfter(end) + Loop::kDueTolerance < wake) end = frameAfter(end);
        if (end > loop.now() && loop.skip(end - loop.now())) continue;
        const double elapsed = frameAfter(loop.now()) - loop.now();
        if (!loop.skip(elapsed)) loop.step(elapsed);
    }
}

// A chronometer whose time is shown in a unit, run through a script on every frame or like the
// window. A listener notes every event with the clock (relative to the start); a display (a frame
// hook that wants a frame when what it shows is out of date) notes, in each frame that is stepped,
// what it shows of the time in the unit. Reads between the script's stretches go to the same log.
struct ShownUnitRun {
    std::vector<std::string> log;
    std::uint64_t frames = 0;
};

ShownUnitRun runShownUnit(Loop& loop, Runtime& runtime, const TablePtr& options, double unit, bool likeTheWindow) {
    ShownUnitRun out;
    const auto runFor = [&](double ms) {
        if (likeTheWindow) runLikeTheWindow(loop, ms);
        else loop.runFor(ms);
    };
    const double start = loop.now();
    // Nine digits: the two runs start at different clock times, whose roundings differ further down.
    const auto number = [](const Value& v) { return v.isNumber() ? formatArgs("%.9g", v) : v.toString(); };
    const auto stamp = [&] { return " @" + number(Value(loop.now() - start)); };
    const auto events = Function::fromVoid([&](const Values& a) {
        const Value& e = arg(a, 0);
        out.log.push_back(e["phase"].asString() + " " + number(e["time"]) + " ticks " + number(e["tickCount"]) +
                          " elapsed " + number(e["elapsedTime"]) + stamp());
    });
    runtime.addEventListener(kChronometerEvent, events);
    const auto chronometer = QKChronometer::new_(options);
    chronometer->setShownUnit(unit);
    const auto shownNow = [&] { return number(Value(std::floor(chronometer->time() / unit))); };
    std::string shown = shownNow();
    const Loop::FrameHookId display = loop.addFrameHook(
        [&] {
            const std::string now = shownNow();
            if (now != shown) out.log.push_back("shows " + now + stamp());
            shown = now;
        },
        [&] { return shownNow() != shown; });
    const auto read = [&](const char* what) {
        out.log.push_back(std::string(what) + " " + number(Value(chronometer->time())) + " ticks " +
                          number(Value(chronometer->tickCount())) + stamp());
    };
    const std::uint64_t first = loop.frame();
    chronometer->start();
    // The frames begin off the ticks' phase, and the times stay off the units' edges (see the
    // cases): the two runs start at different clock times, whose roundings must not decide in
    // which frame a tick falls or on which side of an edge a time lands.
    loop.step(5.123);
    runFor(2500);
    read("before pause");
    chronometer->pause();
    runFor(1000);
    chronometer->resume();
    runFor(1500);
    read("before set");
    chronometer->setTime(chronometer->isCountdown() ? 3.2543 : 7.7543);
    runFor(1200);
    chronometer->incrementTime(chronometer->isCountdown() ? -0.5 : 0.5);
    runFor(4000);
    read("at the end");
    chronometer->stop();
    runFor(1000);
    out.frames = loop.frame() - first;
    loop.removeFrameHook(display);
    runtime.removeEventListener(kChronometerEvent, events);
    return out;
}

TEST_F(ChronometerTest, TicksWithinTheShownUnitNeedNoFramesAndChangeNothingElse) {
    struct Case {
        const char* label;
        std::function<TablePtr()> options;  // a table for each run: new fills in the defaults
        double unit;
    };
    const Case cases[] = {
        {"up in 10 ms ticks, whole seconds",
         [] {
             return Table::make({{"tick", 10}, {"initialTime", 0.0043}});
         },
         1},
        {"up in 30 ms ticks, tenths",
         [] {
             return Table::make({{"tick", 30}, {"initialTime", 0.0043}});
         },
         0.1},
        {"down in 10 ms ticks to a bound",
         [] {
             return Table::make({{"tick", 10}, {"countdown", true}, {"initialTime", 6.0043}});
         },
         1},
        {"up to a bound between whole seconds",
         [] {
             return Table::make({{"tick", 10}, {"initialTime", 0.0043}, {"maxTime", 9.37}});
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ShownUnitRun every = runShownUnit(loop, runtime, c.options(), c.unit, false);
        const ShownUnitRun asNeeded = runShownUnit(loop, runtime, c.options(), c.unit, true);
        // The first line that differs, with the one before it, says more than the two whole logs.
        const auto [a, b] = std::mismatch(asNeeded.log.begin(), asNeeded.log.end(), every.log.begin(), every.log.end());
        if (a != asNeeded.log.end() || b != every.log.end()) {
            const auto at = a - asNeeded.log.begin();
            ADD_FAILURE() << "the logs part at line " << at << " after \""
                          << (at > 0 ? asNeeded.log[at - 1] : std::string()) << "\": as needed \""
                          << (a != asNeeded.log.end() ? *a : std::string("(end)")) << "\", every frame \""
                          << (b != every.log.end() ? *b : std::string("(end)")) << "\"";
        }
        EXPECT_GT(every.log.size(), 300u) << "the ticks were heard";
        EXPECT_EQ(every.frames, 673u);
        // A few frames per change of what shows (the ticks on both sides of the edge, and the
        // frame after a resume, whose first tick re-arms the regular schedule), and one per "timeUp" (posted at every
        // tick once the time is at its bound): not one per tick.
        const auto starting = [&](const char* text) {
            return std::count_if(every.log.begin(), every.log.end(),
                                 [&](const std::string& line) { return line.rfind(text, 0) == 0; });
        };
        EXPECT_LE(asNeeded.frames, static_cast<std::uint64_t>(3 * starting("shows ") + starting("timeUp") + 4));
    }
}

}  // namespace
}  // namespace qk
