/*
 * Serves banners only, over a plug-in set up with a single app id. Before a banner is shown, the
 * size step must have run, because it both sets the dimensions and stores the size name that
 * `bannerArguments` sends.
 */
#include "qklibrary/QKNatives/QKAmazonAds.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/BannerAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKAmazonAds {

namespace {

using namespace QKNatives;

class Network : public BannerAdapter {
public:
    Network()
        : BannerAdapter(
              Traits{.pluginName = kPluginName, .types = {kBanner}, .checksNeedPlugin = true, .autorefresh = true},
              Options{.networkName = "amazon", .contentPoints = true}) {}
    std::string typeName() const override { return "QKAmazonAds"; }

protected:
    void checkParameters(const Value& networkParams) override {
        // Runs only when the plug-in is present, so without it a missing `appId` makes `init`
        // answer false instead of raising.
        if (networkParams["appId"].isNil()) throw Error("QKAds :: Error :: QKAmazonAds requires appId");
    }
    void setUpCall(const Value& networkParams) override { callPlugin("init", {networkParams["appId"]}); }

    // Phones 320 x 50; tablets 600 x 90 for "smallBanner" (the default of `tabletBannerSize`), else 728 x 90.
    void takeBannerSize(const Value& p) override {
        // Stored before the device test because phones send it too: with no setting, a phone
        // passes x, y, true, "smallBanner".
        tabletSize_ = p["tabletBannerSize"].stringOr("smallBanner");
        if (!isTablet()) {
            setBannerSize(320, 50);
        } else {
            tabletSize_ == "smallBanner" ? setBannerSize(600, 90) : setBannerSize(728, 90);
        }
    }
    // Content points, the phone flag and the tablet size name.
    Values bannerArguments(double x, double y) const override { return {x, y, Value(!isTablet()), tabletSize_}; }

private:
    std::string tabletSize_;
};

}  // namespace

// The adapter is made inside the loader, so the plug-in lookup waits until the loader runs.
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKAmazonAds
