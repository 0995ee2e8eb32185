// What the app costs in-process: opening the window, the start-up to the first frame of the game
// scene, the CPU of a frame during the deal and a drag, the CPU of 10 s of idling on the table with
// the game clock paused and running (and the frames stepped in them), and the peak memory of the
// process.
//
// Frames run on a headless engine stepped at 60 fps and are drawn the way the window draws them:
// in software, only after a frame that changed the display list, and then only the rectangles that
// changed (the headless backend's `drawFrame`, the window's presenter). The idle cases step only the
// frames that have something to do, as the window does (Loop::skip). So a figure is the work of the
// program itself; what the operating system adds to wake a window is measured on the whole app by
// bench/compare_peers.py. The frame cases also report the pixels a drawn frame redrew (`redrawn_px`,
// and `redrawn_share` of the 480 x 720 window) and how many of their frames were drawn whole
// (`whole_redraws`).
//
// The game scene is measured once the game's modules are in this tree (its entry declares
// qk::game::defineModules in src/game/GameModules.hpp); until then those cases report that they were
// skipped, and the idle cases run on a stand-in table: 52 card-sized images, each posed again by
// a frame listener of its own every frame as a started card is, and the HUD's time text set on
// every 10 ms tick of a clock.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/backend/Backend.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/Value.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

// QK_BENCH_HAS_GAME is set by bench/CMakeLists.txt when the game's entry modules are in the tree.
#if QK_BENCH_HAS_GAME
#include "game/GameModules.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "qklibrary/QKMain.hpp"
#endif

namespace {

using namespace qk;

constexpr int kWindowWidth = 480;  // the app's default window
constexpr int kWindowHeight = 720;
constexpr const char* kGameScene = "Screens.ScreenGame.ScreenGame";
// The deal runs on the game's timers for this long after the scene starts.
constexpr double kDealMs = 4300;

EngineOptions headlessOptions(const char* name) {
    EngineOptions o;
    o.windowWidth = kWindowWidth;
    o.windowHeight = kWindowHeight;
    o.dataDir = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::remove_all(o.dataDir);
    return o;
}

// A headless engine whose frames are drawn as the window draws them.
struct Window {
    std::unique_ptr<Engine> engine;
    std::uint64_t drawnRevision = 0;
    std::uint64_t drawnScreenRevision = 0;
    std::uint64_t redraws = 0;
    std::uint64_t wholeRedraws = 0;
    long long redrawnPixels = 0;

    explicit Window(const char* name) : engine(std::make_unique<Engine>(headlessOptions(name))) {}

    void draw() {
        drawnRevision = displayRevision();
        drawnScreenRevision = engine->screen().revision();
        const FramePresenter::Frame& drawn = dynamic_cast<HeadlessBackend&>(engine->backend()).drawFrame();
        if (drawn.rects.empty()) return;
        ++redraws;
        if (drawn.everything) ++wholeRedraws;
        redrawnPixels += drawn.pixels();
    }

    void frame(double ms = Loop::kFrameMs) {
        engine->loop().step(ms);
        if (displayRevision() != drawnRevision || engine->screen().revision() != drawnScreenRevision) draw();
    }

    void frames(double ms) {
        const double end = engine->loop().now() + ms;
        while (engine->loop().now() < end) frame();
    }

    // As the window lets `ms` pass: a frame stepped (and drawn when it changed the display) only
    // where it has something to do; a stretch with nothing to do goes by at once, as the window
    // sleeps through it. Answers the frames stepped.
    std::uint64_t framesAsNeeded(double ms) {
        Loop& loop = engine->loop();
        const std::uint64_t before = loop.frame();
        const double end = loop.now() + ms;
        while (loop.now() < end) {
            // The whole frames before the one in which the next call falls due.
            const double quiet = std::min(loop.nextWakeTime(), end) - loop.now();
            const double whole = std::floor(quiet / Loop::kFrameMs - 1e-9) * Loop::kFrameMs;
            if (whole > 0 && loop.skip(whole)) continue;
            const double elapsed = std::min(Loop::kFrameMs, end - loop.now());
            if (!loop.skip(elapsed)) frame(elapsed);
        }
        return loop.frame() - before;
    }
};

// What the frames drawn since `before` (taken by `RedrawCount`) redrew.
struct RedrawCount {
    std::uint64_t redraws, whole;
    long long pixels;
    explicit RedrawCount(const Window& w) : redraws(w.redraws), whole(w.wholeRedraws), pixels(w.redrawnPixels) {}
};

void reportRedrawn(benchmark::State& state, const Window& window, const RedrawCount& before) {
    const double frames = static_cast<double>(window.redraws - before.redraws);
    const double mean = frames > 0 ? static_cast<double>(window.redrawnPixels - before.pixels) / frames : 0;
    state.counters["redraws"] = frames;
    state.counters["whole_redraws"] = static_cast<double>(window.wholeRedraws - before.whole);
    state.counters["redrawn_px"] = mean;
    state.counters["redrawn_share"] = mean / (kWindowWidth * kWindowHeight);
}

void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// ---------------------------------------------------------------- start-up

// The engine with its window on SDL's dummy video driver: what opening the window costs the
// program, without a display server. The sound device is the dummy one too (unless one is chosen):
// probing a machine's sound cards is made after the window and would hide its cost. The time to a
// mapped window on a real X server is compare_peers.py's.
void BM_StartupToFirstWindow(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    EngineOptions o = headlessOptions("qk-bench-app-window");
    o.backend = BackendKind::Sdl;
    for (auto _ : state) {
        auto engine = std::make_unique<Engine>(o);
        benchmark::DoNotOptimize(engine->backend().pixelWidth());
        // Closing the sound device waits for its thread's last buffer: not start-up.
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_StartupToFirstWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

#if QK_BENCH_HAS_GAME

bool gameModulesDefined = false;

// The real start-up from the entry's modules to the first frame drawn of the game scene. Answers
// false when the scene never came (the loop time is bounded).
bool startGame(Window& window, double& loopMsToScene) {
    if (!gameModulesDefined) {
        qk::game::defineModules();
        gameModulesDefined = true;
    }
    if (!QKMain::main()) return false;
    window.draw();
    const double start = window.engine->loop().now();
    while (window.engine->scenes().currentSceneName() != kGameScene) {
        if (window.engine->loop().now() - start > 60000) return false;
        window.frame();
    }
    window.frame();
    loopMsToScene = window.engine->loop().now() - start;
    return true;
}

void BM_StartupToGameScene(benchmark::State& state) {
    double loopMs = 0;
    for (auto _ : state) {
        Window window("qk-bench-app-startup");
        if (!startGame(window, loopMs)) {
            state.SkipWithError("the start-up did not reach the game scene");
            return;
        }
    }
    state.counters["loop_ms_to_scene"] = loopMs;
    reportPeakMemory(state);
}
BENCHMARK(BM_StartupToGameScene)->Unit(benchmark::kMillisecond)->Iterations(3);

// The game of the scene that is shown.
std::shared_ptr<game::Game> currentGame(Window& window) {
    const auto scene = std::dynamic_pointer_cast<game::ScreenGame>(window.engine->scenes().currentScene());
    return scene ? scene->game() : nullptr;
}

void touchAt(Window& window, const char* phase, double x, double y) {
    TouchInput t;
    t.id = 1;
    t.phase = phase;
    t.x = x;
    t.y = y;
    t.time = window.engine->loop().now();
    window.engine->stage().touch(t);
}

// The scene's game a second after its deal, or null (the case then reports why it was skipped).
std::shared_ptr<game::Game> dealtGame(Window& window, benchmark::State& state) {
    double loopMs = 0;
    if (!startGame(window, loopMs)) {
        state.SkipWithError("the start-up did not reach the game scene");
        return nullptr;
    }
    window.frames(kDealMs + 1000);
    auto game = currentGame(window);
    if (!game) state.SkipWithError("no game on the scene");
    return game;
}

// CPU of one frame while the cards are dealt.
void BM_FrameDuringDeal(benchmark::State& state) {
    Window window("qk-bench-app-deal");
    double loopMs = 0;
    if (!startGame(window, loopMs)) {
        state.SkipWithError("the start-up did not reach the game scene");
        return;
    }
    // As many frames as the deal lasts (the iteration count), each one timed.
    const RedrawCount before(window);
    for (auto _ : state) window.frame();
    reportRedrawn(state, window, before);
    reportPeakMemory(state);
}
// 258 frames of 1/60 s: the 4.3 s from the start of the scene to the last card landing.
BENCHMARK(BM_FrameDuringDeal)->Unit(benchmark::kMicrosecond)->Iterations(258);

// CPU of one frame while a finger drags the first column's top card about the table for 59 frames
// and lets it go where it started (the drop test and the snap back are part of the last frame).
void BM_FrameDuringDrag(benchmark::State& state) {
    Window window("qk-bench-app-drag");
    const auto game = dealtGame(window, state);
    if (!game) return;
    const game::CardPtr card = game->tableaus().front()->getTopCard();
    if (!card) {
        state.SkipWithError("no card on the first column");
        return;
    }
    const double x0 = card->group()->x(), y0 = card->group()->y();
    touchAt(window, "began", x0, y0);
    int step = 0;
    const RedrawCount before(window);
    for (auto _ : state) {
        ++step;
        const double d = step < 30 ? step : 60 - step;
        touchAt(window, step == 60 ? "ended" : "moved", x0 + d * 4.0, y0 - d * 3.0);
        window.frame();
    }
    reportRedrawn(state, window, before);
    reportPeakMemory(state);
}
BENCHMARK(BM_FrameDuringDrag)->Unit(benchmark::kMicrosecond)->Iterations(60);

// Lays out a won game but for one king on the first column: every other card on its suit's
// foundation, each where it belongs on the table.
game::CardPtr layOutAllButOneKing(game::Game& g) {
    std::vector<game::CardPtr> cards;
    auto collect = [&cards](game::Stack& stack) {
        while (game::CardPtr c = stack.popCard()) cards.push_back(c);
    };
    for (auto& t : g.tableaus()) collect(*t);
    for (auto& c : g.cardCells()) {
        collect(*c);
        c->card.reset();
    }
    for (auto& f : g.foundations()) collect(*f);
    std::sort(cards.begin(), cards.end(), [](const game::CardPtr& a, const game::CardPtr& b) {
        return a->suit() != b->suit() ? a->suit() < b->suit() : a->value() < b->value();
    });
    game::CardPtr last = cards.back();  // the highest suit's king
    std::size_t foundation = 0;
    for (std::size_t i = 0; i + 1 < cards.size(); ++i) {
        if (i > 0 && cards[i]->suit() != cards[i - 1]->suit()) ++foundation;
        game::Stack& f = *g.foundations()[foundation];
        const Point at = f.getCardPosition();
        f.pushCard(cards[i]);
        cards[i]->cantBeTouched = true;
        cards[i]->group()->setPosition(at.x, at.y);
        cards[i]->toFront();
    }
    game::Tableau& column = *g.tableaus().front();
    const Point at = column.getCardPosition();
    column.pushCard(last);
    last->cantBeTouched = false;
    last->group()->setPosition(at.x, at.y);
    last->toFront();
    return last;
}

// CPU of one frame of the victory animation: the last king goes home, and the frames until the
// result 3.4 s later, in which the rows of cards leave the foundations one after another.
void BM_FrameDuringVictory(benchmark::State& state) {
    Window window("qk-bench-app-victory");
    const auto game = dealtGame(window, state);
    if (!game) return;
    const game::CardPtr king = layOutAllButOneKing(*game);
    window.frame();
    const auto move = game->checkForAutoMove(king, true);
    if (!move) {
        state.SkipWithError("the last king has no foundation to go to");
        return;
    }
    game->makeMove(*move, king->name());
    const RedrawCount before(window);
    for (auto _ : state) window.frame();
    reportRedrawn(state, window, before);
    reportPeakMemory(state);
}
// 204 frames of 1/60 s: the 3.4 s from the last move to the result.
BENCHMARK(BM_FrameDuringVictory)->Unit(benchmark::kMicrosecond)->Iterations(204);

#else

void BM_StartupToGameScene(benchmark::State& state) { state.SkipWithError("the game is not in this tree yet"); }
BENCHMARK(BM_StartupToGameScene);
void BM_FrameDuringDeal(benchmark::State& state) { state.SkipWithError("the game is not in this tree yet"); }
BENCHMARK(BM_FrameDuringDeal);
void BM_FrameDuringDrag(benchmark::State& state) { state.SkipWithError("the game is not in this tree yet"); }
BENCHMARK(BM_FrameDuringDrag);
void BM_FrameDuringVictory(benchmark::State& state) { state.SkipWithError("the game is not in this tree yet"); }
BENCHMARK(BM_FrameDuringVictory);

#endif

// CPU of a frame while every card of the table moves at once, each drawn again, as in the victory
// animation (the game's own animation is measured when its win can be reached from here).
void BM_FrameAllCardsMoving(benchmark::State& state) {
    Window window("qk-bench-app-moving");
    auto felt = display::newRect(160, 240, 320, 480);
    felt->setFillColor(0.05, 0.36, 0.18);
    std::vector<DisplayObjectPtr> cards;
    for (int i = 0; i < 52; ++i) {
        auto card = display::newRoundedRect(20 + (i % 8) * 40, 120 + (i / 8) * 18, 36, 50, 3);
        card->setFillColor(0.98, 0.97, 0.93);
        card->setStrokeWidth(1);
        card->setStrokeColor(0.2, 0.2, 0.2);
        cards.push_back(card);
    }
    int n = 0;
    window.frame();
    const RedrawCount before(window);
    for (auto _ : state) {
        ++n;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            cards[i]->setY(120 + static_cast<double>(i / 8) * 18 + (n % 120));
            cards[i]->setRotation((n + static_cast<int>(i)) % 360);
        }
        window.frame();
    }
    reportRedrawn(state, window, before);
}
BENCHMARK(BM_FrameAllCardsMoving)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- idle

// A table at rest: 52 cards, each re-posed to where it already is by its own frame listener, and a
// HUD whose time text a 10 ms clock sets on every tick (the shown time changes once a second).
struct StandInTable {
    std::vector<DisplayObjectPtr> cards;
    std::vector<Function> listeners;
    TextObjectPtr time;
    Value clock;
    double elapsed = 0;
    bool running = false;

    explicit StandInTable(Engine& engine) {
        auto felt = display::newRect(160, 240, 320, 480);
        felt->setFillColor(0.05, 0.36, 0.18);
        for (int i = 0; i < 52; ++i) {
            auto card = display::newRoundedRect(20 + (i % 8) * 40, 120 + (i / 8) * 18, 36, 50, 3);
            card->setFillColor(0.98, 0.97, 0.93);
            cards.push_back(card);
            const double x = card->x(), y = card->y();
            DisplayObject* raw = card.get();
            listeners.push_back(Function::fromVoid([raw, x, y](const Values&) {
                raw->setPosition(x, y);
                raw->setRotation(0);
                raw->setFillColor(0.98, 0.97, 0.93);
            }));
            engine.runtime().addEventListener("enterFrame", listeners.back());
        }
        TextOptions o;
        o.text = "Time: 0:00";
        o.x = 160;
        o.y = 20;
        o.fontSize = 14;
        time = display::newText(nullptr, o);
        clock = engine.loop().performWithDelay(10, Function::fromVoid([this](const Values&) {
                                                   if (running) elapsed += 10;
                                                   const int seconds = static_cast<int>(elapsed / 1000);
                                                   time->setText("Time: " + std::to_string(seconds / 60) + ":" +
                                                                 (seconds % 60 < 10 ? "0" : "") +
                                                                 std::to_string(seconds % 60));
                                               }),
                                               0);
    }
};

void idle(benchmark::State& state, bool running) {
    std::uint64_t redraws = 0;
    std::uint64_t stepped = 0;
    double loopMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>("qk-bench-app-idle");
        std::unique_ptr<StandInTable> table;
        double settle = 0;
#if QK_BENCH_HAS_GAME
        double toScene = 0;
        if (!startGame(*window, toScene)) {
            state.SkipWithError("the start-up did not reach the game scene");
            return;
        }
        settle = kDealMs + 2000;
        window->frames(settle);
        settle = 0;
        if (running) {
            // The clock starts at the first touch of a card; the touch is then cancelled, so no
            // card moves.
            const auto game = currentGame(*window);
            const game::CardPtr card = game ? game->tableaus().front()->getTopCard() : nullptr;
            if (!card) {
                state.SkipWithError("no card on the first column");
                return;
            }
            touchAt(*window, "began", card->group()->x(), card->group()->y());
            touchAt(*window, "cancelled", card->group()->x(), card->group()->y());
            window->frames(1000);
        }
#else
        table = std::make_unique<StandInTable>(*window->engine);
        table->running = running;
        settle = 100;
#endif
        window->frames(settle);
        const std::uint64_t before = window->redraws;
        const double start = window->engine->loop().now();
        state.ResumeTiming();
        stepped += window->framesAsNeeded(10000);
        state.PauseTiming();
        redraws += window->redraws - before;
        loopMs += window->engine->loop().now() - start;
        table.reset();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["redraws_per_10s"] = static_cast<double>(redraws) / (loopMs / 10000.0);
    state.counters["frames_stepped_per_10s"] = static_cast<double>(stepped) / (loopMs / 10000.0);
    reportPeakMemory(state);
}

void BM_Idle10sClockPaused(benchmark::State& state) { idle(state, false); }
void BM_Idle10sClockRunning(benchmark::State& state) { idle(state, true); }
BENCHMARK(BM_Idle10sClockPaused)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Idle10sClockRunning)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
