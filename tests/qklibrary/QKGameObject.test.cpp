/*
 * Tests the lifecycle of game objects: start, pause, resume and stop, how these spread to
 * children, and how hub signals, timers and tweens follow them. The fixture builds tables whose
 * hooks write their names and arguments to a recorder, so a test sets up a state, clears the
 * recorder, acts and compares the order of hooks. Clearing matters twice over, because recorded
 * arguments also keep the objects they name alive.
 */
#include "qklibrary/QKGameObject.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::ErrorCatcher;
using testing_support::Recorder;
using Names = std::vector<std::string>;

class GameObjectTest : public EngineTest {
protected:
    Recorder rec;
    QKNotificationPtr hub = QKNotification::new_();

    // A game object whose four hooks record "<name>.onStart" and so on.
    TablePtr make(const std::string& name, const Value& notifications = {}) {
        auto object = Table::make({{"name", name}});
        auto callbacks = Table::make();
        for (const char* hook : {"onStart", "onStop", "onPause", "onResume"}) {
            callbacks->set(hook, rec.make(name + "." + hook));
        }
        QKGameObject::addFeaturesTo(Value(object), Value(callbacks), notifications);
        return object;
    }
    // Follows the pointer without a check, so it is meant for tables that already went through
    // addFeaturesTo.
    GameObject& go(const TablePtr& object) { return *QKGameObject::of(Value(object)); }
    // Uses the fixture's own hub, so the signals and listener counts of a test stay apart from the
    // shared one.
    TablePtr signals() {
        return Table::make({{"pause", "kPauseObjects"},
                            {"resume", "kResumeObjects"},
                            {"stop", "kStopObjects"},
                            {"notificationsObserver", hub}});
    }
};

TEST_F(GameObjectTest, AFreshGameObjectIsDeadAndIgnoresWhatDoesNotApply) {
    auto object = make("o");
    EXPECT_TRUE(QKGameObject::isGameObject(Value(object)));
    EXPECT_FALSE(QKGameObject::isGameObject(Value(Table::make())));
    EXPECT_TRUE(go(object).isDead());
    // Pause, resume and stop have no effect on a dead object, and the second start and the resume
    // have none on a living one, so a single onStart remains.
    go(object).pause();
    go(object).resume();
    go(object).stop();
    EXPECT_TRUE(rec.calls.empty());
    go(object).start();
    go(object).start();
    go(object).resume();
    EXPECT_EQ(rec.calls, (Names{"o.onStart"}));
    // The state machine names the table itself as its owner, not the object behind it.
    EXPECT_EQ(go(object).machine()->owner(), Value(object));
}

TEST_F(GameObjectTest, HookOrderWithChildren) {
    auto parent = make("p");
    auto a = make("a");
    // Parent and child are both dead here, and noAutoSync also keeps the insertion from changing
    // the child's state.
    go(parent).insert(Value(a), Table::make({{"noAutoSync", true}}));
    auto b = make("b");
    go(parent).insert(Value(b), Table::make({{"noAutoSync", true}}));

    go(parent).start({Value("arg")});
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0], "p.onStart");
    EXPECT_EQ(rec.args[0], (Values{Value(parent), Value("arg")}));
    // The children are started without arguments (their order is unspecified).
    for (std::size_t i : {1u, 2u}) EXPECT_EQ(rec.args[i].size(), 1u);

    rec.clear();
    go(parent).pause();
    // Pause and stop reach the children before the parent's own hook, while start and resume run
    // the parent's hook first. The sibling order is left open, so just the first or last call is
    // compared.
    EXPECT_EQ(rec.calls.back(), "p.onPause");
    rec.clear();
    go(parent).resume();
    EXPECT_EQ(rec.calls.front(), "p.onResume");
    rec.clear();
    go(parent).stop({Value(1)});
    EXPECT_EQ(rec.calls.back(), "p.onStop");
    EXPECT_EQ(rec.calls.size(), 3u);
    EXPECT_TRUE(go(a).isDead() && go(b).isDead());
}

