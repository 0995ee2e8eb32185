/*
 * Checks the slot sets that file platform tweens under keys on a table, and the module functions
 * that pass straight through to the platform's tween service. The first tests install a fake
 * service that records started tweens, so they can inspect parameters and flags and complete
 * tweens by hand. Later ones run the engine's own Transitions on a simulated loop, and the last
 * installs no service at all. Slots do not keep tweens alive: an entry lasts as long as the
 * platform holds its handle.
 */
#include "qklibrary/QKTransition.hpp"

#include <gtest/gtest.h>

#include "FakePlatformTweens.hpp"
#include "KernelTestSupport.hpp"
#include "platform/display/Display.hpp"
#include "platform/tween/Transitions.hpp"

namespace qk {
namespace {

using testing_support::FakePlatformTweens;
using testing_support::Recorder;
using testing_support::ScopedFakePlatformTweens;
using Names = std::vector<std::string>;
using FakeTween = FakePlatformTweens::Tween;

class PlatformSlotsTest : public ::testing::Test {
protected:
    // The fake is declared first because members are built in order: the reference below points
    // into it, and it is in place before the slots are made.
    ScopedFakePlatformTweens platform;
    FakePlatformTweens& fake = *platform.fake;
    TablePtr object = Table::make();
    std::shared_ptr<PlatformTransitionSlots> slots = QKTransition::addControlsToTable(Value(object));
    TablePtr target = Table::make({{"alpha", 0}});
    Recorder rec;
};

TEST_F(PlatformSlotsTest, UnkeyedTweensTakeTheNextIndexAndKeyedOnesReplace) {
    // Without a key the slot set picks the next integer, so two calls return 1 and 2. A given key
    // comes back unchanged.
    EXPECT_EQ(slots->transitionTo(Value(target), Table::make({{"alpha", 1}})), Value(1));
    EXPECT_EQ(slots->transitionFrom(Value(target), Table::make({{"alpha", 1}})), Value(2));
    EXPECT_TRUE(fake.started[1]->from);

    EXPECT_EQ(slots->transitionTo(Value(target), Table::make({{"alpha", 1}}), "fade"), Value("fade"));
    slots->transitionTo(Value(target), Table::make({{"alpha", 0}}), "fade");
    // Reusing "fade" cancels its previous tween, started[2], and leaves the replacement,
    // started[3], running.
    EXPECT_TRUE(fake.started[2]->cancelled);
    EXPECT_FALSE(fake.started[3]->cancelled);

    // A tween started elsewhere can be filed under a key too, and it evicts the current holder
    // just as a new tween would.
    auto handle = std::make_shared<FakeTween>();
    fake.running.push_back(handle);
    slots->addTransitionHandle(Value(handle), "fade");
    EXPECT_TRUE(fake.started[3]->cancelled);
    EXPECT_EQ(slots->transitions()->get("fade"), Value(handle));
}

TEST_F(PlatformSlotsTest, ACompletedTweenNeverReportsACancel) {
    auto params = Table::make({{"alpha", 1}, {"onComplete", rec.make("complete")}, {"onCancel", rec.make("cancel")}});
    const Value callerComplete = params->get("onComplete");
    // With both callbacks present, the slots wrap them so that a completion silences a later
    // cancel. The wrappers must go into a copy, or a caller reusing its table would pass in
    // callbacks that are already wrapped.
    slots->transitionTo(Value(target), params, "k");
    // The platform got a copy; the caller's table is untouched.
    ASSERT_EQ(fake.started.size(), 1u);
    EXPECT_NE(fake.started[0]->params, params);
    EXPECT_EQ(params->get("onComplete"), callerComplete);
    fake.complete(fake.started[0]);
    // The platform reports the cancel of the completed tween; the wrapper drops it.
    slots->cancelTransition("k");
    // The fake still holds the finished tween, so its slot is filled and the cancel does reach the
    // platform. Just the callback is suppressed.
    EXPECT_TRUE(fake.started[0]->cancelled);
    EXPECT_EQ(rec.calls, (Names{"complete"}));

    // With only one of the two callbacks the params pass unchanged.
    auto single = Table::make({{"alpha", 1}, {"onCancel", rec.make("only cancel")}});
    slots->transitionTo(Value(target), single, "s");
    EXPECT_EQ(fake.started[1]->params, single);
    slots->cancelTransition("s");
    EXPECT_EQ(rec.calls, (Names{"complete", "only cancel"}));
    // Cancelling by key clears the slot at once, even though the fake's started list still holds
    // the tween.
    EXPECT_TRUE(slots->transitions()->get("s").isNil());
}

TEST_F(PlatformSlotsTest, PauseResumeAndCancelAllGoToThePlatform) {
    slots->transitionTo(Value(target), Table::make({{"alpha", 1}}), "a");
    slots->transitionTo(Value(target), Table::make({{"alpha", 1}}));
    slots->pauseTransition("a");
    EXPECT_TRUE(fake.started[0]->paused);
    // Pausing by key must not touch the unkeyed neighbour. The calls for all tweens then reach
    // keyed and unkeyed ones alike.
    EXPECT_FALSE(fake.started[1]->paused);
    slots->pauseAllTransitions();
    EXPECT_TRUE(fake.started[1]->paused);
    slots->resumeTransition("a");
    EXPECT_FALSE(fake.started[0]->paused);
    slots->resumeAllTransitions();
    EXPECT_FALSE(fake.started[1]->paused);
    // An unknown key is ignored without an error.
    slots->pauseTransition("no such key");

    slots->cancelAllTransitions();
    EXPECT_TRUE(fake.started[0]->cancelled && fake.started[1]->cancelled);
    // The entries stay until the platform lets the tweens go.
    EXPECT_EQ(fake.running.size(), 0u);
    // The started list has the last references to the tweens. Dropping them empties the set, which
    // shows that the slots hold their handles weakly.
    fake.started.clear();
    EXPECT_TRUE(slots->transitions()->empty());
}

TEST_F(PlatformSlotsTest, TheModuleStandsInForThePlatformService) {
    // The module hands back the platform's own handle, and pause, resume and cancel take that
    // handle directly, with no slot involved.
    Value handle = QKTransition::to(Value(target), Table::make({{"alpha", 1}}));
    QKTransition::pause(handle);
    EXPECT_TRUE(fake.started[0]->paused);
    QKTransition::resume(handle);
    QKTransition::cancel(handle);
    EXPECT_TRUE(fake.started[0]->cancelled);
    auto out = Table::make(), in = Table::make();
    Value dissolve = QKTransition::dissolve(Value(out), Value(in), 300);
    ASSERT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(dissolve, Value(fake.started[1]));
    // A dissolve is one platform tween: the outgoing object is its target, the incoming one is
    // kept beside it, and the 300 becomes the time parameter.
    EXPECT_EQ(fake.started[1]->target, Value(out));
    EXPECT_EQ(fake.started[1]->dissolveIn, Value(in));
    EXPECT_EQ(fake.started[1]->params->get("time"), Value(300));
    // Both other names for adding controls return the set that the table already has instead of
    // replacing it.
    EXPECT_EQ(QKTransition::addTransitionControlsToTable(Value(object)), slots);
    EXPECT_EQ(QKTransition::addImprovedTransitionControlsToTable(Value(object)), slots);
    EXPECT_EQ(TransitionControls::of(Value(object)), slots);
}

// The engine's own property tweens stand behind the slots when no other service is installed.
TEST(PlatformSlotsOnTheEngine, ACompletedTweenCancelledThroughItsSlotReportsNothing) {
    testing_support::Recorder rec;
    Engine engine(testing_support::kernelEngineOptions());
    Transitions transitions(engine.loop());
    Transitions::setCurrent(&transitions);
    auto object = Table::make();
    auto slots = QKTransition::addControlsToTable(Value(object));
    auto target = Table::make({{"alpha", 0}});
    slots->transitionTo(
        Value(target),
        Table::make(
            {{"alpha", 1}, {"time", 100}, {"onComplete", rec.make("complete")}, {"onCancel", rec.make("cancel")}}),
        "fade");
    // The tween is paused at 50 of its 100 ms, so the next 500 ms must not advance it. After the
    // resume, 100 ms more than covers the 50 ms left.
    engine.loop().runFor(50);
    slots->pauseTransition("fade");
    engine.loop().runFor(500);
    EXPECT_LT(target->get("alpha").asNumber(), 1);
    slots->resumeTransition("fade");
    engine.loop().runFor(100);
    EXPECT_EQ(target->get("alpha"), Value(1));
    // The real service follows the same rule as the fake: this cancel comes after the completion,
    // so the caller hears of the completion alone.
    slots->cancelTransition("fade");
    EXPECT_EQ(rec.calls, (Names{"complete"}));
    EXPECT_TRUE(QKTransition::platform().easing("outBack").isFunction());
    // An unknown easing name gives nil, not an error and not a default curve.
    EXPECT_TRUE(QKTransition::platform().easing("noSuchEasing").isNil());
    // The service is installed as a plain pointer to a local, so it must be cleared before that
    // local is destroyed.
    Transitions::setCurrent(nullptr);
}

// Without an argument the module's pause, resume and cancel reach every tween of the platform, and
// its dissolve is the platform's.
TEST(PlatformServiceOnTheEngine, PauseResumeAndCancelWithoutAnArgumentActOnEveryTween) {
    Engine engine(testing_support::kernelEngineOptions());
    Transitions transitions(engine.loop());
    Transitions::setCurrent(&transitions);
    auto a = Table::make({{"x", 0}}), b = Table::make({{"x", 0}});
    QKTransition::to(Value(a), Table::make({{"x", 100}, {"time", 100}}));
    QKTransition::to(Value(b), Table::make({{"x", 100}, {"time", 100}}));
    engine.loop().runFor(50);
    QKTransition::pause();
    // Both tweens are about halfway here. If the pause missed one, the 200 ms that follow would
    // carry it to 100.
    const Value pausedAt = a->get("x");
    engine.loop().runFor(200);
    EXPECT_EQ(a->get("x"), pausedAt);
    EXPECT_LT(b->get("x").asNumber(), 100);
    QKTransition::resume();
    engine.loop().runFor(20);
    // Resuming continues from the paused value and does not jump by the time spent paused.
    EXPECT_GT(a->get("x").asNumber(), pausedAt.asNumber());
    QKTransition::cancel();
    EXPECT_EQ(transitions.runningCount(), 0u);

    auto out = display::newRect(0, 0, 10, 10), in = display::newRect(0, 0, 10, 10);
    Value dissolve = QKTransition::dissolve(Value(out), Value(in), 100);
    // One tween handle stands for the whole cross-fade, which takes the first object's alpha to 0
    // and the second's to 1.
    ASSERT_TRUE(dissolve.as<qk::Tween>());
    engine.loop().runFor(150);
    EXPECT_EQ(out->alpha(), 0);
    EXPECT_EQ(in->alpha(), 1);
    Transitions::setCurrent(nullptr);
}

TEST(PlatformSlotsWithoutPlatform, AnEmptySetNeedsNoPlatformButStartingATweenDoes) {
    QKTransition::ScopedPlatformTweens none(nullptr);
    auto object = Table::make();
    auto slots = QKTransition::addControlsToTable(Value(object));
    // Acting on all tweens of an empty set never looks for the service, so cleanup code can run
    // where none is installed. Starting a tween needs one and throws.
    EXPECT_NO_THROW(slots->pauseAllTransitions());
    EXPECT_NO_THROW(slots->cancelAllTransitions());
    EXPECT_THROW(slots->transitionTo(Value(object), Table::make()), Error);
}

}  // namespace
}  // namespace qk
