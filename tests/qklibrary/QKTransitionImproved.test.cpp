/*
 * Checks the library's own tween engine from the call that starts a tween to its final callback,
 * with frames stepped by hand on the fixture's loop. A call reads its options, takes start values
 * from the object and enters the tween in a shared registry. Frames then apply the easing and
 * write the properties until the tween completes or is cancelled, when onStop comes before
 * onComplete or onCancel. Targets may be display objects, plain tables, or bodies and joints
 * reached through interfaces. The last tests cover slot sets, which hold such tweens by key
 * without keeping them alive.
 */
#include "qklibrary/QKTransitionImproved.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;
using Names = std::vector<std::string>;
using T = QKTransitionImproved;

class TweenTest : public EngineTest {
protected:
    Recorder rec;
    std::shared_ptr<Rect> rect = display::newRect(0, 0, 10, 10);

    // Params with the five callbacks recorded by name.
    TablePtr params(std::initializer_list<std::pair<Value, Value>> entries) {
        auto p = Table::make(entries);
        for (const char* name : {"onStart", "onComplete", "onStop", "onCancel", "onLoop"}) {
            // Callbacks given by the test are kept, so it can replace one of the five with its own
            // and still record the others.
            if (p->get(name).isNil()) p->set(name, rec.make(name));
        }
        return p;
    }
};

TEST_F(TweenTest, LinearToItsTargetEndingExactlyWithStopBeforeComplete) {
    rect->setX(20);
    auto tween = T::to(Value(rect), params({{"x", 100}}));
    run(250);
    // The default time is 500 ms, so at 250 ms a linear tween from 20 to 100 has covered half of
    // 80 and stands at 60.
    EXPECT_NEAR(rect->x(), 60, 1e-9);
    EXPECT_EQ(rec.calls, (Names{"onStart"}));
    run(260);
    EXPECT_EQ(rect->x(), 100);
    EXPECT_EQ(rec.calls, (Names{"onStart", "onStop", "onComplete"}));
    EXPECT_TRUE(tween->hasEnded());
    EXPECT_TRUE(T::registry().empty());
    // Callbacks get the tweened object as their sole argument. Index 1 is the onStop call.
    EXPECT_EQ(rec.args[1], (Values{Value(rect)}));
}

TEST_F(TweenTest, EveryEasingEndsExactlyOnTheEndValue) {
    // The comparison is exact on purpose. A last frame computed as start plus change could miss
    // 17.3 or 0.1 by a rounding error, so the end value itself has to be written for every curve
    // in the list.
    for (const auto* e = improvedEasing::begin(); e != improvedEasing::end(); ++e) {
        auto object = Table::make({{"x", 3.0}, {"alpha", 1.0}});
        T::to(Value(object), Table::make({{"x", 17.3}, {"alpha", 0.1}, {"time", 300}, {"transition", e->name}}));
        run(320);
        EXPECT_EQ(object->get("x"), Value(17.3)) << e->name;
        EXPECT_EQ(object->get("alpha"), Value(0.1)) << e->name;
    }
}

TEST_F(TweenTest, DelaysStartValuesAndAZeroTime) {
    auto tween = T::to(Value(rect), params({{"x", 50}, {"time", 0}, {"delay", 1000}}));
    rect->setX(30);  // the start value was taken at the call
    run(1000);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(rect->x(), 30);
    // At exactly 1000 ms the delay is not yet over, and the tween begins on the frame after it.
    // With a time of 0, that one frame runs onStart, onStop and onComplete.
    loop.step();
    EXPECT_EQ(rect->x(), 50);
    EXPECT_EQ(rec.calls, (Names{"onStart", "onStop", "onComplete"}));
    // The recorded start is 0, although x was set to 30 during the delay.
    EXPECT_EQ(tween->track(TweenProperty::x).start, 0);

    // With a time, onStart runs at the first frame after the delay, before that frame's step.
    rec.clear();
    auto object = Table::make({{"y", 0}});
    // The check inside onStart fails if the first step is written before the callback runs. After
    // the same frame, y has already moved.
    T::to(Value(object), params({{"y", 100}, {"delay", 100}, {"onStart", rec.make("onStart", [&](const Values&) {
                                                                  EXPECT_EQ(object->get("y"), Value(0));
                                                              })}}));
    run(100);
    EXPECT_TRUE(rec.calls.empty());
    loop.step();
    EXPECT_EQ(rec.calls, (Names{"onStart"}));
    EXPECT_GT(object->get("y").asNumber(), 0);
}

TEST_F(TweenTest, TheTypedFaceTweensAsTheTableDoes) {
    auto given = display::newRect(0, 0, 10, 10);
    rect->setX(20);
    given->setX(20);
    ImprovedTweenOptions options;
    options.target(TweenProperty::x, 100).target(TweenProperty::alpha, 0.5);
    options.time = 200;
    options.transition = "inOutQuad";
    options.onComplete = rec.make("onComplete");
    T::to(Value(rect), options);
    T::to(Value(given), Table::make({{"x", 100}, {"alpha", 0.5}, {"time", 200}, {"transition", "inOutQuad"}}));
    run(70);
    EXPECT_GT(rect->x(), 20);
    // The two tweens run through the same frames, so options given as a struct and as a table must
    // agree exactly in mid-curve, not just at the end.
    EXPECT_EQ(rect->x(), given->x());
    EXPECT_EQ(rect->alpha(), given->alpha());
    run(140);
    EXPECT_EQ(rect->x(), 100);
    // The second tween was given no callback, so the single call belongs to the first.
    EXPECT_EQ(rec.calls, (Names{"onComplete"}));
}

// A property target of another type is the caller's mistake, found before the tween is made; NaN
// and the infinities are numbers, taken as they come. Everything else falls back to its default.
TEST_F(TweenTest, TargetsThatAreNotNumbersAreRefusedAndTheRestFallsBack) {
    const auto errorOf = [](const Value& object, const TablePtr& p) -> std::string {
        try {
            T::to(object, p);
        } catch (const Error& e) {
            return e.message();
        }
        return "(no error)";
    };
    struct Case {
        const char* label;
        Value object;
        TablePtr params;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a text target", Value(rect), Table::make({{"x", "far"}}),
         "QKTransitionImproved : to - x expects a number, got string"},
        {"a table target", Value(rect), Table::make({{"y", 1}, {"maskRotation", Value(Table::make())}}),
         "QKTransitionImproved : to - maskRotation expects a number, got table"},
        {"the object first", Value(3), Table::make({{"x", "far"}}),
         "QKTransitionImproved : to - expected an object to tween, got number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(errorOf(c.object, c.params), c.says);
    }
    // A refused call leaves nothing behind: no tween was registered before the error was thrown.
    EXPECT_TRUE(T::registry().empty());

    // A text time gives the default of 500, a numeric transition gives "linear", and text for a
    // callback leaves it empty. A loopCount of 2.7 is cut to 2, not rounded to 3.
    const ImprovedTweenOptions o = ImprovedTweenOptions::fromValue(Value(Table::make(
        {{"x", std::nan("")}, {"time", "long"}, {"loopCount", 2.7}, {"transition", 4}, {"onStart", "start"}})));
    EXPECT_TRUE(std::isnan(o.targets[static_cast<std::size_t>(TweenProperty::x)].value()));
    EXPECT_FALSE(o.targets[static_cast<std::size_t>(TweenProperty::y)].has_value());
    EXPECT_EQ(o.time, 500);
    EXPECT_EQ(o.loopCount, 2);
    EXPECT_EQ(o.transition, "linear");
    EXPECT_FALSE(o.onStart);
}

TEST_F(TweenTest, DeltaTweensByOffsets) {
    auto object = Table::make({{"x", 10}, {"rotation", 5}});
    T::to(Value(object), Table::make({{"x", 5}, {"rotation", -5}, {"delta", true}}));
    run(600);
    // With delta set, the given numbers are added to the start values: 10 + 5 = 15 and 5 - 5 = 0.
    EXPECT_EQ(object->get("x"), Value(15));
    EXPECT_EQ(object->get("rotation"), Value(0));
}

TEST_F(TweenTest, ABounceLoopGoesOutAndBack) {
    auto object = Table::make({{"xScale", 1}});
    T::to(Value(object), params({{"xScale", 1.4},
                                 {"time", 200},
                                 {"transition", "inOutQuad"},
                                 {"loopCount", 1},
                                 {"loopDirection", "bounce"}}));
    // A loopCount of 1 means one cycle after the first, so out and back take 400 ms together.
    // onLoop fires at the turn at 200 ms, and at 300 ms the scale is halfway back, near 1.2. The
    // tween ends on its start value, 1, and not on 1.4.
    run(200);
    EXPECT_EQ(rec.calls, (Names{"onStart", "onLoop"}));
    run(100);
    EXPECT_GT(object->get("xScale").asNumber(), 1.1);
    run(120);
    EXPECT_EQ(object->get("xScale"), Value(1));
    EXPECT_EQ(rec.calls, (Names{"onStart", "onLoop", "onStop", "onComplete"}));

    // Forward loops start again from the start values.
    auto forward = Table::make({{"x", 0}});
    int loops = 0;
    T::to(Value(forward),
          Table::make({{"x", 10}, {"time", 100}, {"loopCount", 2}, {"onLoop", Function::fromVoid([&](const Values&) {
                                                                        ++loops;
                                                                    })}}));
    // A loopCount of 2 makes three cycles of 100 ms. At 150 ms the second cycle is halfway, so x
    // is below 10 again. onLoop fires between cycles and not at the end, hence two calls.
    run(150);
    EXPECT_LT(forward->get("x").asNumber(), 10);
    run(500);
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(forward->get("x"), Value(10));
}

TEST_F(TweenTest, ANegativeLoopCountNeverCompletes) {
    auto tween = T::to(Value(rect), params({{"alpha", 0}, {"time", 100}, {"loopCount", -1}}));
    // This covers 100 cycles. With a negative count, a cancel is what ends the tween.
    run(10000);
    EXPECT_FALSE(tween->hasEnded());
    rec.clear();
    T::cancel(tween);
    EXPECT_EQ(rec.calls, (Names{"onStop", "onCancel"}));
    // Cancelling a tween that has already ended is silent, so onStop and onCancel run once.
    T::cancel(tween);
    EXPECT_EQ(rec.calls.size(), 2u);
}

TEST_F(TweenTest, FractionCallbacksOncePerCycleAndMirroredOnTheWayBack) {
    std::vector<double> seen;
    // The listener's second argument is the fraction, counted within the cycle being played.
    auto listener = Function::fromVoid([&](const Values& a) { seen.push_back(arg(a, 1).asNumber()); });
    auto entry = [&](double fraction) { return Value(Table::make({{"fraction", fraction}, {"listener", listener}})); };
    auto object = Table::make({{"x", 0}});
    auto list = Table::list({entry(0.2), entry(0.5)});
    T::to(Value(object),
          Table::make({{"x", 100}, {"time", 300}, {"loopCount", 1}, {"loopDirection", "bounce"}, {"onFrac", list}}));
    run(1000);
    // Going out, x passes 20 and 50 at fractions 0.2 and 0.5. Coming back it passes the same
    // places at 0.5 and 0.8, because a fraction f is mirrored to 1 - f. The order reverses with
    // it, so the entry for 0.5 fires first.
    EXPECT_EQ(seen, (std::vector<double>{0.2, 0.5, 0.5, 0.8}));
    // The caller's entries are never marked or mirrored.
    EXPECT_TRUE(list->get(1)["used"].isNil());
    EXPECT_EQ(list->get(1)["fraction"], Value(0.2));

    // Forward loops: once per cycle; a fraction beyond 1 never fires.
    seen.clear();
    // The 1.2 entry comes first in the list, so an entry that cannot fire must not hold up those
    // after it.
    T::to(Value(object),
          Table::make({{"x", 0}, {"time", 300}, {"loopCount", 1}, {"onFrac", Table::list({entry(1.2), entry(0.5)})}}));
    run(1000);
    EXPECT_EQ(seen, (std::vector<double>{0.5, 0.5}));

    // One entry given as a table alone; one the last frame jumps over fires at completion.
    seen.clear();
    T::to(Value(object), Table::make({{"x", 5}, {"time", 100}, {"onFrac", entry(0.99)}}));
    // One step of 200 ms jumps past the whole 100 ms tween, so no frame ever falls between 0.99
    // and the end. The completion has to fire what is still due.
    loop.step(200);
    EXPECT_EQ(seen, (std::vector<double>{0.99}));
}

TEST_F(TweenTest, PausedTimeIsNeverCounted) {
    auto tween = T::to(Value(rect), Table::make({{"x", 100}, {"time", 1000}}));
    run(500);
    T::pause(tween);
    const double x = rect->x();
    run(3000);
    EXPECT_EQ(rect->x(), x);
    T::resume(tween);
    run(250);
    // 500 ms before the pause and 250 ms after it make 750 of 1000 ms, so x is 75. Counting the
    // 3000 ms of pause would have finished the tween.
    EXPECT_NEAR(rect->x(), 75, 1e-6);
    run(300);
    EXPECT_EQ(rect->x(), 100);
}

TEST_F(TweenTest, ATweenWhoseObjectIsRemovedCancelsItselfWithAWarning) {
    ScopedLogCapture log;
    T::to(Value(rect), params({{"x", 100}}));
    run(100);
    rect->removeSelf();
    // Removing the object does not itself end the tween. The next frame notices the missing
    // object, logs the warning and cancels, and onCancel still runs.
    loop.step();
    EXPECT_TRUE(log.contains("Transition Warning: Object Missing. Cancelling transition."));
    EXPECT_EQ(rec.calls, (Names{"onStart", "onStop", "onCancel"}));
    EXPECT_TRUE(T::registry().empty());
}

TEST_F(TweenTest, ATweenKeepsThePlainTableItAnimatesAlive) {
    ScopedLogCapture log;
    // The test keeps a weak reference, so after the inner block the running tween is what keeps
    // the table alive. A display object can be removed and so cancel its tween, but a plain table
    // has no such end.
    std::weak_ptr<Table> weak;
    {
        auto table = Table::make({{"x", 0}});
        weak = table;
        T::to(Value(table), params({{"x", 1}}));
    }
    run(250);
    ASSERT_FALSE(weak.expired());
    EXPECT_NEAR(weak.lock()->get("x").asNumber(), 0.5, 0.05);
    run(300);
    EXPECT_EQ(rec.calls, (Names{"onStart", "onStop", "onComplete"}));
    EXPECT_EQ(rec.args[2][0]["x"], Value(1)) << "onComplete gets the table at its end value";
    EXPECT_FALSE(log.contains("Object Missing"));
    rec.clear();  // the recorded callback arguments held it too
    EXPECT_TRUE(weak.expired()) << "an ended tween lets the table go";
}

TEST_F(TweenTest, FromJumpsThereAndTweensBack) {
    rect->setAlpha(0.8);
    auto p = Table::make({{"alpha", 0}});
    // The object jumps to the given value at once, and the caller's table is rewritten to hold the
    // value to return to. Passing the same table again would therefore not repeat the call.
    T::from(Value(rect), p);
    EXPECT_EQ(rect->alpha(), 0);
    EXPECT_EQ(p->get("alpha"), Value(0.8));
    run(600);
    EXPECT_EQ(rect->alpha(), 0.8);

    rect->setMaskX(4);
    auto shift = Table::make({{"maskX", 10}, {"delta", true}});
    T::from(Value(rect), shift);
    // With delta the jump goes to 4 + 10 = 14 and the offset is negated to -10, which brings the
    // tween back to 4.
    EXPECT_EQ(rect->maskX(), 14);
    EXPECT_EQ(shift->get("maskX"), Value(-10));
    run(600);
    EXPECT_EQ(rect->maskX(), 4);
}

TEST_F(TweenTest, CancelAllGoesNewestFirstAndEmptiesTheRegistry) {
    auto a = Table::make({{"x", 0}});
    auto b = Table::make({{"x", 0}});
    T::TweenPtr restarted;
    T::to(
        Value(a),
        Table::make({{"x", 1}, {"onCancel", rec.make("first", [&](const Values&) {
                                    // Started by a callback of cancelAll: it runs on, outside the registry.
                                    restarted = T::to(
                                        Value(b),
                                        Table::make({{"x", 10}, {"time", 100}, {"onComplete", rec.make("restarted")}}));
                                })}}));
    T::to(Value(a), Table::make({{"x", 2}, {"onCancel", rec.make("second")}}));
    EXPECT_EQ(T::registry().size(), 2u);
    // Cancelling runs from the newest tween to the oldest, so "second" is reported before "first".
    // The tween started inside the "first" callback is not cancelled, yet the registry is empty
    // afterwards, so calls for all tweens no longer see it.
    T::cancelAll();
    EXPECT_EQ(rec.calls, (Names{"second", "first"}));
    EXPECT_TRUE(T::registry().empty());
    ASSERT_TRUE(restarted);

    // Neither a later pauseAll nor a later cancelAll reaches it.
    T::pauseAll();
    EXPECT_TRUE(restarted->isActive());
    T::cancelAll();
    EXPECT_FALSE(restarted->hasEnded());
    run(150);
    EXPECT_EQ(b->get("x"), Value(10));
    EXPECT_EQ(rec.calls, (Names{"second", "first", "restarted"}));
    T::resumeAll();
}

