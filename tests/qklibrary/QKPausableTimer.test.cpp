/*
 * Drives pausable timers with the engine's simulated clock and compares the times at which they
 * fire. Tests make timers through the fixture's module, move the clock with run or loop.step, and
 * read firings and ends, which the callbacks fill with the current time. A timer's remaining time
 * is counted in its own milliseconds; the module's speed at arming or resuming sets how long these
 * take on the clock.
 */
#include "qklibrary/QKPausableTimer.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Records the clock at each firing of the timers it makes.
class PausableTimerTest : public EngineTest {
protected:
    std::shared_ptr<QKPausableTimer> module = QKPausableTimer::load(loop);
    std::vector<double> firings;
    std::vector<double> ends;

    Function recorder() {
        return Function::fromVoid([this](const Values&) { firings.push_back(now()); });
    }
    TablePtr onEndOptions() {
        return Table::make({{"onEnd", Function::fromVoid([this](const Values&) { ends.push_back(now()); })}});
    }
};

TEST_F(PausableTimerTest, PausingKeepsTheTimeLeftAndTheSpeedScalesWhatIsLeft) {
    struct Case {
        const char* label;
        double speedAtResume;
        double expectedAfterResume;
    };
    // Pausing 300 into a 1000 timer leaves 700. Resumed at SLOW, these take twice as long on the
    // clock, 1400; at FAST half as long, 350.
    for (const Case& c : {Case{"normal", QKPausableTimer::NORMAL, 700}, Case{"slow", QKPausableTimer::SLOW, 1400},
                          Case{"fast", QKPausableTimer::FAST, 350}}) {
        firings.clear();
        // The cases share one module, so the speed left by the previous case must be undone before
        // the next timer is armed.
        module->speed = QKPausableTimer::NORMAL;
        auto timer = module->newTimer(1000, Value(recorder()));
        run(300);
        timer->pause();
        EXPECT_DOUBLE_EQ(timer->remainingTime(), 700) << c.label;
        run(5000);
        EXPECT_TRUE(firings.empty()) << c.label;
        module->speed = c.speedAtResume;
        const double resumedAt = now();
        timer->resume();
        run(3000);
        ASSERT_EQ(firings.size(), 1u) << c.label;
        EXPECT_NEAR(firings[0] - resumedAt, c.expectedAfterResume, 1e-6) << c.label;
    }
    module->speed = QKPausableTimer::NORMAL;
}

TEST_F(PausableTimerTest, TimeElapsedBeforeAPauseCountsAtTheSpeedItWasArmedWith) {
    module->speed = QKPausableTimer::SLOW;
    auto timer = module->newTimer(1000, Value(recorder()));  // really 2000 ms
    module->speed = QKPausableTimer::NORMAL;                 // armed already: keeps its pace
    run(500);
    timer->pause();
    // 500 clock ms at half pace use up 250 of the timer's 1000, which leaves 750. The resume takes
    // the speed then in force, NORMAL, so the firing comes at 500 + 750 = 1250.
    EXPECT_DOUBLE_EQ(timer->remainingTime(), 750);
    timer->resume();
    run(1000);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_NEAR(firings[0], 1250, 1e-6);
}

TEST_F(PausableTimerTest, IterationsContinueAfterAResumeAndEndWithOnEnd) {
    auto timer = module->newTimer(100, Value(recorder()), 3, onEndOptions());
    run(130);
    ASSERT_EQ(firings.size(), 1u);
    timer->pause();
    EXPECT_DOUBLE_EQ(timer->remainingTime(), 70);
    run(370);  // now 500
    timer->resume();
    run(1000);
    EXPECT_EQ(firings.size(), 3u);
    // The 70 left from the interrupted interval run from 500, then a full interval of 100 follows.
    // onEnd runs at the same clock time as the third firing.
    EXPECT_NEAR(firings[1], 570, 1e-6);
    EXPECT_NEAR(firings[2], 670, 1e-6);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(ends[0], 670, 1e-6);
    EXPECT_TRUE(timer->hasEnded());
}

TEST_F(PausableTimerTest, AnEndlessTimerKeepsFiringAcrossPauses) {
    auto timer = module->newTimer(100, Value(recorder()), 0);
    for (int round = 0; round < 5; ++round) {
        // Rounds fire two and three times in turn: the first stops 50 into an interval, the second
        // uses up that rest and ends exactly on a firing. Five rounds give 2 + 3 + 2 + 3 + 2 = 12.
        run(250);
        timer->pause();
        run(1000);
        timer->resume();
    }
    run(1000);
    // 2.5 intervals per round (rest carried over), then ten more.
    EXPECT_EQ(firings.size(), 22u);
    EXPECT_FALSE(timer->hasEnded());
    timer->cancel();
    run(1000);
    EXPECT_EQ(firings.size(), 22u);
}

TEST_F(PausableTimerTest, ALongFrameFiresOncePerElapsedPeriod) {
    module->newTimer(100, Value(recorder()), 0);
    loop.step(1000);
    ASSERT_EQ(firings.size(), 10u);
    // Each callback sees the clock at its own due time, 100, 200 and so on, and not at the end of
    // the 1000 ms frame.
    for (std::size_t i = 0; i < firings.size(); ++i) EXPECT_NEAR(firings[i], 100.0 * (i + 1), 1e-6);
}

