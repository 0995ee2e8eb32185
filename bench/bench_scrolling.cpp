// Scrolling under load: a lazy scroll list of 1,000 items flicked again and again for 600 frames
// (ten seconds at 60 fps), and a three-layer parallax background scrolled for 600 frames.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/Engine.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKParallax.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKScrollList.hpp"

namespace {

using namespace qk;

EngineOptions benchOptions() {
    EngineOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "qk-bench-scrolling").string();
    return o;
}

constexpr int kFrames = 600;

// The inverted rate divides the elapsed time by the frames run, not the reverse, so the counter
// holds seconds per frame and is printed with an SI prefix. Ten iterations are 6000 frames; if
// they took 0.6 s, the value is 0.0001 s, shown as 100u.
void frameCounters(benchmark::State& state) {
    state.counters["us/frame"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
}

// A flick every 20 frames: a quick 120-unit drag to the left, which moves the focus one item on.
void BM_ScrollList1000ItemsFlicked600Frames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(benchOptions());
        // Each call makes a new rectangle and ignores its arguments, so the items cost as little
        // as possible and the list's own work dominates.
        Function makeItem = Function::fromValue([](const Values&) { return Value(std::make_shared<Rect>(100, 80)); });
        auto list = QKScrollList::newHorizontalScrollList(
            Table::make({{"numItems", 1000}, {"itemCallback", makeItem}, {"centerX", 160}, {"centerY", 240}}));
        engine->stage().insert(list);
        state.ResumeTiming();

        // The touch clock in milliseconds. It advances with the frames, so a drag of five frames
        // lasts about 83 ms; with a fixed time the touches would carry no duration from which a
        // speed could be derived.
        double now = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            // Phases 0 to 5 carry the finger from x = 260 to 140 in steps of 24, and phases 6 to
            // 19 send no touch, leaving 14 frames for the motion that follows. The 600 frames hold
            // 30 flicks, far too few to reach the end of 1,000 items.
            const int phase = frame % 20;
            if (phase < 6) {
                const char* kind = phase == 0 ? "began" : phase == 5 ? "ended" : "moved";
                engine->stage().touch(TouchInput{1, kind, 260.0 - phase * 24, 240, now});
            }
            engine->loop().step();
            now += 1000.0 / 60;
        }

        // Teardown is left out of the timing, and the list is released while its engine still
        // exists.
        state.PauseTiming();
        list->removeSelf();
        list.reset();
        engine.reset();
        state.ResumeTiming();
    }
    frameCounters(state);
}
BENCHMARK(BM_ScrollList1000ItemsFlicked600Frames)->Unit(benchmark::kMillisecond);

// Three layers of 320 x 480 cells at factors 1, 0.5 and 0.25, run on frame events at 4 units a frame.
void BM_Parallax3Layers600Frames(benchmark::State& state) {
    // Declared outside the loop so that the replacement style module outlives each engine made
    // below. Its newImage ignores its arguments, which is why the layers can pass empty image
    // tables.
    QKRequire::ScopedModule style("qklibrary.QKStyle", [](const std::string&) -> Value {
        return Value(Table::make({{"newImage", Function::fromValue([](const Values&) {
                                       return Value(std::make_shared<Rect>(320, 480));
                                   })}}));
    });
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(benchOptions());
        auto layers = Table::make();
        for (double factor : {1.0, 0.5, 0.25}) {
            auto row = Table::list({Table::make({{"image", Table::make()}}), Table::make({{"image", Table::make()}})});
            layers->append(Table::make({{"images", Table::list({row})}, {"velocityFactor", factor}}));
        }
        // Over 600 frames the layers travel 2400, 1200 and 600 units, so even the slowest moves
        // further than one 320 x 480 cell.
        auto parallax = QKParallax::new_(Table::make({{"layers", layers}, {"velocity", 4}}));
        engine->stage().insert(parallax);
        parallax->start();
        state.ResumeTiming();

        for (int frame = 0; frame < kFrames; ++frame) engine->loop().step();

        state.PauseTiming();
        parallax->stop();
        parallax->removeSelf();
        parallax.reset();
        engine.reset();
        state.ResumeTiming();
    }
    frameCounters(state);
}
BENCHMARK(BM_Parallax3Layers600Frames)->Unit(benchmark::kMillisecond);

}  // namespace
