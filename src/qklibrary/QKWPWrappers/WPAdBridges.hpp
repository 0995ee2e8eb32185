#pragma once

// The ad bridges of the Windows Phone host: one table of operations per network, each call an event
// named prefix + "call" + operation and each callback the host event prefix + event word.
// - "QKWPWrappers.InMobiWrapper" ("WP8InMobi-"): init (appId);
// - "QKWPWrappers.SmaatoWrapper" ("WP8Smaato-"): init (publisherId, bannerId, interstitialId), the
//   two ids sent as numbers; no interstitial-clicked or banner-clicked callbacks;
// - "QKWPWrappers.VmaxWrapper" ("WP8Vmax-"): init (bannerId, interstitialId);
// - "QKWPWrappers.AdxFactoryWrapper": `new` numbers an AdX instance n (from 1, per run), sends
//   "WP8AdxFactory-new" {instanceName = "WPAdx-n"}, makes the instance loadable under that name and
//   answers the name. The instance's events are "WPAdx-n-" + operation ("WPAdx-1-callInit"), its
//   interstitial-closed event "interstitialClosed".
// Every family operation: registerDidClickCallback, registerInterstitialClosedCallback,
// registerInterstitialClickedCallback, registerBannerLoadedCallback (the callback gets the event's
// `success`), registerBannerClickedCallback, registerInterstitialLoadedCallback (`success`),
// registerBlockInterface, hasInterstitialReady (the host's answer), init, setAutorefresh (enabled),
// showInterstitial, interstitialEnabled (enabled), cacheInterstitial, showBanner (x, y, onPhone),
// hideBanner.

#include <string>

#include "platform/Value.hpp"

namespace qk::WPAdBridges {

inline constexpr const char* kInMobiModule = "QKWPWrappers.InMobiWrapper";
inline constexpr const char* kSmaatoModule = "QKWPWrappers.SmaatoWrapper";
inline constexpr const char* kVmaxModule = "QKWPWrappers.VmaxWrapper";
inline constexpr const char* kAdxFactoryModule = "QKWPWrappers.AdxFactoryWrapper";

enum class Network { InMobi, Smaato, Vmax, Adx };

// The bridge table of a network; for AdX the instance of number n.
TablePtr makeBridge(Network network, int adxInstance = 0);
// `new` of the AdX factory: the instance's name.
std::string newAdxInstance();

// Registers the four names under libPath.
void defineModules(const std::string& libPath);

}  // namespace qk::WPAdBridges
