#pragma once

// The AdColony network ("adcolony") over the plug-in "QKNAdcolony": interstitials and rewarded videos.
//
// Set-up: `init` (custom id, `appId`, `interstitialZoneID`, `rewardedZoneID`), the custom id being
// "version:%s,store:%s" filled with the build's version and the current store; then the video
// signals and the loaded callbacks. No parameter is checked.
//
// The adapter sends the plug-in no cache request: a prepare is answered after 0 ms, an interstitial
// with what `hasInterstitialReady` answers then, a rewarded video always with success (the plug-in
// decides at show time). Only the interstitial's close is registered, no clicks. Offers the auto-cache.

#include <string>

namespace qk::QKAdcolony {

inline constexpr const char* kModuleName = "QKNatives.QKAdcolony";
inline constexpr const char* kPluginName = "QKNAdcolony";

void defineModule(const std::string& libPath);

}  // namespace qk::QKAdcolony
