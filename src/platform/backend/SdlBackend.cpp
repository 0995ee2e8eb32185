#include "platform/backend/SdlBackend.hpp"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/SdlCanvas.hpp"
#include "platform/native/Native.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Accelerometer.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {

namespace {

const Color kWindowColor{0, 0, 0, 1};

}  // namespace

SdlBackend::SdlBackend(const BackendContext& context) : Backend(context), presenter_(context.stage, context.screen) {
    const EngineOptions& options = context.options;
    // Software drawing straight into the window's framebuffer unless asked otherwise: no OpenGL
    // context is made, which is what keeps start-up fast and memory small without a GPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, options.accelerated ? "1" : "0");
    if (!options.accelerated) SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // Touches and the mouse stay apart: a touch device's fingers are not echoed as mouse events.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The window must not keep the screen from blanking for the platform; the idle timer decides.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");

    // Before the window exists: whoever sees it may ask for the counters at once.
    installFrameStats();

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw Error(std::string("cannot open a window: ") + SDL_GetError());
    }
    videoStarted_ = true;
    // Without a display SDL falls back to drivers that draw nowhere; a window nobody can see is
    // an error unless those drivers were asked for (tests ask for "dummy").
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") &&
        !(asked && std::string(asked).find(driver) != std::string::npos)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoStarted_ = false;
        throw Error(
            "cannot open a window: no display found (set DISPLAY or WAYLAND_DISPLAY, or choose a video "
            "driver with SDL_VIDEODRIVER)");
    }

    int w = std::max(1, options.windowWidth), h = std::max(1, options.windowHeight);
    // A window taller or wider than the desktop would open with its content cut off: it is made
    // smaller, keeping its shape.
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0 && (w > usable.w || h > usable.h)) {
        const double fit = std::min(0.9 * usable.w / w, 0.9 * usable.h / h);
        w = std::max(1, static_cast<int>(w * fit));
        h = std::max(1, static_cast<int>(h * fit));
        logInfo("window made " + std::to_string(w) + "x" + std::to_string(h) + " to fit the display");
    }
    const std::string title = options.simulator ? "FreeCell (simulator)" : "FreeCell";
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        const std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoStarted_ = false;
        throw Error("cannot open a window: " + why);
    }
    if (options.accelerated) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer_)
            logWarning(std::string("no accelerated renderer (") + SDL_GetError() + "), drawing in software");
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        const std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        videoStarted_ = false;
        throw Error("cannot draw in the window: " + why);
    }
    canvas_ = std::make_unique<SdlCanvas>(renderer_);
    syncSize();
    openAccelerometer();

    clockStart_ = SDL_GetPerformanceCounter();
    clockOffsetMs_ = context.loop.now();
}

// The machine's first accelerometer, when it has one; without it no reading ever comes.
void SdlBackend::openAccelerometer() {
    if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
    sensorStarted_ = true;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
        sensor_ = SDL_SensorOpen(i);
        if (sensor_) break;
    }
    if (sensor_ && Accelerometer::current()) Accelerometer::current()->setHasSensor(true);
}

void SdlBackend::sensorUpdate(const SDL_Event& event) {
    if (!sensor_ || event.sensor.which != SDL_SensorGetInstanceID(sensor_)) return;
    Accelerometer* accelerometer = Accelerometer::current();
    if (!accelerometer) return;
    accelerometer->setHasSensor(true);
    // SDL gives metres per second squared; the readings are in units of the earth's gravity.
    accelerometer->sensorGravity(event.sensor.data[0] / SDL_STANDARD_GRAVITY,
                                 event.sensor.data[1] / SDL_STANDARD_GRAVITY,
                                 event.sensor.data[2] / SDL_STANDARD_GRAVITY);
}

SdlBackend::~SdlBackend() {
    // Before the events go: the thread pushes events.
    statsWaker_.stop();
    if (sensor_) SDL_SensorClose(sensor_);
    if (sensorStarted_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
    canvas_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int SdlBackend::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

double SdlBackend::textureMemoryBytes() const { return canvas_ ? canvas_->textureBytes() : 0; }

int SdlBackend::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

bool SdlBackend::software() const { return canvas_->software(); }

double SdlBackend::realMs() const {
    const double ticks = static_cast<double>(SDL_GetPerformanceCounter() - clockStart_);
    return clockOffsetMs_ + ticks * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}

int SdlBackend::run() {
    if (started_) return 0;
    sendStartEvents();
    // The first picture goes up at once, not a frame later.
    draw();
    Loop& loop = context_.loop;
    // The loop's clock follows real time: each pass sleeps in the event wait until the next frame
    // is due, then steps the loop by the time that really passed (a late frame is simply a longer
    // step). Frames are due on a fixed 60 fps schedule, so a wait rounded up to whole milliseconds
    // never wakes early and never makes the frame rate drift. A frame that overran its slot is
    // followed at once by the next one (after the events that came meanwhile), and the schedule
    // starts again from there instead of running the missed frames back to back.
    //
    // Frames with nothing to do are not stepped (Loop::isFrameWanted): the schedule goes on without
    // them and the wait lasts until the slot in which the next delayed call falls due (one that may
    // fire late waits for a frame stepped anyway: Loop::nextWakeTime), or until input comes.
    // Before an event is handled the clock catches up with the last slot that passed (the calls
    // that may fire late and fell due meanwhile fire then), so that the event and whatever it arms
    // see the time the schedule has reached.
    clockStart_ = SDL_GetPerformanceCounter();
    clockOffsetMs_ = loop.now();
    double due = realMs() + Loop::kFrameMs;
    // The first slot of the schedule at or after `t`.
    const auto slotFrom = [&due](double t) {
        return t <= due ? due : due + std::ceil((t - due) / Loop::kFrameMs - 1e-9) * Loop::kFrameMs;
    };
    const auto catchUp = [&] {
        const double lastSlot = due - Loop::kFrameMs;
        // Refused (and then left to the next step) when the time up to there has work after all.
        // Calls that may fire late fire in it, and a frame they gave work is stepped there.
        if (lastSlot <= loop.now()) return;
        const std::uint64_t before = loop.frame();
        static_cast<void>(loop.skip(lastSlot - loop.now()));
        framesStepped_ += loop.frame() - before;
    };
    // Whether the last pass found nothing to do.
    bool resting = false;
    while (!quitRequested_) {
        double slot = due;
        const double now = realMs();
        if (!loop.isFrameWanted()) {
            // The slot in which the next call falls due (at once when that slot has passed), and
            // the schedule goes on without frames: its next slot is the first one from now.
            resting = true;
            const double next = loop.nextWakeTime();
            slot = std::isfinite(next) ? std::max(now, slotFrom(next)) : std::numeric_limits<double>::infinity();
            if (due < now) due = slotFrom(now);
        } else if (resting) {
            // The first frame wanted after a rest whose slot has passed goes out at once, and the
            // schedule starts again from it (not "at once" again for the frame after it).
            resting = false;
            if (due < now) slot = due = now;
        }
        const double wait = slot - realMs();
        if (wait > 0) {
            SDL_Event event;
            // Whole milliseconds rounded up, so the wait never ends before the slot; no slot at all
            // waits for input alone.
            const int timeout = std::isfinite(wait) ? static_cast<int>(std::min(std::ceil(wait), 1e9)) : -1;
            if (SDL_WaitEventTimeout(&event, timeout)) {
                catchUp();
                runGuarded([&] { handle(event); });
                reportFrameStats();
                // The event may want a frame: decide again.
                continue;
            }
            // The wait ran out with the queue just taken in and empty: no second pass is needed
            // before the frame (unless it ended early).
            if (slot - realMs() > 0) continue;
        } else {
            // The events that came meanwhile go before the frame.
            pumpEvents();
        }
        if (quitRequested_) break;
        catchUp();
        loop.step(std::max(0.0, realMs() - loop.now()));
        ++framesStepped_;
        reportFrameStats();
        due = slot + Loop::kFrameMs;
        if (due <= realMs()) due = realMs();
    }
    return 0;
}

bool SdlBackend::isFrameWanted() const {
    if (suspended_ || quitRequested_) return false;
    return needsRedraw_ || displayRevision() != drawnRevision_ || context_.screen.revision() != drawnScreenRevision_;
}

namespace {

// Set by SIGUSR1 when the frame counters were asked for (QK_FRAME_STATS in the environment); read
// by the loop between frames. The handler also writes a byte to the pipe, whose reader thread wakes
// a loop asleep in the event wait (the wait itself does not end for a signal).
volatile std::sig_atomic_t frameStatsAsked = 0;
volatile std::sig_atomic_t frameStatsPipeIn = -1;

extern "C" void askFrameStats(int) {
    frameStatsAsked = 1;
    const int fd = frameStatsPipeIn;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
}

}  // namespace

// Measuring tools (bench/compare_peers.py) count the frames the window stepped and drew over a
// stretch of time and see when the game scene is up: with QK_FRAME_STATS set, each SIGUSR1 prints
// the counters and the current scene to stderr after the frame in progress has been drawn, or at
// once when the loop is asleep. Without it the signal keeps its default meaning.
void SdlBackend::installFrameStats() {
    const char* wanted = std::getenv("QK_FRAME_STATS");
    if (!wanted || !*wanted) return;
    int fds[2];
    if (pipe(fds) == 0) {
        statsWaker_.out = fds[0];
        statsWaker_.in = fds[1];
        frameStatsPipeIn = fds[1];
        // Pushing an event is safe from any thread (not from a signal handler): this thread does it
        // for the handler, and ends when the pipe is closed.
        statsWaker_.thread = std::thread([out = fds[0]] {
            char byte = 0;
            while (read(out, &byte, 1) == 1) {
                SDL_Event wake{};
                wake.type = SDL_USEREVENT;
                SDL_PushEvent(&wake);
            }
        });
    }
    struct sigaction action {};
    action.sa_handler = askFrameStats;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

void SdlBackend::StatsWaker::stop() {
    if (in < 0) return;
    frameStatsPipeIn = -1;
    close(in);
    in = -1;
    if (thread.joinable()) thread.join();
    close(out);
    out = -1;
}

void SdlBackend::reportFrameStats() {
    if (!frameStatsAsked) return;
    frameStatsAsked = 0;
    const SceneManager* scenes = SceneManager::current();
    const std::string scene = scenes ? scenes->currentSceneName() : "";
    std::fprintf(stderr, "qk-frame-stats stepped=%llu drawn=%llu time=%.0f scene=%s\n",
                 static_cast<unsigned long long>(framesStepped_), static_cast<unsigned long long>(framesDrawn_),
                 context_.loop.now(), scene.c_str());
    std::fflush(stderr);
}

void SdlBackend::pumpEvents() {
    SDL_Event event;
    while (!quitRequested_ && SDL_PollEvent(&event)) {
        runGuarded([&] { handle(event); });
    }
}

void SdlBackend::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: exitApplication(); break;
        case SDL_SENSORUPDATE: sensorUpdate(event); break;
        case SDL_RENDER_DEVICE_RESET:
            canvas_->dropTextures();
            needsRedraw_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            // Textures drawn into (kept scaled copies) lost what they held.
            canvas_->dropTextures();
            needsRedraw_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == SDL_GetWindowID(window_)) handleWindowEvent(event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID) sendMouse(event.button.x, event.button.y);
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || mouseDown_) break;
            mouseDown_ = true;
            sendTouch(1, "began", event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) sendMouse(event.motion.x, event.motion.y);
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            sendTouch(1, "moved", event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID) sendMouse(event.button.x, event.button.y);
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            sendTouch(1, "ended", event.button.x, event.button.y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const SDL_TouchFingerEvent& f = event.tfinger;
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            const double x = f.x * ww, y = f.y * wh;
            auto known = fingers_.find(f.fingerId);
            if (event.type == SDL_FINGERDOWN) {
                if (known != fingers_.end()) break;
                const double id = nextFingerId_;
                nextFingerId_ = nextFingerId_ >= 1e9 ? 2 : nextFingerId_ + 1;
                fingers_[f.fingerId] = id;
                sendTouch(id, "began", x, y);
            } else if (known != fingers_.end()) {
                const double id = known->second;
                if (event.type == SDL_FINGERUP) fingers_.erase(known);
                sendTouch(id, event.type == SDL_FINGERUP ? "ended" : "moved", x, y);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat) break;
            const char* sdlName = SDL_GetKeyName(event.key.keysym.sym);
            if (!sdlName || !*sdlName) break;
            Runtime::KeyEvent key;
            key.keyName = desktopKeyName(sdlName, context_.options.simulator);
            key.phase = event.type == SDL_KEYDOWN ? "down" : "up";
            const Uint16 mod = event.key.keysym.mod;
            key.isShiftDown = (mod & KMOD_SHIFT) != 0;
            key.isCtrlDown = (mod & KMOD_CTRL) != 0;
            key.isAltDown = (mod & KMOD_ALT) != 0;
            context_.runtime.dispatchKey(key);
            break;
        }
        case SDL_TEXTINPUT:
            // Typing goes to the focused native text input, if any.
            if (Native* native = Native::current()) static_cast<void>(native->textInputs().typeText(event.text.text));
            break;
        default: break;
    }
}

void SdlBackend::handleWindowEvent(const SDL_Event& event) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: syncSize(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN: needsRedraw_ = true; break;
        case SDL_WINDOWEVENT_MINIMIZED: suspend(); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: resume(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The button may come up outside: the touch must not stay down for ever.
            if (mouseDown_ || !fingers_.empty()) {
                mouseDown_ = false;
                fingers_.clear();
                context_.stage.cancelTouches(context_.loop.now());
            }
            break;
        case SDL_WINDOWEVENT_CLOSE: exitApplication(); break;
        default: break;
    }
}

Point SdlBackend::windowToContent(double windowX, double windowY) {
    // Window coordinates are in window points; the screen works in drawable pixels, which differ
    // on high-density displays.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const int pw = pixelWidth(), ph = pixelHeight();
    const double sx = ww > 0 ? static_cast<double>(pw) / ww : 1, sy = wh > 0 ? static_cast<double>(ph) / wh : 1;
    return context_.screen.pixelsToContent(Point{windowX * sx, windowY * sy});
}

void SdlBackend::sendMouse(double windowX, double windowY) {
    // The buttons as they stand after this event.
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    const Point content = windowToContent(windowX, windowY);
    Runtime::MouseEvent mouse;
    mouse.x = content.x;
    mouse.y = content.y;
    mouse.isPrimaryButtonDown = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    mouse.isSecondaryButtonDown = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    mouse.isMiddleButtonDown = (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    context_.runtime.dispatchMouse(mouse);
}

void SdlBackend::sendTouch(double id, const char* phase, double windowX, double windowY) {
    const Point content = windowToContent(windowX, windowY);
    TouchInput input;
    input.id = id;
    input.phase = phase;
    input.x = content.x;
    input.y = content.y;
    input.time = context_.loop.now();
    context_.stage.touch(input);
}

void SdlBackend::syncSize() {
    const int w = pixelWidth(), h = pixelHeight();
    if (w <= 0 || h <= 0) return;  // a minimised window may report no area
    needsRedraw_ = true;
    if (w == context_.screen.pixelWidth() && h == context_.screen.pixelHeight()) return;
    context_.screen.resize(w, h);
    bumpDisplayRevision();
    context_.runtime.dispatchResize();
}

void SdlBackend::suspend() {
    if (suspended_) return;
    suspended_ = true;
    if (mouseDown_ || !fingers_.empty()) {
        mouseDown_ = false;
        fingers_.clear();
        context_.stage.cancelTouches(context_.loop.now());
    }
    context_.runtime.dispatchSystemEvent("applicationSuspend");
}

void SdlBackend::resume() {
    needsRedraw_ = true;
    if (!suspended_) return;
    suspended_ = false;
    context_.runtime.dispatchSystemEvent("applicationResume");
}

void SdlBackend::exitApplication() {
    if (!exitSent_) {
        exitSent_ = true;
        // The window leaves the screen at once: the stores write what they deferred on the exit
        // event, and a busy disk can hold those writes up for a second or more.
        SDL_HideWindow(window_);
        context_.runtime.dispatchSystemEvent("applicationExit");
    }
    requestQuit();
}

void SdlBackend::frameEnded() {
    if (suspended_ || quitRequested_) return;
    if (!needsRedraw_ && displayRevision() == drawnRevision_ && context_.screen.revision() == drawnScreenRevision_) {
        return;
    }
    draw();
}

BitmapPtr SdlBackend::windowPixels() const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    auto bitmap = std::make_shared<Bitmap>(w, h);
    // ABGR8888 is R, G, B, A in memory order on a little-endian machine, as the bitmap keeps them.
    const Uint32 format = SDL_BYTEORDER == SDL_LIL_ENDIAN ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_RGBA8888;
    if (SDL_RenderReadPixels(renderer_, nullptr, format, bitmap->data(), w * 4) != 0) return nullptr;
    return bitmap;
}

void SdlBackend::draw() {
    // Taken before drawing: a change made while drawing shows in the next frame.
    drawnRevision_ = displayRevision();
    drawnScreenRevision_ = context_.screen.revision();
    // The window's pixels were lost or never shown (an expose, a restore, a reset renderer).
    if (needsRedraw_) presenter_.redrawEverything();
    needsRedraw_ = false;
    canvas_->setPixelsPerUnit(context_.screen.imageScale());
    const FramePresenter::Frame& frame = presenter_.draw(*canvas_, kWindowColor);
    if (frame.rects.empty()) return;  // what changed lies outside the window
    if (frame.everything) {
        SDL_RenderPresent(renderer_);
    } else {
        // The software renderer draws into the window's surface: the rectangles redrawn are all
        // that the window needs sent.
        SDL_RenderFlush(renderer_);
        std::vector<SDL_Rect> rects;
        rects.reserve(frame.rects.size());
        for (const PixelRect& r : frame.rects) rects.push_back(SDL_Rect{r.x, r.y, r.w, r.h});
        if (SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size())) != 0) {
            SDL_RenderPresent(renderer_);
        }
    }
    ++framesDrawn_;
}

}  // namespace qk
