#pragma once

// The Smaato network ("smaato") over the plug-in "QKNSmaato": banners and one interstitial slot.
//
// Set-up raises "QKAds :: Error :: QKSmaato requires at least one bannerId or one interstitialId" as
// the MoPub adapter does, also without the plug-in; with it, `init` (publisher id, banner id,
// interstitial id) with the ids of the device class, `setAutorefresh`, the banner and interstitial
// loaded callbacks. The publisher id is the build setting "smaatoPublisherId". Interstitials are
// requested only with an interstitial id; only the interstitial's close is registered.
//
// Banners (BannerAdapter.hpp): 320 x 50 on phones, 728 x 90 on tablets; asked only with the device
// class's banner id: `showBanner` (x, y, phone flag).

#include <string>

namespace qk::QKSmaato {

inline constexpr const char* kModuleName = "QKNatives.QKSmaato";
inline constexpr const char* kPluginName = "QKNSmaato";

void defineModule(const std::string& libPath);

}  // namespace qk::QKSmaato
