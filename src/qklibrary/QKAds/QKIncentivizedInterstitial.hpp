#pragma once

// The rewarded ad type: a video the user chooses to watch for a reward.
//
// One network ordering under the configuration screen "IncentivizedScreen", one storage of ready ad
// objects grouped by network, filled by the networks' `available` callback, and one loader (the
// try-next walk: 30000 ms to the next network, 240000 ms per attempt) that keeps it filled. The hub
// hears `kQKAdsIncentivizedInterstitialLoaded` when an ad arrives in an empty storage and
// `kQKAdsIncentivizedInterstitialUnavailable` when a removal empties it (a refill follows after
// 0 ms). Before `setup` nothing is offered and show requests are refused without a callback.
//
// A shown video is on screen until its network's closed answer or the 60000 ms guard. Every timer
// here is exempt from cancel-all.

#include <functional>

#include "platform/Value.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::QKIncentivizedInterstitial {

inline constexpr const char* kModuleName = "QKAds.QKIncentivizedInterstitial";
inline constexpr const char* kScreen = "IncentivizedScreen";
inline constexpr const char* kDebugNetwork = "dummyIncentivizedInterstitial";
inline constexpr double kPrepareTimeLimit = 240000;
inline constexpr double kOnScreenGuard = 60000;

void load();

// The callback gets whether the user watched to the end.
void showIncentivizedInterstitial(std::function<void(bool watched)> callback);
bool hasOfferAvailable();
bool isOnScreen();
void addNetwork(const Value& entry);
void setConfiguration(const Value& config);
void setDebugMode(bool flag);
void setup();

void defineModule(const std::string& libPath);

}  // namespace qk::QKIncentivizedInterstitial
