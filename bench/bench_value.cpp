// Costs of the shared value type on the paths the hub, tweens and display code take every frame:
// field reads and writes by short string keys, list appends and walks, and JSON in and out.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Json.hpp"
#include "platform/Value.hpp"

namespace {

using qk::Table;
using qk::Value;

// The keys are made into Values once and kept for the life of the program, so the field benchmarks
// time the table access alone and not the building of a key from a C string.
const std::vector<Value>& fieldNames() {
    static const std::vector<Value> names = [] {
        std::vector<Value> out;
        for (const char* n : {"x", "y", "alpha", "xScale", "yScale", "rotation", "time", "delay", "transition",
                              "onComplete", "isVisible", "width", "height", "anchorX", "anchorY", "tag"})
            out.emplace_back(n);
        return out;
    }();
    return names;
}

void BM_GetStringField(benchmark::State& state) {
    const auto& names = fieldNames();
    auto t = Table::make();
    for (std::size_t i = 0; i < names.size(); ++i) t->set(names[i], static_cast<double>(i));
    // Walks the 16 keys in turn and wraps to 0 after index 15, so the result is an average over
    // the fields and not the cost of one favoured key.
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t->get(names[i]));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_GetStringField);

void BM_SetExistingStringField(benchmark::State& state) {
    const auto& names = fieldNames();
    auto t = Table::make();
    // Every key is stored beforehand, so the timed writes replace existing values and never add a
    // member. The growing v makes each write store a different number.
    for (const auto& n : names) t->set(n, 0.0);
    double v = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        t->set(names[i], v += 1);
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_SetExistingStringField);

void BM_MakeSmallOptionsTable(benchmark::State& state) {
    for (auto _ : state) {
        // The table goes out of scope at the end of each iteration, so its release is measured
        // together with its creation and four insertions.
        auto t = Table::make({{"time", 300}, {"x", 10}, {"y", 20}, {"transition", "linear"}});
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_MakeSmallOptionsTable);

void BM_AppendList(benchmark::State& state) {
    for (auto _ : state) {
        // Starts from an empty table each time, so the cost of growing the list is included. Items
        // processed counts appends, which makes the 52 and 1000 element runs comparable.
        auto t = Table::make();
        for (int i = 0; i < state.range(0); ++i) t->append(i);
        benchmark::DoNotOptimize(t->length());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendList)->Arg(52)->Arg(1000);

void BM_ForEach(benchmark::State& state) {
    auto t = Table::make();
    // String keys "k0", "k1" and so on make these named members, not list elements.
    for (int i = 0; i < state.range(0); ++i) t->set("k" + std::to_string(i), i);
    for (auto _ : state) {
        double sum = 0;
        // The callback answers true for each member to continue the walk to the end. The sum gives
        // the walk a result that must be kept: for 16 members it is 120.
        t->forEach([&](const Value&, const Value& v) {
            sum += v.asNumber();
            return true;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForEach)->Arg(16)->Arg(1000);

void BM_WeakKeysLookup(benchmark::State& state) {
    auto weak = Table::makeWeak(Table::Weakness::Keys);
    // This vector holds the strong references. The table's keys are weak, so without it nothing
    // would keep the key tables alive and their entries could vanish before the lookups.
    std::vector<qk::TablePtr> keys;
    for (int i = 0; i < 64; ++i) {
        keys.push_back(Table::make());
        weak->set(keys.back(), i);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(weak->get(keys[i]));
        i = (i + 1) % keys.size();
    }
}
BENCHMARK(BM_WeakKeysLookup);

// Encodes a document that mixes numbers, booleans, strings and a nested list. As 4 and 13 have no
// common factor, the 52 cards get distinct suit and rank pairs: card 1 has suit 1, rank 2 and card
// 52 has suit 0, rank 1.
std::string sampleDocument() {
    auto root = Table::make();
    auto cards = Table::make();
    for (int i = 1; i <= 52; ++i)
        cards->append(Table::make(
            {{"suit", i % 4}, {"rank", i % 13 + 1}, {"faceUp", i % 2 == 0}, {"name", "card" + std::to_string(i)}}));
    root->set("cards", cards);
    root->set("moves", 123);
    root->set("time", 456.5);
    return qk::json::encode(root);
}

void BM_JsonDecode(benchmark::State& state) {
    std::string text = sampleDocument();
    for (auto _ : state) benchmark::DoNotOptimize(qk::json::decode(text));
    state.SetBytesProcessed(state.iterations() * static_cast<long>(text.size()));
}
BENCHMARK(BM_JsonDecode);

void BM_JsonEncode(benchmark::State& state) {
    // The value comes from decoding the sample, so the encoder is timed on tables as the decoder
    // builds them; the decoding itself happens once, before the loop.
    std::optional<Value> value = qk::json::decode(sampleDocument());
    for (auto _ : state) benchmark::DoNotOptimize(qk::json::encode(*value));
}
BENCHMARK(BM_JsonEncode);

// One object of many members, as a stored table of per-item records is written: the time per member
// stays flat as the object grows.
void BM_JsonEncodeWideObject(benchmark::State& state) {
    auto object = Table::make();
    for (long i = 0; i < state.range(0); ++i) object->set("key" + std::to_string(i), static_cast<double>(i));
    const Value value(object);
    for (auto _ : state) benchmark::DoNotOptimize(qk::json::encode(value));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Runs with 100, 1,000, 10,000 and 100,000 members. Compare the items-per-second figures: a drop
// at the larger sizes means the cost per member is growing.
BENCHMARK(BM_JsonEncodeWideObject)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond);

}  // namespace
