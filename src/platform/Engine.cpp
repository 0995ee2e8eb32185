#include "platform/Engine.hpp"

#include "platform/Error.hpp"
#include "platform/graphics/Fonts.hpp"
#include "platform/backend/Backend.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/backend/SdlBackend.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"

namespace qk {

namespace {
Engine* currentEngine = nullptr;
}  // namespace

// Declared in the order they are made; they go in the reverse order: the backend first (it draws the
// stage and feeds it), then the stage (its objects' listeners may still reach the runtime while
// they are finished), then the services, the loop and last the runtime that everything reports to.
struct Engine::Parts {
    Runtime runtime;
    Loop loop;
    Screen screen;
    Files files;
    Random random;
    WallClock wallClock;
    std::shared_ptr<Stage> stage;
    std::shared_ptr<Backend> backend;
    Loop::FrameHookId spriteHook = 0;
    Loop::FrameHookId renderHook = 0;

    explicit Parts(const EngineOptions& options)
        : loop(&runtime),
          screen(options.windowWidth, options.windowHeight),
          files(FilesOptions{options.resourceDir, options.dataDir}) {}
};

Engine::Engine(EngineOptions options) : options_(std::move(options)) {
    if (currentEngine) throw Error("Engine: an engine exists already; only one can run at a time");
    if (options_.windowWidth <= 0 || options_.windowHeight <= 0) {
        throw Error("Engine: window size must be positive, got " + std::to_string(options_.windowWidth) + "x" +
                    std::to_string(options_.windowHeight));
    }
    parts_ = std::make_unique<Parts>(options_);
    Parts& p = *parts_;
    p.runtime.install();
    p.stage = std::make_shared<Stage>(p.screen, p.runtime);
    Stage::setCurrent(p.stage.get());
    currentEngine = this;
    try {
        const BackendContext context{p.loop, p.runtime, p.screen, *p.stage, options_};
        if (options_.backend == BackendKind::Sdl) {
            p.backend = std::make_shared<SdlBackend>(context);
        } else {
            p.backend = std::make_shared<HeadlessBackend>(context);
        }
    } catch (...) {
        Stage::setCurrent(nullptr);
        currentEngine = nullptr;
        throw;
    }
    // Texts of an engine with its own resources use that folder's fonts.
    if (!options_.resourceDir.empty()) {
        Fonts::setShared(std::make_shared<Fonts>(p.files.resourceDirectory() / "fonts"));
    }
    // Sprites move on before the frame is drawn.
    Loop* loop = &p.loop;
    p.spriteHook = p.loop.addFrameHook([loop] { Sprite::advanceAll(loop->now()); });
    std::weak_ptr<Backend> backend = p.backend;
    p.renderHook = p.loop.addFrameHook([backend] {
        if (auto b = backend.lock()) b->frameEnded();
    });
}

Engine::~Engine() {
    Parts& p = *parts_;
    p.loop.removeFrameHook(p.renderHook);
    p.loop.removeFrameHook(p.spriteHook);
    if (!options_.resourceDir.empty()) Fonts::setShared(nullptr);
    p.backend.reset();
    if (Stage::current() == p.stage.get()) Stage::setCurrent(nullptr);
    p.stage.reset();
    parts_.reset();
    if (currentEngine == this) currentEngine = nullptr;
}

Engine& Engine::current() {
    if (!currentEngine) throw Error("Engine: no engine exists");
    return *currentEngine;
}

bool Engine::exists() { return currentEngine != nullptr; }

Loop& Engine::loop() { return parts_->loop; }
Runtime& Engine::runtime() { return parts_->runtime; }
Screen& Engine::screen() { return parts_->screen; }
Stage& Engine::stage() { return *parts_->stage; }
Files& Engine::files() { return parts_->files; }
Random& Engine::random() { return parts_->random; }
WallClock& Engine::wallClock() { return parts_->wallClock; }
Backend& Engine::backend() { return *parts_->backend; }

int Engine::run() { return parts_->backend->run(); }

}  // namespace qk
