/*
 * Runs a whole engine on SDL's dummy video driver and checks what the backend draws and what it
 * tells listeners. A test builds the engine from options(), subscribes to the runtime and pushes
 * SDL events, which pumpEvents() or the engine's loop then delivers. Drawing is judged by the
 * frame counter and by lastFrame(), which tells a full redraw from a partial one. The engine must
 * exist before events are pushed, because most helpers stamp them with its window's id.
 */
#include "platform/backend/SdlBackend.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

// The window backend on SDL's dummy video driver: a real SDL window and software renderer in
// memory, so the tests see what the window does without a display. Events are pushed into SDL's
// queue as the window system would send them.
class SdlBackendTest : public ::testing::Test {
protected:
    // Evaluated as the argument of the Engine constructor, so the variable is set before SDL
    // starts its video subsystem and reads it.
    static EngineOptions options(bool simulator = false) {
        // Forced, not defaulted: a test must never open a window on the developer's desktop.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        EngineOptions o;
        o.backend = BackendKind::Sdl;
        o.windowWidth = 480;
        o.windowHeight = 480;  // content scale 1, bars of 80 pixels left and right
        o.simulator = simulator;
        o.dataDir = qk::test::processTempDir("qk-sdl-backend-test").string();
        return o;
    }

    SdlBackend& sdl() { return dynamic_cast<SdlBackend&>(engine->backend()); }

    // Scans upwards because a later engine in the same process may get an id above 1. The lowest
    // live id wins, so tests keep one window open at a time; 0 means none was found.
    static Uint32 firstWindowId() {
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_GetWindowFromID(id)) return id;
        return 0;
    }

    // SDL_PushEvent copies the event and answers 1 once it is queued. A failed ASSERT_EQ leaves
    // only this helper, not the test that called it.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void pushWindow(Uint8 what, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = firstWindowId();
        e.window.event = what;
        e.window.data1 = data1;
        e.window.data2 = data2;
        push(e);
    }
    void pushButton(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = firstWindowId();
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        push(e);
    }
    void pushMotion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = firstWindowId();
        e.motion.which = 0;
        // The mask claims a held left button for every motion, even one sent after the release, so
        // a test expecting no touch there depends on the press and release events.
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
        push(e);
    }
    void pushKey(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = firstWindowId();
        e.key.keysym.sym = key;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        push(e);
    }
    // Positions run from 0 to 1 across the touch device, unlike the mouse helpers' pixels. The
    // fingers share one touchId, so fingerId alone tells them apart.
    void pushFinger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        push(e);
    }

    // Records events reaching the runtime by name, with their type, phase or key name.
    struct Recorder {
        // Declared before the listener, which appends to it through this; a Recorder must
        // therefore stay in place while events are delivered.
        std::vector<std::string> seen;
        Function listener = Function::fromValue([this](const Values& args) -> Value {
            const TablePtr& e = args.at(0).asTable();
            std::string text = e->get("name").asString();
            // This order fixes the order in the text, and absent fields leave no gap: an Escape
            // press reads key:down:back.
            for (const char* field : {"type", "phase", "keyName", "url"}) {
                if (e->has(field)) text += std::string(":") + e->get(field).toString();
            }
            seen.push_back(text);
            return false;
        });
    };

    std::unique_ptr<Engine> engine;
};

TEST_F(SdlBackendTest, DrawsInSoftwareAndOnlyWhenTheDisplayChanged) {
    engine = std::make_unique<Engine>(options());
    EXPECT_TRUE(sdl().software());
    EXPECT_EQ(sdl().pixelWidth(), 480);
    auto rect = display::newRect(160, 240, 100, 100);
    engine->loop().step();
    EXPECT_EQ(engine->backend().framesDrawn(), 1u);
    EXPECT_TRUE(sdl().lastFrame().everything);
    engine->loop().runFor(200);
    EXPECT_EQ(engine->backend().framesDrawn(), 1u);  // nothing changed
    rect->setX(170);
    engine->loop().step();
    EXPECT_EQ(engine->backend().framesDrawn(), 2u);
    // Only around the rectangle, where it was and where it is (content scale 1, 80-pixel bar).
    EXPECT_FALSE(sdl().lastFrame().everything);
    ASSERT_EQ(sdl().lastFrame().rects.size(), 1u);
    // The square covers pixels 190 to 290 on x before the move and 200 to 300 after it, so both
    // together are 110 wide and 100 high.
    EXPECT_TRUE(sdl().lastFrame().rects[0].contains(PixelRect{190, 190, 110, 100}));
    // Limits the margin around those 11,000 pixels: 10 spare pixels on every side would make
    // 15,600 and already fail.
    EXPECT_LT(sdl().lastFrame().pixels(), 130 * 120);
    engine->loop().step();
    EXPECT_EQ(engine->backend().framesDrawn(), 2u);
    pushWindow(SDL_WINDOWEVENT_EXPOSED);
    sdl().pumpEvents();
    engine->loop().step();
    EXPECT_EQ(engine->backend().framesDrawn(), 3u);
    EXPECT_TRUE(sdl().lastFrame().everything);  // the window's picture may have been lost
}

