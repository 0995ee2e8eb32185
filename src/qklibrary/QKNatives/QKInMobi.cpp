/*
 * Turns one size name into both the banner's size and the argument the plug-in receives. The
 * parameter check refuses unknown names, which lets takeBannerSize treat whatever is not
 * "largeBanner" as the small banner. The chosen name stays in `sizeName_` and bannerArguments
 * sends it along with the point, so the size has to be taken before a banner is shown.
 */
#include "qklibrary/QKNatives/QKInMobi.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/BannerAdapter.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"

namespace qk::QKInMobi {

namespace {

using namespace QKNatives;

class Network : public BannerAdapter {
public:
    // Traits left out of the designated initializer keep their defaults, and those named must
    // follow the order in which Traits declares them, or the code does not compile.
    Network()
        : BannerAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial},
                               .checksNeedPlugin = true,
                               .autorefresh = true,
                               .bridgeModule = WPAdBridges::kInMobiModule},
                        Options{.networkName = "inmobi"}) {}
    std::string typeName() const override { return "QKInMobi"; }

protected:
    void checkParameters(const Value& networkParams) override {
        if (networkParams["appId"].isNil()) throw Error("QKAds :: Error :: QKInMobi requires appId");
        const bool tablet = QKGlobals::platform().tablet;
        const Value given = networkParams["tabletBannerSize"];
        // The parameter counts on tablets alone: with `tabletBannerSize` "huge" a phone still gets
        // "phone" and passes, while a tablet gets "huge" and raises.
        const std::string size = tablet ? given.stringOr("smallBanner") : "phone";
        if (size != "phone" && size != "smallBanner" && size != "largeBanner")
            throw Error("QKAds :: Error :: QKInMobi received unknown bannerSize: " + size + " (tablet: " +
                        (tablet ? "true" : "false") + ", info.tabletBannerSize: " + given.toString() + ")");
    }
    void setUpCall(const Value& networkParams) override { callPlugin("init", {networkParams["appId"]}); }

    // Phones 320 x 50 ("phone"); tablets "smallBanner" (the default) 468 x 60, "largeBanner" 728 x 90
    // (any other name was refused by the parameter check).
    void takeBannerSize(const Value& p) override {
        if (!isTablet()) {
            sizeName_ = "phone";
            setBannerSize(320, 50);
            return;
        }
        // Name and size must change together. Without the parameter a tablet sends "smallBanner"
        // and uses 468 x 60; with "largeBanner" it sends that name and uses 728 x 90.
        sizeName_ = p["tabletBannerSize"].stringOr("smallBanner");
        sizeName_ == "largeBanner" ? setBannerSize(728, 90) : setBannerSize(468, 60);
    }
    Values bannerArguments(double x, double y) const override { return {x, y, sizeName_}; }

private:
    std::string sizeName_;
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKInMobi
