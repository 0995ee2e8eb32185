/*
 * Configures the shared PluginAdapter through its traits and overrides nothing but the type name,
 * so caching, showing and callbacks run in the base class; the module definition at the end
 * supplies the factory that builds the adapter.
 */
#include "qklibrary/QKNatives/QKAppLovin.hpp"

#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKAppLovin {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{.pluginName = kPluginName,
                               .types = {kInterstitial, kIncentivized},
                               .autoCache = true,
                               .videoCallbacks = true}) {}
    std::string typeName() const override { return "QKAppLovin"; }
};

}  // namespace

void defineModule(const std::string& libPath) {
    // The path is joined without a separator: a `libPath` of "lib." defines
    // "lib.QKNatives.QKAppLovin".
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKAppLovin
