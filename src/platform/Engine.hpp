#pragma once

#include <memory>
#include <string>

namespace qk {

class Loop;
class Runtime;
class Screen;
class Stage;
class Files;
class Random;
class WallClock;
class Backend;
class Native;
class SceneManager;
class Transitions;
class Audio;
class Http;
class Plugins;
class SystemInfo;
class LocalNotifications;
class Accelerometer;
class Physics;

enum class BackendKind { Headless, Sdl };

struct EngineOptions {
    BackendKind backend = BackendKind::Headless;
    // Window size in pixels for the SDL backend; the headless backend's pretend screen.
    int windowWidth = 320;
    int windowHeight = 480;
    // Read-only resources; empty means the build's resources folder.
    std::string resourceDir;
    // Root of the documents, caches and temporary folders; empty means the XDG data directory
    // (or the QK_DATA_DIR environment variable when set).
    std::string dataDir;
    // The desktop simulator: environment "simulator" instead of "device".
    bool simulator = false;
    // Let SDL pick an accelerated renderer; by default it draws in software.
    bool accelerated = false;
    // The developer's overlay and debug keys were asked for (the program's configuration decides
    // what that turns on).
    bool debugTools = false;
};

// The engine in place of the phone's: it owns the loop and clock, the global event dispatcher, the
// logical screen, the display list, the file system, the shared random generator, the wall clock,
// the backend and the services (native dialogues, scenes, property tweens, audio, HTTP, plug-ins,
// system information, the accelerometer, the physics world), each also reachable through its own `current()`. One
// engine exists at a time; `current` reaches it from anywhere, the way the system's code reaches its global engine
// libraries. Tests make a headless engine per test.
class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();  // raises qk::Error when no engine exists
    static bool exists();

    const EngineOptions& options() const { return options_; }
    Loop& loop();
    Runtime& runtime();
    Screen& screen();
    Stage& stage();
    Files& files();
    Random& random();
    WallClock& wallClock();
    Backend& backend();
    Native& native();
    SceneManager& scenes();
    Transitions& transitions();
    Audio& audio();
    Http& http();
    Plugins& plugins();
    SystemInfo& systemInfo();
    LocalNotifications& localNotifications();
    Accelerometer& accelerometer();
    Physics& physics();

    // SDL backend: runs frames until the application exits. Headless: returns at once (tests step
    // the loop by hand).
    int run();

private:
    void makeServices();
    void dropServices();

    EngineOptions options_;
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace qk
