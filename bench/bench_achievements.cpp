// The achievements manager's cost per game event: `postEvent` over 100 current achievements that
// all listen to the event (each a cumulative condition and two groups that never complete, so every
// event walks and updates all of them), and the same event when only 10 of the 100 listen to it.
// Nothing is written to the disk per event; the store is only touched when the manager is made.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Engine.hpp"
#include "qklibrary/QKAchievementsManager.hpp"

namespace {

using namespace qk;

std::unique_ptr<Engine> freshEngine(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("qk-bench-achievements-" + name);
    std::filesystem::remove_all(dir);
    EngineOptions o;
    o.dataDir = dir.string();
    return std::make_unique<Engine>(o);
}

TablePtr cumulative(double target) { return Table::make({{"value", target}, {"cumulative", true}}); }

// 100 achievements; the first `listening` of them have conditions on "win", the others on "lose".
TablePtr hundredAchievements(int listening) {
    TablePtr list = Table::make();
    for (int i = 0; i < 100; ++i) {
        const char* event = i < listening ? "win" : "lose";
        TablePtr plain = Table::make({{event, Value(cumulative(1e12))}, {"coins", Value(cumulative(1e12))}});
        TablePtr groups = Table::list({Value(Table::make({{event, Value(cumulative(1e12))}})),
                                       Value(Table::make({{event, Value(cumulative(1e12))}}))});
        list->append(Value(Table::make({{"id", "achievement" + std::to_string(i)},
                                        {"conditions", Value(plain)},
                                        {"sequentialConditions", Value(groups)}})));
    }
    return Table::make({{"achievementsBufferSize", 100}, {"achievements", Value(list)}});
}

void BM_PostEventOverHundredAchievements(benchmark::State& state) {
    const int listening = static_cast<int>(state.range(0));
    auto engine = freshEngine("post-" + std::to_string(listening));
    auto manager = QKAchievementsManager::new_(hundredAchievements(listening));
    const Value params(Table::make({{"value", 1}}));
    for (auto _ : state) manager->postEvent("win", params);
    state.SetLabel(std::to_string(listening) + " of 100 listening");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostEventOverHundredAchievements)->Arg(100)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
