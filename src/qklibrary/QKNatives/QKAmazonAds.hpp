#pragma once

// The Amazon network ("amazon") over the plug-in "QKNAmazonAds": banners.
//
// Set-up answers false without the plug-in; with it, it raises "QKAds :: Error :: QKAmazonAds
// requires appId" without `appId`, then calls `init` (appId), `setAutorefresh` (`autorefresh`, default
// false) and registers the banner loaded callback.

#include <string>

namespace qk::QKAmazonAds {

inline constexpr const char* kModuleName = "QKNatives.QKAmazonAds";
inline constexpr const char* kPluginName = "QKNAmazonAds";

void defineModule(const std::string& libPath);

}  // namespace qk::QKAmazonAds
