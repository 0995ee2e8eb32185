/*
 * Feeds the game's configuration modules to the library services that use them and checks what the
 * services make of the values. The tests require a module by name or load a service, then ask for
 * a result such as a default setting, a merged tag table, a due prompt, a sort order or a locale.
 * A key or module name that no longer matches what a service looks up therefore shows here as a
 * wrong answer.
 */
#include "game/QKConfig/LibraryConfigs.hpp"

#include <gtest/gtest.h>

#include "game/GameConfigTestSupport.hpp"
#include "game/QKConfig/GameConfiguration.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKHighScoresManager.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRating.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTagsManager.hpp"
#include "qklibrary/QKVersion.hpp"

namespace qk::game {
namespace {

using LibraryConfigsTest = testing_support::GameConfigTest;

// Puts the prefix on, so config("QKAdsConfig") requires "QKConfig.QKAdsConfig".
Value config(const std::string& name) { return QKRequire::globalRequire("QKConfig." + name); }

TEST_F(LibraryConfigsTest, EveryConfigurationModuleLoadsByItsName) {
    QKRequire::load();
    // Goes over the game's own list, so a module added there is checked without a change here.
    for (const char* name : GameConfiguration::kLibraryConfigModules) EXPECT_TRUE(config(name).isTable()) << name;
    EXPECT_TRUE(QKRequire::globalRequire("Configs.EmittersConfig").isTable());
}

TEST_F(LibraryConfigsTest, TheLoadingConfigurationHoldsNothingTheStartUpRefuses) {
    const Value loading = config("QKLoadingConfig");
    ASSERT_TRUE(loading.isTable());
    EXPECT_TRUE(loading["loadingTime"].isNil());
    EXPECT_TRUE(loading["callback"].isNil());
}

TEST_F(LibraryConfigsTest, TheSettingsStoreAnswersTheDefaultsBeforeAnythingIsWritten) {
    EXPECT_EQ(QKSettingsFile::read("kSelectedTableIndex"), Value(1));
    EXPECT_EQ(QKSettingsFile::read("kSelectedCardBackIndex"), Value(1));
    // GameConfiguration does not know this mode; a game made from it gets the default settings.
    EXPECT_EQ(QKSettingsFile::read("kCurrentGameMode"), Value("kGameMode_Classic_FaceUp"));
    QKSettingsFile::write("kSelectedTableIndex", 4);
    EXPECT_EQ(QKSettingsFile::read("kSelectedTableIndex"), Value(4));
}

TEST_F(LibraryConfigsTest, TheTagsManagerMergesTheDefaultFilesOfTheResources) {
    QKTagsManager::load();
    const TablePtr ads = QKTagsManager::getTable("adsURL");
    ASSERT_TRUE(ads);
    // Required after load(), because its URLs are compared with the merged tags.
    const Value adsConfig = config("QKAdsConfig");
    EXPECT_EQ(adsConfig["urliOS"], ads->get("ios"));
    EXPECT_EQ(adsConfig["urlAndroid"], ads->get("android"));
    EXPECT_EQ(adsConfig["urlAmazon"], ads->get("amazon"));
    EXPECT_TRUE(adsConfig["urlMicrosoft"].isNil());
    // Without this check, two nil values would satisfy the comparison with the "ios" tag.
    EXPECT_TRUE(adsConfig["urliOS"].isString());
}

TEST_F(LibraryConfigsTest, TheDataVersionServiceReachesVersionOne) {
    QKVersion::load();
    // A false from init() does not mean that no version was set: 1 is read right after it.
    EXPECT_FALSE(QKVersion::init());
    EXPECT_EQ(QKVersion::getVersion(), Value(1));
}

TEST_F(LibraryConfigsTest, TheRatingSchedulerAcceptsItsConfiguration) {
    QKModules::defineModules("qklibrary.");
    try {
        QKRating::load();
    } catch (const std::exception& e) {
        // Turns an exception into a failure with its text, and the test still goes on to the two
        // log calls.
        ADD_FAILURE() << e.what();
    }
    // The prompt is due only when the last value logged for "wins" is 0.
    EXPECT_FALSE(QKRating::logEvent("wins", 1).has_value());
    // A due prompt answers the name of the event, and one that is not due answers an empty
    // optional.
    EXPECT_EQ(QKRating::logEvent("wins", 0), std::optional<std::string>("wins"));
}

TEST_F(LibraryConfigsTest, TheHighScoresManagerSortsEachCategoryAsConfigured) {
    auto manager = QKHighScoresManager::new_(config("QKHighScoresManagerConfig").asTable());
    struct Case {
        const char* category;
        const char* sort;
    };
    // Scores sort from high to low, moves and times from low to high, as fewer of those is the
    // better result.
    for (const Case& c :
         {Case{"kHighScoreCategoryClassic", "kSortDescending"}, Case{"kClassicBestMovesCategory", "kSortAscending"},
          Case{"kClassicBestTimeCategory", "kSortAscending"}}) {
        const TablePtr category = manager->getConfigForCategory(c.category);
        ASSERT_TRUE(category) << c.category;
        EXPECT_EQ(category->get("sort"), Value(c.sort)) << c.category;
        EXPECT_EQ(category->get("size"), Value(10)) << c.category;
    }
}

TEST_F(LibraryConfigsTest, TheNotificationIconColourIsTheGamesGreenWithAnAlphaOf255) {
    const Value colour = config("QKLocalNotificationsConfig")["BasicLocalNotification"]["iconColor"];
    ASSERT_TRUE(colour.isTable());
    ASSERT_EQ(colour.asTable()->length(), 4);
    const double expected[] = {88.0 / 255, 205.0 / 255, 17.0 / 255, 255};
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        // The colour table counts from 1 and the C++ array from 0, hence i - 1.
        EXPECT_EQ(colour[i], Value(expected[i - 1]));
    }
}

TEST_F(LibraryConfigsTest, EnglishIsTheOnlyLocale) {
    QKI18n::load();
    EXPECT_EQ(QKI18n::getLocale(), "en");
    // An empty answer passes as well as "en": value_or() turns it into the fallback.
    EXPECT_EQ(QKI18n::getNearestSupportedLocale(std::string("fr"), std::string("en")).value_or("en"), "en");
}

}  // namespace
}  // namespace qk::game
