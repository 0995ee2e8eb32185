#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/backend/Backend.hpp"
#include "platform/backend/FramePresenter.hpp"
#include "platform/graphics/Bitmap.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct _SDL_Sensor;
union SDL_Event;

namespace qk {

class SdlCanvas;

// The desktop window. A resizable SDL window drawn by SDL's software renderer (the window
// framebuffer without OpenGL, which maps fast and small on a machine without a GPU) or, with the
// `accelerated` option, by whatever accelerated renderer SDL picks. It redraws only after a frame
// in which the display list changed (its revision counter moved), the screen was resized or the
// window was exposed. In software it redraws only the rectangles that changed and sends only those
// to the window (see FramePresenter); a resize, an expose, a lost picture and an accelerated
// renderer redraw and send the whole window.
// `run` steps only the frames that have something to do (a redraw counts) and sleeps in between
// until the next delayed call falls due or input comes.
//
// What the window does to the program:
// - the left mouse button is the finger: touch id 1, began, moved while held, ended; touches of a
//   touch device are touches of their own (ids from 2), so the stage sees them as multitouch;
//   window pixels become content units through the screen;
// - keys go out as "key" events by their desktop name: Escape is "back", and "b" too in the
//   simulator;
// - closing the window hides it, sends "applicationExit" and ends `run`; minimising it sends
//   "applicationSuspend" (touches down are cancelled), restoring it "applicationResume";
// - a resize gives the screen the new size and sends "resize";
// - the machine's accelerometer, when SDL finds one, feeds the engine's accelerometer.
class SdlBackend final : public Backend {
public:
    // Opens the window at the options' size. Raises qk::Error when no window can be opened (no
    // display, no renderer).
    explicit SdlBackend(const BackendContext& context);
    ~SdlBackend() override;

    std::string_view name() const override { return "sdl"; }
    int pixelWidth() const override;
    int pixelHeight() const override;
    double textureMemoryBytes() const override;
    void frameEnded() override;
    bool isFrameWanted() const override;
    int run() override;

    // Whether the renderer draws in software.
    bool software() const;
    // What the last frame drawn redrew.
    const FramePresenter::Frame& lastFrame() const { return presenter_.lastFrame(); }
    // Takes every pending window event in (run does this between frames).
    void pumpEvents();
    // What the window shows now, read back from the renderer (snapshot checks of the window); null
    // when the renderer cannot read its pixels.
    BitmapPtr windowPixels() const;

private:
    void handle(const SDL_Event& event);
    void handleWindowEvent(const SDL_Event& event);
    Point windowToContent(double windowX, double windowY);
    void sendMouse(double windowX, double windowY);
    void sendTouch(double id, const char* phase, double windowX, double windowY);
    void openAccelerometer();
    void sensorUpdate(const SDL_Event& event);
    void syncSize();
    void suspend();
    void resume();
    void exitApplication();
    void draw();
    double realMs() const;
    void installFrameStats();
    void reportFrameStats();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlCanvas> canvas_;
    FramePresenter presenter_;
    bool videoStarted_ = false;
    bool sensorStarted_ = false;
    _SDL_Sensor* sensor_ = nullptr;

    bool needsRedraw_ = true;
    std::uint64_t framesStepped_ = 0;
    std::uint64_t drawnRevision_ = 0;
    std::uint64_t drawnScreenRevision_ = 0;
    bool suspended_ = false;
    bool exitSent_ = false;
    bool mouseDown_ = false;
    // Fingers of touch devices by SDL's id, and the touch id each one goes out with.
    std::map<std::int64_t, double> fingers_;
    double nextFingerId_ = 2;
    std::uint64_t clockStart_ = 0;
    double clockOffsetMs_ = 0;
    // With QK_FRAME_STATS: the pipe from the signal handler and the thread that wakes the loop
    // asleep in the event wait. Ends both when it goes, also when the constructor fails.
    struct StatsWaker {
        int out = -1;
        int in = -1;
        std::thread thread;
        void stop();
        ~StatsWaker() { stop(); }
    };
    StatsWaker statsWaker_;
};

}  // namespace qk
