#include "qklibrary/QKChronometer.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "KernelTestSupport.hpp"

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

}  // namespace
}  // namespace qk
