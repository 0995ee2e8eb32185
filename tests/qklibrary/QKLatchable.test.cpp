/*
 * Drives a latchable object through a running physics world: touches drag it, overlaps with
 * latches raise and lower reference counts, and letting go picks a latch and sends the object
 * there. The fixture builds the latches and latchables and writes each latch callback into one
 * shared log, so a test can check which callbacks ran and in what order. Tests advance the engine
 * with run between touches, which gives physics steps and travel timers their turn. The later
 * tests call single parts directly, such as the travel delay, the start step and the reference
 * counts.
 */
#include "qklibrary/QKLatchable.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/physics/Physics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// A started world without gravity, latches of type "slot" (static sensors of 40 x 40) and latchables
// of 40 x 40 that latch to "slot", with every callback recorded.
class LatchableTest : public EngineTest {
protected:
    Physics& physics = engine.physics();
    Stage& stage = engine.stage();
    std::vector<std::string> log;
    double touchTime = 0;

    // The default latchable body ignores gravity by itself, but a body made by a customBuilder
    // gets no such setting here. Zero gravity keeps that one on a straight line too.
    LatchableTest() {
        physics.start();
        physics.setGravity(0, 0);
    }

    // The name property is what nameOf reads back for the log. Fixtures passed in replace the
    // default one, so the caller has to mark them as sensors itself.
    std::shared_ptr<Rect> latch(const std::string& name, double x, double y, const std::string& type = "slot",
                                std::vector<FixtureSpec> fixtures = {}) {
        auto l = display::newRect(&stage, x, y, 40, 40);
        l->setProperty("name", name);
        l->setProperty("latchType", type);
        if (fixtures.empty()) {
            FixtureSpec f;
            // A sensor reports overlaps without pushing back, so an object can be dragged across
            // the latch.
            f.isSensor = true;
            fixtures.push_back(f);
        }
        physics.addBody(l, BodySpec{BodyType::Static, fixtures});
        return l;
    }

    // Gives "nil" for a nil value, and "?" for a display object without a name or for a value that
    // is no display object.
    static std::string nameOf(const Value& v) {
        if (auto o = v.as<DisplayObject>()) return o->getProperty("name").stringOr("?");
        return v.isNil() ? "nil" : "?";
    }

    // The latch is the callback's second argument, index 1, so a call for the latch named "target"
    // logs "latch target". The function holds a pointer to the fixture and must not be called
    // after the test ends.
    Function recorder(const std::string& what) {
        return Function::fromVoid([this, what](const Values& a) { log.push_back(what + " " + nameOf(arg(a, 1))); });
    }

    // Entries of extra are written last and so replace a default of the same key. Each call builds
    // a fresh table, so a test can change one object's config without touching another's.
    TablePtr options(TablePtr extra = nullptr) {
        auto o = Table::make({{"width", 40},
                              {"height", 40},
                              {"latchesTo", Table::make({{"slot", true}})},
                              {"onHoverLatch", recorder("hover")},
                              {"onUnhoverLatch", recorder("unhover")},
                              {"onLatch", recorder("latch")},
                              {"onDidLatch", recorder("didLatch")}});
        if (extra)
            extra->forEach([&](const Value& k, const Value& v) {
                o->set(k, v);
                return true;
            });
        return o;
    }

    // Starting does not turn the latch controls on by itself, so the helper does it as a second
    // step. Pass start as false to run the start step from the test.
    QKLatchablePtr latchable(double x, double y, TablePtr opts = nullptr, bool start = true) {
        auto object = QKLatchable::new_(Value(opts ? opts : options()));
        stage.insert(object);
        object->setPosition(x, y);
        if (start) {
            QKGameObject::of(Value(std::static_pointer_cast<Group>(object)))->start();
            object->setLatchControlsActive(true);
        }
        return object;
    }

    // The id tells one finger from another and is what isFocused answers while that finger holds
    // the object.
    void touch(const char* phase, double x, double y, double id = 1) {
        stage.touch(TouchInput{id, phase, x, y, now()});
    }
    // Drags from one point to another in `steps` moves, a frame apart.
    void drag(Point from, Point to, int steps = 20) {
        // No "ended" is sent here, so the object is still held when drag returns. The caller can
        // look at the drag joint first and must send the release itself.
        touch("began", from.x, from.y);
        // Each move is computed from the start point, so rounding does not add up. From 100 to 220
        // in 20 steps the finger moves 6 units a frame and the last move lands exactly on 220.
        for (int i = 1; i <= steps; ++i) {
            run(Loop::kFrameMs);
            touch("moved", from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
        }
        // The body follows the finger through a joint, so it needs time to catch up and have its
        // overlaps reported.
        run(200);
    }
};

// The whole journey in Box2D: dragged over a second latch, let go, it travels there and arrives.
TEST_F(LatchableTest, ADraggedObjectLatchesToTheFreeLatchItIsLetGoOver) {
    auto home = latch("home", 100, 100);
    auto target = latch("target", 220, 100);
    auto object = latchable(100, 100);
    // This makes home current without travel or callback, which is why the log below has no "latch
    // home".
    object->setCurrentLatch(Value(home));
    run(50);
    drag({100, 100}, {220, 100});
    EXPECT_NEAR(object->x(), 220, 2);
    EXPECT_NE(object->dragJoint(), nullptr);
    // One overlapping fixture counts as one reference.
    EXPECT_EQ(object->latchReferenceCount(Value(target)), 1);
    touch("ended", 220, 100);
    EXPECT_EQ(object->isFocused(), Value());
    EXPECT_EQ(object->dragJoint(), nullptr);
    EXPECT_EQ(nameOf(object->currentLatch()), "target");
    ASSERT_NE(object->latchJoint(), nullptr);
    // "latch" is logged at the release and "didLatch" at the arrival, so the log is read after the
    // travel has had time to end.
    run(1000);
    EXPECT_NEAR(object->x(), 220, 0.5);
    EXPECT_NEAR(object->y(), 100, 0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"hover home", "unhover home", "hover target", "latch target",
                                             "didLatch target"}));
    // The latch joint stays and holds it; touches are heard again.
    EXPECT_NE(object->latchJoint(), nullptr);
    // Id 2 differs from the drag's id 1, so the focus checked next can come from this touch alone.
    touch("began", 220, 100, 2);
    EXPECT_EQ(object->isFocused(), Value(2));
}

TEST_F(LatchableTest, LettingGoOverNoOtherFreeCompatibleLatchGoesBackHome) {
    // A null type means that no second latch is made. A full latch keeps the matching type "slot",
    // so its fullness is the one thing that rules it out.
    struct Case {
        const char* label;
        const char* type;
        bool full;
    };
    for (const Case& c : {Case{"an incompatible latch", "other", false}, Case{"a full latch", "slot", true},
                          Case{"nothing", nullptr, false}}) {
        SCOPED_TRACE(c.label);
        // The cases share one fixture, so entries of the case before would satisfy the searches
        // below.
        log.clear();
        const double y = 100;
        auto home = latch("home", 60, y);
        std::shared_ptr<Rect> other;
        if (c.type) {
            other = latch("other", 180, y, c.type);
            if (c.full) other->setProperty("latchFull", true);
        }
        auto object = latchable(60, y);
        object->setCurrentLatch(Value(home));
        run(50);
        drag({60, y}, {180, y});
        EXPECT_NEAR(object->x(), 180, 2);
        // Home is 120 units away here, so ending at 60 shows that the object travelled back.
        touch("ended", 180, y);
        run(1000);
        EXPECT_EQ(nameOf(object->currentLatch()), "home");
        EXPECT_NEAR(object->x(), 60, 0.5);
        if (c.type) {
            // Hovered and left, compatible or not; an incompatible latch is never counted.
            EXPECT_NE(std::find(log.begin(), log.end(), "hover other"), log.end());
            EXPECT_NE(std::find(log.begin(), log.end(), "unhover other"), log.end());
            if (!c.full) {
                EXPECT_EQ(object->latchReferenceCount(Value(other)), 0);
            }
        }
        // The stiff joint brings it home within a step or two: it may arrive before the overlap with
        // home is reported again.
        EXPECT_NE(std::find(log.begin(), log.end(), "latch home"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "didLatch home"), log.end()) << ::testing::PrintToString(log);
        // Each case builds at the same coordinates. A latch left behind would overlap the next
        // case's object and add callbacks and counts of its own.
        object->removeSelf();
        home->removeSelf();
        if (other) other->removeSelf();
        run(50);
    }
}

TEST_F(LatchableTest, ALatchWithTwoFixturesStaysCountedUntilBothOverlapsEnd) {
    FixtureSpec left, right;
    left.isSensor = right.isSensor = true;
    // The corners are relative to the latch's centre, so the two shapes are halves that meet at
    // its middle.
    left.shape = {{-20, -20}, {0, -20}, {0, 20}, {-20, 20}};
    right.shape = {{0, -20}, {20, -20}, {20, 20}, {0, 20}};
    auto twin = latch("twin", 200, 100, "slot", {left, right});
    auto object = latchable(60, 100);
    run(50);
    touch("began", 60, 100);
    // The counts follow from the spans. The object reaches 20 units to each side, and the latch's
    // halves cover 180 to 200 and 200 to 220. At 200 the object covers 180 to 220 and meets both;
    // at 235 it covers 215 to 255 and meets the right half; at 300 it starts at 280 and meets
    // neither.
    struct Step {
        double x;
        double count;
    };
    // Over both halves, over the right half only, then clear of it.
    for (const Step& s : {Step{200, 2}, Step{235, 1}, Step{300, 0}}) {
        SCOPED_TRACE(s.x);
        // The finger jumps to its place at once; the repeated frames let the body get there and
        // the overlaps be reported.
        for (int i = 0; i < 30; ++i) {
            touch("moved", s.x, 100);
            run(Loop::kFrameMs);
        }
        EXPECT_EQ(object->latchReferenceCount(Value(twin)), s.count);
    }
}

TEST_F(LatchableTest, ALatchAtTheObjectsPointLatchesAtOnceAndArrivesAfterAZeroTimer) {
    auto here = latch("here", 100, 100);
    auto object = latchable(100, 100);
    object->latchTo(Value(here));
    // onLatch runs inside latchTo, before a frame has passed.
    EXPECT_EQ(log, (std::vector<std::string>{"latch here"}));
    run(Loop::kFrameMs);
    run(Loop::kFrameMs);
    // No frame ran before latchTo, so the first overlap report, "hover here", comes after the
    // arrival.
    EXPECT_EQ(log, (std::vector<std::string>{"latch here", "didLatch here", "hover here"}));
    run(500);  // held there
    EXPECT_EQ(log.size(), 3u);
    // The object was already in place, so it arrived without a single travel check.
    EXPECT_EQ(object->checks(), 0);
}

TEST_F(LatchableTest, LatchToWhileDraggedDoesNothingAndWhileInactiveOnlyChangesTheCurrentLatch) {
    // No frame runs in this test, so the log stays empty of hover entries although this latch lies
    // under the object.
    auto a = latch("a", 100, 100);
    auto b = latch("b", 200, 200);
    auto object = latchable(100, 100);
    touch("began", 100, 100);
    object->latchTo(Value(b));
    EXPECT_TRUE(object->currentLatch().isNil());
    EXPECT_TRUE(log.empty());
    touch("ended", 100, 100);
    object->setLatchControlsActive(false);
    object->latchTo(Value(a));
    EXPECT_EQ(nameOf(object->currentLatch()), "a");
    EXPECT_EQ(object->latchJoint(), nullptr);
    EXPECT_TRUE(log.empty());
    // Anything but true leaves the controls inactive.
    for (const Value& v : {Value("yes"), Value(1), Value()}) {
        object->setLatchControlsActive(v);
        EXPECT_FALSE(object->isLatchControlsActive());
    }
}

// A body that never slows: the joint pulls with no force and nothing damps it.
TEST_F(LatchableTest, ATravelThatNeverSlowsEndsAtTheEleventhCheck) {
    // At 50 units a second the body covers about 100 of the 4900 units in the time given, so it
    // cannot arrive by reaching the latch.
    auto far = latch("far", 5000, 100);
    PhysicsBodyPtr body;
    auto object = latchable(
        100, 100,
        options(Table::make({
            {"customBuilder",
             Function::fromVoid([&](const Values& a) { body = physics.addBody(arg(a, 0).as<DisplayObject>()); })},
            {"jointConfigurer",
             Function::fromVoid([](const Values& a) { arg(a, 0).as<TouchJoint>()->setMaxForce(0); })},
        })));
    ASSERT_NE(body, nullptr);
    // Stays -1 if onDidLatch does not run. The count is taken inside the callback, so it is the
    // value at the moment of arrival.
    int checksAtArrival = -1;
    object->config()->set("onDidLatch", Function::fromVoid([&](const Values&) { checksAtArrival = object->checks(); }));
    body->setLinearVelocity(50, 0);
    object->latchTo(Value(far));
    run(2000);
    EXPECT_EQ(checksAtArrival, 11);
    // The speed is unchanged, so the travel was ended by the number of checks and not by the body
    // coming to rest.
    EXPECT_NEAR(body->linearVelocity().x, 50, 1e-3);
}

TEST_F(LatchableTest, TheNextCheckWaitsForTheLargerRemainingDistanceAtTheBodysSpeed) {
    // The delay in milliseconds is 45% of the time the remaining distance would take at the
    // current speed. For 90 units at 300 a second that is 300 ms x 0.45 = 135. In the tie, the
    // horizontal 60 units at 150 give 400 x 0.45 = 180, where the vertical speed of 900 would give
    // 30. Signs do not matter, and a speed of 100 on the chosen axis gives 0, an immediate check.
    struct Case {
        const char* label;
        double dx, dy, vx, vy, delay;
    };
    for (const Case& c : {Case{"90 units at 300 a second", 90, 20, 300, 0, 135},
                          Case{"90 units at 100 a second is not fast", 90, 20, 100, 0, 0},
                          Case{"the vertical axis when it is farther", -10, -90, 0, -300, 135},
                          Case{"a tie takes the horizontal axis", 60, 60, 150, 900, 180},
                          Case{"moving away from it", -90, 0, 300, 0, 135}}) {
        SCOPED_TRACE(c.label);
        EXPECT_DOUBLE_EQ(QKLatchable::travelCheckDelay(c.dx, c.dy, c.vx, c.vy), c.delay);
    }
}

TEST_F(LatchableTest, WithoutABodyThereIsNoJointAndTheObjectCountsAsAtRest) {
    auto away = latch("away", 300, 300);
    // The value false turns the body off; leaving customBuilder out would give the default sensor
    // body.
    auto object = latchable(100, 100, options(Table::make({{"customBuilder", false}})));
    EXPECT_EQ(object->body(), nullptr);
    touch("began", 100, 100);
    // Focus does not depend on a body: the touch is taken although there is nothing to attach a
    // joint to.
    EXPECT_EQ(object->isFocused(), Value(1));
    EXPECT_EQ(object->dragJoint(), nullptr);
    touch("ended", 100, 100);
    object->latchTo(Value(away));
    EXPECT_EQ(object->latchJoint(), nullptr);
    auto timers = QKTimer::timerControls(Value(std::static_pointer_cast<Group>(object)));
    ASSERT_NE(timers, nullptr);
    // The travel timer is armed even without a joint, since the arrival is found by a check and
    // not by latchTo itself.
    EXPECT_NE(timers->timer(Value(QKLatchable::kLatchTravelTimer)), nullptr);
    // Stops 1 ms short of the first check, so an arrival reported too early would show in the log.
    run(29);
    EXPECT_EQ(log, (std::vector<std::string>{"latch away"}));
    run(2);  // the first check, at 30 ms on "kLatchTravel", finds it at rest
    EXPECT_EQ(log, (std::vector<std::string>{"latch away", "didLatch away"}));
    EXPECT_EQ(object->checks(), 1);
}

