#pragma once

// The AdX network ("adx"): one instance per registry name, each over its own native module made by
// the factory plug-in "QKNAdXFactory" (whose `new` answers the name of a fresh native module, then
// taken from the plug-in registry). Without the factory ("Vantor Enterprise: QKNAdXFactory missing."
// at load) every instance has no plug-in. The entry "adx" and a further "adx-2" drive two
// independent banners and interstitials.
//
// Set-up of an instance raises "QKAds :: Error :: QKAdX requires at least a bannerId or an
// interstitialId" when both are missing, also without the plug-in; with the plug-in, `init`
// (bannerId, interstitialId), `setAutorefresh` (`autorefresh`, default false), the banner and
// interstitial loaded callbacks. Interstitials are requested only with an interstitial id. The
// interstitial registers close and click, the banner its clicked callback.
//
// Banners (BannerAdapter.hpp), asked only with a banner id: 320 x 50 ("phone") on phones; on tablets
// 480 x 60 for `tabletBannerSize` "smallBanner" (the default), else 728 x 90, named by
// `tabletBannerSize`; `showBanner` (x, y, size name). Each instance answers with its registry name.

#include <string>

namespace qk::QKAdX {

inline constexpr const char* kModuleName = "QKNatives.QKAdX";
inline constexpr const char* kFactoryName = "QKNAdXFactory";

void defineModule(const std::string& libPath);

}  // namespace qk::QKAdX