// A table at rest: a card posed again where it is on every frame and a clock that sets its time
// text on every 10 ms tick. Every frame still reaches the frame listener, but the window draws
// only when the shown time changes, once a second.
TEST_F(SdlBackendTest, AClockTickingEvery10MsDrawsOnlyWhenTheShownTimeChanges) {
    engine = std::make_unique<Engine>(options());
    auto card = display::newRect(160, 240, 36, 50);
    TextOptions o;
    o.text = "0";
    o.x = 160;
    o.y = 20;
    auto time = display::newText(nullptr, o);
    int frames = 0;
    // Writes the same position and colour on every frame, which must not count as a change.
    const Function pose = Function::fromVoid([&](const Values&) {
        ++frames;
        card->setPosition(160, 240);
        card->setFillColor(1, 1, 1);
    });
    engine->runtime().addEventListener("enterFrame", pose);
    double elapsed = 0;
    // The final 0 keeps the timer repeating, as 3 seconds need some 300 ticks. Cutting to whole
    // seconds makes about 100 ticks in a row set the same text.
    engine->loop().performWithDelay(10, Function::fromVoid([&](const Values&) {
                                        elapsed += 10;
                                        time->setText(std::to_string(static_cast<int>(elapsed / 1000)));
                                    }),
                                    0);
    engine->loop().step();
    const std::uint64_t drawn = engine->backend().framesDrawn();
    frames = 0;
    engine->loop().runFor(3000);
    // 3000 ms at 60 frames a second are 180 frames, while the text goes from 0 through 1 and 2 to
    // 3, which makes three draws.
    EXPECT_EQ(frames, 180);
    EXPECT_EQ(time->text(), "3");
    EXPECT_EQ(engine->backend().framesDrawn(), drawn + 3);
    // The listener captures locals of this body by reference, and the engine in the fixture
    // outlives them.
    engine->runtime().removeEventListener("enterFrame", pose);
}

TEST_F(SdlBackendTest, TheMouseIsTheFingerInContentUnits) {
    engine = std::make_unique<Engine>(options());
    Recorder touches;
    engine->runtime().addEventListener("touch", touches.listener);
    std::vector<Point> where;
    engine->runtime().addEventListener("touch", Function::fromValue([&](const Values& args) -> Value {
                                           const TablePtr& e = args.at(0).asTable();
                                           where.push_back({e->get("x").asNumber(), e->get("y").asNumber()});
                                           EXPECT_EQ(e->get("id").asNumber(), 1);
                                           return false;
                                       }));
    // Window pixel (100, 50) is content (20, 50): the content starts 80 pixels in.
    pushButton(SDL_MOUSEBUTTONDOWN, 100, 50);
    pushMotion(110, 60);
    pushButton(SDL_MOUSEBUTTONUP, 120, 70);
    pushMotion(130, 80);  // no button held: not a touch
    sdl().pumpEvents();
    EXPECT_EQ(touches.seen, (std::vector<std::string>{"touch:began", "touch:moved", "touch:ended"}));
    ASSERT_EQ(where.size(), 3u);
    EXPECT_EQ(where[0], (Point{20, 50}));
    EXPECT_EQ(where[2], (Point{40, 70}));
}

TEST_F(SdlBackendTest, TouchDeviceFingersAreTouchesOfTheirOwn) {
    engine = std::make_unique<Engine>(options());
    engine->stage().setMultitouchEnabled(true);
    std::vector<std::string> seen;
    engine->runtime().addEventListener("touch", Function::fromValue([&](const Values& args) -> Value {
                                           const TablePtr& e = args.at(0).asTable();
                                           seen.push_back(e->get("phase").asString() + " " + e->get("id").toString());
                                           return false;
                                       }));
    // Ids follow the order of arrival, after the mouse's 1: finger 11 becomes 2 and finger 12
    // becomes 3. Lifting finger 12 first shows that the other keeps its id.
    pushFinger(SDL_FINGERDOWN, 11, 0.5f, 0.5f);
    pushFinger(SDL_FINGERDOWN, 12, 0.25f, 0.5f);
    pushFinger(SDL_FINGERMOTION, 11, 0.6f, 0.5f);
    pushFinger(SDL_FINGERUP, 12, 0.25f, 0.5f);
    pushFinger(SDL_FINGERUP, 11, 0.6f, 0.5f);
    sdl().pumpEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"began 2", "began 3", "moved 2", "ended 3", "ended 2"}));
}

