#pragma once

// The Supersonic network ("supersonic") over the outside plug-in "plugin.supersonic", loaded
// silently: a missing plug-in prints nothing.
//
// Set-up needs the advertising id of the device (`getAdvertisingId` of the native information);
// without one "QKAds :: Warning :: Failed to get Advertising Id - Skipping Supersonic Init" is printed
// and `init` answers false (a later call tries again). With one: `init` (advertising id, `appKey`),
// the video signals, the interstitial loaded, rewarded loaded and closed callbacks, and the
// availability callback when the plug-in offers it.
//
// Interstitials: one slot, `cacheInterstitial` (screen). Rewarded videos follow the plug-in's
// availability: the object is held from the first report of a ready video until the plug-in reports
// it gone; a show does not let go of it. A prepare without a held object asks
// `hasIncentivizedInterstitialReady` after 0 ms and treats the answer as a loaded report.

#include <string>

namespace qk::QKSupersonic {

inline constexpr const char* kModuleName = "QKNatives.QKSupersonic";
inline constexpr const char* kPluginName = "plugin.supersonic";

void defineModule(const std::string& libPath);

}  // namespace qk::QKSupersonic
