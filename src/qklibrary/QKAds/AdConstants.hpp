#pragma once

// The vocabulary every ad type and network module of the ad mediation shares: ad type names, the
// keys of a native ad's information, the default try-next times, the mediation's hub signals and the
// default backfill priority. The sound module pauses its channels between the two video signals.

#include <string>

namespace qk::AdConstants {

namespace networkTypes {
inline constexpr const char* banner = "banner";
inline constexpr const char* interstitial = "interstitial";
inline constexpr const char* incentivizedInterstitial = "incentivizedInterstitial";
inline constexpr const char* moreGames = "moreGames";
inline constexpr const char* native = "native";
}  // namespace networkTypes

namespace nativeAdInfo {
inline constexpr const char* kAdTitle = "kAdTitle";
inline constexpr const char* kAdDescription = "kAdDescription";
inline constexpr const char* kAdRating = "kAdRating";
}  // namespace nativeAdInfo

// Default try-next delays, ms.
namespace tryNext {
inline constexpr double interstitial = 5000;
inline constexpr double incentivizedInterstitial = 30000;
}  // namespace tryNext

inline constexpr const char* kQKAdsIncentivizedInterstitialType = "kQKAdsIncentivizedInterstitialType";
inline constexpr const char* kQKInterstitialClosedEvent = "closedInterstitial";
inline constexpr const char* kQKAdsWillStartVideo = "kQKAdsWillStartVideo";
inline constexpr const char* kQKAdsDidStopVideo = "kQKAdsDidStopVideo";
inline constexpr const char* kQKAdsIncentivizedInterstitialLoaded = "kQKAdsIncentivizedInterstitialLoaded";
inline constexpr const char* kQKAdsIncentivizedInterstitialUnavailable = "kQKAdsIncentivizedInterstitialUnavailable";
inline constexpr const char* kMoreGamesClosedNotification = "kMoreGamesClosedNotification";
inline constexpr const char* kMoreGamesOpenedNotification = "kMoreGamesOpenedNotification";
inline constexpr double kDefaultBackfillPriority = 1000;

// Loading the module: sets the globals kQKAdsWillStartVideo, kQKAdsDidStopVideo,
// kQKAdsIncentivizedInterstitialLoaded and kQKAdsIncentivizedInterstitialUnavailable to their names.
void load();

inline constexpr const char* kModuleName = "QKAds.AdConstants";
// Registers the module under libPath .. "QKAds.AdConstants" unless the name has a definition: the
// constant table {networkTypes, nativeAdInfo, tryNext, kQKAds..., kDefaultBackfillPriority}, made
// when it loads, which also runs `load`.
void defineModule(const std::string& libPath);

}  // namespace qk::AdConstants
