/*
 * Runs tweens on a loop that is stepped by hand, so the value at a chosen millisecond can be
 * worked out and compared. The easing tests call the curves directly as functions of time,
 * duration, start and change. The fixture's tests start tweens through one Transitions object,
 * advance the shared loop, then read the target and the log of callback names. Targets are display
 * objects, tables and a class defined here, reached through typed calls or through the dynamic
 * form that takes a table of options.
 */
#include "platform/tween/Transitions.hpp"

#include <gtest/gtest.h>

#include <map>

#include "platform/Log.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/system/Loop.hpp"

namespace qk {
namespace {

// A program's own target: the volume of an audio channel, read and written through functions.
class VolumeTarget : public TweenTarget {
public:
    double volume = 1;
    int writes = 0;
    // An empty result tells the caller that the target has no number of this name, which is
    // different from a volume of 0.
    std::optional<double> get(const std::string& name) const override {
        if (name == "volume") return volume;
        return std::nullopt;
    }
    void set(const std::string& name, double v) override {
        if (name == "volume") {
            volume = v;
            ++writes;
        }
    }
    // In a const method shared_from_this gives a pointer to const, hence the cast. The object must
    // be owned by a shared_ptr; the tests compare this value with the one callbacks receive and
    // use it to cancel.
    Value value() const override { return Value(std::const_pointer_cast<Object>(shared_from_this())); }
};

class TransitionsTest : public ::testing::Test {
protected:
    // The loop must stay declared before the transitions: they are constructed from it, and
    // members are destroyed in reverse order, so the loop outlives them.
    Loop loop;
    Transitions tweens{loop};
    std::shared_ptr<Rect> rect = std::make_shared<Rect>(10, 10);
    std::vector<std::string> log;

    // Builds parameters whose callbacks append one word each to the log, so a test can check the
    // order of events as a list. The callbacks capture the fixture and must not run after it is
    // gone. A test may replace a callback or set further fields before starting the tween.
    TweenParams params(std::vector<std::pair<std::string, double>> props, double time = 500) {
        TweenParams p;
        p.time = time;
        p.properties = std::move(props);
        p.onStart = [this](const Value&) { log.push_back("start"); };
        p.onComplete = [this](const Value&) { log.push_back("complete"); };
        p.onCancel = [this](const Value&) { log.push_back("cancel"); };
        p.onPause = [this](const Value&) { log.push_back("pause"); };
        p.onResume = [this](const Value&) { log.push_back("resume"); };
        p.onRepeat = [this](const Value&) { log.push_back("repeat"); };
        return p;
    }
};

TEST(Easing, EveryNamedEasingStartsAtBAndEndsAtBPlusC) {
    const std::vector<std::string> names = easing::names();
    EXPECT_GE(names.size(), 31u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const Easing* e = easing::find(name);
        ASSERT_NE(e, nullptr);
        // The arguments are elapsed time, duration, start and change. With start 10 and change 30
        // the curve must give 10 at time 0 and 10 + 30 = 40 at time 400.
        EXPECT_NEAR((*e)(0, 400, 10, 30), 10, 1e-9);
        EXPECT_NEAR((*e)(400, 400, 10, 30), 40, 1e-9);
        EXPECT_NEAR((*e)(0, 400, 5, 0), 5, 1e-9);  // no change, no movement
    }
}

TEST(Easing, KnownValuesInBetween) {
    struct Case {
        const char* name;
        double fraction;  // of the time
        double expected;  // of the change
    };
    // The expected numbers follow from the formulas: outQuint at half time is 1 - 0.5^5 = 0.96875,
    // and inExpo is 2^-5 = 1/32. At 1/2.75 of the time outBounce first touches its end value, and
    // inBounce is its mirror image.
    const std::vector<Case> cases = {
        {"linear", 0.5, 0.5},
        {"inQuad", 0.5, 0.25},
        {"outQuad", 0.5, 0.75},
        {"inOutQuad", 0.25, 0.125},
        {"inOutQuad", 0.75, 0.875},
        {"inCubic", 0.5, 0.125},
        {"outCubic", 0.5, 0.875},
        {"inQuart", 0.5, 0.0625},
        {"outQuint", 0.5, 0.96875},
        {"inSine", 0.5, 1 - std::sqrt(0.5)},
        {"inOutSine", 0.5, 0.5},
        {"inExpo", 0.5, 1.0 / 32},
        {"outCirc", 0.5, std::sqrt(0.75)},
        {"outBounce", 1 / 2.75, 1.0},
        {"inBounce", 1 - 1 / 2.75, 0.0},
        {"inOutBounce", 0.5, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.fraction));
        const Easing* e = easing::find(c.name);
        ASSERT_NE(e, nullptr);
        // Start 0 and change 1 make the result the fraction of the change itself.
        EXPECT_NEAR((*e)(c.fraction * 1000, 1000, 0, 1), c.expected, 1e-9);
    }
    // Back overshoots and elastic swings past the end before settling.
    EXPECT_GT(easing::outBack(800, 1000, 0, 1), 1.0);
    EXPECT_LT(easing::inBack(200, 1000, 0, 1), 0.0);
    EXPECT_GT(easing::outElastic(100, 1000, 0, 1), 1.0);
}

TEST(Easing, TheSetIsOpenAndValuesConvert) {
    EXPECT_EQ(easing::find("continuousLoop"), nullptr);
    // A curve that climbs to b + c at half time and falls back to b. At 250 of 1000 the distance
    // from the middle is 250 / 500 = 0.5, so a change of 10 gives 5.
    easing::registerEasing("continuousLoop", [](double t, double d, double b, double c) {
        return b + c * (1 - std::abs(t - d / 2) / (d / 2));
    });
    ASSERT_NE(easing::find("continuousLoop"), nullptr);
    EXPECT_DOUBLE_EQ((*easing::find("continuousLoop"))(250, 1000, 0, 10), 5);

    auto byName = easing::fromValue(Value("outQuad"));
    ASSERT_TRUE(byName);
    EXPECT_DOUBLE_EQ((*byName)(500, 1000, 0, 1), 0.75);
    // A round trip: a native easing wrapped as a program function and converted back must still
    // give 0.5 squared. An unknown name, a number and nil convert to nothing instead of throwing.
    auto byFunction = easing::fromValue(easing::toFunction(easing::inQuad));
    ASSERT_TRUE(byFunction);
    EXPECT_DOUBLE_EQ((*byFunction)(500, 1000, 0, 1), 0.25);
    EXPECT_FALSE(easing::fromValue(Value("noSuchEasing")));
    EXPECT_FALSE(easing::fromValue(Value(3)));
    EXPECT_FALSE(easing::fromValue(Value()));
}

TEST_F(TransitionsTest, ToRunsLinearlyAndEndsExactlyOnItsValues) {
    rect->setPosition(0, 10);
    auto tw = tweens.to(TweenTarget::of(rect), params({{"x", 100}, {"alpha", 0}}));
    EXPECT_EQ(tweens.runningCount(), 1u);
    // Half of the 500 ms, so both properties are half way: x at 50 and alpha, falling from 1, at
    // 0.5. The y position is not among the properties and must stay.
    loop.runFor(250);
    EXPECT_NEAR(rect->x(), 50, 1e-9);
    EXPECT_NEAR(rect->alpha(), 0.5, 1e-9);
    EXPECT_EQ(rect->y(), 10);
    // Passes the end by 10 ms. The final values are compared exactly, not within a tolerance,
    // because the last frame must leave no rounding error behind.
    loop.runFor(260);
    EXPECT_EQ(rect->x(), 100);
    EXPECT_EQ(rect->alpha(), 0);
    EXPECT_TRUE(tw->isCompleted());
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete"}));
    EXPECT_EQ(tweens.runningCount(), 0u);
}

TEST_F(TransitionsTest, ALongFrameStillLandsOnTheEndValue) {
    auto p = params({{"x", 7}});
    // An easing that does not reach b + c by itself.
    p.easing = [](double t, double d, double b, double c) { return b + c * 0.9 * t / d; };
    tweens.to(TweenTarget::of(rect), p);
    // One step far beyond the 500 ms. The easing alone would end at 0.9 * 7 = 6.3, so reaching 7
    // shows that the end value is written as given. Start and completion are both still reported.
    loop.step(10000);
    EXPECT_EQ(rect->x(), 7);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete"}));
}

TEST_F(TransitionsTest, StartValuesAreTakenWhenTheDelayEnds) {
    auto p = params({{"x", 100}}, 100);
    p.delay = 200;
    tweens.to(TweenTarget::of(rect), p);
    loop.runFor(100);
    EXPECT_TRUE(log.empty());
    rect->setX(60);  // moved during the delay: the tween starts from here
    // Reaches the end of the 200 ms delay and goes one frame into the tween, enough to start it
    // and move x off 60.
    loop.runFor(100 + Loop::kFrameMs);
    ASSERT_EQ(log, std::vector<std::string>{"start"});
    EXPECT_GT(rect->x(), 60);
    // Now 50 ms into the 100 ms tween: 60 + (100 - 60) * 0.5 = 80. A start value taken before the
    // delay would give 50.
    loop.runFor(50 - Loop::kFrameMs);
    EXPECT_NEAR(rect->x(), 80, 1e-9);
}

TEST_F(TransitionsTest, FromJumpsToTheGivenValuesAndReturns) {
    rect->setPosition(30, 40);
    rect->setAlpha(1);
    // The given values are the beginning here, and the values the target has, 30 and 1, become the
    // end. After 50 of 100 ms x is therefore at 15.
    tweens.from(TweenTarget::of(rect), params({{"x", 0}, {"alpha", 0}}, 100));
    loop.step(0);  // a frame of no time: the tween starts at its from values
    EXPECT_EQ(rect->x(), 0);
    EXPECT_EQ(rect->alpha(), 0);
    loop.runFor(50);
    EXPECT_NEAR(rect->x(), 15, 1e-9);
    loop.runFor(60);
    EXPECT_EQ(rect->x(), 30);
    EXPECT_EQ(rect->alpha(), 1);
}

TEST_F(TransitionsTest, PauseKeepsThePlaceAndResumeGoesOn) {
    auto tw = tweens.to(TweenTarget::of(rect), params({{"x", 100}}, 100));
    loop.runFor(50);
    // The result counts the tweens whose state changed, so pausing the same tween again answers 0.
    EXPECT_EQ(tweens.pause(tw), 1);
    EXPECT_EQ(tweens.pause(tw), 0);
    EXPECT_TRUE(tw->isPaused());
    loop.runFor(1000);
    EXPECT_NEAR(rect->x(), 50, 1e-9);
    EXPECT_EQ(tweens.resume(tw), 1);
    // The 1000 ms spent paused do not count: the tween stands at 50 + 25 = 75 of its 100 ms.
    loop.runFor(25);
    EXPECT_NEAR(rect->x(), 75, 1e-9);
    loop.runFor(30);
    EXPECT_EQ(rect->x(), 100);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "pause", "resume", "complete"}));
}

TEST_F(TransitionsTest, CancelByTweenTargetTagOrAll) {
    auto other = std::make_shared<Rect>(5, 5);
    auto table = Table::make({{"value", 0}});
    struct Case {
        const char* name;
        // A function, because the tween to cancel is made anew for each case; it receives the
        // first of the four, and the other choices ignore it.
        std::function<Value(const TweenPtr&)> what;
        int expected;  // tweens cancelled of the four
    };
    const std::vector<Case> cases = {
        {"the tween", [](const TweenPtr& t) { return Value(t); }, 1},
        {"its target", [&](const TweenPtr&) { return Value(std::static_pointer_cast<Object>(rect)); }, 2},
        {"a tag", [](const TweenPtr&) { return Value("fade"); }, 2},
        {"a table target", [&](const TweenPtr&) { return Value(table); }, 1},
        {"everything", [](const TweenPtr&) { return Value(); }, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before left running. Those cancellations reach the log as well, so
        // it is cleared after them.
        tweens.cancel();
        log.clear();
        auto first = tweens.to(TweenTarget::of(rect), params({{"x", 100}}));
        auto p = params({{"y", 100}});
        p.tag = "fade";
        tweens.to(TweenTarget::of(rect), p);
        tweens.to(TweenTarget::of(other), p);
        // The four tweens overlap on purpose: two move the rect, two carry the tag "fade", and one
        // of them does both. Cancelling by target and by tag therefore hits two each, but not the
        // same two.
        tweens.to(TweenTarget::of(table), params({{"value", 1}}));
        log.clear();
        EXPECT_EQ(tweens.cancel(c.what(first)), c.expected);
        EXPECT_EQ(std::count(log.begin(), log.end(), "cancel"), c.expected);
        EXPECT_EQ(tweens.runningCount(), 4u - c.expected);
    }
    // Cancelling what has finished does nothing.
    tweens.cancel();
    log.clear();
    auto done = tweens.to(TweenTarget::of(rect), params({{"x", 1}}, 10));
    loop.runFor(20);
    EXPECT_EQ(tweens.cancel(done), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "complete"}));
}

TEST_F(TransitionsTest, ARemovedDisplayObjectCancelsItsTween) {
    auto parent = std::make_shared<Group>();
    parent->insert(rect);
    tweens.to(TweenTarget::of(rect), params({{"x", 100}}));
    loop.runFor(100);
    // Removal from the parent is enough to end the tween, even though the test still holds the
    // rect. By the end of the next step the cancel is reported, and x must not have moved further.
    rect->removeSelf();
    const double x = rect->x();
    loop.step();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "cancel"}));
    EXPECT_EQ(rect->x(), x);
    EXPECT_EQ(tweens.runningCount(), 0u);

    // Gone altogether: the tween does not keep it alive.
    log.clear();
    auto gone = std::make_shared<Rect>(1, 1);
    std::weak_ptr<Rect> watch = gone;
    tweens.to(TweenTarget::of(gone), params({{"x", 1}}));
    gone.reset();
    EXPECT_TRUE(watch.expired());
    loop.step();
    // There is no "start" before the cancel: onStart waits for a frame, and the target is gone
    // before the first one.
    EXPECT_EQ(log, std::vector<std::string>{"cancel"});
}

TEST_F(TransitionsTest, TablesAndProgramTargets) {
    auto table = Table::make({{"colorScale", 0}, {"label", "x"}});
    tweens.to(TweenTarget::of(table), params({{"colorScale", 1}}, 100));
    auto volume = std::make_shared<VolumeTarget>();
    auto p = params({{"volume", 0}}, 100);
    Value seen;
    // Replaces the logging callback to catch the target it is called with, which must equal the
    // program's own object.
    p.onComplete = [&](const Value& target) { seen = target; };
    tweens.to(volume, p);
    loop.runFor(50);
    EXPECT_NEAR(table->get("colorScale").asNumber(), 0.5, 1e-9);
    EXPECT_NEAR(volume->volume, 0.5, 1e-9);
    loop.runFor(60);
    EXPECT_EQ(table->get("colorScale"), Value(1));
    EXPECT_EQ(table->get("label"), Value("x"));
    EXPECT_EQ(volume->volume, 0);
    EXPECT_EQ(seen, Value(std::static_pointer_cast<Object>(volume)));
    // Cancel by the program's target.
    tweens.to(volume, params({{"volume", 1}}));
    EXPECT_EQ(tweens.cancel(Value(std::static_pointer_cast<Object>(volume))), 1);
}

TEST_F(TransitionsTest, AMissingPropertyIsLeftOutWithAWarning) {
    ScopedLogCapture capture;
    auto table = Table::make({{"a", 0}});
    // The table has no "b" to start from, so that property is dropped with a warning while "a"
    // still runs to 10. The tween must not create the missing entry.
    tweens.to(TweenTarget::of(table), params({{"a", 10}, {"b", 10}}, 100));
    loop.runFor(110);
    EXPECT_EQ(table->get("a"), Value(10));
    EXPECT_TRUE(table->get("b").isNil());
    EXPECT_TRUE(capture.contains("no number 'b'"));
}

TEST_F(TransitionsTest, IterationsRepeatFromTheStart) {
    auto p = params({{"x", 10}}, 100);
    p.iterations = 3;
    tweens.to(TweenTarget::of(rect), p);
    // 100 ms complete the first round, and the other 50 put x half way through the second.
    loop.runFor(150);
    EXPECT_NEAR(rect->x(), 5, 1e-9);
    // The 150 ms left of the three rounds fit into this one frame, yet the repeat between them is
    // still reported. Three rounds give two repeats and one complete.
    loop.step(1000);  // crosses the rest in one frame
    EXPECT_EQ(rect->x(), 10);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "repeat", "repeat", "complete"}));

    log.clear();
    rect->setX(0);
    auto forever = params({{"x", 10}}, 100);
    // Zero iterations means no end. After 1050 ms ten rounds are over, giving ten repeats, and the
    // eleventh is half way; only cancelling stops it.
    forever.iterations = 0;
    auto tw = tweens.to(TweenTarget::of(rect), forever);
    loop.runFor(1050);
    EXPECT_NEAR(rect->x(), 5, 1e-9);
    EXPECT_EQ(std::count(log.begin(), log.end(), "repeat"), 10);
    tweens.cancel(tw);
}

TEST_F(TransitionsTest, DeltaAddsToTheCurrentValues) {
    rect->setPosition(20, 30);
    auto p = params({{"x", 5}, {"y", -10}}, 100);
    // The numbers are now offsets from the current position: 20 + 5 = 25 and 30 - 10 = 20.
    p.delta = true;
    tweens.to(TweenTarget::of(rect), p);
    loop.runFor(110);
    EXPECT_EQ(rect->x(), 25);
    EXPECT_EQ(rect->y(), 20);
}

TEST_F(TransitionsTest, DissolveCrossFades) {
    auto in = std::make_shared<Rect>(10, 10);
    // Both objects fade over the same 200 ms, one out and one in. A step of no time already puts
    // the incoming one at alpha 0, and at 100 ms they meet at 0.5.
    tweens.dissolve(rect, in, 200);
    loop.step(0);
    EXPECT_EQ(in->alpha(), 0);
    loop.runFor(100);
    EXPECT_NEAR(rect->alpha(), 0.5, 1e-9);
    EXPECT_NEAR(in->alpha(), 0.5, 1e-9);
    loop.runFor(110);
    EXPECT_EQ(rect->alpha(), 0);
    EXPECT_EQ(in->alpha(), 1);
}

TEST_F(TransitionsTest, ACallbackMayStartTheNextTween) {
    auto p = params({{"x", 10}}, 100);
    p.onComplete = [&](const Value& target) {
        log.push_back("next");
        // Adds a tween while the loop is still inside the frame that finished the first one. It
        // starts from x = 10, so 50 ms later it is at 5.
        tweens.to(target, Value(Table::make({{"x", 0}, {"time", 100}})));
    };
    tweens.to(TweenTarget::of(rect), p);
    loop.runFor(100);  // the sixth frame ends the first tween exactly at 100 ms
    EXPECT_EQ(rect->x(), 10);
    EXPECT_EQ(log.back(), "next");
    loop.runFor(50);
    EXPECT_NEAR(rect->x(), 5, 1e-9);
    loop.runFor(60);
    EXPECT_EQ(rect->x(), 0);
}

TEST_F(TransitionsTest, TheDynamicForm) {
    std::vector<std::string> calls;
    Value target = Value(std::static_pointer_cast<Object>(rect));
    // One table holds both options and properties: "time", "transition", "tag" and "onComplete"
    // steer the tween, while "x" is the property to move. With outQuad, half the time gives 0.75
    // of the change, so x is at 75.
    auto p = Table::make({
        {"x", 100},
        {"time", 200},
        {"transition", "outQuad"},
        {"tag", "move"},
        {"onComplete", Function::fromVoid([&](const Values& a) {
             calls.push_back(arg(a, 0) == target ? "complete with the target" : "complete");
         })},
    });
    Value handle = tweens.to(target, p);
    ASSERT_TRUE(handle.as<Tween>());
    EXPECT_EQ(handle.as<Tween>()->tag(), "move");
    loop.runFor(100);
    EXPECT_NEAR(rect->x(), 75, 1e-9);
    loop.runFor(110);
    EXPECT_EQ(calls, std::vector<std::string>{"complete with the target"});

    // An easing function of the system's convention, and the default time of 500 ms.
    rect->setX(0);
    tweens.to(target, Value(Table::make({{"x", 10}, {"transition", easing::toFunction(easing::inQuad)}})));
    // Half of the default 500 ms: inQuad gives 0.25 of the change of 10, which is 2.5.
    loop.runFor(250);
    EXPECT_NEAR(rect->x(), 2.5, 1e-9);
    tweens.cancel();

    {
        ScopedLogCapture capture;
        tweens.to(target, Value(Table::make({{"x", 1}, {"transition", "wobbly"}})));
        EXPECT_TRUE(capture.contains("unknown easing"));
        tweens.cancel();
    }
    // A target that is nil or a number, missing parameters and a dissolve without a second object
    // are errors. An unknown easing name only warns, and an unknown tag simply cancels nothing.
    EXPECT_THROW(tweens.to(Value(), Value(Table::make())), Error);
    EXPECT_THROW(tweens.to(Value(5), Value(Table::make())), Error);
    EXPECT_THROW(tweens.to(target, Value()), Error);
    EXPECT_THROW(tweens.dissolve(target, Value(), Value(), Value()), Error);
    EXPECT_EQ(tweens.cancel(Value("no such tag")), 0);
}

}  // namespace
}  // namespace qk
