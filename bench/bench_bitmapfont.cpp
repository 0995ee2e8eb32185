// Bitmap-font texts: laying out a 2,000-character string in the library's title font, and a
// 40-character string given a new text every frame for 600 frames (a score or timer label), the
// loop stepped one frame after each change.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/Engine.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKBitmapText.hpp"

namespace {

using namespace qk;

// Each benchmark declares its engine before the font and the string, so C++ destroys it last,
// after the objects built while it was running.
std::unique_ptr<Engine> makeEngine() {
    EngineOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "qk-bench-bitmapfont").string();
    return std::make_unique<Engine>(o);
}

// Steps through the phrase 7 characters at a time. Its 55 characters share no factor with 7, so
// each is used once before the pattern repeats. Seed 1 begins at index 1, then 8 and 15, giving
// "hk "; seed 2 begins one place later, giving "e f".
std::string sample(std::size_t length, std::size_t seed) {
    static const std::string words = "The quick brown fox jumps over the lazy dog 0123456789 ";
    std::string out;
    for (std::size_t i = 0; out.size() < length; ++i) out += words[(i * 7 + seed) % words.size()];
    out.resize(length);
    return out;
}

void BM_LayOut2000Characters(benchmark::State& state) {
    auto engine = makeEngine();
    auto font = QKBitmapText::loadFont("QKkomikatitle", "qklibrary/QKAssets/Fonts/");
    if (!font) {
        // Returning here matters as well as the error, since the code below would build a string
        // from a null font.
        state.SkipWithError("the title font did not load");
        return;
    }
    auto string = bmf::newString(font, Table::make({{"width", 600}}));
    const std::string a = sample(2000, 1), b = sample(2000, 2);
    bool flip = false;
    for (auto _ : state) {
        // The two texts alternate, b first, so a call is never given the text set just before it.
        string->setText(flip ? a : b);
        flip = !flip;
        benchmark::DoNotOptimize(string->lines().size());
    }
    state.counters["glyphs/s"] =
        benchmark::Counter(2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayOut2000Characters)->Unit(benchmark::kMillisecond);

void BM_NewText40CharactersEveryFrameFor600Frames(benchmark::State& state) {
    auto engine = makeEngine();
    auto font = QKBitmapText::loadFont("QKkomikatitle", "qklibrary/QKAssets/Fonts/");
    if (!font) {
        state.SkipWithError("the title font did not load");
        return;
    }
    auto string = bmf::newString(font, Table::make());
    for (auto _ : state) {
        for (int frame = 0; frame < 600; ++frame) {
            // The fixed parts take 7 characters and the filler makes up the rest, so the length
            // stays 40 as the number grows: frame 5 gets 32 filler characters, frame 123 gets 30.
            string->setText("Score " + std::to_string(frame) + " " +
                            sample(40 - 7 - std::to_string(frame).size(), frame));
            engine->loop().runFor(1000.0 / 60);
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(600.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NewText40CharactersEveryFrameFor600Frames)->Unit(benchmark::kMillisecond);

}  // namespace
