/*
 * Follows the plug-in's reports to know whether a rewarded video exists, and keeps one object in
 * `rewardedStorage_` to stand for it. Loaded reports and availability changes create the object
 * through hold; a report that the video is gone drops it and tells `invalidate_`. A prepare
 * answers from the held object, or stores its callback and polls the plug-in, and the poll ends in
 * videoLoaded just as a real report does. setUp does not call the base version, so it registers
 * the callbacks itself.
 */
#include "qklibrary/QKNatives/QKSupersonic.hpp"

#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKNativeInfo.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKSupersonic {

namespace {

using namespace QKNatives;

constexpr const char* kAvailability = "registerIncentivizedInterstitialAvailabilityChangedCallback";

class Network : public PluginAdapter {
public:
    Network()
        : PluginAdapter(Traits{.pluginName = kPluginName,
                               .types = {kInterstitial, kIncentivized},
                               .silent = true,
                               .interstitialClick = false,
                               .rewardedClick = false,
                               .videoCallbacks = true}) {}
    std::string typeName() const override { return "QKSupersonic"; }

    void prepareIncentivizedInterstitial(const OnPrepared& onPrepared) override {
        if (rewardedStorage_) {
            answer(onPrepared, true, rewardedStorage_);
            return;
        }
        if (!hasPlugin()) {
            answer(onPrepared, false, nullptr);
            return;
        }
        rewardedLoadedCallback_ = onPrepared;
        // The strong pointer keeps the adapter alive until the timer has fired.
        auto keep = std::static_pointer_cast<Network>(self());
        AdSupport::after(0, [keep] { keep->videoLoaded(keep->askPlugin("hasIncentivizedInterstitialReady")); });
    }
    // The object stays held until the plug-in reports the video gone.
    void showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) override {
        // Compares the object itself, not its content: one handed out before the video went away
        // is refused, even if a newer one is held by now.
        if (!hasPlugin() || !adObject || adObject != rewardedStorage_) return;
        onClosed_ = onClosed;
        callPlugin("showIncentivizedInterstitial");
    }

protected:
    bool setUp(const Value& networkParams) override {
        const Value advertisingId = QKNativeInfo::getAdvertisingId();
        // A nil id and an empty string both count as missing. Returning before the first plug-in
        // call leaves nothing registered, so a later attempt starts afresh.
        if (advertisingId.isNil() || (advertisingId.isString() && advertisingId.asString().empty())) {
            AdSupport::print("QKAds :: Warning :: Failed to get Advertising Id - Skipping Supersonic Init");
            return false;
        }
        callPlugin("init", {advertisingId, networkParams["appKey"]});
        registerVideoCallbacks();
        registerWith("registerInterstitialLoadedCallback",
                     [this](const Values& a) { interstitialLoaded(arg(a, 0).truthy()); });
        registerWith("registerIncentivizedInterstitialLoadedCallback",
                     [this](const Values& a) { videoLoaded(arg(a, 0).truthy()); });
        registerWith("registerIncentivizedInterstitialClosedCallback",
                     [this](const Values& a) { rewardedClosed(arg(a, 0).truthy()); });
        if (pluginOffers(kAvailability))
            registerWith(kAvailability, [this](const Values& a) { availabilityChanged(arg(a, 0).truthy()); });
        return true;
    }
    void requestInterstitial(const std::string& screen) override { callPlugin("cacheInterstitial", {screen}); }

private:
    // Makes the object that stands for the video and announces it. The table is empty, its
    // identity is all that matters, so callers first check that none is held: a second one would
    // make the object already handed out unusable for a show.
    void hold() {
        rewardedStorage_ = Table::make();
        if (available_) {
            // The local copy keeps the object alive through the callback, even if that leads to
            // the member being reset.
            const auto ad = rewardedStorage_;
            safely([&] { available_(ad); });
        }
    }
    void videoLoaded(bool ok) {
        // Repeated good reports keep the same object: the first creates it, the second answers
        // with it again. Since hold comes first, `available_` hears of the video before the
        // prepare callback does.
        if (ok && !rewardedStorage_) hold();
        answer(rewardedLoadedCallback_, ok, rewardedStorage_);
    }
    // Acts on changes only: a second "available" keeps the held object, and "gone" with nothing
    // held does nothing.
    void availabilityChanged(bool available) {
        if (available) {
            if (!rewardedStorage_) hold();
        } else if (rewardedStorage_) {
            const auto ad = rewardedStorage_;
            // Cleared before `invalidate_` runs, so a prepare made from that callback asks the
            // plug-in and is not answered with the object that has just gone.
            rewardedStorage_.reset();
            if (invalidate_) safely([&] { invalidate_(ad); });
        }
    }
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKSupersonic
