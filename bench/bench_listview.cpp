// The list view with recycled rows: a 10,000-row list flung down again and again for 600 frames (ten
// seconds at 60 fps). Printed besides the time: the rows alive at the end and the row contents built,
// which recycling keeps at one per row that changes record.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/Engine.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKTableView.hpp"

namespace {

using namespace qk;

EngineOptions benchOptions() {
    EngineOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "qk-bench-listview").string();
    return o;
}

constexpr int kFrames = 600;
constexpr int kRows = 10000;

// A fling every 30 frames: a quick 200-unit drag up the screen, released while moving.
void BM_ListView10000RowsFlung600Frames(benchmark::State& state) {
    double rowsAlive = 0, contentsBuilt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(benchOptions());
        auto data = Table::make();
        for (int i = 1; i <= kRows; ++i) data->append(Value(i));
        double built = 0;
        Function builder([&built](const Values&) -> Values {
            ++built;
            return {Value(std::make_shared<Rect>(300, 50))};
        });
        auto list = QKTableViewList::newList(Table::make({{"data", Value(data)}, {"callback", Value(builder)}}));
        engine->stage().insert(list);
        state.ResumeTiming();

        double now = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            const int phase = frame % 30;
            if (phase < 6) {
                const char* kind = phase == 0 ? "began" : phase == 5 ? "ended" : "moved";
                engine->stage().touch(TouchInput{1, kind, 100, 420.0 - phase * 40, now});
            }
            engine->loop().step();
            now += 1000.0 / 60;
        }

        state.PauseTiming();
        rowsAlive = static_cast<double>(list->rows().size());
        contentsBuilt = built;
        list->cleanUp();
        list->removeSelf();
        list.reset();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["us/frame"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
    state.counters["rows alive"] = rowsAlive;
    state.counters["contents built"] = contentsBuilt;
}
BENCHMARK(BM_ListView10000RowsFlung600Frames)->Unit(benchmark::kMillisecond);

}  // namespace
