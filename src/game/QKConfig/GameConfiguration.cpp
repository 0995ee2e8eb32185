/*
 * Builds the settings table of one game and registers the configuration modules by name. A game's
 * settings start from fresh defaults, over which the entries of a known mode are laid, so a mode
 * need only name what differs. The library tables are registered as maker functions that do not
 * run yet, so a value that depends on run-time state is read when its module is required.
 */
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

// The maker is moved into the stored lambda, so it lives as long as the registration. The name is
// the part after the path: "QKFBConfig" is registered as "QKConfig.QKFBConfig".
void defineTable(const char* name, std::function<TablePtr()> make) {
    QKRequire::define(std::string(kLibConfigPath) + name,
                      [make = std::move(make)](const std::string&) { return Value(make()); });
}

}  // namespace

TablePtr defaults() {
    return Table::make({
        {"gameMode", "kGameModeClassic"},
        // The game clock ticks every 10 ms from 0.
        {"gameChronometer", Table::make({{"tick", 10}, {"initialTime", 0}})},
        {"highScoreCategory", "kHighScoreCategoryClassic"},
        {"bestMovesCategory", "kClassicBestMovesCategory"},
        {"bestTimeCategory", "kClassicBestTimeCategory"},
    });
}

// The classic entry has no gameChronometer, so the default clock, tick 10 from 0, survives the
// overlay.
TablePtr knownModes() {
    return Table::make({
        {"kGameModeClassic", Table::make({
                                 {"gameMode", "kGameModeClassic"},
                                 {"highScoreCategory", "kHighScoreCategoryClassic"},
                                 {"bestMovesCategory", "kClassicBestMovesCategory"},
                                 {"bestTimeCategory", "kClassicBestTimeCategory"},
                             })},
    });
}

TablePtr make(const Value& mode) {
    TablePtr config = defaults();
    if (mode.isNil()) return config;
    const Value entries = knownModes()->get(mode);
    if (!entries.isTable()) return config;
    // The overlay replaces whole top-level values and does not merge nested tables: a mode that
    // gave gameChronometer as {tick = 20} would lose initialTime.
    for (const auto& [key, value] : entries.asTable()->entries())
        config->set(key, value.isTable() ? Value(value.asTable()->deepcopy()) : value);
    return config;
}

void defineModules() {
    QKConfig::defineModule();

    // The names here and the audio module below are the 13 of kLibraryConfigModules; the compiler
    // does not compare the two lists, so a new module goes into both.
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
    // Registered without defineTable because load answers a Value, not a TablePtr. The sound
    // constants become globals only once this module is loaded.
    QKRequire::define(std::string(kLibConfigPath) + QKAudioConfig::kModuleName,
                      [](const std::string&) { return QKAudioConfig::load(); });

    EmittersConfig::defineModule();
    SaveGameConfigsManager::defineModule();
    AnalyticsManager::defineModule();
}

}  // namespace qk::game::GameConfiguration
