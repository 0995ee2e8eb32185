#pragma once

// The InMobi network ("inmobi") over the plug-in "QKNInMobi": banners and one interstitial slot.
//
// Set-up answers false without the plug-in; with it, it raises "QKAds :: Error :: QKInMobi requires
// appId" without `appId`, and "QKAds :: Error :: QKInMobi received unknown bannerSize: <name> (tablet:
// <flag>, info.tabletBannerSize: <parameter>)" for a size name other than "phone" (phones),
// "smallBanner" (the tablets' default) and "largeBanner"; then `init` (appId), `setAutorefresh`, the
// banner and interstitial loaded callbacks. The interstitial registers close and click.
//
// Banners (BannerAdapter.hpp): 320 x 50 ("phone") on phones; on tablets "smallBanner" 468 x 60,
// "largeBanner" 728 x 90; `showBanner` (x, y, size name).

#include <string>

namespace qk::QKInMobi {

inline constexpr const char* kModuleName = "QKNatives.QKInMobi";
inline constexpr const char* kPluginName = "QKNInMobi";

void defineModule(const std::string& libPath);

}  // namespace qk::QKInMobi