TEST_F(GameObjectTest, APausedObjectThatIsStoppedResumesThenStopsWithTheStopsArguments) {
    auto parent = make("p");
    auto child = make("c");
    go(parent).start();
    // The parent is already alive, so the insertion starts the child too.
    go(parent).insert(Value(child));
    go(parent).pause();
    rec.clear();
    go(parent).stop({Value("why")});
    EXPECT_EQ(rec.calls, (Names{"p.onResume", "c.onResume", "c.onStop", "p.onStop"}));
    // The resume that comes before the stop gets the stop's arguments, not an empty list.
    EXPECT_EQ(rec.args[0], (Values{Value(parent), Value("why")}));
    EXPECT_EQ(rec.args[3], (Values{Value(parent), Value("why")}));
    EXPECT_TRUE(go(parent).isDead());
}

TEST_F(GameObjectTest, InsertBringsTheChildIntoStep) {
    struct Case {
        const char* parentState;
        const char* childState;
        Names hooks;
        const char* childAfter;
    };
    // The nine pairs cover each parent state with each child state. The child takes over the
    // parent's state through the hooks on the way: a dead child in a paused parent is started and
    // then paused, while a paused child in a dead parent is resumed before it stops.
    const Case cases[] = {
        {kStateDead, kStateDead, {}, kStateDead},
        {kStateDead, kStateAlive, {"c.onStop"}, kStateDead},
        {kStateDead, kStatePaused, {"c.onResume", "c.onStop"}, kStateDead},
        {kStateAlive, kStateDead, {"c.onStart"}, kStateAlive},
        {kStateAlive, kStateAlive, {}, kStateAlive},
        {kStateAlive, kStatePaused, {"c.onResume"}, kStateAlive},
        {kStatePaused, kStateDead, {"c.onStart", "c.onPause"}, kStatePaused},
        {kStatePaused, kStateAlive, {"c.onPause"}, kStatePaused},
        {kStatePaused, kStatePaused, {}, kStatePaused},
    };
    // Pausing needs a living object, so a paused state is reached through start. A new object is
    // dead already and needs no call for that state.
    auto bringTo = [](GameObject& g, const char* state) {
        if (std::string(state) != kStateDead) g.start();
        if (std::string(state) == kStatePaused) g.pause();
    };
    for (const Case& c : cases) {
        auto parent = make("p");
        auto child = make("c");
        bringTo(go(parent), c.parentState);
        bringTo(go(child), c.childState);
        // Removes the hooks that bringTo caused, leaving those of the insertion.
        rec.clear();
        go(parent).insert(Value(child));
        EXPECT_EQ(rec.calls, c.hooks) << c.parentState << " / " << c.childState;
        EXPECT_EQ(go(child).state(), Value(c.childAfter)) << c.parentState << " / " << c.childState;
        EXPECT_EQ(go(child).parent(), Value(parent));
    }

    // noAutoSync leaves a dead child dead in a paused parent.
    auto parent = make("p");
    go(parent).start();
    go(parent).pause();
    auto child = make("c");
    go(parent).insert(Value(child), Table::make({{"noAutoSync", true}}));
    EXPECT_TRUE(go(child).isDead());
}

TEST_F(GameObjectTest, MovingAndRemovingChildren) {
    auto first = make("first");
    auto second = make("second");
    auto child = make("c");
    go(first).insert(Value(child));
    // Inserting into a second parent takes the child out of the first, with no remove call needed.
    go(second).insert(Value(child));
    EXPECT_FALSE(go(first).hasChild(Value(child)));
    EXPECT_TRUE(go(second).hasChild(Value(child)));
    EXPECT_EQ(go(child).parent(), Value(second));

    // A removed child keeps running and no longer follows its former parent.
    go(second).start();
    EXPECT_TRUE(go(child).isAlive());
    go(child).removeSelf();
    EXPECT_TRUE(go(child).parent().isNil());
    go(second).stop();
    EXPECT_TRUE(go(child).isAlive());

    ScopedLogCapture log;
    // Removing a child that is not there, or leaving a parent that is not there, gives a warning;
    // inserting a table that is no game object raises.
    go(second).remove(Value(child));
    EXPECT_TRUE(log.contains("WARNING : QKGameObject : remove - no such child"));
    go(child).removeSelf();
    EXPECT_TRUE(log.contains("WARNING : QKGameObject : removeSelf - no parent"));
    EXPECT_THROW(go(second).insert(Value(Table::make())), Error);
}

TEST_F(GameObjectTest, AChildAdoptedDuringAPassIsReachedToo) {
    // "late" joins while the parent's start is walking its children, and noAutoSync keeps the
    // insertion itself from starting it. Its onStart can therefore come from the running pass
    // alone, which must notice the new child.
    auto parent = make("p");
    auto late = make("late");
    auto early = Table::make();
    auto callbacks = Table::make({{"onStart", rec.make("early.onStart", [&](const Values&) {
                                       go(parent).insert(Value(late), Table::make({{"noAutoSync", true}}));
                                   })}});
    QKGameObject::addFeaturesTo(Value(early), Value(callbacks));
    go(parent).insert(Value(early), Table::make({{"noAutoSync", true}}));
    go(parent).start();
    EXPECT_EQ(rec.calls, (Names{"p.onStart", "early.onStart", "late.onStart"}));
}

TEST_F(GameObjectTest, LifecycleSignalsPauseResumeAndStopFollowers) {
    auto a = make("a", Value(signals()));
    auto b = make("b", Value(signals()));
    auto idle = make("idle", Value(signals()));  // never started: follows nothing
    go(a).start();
    go(b).start();
    rec.clear();
    hub->notify("kPauseObjects", {Value("payload")});
    EXPECT_EQ(rec.calls.size(), 2u);
    // The object comes first in the hook arguments, so the signal's payload is the last one.
    for (const Values& args : rec.args) EXPECT_EQ(args.back(), Value("payload"));
    EXPECT_TRUE(go(a).isPaused() && go(b).isPaused() && go(idle).isDead());

    // The pause signal is no longer followed while paused.
    rec.clear();
    hub->notify("kPauseObjects");
    EXPECT_TRUE(rec.calls.empty());
    hub->notify("kResumeObjects");
    EXPECT_TRUE(go(a).isAlive() && go(b).isAlive());
    // The second resume signal finds both objects alive and adds nothing: the two recorded calls
    // come from the first.
    hub->notify("kResumeObjects");
    EXPECT_EQ(rec.calls.size(), 2u);

    hub->notify("kStopObjects", {Value(7)});
    EXPECT_TRUE(go(a).isDead() && go(b).isDead());
    // Which object stops last is left open, so the first argument is compared with itself and the
    // check is on the length and the 7.
    EXPECT_EQ(rec.args.back(), (Values{rec.args.back()[0], Value(7)}));
    // Stopped objects have given up their subscriptions, and the idle one never had any.
    EXPECT_EQ(hub->listenerCount("kPauseObjects"), 0u);
    EXPECT_EQ(hub->listenerCount("kStopObjects"), 0u);
}

TEST_F(GameObjectTest, TeardownStandsForStopAndTheSharedHubIsTheDefault) {
    // Given just a teardown signal and no observer, the object uses that signal for stop and
    // listens on the shared hub.
    auto object = make("o", Value(Table::make({{"teardown", "kTeardownForTest"}})));
    EXPECT_EQ(go(object).stopNotification(), Value("kTeardownForTest"));
    EXPECT_EQ(go(object).notificationsObserver(), Value(QKNotification::shared()));
    go(object).start();
    QKNotification::shared()->notify("kTeardownForTest");
    EXPECT_TRUE(go(object).isDead());
}

TEST_F(GameObjectTest, AGameObjectNothingHoldsIsGoneFromItsParentAndTheHub) {
    auto parent = make("p");
    go(parent).start();
    {
        // The inner block limits the life of the one direct handle to the child. The insertion
        // starts it, so it is subscribed to the hub, and its recorded onStart holds it until the
        // clear.
        auto child = make("c", Value(signals()));
        go(parent).insert(Value(child));
        EXPECT_EQ(hub->listenerCount("kPauseObjects"), 1u);
        rec.clear();  // the recorded hook arguments hold the child
    }
    EXPECT_TRUE(go(parent).children().empty());
    rec.clear();
    hub->notify("kStopObjects");
    go(parent).stop();
    // Neither the signal nor the parent's stop reaches the child, so the parent's list and the hub
    // do not keep it alive.
    EXPECT_EQ(rec.calls, (Names{"p.onStop"}));
    EXPECT_EQ(hub->listenerCount("kStopObjects"), 0u);
}

