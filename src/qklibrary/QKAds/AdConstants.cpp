/*
 * Publishes the shared ad constants to code that reaches them through a module table, and defines
 * the hub signals as globals. Both happen inside the loader passed to `defineUnlessDefined`, so
 * registering the module alone defines no signal.
 */
#include "qklibrary/QKAds/AdConstants.hpp"

#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::AdConstants {

void load() {
    // Only these four names become globals. The interstitial-closed and more-games names are left
    // out and are reached through the module table or the C++ constants.
    for (const char* signal : {kQKAdsWillStartVideo, kQKAdsDidStopVideo, kQKAdsIncentivizedInterstitialLoaded,
                               kQKAdsIncentivizedInterstitialUnavailable}) {
        QKGlobals::defineSignal(signal);
    }
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        // Runs before the table is built, so whoever receives the module can already rely on the
        // signal globals.
        load();
        // Keys repeat the C++ names, but a value can differ from its key:
        // `kQKInterstitialClosedEvent` holds "closedInterstitial", so listeners must use the
        // value. The `tryNext` entries are numbers in milliseconds, 5000 being 5 seconds and 30000
        // being 30.
        return Value(Table::make({
            {"networkTypes", Value(Table::make({{"banner", networkTypes::banner},
                                                {"interstitial", networkTypes::interstitial},
                                                {"incentivizedInterstitial", networkTypes::incentivizedInterstitial},
                                                {"moreGames", networkTypes::moreGames},
                                                {"native", networkTypes::native}}))},
            {"nativeAdInfo", Value(Table::make({{"kAdTitle", nativeAdInfo::kAdTitle},
                                                {"kAdDescription", nativeAdInfo::kAdDescription},
                                                {"kAdRating", nativeAdInfo::kAdRating}}))},
            {"tryNext", Value(Table::make({{"interstitial", tryNext::interstitial},
                                           {"incentivizedInterstitial", tryNext::incentivizedInterstitial}}))},
            {"kQKAdsIncentivizedInterstitialType", kQKAdsIncentivizedInterstitialType},
            {"kQKInterstitialClosedEvent", kQKInterstitialClosedEvent},
            {"kQKAdsWillStartVideo", kQKAdsWillStartVideo},
            {"kQKAdsDidStopVideo", kQKAdsDidStopVideo},
            {"kQKAdsIncentivizedInterstitialLoaded", kQKAdsIncentivizedInterstitialLoaded},
            {"kQKAdsIncentivizedInterstitialUnavailable", kQKAdsIncentivizedInterstitialUnavailable},
            {"kMoreGamesClosedNotification", kMoreGamesClosedNotification},
            {"kMoreGamesOpenedNotification", kMoreGamesOpenedNotification},
            {"kDefaultBackfillPriority", kDefaultBackfillPriority},
        }));
    });
}

}  // namespace qk::AdConstants
