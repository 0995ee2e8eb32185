// The persistence layer's costs: settings writes that save at once and deferred writes that stay in
// memory, and whole-table writes and reads of a 1,000-key table through the table store on each
// backend (SQLite "tables.db" as on devices, JSON files as in the simulator). Real files in a fresh
// folder; the figures include SQLite's and the file system's syncs.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Engine.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace {

using namespace qk;

std::unique_ptr<Engine> freshEngine(bool simulator, const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / ("qk-bench-persistence-" + name);
    std::filesystem::remove_all(dir);
    EngineOptions o;
    o.dataDir = dir.string();
    o.simulator = simulator;
    return std::make_unique<Engine>(o);
}

// A table of the size of a full game's settings and saves: 1,000 keys of numbers, texts and flags.
TablePtr thousandKeys() {
    TablePtr t = Table::make();
    for (int i = 0; i < 1000; ++i) {
        const std::string key = "key" + std::to_string(i);
        if (i % 3 == 0) t->set(Value(key), Value(i * 1.5));
        else if (i % 3 == 1) t->set(Value(key), Value("value of " + key));
        else t->set(Value(key), Value(i % 2 == 0));
    }
    return t;
}

const char* backendName(bool simulator) { return simulator ? "json-files" : "sqlite"; }

void BM_SettingsWriteImmediate(benchmark::State& state) {
    const bool simulator = state.range(0) != 0;
    auto engine = freshEngine(simulator, "settings-now");
    for (int i = 0; i < 100; ++i) QKSettingsFile::write("filler" + std::to_string(i), i, true);
    double n = 0;
    for (auto _ : state) QKSettingsFile::write("kCurrentScore", ++n);
    state.SetLabel(backendName(simulator));
}
BENCHMARK(BM_SettingsWriteImmediate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SettingsWriteDeferred(benchmark::State& state) {
    const bool simulator = state.range(0) != 0;
    auto engine = freshEngine(simulator, "settings-deferred");
    for (int i = 0; i < 100; ++i) QKSettingsFile::write("filler" + std::to_string(i), i, true);
    double n = 0;
    for (auto _ : state) QKSettingsFile::write("kCurrentScore", ++n, true);
    state.SetLabel(backendName(simulator));
}
BENCHMARK(BM_SettingsWriteDeferred)->Arg(0)->Arg(1);

void BM_TableStoreWrite1000Keys(benchmark::State& state) {
    const bool simulator = state.range(0) != 0;
    auto engine = freshEngine(simulator, "write");
    TablePtr table = thousandKeys();
    double n = 0;
    for (auto _ : state) {
        table->set("generation", ++n);
        benchmark::DoNotOptimize(QKTableToDisk::write(table, "Big.json"));
    }
    state.SetLabel(backendName(simulator));
}
BENCHMARK(BM_TableStoreWrite1000Keys)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TableStoreRead1000Keys(benchmark::State& state) {
    const bool simulator = state.range(0) != 0;
    auto engine = freshEngine(simulator, "read");
    if (!QKTableToDisk::write(thousandKeys(), "Big.json")) state.SkipWithError("the table could not be written");
    for (auto _ : state) {
        TablePtr t = QKTableToDisk::read("Big.json");
        if (!t || t->size() != 1000) state.SkipWithError("the table did not read back");
        benchmark::DoNotOptimize(t);
    }
    state.SetLabel(backendName(simulator));
}
BENCHMARK(BM_TableStoreRead1000Keys)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