TEST_F(LatchableTest, StartTakesAnOptionalBooleanActiveFlagAndRefusesAnythingElse) {
    // Debug is on in the first row, so its silence comes from the absent flag. The second row
    // shows that the deprecated flag still takes effect besides warning.
    struct Case {
        const char* label;
        Value active;
        bool debug;
        bool warned;
        bool isActive;
    };
    for (const Case& c :
         {Case{"nothing", Value(), true, false, false}, Case{"true in debug", Value(true), true, true, true},
          Case{"false in release", Value(false), false, false, false}}) {
        SCOPED_TRACE(c.label);
        // Both guards are made anew for each row, so a warning captured in one row cannot satisfy
        // the next.
        kernel::ScopedDebug debug(c.debug);
        ScopedLogCapture capture;
        auto object = latchable(100, 100, nullptr, false);
        QKGameObject::of(Value(std::static_pointer_cast<Group>(object)))->start({c.active});
        EXPECT_EQ(object->isLatchControlsActive(), c.isActive);
        EXPECT_EQ(capture.contains("QKLatchable : WARNING : DEPRECATED - passing the 'active' flag in QKLatchable "
                                   "gameObject_start is deprecated. Always set the active status with "
                                   "setLatchControlsActive(true) or setLatchControlsActive(false) instead."),
                  c.warned);
        object->removeSelf();
    }
    auto object = latchable(100, 100, nullptr, false);
    try {
        // The start step is called directly, so the error reaches this test as an exception. The
        // line after it runs only if nothing was thrown.
        object->startStep(Value("yes"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "QKLatchable : ERROR - onStart received non-nil, non-boolean parameter 'yes' in its second "
                     "parameter 'active'.");
    }
}

TEST_F(LatchableTest, StoppingDeactivatesStopsListeningAndCancelsTheTravel) {
    auto away = latch("away", 300, 100);
    auto object = latchable(100, 100);
    object->latchTo(Value(away));
    QKGameObject::of(Value(std::static_pointer_cast<Group>(object)))->stop();
    // Long enough for the travel to have ended had its timer survived; "didLatch away" must still
    // be missing.
    run(2000);
    EXPECT_EQ(log, (std::vector<std::string>{"latch away"}));
    EXPECT_FALSE(object->isLatchControlsActive());
    EXPECT_EQ(object->latchJoint(), nullptr);
    // Touches the object where it is now, so the missing focus cannot be explained by a touch
    // beside it.
    touch("began", object->x(), object->y());
    EXPECT_EQ(object->isFocused(), Value());
}

TEST_F(LatchableTest, TheDefaultBodyIsASensorWithoutGravityOrRotationAndHeavilyDamped) {
    auto object = latchable(100, 100, options(Table::make({{"density", 2}})));
    PhysicsBodyPtr body = object->body();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isSensor());
    EXPECT_EQ(body->gravityScale(), 0);
    EXPECT_TRUE(body->isFixedRotation());
    EXPECT_NEAR(body->linearDamping(), 22, 1e-6);
    // Mass is density times area in metres. With 30 units to the metre each side is 40/30, so 2 x
    // 1.333 x 1.333 gives about 3.556.
    EXPECT_NEAR(body->mass(), 2 * (40.0 / 30) * (40.0 / 30), 1e-3);
    // The joints it makes get the default configuration.
    touch("began", 100, 100);
    // The drag joint is made by the touch, so its settings can be read only while the object is
    // held.
    ASSERT_NE(object->dragJoint(), nullptr);
    EXPECT_EQ(object->dragJoint()->maxForce(), 1000000);
    EXPECT_EQ(object->dragJoint()->frequency(), 10000);
    EXPECT_EQ(object->dragJoint()->dampingRatio(), 1);
}

