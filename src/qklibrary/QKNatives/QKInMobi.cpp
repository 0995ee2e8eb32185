#include "qklibrary/QKNatives/QKInMobi.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"

namespace qk::QKInMobi {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial},
                               .checksNeedPlugin = true,
                               .autorefresh = true,
                               .bridgeModule = WPAdBridges::kInMobiModule}) {}
    std::string typeName() const override { return "QKInMobi"; }

protected:
    void checkParameters(const Value& networkParams) override {
        if (networkParams["appId"].isNil()) throw Error("QKAds :: Error :: QKInMobi requires appId");
        const bool tablet = QKGlobals::platform().tablet;
        const Value given = networkParams["tabletBannerSize"];
        const std::string size = tablet ? given.stringOr("smallBanner") : "phone";
        if (size != "phone" && size != "smallBanner" && size != "largeBanner")
            throw Error("QKAds :: Error :: QKInMobi received unknown bannerSize: " + size + " (tablet: " +
                        (tablet ? "true" : "false") + ", info.tabletBannerSize: " + given.toString() + ")");
    }
    void setUpCall(const Value& networkParams) override { callPlugin("init", {networkParams["appId"]}); }
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKInMobi
