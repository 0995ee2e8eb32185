/*
 * Chooses a banner size by name and sends the same name to the plug-in with each show. Names are
 * not checked: an unknown one gets the smallest size but is still passed on unchanged.
 * takeBannerSize has to run before bannerArguments, which would otherwise send an empty name.
 */
#include "qklibrary/QKNatives/QKStartApp.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/BannerAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKStartApp {

namespace {

using namespace QKNatives;

class Network : public BannerAdapter {
public:
    Network()
        : BannerAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial},
                               .checksNeedPlugin = true,
                               .autorefresh = true},
                        Options{.networkName = "startapp"}) {}
    std::string typeName() const override { return "QKStartApp"; }

protected:
    void checkParameters(const Value& networkParams) override {
        if (networkParams["devId"].isNil() || networkParams["appId"].isNil())
            throw Error("QKAds :: Error :: QKStartApp requires devId and appId");
    }
    void setUpCall(const Value& networkParams) override {
        callPlugin("init", {networkParams["devId"], networkParams["appId"]});
    }

    // The size name of the device class (`phoneBannerSize`, default "smallPortrait";
    // `tabletBannerSize`, default "largePortrait") and its size: "smallLandscape" 480 x 50,
    // "largePortrait" 768 x 90, "largeLandscape" 1024 x 90, any other name 320 x 50.
    void takeBannerSize(const Value& p) override {
        // Each device class reads its own parameter and ignores the other's. With just
        // `phoneBannerSize` "smallLandscape" given, a phone gets 480 x 50, while a tablet falls
        // back to "largePortrait" and 768 x 90.
        sizeName_ = isTablet() ? p["tabletBannerSize"].stringOr("largePortrait")
                               : p["phoneBannerSize"].stringOr("smallPortrait");
        // From here on the name alone counts, not the device class: a phone given "largePortrait"
        // gets 768 x 90 too.
        if (sizeName_ == "smallLandscape") {
            setBannerSize(480, 50);
        } else if (sizeName_ == "largePortrait") {
            setBannerSize(768, 90);
        } else if (sizeName_ == "largeLandscape") {
            setBannerSize(1024, 90);
        } else {
            // The phone default "smallPortrait" has no branch of its own and gets its size here,
            // so this branch is more than a fallback for unknown names.
            setBannerSize(320, 50);
        }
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

}  // namespace qk::QKStartApp
