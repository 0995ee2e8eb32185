/*
 * Builds the configuration tables of the library components, one function for each component. A
 * call makes a new table from literals and the build's account constants, so changing a returned
 * table does not affect the next one. Only the ads maker depends on run-time state, as it reads a
 * remote table at the moment of the call. The makers share nothing they change and can run in any
 * order.
 */
#include "game/QKConfig/LibraryConfigs.hpp"

#include "game/QKConfig/BuildAccounts.hpp"
#include "qklibrary/QKTagsManager.hpp"

namespace qk::game::LibraryConfigs {

TablePtr makeLoadingConfig() { return Table::make(); }

TablePtr makeVersionConfig() { return Table::make({{"version", 1}, {"fixtures", Table::make()}}); }

TablePtr makeSettingsConfig() {
    return Table::make({
        {"kCurrentGameMode", "kGameMode_Classic_FaceUp"},
        {"kSelectedTableIndex", 1},
        {"kSelectedCardBackIndex", 1},
        {"kCurrentTable", 1},
        {"kCurrentCardBack", 1},
    });
}

// The ids vary with the store build through BuildAccounts, while the file list is the same for
// each of them.
TablePtr makeTagsManagerConfig() {
    // The default files are merged in this order; they fix the keys and types of the remote tables.
    return Table::make({
        {"appleId", BuildAccounts::kTagManagerAppleId},
        {"googleId", BuildAccounts::kTagManagerGoogleId},
        {"amazonId", BuildAccounts::kTagManagerAmazonId},
        {"fileList", Table::list({"DefaultTagsData/GTMData.json", "DefaultTagsData/AdsUrl.json",
                                  "DefaultTagsData/GTMMoreGames.json"})},
    });
}

TablePtr makeAnalyticsConfig() { return Table::make(); }

// The locales are a set keyed by language code, so another language is added as a further key with
// the value true, not as a list item.
TablePtr makeI18nConfig() { return Table::make({{"supportedLocales", Table::make({{"en", true}})}}); }

TablePtr makeRatingConfig() {
    // No days or uses condition: only the custom event "wins" makes the prompt due.
    return Table::make({
        {"title", "Rate Corvenna"},
        {"message", "If you enjoy playing Corvenna please support us by taking a minute to rate it. Thanks!"},
        {"rateButton", "Lets do it!"},
        {"rateLaterButton", "Not now."},
        {"rateCancelButton", "No, thanks."},
        {"customEvents", Table::make({{"wins", Table::list({0})}})},
    });
}

// The keys must equal the category names that GameConfiguration puts into a game's settings; a
// category renamed in only one place would find no sort order here. Scores sort descending because
// more is better, moves and times ascending: 90 moves rank before 120.
TablePtr makeHighScoresManagerConfig() {
    return Table::make({{"categories", Table::make({
                                           {"kHighScoreCategoryClassic", Table::make({{"sort", "kSortDescending"}})},
                                           {"kClassicBestMovesCategory", Table::make({{"sort", "kSortAscending"}})},
                                           {"kClassicBestTimeCategory", Table::make({{"sort", "kSortAscending"}})},
                                       })}});
}

// The shareScore description is a format string, so its placeholders must keep their order and
// types: score 350 and time "02:15" give "Score: 350 Time: 02:15". A literal percent sign added to
// it would have to be doubled.
TablePtr makeFBConfig() {
    constexpr const char* caption = "Free Game for iPhone, iPad and Android";
    return Table::make({
        {"appId", BuildAccounts::kSocialAppId},
        {"permission", Table::list({"publish_stream", "user_likes", "friends_likes"})},
        {"shareInfo", Table::make({
                          {"name", "Corvenna"},
                          {"caption", caption},
                          {"link", BuildAccounts::kShareLink},
                          {"description",
                           "I am playing Corvenna! Come and give it a try! Available for FREE on the App Store "
                           "and on Google Play."},
                      })},
        // The score and the time text fill the two placeholders.
        {"shareScore", Table::make({
                           {"name", "Corvenna"},
                           {"caption", caption},
                           {"link", BuildAccounts::kShareLink},
                           {"description",
                            "I just got a new record on Corvenna!\nScore: %d Time: %s\nPlay Corvenna, available "
                            "for FREE on the App Store and on Google Play."},
                       })},
    });
}

TablePtr makeMoreGamesConfig() { return Table::make({{"url", BuildAccounts::kMoreGamesUrl}}); }

// The colour parts are written as 88.0 / 255 to force floating-point division, about 0.345; 88 /
// 255 would be integer division and give 0. Green comes to about 0.804 and blue to about 0.067.
TablePtr makeLocalNotificationsConfig() {
    // The template goes to the platform's scheduler whole; its icon colour gives red, green and blue
    // as fractions of 255 and the alpha as 255 itself.
    return Table::make(
        {{"BasicLocalNotification", Table::make({
                                        {"alert", "Don't you wanna play FreeCell?"},
                                        {"badge", 0},
                                        {"sound", "default"},
                                        {"iconColor", Table::list({88.0 / 255, 205.0 / 255, 17.0 / 255, 255})},
                                    })}});
}

// The result is a snapshot: an address changed in the remote table later does not reach a table
// already made. When the remote table is missing, each field is nil instead of the call failing.
TablePtr makeAdsConfig() {
    TablePtr urls = QKTagsManager::getTable("adsURL");
    // Capturing urls by reference is sound only because the lambda is used before the function
    // returns.
    auto field = [&urls](const char* key) { return urls ? urls->get(key) : Value(); };
    // No address for the Microsoft store: `urlMicrosoft` stays unset.
    return Table::make({{"urliOS", field("ios")}, {"urlAndroid", field("android")}, {"urlAmazon", field("amazon")}});
}

}  // namespace qk::game::LibraryConfigs
