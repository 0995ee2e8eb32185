/*
 * Adds banner size and placement to the general plug-in adapter. Set-up records the size in native
 * units, and a show request works out the point, stores the callback and then either calls the
 * plug-in or reports failure through the base class. Derived adapters supply the size and the
 * plug-in arguments.
 */
#include "qklibrary/QKNatives/BannerAdapter.hpp"

#include <tuple>

#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNativeInfo.hpp"

namespace qk::QKNatives {

BannerAdapter::BannerAdapter(Traits traits, Options options)
    : PluginAdapter(std::move(traits)), options_(std::move(options)) {}

BannerAdapter::BannerAdapter(Traits traits, Options options, Value native)
    : PluginAdapter(std::move(traits), std::move(native)), options_(std::move(options)) {}

std::string BannerAdapter::bannerNetworkName() const {
    return options_.networkName.empty() ? name() : options_.networkName;
}

bool BannerAdapter::isTablet() { return QKGlobals::platform().tablet; }

void BannerAdapter::setBannerSize(double width, double height) {
    const auto [w, h] = QKNativeInfo::convertVantorSizeToNative(width, height);
    adWidth_ = w;
    adHeight_ = h;
}

bool BannerAdapter::setUp(const Value& networkParams) {
    // The size is taken before the base set-up, so it is already in place when the network's own
    // set-up call runs.
    takeBannerSize(networkParams);
    return PluginAdapter::setUp(networkParams);
}

void BannerAdapter::showBanner(double x, double y, const std::optional<BannerAnchor>& anchor,
                               const OnLoaded& onLoaded) {
    if (anchor) {
        x -= anchor->dx * adWidth_;
        y -= anchor->dy * adHeight_;
    }
    if (!options_.contentPoints) std::tie(x, y) = QKNativeInfo::convertVantorPointToNative(x, y);
    // Stored before either branch: the failure path answers through this field, and so would a
    // plug-in that reports while `showBanner` is still running.
    bannerLoadedCallback_ = onLoaded;
    if (hasPlugin() && canRequestBanner()) {
        callPlugin("showBanner", bannerArguments(x, y));
    } else {
        bannerLoaded(false);
    }
}

}  // namespace qk::QKNatives
