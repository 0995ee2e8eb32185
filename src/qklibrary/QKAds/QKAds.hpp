#pragma once

// The one module through which the app uses the ad mediation (module "QKAds.QKAds").
//
// `init` fetches the ads information document of the current store (address from the game's
// QKAdsConfig: `urliOS`, `urlAndroid`, `urlAmazon`, `urlMicrosoft`) over HTTP GET, at most
// `kMaxDocumentBytes` of it, and hands its parts to the ad types in a fixed order: the debug switch
// and the `configs` entries, then every network entry to the types its `type` lists (banner,
// interstitial, moreGames, incentivizedInterstitial, native), then the interstitial screens, the
// rewarded type's setup and the native screens. A failed download, an empty body or a body that is
// not JSON (or nested past the JSON reader's depth) leaves the mediation unconfigured, with its
// printed message; there is no retry.
//
// The facade keeps the app's banner request standing (`showingBanner`) until `hideBanner`,
// `showInterstitial` or an application suspend, none of which requests it again.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"
#include "qklibrary/QKAds/QKNativeAd.hpp"

namespace qk::QKAds {

inline constexpr const char* kModuleName = "QKAds.QKAds";
inline constexpr const char* kConfigModule = "QKAdsConfig";  // under libConfigPath
inline constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

// The nine banner anchors by name ("bottomCenter" is {0.5, 1}); nothing for another name.
std::optional<BannerAnchor> anchorNamed(const std::string& name);

void load();
TablePtr hasInterstitialReadyForScreen(const std::string& screen);
void init();
// Applies an ads information document's text, as the answer to `init` does.
void documentAnswered(bool isError, const std::string& body);
void showBanner();
void hideBanner();
bool isShowingBanner();
void setBannerPosition(double x, double y);
void ignorePendingInterstitial();
bool showInterstitial(const std::string& screen);
void setBannerAnchorPoint(const std::optional<BannerAnchor>& anchor);
void showMoreGames();
bool hasMoreGamesNetwork();
bool hasIncentivizedOfferAvailable();
// The misspelling is the interface's own.
std::vector<std::string> getIncentivizedOfferTypesAvaible();
// Raises "QKAds :: Error :: showIncentivizedInterstitial requires a callback function" without a
// callback and "QKAds :: Error must specify and incentivedOffer type" without an offer type.
void showIncentivizedOffer(const Function& callback, const Value& offerType, const Value& options);
bool hasIncentivizedOfferOnScreen();
std::optional<QKNativeAd::NativeAd> createNative(const std::string& screen, const Value& options);

void defineModule(const std::string& libPath);

}  // namespace qk::QKAds
