/*
 * Picks the ids of the device class once, at set-up, and lets them decide which requests go out.
 * setUpCall stores them in members that the canRequest methods read, so these answer false until
 * it has run. A missing banner id turns off banners alone, whereas a missing interstitial id turns
 * off rewarded videos as well, since the rewarded id is then not read.
 */
#include "qklibrary/QKNatives/QKMoPub.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNatives/BannerAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKMoPub {

namespace {

using namespace QKNatives;

class Network : public BannerAdapter {
public:
    Network()
        : BannerAdapter(Traits{.pluginName = kPluginName,
                               .types = {kBanner, kInterstitial, kIncentivized},
                               .rewardedClick = false,
                               .videoCallbacks = true,
                               .autorefresh = true,
                               .bannerClick = true},
                        Options{.networkName = "mopub"}) {}
    std::string typeName() const override { return "QKMoPub"; }

    const Value& bannerId() const { return bannerId_; }

protected:
    void checkParameters(const Value& p) override {
        // Ids of either device class satisfy the check. A phone given just `tabletBannerId`
        // passes, then finds nothing under its own prefix, and the three canRequest methods stay
        // false. A rewarded id alone does not count.
        if (p["phoneBannerId"].isNil() && p["phoneInterstitialId"].isNil() && p["tabletBannerId"].isNil() &&
            p["tabletInterstitialId"].isNil())
            throw Error("QKAds :: Error :: QKMoPub requires at least one bannerId or one interstitialId");
    }
    void setUpCall(const Value& p) override {
        // The prefix completes the parameter names: on a tablet "tablet" + "BannerId" reads
        // `tabletBannerId`.
        const std::string prefix = QKGlobals::platform().tablet ? "tablet" : "phone";
        bannerId_ = p[prefix + "BannerId"];
        const Value interstitialId = p[prefix + "InterstitialId"];
        // The banner id is stored above this return, so banners remain possible when `init` is
        // skipped.
        if (interstitialId.isNil()) return;
        interstitialId_ = interstitialId;
        rewardedId_ = p[prefix + "IncentivizedInterstitialId"];
        const TablePtr config = QKGlobals::configQK();
        // Without a configuration an empty value takes the second place, which keeps the rewarded
        // id in the third.
        callPlugin("init", {interstitialId_, config ? config->get("appstoreID") : Value(), rewardedId_});
    }
    bool canRequestInterstitial() const override { return !interstitialId_.isNil(); }
    bool canRequestRewarded() const override { return !rewardedId_.isNil(); }

    // Phones 320 x 50, tablets 728 x 90.
    void takeBannerSize(const Value&) override { isTablet() ? setBannerSize(728, 90) : setBannerSize(320, 50); }
    // The point, the device class's banner id and the phone flag.
    Values bannerArguments(double x, double y) const override { return {x, y, bannerId_, Value(!isTablet())}; }
    bool canRequestBanner() const override { return !bannerId_.isNil(); }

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
