/*
 * Drives an entity through the game-wide signals and checks which of its callbacks run, in what
 * order and how often. The entity is built on a plain table, hears the shared notification hub
 * from init until finish, and takes the keyed timers of that table along when it pauses, resumes
 * or finishes.
 */
#include "qklibrary/QKEntity.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;
using Names = std::vector<std::string>;

class EntityTest : public EngineTest {
protected:
    Recorder rec;
    TablePtr object = Table::make();
    std::shared_ptr<Entity> entity;
    const QKNotificationPtr hub = QKNotification::shared();
    const QKEntity::Signals& names = QKEntity::signals();

    void SetUp() override {
        auto callbacks = Table::make();
        for (const char* name : {"onInit", "onPause", "onResume", "onFinish"}) callbacks->set(name, rec.make(name));
        entity = QKEntity::extend(Value(object), Value(callbacks));
    }
    // A test may have finished the entity already; a second finish does not call onFinish again.
    void TearDown() override { entity->finish(); }
};

TEST_F(EntityTest, FollowsTheGameWideSignalsFromInitUntilFinish) {
    hub->notify(names.pause);
    EXPECT_TRUE(rec.calls.empty());
    entity->init();
    // The second init is ignored, so onInit appears once in the list below.
    entity->init();
    EXPECT_TRUE(entity->isInitialized());
    hub->notify(names.pause);
    hub->notify(names.pause);  // no state: pausing twice calls onPause twice
    hub->notify(names.resume);
    hub->notify(names.gameOver);
    // gameOver has already finished the entity, so exitGame adds nothing.
    hub->notify(names.exitGame);
    EXPECT_EQ(rec.calls, (Names{"onInit", "onPause", "onPause", "onResume", "onFinish"}));
    EXPECT_TRUE(entity->isFinished());
    // A finished entity is not revived by init; the restart signal does that, as the next test
    // shows.
    entity->init();
    EXPECT_EQ(rec.calls.size(), 5u);
}

TEST_F(EntityTest, RestartFinishesAndInitialisesAgainOnceInThatDelivery) {
    entity->init();
    rec.clear();
    hub->notify(names.restart);
    EXPECT_EQ(rec.calls, (Names{"onFinish", "onInit"}));
    EXPECT_TRUE(entity->isInitialized());
    EXPECT_FALSE(entity->isFinished());
    hub->notify(names.pause);
    EXPECT_EQ(rec.calls.back(), "onPause");
}

TEST_F(EntityTest, PausesAndStopsItsKeyedTimers) {
    // The timers hang on the same table the entity was built on, which is how its pause reaches
    // them.
    auto timers = QKTimer::timerControls(Value(object));
    ASSERT_TRUE(timers);
    int fired = 0;
    timers->startTimer("t", 100, Value(Function::fromVoid([&](const Values&) { ++fired; })));
    entity->init();
    hub->notify(names.pause);
    run(500);
    EXPECT_EQ(fired, 0);
    hub->notify(names.resume);
    // The 500 spent paused do not count: the timer still needs its full 100.
    run(100);
    EXPECT_EQ(fired, 1);
    timers->startTimer("u", 100, Value(Function::fromVoid([&](const Values&) { ++fired; })));
    entity->finish();
    run(500);
    EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace qk
