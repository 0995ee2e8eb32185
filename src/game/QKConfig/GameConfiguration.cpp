#include "game/QKConfig/GameConfiguration.hpp"

#include <functional>
#include <string>

#include "game/Configs/EmittersConfig.hpp"
#include "game/Managers/AnalyticsManager.hpp"
#include "game/Managers/SaveGameConfigsManager.hpp"
#include "game/QKConfig/LibraryConfigs.hpp"
#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/QKConfig/QKConfig.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game::GameConfiguration {
namespace {

void defineTable(const char* name, std::function<TablePtr()> make) {
    QKRequire::define(std::string(kLibConfigPath) + name, [make = std::move(make)](const std::string&) {
        return Value(make());
    });
}

}  // namespace

void defineModules() {
    QKConfig::defineModule();

    defineTable("QKLoadingConfig", LibraryConfigs::makeLoadingConfig);
    defineTable("QKVersionConfig", LibraryConfigs::makeVersionConfig);
    defineTable("QKSettingsConfig", LibraryConfigs::makeSettingsConfig);
    defineTable("QKTagsManagerConfig", LibraryConfigs::makeTagsManagerConfig);
    defineTable("QKAnalyticsConfig", LibraryConfigs::makeAnalyticsConfig);
    defineTable("QKI18nConfig", LibraryConfigs::makeI18nConfig);
    defineTable("QKRatingConfig", LibraryConfigs::makeRatingConfig);
    defineTable("QKHighScoresManagerConfig", LibraryConfigs::makeHighScoresManagerConfig);
    defineTable("QKFBConfig", LibraryConfigs::makeFBConfig);
    defineTable("QKMoreGamesConfig", LibraryConfigs::makeMoreGamesConfig);
    defineTable("QKLocalNotificationsConfig", LibraryConfigs::makeLocalNotificationsConfig);
    // Its body runs once per run, so the addresses are those of the remote table when first required.
    defineTable("QKAdsConfig", LibraryConfigs::makeAdsConfig);
    QKRequire::define(std::string(kLibConfigPath) + QKAudioConfig::kModuleName,
                      [](const std::string&) { return QKAudioConfig::load(); });

    EmittersConfig::defineModule();
    SaveGameConfigsManager::defineModule();
    AnalyticsManager::defineModule();
}

}  // namespace qk::game::GameConfiguration