TEST_F(LatchableTest, CurrentLatchAndCleaningFollowTheirRules) {
    auto object = latchable(100, 100);
    auto home = latch("home", 100, 100);
    auto full = latch("full", 200, 100);
    full->setProperty("latchFull", true);
    auto foreign = latch("foreign", 300, 100, "other");
    auto keep = latch("keep", 400, 100);
    // A latch may be a plain table. This one has a matching type but no coordinates, so it can be
    // counted but not travelled to.
    auto noPosition = Table::make({{"latchType", "slot"}});
    // A latch without a position, the object itself or the current latch again change nothing.
    object->setCurrentLatch(Value(home));
    // The 4 is a marker: if setting home again reset its count, the check after the loop would
    // notice.
    object->setLatchReferenceCount(Value(home), 4);
    for (const Value& v : {Value(noPosition), Value(std::static_pointer_cast<Group>(object)), Value(home)}) {
        object->setCurrentLatch(v);
        EXPECT_EQ(nameOf(object->currentLatch()), "home");
    }
    EXPECT_EQ(object->latchReferenceCount(Value(home)), 4);
    // Counts are written by hand and no frame runs, so overlap reports do not change them.
    for (const auto& l : {full, foreign, keep}) object->setLatchReferenceCount(Value(l), 1);
    object->setLatchReferenceCount(Value(noPosition), 1);
    object->incrementLatchReferenceCount(Value(keep), 2);
    // Drops the full latch and the one of another type. For keep, the 1 set above plus the 2 added
    // leaves 3.
    object->cleanLatches();
    EXPECT_EQ(object->latchReferenceCount(Value(full)), 0);
    EXPECT_EQ(object->latchReferenceCount(Value(foreign)), 0);
    EXPECT_EQ(object->latchReferenceCount(Value(keep)), 3);
    EXPECT_EQ(object->latchReferenceCount(Value(noPosition)), 1);  // a type it latches to
    EXPECT_EQ(object->latchReferenceCount(Value(home)), 4);
    // The preferred latch: the nearest free one with a position, never the current one.
    EXPECT_EQ(nameOf(object->getPreferredLatch()), "keep");
    // Until now home was passed over for keep, 300 units away, because it is the current latch.
    // With keep gone, home is the answer as the place to go back to.
    object->setLatchReferenceCount(Value(keep), 0);
    EXPECT_EQ(nameOf(object->getPreferredLatch()), "home");
    // Without a current latch, home is one overlapped latch among others; with none left, nothing.
    object->setCurrentLatch(Value());
    EXPECT_EQ(nameOf(object->getPreferredLatch()), "home");
    object->setLatchReferenceCount(Value(home), 0);
    EXPECT_TRUE(object->getPreferredLatch().isNil());
}

// The latch sets hold their latches weakly: a latch nothing else holds drops out.
TEST_F(LatchableTest, LatchesNothingElseHoldsDropOutOfTheSets) {
    auto object = latchable(100, 100);
    // The group is not put on the stage, so this pointer is its sole owner and the reset below
    // destroys it.
    auto loose = std::make_shared<Group>();
    loose->setProperty("latchType", "slot");
    object->setCurrentLatch(Value(loose));
    object->setLatchReferenceCount(Value(loose), 3);
    EXPECT_EQ(object->latchReferenceCount(Value(loose)), 3);
    loose.reset();
    EXPECT_TRUE(object->currentLatch().isNil());
    // No cleaning call is needed: the entry goes with its latch.
    EXPECT_EQ(object->latches()->size(), 0u);
}

}  // namespace
}  // namespace qk
