#include "game/QKConfig/GameConfiguration.hpp"

#include <gtest/gtest.h>

#include "game/GameConfigTestSupport.hpp"
#include "platform/Engine.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKMain.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

TEST(GameConfiguration, TheStartUpRunsToTheGameEntryOnTheGamesConfiguration) {
    GameConfiguration::defineModules();
    EngineOptions options;
    options.dataDir = (qk::test::processTempDir("qk-game-config-tests") / "startup").string();
    std::filesystem::remove_all(options.dataDir);
    Engine engine(options);
    // A stand-in for the game entry, so that the start-up runs to its hand-over.
    bool started = false;
    auto nothing = Value(Function::fromVoid([](const Values&) {}));
    QKRequire::ScopedModule gameMain("GameMain", Value(Table::make({
        {"createInstance", nothing},
        {"start", Value(Function::fromVoid([&started](const Values&) { started = true; }))},
        {"applicationSuspend", nothing},
        {"applicationResume", nothing},
    })));
    ASSERT_TRUE(QKMain::main());
    EXPECT_EQ(QKGlobals::libConfigPath(), "QKConfig.");
    EXPECT_TRUE(QKRequire::isLoaded("QKConfig.QKLoadingConfig"));

    // The slow start-up work reads the data version's and the remote configuration's modules.
    engine.loop().runFor(1000);
    EXPECT_TRUE(QKRequire::isLoaded("QKConfig.QKVersionConfig"));
    EXPECT_TRUE(QKRequire::isLoaded("QKConfig.QKTagsManagerConfig"));
    EXPECT_TRUE(started);
}

}  // namespace
}  // namespace qk::game
