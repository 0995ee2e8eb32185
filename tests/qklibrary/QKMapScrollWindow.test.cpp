// The scrollable map in the window backend (SDL's dummy video driver: a real window and software
// renderer in memory): dragged and flicked with the mouse, its bars fading once it rests.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Engine.hpp"
#include "platform/backend/SdlBackend.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKMapScroll.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

Uint32 firstWindowId() {
    for (Uint32 id = 1; id < 64; ++id)
        if (SDL_GetWindowFromID(id)) return id;
    return 0;
}

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = firstWindowId();
        e.motion.state = SDL_BUTTON_LMASK;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = firstWindowId();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

TEST(MapScrollWindow, AMapDraggedAndFlickedWithTheMouseGlidesAndItsBarsFade) {
    // Forced, not defaulted: a test must never open a window on the developer's desktop.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EngineOptions o;
    o.backend = BackendKind::Sdl;
    o.windowWidth = 320;  // content scale 1, no bars
    o.windowHeight = 480;
    o.dataDir = qk::test::processTempDir("qk-map-scroll-window").string();
    Engine engine(o);
    // What the window's own run loop does before each frame: the queued events become touches.
    const auto frame = [&engine] {
        dynamic_cast<SdlBackend&>(engine.backend()).pumpEvents();
        engine.loop().step();
    };

    auto map = std::make_shared<Group>();
    map->insert(std::make_shared<Rect>(3000, 1000));
    map->setPosition(160, 240);
    engine.stage().insert(map);
    auto scroll = QKMapScroll::addMapScrolling(
        map, Value(Table::make({{"xMin", 10}, {"xMax", 310}, {"yMin", 40}, {"yMax", 440}})), {}, {},
        Value(Table::make()));

    // A drag of 60 units to the left in three frames, released at once: a flick.
    pushMouse(SDL_MOUSEBUTTONDOWN, 200, 240);
    frame();
    for (int x : {180, 160, 140}) {
        pushMouse(SDL_MOUSEMOTION, x, 240);
        frame();
    }
    const double dragged = map->x();
    EXPECT_LT(dragged, 160 - 30) << "the drag moved the map with the mouse";
    pushMouse(SDL_MOUSEBUTTONUP, 140, 240);
    frame();
    EXPECT_TRUE(scroll->isGliding());
    engine.loop().runFor(500);
    EXPECT_FALSE(scroll->isGliding());
    EXPECT_LT(map->x(), dragged - 20) << "the flick glided on";
    EXPECT_DOUBLE_EQ(scroll->barGroup()->alpha(), 1) << "the bars show while the map moves";
    engine.loop().runFor(1200);
    EXPECT_DOUBLE_EQ(scroll->barGroup()->alpha(), 0) << "the bars faded once the map rested";
}

}  // namespace
}  // namespace qk
