/*
 * Exercises the timer service that takes over a loop's delayed calls. Once loaded, it turns them
 * into pausable timers and keeps them in a registry of tracked timers, which is what cancelAll
 * works on; a timer made with a false flag stays outside. The second half attaches controls to an
 * owner table, which file running and paused timers under string keys or integer indices and move
 * them between two tables. Listeners append their names to fired, so its order and length tell
 * what ran as time was moved on.
 */
#include "qklibrary/QKTimer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "KernelTestSupport.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// The service is loaded as a member, after the base class has set up the loop and before a test
// body starts, so each test already runs on the replaced timers.
class TimerTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);
    std::vector<std::string> fired;

    Value named(const std::string& name) {
        return Value(Function::fromVoid([this, name](const Values&) { fired.push_back(name); }));
    }
};

TEST_F(TimerTest, LoadingInstallsTrackedPausableTimersOverThePlatform) {
    EXPECT_EQ(&loop.timers(), timers.get());
    // Loading again for the same loop returns the existing service instead of stacking a second
    // one on top.
    EXPECT_EQ(QKTimer::load(loop), timers);
    EXPECT_EQ(QKTimer::current(), timers);
    EXPECT_EQ(QKPausableTimer::load(loop), timers->pausableModule());
    // Every delayed call through the loop is now a tracked pausable timer.
    Value handle = loop.performWithDelay(100, named("a").asFunction());
    auto timer = handle.as<QKPausableTimer::Timer>();
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isTracked());
    ASSERT_EQ(timers->timerArray().size(), 1u);
    run(200);
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
    // A timer that finished on its own has left the tracked registry.
    EXPECT_TRUE(timers->timerArray().empty());
}

// An iteration count of 0 means endless, and a false flag keeps a timer out of the registry. The
// registry keeps the order of creation, so with the untracked timers left out, the two tracked
// ones are its front and back.
TEST_F(TimerTest, CancelAllSparesUntrackedTimersAndCancelsOldestFirst) {
    auto first = timers->performWithDelay(100, named("tracked 1"));
    timers->performWithDelay(100, named("untracked"), false);
    auto second = timers->performWithDelay(100, named("tracked 2"), 3, true);
    timers->performWithDelay(100, named("untracked endless"), 0, false);
    EXPECT_FALSE(timers->timerArray().empty());
    EXPECT_EQ(timers->timerArray().front(), first);
    EXPECT_EQ(timers->timerArray().back(), second);
    timers->cancelAll();
    EXPECT_TRUE(timers->timerArray().empty());
    EXPECT_TRUE(first->hasEnded());
    // 250 ms hold two rounds of 100: at 100 both untracked timers fire, at 200 only the endless
    // one does.
    run(250);
    EXPECT_EQ(fired, (std::vector<std::string>{"untracked", "untracked endless", "untracked endless"}));
}

TEST_F(TimerTest, TheTypedFaceAndTheAppsArgumentsMakeTheSameTimers) {
    struct Case {
        const char* label;
        std::function<PausableTimerPtr(const Value& listener)> make;
        int iterations;
        bool tracked;
    };
    // In the dynamic form, the third argument is either an iteration count or, if it is a boolean,
    // the tracked flag with the count left at 1. A fraction is cut to a whole number, 2.7 to 2,
    // and NaN becomes 0.
    const std::vector<Case> cases = {
        {"typed, defaults", [&](const Value& l) { return timers->performWithDelay(100, l); }, 1, true},
        {"typed, three untracked",
         [&](const Value& l) { return timers->performWithDelay(100, l, {.iterations = 3, .tracked = false}); }, 3,
         false},
        {"dynamic, three untracked", [&](const Value& l) { return timers->performWithDelay(100, l, 3, false); }, 3,
         false},
        {"dynamic, a flag alone", [&](const Value& l) { return timers->performWithDelay(100, l, false); }, 1, false},
        {"dynamic, a fraction", [&](const Value& l) { return timers->performWithDelay(100, l, 2.7); }, 2, true},
        {"dynamic, NaN", [&](const Value& l) { return timers->performWithDelay(100, l, Value(std::nan(""))); }, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto timer = c.make(named(c.label));
        EXPECT_EQ(timer->iterations(), c.iterations);
        EXPECT_EQ(timer->isTracked(), c.tracked);
        // Time never advances in this loop; only the settings are read, and each timer is
        // cancelled before the next case.
        timer->cancel();
    }
}

TEST_F(TimerTest, CancelThroughTheServiceIgnoresNilAndLeavesTheRegistry) {
    auto timer = timers->performWithDelay(100, named("a"));
    timers->cancel(Value());
    timers->cancel(Value(timer));
    EXPECT_TRUE(timers->timerArray().empty());
    // Pausing and resuming a cancelled timer must not bring it back to life, which the empty fired
    // list confirms.
    timers->pause(Value(timer));
    timers->resume(Value(timer));
    run(500);
    EXPECT_TRUE(fired.empty());
}

// The owner is declared before the controls because members are initialised in that order and the
// controls are attached to it.
class KeyedTimerTest : public TimerTest {
protected:
    TablePtr owner = Table::make();
    std::shared_ptr<TimerControls> controls = QKTimer::addTimerControlsToTable(Value(owner));
};

TEST_F(KeyedTimerTest, AKeyNamesOneTimer) {
    EXPECT_EQ(QKTimer::addTimerControlsToTable(Value(owner)), controls);
    EXPECT_EQ(QKTimer::timerControls(Value(owner)), controls);
    controls->startTimer("deal", 100, named("old"));
    // Starting under a key in use cancels the timer already there, so only the second listener
    // runs.
    controls->startTimer("deal", 100, named("new"));
    run(500);
    EXPECT_EQ(fired, (std::vector<std::string>{"new"}));
}

// Pausing moves the entry from the running table to the paused one and keeps the time left. 300 of
// 1000 ms have passed, so 700 remain however long the pause lasts: nothing fires after 699 and the
// timer fires on the next millisecond.
TEST_F(KeyedTimerTest, PauseResumeAndStopByKey) {
    controls->startTimer("k", 1000, named("k"));
    run(300);
    controls->pauseTimer("k");
    EXPECT_TRUE(controls->timers()->get("k").isNil());
    EXPECT_FALSE(controls->pausedTimers()->get("k").isNil());
    run(2000);
    controls->resumeTimer("k");
    const double resumedAt = now();
    run(699);
    EXPECT_TRUE(fired.empty());
    run(1);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_NEAR(now() - resumedAt, 700, 1e-6);

    controls->startTimer("stopped running", 100, named("x"));
    controls->startTimer("stopped paused", 100, named("y"));
    controls->pauseTimer("stopped paused");
    controls->stopTimer("stopped running");
    controls->stopTimer("stopped paused");
    controls->stopTimer("no such key");
    // The stop above also reached the paused timer, so there is nothing left under this key to
    // resume, and an unknown key is ignored.
    controls->resumeTimer("stopped paused");
    run(500);
    EXPECT_EQ(fired.size(), 1u);
}

// Starting a timer under a key whose timer is paused replaces the paused one, so the new timer stays
// reachable by its key even after the key is resumed.
TEST_F(KeyedTimerTest, ATimerStartedOverAPausedKeyStaysReachableAfterResume) {
    controls->startTimer("k", 100, named("paused one"));
    controls->pauseTimer("k");
    controls->startTimer("k", 300, named("new one"));
    // Nothing is paused under the key any more, so this leaves the new timer in place and the stop
    // below finds it.
    controls->resumeTimer("k");
    ASSERT_TRUE(controls->timer("k"));
    controls->stopTimer("k");
    run(1000);
    EXPECT_TRUE(fired.empty());

    controls->startTimer("k", 100, named("paused again"));
    controls->pauseAllTimers();
    // Same rule with the calls that act on all timers: the newer timer drops the paused one, and
    // resuming all has nothing to put over it.
    controls->startTimer("k", 300, named("newer"));
    controls->resumeAllTimers();
    controls->stopAllTimers();
    run(1000);
    EXPECT_TRUE(fired.empty());
}

TEST_F(KeyedTimerTest, UnkeyedTimersSitAtIntegerIndicesAndStayReachable) {
    controls->startTimer(500, named("one"));
    controls->startTimer(500, named("two"));
    EXPECT_FALSE(controls->timers()->get(1).isNil());
    EXPECT_FALSE(controls->timers()->get(2).isNil());
    // Paused while another unkeyed timer takes index 1, then resumed: both are still reachable.
    controls->pauseAllTimers();
    controls->startTimer(500, named("three"));
    // Timer "three" took index 1 while "one" and "two" were paused. A resumed timer whose index is
    // taken has to move to a free one; if it overwrote the entry, the size would be below 3 and
    // stopAllTimers would miss a timer.
    controls->resumeAllTimers();
    EXPECT_EQ(controls->timers()->size(), 3u);
    controls->stopAllTimers();
    EXPECT_TRUE(controls->timers()->empty());
    EXPECT_TRUE(controls->pausedTimers()->empty());
    run(1000);
    EXPECT_TRUE(fired.empty());
}

// The last argument goes on to the delayed call, so a number sets the iterations and false leaves
// the timer out of the registry. cancelAll comes before any time has passed, so the tracked timer
// does not fire even once.
TEST_F(KeyedTimerTest, IterationsPassToTheDelayedCallAndFalseExemptsFromCancelAll) {
    controls->startTimer("tracked", 100, named("tracked"), 2);
    controls->startTimer("untracked", 100, named("untracked"), false);
    timers->cancelAll();
    run(500);
    EXPECT_EQ(fired, (std::vector<std::string>{"untracked"}));
}

TEST_F(KeyedTimerTest, TheSystemsArgumentForms) {
    // A leading string is taken as the key; without one the delay comes first and the timer is
    // unkeyed. Both fire at 100 ms in the order they were started, and the count of 2 gives the
    // unkeyed one a second call at 200.
    controls->startTimerWith(values("k", 100, named("keyed").asFunction()));
    controls->startTimerWith(values(100, named("unkeyed").asFunction(), 2));
    run(500);
    EXPECT_EQ(fired, (std::vector<std::string>{"keyed", "unkeyed", "unkeyed"}));
    // A number is refused as a key, as integer indices belong to unkeyed timers, and the controls
    // attach only to a table.
    EXPECT_THROW(controls->startTimer(Value(3), 100, named("x")), Error);
    EXPECT_THROW(QKTimer::addTimerControlsToTable(Value(3)), Error);
}

TEST_F(KeyedTimerTest, RunningTimersAreHeldWeaklyByTheirOwner) {
    controls->startTimer("k", 100, named("k"));
    run(200);
    // The finished timer is gone: nothing held it but its platform call.
    EXPECT_TRUE(controls->timers()->get("k").isNil());
}

}  // namespace
}  // namespace qk
