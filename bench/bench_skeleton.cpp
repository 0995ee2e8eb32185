// Skeleton cards and fireworks under the victory load. Each benchmark iteration is one 60 fps frame
// of the loop, so the reported time is the cost of a frame:
// - 52 skeleton objects of the game's card skeleton, each playing one of its 22 animations (looping,
//   so that all 52 pose and update their display objects on every one of the 600 frames), without and
//   with drawing the frame in software;
// - the game's five firework emitters bursting together (each started again once it has ended),
//   without and with drawing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Display.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKParticleLoader.hpp"
#include "qkskeleton/QKSkeleton.hpp"

namespace {

using namespace qk;

const char* const kAnimations[] = {"nomove",         "turn_face",     "set_face",     "turn_back",  "set_back",
                                   "fade_in",        "fade_out",      "pickup",       "select",     "desselect",
                                   "disabled_start", "disabled_idle", "disabled_end", "hint_start", "hint_idle",
                                   "hint_end",       "victory_a1",    "victory_a2",   "victory_a3", "victory_b1",
                                   "victory_b2",     "victory_b3"};
const char* const kSuits[] = {"clubs", "diamonds", "hearts", "spades"};
constexpr int kFrames = 600;

// Only the data folder is set. The drawing benchmarks cast this engine's backend to
// HeadlessBackend by reference, so a different backend would end them with std::bad_cast.
std::unique_ptr<Engine> headlessEngine() {
    EngineOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "qk-bench-skeleton").string();
    return std::make_unique<Engine>(o);
}

// Puts all the animations into a single state, "general", which is also the only entry of zIndex.
// A new table is built on each call, so no two cards share a configuration.
TablePtr cardConfig() {
    TablePtr animations = Table::make();
    for (const char* a : kAnimations) animations->append(a);
    return Table::make(
        {{"json", "assets/ScreenGame/card.json"},
         {"baseImageSheetFolder", "assets/ScreenGame/"},
         {"baseSheetInfoPath", "assets.ScreenGame."},
         {"animationStates", Value(Table::make({{"general", Value(Table::make({{"animations", Value(animations)}}))},
                                                {"zIndex", Value(Table::list({"general"}))}}))},
         {"mixes", Value(Table::make())},
         {"gameObject", Value(Table::make({{"callbacks", Value(Table::make())}}))}});
}

// The engine is declared before the cards for two reasons: it exists when the constructor body
// makes display objects, and, as members are destroyed in reverse order, it outlives the cards.
struct Deck {
    std::unique_ptr<Engine> engine = headlessEngine();
    std::vector<QKSkeletonPtr> cards;

    Deck() {
        auto table = display::newRect(nullptr, 160, 240, 320, 480);
        table->setFillColor(0.05, 0.36, 0.18);
        for (int i = 0; i < 52; ++i) {
            auto card = QKSkeleton::new_(cardConfig());
            display::place(nullptr, card->group);
            // Eight cards to a row: card 0 is at (30, 60) and card 51, in column 3 of row 6, at
            // (141, 432). That makes six full rows and a last one of four.
            card->group->setPosition(30 + (i % 8) * 37, 60 + (i / 8) * 62);
            card->group->setXScale(0.85);
            card->group->setYScale(0.85);
            card->gameObject()->start();
            // The remainder picks the suit and the quotient the rank, so the 52 faces are all
            // different: card 0 is clubs_1 and card 51 is spades_13.
            card->setAttachment("face", std::string("cards/") + kSuits[i % 4] + "_" + std::to_string(i / 4 + 1));
            card->setAttachment("back", std::string("cards/back01"));
            // The animations are dealt in turn. Cards 0, 22 and 44 all play "nomove"; the first
            // eight animations run on three cards each and the other fourteen on two.
            card->setAnimationByName(kAnimations[i % 22], true);
            cards.push_back(card);
        }
        // One frame is run before any timing, so work done only on a card's first update stays out
        // of the results.
        engine->loop().step();
    }
};

void BM_52Cards_PoseAndUpdate(benchmark::State& state) {
    Deck deck;
    for (auto _ : state) deck.engine->loop().step();
    state.counters["cards"] = 52;
}
// The fixed iteration count makes each run cover the same 600 frames of animation, whatever a
// frame costs; a count chosen by the library would vary the mix of poses measured.
BENCHMARK(BM_52Cards_PoseAndUpdate)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_52Cards_PoseUpdateAndRasterise(benchmark::State& state) {
    Deck deck;
    auto& headless = dynamic_cast<HeadlessBackend&>(deck.engine->backend());
    for (auto _ : state) {
        deck.engine->loop().step();
        // The bitmap is handed to DoNotOptimize so that the compiler cannot treat the drawing as
        // unused work.
        benchmark::DoNotOptimize(headless.renderToBitmap());
    }
}
BENCHMARK(BM_52Cards_PoseUpdateAndRasterise)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

// Holds the engine and the emitters in the same order as Deck, so the emitters are destroyed
// first. The constructor starts all five, and frame() keeps them going.
struct Fireworks {
    std::unique_ptr<Engine> engine = headlessEngine();
    std::vector<QKParticleLoader::EmitterPtr> emitters;

    Fireworks() {
        const char* colours[] = {"blue", "green", "purple", "red", "yellow"};
        auto group = display::newGroup();
        for (int i = 0; i < 5; ++i) {
            const std::string c = colours[i];
            // The colour picks both the parameter file and the frame; the sprite sheet is common
            // to all five. For "red" these are assets/Particles/red.json and the frame "red".
            TablePtr descriptor =
                Table::make({{"filePath", "assets/Particles/" + c + ".json"},
                             {"atlas", Value(Table::make({{"image", "assets/Particles/Emitters-sheet.png"},
                                                          {"info", "assets.Particles.Emitters-sheet"}}))},
                             {"frameNames", Value(Table::list({Value(c)}))}});
            auto e = QKParticleLoader::newEmitter(Value(group), descriptor);
            // The emitters zigzag across the screen: (60, 120), (110, 320), (160, 120), (210,
            // 320), (260, 120).
            e->setPosition(60 + i * 50, 120 + (i % 2) * 200);
            e->start();
            emitters.push_back(e);
        }
    }
    // The restart comes after the step, so an emitter that ends during this frame is running again
    // before the next. Without it the load would fade to nothing once the bursts were over.
    void frame() {
        engine->loop().step();
        for (auto& e : emitters) {
            if (!e->started()) e->start();
        }
    }
};

void BM_FiveEmitters_Burst(benchmark::State& state) {
    Fireworks f;
    int particles = 0;
    for (auto _ : state) {
        f.frame();
        // Adds up the live particles of all five emitters on each frame; kAvgIterations later
        // divides by the frame count. A total of 90,000 over 600 frames would be reported as 150.
        for (auto& e : f.emitters) particles += e->particleCount();
    }
    state.counters["particles"] = benchmark::Counter(particles, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FiveEmitters_Burst)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

void BM_FiveEmitters_BurstAndRasterise(benchmark::State& state) {
    Fireworks f;
    auto& headless = dynamic_cast<HeadlessBackend&>(f.engine->backend());
    for (auto _ : state) {
        f.frame();
        benchmark::DoNotOptimize(headless.renderToBitmap());
    }
}
BENCHMARK(BM_FiveEmitters_BurstAndRasterise)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
