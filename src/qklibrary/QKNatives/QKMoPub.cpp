#include "qklibrary/QKNatives/QKMoPub.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKMoPub {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial, kIncentivized},
                               .rewardedClick = false,
                               .videoCallbacks = true,
                               .autorefresh = true,
                               .bannerClick = true}) {}
    std::string typeName() const override { return "QKMoPub"; }

    const Value& bannerId() const { return bannerId_; }

protected:
    void checkParameters(const Value& p) override {
        if (p["phoneBannerId"].isNil() && p["phoneInterstitialId"].isNil() && p["tabletBannerId"].isNil() &&
            p["tabletInterstitialId"].isNil())
            throw Error("QKAds :: Error :: QKMoPub requires at least one bannerId or one interstitialId");
    }
    void setUpCall(const Value& p) override {
        const std::string prefix = QKGlobals::platform().tablet ? "tablet" : "phone";
        bannerId_ = p[prefix + "BannerId"];
        const Value interstitialId = p[prefix + "InterstitialId"];
        if (interstitialId.isNil()) return;
        interstitialId_ = interstitialId;
        rewardedId_ = p[prefix + "IncentivizedInterstitialId"];
        const TablePtr config = QKGlobals::configQK();
        callPlugin("init", {interstitialId_, config ? config->get("appstoreID") : Value(), rewardedId_});
    }
    bool canRequestInterstitial() const override { return !interstitialId_.isNil(); }
    bool canRequestRewarded() const override { return !rewardedId_.isNil(); }

private:
    Value bannerId_;
    Value interstitialId_;
    Value rewardedId_;
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKMoPub
