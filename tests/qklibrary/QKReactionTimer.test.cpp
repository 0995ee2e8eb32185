/*
 * Drives a reaction timer through start, pause, resume, stop and reset on the engine's clock,
 * which the tests advance with run. The fixture registers a listener before the test body starts,
 * and it appends the phase of each posted event to a shared list. Comparing that whole list checks
 * the number and the order of the events at once.
 */
#include "qklibrary/QKReactionTimer.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class ReactionTimerTest : public EngineTest {
protected:
    std::vector<std::string> phases;
    Function listener =
        Function::fromVoid([this](const Values& a) { phases.push_back(arg(a, 0)["phase"].asString()); });
    void SetUp() override { runtime.addEventListener(kReactionTimerEvent, listener); }
};

TEST_F(ReactionTimerTest, TheReactionTimeRunsFromTheGoalToTheStop) {
    struct Case {
        double stopAfter;
        double expected;
        std::vector<std::string> phases;
    };
    // With the goal at 2000, a stop at 2300 gives 300. A stop at 1500 comes before the goal, so
    // the result is negative, -500, and no goal event is posted.
    for (const Case& c : {Case{2300, 300, {"start", "goal", "stop"}}, Case{1500, -500, {"start", "stop"}}}) {
        phases.clear();
        auto timer = QKReactionTimer::new_(Table::make({{"timegoal", 2000}}));
        EXPECT_TRUE(phases.empty());  // a reset posts nothing
        timer->start();
        run(c.stopAfter);
        timer->stop();
        EXPECT_NEAR(timer->reactionTime(), c.expected, 1e-6);
        EXPECT_EQ(phases, c.phases);
        EXPECT_EQ(timer->state(), Value("kReactionTimerStateStoped"));
    }
}

TEST_F(ReactionTimerTest, APauseBeforeTheGoalDelaysItAndIsNotCounted) {
    auto timer = QKReactionTimer::new_(Table::make({{"timegoal", 2000}}));
    timer->start();
    run(500);
    timer->pause();
    EXPECT_EQ(timer->state(), Value("kReactionTimerStateStartedPaused"));
    run(1000);
    timer->resume();
    // 500 had run before the pause, so 1500 of the 2000 are left after the resume: 1499 falls one
    // short and the next 1 reaches the goal.
    run(1499);
    EXPECT_EQ(phases, (std::vector<std::string>{"start"}));
    run(1);
    EXPECT_EQ(phases, (std::vector<std::string>{"start", "goal"}));
    run(250);
    timer->stop();
    EXPECT_NEAR(timer->reactionTime(), 250, 1e-6);
    EXPECT_NEAR(timer->pausedTime(), 1000, 1e-6);
}

TEST_F(ReactionTimerTest, WithoutAStopItStopsItselfAfterTheTimeout) {
    auto timer = QKReactionTimer::new_(Table::make({{"timegoal", 100}, {"timeout", 800}}));
    timer->start();
    // The timeout counts from the goal, not from the start: 100 + 800 puts the automatic stop at
    // 900, well within this run, and the reaction time equals the timeout.
    run(2000);
    EXPECT_EQ(phases, (std::vector<std::string>{"start", "goal", "stop"}));
    EXPECT_NEAR(timer->reactionTime(), 800, 1e-6);
}

TEST_F(ReactionTimerTest, InputsTheStateDoesNotListAreIgnoredAndResetClears) {
    auto timer = QKReactionTimer::new_();
    timer->pause();
    timer->strikeGoal();
    timer->resume();
    EXPECT_EQ(timer->state(), Value("kReactionTimerStateStoped"));
    EXPECT_TRUE(phases.empty());
    timer->start();
    // Resetting a running timer posts no stop and drops the goal still ahead, so the list stays at
    // the single start however long the loop then runs.
    timer->reset();
    run(10000);
    EXPECT_EQ(phases, (std::vector<std::string>{"start"}));
    EXPECT_EQ(timer->startTime(), 0);
}

}  // namespace
}  // namespace qk
