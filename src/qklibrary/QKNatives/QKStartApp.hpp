#pragma once

// The StartApp network ("startapp") over the plug-in "QKNStartApp": banners and one interstitial
// slot.
//
// Set-up answers false without the plug-in; with it, it raises "QKAds :: Error :: QKStartApp requires
// devId and appId" when either is missing, then `init` (devId, appId), `setAutorefresh`, the banner
// and interstitial loaded callbacks. The interstitial registers close and click.
//
// Banners (BannerAdapter.hpp): the size name of the device class (`phoneBannerSize`, default
// "smallPortrait"; `tabletBannerSize`, default "largePortrait"): "smallLandscape" 480 x 50,
// "largePortrait" 768 x 90, "largeLandscape" 1024 x 90, any other 320 x 50; `showBanner` (x, y, name).

#include <string>

namespace qk::QKStartApp {

inline constexpr const char* kModuleName = "QKNatives.QKStartApp";
inline constexpr const char* kPluginName = "QKNStartApp";

void defineModule(const std::string& libPath);

}  // namespace qk::QKStartApp