TEST_F(SdlBackendTest, EscapeIsTheBackKeyAndBOnlyInTheSimulator) {
    for (bool simulator : {false, true}) {
        engine = std::make_unique<Engine>(options(simulator));
        Recorder keys;
        engine->runtime().addEventListener("key", keys.listener);
        pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
        pushKey(SDL_KEYUP, SDLK_ESCAPE);
        pushKey(SDL_KEYDOWN, SDLK_b);
        sdl().pumpEvents();
        const std::string b = simulator ? "key:down:back" : "key:down:b";
        EXPECT_EQ(keys.seen, (std::vector<std::string>{"key:down:back", "key:up:back", b})) << simulator;
        // Assigning a new engine would build it while the old one still lived, and firstWindowId()
        // could then pick the old window. The reset also comes before the recorder goes out of
        // scope.
        engine.reset();
    }
}

TEST_F(SdlBackendTest, MinimiseSuspendsRestoreResumesAndCancelsTouches) {
    engine = std::make_unique<Engine>(options());
    Recorder events;
    engine->runtime().addEventListener("system", events.listener);
    engine->runtime().addEventListener("touch", events.listener);
    // The open press must end as cancelled before the suspend is reported. Each window event comes
    // twice to show that a repeat reports nothing more.
    pushButton(SDL_MOUSEBUTTONDOWN, 200, 200);
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    sdl().pumpEvents();
    EXPECT_EQ(events.seen, (std::vector<std::string>{"touch:began", "touch:cancelled", "system:applicationSuspend",
                                                     "system:applicationResume"}));
}

TEST_F(SdlBackendTest, AResizedWindowResizesTheScreen) {
    engine = std::make_unique<Engine>(options());
    Recorder events;
    engine->runtime().addEventListener("resize", events.listener);
    // SDL queues the size change itself; pumpEvents() carries it to the screen and the resize
    // listener.
    SDL_SetWindowSize(SDL_GetWindowFromID(firstWindowId()), 640, 960);
    sdl().pumpEvents();
    EXPECT_EQ(engine->screen().pixelWidth(), 640);
    EXPECT_EQ(engine->screen().pixelHeight(), 960);
    EXPECT_EQ(events.seen, std::vector<std::string>{"resize"});
    const std::uint64_t before = engine->backend().framesDrawn();
    engine->loop().step();
    EXPECT_EQ(engine->backend().framesDrawn(), before + 1);
    EXPECT_TRUE(sdl().lastFrame().everything);
    EXPECT_EQ(sdl().lastFrame().rects, (std::vector<PixelRect>{{0, 0, 640, 960}}));
}

TEST_F(SdlBackendTest, ClosingTheWindowExitsTheApplicationAndEndsRun) {
    engine = std::make_unique<Engine>(options());
    Recorder events;
    engine->runtime().addEventListener("system", events.listener);
    // What the exit's listeners write can wait on the disk: by then the window is gone from the screen.
    std::vector<bool> hiddenAtExit;
    // Reads the window flags during the exit event itself, because after run() returns the order
    // could no longer be told.
    const Function atExit = Function::fromVoid([&](const Values& args) {
        if (args.at(0).asTable()->get("type") == Value("applicationExit"))
            hiddenAtExit.push_back((SDL_GetWindowFlags(SDL_GetWindowFromID(firstWindowId())) & SDL_WINDOW_HIDDEN) != 0);
    });
    engine->runtime().addEventListener("system", atExit);
    EXPECT_EQ(SDL_GetWindowFlags(SDL_GetWindowFromID(firstWindowId())) & SDL_WINDOW_HIDDEN, 0u);
    // Set before run(), which reports it as applicationOpen right after applicationStart.
    engine->backend().setLaunchUrl("freecell://deal");
    // Both requests are queued before run() starts, so the loop ends by itself, and together they
    // must give a single applicationExit.
    pushWindow(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_EQ(engine->run(), 0);
    EXPECT_TRUE(engine->backend().quitRequested());
    EXPECT_EQ(events.seen,
              (std::vector<std::string>{"system:applicationStart", "system:applicationOpen:freecell://deal",
                                        "system:applicationExit"}));
    EXPECT_EQ(hiddenAtExit, std::vector<bool>{true});
}

TEST_F(SdlBackendTest, AListenerThatThrowsDoesNotStopTheWindow) {
    engine = std::make_unique<Engine>(options());
    std::vector<std::string> errors;
    engine->runtime().addEventListener("unhandledError", Function::fromValue([&](const Values& args) -> Value {
                                           errors.push_back(args.at(0).asTable()->get("errorMessage").asString());
                                           return true;
                                       }));
    // Subscribed before the recorder; its throw must not keep the recorder from seeing both key
    // events.
    engine->runtime().addEventListener("key", Function::fromVoid([](const Values&) { throw Error("key failed"); }));
    Recorder keys;
    engine->runtime().addEventListener("key", keys.listener);
    pushKey(SDL_KEYDOWN, SDLK_a);
    pushKey(SDL_KEYUP, SDLK_a);
    sdl().pumpEvents();
    EXPECT_EQ(keys.seen.size(), 2u);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("key failed"), std::string::npos);
}

}  // namespace
}  // namespace qk
