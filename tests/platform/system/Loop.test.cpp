#include "platform/system/Loop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {
namespace {

// Records every firing of one delayed call: the event's time and count.
struct Firings {
    std::vector<double> times;
    std::vector<int> counts;
    Value lastSource;

    Function listener() {
        return Function::fromVoid([this](const Values& args) {
            const Value& event = arg(args, 0);
            times.push_back(event["time"].asNumber());
            counts.push_back(static_cast<int>(event["count"].asNumber()));
            lastSource = event["source"];
            EXPECT_EQ(event["name"], Value("timer"));
        });
    }
};

struct DelayCase {
    const char* label;
    double delay;
    int iterations;
    std::vector<double> frames;  // elapsed ms of each step
    std::vector<double> expectedTimes;
};

class LoopDelayedCalls : public ::testing::TestWithParam<DelayCase> {};

TEST_P(LoopDelayedCalls, FireAtTheirDueTimes) {
    const DelayCase& c = GetParam();
    Loop loop;
    Firings firings;
    loop.performWithDelay(c.delay, firings.listener(), c.iterations);
    for (double elapsed : c.frames) loop.step(elapsed);
    ASSERT_EQ(firings.times.size(), c.expectedTimes.size()) << c.label;
    for (std::size_t i = 0; i < c.expectedTimes.size(); ++i) {
        EXPECT_DOUBLE_EQ(firings.times[i], c.expectedTimes[i]) << c.label << " firing " << i;
        EXPECT_EQ(firings.counts[i], static_cast<int>(i + 1)) << c.label;
    }
}

const std::vector<double> kSecondAt60 = std::vector<double>(60, Loop::kFrameMs);

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopDelayedCalls,
    ::testing::Values(
        DelayCase{"one-shot", 100, 1, {50, 50, 50, 500}, {100}}, DelayCase{"one-shot not yet due", 100, 1, {99.5}, {}},
        DelayCase{"repeating with a count stops after it", 100, 3, {100, 100, 100, 100, 1000}, {100, 200, 300}},
        DelayCase{"0 iterations repeat for ever", 250, 0, kSecondAt60, {250, 500, 750, 1000}},
        DelayCase{"-1 iterations repeat for ever", 250, -1, kSecondAt60, {250, 500, 750, 1000}},
        DelayCase{"a long frame fires once per elapsed period", 100, 0, {450, 100}, {100, 200, 300, 400, 500}},
        DelayCase{"a long frame never goes past the count", 100, 3, {1000}, {100, 200, 300}},
        DelayCase{"periods follow the schedule across frames", 30, 0, {10, 100}, {30, 60, 90}},
        DelayCase{"negative delay counts as 0", -50, 1, {16}, {0}},
        DelayCase{"0 ms fires in the next frame", 0, 1, {16, 16}, {0}}),
    [](const auto& info) {
        std::string name = info.param.label;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Loop, EventCarriesTheHandleAsSource) {
    Loop loop;
    Firings firings;
    Value handle = loop.performWithDelay(10, firings.listener());
    loop.step(10);
    ASSERT_EQ(firings.times.size(), 1u);
    EXPECT_EQ(firings.lastSource, handle);
    auto call = handle.as<DelayedCall>();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->typeName(), "Timer");
    EXPECT_TRUE(call->hasEnded());
    EXPECT_EQ(loop.activeCallCount(), 0u);
}

TEST(Loop, CallFiresThoughNobodyKeepsTheHandle) {
    Loop loop;
    int fired = 0;
    loop.performWithDelay(50, Function::fromVoid([&](const Values&) { ++fired; }));
    loop.runFor(100);
    EXPECT_EQ(fired, 1);
}

TEST(Loop, CancelInsideTheCallbackStopsFurtherCallsEvenWithinOneLongFrame) {
    Loop loop;
    int fired = 0;
    loop.performWithDelay(100, Function::fromVoid([&](const Values& args) {
                              ++fired;
                              if (fired == 2) loop.cancel(arg(args, 0)["source"]);
                          }),
                          0);
    loop.step(1000);
    loop.step(1000);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(loop.activeCallCount(), 0u);
}

TEST(Loop, CancelBeforeDueNeverFires) {
    Loop loop;
    Firings firings;
    Value handle = loop.performWithDelay(100, firings.listener(), 5);
    loop.step(50);
    loop.cancel(handle);
    loop.cancel(handle);   // twice is harmless
    loop.cancel(Value());  // and so is nothing
    loop.runFor(1000);
    EXPECT_TRUE(firings.times.empty());
}

TEST(Loop, PauseKeepsTheRemainingTimeAndResumeRestartsItFromNow) {
    Loop loop;
    Firings firings;
    Value handle = loop.performWithDelay(1000, firings.listener());
    loop.runFor(300);
    loop.pause(handle);
    EXPECT_DOUBLE_EQ(handle.as<DelayedCall>()->remainingTime(), 700);
    loop.runFor(300);
    loop.pause(handle);  // a second pause keeps the first remaining time
    EXPECT_DOUBLE_EQ(handle.as<DelayedCall>()->remainingTime(), 700);
    loop.runFor(4400);
    EXPECT_TRUE(firings.times.empty());
    loop.resume(handle);  // at 5000
    loop.resume(handle);  // resuming a running call changes nothing
    loop.runFor(699);
    EXPECT_TRUE(firings.times.empty());
    loop.runFor(1);
    ASSERT_EQ(firings.times.size(), 1u);
    EXPECT_DOUBLE_EQ(firings.times[0], 5700);
}

TEST(Loop, PausedRepeatingCallGoesOnWithItsCountAfterResume) {
    Loop loop;
    Firings firings;
    Value handle = loop.performWithDelay(100, firings.listener(), 3);
    loop.step(130);  // fired at 100, next due at 200
    loop.pause(handle);
    loop.step(1000);
    loop.resume(handle);  // at 1130, 70 ms left
    loop.runFor(1000);
    EXPECT_EQ(firings.times, (std::vector<double>{100, 1200, 1300}));
}

TEST(Loop, PauseInsideTheCallbackKeepsAFullPeriod) {
    Loop loop;
    Firings firings;
    Value handle;
    Function listener = firings.listener();
    handle = loop.performWithDelay(100, Function::fromVoid([&](const Values& args) {
                                       listener(args);
                                       loop.pause(arg(args, 0)["source"]);
                                   }),
                                   0);
    loop.step(500);
    ASSERT_EQ(firings.times.size(), 1u);
    EXPECT_DOUBLE_EQ(handle.as<DelayedCall>()->remainingTime(), 100);
    loop.resume(handle);  // at 500
    loop.step(150);
    EXPECT_EQ(firings.times, (std::vector<double>{100, 600}));
}

TEST(Loop, EndedCallNeverFiresAgainAfterPauseAndResume) {
    Loop loop;
    Firings firings;
    Value handle = loop.performWithDelay(10, firings.listener());
    loop.step(20);
    loop.pause(handle);
    loop.resume(handle);
    loop.runFor(100);
    EXPECT_EQ(firings.times.size(), 1u);
}

TEST(Loop, CallArmedByACallbackFiresInTheSameLongFrameWhenDue) {
    Loop loop;
    std::vector<double> times;
    loop.performWithDelay(100, Function::fromVoid([&](const Values& args) {
                              times.push_back(arg(args, 0)["time"].asNumber());
                              loop.performWithDelay(50, Function::fromVoid([&](const Values& inner) {
                                                        times.push_back(arg(inner, 0)["time"].asNumber());
                                                    }));
                          }));
    loop.step(400);
    EXPECT_EQ(times, (std::vector<double>{100, 150}));
}

TEST(Loop, ZeroDelayCallRearmingItselfFiresOncePerFrame) {
    Loop loop;
    int fired = 0;
    std::function<void()> arm = [&] {
        loop.performWithDelay(0, Function::fromVoid([&](const Values&) {
                                  ++fired;
                                  arm();
                              }));
    };
    arm();
    loop.step();
    loop.step();
    loop.step();
    EXPECT_EQ(fired, 3);
}

TEST(Loop, CallsDueAtTheSameTimeFireInCreationOrder) {
    Loop loop;
    std::string order;
    for (char name : std::string("abc")) {
        loop.performWithDelay(100, Function::fromVoid([&order, name](const Values&) { order += name; }));
    }
    loop.performWithDelay(50, Function::fromVoid([&](const Values&) { order += 'z'; }));
    loop.step(200);
    EXPECT_EQ(order, "zabc");
}

TEST(Loop, StepOrderIsDelayedCallsThenEnterFrameThenHooks) {
    Runtime runtime;
    Loop loop(&runtime);
    std::vector<std::string> order;
    TablePtr frameEvent;
    loop.performWithDelay(10, Function::fromVoid([&](const Values&) { order.push_back("timer"); }));
    runtime.addEventListener("enterFrame", Function::fromVoid([&](const Values& args) {
                                 order.push_back("enterFrame");
                                 frameEvent = arg(args, 0).asTable();
                             }));
    loop.addFrameHook([&] { order.push_back("hook"); });
    loop.step(20);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "enterFrame", "hook"}));
    ASSERT_TRUE(frameEvent);
    EXPECT_EQ(frameEvent->get("name"), Value("enterFrame"));
    EXPECT_DOUBLE_EQ(frameEvent->get("time").asNumber(), 20);
    EXPECT_EQ(frameEvent->get("frame"), Value(1));
}

TEST(Loop, RunForStepsSixtyFramesASecondAndLandsOnTheTime) {
    Runtime runtime;
    Loop loop(&runtime);
    int frames = 0;
    runtime.addEventListener("enterFrame", Function::fromVoid([&](const Values&) { ++frames; }));
    loop.runFor(1000);
    EXPECT_EQ(frames, 60);
    EXPECT_EQ(loop.frame(), 60u);
    EXPECT_DOUBLE_EQ(loop.now(), 1000);
    loop.runFor(10);
    EXPECT_EQ(frames, 61);
    EXPECT_DOUBLE_EQ(loop.now(), 1010);
}

TEST(Loop, HookCanRemoveItselfAndAnotherHook) {
    Loop loop;
    int first = 0, second = 0;
    Loop::FrameHookId firstId = 0, secondId = 0;
    firstId = loop.addFrameHook([&] {
        ++first;
        loop.removeFrameHook(firstId);
        loop.removeFrameHook(secondId);
    });
    secondId = loop.addFrameHook([&] { ++second; });
    loop.step();
    loop.step();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST(Loop, MisuseRaises) {
    Loop loop;
    Loop other;
    EXPECT_THROW(loop.step(-1), Error);
    EXPECT_THROW(loop.performWithDelay(10, Function()), Error);
    Value foreign = other.performWithDelay(10, Function::fromVoid([](const Values&) {}));
    EXPECT_THROW(loop.cancel(foreign), Error);
    EXPECT_THROW(loop.pause(Value("not a timer")), Error);
}

TEST(Loop, ErrorsEscapingCallbacksReachUnhandledErrorAndTheLoopGoesOn) {
    ScopedLogCapture log;
    Runtime runtime;
    runtime.install();
    Loop loop(&runtime);
    std::vector<std::string> messages;
    runtime.addEventListener("unhandledError", Function::fromValue([&](const Values& args) {
                                 messages.push_back(arg(args, 0)["errorMessage"].asString());
                                 return Value(true);
                             }));
    int timerFirings = 0;
    loop.performWithDelay(100, Function::fromVoid([&](const Values&) {
                              ++timerFirings;
                              throw Error("timer broke");
                          }),
                          0);
    int frames = 0;
    runtime.addEventListener("enterFrame", Function::fromVoid([&](const Values&) {
                                 ++frames;
                                 if (frames == 1) throw Error("frame broke");
                             }));
    loop.addFrameHook([&] {
        if (frames == 2) throw std::runtime_error("hook broke");
    });
    loop.step(100);
    loop.step(100);
    loop.step(100);
    EXPECT_EQ(timerFirings, 3);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"timer broke", "frame broke", "timer broke", "hook broke", "timer broke"}));
    EXPECT_FALSE(log.contains("broke"));  // every one was handled
}

// A replacement service, the way the library's pausable timers take over the delayed calls.
class CountingTimers : public TimerService {
public:
    explicit CountingTimers(Loop& loop) : loop_(loop) {}
    Value performWithDelay(double delayMs, const Function& listener, int iterations) override {
        ++made;
        return loop_.platformTimers().performWithDelay(delayMs, listener, iterations);
    }
    void cancel(const Value& handle) override {
        ++cancelled;
        loop_.platformTimers().cancel(handle);
    }
    void pause(const Value& handle) override { loop_.platformTimers().pause(handle); }
    void resume(const Value& handle) override { loop_.platformTimers().resume(handle); }
    int made = 0;
    int cancelled = 0;

private:
    Loop& loop_;
};

TEST(Loop, TimerServiceCanBeReplacedAndTheOldOneStaysReachable) {
    Loop loop;
    auto replacement = std::make_shared<CountingTimers>(loop);
    std::shared_ptr<TimerService> old = loop.setTimers(replacement);
    ASSERT_TRUE(old);
    EXPECT_EQ(old.get(), &loop.platformTimers());

    int fired = 0;
    Value handle = loop.performWithDelay(10, Function::fromVoid([&](const Values&) { ++fired; }));
    loop.cancel(handle);
    EXPECT_EQ(replacement->made, 1);
    EXPECT_EQ(replacement->cancelled, 1);

    old->performWithDelay(10, Function::fromVoid([&](const Values&) { ++fired; }), 1);
    loop.step(10);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(replacement->made, 1);  // the old service goes straight to the platform

    loop.setTimers(nullptr);
    EXPECT_EQ(&loop.timers(), &loop.platformTimers());
}

TEST(Loop, OldServiceOutlivingTheLoopDoesNothingHarmful) {
    std::shared_ptr<TimerService> old;
    Value handle;
    {
        Loop loop;
        old = loop.setTimers(std::make_shared<CountingTimers>(loop));
        handle = old->performWithDelay(10, Function::fromVoid([](const Values&) {}), 1);
    }
    old->cancel(handle);
    EXPECT_THROW(old->performWithDelay(10, Function::fromVoid([](const Values&) {}), 1), Error);
    EXPECT_TRUE(handle.as<DelayedCall>()->hasEnded());
}

TEST(Loop, HookAddedDuringAFrameRunsFromTheNextFrame) {
    Loop loop;
    std::vector<std::string> calls;
    bool added = false;
    loop.addFrameHook([&] {
        calls.push_back("first");
        if (!added) {
            added = true;
            loop.addFrameHook([&] { calls.push_back("added"); });
        }
    });
    loop.addFrameHook([&] { calls.push_back("second"); });
    loop.step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    loop.step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "added"}));
}

// ---------------------------------------------------------------- frames with nothing to do

// A small program on a loop: a repeating call, a 0 ms call it arms, an animation hook that wants
// frames only while it plays (started by the call) and a frame listener that rests once it has
// counted three frames and comes back when its test says so. Everything it sees goes to the log
// with the clock, so a run whose frames are skipped where they have nothing to do must log what a
// run of every frame logs.
struct Program {
    Runtime runtime;
    Loop loop{&runtime};
    std::vector<std::string> log;
    int animationFramesLeft = 0;
    int listenerFrames = 0;
    bool listenerWanted = false;
    Function listener;

    Program() {
        loop.performWithDelay(250, Function::fromVoid([this](const Values& a) {
                                  note("call " + arg(a, 0)["count"].toString());
                                  animationFramesLeft = 4;
                                  loop.performWithDelay(
                                      0, Function::fromVoid([this](const Values&) { note("0 ms call"); }));
                              }),
                              3);
        loop.addFrameHook(
            [this] {
                if (animationFramesLeft == 0) return;  // nothing to do: the frame may be skipped
                --animationFramesLeft;
                note("animation");
            },
            [this] { return animationFramesLeft > 0; });
        listener = Function::fromVoid([this](const Values& a) {
            note("listener at " + arg(a, 0)["time"].toString());
            if (++listenerFrames % 3 == 0) {
                listenerWanted = false;
                runtime.restEventListener("enterFrame", listener, [this] { return listenerWanted; });
            }
        });
        runtime.addEventListener("enterFrame", listener);
        // Wakes the listener at 400 ms through its test.
        loop.performWithDelay(400, Function::fromVoid([this](const Values&) { listenerWanted = true; }));
    }
    void note(const std::string& what) { log.push_back(what + " @" + Value(loop.now()).toString()); }
};

TEST(LoopFramePace, SkippedFramesChangeNothingThatSteppingThemWould) {
    Program every, asNeeded;
    every.loop.runFor(1000, FramePace::EveryFrame);
    asNeeded.loop.runFor(1000, FramePace::AsNeeded);
    EXPECT_EQ(asNeeded.log, every.log);
    EXPECT_DOUBLE_EQ(asNeeded.loop.now(), 1000);
    EXPECT_EQ(every.loop.frame(), 60u);
    // The listener's first three frames; per call the four frames of its animation, from the
    // frame it falls due in (the 0 ms call fires in the second); the listener's three frames from
    // the one in which the 400 ms call wakes it.
    EXPECT_EQ(asNeeded.loop.frame(), 3u + 3 * 4 + 3);
    EXPECT_FALSE(asNeeded.loop.isFrameWanted());
    EXPECT_EQ(asNeeded.loop.nextDueTime(), std::numeric_limits<double>::infinity());
}

TEST(LoopFramePace, ASkipIsRefusedWhereTheFrameHasWork) {
    Runtime runtime;
    Loop loop(&runtime);
    EXPECT_TRUE(loop.skip()) << "an empty loop has nothing to do";
    EXPECT_DOUBLE_EQ(loop.now(), Loop::kFrameMs);
    EXPECT_EQ(loop.frame(), 0u) << "a skipped frame is not counted";
    EXPECT_DOUBLE_EQ(loop.lastFrameEventTime(), Loop::kFrameMs);

    const Value call = loop.performWithDelay(20, Function::fromVoid([](const Values&) {}));
    EXPECT_DOUBLE_EQ(loop.nextDueTime(), Loop::kFrameMs + 20);
    EXPECT_TRUE(loop.skip(10));
    EXPECT_FALSE(loop.skip(10)) << "the call falls due in it";
    EXPECT_DOUBLE_EQ(loop.now(), Loop::kFrameMs + 10) << "a refused skip lets no time pass";
    loop.cancel(call);

    bool wanted = true;
    const Loop::FrameHookId hook = loop.addFrameHook([] {}, [&] { return wanted; });
    EXPECT_TRUE(loop.isFrameWanted());
    EXPECT_FALSE(loop.skip());
    wanted = false;
    EXPECT_TRUE(loop.skip());
    loop.removeFrameHook(hook);
    const Loop::FrameHookId always = loop.addFrameHook([] {});
    EXPECT_FALSE(loop.skip()) << "a hook without a test wants every frame";
    loop.removeFrameHook(always);

    const Function listener = Function::fromVoid([](const Values&) {});
    runtime.addEventListener("enterFrame", listener);
    EXPECT_FALSE(loop.skip()) << "an awake frame listener";
    runtime.restEventListener("enterFrame", listener, [] { return false; });
    EXPECT_TRUE(loop.skip()) << "one at rest without work";

    loop.addFrameHook([&] { EXPECT_THROW(loop.skip(), Error) << "inside a step"; }, [] { return false; });
    loop.step();
    EXPECT_THROW(loop.skip(-1), Error);
    EXPECT_THROW(loop.skip(std::numeric_limits<double>::quiet_NaN()), Error);
}

