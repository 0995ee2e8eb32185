#include "qklibrary/QKNatives/QKSmaato.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPAdBridges.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"

namespace qk::QKSmaato {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial},
                               .interstitialClick = false,
                               .autorefresh = true,
                               .bridgeModule = WPAdBridges::kSmaatoModule}) {}
    std::string typeName() const override { return "QKSmaato"; }

    const Value& bannerId() const { return bannerId_; }

protected:
    void checkParameters(const Value& p) override {
        if (p["phoneBannerId"].isNil() && p["phoneInterstitialId"].isNil() && p["tabletBannerId"].isNil() &&
            p["tabletInterstitialId"].isNil())
            throw Error("QKAds :: Error :: QKSmaato requires at least one bannerId or one interstitialId");
    }
    void setUpCall(const Value& p) override {
        const std::string prefix = QKGlobals::platform().tablet ? "tablet" : "phone";
        bannerId_ = p[prefix + "BannerId"];
        interstitialId_ = p[prefix + "InterstitialId"];
        callPlugin("init", {publisherId(), bannerId_, interstitialId_});
    }
    bool canRequestInterstitial() const override { return !interstitialId_.isNil(); }

private:
    // The build setting "smaatoPublisherId": the publisher's 10-digit number at the network.
    static Value publisherId() {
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
