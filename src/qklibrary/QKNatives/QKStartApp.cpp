#include "qklibrary/QKNatives/QKStartApp.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKStartApp {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial},
                               .checksNeedPlugin = true,
                               .autorefresh = true}) {}
    std::string typeName() const override { return "QKStartApp"; }

protected:
    void checkParameters(const Value& networkParams) override {
        if (networkParams["devId"].isNil() || networkParams["appId"].isNil())
            throw Error("QKAds :: Error :: QKStartApp requires devId and appId");
    }
    void setUpCall(const Value& networkParams) override {
        callPlugin("init", {networkParams["devId"], networkParams["appId"]});
    }
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKStartApp
