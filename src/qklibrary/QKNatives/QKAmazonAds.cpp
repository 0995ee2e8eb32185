#include "qklibrary/QKNatives/QKAmazonAds.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKAmazonAds {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(
              Traits{.pluginName = kPluginName, .types = {kBanner}, .checksNeedPlugin = true, .autorefresh = true}) {}
    std::string typeName() const override { return "QKAmazonAds"; }

protected:
    void checkParameters(const Value& networkParams) override {
        if (networkParams["appId"].isNil()) throw Error("QKAds :: Error :: QKAmazonAds requires appId");
    }
    void setUpCall(const Value& networkParams) override { callPlugin("init", {networkParams["appId"]}); }
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKAmazonAds
