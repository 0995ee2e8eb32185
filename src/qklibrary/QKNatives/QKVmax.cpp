#include "qklibrary/QKNatives/QKVmax.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"

namespace qk::QKVmax {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial},
                               .interstitialClick = false,
                               .autorefresh = true,
                               .bridgeModule = WPAdBridges::kVmaxModule}) {}
    std::string typeName() const override { return "QKVmax"; }

    bool isAvailable() const override { return false; }

protected:
    void setUpCall(const Value& networkParams) override {
        callPlugin("init", {networkParams["bannerId"], networkParams["interstitialId"]});
    }
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKVmax
