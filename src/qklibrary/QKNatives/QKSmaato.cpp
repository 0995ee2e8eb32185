/*
 * Sends the plug-in a publisher id from the build settings and the ids of the device class, then
 * uses those ids to decide which requests go out. setUpCall fills both id members;
 * canRequestBanner and canRequestInterstitial read them and answer false before that. The banner
 * id already travels with `init`, so a show passes no id, just the point and the phone flag.
 */
#include "qklibrary/QKNatives/QKSmaato.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/BannerAdapter.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"

namespace qk::QKSmaato {

namespace {

using namespace QKNatives;

class Network : public BannerAdapter {
public:
    Network()
        : BannerAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial},
                               .interstitialClick = false,
                               .autorefresh = true,
                               .bridgeModule = WPAdBridges::kSmaatoModule},
                        Options{.networkName = "smaato"}) {}
    std::string typeName() const override { return "QKSmaato"; }

    const Value& bannerId() const { return bannerId_; }

protected:
    void checkParameters(const Value& p) override {
        // One id of either device class is enough. A tablet given just `phoneBannerId` passes, but
        // its own two ids stay nil and neither banners nor interstitials are requested.
        if (p["phoneBannerId"].isNil() && p["phoneInterstitialId"].isNil() && p["tabletBannerId"].isNil() &&
            p["tabletInterstitialId"].isNil())
            throw Error("QKAds :: Error :: QKSmaato requires at least one bannerId or one interstitialId");
    }
    void setUpCall(const Value& p) override {
        const std::string prefix = QKGlobals::platform().tablet ? "tablet" : "phone";
        bannerId_ = p[prefix + "BannerId"];
        interstitialId_ = p[prefix + "InterstitialId"];
        // `init` is called even when an id is missing: the nil keeps its place, so the
        // interstitial id is the third argument in either case.
        callPlugin("init", {publisherId(), bannerId_, interstitialId_});
    }
    bool canRequestInterstitial() const override { return !interstitialId_.isNil(); }

    // Phones 320 x 50, tablets 728 x 90.
    void takeBannerSize(const Value&) override { isTablet() ? setBannerSize(728, 90) : setBannerSize(320, 50); }
    // The point and the phone flag; asked only with the device class's banner id.
    Values bannerArguments(double x, double y) const override { return {x, y, Value(!isTablet())}; }
    bool canRequestBanner() const override { return !bannerId_.isNil(); }

private:
    // The build setting "smaatoPublisherId": the publisher's 10-digit number at the network.
    static Value publisherId() {
        // Both the settings and their table can be null; an empty value then goes to `init` as the
        // publisher id.
        const auto settings = QKBuildSettingsInfo::get();
        return settings && settings->table ? settings->table->get("smaatoPublisherId") : Value();
    }
    Value bannerId_;
    Value interstitialId_;
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKSmaato
