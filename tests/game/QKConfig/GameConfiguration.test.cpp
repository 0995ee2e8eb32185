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
    // The start-up requires these modules by name, so they have to be defined before main() runs.
    GameConfiguration::defineModules();
    EngineOptions options;
    options.dataDir = (qk::test::processTempDir("qk-game-config-tests") / "startup").string();
    // An empty data directory makes this a first run, whatever an earlier one left there.
    std::filesystem::remove_all(options.dataDir);
    Engine engine(options);
    // A stand-in for the game entry, so that the start-up runs to its hand-over.
    bool started = false;
    auto nothing = Value(Function::fromVoid([](const Values&) {}));
    QKRequire::ScopedModule gameMain(
        "GameMain", Value(Table::make({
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

TEST(GameConfiguration, AGameGetsAFreshCopyOfTheDefaultsWhateverItsMode) {
    const TablePtr defaults = Table::make({
        {"gameMode", "kGameModeClassic"},
        {"gameChronometer", Table::make({{"tick", 10}, {"initialTime", 0}})},
        {"highScoreCategory", "kHighScoreCategoryClassic"},
        {"bestMovesCategory", "kClassicBestMovesCategory"},
        {"bestTimeCategory", "kClassicBestTimeCategory"},
    });
    const struct {
        const char* label;
        Value mode;
    } cases[] = {
        {"no mode", Value()},
        {"the known mode", Value("kGameModeClassic")},
        {"the stored default mode, which is not a known mode", Value("kGameMode_Classic_FaceUp")},
        {"an unknown mode", Value("kGameModeVegas")},
        {"a mode that is not a name", Value(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const TablePtr config = GameConfiguration::make(c.mode);
        // Compared by content, the nested chronometer table included, since make() builds new
        // tables on each call.
        EXPECT_TRUE(deepEqual(Value(config), Value(defaults)));
    }

    // Changing one game's settings leaves the next game's alone.
    const TablePtr first = GameConfiguration::make("kGameModeClassic");
    // The nested table is changed as well as the top level: a shallow copy would carry the tick of
    // 1000 into the next game.
    first->get("gameChronometer").asTable()->set("tick", 1000);
    first->set("gameMode", "changed");
    EXPECT_TRUE(deepEqual(Value(GameConfiguration::make("kGameModeClassic")), Value(defaults)));
    EXPECT_TRUE(deepEqual(Value(GameConfiguration::make()), Value(defaults)));
}

TEST(GameConfiguration, TheKnownModeSetsEverythingButTheChronometer) {
    const Value classic = GameConfiguration::knownModes()->get("kGameModeClassic");
    ASSERT_TRUE(classic.isTable());
    // The mode has no chronometer entry, so the tick of 10 in a made configuration has to come
    // from elsewhere.
    EXPECT_TRUE(classic["gameChronometer"].isNil());
    EXPECT_EQ(classic["gameMode"], Value("kGameModeClassic"));
    EXPECT_EQ(classic["highScoreCategory"], Value("kHighScoreCategoryClassic"));
    EXPECT_EQ(classic["bestMovesCategory"], Value("kClassicBestMovesCategory"));
    EXPECT_EQ(classic["bestTimeCategory"], Value("kClassicBestTimeCategory"));
    // With a single known mode, "kGameMode_Classic_FaceUp" and "kGameModeVegas" both count as
    // unknown in the test above.
    EXPECT_EQ(GameConfiguration::knownModes()->size(), 1u);
}

}  // namespace
}  // namespace qk::game
