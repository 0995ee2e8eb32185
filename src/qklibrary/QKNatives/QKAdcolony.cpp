/*
 * Serves interstitials and rewarded videos without sending the plug-in any cache request. Set-up
 * passes the plug-in a version and store label with the app and zone ids. Each prepare then
 * schedules a zero-delay call that feeds the base class's loaded report, as a plug-in callback
 * would.
 */
#include "qklibrary/QKNatives/QKAdcolony.hpp"

#include "platform/text/Format.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKAdcolony {

namespace {

using namespace QKNatives;

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{.pluginName = kPluginName,
                               .types = {kInterstitial, kIncentivized},
                               .autoCache = true,
                               .interstitialClick = false,
                               .rewardedClick = false,
                               .videoCallbacks = true}) {}
    std::string typeName() const override { return "QKAdcolony"; }

protected:
    void setUpCall(const Value& networkParams) override {
        const auto settings = QKBuildSettingsInfo::get();
        const auto store = QKConfigSelectorByStore::getCurrentStore();
        // Version "1.4.0" and store "google" give "version:1.4.0,store:google"; without build
        // settings the version part is empty.
        const std::string customId = formatString(
            "version:%s,store:%s", {Value(settings ? settings->version : ""), store ? Value(*store) : Value()});
        callPlugin("init", {customId, networkParams["appId"], networkParams["interstitialZoneID"],
                            networkParams["rewardedZoneID"]});
    }
    // No request goes to the plug-in; the answer comes after the request has returned.
    void requestInterstitial(const std::string&) override {
        // The captured pointer keeps the adapter alive until the delayed call has run.
        auto keep = std::static_pointer_cast<Network>(self());
        // Readiness is read when the timer fires, not at the request; a plug-in lacking the
        // operation counts as not ready.
        AdSupport::after(0, [keep] { keep->interstitialLoaded(keep->askPlugin("hasInterstitialReady")); });
    }
    void requestRewarded() override {
        auto keep = std::static_pointer_cast<Network>(self());
        // Success is reported without asking the plug-in, so it doesn't prove that a video is
        // available.
        AdSupport::after(0, [keep] { keep->rewardedLoaded(true); });
    }
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKAdcolony
