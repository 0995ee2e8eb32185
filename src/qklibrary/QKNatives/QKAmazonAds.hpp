#pragma once

// The Amazon network ("amazon") over the plug-in "QKNAmazonAds": banners.
//
// Set-up answers false without the plug-in; with it, it raises "QKAds :: Error :: QKAmazonAds
// requires appId" without `appId`, then calls `init` (appId), `setAutorefresh` (`autorefresh`, default
// false) and registers the banner loaded callback.
//
// Banners (BannerAdapter.hpp): 320 x 50 on phones; on tablets 600 x 90 for `tabletBannerSize`
// "smallBanner" (the default), else 728 x 90. The plug-in takes content points, unconverted:
// `showBanner` (x, y, phone flag, `tabletBannerSize`).

#include <string>

namespace qk::QKAmazonAds {

inline constexpr const char* kModuleName = "QKNatives.QKAmazonAds";
inline constexpr const char* kPluginName = "QKNAmazonAds";

void defineModule(const std::string& libPath);

}  // namespace qk::QKAmazonAds
