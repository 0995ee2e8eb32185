// The kernel under load: 1,000 concurrent tweens and 1,000 pausable timers stepped for 600 frames
// (ten seconds of a 60 fps game), and the observer hub delivering one signal to 100 listeners.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/system/Loop.hpp"
#include "platform/Log.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKDebug.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKLogger.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKScreenDimensions.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace {

using namespace qk;

// The folder is fixed, so files left there by one benchmark are still present for the next one and
// for later runs.
EngineOptions benchOptions() {
    EngineOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "qk-bench-kernel").string();
    return o;
}

constexpr int kFrames = 600;

// 1,000 card-like rectangles, each bouncing between two places forever on its own tween, and 1,000
// endless timers at periods from 50 to 149 ms; per iteration, 600 frames are stepped.
void BM_TweensAndTimers600Frames(benchmark::State& state) {
    // The argument sets both numbers at once: a count of 1000 means 1,000 tweens and 1,000 timers.
    const int count = static_cast<int>(state.range(0));
    std::size_t firings = 0;
    for (auto _ : state) {
        // Building the engine and its objects is kept out of the measurement; the clock runs only
        // for the frame loop.
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(benchOptions());
        std::vector<std::shared_ptr<Rect>> cards;
        cards.reserve(count);
        auto timers = QKTimer::load(engine->loop());
        // One callback serves every timer. Its counter lives outside the iteration loop, so it
        // adds up over all iterations and is divided by their number at the end.
        Function onTimer = Function::fromVoid([&firings](const Values&) { ++firings; });
        for (int i = 0; i < count; ++i) {
            // The remainders spread the starting places and, below, the ends, durations and
            // periods. Card 0 goes from (10, 20) to (300, 460) in 400 ms, card 299 from (309, 319)
            // to (1, 161) in 499 ms, so the tweens do not all turn round on the same frame.
            auto card = display::newRect(10 + i % 300, 20 + i % 440, 36, 50);
            cards.push_back(card);
            QKTransitionImproved::to(Value(card), Table::make({{"x", 300 - i % 300},
                                                               {"y", 460 - i % 440},
                                                               {"alpha", 0.5},
                                                               {"time", 400 + i % 200},
                                                               {"transition", "inOutQuad"},
                                                               {"loopCount", -1},
                                                               {"loopDirection", "bounce"}}));
            timers->performWithDelay(50 + i % 100, Value(onTimer), 0);
        }
        state.ResumeTiming();

        for (int frame = 0; frame < kFrames; ++frame) engine->loop().step();

        state.PauseTiming();
        // Neither the timers nor the tweens end by themselves, so both are cancelled while the
        // cards and the engine still exist. The engine is released last.
        timers->cancelAll();
        QKTransitionImproved::cancelAll();
        cards.clear();
        engine.reset();
        // The clock has to be running again when the iteration loop regains control, because the
        // library stops it itself after the last iteration.
        state.ResumeTiming();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
    // Rate and invert together turn frames per second into seconds per frame. If 600 frames take
    // 0.15 s, the value is 0.00025, which is 250 microseconds.
    state.counters["us/frame"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
    state.counters["timer firings/iter"] = static_cast<double>(firings) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TweensAndTimers600Frames)->Arg(1000)->Unit(benchmark::kMillisecond);

// Pausing and resuming 1,000 keyed timers and tweens the way a game object does on suspend.
void BM_PauseResumeAll(benchmark::State& state) {
    auto engine = std::make_unique<Engine>(benchOptions());
    auto owner = Table::make();
    // Timer and transition controls are attached to the same owner table, as they would be for one
    // game object that has both.
    auto controls = QKTimer::addTimerControlsToTable(Value(owner));
    auto slots = QKTransitionImproved::addImprovedTransitionControlsToTable(Value(owner));
    std::vector<TablePtr> targets;
    Function noop = Function::fromVoid([](const Values&) {});
    // The set must stay at full size throughout: the timers repeat without end, and a tween of 1e9
    // ms lasts over eleven days. The vector keeps a reference to each target table for the whole
    // run.
    for (int i = 0; i < 1000; ++i) {
        controls->startTimer(1000 + i, Value(noop), 0);
        auto target = Table::make({{"x", 0}});
        targets.push_back(target);
        slots->startTransition(QKTransitionImproved::to(Value(target), Table::make({{"x", 100}, {"time", 1e9}})));
    }
    for (auto _ : state) {
        controls->pauseAllTimers();
        slots->pauseAllTransitions();
        // The only step in an iteration happens while everything is paused. After the resume the
        // next iteration pauses again at once, so this measures switching and a paused frame, not
        // running tweens.
        engine->loop().step();
        controls->resumeAllTimers();
        slots->resumeAllTransitions();
    }
    // One item is therefore the pausing and resuming of one timer together with one tween.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PauseResumeAll)->Unit(benchmark::kMicrosecond);

// One signal delivered to 100 listeners: plain functions (0), observer pairs with a method
// function (1), or observer pairs with a method name looked up on the observer (2).
void BM_HubDeliverTo100Listeners(benchmark::State& state) {
    auto hub = QKNotification::new_();
    std::size_t calls = 0;
    // The observer cases share this one function and differ only in how the hub is told of it, so
    // the three results can be compared.
    Function method = Function::fromVoid([&calls](const Values&) { ++calls; });
    // Holds a reference to each observer until the benchmark ends, whatever the hub itself keeps;
    // the plain functions of case 0 need none.
    std::vector<TablePtr> observers;
    for (int i = 0; i < 100; ++i) {
        switch (state.range(0)) {
            case 0:
                hub->register_("kGameNotification", Function::fromVoid([&calls](const Values&) { ++calls; }));
                break;
            case 1: {
                auto observer = Table::make();
                observers.push_back(observer);
                hub->register_("kGameNotification", observer, method);
                break;
            }
            default: {
                // The key in the observer and the name given to the hub must match, or there would
                // be no method to find.
                auto observer = Table::make({{"cardWasTouched", method}});
                observers.push_back(observer);
                hub->register_("kGameNotification", observer, "cardWasTouched");
                break;
            }
        }
    }
    // Built once, outside the loop, so that creating the payload table is not counted as delivery
    // time.
    const Values payload{Value(Table::make({{"phase", "cardWasTouched"}}))};
    for (auto _ : state) benchmark::DoNotOptimize(hub->notify("kGameNotification", payload));
    // The exact comparison catches a listener called twice as well as one missed: 1,000 iterations
    // must give 100,000 calls. It comes after the loop and costs no measured time.
    if (static_cast<benchmark::IterationCount>(calls) != state.iterations() * 100)
        state.SkipWithError("not every listener was called");
    state.SetItemsProcessed(state.iterations() * 100);
    state.SetLabel(state.range(0) == 0 ? "plain functions" : state.range(0) == 1 ? "observer pairs" : "method names");
}
BENCHMARK(BM_HubDeliverTo100Listeners)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A path of two levels, as the game's {"kDealing", "kStarted"} signals, 100 listeners on each.
void BM_HubDeliverPath(benchmark::State& state) {
    auto hub = QKNotification::new_();
    std::size_t calls = 0;
    for (int i = 0; i < 100; ++i) {
        hub->register_("kDealing", Function::fromVoid([&calls](const Values&) { ++calls; }));
        // The nested table mirrors the path: its outer key is the first level, its inner key the
        // second, and the function sits at the end.
        hub->register_(Table::make(
            {{"kDealing", Table::make({{"kStarted", Function::fromVoid([&calls](const Values&) { ++calls; })}})}}));
    }
    const Value path(Table::list({"kDealing", "kStarted"}));
    for (auto _ : state) benchmark::DoNotOptimize(hub->notify(path));
    // Items are the calls really counted, so the rate needs no assumption about how many listeners
    // one signal reaches.
    state.SetItemsProcessed(static_cast<std::int64_t>(calls));
}
BENCHMARK(BM_HubDeliverPath)->Unit(benchmark::kMicrosecond);

// The debug overlay's frame listener, 600 frames with the overlay shown (a display update every
// 10 frames: texts, layout, texture and heap figures).
void BM_DebugOverlay600Frames(benchmark::State& state) {
    auto engine = std::make_unique<Engine>(benchOptions());
    // The configuration with debug switched on is in place before the overlay is enabled.
    QKGlobals::setConfigQK(Table::make({{"debug", true}, {"libPath", "qklibrary."}}));
    QKScreenDimensions::load();
    QKDebug::setEnabled(true);
    for (auto _ : state) {
        // The listener is called directly and the loop is never stepped, so no other frame work
        // enters the figure. With an update every 10 frames, one iteration contains 60 of them.
        for (int frame = 0; frame < kFrames; ++frame) QKDebug::enterFrame();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    QKDebug::setEnabled(false);
}
BENCHMARK(BM_DebugOverlay600Frames)->Unit(benchmark::kMillisecond);

// 10,000 lines through the debug logger: the console line and the append to "log.txt" each.
void BM_Logger10000Lines(benchmark::State& state) {
    auto engine = std::make_unique<Engine>(benchOptions());
    QKGlobals::setConfigQK(Table::make({{"debug", true}, {"libPath", "qklibrary."}}));
    const TablePtr logger = QKLogger::makeModule().asTable();
    const Function info = logger->get("info").asFunction();
    // The empty sink discards the console lines, so the speed of the terminal does not affect the
    // result. The previous sink is kept and put back after the loop, before other benchmarks log
    // anything.
    const LogSink previous = setLogSink([](LogLevel, std::string_view) {});
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) info({Value("dealt card"), Value(i)});
    }
    setLogSink(previous);
    std::error_code ec;
    // The benchmark function may be run several times while the library settles on an iteration
    // count, and the folder stays the same, so the log would otherwise keep growing. With the
    // error code argument, a missing file does not throw.
    std::filesystem::remove(engine->files().directory(BaseDirectory::Documents) / QKLogger::kLogFile, ec);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Logger10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
