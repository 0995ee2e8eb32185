// The display list under a card-table load: 52 card-sized images in eight columns under nested
// groups, with 20 texts. Measures what one frame costs: updating the scene and stepping the loop,
// drawing it with the software renderer (the window's default), and hit testing touches on it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/SdlCanvas.hpp"
#include "platform/system/Loop.hpp"

namespace {

using namespace qk;

constexpr double kCardWidth = 36;
constexpr double kCardHeight = 50;

// A card face in pixels at the screen's scale: a white rounded body with a coloured corner, like
// the real sheet's frames, so the renderer blends real alpha edges.
BitmapPtr cardBitmap(int w, int h) {
    auto b = std::make_shared<Bitmap>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool corner = (x < 3 || x >= w - 3) && (y < 3 || y >= h - 3);
            const bool pip = x > w / 4 && x < w / 2 && y > h / 5 && y < h / 2;
            b->setPixel(x, y, corner ? Color{0, 0, 0, 0} : pip ? Color{0.8, 0.1, 0.1, 1} : Color{0.98, 0.97, 0.93, 1});
        }
    return b;
}

struct Scene {
    std::unique_ptr<Engine> engine;
    std::vector<ImageObjectPtr> cards;
    std::vector<TextObjectPtr> texts;
    GroupPtr table;

    Scene(int windowWidth, int windowHeight) {
        EngineOptions o;
        o.windowWidth = windowWidth;
        o.windowHeight = windowHeight;
        o.dataDir = (std::filesystem::temp_directory_path() / "qk-bench-display").string();
        engine = std::make_unique<Engine>(o);
        const double scale = engine->screen().imageScale();
        BitmapPtr face = cardBitmap(static_cast<int>(kCardWidth * scale), static_cast<int>(kCardHeight * scale));

        auto background = display::newRect(160, 240, 320, 480);
        background->setFillColor(0.05, 0.36, 0.18);
        table = display::newGroup();
        auto columns = display::newGroup(table);
        columns->setPosition(4, 120);
        const int perColumn[8] = {7, 7, 7, 7, 6, 6, 6, 6};
        for (int c = 0; c < 8; ++c) {
            auto column = display::newGroup(columns);
            column->setPosition(c * 39.0, 0);
            for (int i = 0; i < perColumn[c]; ++i) {
                auto card = std::make_shared<ImageObject>(face, kCardWidth, kCardHeight);
                display::place(column, card);
                card->setAnchorX(0);
                card->setAnchorY(0);
                card->setPosition(0, i * 18.0);
                cards.push_back(card);
            }
        }
        auto hud = display::newGroup(table);
        for (int i = 0; i < 20; ++i) {
            TextOptions t;
            t.text = i < 3 ? std::string("Score: ") + std::to_string(i * 100) : "Label " + std::to_string(i);
            t.x = 20 + (i % 4) * 80;
            t.y = 20 + (i / 4) * 18;
            t.fontSize = 12;
            texts.push_back(display::newText(hud, t));
        }
    }

    HeadlessBackend& headless() { return dynamic_cast<HeadlessBackend&>(engine->backend()); }
};

// One frame of the game's work: a dragged run of cards follows the finger, a text changes, the
// loop steps (frame event, delayed calls, hooks) and the transforms are brought up to date.
void BM_FrameUpdate(benchmark::State& state) {
    Scene scene(480, 720);
    double t = 0;
    for (auto _ : state) {
        t += 1;
        for (std::size_t i = 40; i < scene.cards.size(); ++i) {
            scene.cards[i]->setPosition(std::fmod(t, 30.0), (i - 40) * 18.0 + std::fmod(t, 7.0));
        }
        scene.texts[0]->setText("Time: " + std::to_string(static_cast<int>(t)));
        scene.engine->loop().step();
        benchmark::DoNotOptimize(scene.table->contentBounds());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameUpdate);

// Drawing the whole scene with SDL's software renderer into a window-sized surface, at the
// default window size and at a large one.
void BM_SoftwareRender(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Scene scene(w, h);
    SoftwareRenderTarget target(w, h);
    DrawState root;
    root.transform = scene.engine->screen().contentToPixels();
    std::size_t triangles = 0;
    for (auto _ : state) {
        target.canvas().clear(Color{0, 0, 0, 1});
        scene.engine->stage().draw(target.canvas(), root);
        triangles = target.canvas().trianglesDrawn();
        target.canvas().finishFrame();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoftwareRender)->Args({480, 720})->Args({960, 1440})->Unit(benchmark::kMicrosecond);

// The headless backend's frame to a bitmap: drawing plus reading the pixels back.
void BM_RenderToBitmap(benchmark::State& state) {
    Scene scene(480, 720);
    for (auto _ : state) benchmark::DoNotOptimize(scene.headless().renderToBitmap());
}
BENCHMARK(BM_RenderToBitmap)->Unit(benchmark::kMicrosecond);

// Hit testing: which objects lie under a point, over a sweep of points across the columns.
void BM_HitTest(benchmark::State& state) {
    Scene scene(480, 720);
    std::vector<Point> points;
    for (int i = 0; i < 64; ++i) points.push_back({5.0 + (i * 37) % 310, 100.0 + (i * 53) % 260});
    std::size_t k = 0, hits = 0;
    for (auto _ : state) {
        hits += scene.engine->stage().hitTest(points[k++ % points.size()]).size();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTest);

// A whole tap routed through the stage: began and ended with the hit tests and dispatch.
void BM_TouchRouting(benchmark::State& state) {
    Scene scene(480, 720);
    for (auto& card : scene.cards) {
        card->addEventListener("touch", Function::fromValue([](const Values&) -> Value { return true; }));
    }
    double time = 0;
    for (auto _ : state) {
        time += 100;
        scene.engine->stage().touch(TouchInput{1, "began", 100, 200, time});
        scene.engine->stage().touch(TouchInput{1, "ended", 100, 200, time + 50});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TouchRouting);

}  // namespace
