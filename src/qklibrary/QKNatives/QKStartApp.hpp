#pragma once

// The StartApp network ("startapp") over the plug-in "QKNStartApp": banners and one interstitial
// slot.
//
// Set-up answers false without the plug-in; with it, it raises "QKAds :: Error :: QKStartApp requires
// devId and appId" when either is missing, then `init` (devId, appId), `setAutorefresh`, the banner
// and interstitial loaded callbacks. The interstitial registers close and click.

#include <string>

namespace qk::QKStartApp {

inline constexpr const char* kModuleName = "QKNatives.QKStartApp";
inline constexpr const char* kPluginName = "QKNStartApp";

void defineModule(const std::string& libPath);

}  // namespace qk::QKStartApp
