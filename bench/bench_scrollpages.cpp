// Paged and map scrolling under load: the year picker's wheel (102 lines, the snapping controller)
// flicked again and again for 600 frames, with the number of pages alive; and a large map dragged and
// flicked for 600 frames with its bars fading.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/Engine.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKMapScroll.hpp"
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicSnapScroll.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace {

using namespace qk;

EngineOptions benchOptions() {
    EngineOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "qk-bench-scrollpages").string();
    return o;
}

constexpr int kFrames = 600;

void frameCounters(benchmark::State& state) {
    state.counters["us/frame"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
}

// Makes the wheel with both strategies chosen by factory functions: each receives the ScrollPages
// under construction and its own configuration table. The lineMosaic() calls here and in the
// benchmark depend on the model factory answering a LineMosaic.
ScrollPagesPtr yearWheel() {
    ScrollPages::Options options;
    options.model = [](const ScrollPagesPtr& c, const Value& config) { return Value(LineMosaic::new_(c, config)); };
    options.modelConfig = Value(Table::make({{"limitedCoord", "x"},
                                             {"scrollableCoord", "y"},
                                             {"maxLimitedSize", 80},
                                             {"minScrollableSize", -60},
                                             {"maxScrollableSize", 70}}));
    options.controller = [](const ScrollPagesPtr& c, const Value& config) {
        return Value(LineMosaicSnapScroll::new_(c, config));
    };
    options.controllerConfig =
        Value(Table::make({{"scrollSize", 120}, {"touchAreaOffset", Value(Table::make({{"y", -57}}))}}));
    auto pages = ScrollPages::new_(std::move(options));
    // One builder for each year from 1920 (i = 0) to 2021 (i = 101). At 24 units a line the whole
    // wheel is 2448 units long, many times the 130 units between its scrollable limits.
    for (int i = 0; i < 102; ++i) {
        auto b = Table::make({{"scrollSize", Value(Table::make({{"x", 80}, {"y", 24}}))}, {"year", 1920 + i}});
        // A builder declares its size up front and makes its display object only when build is
        // called, so inserting 102 builders does not itself make 102 rectangles. The rectangle
        // must keep the declared 80 x 24 size.
        b->set("build", Function::fromValue([](const Values&) {
                   return Value(std::static_pointer_cast<DisplayObject>(std::make_shared<Rect>(80, 24)));
               }));
        pages->lineMosaic()->insertBuilder(b);
    }
    return pages;
}

// A flick every 40 frames: a quick drag of 5 x 20 units, up for five flicks, then down for five.
void BM_YearWheelFlicked600Frames(benchmark::State& state) {
    // Kept outside the loop, so the reported figure is the highest count seen in the whole run and
    // not that of the last iteration.
    int maxPages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(benchOptions());
        auto pages = yearWheel();
        pages->setPosition(160, 240);
        engine->stage().insert(pages);
        // The game object is started once the wheel has its position and is on the stage, and
        // before timing resumes, so the start-up is not measured.
        QKGameObject::of(Value(std::static_pointer_cast<Group>(pages)))->start();
        state.ResumeTiming();

        double now = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            const int phase = frame % 40;
            // The direction changes every 200 frames, a multiple of the 40-frame flick, so it
            // never flips in the middle of a drag. Frames 0 to 199 go up, 200 to 399 down and 400
            // to 599 up again: ten flicks up and five down.
            const double direction = (frame / 200) % 2 == 0 ? -1 : 1;
            if (phase < 6) {
                // An upward flick begins at y = 240 and ends at 140 five frames later, about 83 ms
                // on the touch clock; the other 34 frames of the cycle have no touch.
                const char* kind = phase == 0 ? "began" : phase == 5 ? "ended" : "moved";
                engine->stage().touch(TouchInput{1, kind, 200, 240 + direction * phase * 20, now});
            }
            engine->loop().step();
            now += 1000.0 / 60;
            // Sampled after each step, so it sees the pages left alive at the end of a frame, not
            // a higher count that may occur within one. The call is part of the timed region.
            maxPages = std::max(maxPages, pages->lineMosaic()->builtPageCount());
        }

        state.PauseTiming();
        pages->removeSelf();
        pages.reset();
        engine.reset();
        state.ResumeTiming();
    }
    frameCounters(state);
    state.counters["pages alive (max)"] = maxPages;
}
BENCHMARK(BM_YearWheelFlicked600Frames)->Unit(benchmark::kMillisecond);

// A 3000 x 3000 map of 900 cells in a 300 x 400 window, flicked every 30 frames.
void BM_MapFlicked600Frames(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(benchOptions());
        auto map = std::make_shared<Group>();
        for (int row = 0; row < 30; ++row)
            for (int column = 0; column < 30; ++column) {
                auto cell = std::make_shared<Rect>(100, 100);
                // Cell positions run from -1450 to 1450 on both axes. With 100-unit cells placed
                // by their centres, the map spans -1500 to 1500 around its own origin.
                cell->setPosition(-1450 + column * 100, -1450 + row * 100);
                map->insert(cell);
            }
        map->setPosition(160, 240);
        engine->stage().insert(map);
        // The window's centre, (160, 240), is the position given to the map above, so scrolling
        // starts in the middle of the map with 1,000 units or more to go on each side.
        QKMapScroll::addMapScrolling(map,
                                     Value(Table::make({{"xMin", 10}, {"xMax", 310}, {"yMin", 40}, {"yMax", 440}})), {},
                                     {}, Value(Table::make()));
        state.ResumeTiming();

        double now = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            const int phase = frame % 30;
            // The 150-frame blocks hold five whole flicks each, and the four blocks alternate,
            // giving ten flicks in each direction. A first-block flick goes from (160, 240) to
            // (70, 180) in three frames, moving on both axes at once.
            const double direction = (frame / 150) % 2 == 0 ? -1 : 1;
            if (phase < 4) {
                const char* kind = phase == 0 ? "began" : phase == 3 ? "ended" : "moved";
                engine->stage().touch(
                    TouchInput{1, kind, 160 + direction * phase * 30, 240 + direction * phase * 20, now});
            }
            engine->loop().step();
            now += 1000.0 / 60;
        }

        state.PauseTiming();
        // Removing the parent takes the map with it, along with whatever else that parent holds.
        // The parent has to be read before the map pointer is reset.
        if (auto container = map->parent()) container->removeSelf();
        map.reset();
        engine.reset();
        state.ResumeTiming();
    }
    frameCounters(state);
}
BENCHMARK(BM_MapFlicked600Frames)->Unit(benchmark::kMillisecond);

}  // namespace