TEST_F(TweenTest, UnknownEasingsAreLinearAndAFlatElasticStaysPut) {
    auto object = Table::make({{"x", 0}, {"y", 5}});
    auto tween = T::to(Value(object), Table::make({{"x", 100}, {"time", 1000}, {"transition", "easeSomehow"}}));
    // The unknown name is kept as given while the motion falls back to linear: a quarter of the
    // time gives 25.
    EXPECT_EQ(tween->transitionEasing(), "easeSomehow");
    run(250);
    EXPECT_NEAR(object->get("x").asNumber(), 25, 1e-6);

    // Start and end are both 5, so the change is zero. An elastic curve that divides by the change
    // or derives its swing from it could give NaN or a wobble, which is why the exact value is
    // checked on each of 30 frames.
    T::to(Value(object), Table::make({{"y", 5}, {"time", 1000}, {"transition", "outElastic"}}));
    for (int i = 0; i < 30; ++i) {
        loop.step();
        EXPECT_EQ(object->get("y"), Value(5));
    }
}

TEST_F(TweenTest, PropertiesAnObjectLacksAreLeftOut) {
    auto object = Table::make({{"x", 0}});
    auto tween = T::to(Value(object), Table::make({{"x", 10}, {"alpha", 0}}));
    EXPECT_TRUE(tween->track(TweenProperty::x).active);
    // The missing property gets an inactive track. Writing it anyway would add an alpha key to the
    // caller's table, and the nil check below rules that out.
    EXPECT_FALSE(tween->track(TweenProperty::alpha).active);
    run(600);
    EXPECT_TRUE(object->get("alpha").isNil());
    EXPECT_THROW(T::to(Value(object), Table::make({{"x", "far"}})), Error);
    EXPECT_THROW(T::to(Value(5), Table::make({{"x", 1}})), Error);
}

// A body whose velocity can be set only as a pair. vy starts at 7 so that a tween of vx alone
// shows whether the other component is written back unchanged.
class Body : public Object, public LinearVelocityBody {
public:
    std::optional<std::pair<double, double>> getLinearVelocity() const override { return std::make_pair(vx, vy); }
    void setLinearVelocity(double x, double y) override {
        vx = x;
        vy = y;
    }
    double vx = 0, vy = 7;
};

// A joint that counts its writes, so the test can tell one combined write per frame from one write
// per component.
class Joint : public Object, public JointTarget {
public:
    std::pair<double, double> getTarget() const override { return {x, y}; }
    void setTarget(double nx, double ny) override {
        x = nx;
        y = ny;
        ++sets;
    }
    double x = 1, y = 2;
    int sets = 0;
};

TEST_F(TweenTest, VelocitiesAndJointTargets) {
    auto body = std::make_shared<Body>();
    T::to(Value(body), Table::make({{"vx", 10}}));
    run(600);
    EXPECT_EQ(body->vx, 10);
    EXPECT_EQ(body->vy, 7);  // the other component is left alone

    auto joint = std::make_shared<Joint>();
    T::to(Value(joint), Table::make({{"targetX", 11}, {"targetY", 22}, {"time", 100}}));
    loop.step();
    EXPECT_EQ(joint->sets, 1);  // both components set together
    run(200);
    EXPECT_EQ(joint->x, 11);
    EXPECT_EQ(joint->y, 22);

    // A table with the body's methods.
    auto table = Table::make();
    // The velocity is stored as a list that the two table methods read and replace, so a plain
    // table can stand in for a body without the interface.
    table->set("v", Table::list({3, 4}));
    // Methods get their table first, as the system's methods do.
    table->set("getLinearVelocity", Function([](const Values& a) {
                   const Value v = arg(a, 0)["v"];
                   return Values{v[1], v[2]};
               }));
    table->set("setLinearVelocity", Function::fromVoid([](const Values& a) {
                   arg(a, 0).asTable()->set("v", Table::list({arg(a, 1), arg(a, 2)}));
               }));
    T::to(Value(table), Table::make({{"vy", 0}}));
    run(600);
    // Tweening vy from 4 to 0 has to pass the current 3 back through the setter as the first
    // component.
    EXPECT_EQ(table->get("v")[1], Value(3));
    EXPECT_EQ(table->get("v")[2], Value(0));
}

TEST_F(TweenTest, ParametrizedCurvesTakeTheElapsedMilliseconds) {
    auto object = Table::make({{"x", 0}, {"y", 0}});
    auto curve = Function([](const Values& a) {
        const double s = arg(a, 0).asNumber();
        return Values{s, 2 * s};
    });
    T::to(Value(object), Table::make({{"parametrizedCurve", Table::make({{"startT", 10}, {"curve", curve}})},
                                      {"time", 100},
                                      {"transition", "inQuad"}}));
    run(50);
    // The curve receives startT plus the elapsed time, 10 + 50 = 60, so x is 60 and y is 120. The
    // inQuad easing plays no part, as it would have slowed the first half.
    EXPECT_NEAR(object->get("x").asNumber(), 60, 1e-6);
    EXPECT_NEAR(object->get("y").asNumber(), 120, 1e-6);
    run(100);
    // The parameter stops at 10 + 100 = 110 even though 150 ms have passed.
    EXPECT_EQ(object->get("x"), Value(110));
}

class TweenSlotsTest : public TweenTest {
protected:
    TablePtr holder = Table::make();
    // The holder must be declared before this member, since the slot set is attached to it during
    // construction.
    std::shared_ptr<ImprovedTransitionSlots> slots = T::addImprovedTransitionControlsToTable(Value(holder));
    TablePtr target = Table::make({{"x", 0}});
};

TEST_F(TweenSlotsTest, AKeyHoldsOneTweenAndUnkeyedOnesTakeIndices) {
    auto first = T::to(Value(target), params({{"x", 10}}));
    EXPECT_EQ(slots->startTransition("move", first), Value("move"));
    auto second = T::to(Value(target), Table::make({{"x", 20}}));
    // Filing a second tween under "move" cancels the first, which reports onStop and onCancel. A
    // key never has two tweens running.
    slots->startTransition("move", second);
    EXPECT_EQ(rec.calls, (Names{"onStop", "onCancel"}));
    EXPECT_EQ(slots->transition("move"), second);

    // A slot set also works without a table. Each set numbers its own unkeyed tweens, so this one
    // starts at 1.
    auto other = std::make_shared<ImprovedTransitionSlots>();
    EXPECT_EQ(other->startTransition(T::to(Value(target), Table::make({{"x", 1}}))), Value(1));
    EXPECT_EQ(other->startTransition(T::to(Value(target), Table::make({{"x", 1}}))), Value(2));
}

TEST_F(TweenSlotsTest, PauseResumeAndCancelByKeyOrAll) {
    auto tween = T::to(Value(target), params({{"x", 100}, {"time", 1000}}));
    slots->startTransition("k", tween);
    slots->pauseTransition("k");
    EXPECT_FALSE(tween->isActive());
    // The calls for all tweens reach keyed ones too: one paused by key is resumed here, and one
    // paused with the rest can be resumed by key.
    slots->resumeAllTransitions();
    EXPECT_TRUE(tween->isActive());
    slots->pauseAllTransitions();
    EXPECT_FALSE(tween->isActive());
    slots->resumeTransition("k");
    slots->cancelAllTransitions();
    EXPECT_TRUE(tween->hasEnded());
    slots->cancelTransition("no such key");
}

TEST_F(TweenSlotsTest, ACompletedTweenIsNotCancelledAgainAndLapsesFromItsSlot) {
    // The weak reference shows who owns the tween. Once it has ended and the local pointer is
    // gone, neither the registry nor the slot keeps it, so the slot reads as empty and cancelling
    // its key calls nothing back.
    std::weak_ptr<QKTransitionImproved::Tween> weak;
    {
        auto tween = T::to(Value(target), params({{"x", 10}}));
        weak = tween;
        slots->startTransition("k", tween);
    }
    run(600);
    rec.clear();
    slots->cancelTransition("k");
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(slots->transition("k"));
}

TEST_F(TweenSlotsTest, TheSetAddedLastAnswersTheSlotOperations) {
    EXPECT_EQ(TransitionControls::of(Value(holder)), slots);
    auto platform = QKTransition::addControlsToTable(Value(holder));
    // Both kinds of slot set can live on one table, and the latest one added answers the lookup.
    EXPECT_EQ(TransitionControls::of(Value(holder)), platform);
    // Adding the controls again brings back the existing set instead of building a new one, so
    // tweens already filed in it stay reachable.
    T::addTransitionControlsToTable(Value(holder));
    EXPECT_EQ(TransitionControls::of(Value(holder)), slots);
    EXPECT_EQ(T::slots(Value(holder)), slots);
}

}  // namespace
}  // namespace qk
