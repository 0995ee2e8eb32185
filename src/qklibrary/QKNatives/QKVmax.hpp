#pragma once

// The Vmax network ("vmax") over the plug-in "QKNVmax": banners and one interstitial slot. It
// offers no `isAvailable` (it answers false) and checks no parameter. Set-up with the plug-in:
// `init` (`bannerId`, `interstitialId`), `setAutorefresh`, the banner and interstitial loaded
// callbacks; only the interstitial's close is registered. Banners (BannerAdapter.hpp): 320 x 50 on
// every device; `showBanner` (x, y).

#include <string>

namespace qk::QKVmax {

inline constexpr const char* kModuleName = "QKNatives.QKVmax";
inline constexpr const char* kPluginName = "QKNVmax";

void defineModule(const std::string& libPath);

}  // namespace qk::QKVmax