TEST(LoopFramePace, FrameStartAndTheLastFrameEventFollowTheStepsPhases) {
    Runtime runtime;
    Loop loop(&runtime);
    std::vector<std::string> seen;
    const auto note = [&](const char* phase) {
        seen.push_back(std::string(phase) + " " + Value(loop.frameStart()).toString() + " " +
                       Value(loop.lastFrameEventTime()).toString());
    };
    loop.performWithDelay(25, Function::fromVoid([&](const Values&) { note("call"); }));
    runtime.addEventListener("enterFrame", Function::fromVoid([&](const Values&) { note("enterFrame"); }));
    loop.addFrameHook([&] { note("hook"); });
    loop.step(20);
    seen.clear();
    loop.step(10);
    note("between");
    EXPECT_EQ(seen, (std::vector<std::string>{"call 20 20", "enterFrame 20 20", "hook 20 30", "between 30 30"}));
}

TEST(LoopFramePace, CallsThatMayFireLateFireInASkipAndTurnItIntoTheStepWhenTheyGiveItWork) {
    Runtime runtime;
    Loop loop(&runtime);
    std::vector<std::string> seen;
    const auto note = [&](const std::string& what) { seen.push_back(what + " @" + Value(loop.now()).toString()); };
    bool work = false;
    loop.addFrameHook([&] { note("hook"); }, [&] { return work; });
    const DelayedCallPtr tick = loop.performWithDelayBase(
        10, Function::fromVoid([&](const Values& a) { note("tick " + arg(a, 0)["count"].toString()); }), 0);
    loop.setCanFireLate(tick, true);
    EXPECT_TRUE(tick->canFireLate());
    const Value wake = loop.performWithDelay(95, Function::fromVoid([&](const Values&) { note("wake"); }));
    EXPECT_DOUBLE_EQ(loop.nextDueTime(), 10);
    EXPECT_DOUBLE_EQ(loop.nextWakeTime(), 95) << "the late call does not wake the loop";

    EXPECT_FALSE(loop.skip(100)) << "the 95 ms call falls due in it";
    EXPECT_TRUE(loop.skip(45));
    EXPECT_EQ(seen, (std::vector<std::string>{"tick 1 @10", "tick 2 @20", "tick 3 @30", "tick 4 @40"}));
    EXPECT_DOUBLE_EQ(loop.now(), 45);
    EXPECT_EQ(loop.frame(), 0u) << "skipped: the ticks gave the frame no work";

    // A call that may not fire late refuses the skip of its frame.
    loop.cancel(wake);
    loop.performWithDelay(7, Function::fromVoid([&](const Values&) { note("on time"); }));
    EXPECT_FALSE(loop.skip(10));
    seen.clear();
    loop.step(10);
    EXPECT_EQ(seen, (std::vector<std::string>{"tick 5 @50", "on time @52", "hook @55"}));
    loop.step(10);
    seen.clear();

    // A late call that gives the frame work: the skip goes on as the frame's step (hook included),
    // and a 0 ms call armed in it waits for the next frame, as in a step.
    const DelayedCallPtr giver = loop.performWithDelayBase(
        12, Function::fromVoid([&](const Values&) {
            note("gives work");
            work = true;
            loop.performWithDelay(0, Function::fromVoid([&](const Values&) { note("0 ms after"); }));
        }));
    loop.setCanFireLate(giver, true);
    const std::uint64_t frames = loop.frame();
    EXPECT_TRUE(loop.skip(20));
    EXPECT_EQ(seen, (std::vector<std::string>{"tick 7 @70", "gives work @77", "tick 8 @80", "hook @85"}));
    EXPECT_EQ(loop.frame(), frames + 1) << "stepped after all";
    seen.clear();
    work = false;
    loop.step(5);
    EXPECT_EQ(seen, (std::vector<std::string>{"0 ms after @85", "tick 9 @90", "hook @90"}));
    loop.setCanFireLate(nullptr, true);
}

}  // namespace
}  // namespace qk
