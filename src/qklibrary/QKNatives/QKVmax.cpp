/*
 * Presents one banner and interstitial ad network to the shared BannerAdapter: the constructor
 * passes fixed traits and options, and the overrides supply the `init` call, the banner size and
 * the show arguments. defineModule hands QKRequire a loader that makes the adapter.
 */
#include "qklibrary/QKNatives/QKVmax.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/BannerAdapter.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"

namespace qk::QKVmax {

namespace {

using namespace QKNatives;

class Network : public BannerAdapter {
public:
    Network()
        : BannerAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial},
                               .interstitialClick = false,
                               .autorefresh = true,
                               .bridgeModule = WPAdBridges::kVmaxModule},
                        Options{.networkName = "vmax"}) {}
    std::string typeName() const override { return "QKVmax"; }

    bool isAvailable() const override { return false; }

protected:
    void setUpCall(const Value& networkParams) override {
        callPlugin("init", {networkParams["bannerId"], networkParams["interstitialId"]});
    }

    // 320 x 50 on every device.
    void takeBannerSize(const Value&) override { setBannerSize(320, 50); }
    // Only the position is returned here; the size set by takeBannerSize is not among the
    // arguments.
    Values bannerArguments(double x, double y) const override { return {x, y}; }
};

}  // namespace

void defineModule(const std::string& libPath) {
    // The adapter is made inside the loader, whose string argument is ignored.
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKVmax
