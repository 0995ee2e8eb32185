/*
 * Checks what the game's root configuration leaves in the library's globals: the general
 * configuration, the require table and the store flags. The test bodies load nothing before they
 * read these, so the fixture has to have done it.
 */
#include "game/QKConfig/QKConfig.hpp"

#include <gtest/gtest.h>

#include "game/GameConfigTestSupport.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

using QKConfigTest = testing_support::GameConfigTest;

TEST_F(QKConfigTest, LoadingTheRootModuleSetsTheThreeGlobals) {
    ASSERT_TRUE(QKGlobals::configQK());
    EXPECT_TRUE(QKGlobals::debug());
    EXPECT_FALSE(QKGlobals::debugTools());
    EXPECT_EQ(QKGlobals::libPath(), "qklibrary.");
    EXPECT_EQ(QKGlobals::libConfigPath(), "QKConfig.");
    EXPECT_EQ(QKGlobals::libAssetsFolder(), "qklibrary/QKAssets/");
    EXPECT_EQ(QKGlobals::libFolder(), "qklibrary/");

    ASSERT_TRUE(QKGlobals::QKRequireConfig());
    EXPECT_EQ(QKGlobals::QKRequireConfig()->get("widget"), Value("qklibrary.widgetLibrary.widget"));

    // The module's value holds the same tables as the globals.
    const Value module = QKRequire::oldRequire(QKConfig::kModuleName);
    ASSERT_TRUE(module.isTable());
    // Compares the module's tables with the globals, so the two ways to reach the configuration
    // cannot drift apart.
    EXPECT_EQ(module["configQK"], Value(QKGlobals::configQK()));
    EXPECT_EQ(module["QKStore"], Value(QKGlobals::QKStore()));
}

TEST_F(QKConfigTest, TheStoreFlagsMakeThisAnAppleBuild) {
    EXPECT_EQ(QKConfigSelectorByStore::getCurrentStore(), std::optional<std::string>("apple"));
}

TEST_F(QKConfigTest, DebugFollowsTheRootConfigurationInEveryRun) {
    restart();
    // After restart() the flag has to come from the configuration again, not from a value left
    // over from the run before.
    EXPECT_TRUE(QKGlobals::debug());
}

}  // namespace
}  // namespace qk::game
