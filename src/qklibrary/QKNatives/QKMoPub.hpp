#pragma once

// The MoPub network ("mopub") over the plug-in "QKNMoPub": banners, one interstitial slot and
// rewarded videos, with ids per device class (`phone...` or `tablet...` by the `tablet` flag).
//
// Set-up raises "QKAds :: Error :: QKMoPub requires at least one bannerId or one interstitialId" when
// none of `phoneBannerId`, `phoneInterstitialId`, `tabletBannerId`, `tabletInterstitialId` is given,
// also without the plug-in. With the plug-in and the class's interstitial id, `init` (interstitial id,
// `appstoreID` of `configQK`, rewarded id) is called; without an interstitial id it is not. Then the
// video signals, `setAutorefresh`, the banner, interstitial and rewarded loaded callbacks and the
// rewarded closed callback. Interstitials are requested only with the class's interstitial id,
// rewarded videos only with its rewarded id (`phoneIncentivizedInterstitialId`,
// `tabletIncentivizedInterstitialId`); otherwise the prepare answers (false) at once. No rewarded
// click, no auto-cache.
//
// Banners (BannerAdapter.hpp): 320 x 50 on phones, 728 x 90 on tablets; asked only with the device
// class's banner id, also when no interstitial id set the plug-in up: `showBanner` (x, y, banner id,
// phone flag).

#include <string>

namespace qk::QKMoPub {

inline constexpr const char* kModuleName = "QKNatives.QKMoPub";
inline constexpr const char* kPluginName = "QKNMoPub";

void defineModule(const std::string& libPath);

}  // namespace qk::QKMoPub
