#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qk {

class Loop;
class Runtime;
class Screen;
class Stage;
struct EngineOptions;

// The parts of the engine a backend works on. The engine owns them all and they outlive the backend.
struct BackendContext {
    Loop& loop;
    Runtime& runtime;
    Screen& screen;
    Stage& stage;
    const EngineOptions& options;
};

// What shows the display list and brings the outside world in: the SDL window or the headless
// stand-in. Everything above the platform talks to the engine's parts, never to a backend; the
// engine calls `frameEnded` after every loop frame and `run` to hand over the program.
class Backend {
public:
    explicit Backend(const BackendContext& context) : context_(context) {}
    virtual ~Backend() = default;
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // "sdl" or "headless".
    virtual std::string_view name() const = 0;

    // The output in pixels: the window's drawable area, or the headless pretend screen.
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;

    // Bytes of texture memory the output's canvas holds.
    virtual double textureMemoryBytes() const = 0;

    // Runs after every frame of the loop (the engine's frame hook). The window draws here when the
    // display changed since it last drew; the headless backend draws nothing.
    virtual void frameEnded() = 0;
    // Whether `frameEnded` has something to do in the next frame (the window: something to draw), so
    // that the loop steps it. The headless backend never has.
    virtual bool isFrameWanted() const { return false; }

    // Sends "applicationStart" (and "applicationOpen" with the launch URL when there is one), then
    // runs frames until the application ends; answers the process exit status. The headless
    // backend only sends the start events and returns 0: tests step the loop by hand. Runs once;
    // later calls answer 0 at once.
    virtual int run() = 0;

    // Asks `run` to return after the frame in progress. The application's exit event is sent by
    // whoever ends it (closing the window sends it before quitting).
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Frames actually drawn so far (window redraws or headless renders).
    std::uint64_t framesDrawn() const { return framesDrawn_; }

    // The URL the program was launched with; `run` sends it as "applicationOpen" after the start.
    void setLaunchUrl(std::string url) { launchUrl_ = std::move(url); }
    const std::string& launchUrl() const { return launchUrl_; }

protected:
    // The start events, once: "applicationStart", then "applicationOpen" with the launch URL.
    // Answers false when they were sent before.
    bool sendStartEvents();

    BackendContext context_;
    bool quitRequested_ = false;
    bool started_ = false;
    std::uint64_t framesDrawn_ = 0;
    std::string launchUrl_;
};

}  // namespace qk
