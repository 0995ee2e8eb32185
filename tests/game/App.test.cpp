// The program's start-up as app/main.cpp runs it, in the headless backend: the ad plug-in's desktop
// stand-in bound to `appodeal`, the game's modules, the library's start-up with the launch table, and
// the loop stepped by hand until the game scene is on screen.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/Constants.hpp"
#include "game/GameMain.hpp"
#include "game/GameModules.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "platform/Engine.hpp"
#include "platform/backend/Backend.hpp"
#include "platform/native/Native.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKMain.hpp"
#include "qklibrary/QKNotification.hpp"
#include "support/TempDir.hpp"

namespace qk::game {
namespace {

TEST(App, TheStartUpShowsTheLoadingContentAndThenEntersTheGameScene) {
    EngineOptions options;
    options.dataDir = (qk::test::processTempDir("qk-game-app-tests") / "startup").string();
    std::filesystem::remove_all(options.dataDir);
    Engine engine(options);
    engine.backend().setLaunchUrl("freecell://open");
    QKGlobals::set(GameMain::kAdPluginGlobal, engine.plugins().require("plugin.appodeal"));
    defineModules();
    ASSERT_TRUE(QKMain::main(Table::make({{"url", "freecell://open"}})));
    engine.run();

    // The loading content is up, the game entry not yet made.
    EXPECT_FALSE(QKMain::contentLoading().isNil());
    EXPECT_TRUE(QKMain::gameMain().isNil());
    EXPECT_EQ(engine.scenes().currentSceneName(), "");

    // Frame by frame, for at most a minute of app time (the remote configuration may wait for its
    // time-out), until the game scene shows.
    SceneManager& scenes = engine.scenes();
    for (int frame = 0; frame < 3600 && scenes.currentSceneName() != Constants::kGameScreenQuillFile; ++frame)
        engine.loop().step();
    ASSERT_EQ(scenes.currentSceneName(), Constants::kGameScreenQuillFile);
    EXPECT_TRUE(QKMain::contentLoading().isNil());
    EXPECT_FALSE(QKMain::gameMain().isNil());
    EXPECT_FALSE(engine.native().idleTimer());
    EXPECT_TRUE(scenes.purgeOnSceneChange());

    const auto scene = std::dynamic_pointer_cast<ScreenGame>(scenes.currentScene());
    ASSERT_TRUE(scene);
    ASSERT_TRUE(scene->game());
    EXPECT_EQ(scene->game()->group()->parent(), scene->view().get());
    EXPECT_EQ(QKNotification::shared()->listenerCount("kRestartGame"), 1u);
    EXPECT_EQ(QKBackKeyListeners::getSharedInstance()->stack().back(), QKBackKeyListeners::exitConfirmation());

    // The app's suspend reaches the scene, through the start-up's forwarding to the entry and the
    // scene's own "system" listener.
    int pauses = 0;
    const Function counter = Function::fromVoid([&pauses](const Values&) { ++pauses; });
    QKNotification::shared()->register_("kPauseGame", counter);
    engine.runtime().dispatchSystemEvent("applicationSuspend");
    EXPECT_EQ(pauses, 1);
    engine.runtime().dispatchSystemEvent("applicationResume");
    QKNotification::shared()->deregister("kPauseGame", counter);
}

}  // namespace
}  // namespace qk::game