TEST_F(GameObjectTest, KeyedTimersAndTweensFollowTheLifecycle) {
    auto object = make("o");
    // The controls are bound to the game object, so the timers started through them are held and
    // ended by its lifecycle.
    auto timers = QKTimer::timerControls(Value(object));
    ASSERT_TRUE(timers);
    go(object).start();
    std::vector<double> fired;
    timers->startTimer("deal", 1000, Value(Function::fromVoid([&](const Values&) { fired.push_back(now()); })));
    auto slots = QKTransitionImproved::addImprovedTransitionControlsToTable(Value(object));
    auto target = Table::make({{"x", 0}});
    auto tween = QKTransitionImproved::to(Value(target), Table::make({{"x", 100}, {"time", 1000}}));
    slots->startTransition("move", tween);

    // 300 ms run before the pause and the 5000 ms during it do not count. After the resume 699 ms
    // bring the timer to 999, and one more reaches its 1000.
    run(300);
    go(object).pause();
    EXPECT_FALSE(tween->isActive());
    run(5000);
    go(object).resume();
    run(699);
    EXPECT_TRUE(fired.empty());
    run(1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_TRUE(tween->isActive());

    // The stop comes before the 100 ms are over, so this timer must not fire in the 1000 ms that
    // follow; fired stays at one entry.
    timers->startTimer("again", 100, Value(Function::fromVoid([&](const Values&) { fired.push_back(now()); })));
    go(object).stop();
    EXPECT_TRUE(tween->hasEnded());
    run(1000);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(GameObjectTest, ADisplayGroupCanBeAGameObject) {
    auto group = display::newGroup();
    // The features also attach to a display group, and the hook then gets the group itself as its
    // first argument.
    QKGameObject::addFeaturesTo(Value(group), Value(Table::make({{"onStart", rec.make("group.onStart")}})));
    ASSERT_TRUE(QKGameObject::isGameObject(Value(group)));
    QKGameObject::of(Value(group))->start();
    EXPECT_EQ(rec.calls, (Names{"group.onStart"}));
    EXPECT_EQ(rec.args[0][0], Value(group));
}

TEST_F(GameObjectTest, AHookThatRaisesReachesTheCallerAndLeavesTheObjectUsable) {
    auto object = Table::make();
    bool fail = true;
    QKGameObject::addFeaturesTo(Value(object), Value(Table::make({{"onStart", Function([&](const Values&) -> Values {
                                                                       if (fail) throw Error("start failed");
                                                                       return {};
                                                                   })}})));
    EXPECT_THROW(go(object).start(), Error);
    // The failed start must not leave the machine in the middle of a transition, or the second
    // start below could not go through. The object stays dead until then.
    EXPECT_FALSE(go(object).machine()->machineIsOnTransition());
    EXPECT_TRUE(go(object).isDead());
    fail = false;
    go(object).start();
    EXPECT_TRUE(go(object).isAlive());

    // From a lifecycle signal the hub's protected call reports it instead.
    ErrorCatcher errors;
    auto failing = Table::make();
    QKGameObject::addFeaturesTo(
        Value(failing),
        Value(Table::make({{"onPause", Function([](const Values&) -> Values { throw Error("pause failed"); })}})),
        Value(signals()));
    go(failing).start();
    hub->notify("kPauseObjects");
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("pause failed"), std::string::npos);
}

// Uses no fixture, since the arguments are checked without a running engine.
TEST(GameObjectArguments, AddFeaturesToChecksItsArguments) {
    struct Case {
        Value object, callbacks, notifications;
        const char* message;
    };
    const Case cases[] = {
        {Value(3), {}, {}, "ERROR : QKGameObject : addFeaturesTo - trying to extend non-table object 3"},
        {Value(Table::make()),
         Value("x"),
         {},
         "ERROR : QKGameObject : addFeaturesTo - argument 'callbacks' expected nil or table, got type string value x "
         "instead."},
        {Value(Table::make()),
         {},
         Value(true),
         "ERROR : QKGameObject : addFeaturesTo - argument 'notifications' expected nil or table, got type boolean "
         "value true instead."},
    };
    for (const Case& c : cases) {
        try {
            QKGameObject::addFeaturesTo(c.object, c.callbacks, c.notifications);
            // Reached when nothing was raised; the expected message then tells which case it was.
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

}  // namespace
}  // namespace qk