TEST_F(PausableTimerTest, PauseAndResumeEdgeCases) {
    // A second pause keeps the remaining time of the first; resuming a running timer does nothing.
    auto timer = module->newTimer(1000, Value(recorder()));
    timer->resume();
    run(200);
    timer->pause();
    run(300);
    timer->pause();
    EXPECT_DOUBLE_EQ(timer->remainingTime(), 800);
    timer->resume();
    run(800);
    EXPECT_EQ(firings.size(), 1u);

    // A timer whose last iteration fired never fires again after pause and resume.
    firings.clear();
    auto done = module->newTimer(50, Value(recorder()));
    run(100);
    done->pause();
    done->resume();
    run(500);
    EXPECT_EQ(firings.size(), 1u);
}

TEST_F(PausableTimerTest, PausingAfterTheIntervalRanOutFiresAtOnceOnResume) {
    // Declared first because the callback below captures it by reference; it is assigned before
    // the clock moves.
    PausableTimerPtr second;
    // Both fall due at 100; the first to fire pauses the other before it could.
    module->newTimer(100, Value(Function::fromVoid([&](const Values&) { second->pause(); })));
    second = module->newTimer(100, Value(recorder()));
    run(100);
    EXPECT_TRUE(firings.empty());
    EXPECT_DOUBLE_EQ(second->remainingTime(), 0);
    run(400);
    second->resume();
    // A step of 1 is enough since nothing is left to wait for, and the firing carries the time of
    // the resume, 500, not 501.
    loop.step(1);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_NEAR(firings[0], 500, 1e-6);
}

TEST_F(PausableTimerTest, ACallbackThatCancelsItsTimerStopsItAndTheLastIterationStillEnds) {
    PausableTimerPtr timer;
    int calls = 0;
    timer = module->newTimer(100, Value(Function::fromVoid([&](const Values&) {
                                 ++calls;
                                 timer->cancel();
                             })),
                             5, onEndOptions());
    run(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ends.empty());

    // One iteration makes the cancelled firing also the last, so onEnd runs once. Above, the
    // cancel came at the first of five and onEnd stayed silent.
    calls = 0;
    timer = module->newTimer(100, Value(Function::fromVoid([&](const Values&) {
                                 ++calls;
                                 timer->cancel();
                             })),
                             1, onEndOptions());
    run(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ends.size(), 1u);
}

TEST_F(PausableTimerTest, TheEventCarriesTheTimersNameAndUserData) {
    Values events;
    Function keep = Function::fromVoid([&](const Values& a) { events.push_back(arg(a, 0)); });
    module->newTimer(10, Value(keep));
    auto named = module->newTimer(10, Value(keep), 1, Table::make({{"name", "deal"}, {"userData", 42}}));
    run(20);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(events[0]["name"].isNil());
    EXPECT_EQ(events[1]["name"], Value("deal"));
    EXPECT_EQ(events[1]["userData"], Value(42));
    EXPECT_EQ(events[1]["source"], Value(named));
}

TEST_F(PausableTimerTest, ATableListenerHasItsTimerEndCalled) {
    auto listener = Table::make();
    int calls = 0;
    listener->set("timerEnd", Function::fromVoid([&](const Values& a) {
                      EXPECT_EQ(arg(a, 0), Value(listener));
                      EXPECT_TRUE(arg(a, 1).isTable());
                      ++calls;
                  }));
    // timerEnd is called at each iteration, not just when the timer ends, with the listener itself
    // as first argument and the event as second.
    module->newTimer(10, Value(listener), 2);
    run(100);
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(module->newTimer(10, Value(5)), Error);
}

TEST_F(PausableTimerTest, ATimerNobodyHoldsStillFiresAndIsReleasedWhenItEnds) {
    // The returned shared pointer dies with this statement, so a weak pointer that has not expired
    // shows that something else keeps the timer alive.
    std::weak_ptr<QKPausableTimer::Timer> weak = module->newTimer(100, Value(recorder()));
    EXPECT_FALSE(weak.expired());
    run(200);
    EXPECT_EQ(firings.size(), 1u);
    EXPECT_TRUE(weak.expired());
}

TEST_F(PausableTimerTest, ModuleWidePauseResumeAndCancel) {
    auto a = module->newTimer(100, Value(recorder()));
    module->newTimer(200, Value(recorder()));  // held by nobody but its platform call
    run(50);
    module->pauseAllTimers();
    run(1000);
    EXPECT_TRUE(firings.empty());
    module->resumeAllTimers();
    run(1000);
    // The unheld timer was kept while paused and fires too.
    EXPECT_EQ(firings.size(), 2u);
    // After 50 ms the timers have 50 and 150 left; resumed at 1050 they fire at 1100 and 1200.
    EXPECT_NEAR(firings[0], 1100, 1e-6);
    EXPECT_NEAR(firings[1], 1200, 1e-6);

    firings.clear();
    module->newTimer(100, Value(recorder()), 0);
    module->cancelAllTimers();
    run(1000);
    EXPECT_TRUE(firings.empty());
}

TEST_F(PausableTimerTest, TheModuleIsTheLoopsTimerService) {
    EXPECT_EQ(&loop.timers(), module.get());
    EXPECT_EQ(QKPausableTimer::load(loop), module);
    EXPECT_EQ(QKPausableTimer::current(), module);
    Value handle = loop.performWithDelay(100, recorder());
    ASSERT_TRUE(handle.as<QKPausableTimer::Timer>());
    loop.pause(handle);
    run(500);
    loop.resume(handle);
    run(200);
    EXPECT_EQ(firings.size(), 1u);
    // Cancelling nil is accepted, so a caller need not check whether it holds a handle.
    EXPECT_NO_THROW(loop.cancel(Value()));
}

}  // namespace
}  // namespace qk
