/*
 * Builds engines, on the headless backend unless a test picks another, and checks what must hold
 * while one lives and after it is gone. An engine's constructor registers it and its services as
 * the current ones and its destructor clears them, so a test holds its engine in a local variable
 * or an inner block and looks again after the block. Time moves through loop().runFor, which takes
 * milliseconds. No test may leave an engine behind, since a second one is refused with an Error.
 */
#include "platform/Engine.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Error.hpp"
#include "platform/backend/Backend.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/Http.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/SystemInfo.hpp"
#include "platform/tween/Transitions.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

// Only the data directory is set; the backend stays at its default, which the first test sees as
// "headless".
EngineOptions testOptions() {
    EngineOptions o;
    o.dataDir = qk::test::processTempDir("qk-engine-test").string();
    return o;
}

TEST(Engine, OneAtATimeAndReachableWhileItLives) {
    EXPECT_FALSE(Engine::exists());
    EXPECT_THROW(Engine::current(), Error);
    {
        Engine engine(testOptions());
        EXPECT_TRUE(Engine::exists());
        EXPECT_EQ(&Engine::current(), &engine);
        EXPECT_EQ(Stage::current(), &engine.stage());
        EXPECT_EQ(engine.backend().name(), "headless");
        // The constructor throws, so no destructor runs for this object; it must fail without
        // having replaced or cleared the current engine.
        EXPECT_THROW(Engine second(testOptions()), Error);
        EXPECT_EQ(&Engine::current(), &engine);  // the failed one changed nothing
    }
    EXPECT_FALSE(Engine::exists());
    EXPECT_EQ(Stage::current(), nullptr);
    Engine again(testOptions());
    EXPECT_EQ(&Engine::current(), &again);
}

TEST(Engine, ABadWindowSizeIsRefused) {
    EngineOptions o = testOptions();
    o.windowWidth = 0;
    EXPECT_THROW(Engine engine(o), Error);
    EXPECT_FALSE(Engine::exists());
}

TEST(Engine, FramesReachTheRuntimeAndErrorsBecomeEvents) {
    Engine engine(testOptions());
    int frames = 0;
    std::string error;
    engine.runtime().addEventListener("enterFrame", Function::fromVoid([&](const Values&) {
                                          // Fifty milliseconds give three frames, so throwing in
                                          // the second leaves one more to prove that the loop goes
                                          // on after an error.
                                          if (++frames == 2) throw Error("frame two failed");
                                      }));
    engine.runtime().addEventListener("unhandledError", Function::fromValue([&](const Values& args) -> Value {
                                          error = args.at(0).asTable()->get("errorMessage").asString();
                                          return true;
                                      }));
    engine.loop().runFor(50);
    EXPECT_EQ(frames, 3);
    EXPECT_NE(error.find("frame two failed"), std::string::npos);
}

TEST(Engine, ObjectsMadeWithoutAParentGoToItsStage) {
    Engine engine(testOptions());
    auto rect = display::newRect(10, 10, 5, 5);
    EXPECT_EQ(rect->stage(), &engine.stage());
    EXPECT_EQ(rect->parent(), &engine.stage());
    // The newest object is on top of what the services put on the stage.
    EXPECT_EQ(engine.stage().child(engine.stage().numChildren()).get(), rect.get());
}

TEST(Engine, PlayingSpritesMoveOnWithTheLoop) {
    Engine engine(testOptions());
    ImageSheetOptions o;
    // Four frames of 10 by 10 at x = 0, 10, 20 and 30 fill the 40 by 10 bitmap exactly.
    for (int i = 0; i < 4; ++i) o.frames.push_back(SheetFrame::rect(i * 10, 0, 10, 10));
    auto sheet = std::make_shared<ImageSheet>(std::make_shared<Bitmap>(40, 10), o, "strip.png");
    auto sequence = Table::make({{"name", "walk"}, {"start", 1}, {"count", 4}, {"time", 400}});
    auto sprite = display::newSprite(nullptr, sheet, Value(sequence));
    sprite->play();
    engine.loop().runFor(250);
    // 400 ms over 4 frames is 100 ms each, so 250 ms is two full steps from frame 1 and ends
    // halfway through frame 3.
    EXPECT_EQ(sprite->frame(), 3);
}

TEST(Engine, ServicesAreReachableWhileItLives) {
    {
        Engine engine(testOptions());
        EXPECT_EQ(Native::current(), &engine.native());
        EXPECT_EQ(Transitions::current(), &engine.transitions());
        EXPECT_EQ(SceneManager::current(), &engine.scenes());
        EXPECT_EQ(Audio::current(), &engine.audio());
        EXPECT_EQ(Http::current(), &engine.http());
        EXPECT_EQ(Plugins::current(), &engine.plugins());
        EXPECT_EQ(SystemInfo::current(), &engine.systemInfo());
        EXPECT_TRUE(engine.plugins().has("plugin.appodeal"));
    }
    // Each pointer must be null again, or later code would reach a service of a destroyed engine.
    EXPECT_EQ(Native::current(), nullptr);
    EXPECT_EQ(Transitions::current(), nullptr);
    EXPECT_EQ(SceneManager::current(), nullptr);
    EXPECT_EQ(Audio::current(), nullptr);
    EXPECT_EQ(Http::current(), nullptr);
    EXPECT_EQ(Plugins::current(), nullptr);
    EXPECT_EQ(SystemInfo::current(), nullptr);
}

TEST(Engine, NoWindowMeansAClearError) {
    // The window backend on a video driver that does not exist must fail with a message, not crash.
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EngineOptions o = testOptions();
    o.backend = BackendKind::Sdl;
    try {
        Engine engine(o);
        ADD_FAILURE() << "an engine was made without a video driver";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot open a window"), std::string::npos) << e.what();
    }
    // A throwing constructor gets no destructor call, so whatever it had registered by then must
    // be undone on the way out.
    EXPECT_FALSE(Engine::exists());
    EXPECT_EQ(Stage::current(), nullptr);
    // The environment belongs to the whole process, so later tests get a driver name that SDL can
    // use without a screen.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace qk
