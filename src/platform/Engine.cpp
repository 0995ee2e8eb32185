#include "platform/Engine.hpp"

#include "platform/Error.hpp"
#include "platform/graphics/Fonts.hpp"
#include "platform/backend/Backend.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/backend/SdlBackend.hpp"
#include "platform/native/LocalNotifications.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/Http.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/plugins/AppodealStandIn.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/SystemInfo.hpp"
#include "platform/tween/Transitions.hpp"
#include "platform/display/ParticleEmitter.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Accelerometer.hpp"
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
    // Made after the backend, in this order, and gone before it.
    std::unique_ptr<Native> native;
    std::unique_ptr<Transitions> transitions;
    std::unique_ptr<SceneManager> scenes;
    std::unique_ptr<Audio> audio;
    std::unique_ptr<Http> http;
    std::unique_ptr<Plugins> plugins;
    std::unique_ptr<SystemInfo> systemInfo;
    std::unique_ptr<LocalNotifications> localNotifications;
    std::unique_ptr<Accelerometer> accelerometer;
    std::unique_ptr<Physics> physics;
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
    try {
        makeServices();
    } catch (...) {
        dropServices();
        p.backend.reset();
        Stage::setCurrent(nullptr);
        currentEngine = nullptr;
        throw;
    }
    // Texts of an engine with its own resources use that folder's fonts.
    if (!options_.resourceDir.empty()) {
        Fonts::setShared(std::make_shared<Fonts>(p.files.resourceDirectory() / "fonts"));
    }
    // Sprites and particle emitters move on before the frame is drawn.
    Loop* loop = &p.loop;
    p.spriteHook = p.loop.addFrameHook(
        [loop] {
            Sprite::advanceAll(loop->now());
            ParticleEmitter::advanceAll(loop->now());
        },
        [] { return Sprite::anyPlaying() || ParticleEmitter::anyActive(); });
    std::weak_ptr<Backend> backend = p.backend;
    p.renderHook = p.loop.addFrameHook(
        [backend] {
            if (auto b = backend.lock()) b->frameEnded();
        },
        [backend] {
            auto b = backend.lock();
            return b && b->isFrameWanted();
        });
}

// The services come before the frame hooks of sprites and drawing, so what their own frame hooks
// change (tweens, scenes, scroll views) is drawn in the same frame. Native dialogues come first of
// all: open alerts must hear keys before anything else does.
void Engine::makeServices() {
    Parts& p = *parts_;
    std::weak_ptr<Backend> backend = p.backend;
    NativeOptions nativeOptions;
    nativeOptions.quit = [backend] {
        if (auto b = backend.lock()) b->requestQuit();
    };
    p.native = std::make_unique<Native>(p.loop, *p.stage, p.runtime, nativeOptions);
    Native::setCurrent(p.native.get());
    p.transitions = std::make_unique<Transitions>(p.loop);
    Transitions::setCurrent(p.transitions.get());
    p.scenes = std::make_unique<SceneManager>(p.loop, *p.stage);
    SceneManager::setCurrent(p.scenes.get());
    AudioOptions audioOptions;
    // The headless engine is for tests and tools: it never opens a sound device.
    audioOptions.silent = options_.backend == BackendKind::Headless;
    p.audio = std::make_unique<Audio>(p.loop, p.files, audioOptions);
    Audio::setCurrent(p.audio.get());
    p.http = std::make_unique<Http>(p.loop, &p.files);
    Http::setCurrent(p.http.get());
    p.plugins = std::make_unique<Plugins>();
    Plugins::setCurrent(p.plugins.get());
    registerDesktopPlugins(*p.plugins, DesktopPluginOptions{options_.simulator, p.stage.get(), &p.loop});
    SystemInfoOptions infoOptions;
    infoOptions.simulator = options_.simulator;
    infoOptions.dataDir = p.files.dataDirectory();
    infoOptions.displayPixelWidth = p.backend->pixelWidth();
    infoOptions.displayPixelHeight = p.backend->pixelHeight();
    infoOptions.textureMemoryUsed = [backend = p.backend.get()] { return backend->textureMemoryBytes(); };
    p.systemInfo = std::make_unique<SystemInfo>(infoOptions);
    SystemInfo::setCurrent(p.systemInfo.get());
    // Scheduled notifications are kept beside the documents, so they outlive the run.
    p.localNotifications =
        std::make_unique<LocalNotifications>(p.loop, p.runtime, p.wallClock, *p.stage, p.native->bannerLayer().get(),
                                             p.files.dataDirectory() / "LocalNotifications.json");
    LocalNotifications::setCurrent(p.localNotifications.get());
    p.accelerometer = std::make_unique<Accelerometer>(p.runtime, p.loop);
    Accelerometer::setCurrent(p.accelerometer.get());
    // Its frame hook comes before those of sprites and drawing: bodies move in the frame drawn.
    p.physics = std::make_unique<Physics>(p.loop, p.runtime, p.stage.get());
    Physics::setCurrent(p.physics.get());
}

// Each service is taken out of reach before it goes, last made first.
void Engine::dropServices() {
    Parts& p = *parts_;
    if (Physics::current() == p.physics.get()) Physics::setCurrent(nullptr);
    p.physics.reset();
    if (Accelerometer::current() == p.accelerometer.get()) Accelerometer::setCurrent(nullptr);
    p.accelerometer.reset();
    if (LocalNotifications::current() == p.localNotifications.get()) LocalNotifications::setCurrent(nullptr);
    p.localNotifications.reset();
    if (SystemInfo::current() == p.systemInfo.get()) SystemInfo::setCurrent(nullptr);
    p.systemInfo.reset();
    if (Plugins::current() == p.plugins.get()) Plugins::setCurrent(nullptr);
    p.plugins.reset();
    if (Http::current() == p.http.get()) Http::setCurrent(nullptr);
    p.http.reset();
    if (Audio::current() == p.audio.get()) Audio::setCurrent(nullptr);
    p.audio.reset();
    if (SceneManager::current() == p.scenes.get()) SceneManager::setCurrent(nullptr);
    p.scenes.reset();
    if (Transitions::current() == p.transitions.get()) Transitions::setCurrent(nullptr);
    p.transitions.reset();
    if (Native::current() == p.native.get()) Native::setCurrent(nullptr);
    p.native.reset();
}

Engine::~Engine() {
    Parts& p = *parts_;
    p.loop.removeFrameHook(p.renderHook);
    p.loop.removeFrameHook(p.spriteHook);
    if (!options_.resourceDir.empty()) Fonts::setShared(nullptr);
    dropServices();
    p.backend.reset();
    if (Stage::current() == p.stage.get()) Stage::setCurrent(nullptr);
    p.stage.reset();
    // The parts are destroyed while `parts_` still points at them (reset() would clear it first), so
    // what they finish on the way can still reach the runtime, which goes last.
    delete parts_.get();
    (void)parts_.release();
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
Native& Engine::native() { return *parts_->native; }
SceneManager& Engine::scenes() { return *parts_->scenes; }
Transitions& Engine::transitions() { return *parts_->transitions; }
Audio& Engine::audio() { return *parts_->audio; }
Http& Engine::http() { return *parts_->http; }
Plugins& Engine::plugins() { return *parts_->plugins; }
SystemInfo& Engine::systemInfo() { return *parts_->systemInfo; }
LocalNotifications& Engine::localNotifications() { return *parts_->localNotifications; }
Accelerometer& Engine::accelerometer() { return *parts_->accelerometer; }
Physics& Engine::physics() { return *parts_->physics; }

int Engine::run() { return parts_->backend->run(); }

}  // namespace qk
