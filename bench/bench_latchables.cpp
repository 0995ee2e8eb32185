// Latching under load: 50 latchables on 50 latches in the Box2D world for 600 frames (ten seconds at
// 60 fps), one of them dragged to a neighbouring latch and let go every 12 frames, so that drags,
// overlaps, travels and arrival checks run all the while.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKLatchable.hpp"
#include "qklibrary/QKTimer.hpp"

namespace {

using namespace qk;

// At 12 frames a drag, 600 frames hold 50 drags, so each of the 50 objects is dragged once per
// run.
constexpr int kFrames = 600;
constexpr int kObjects = 50;

EngineOptions benchOptions() {
    EngineOptions o;
    o.dataDir = (std::filesystem::temp_directory_path() / "qk-bench-latchables").string();
    return o;
}

// Ten places to a row, 30 units apart, with rows 60 apart; the integer division picks the row.
// Place 13 is at (110, 100). Objects 24 wide leave a gap of 6 between neighbours.
Point slot(int i) { return {20.0 + (i % 10) * 30.0, 40.0 + (i / 10) * 60.0}; }

void BM_Latchables50InBox2D600Frames(benchmark::State& state) {
    long arrivals = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(benchOptions());
        QKTimer::load(engine->loop());
        Physics& physics = engine->physics();
        physics.start();
        // Without gravity nothing sinks away from its latch between drags.
        physics.setGravity(0, 0);
        Stage& stage = engine->stage();
        std::vector<std::shared_ptr<Rect>> latches;
        std::vector<QKLatchablePtr> objects;
        for (int i = 0; i < kObjects; ++i) {
            const Point p = slot(i);
            auto latch = std::make_shared<Rect>(24, 24);
            latch->setPosition(p.x, p.y);
            // This type has to match the key in the objects' "latchesTo" table below.
            latch->setProperty("latchType", "slot");
            stage.insert(latch);
            FixtureSpec sensor;
            // A sensor reports overlaps but does not push bodies apart, so an object can lie on
            // its latch.
            sensor.isSensor = true;
            physics.addBody(latch, BodySpec{BodyType::Static, {sensor}});
            latches.push_back(latch);
            auto object = QKLatchable::new_(
                Table::make({{"width", 24},
                             {"height", 24},
                             {"latchesTo", Table::make({{"slot", true}})},
                             {"onDidLatch", Function::fromVoid([&](const Values&) { ++arrivals; })}}));
            stage.insert(object);
            object->setPosition(p.x, p.y);
            QKGameObject::of(Value(std::static_pointer_cast<Group>(object)))->start();
            object->setLatchControlsActive(true);
            // Each object begins on the latch at its own place, so the neighbour it is dragged to
            // has started with an object too.
            object->setCurrentLatch(Value(latch));
            objects.push_back(object);
        }
        state.ResumeTiming();

        double now = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            // Frame 30, for example, is phase 6 of object 2: its finger is lifted. Phases 7 to 11
            // send no touch and leave time for the travel.
            const int which = (frame / 12) % kObjects;
            const int phase = frame % 12;
            const QKLatchablePtr& object = objects[which];
            // Read afresh on every frame, so each move covers a share of the distance still left.
            // For an object that keeps up with the finger over 30 units, the first move covers 6,
            // the second 2/5 of the remaining 24, and the fifth all that is left.
            const Point from = object->point();
            // The last object wraps round to place 0, and the one at the end of a row goes to the
            // start of the next.
            const Point to = slot((which + 1) % kObjects);
            if (phase == 0) stage.touch(TouchInput{1, "began", from.x, from.y, now});
            if (phase > 0 && phase < 6) {
                stage.touch(TouchInput{1, "moved", from.x + (to.x - from.x) * phase / 5,
                                       from.y + (to.y - from.y) * phase / 5, now});
            }
            if (phase == 6) stage.touch(TouchInput{1, "ended", to.x, to.y, now});
            engine->loop().step();
            // Touch times advance by one loop frame per step, starting from zero with each new
            // engine.
            now += Loop::kFrameMs;
        }

        state.PauseTiming();
        // Objects go before the latches they refer to, and the engine with its physics world goes
        // last.
        objects.clear();
        latches.clear();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["us/frame"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                    benchmark::Counter::OneK::kIs1000);
    // Arrivals add up over all iterations, so this is the average for one run of 600 frames.
    state.counters["arrivals/run"] = static_cast<double>(arrivals) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Latchables50InBox2D600Frames)->Unit(benchmark::kMillisecond);

}  // namespace
