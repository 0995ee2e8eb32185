/*
 * Serves two ad types from one video slot, represented by an empty table, `token_`, whose identity
 * is the offer. A prepare hands the token out, a show accepts nothing but that same table, and
 * invalidateFor clears it before telling the ad types. The plug-in callbacks registered in setUp
 * can create or withdraw the token between calls, so the delayed answer of a prepare compares its
 * token with `token_` again.
 */
#include "qklibrary/QKNatives/QKVungle.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKNatives/PluginAdapter.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKVungle {

namespace {

using namespace QKNatives;

constexpr const char* kInvalidated = "registerInterstitialInvalidatedCallback";
constexpr const char* kAvailability = "registerIncentivizedInterstitialAvailabilityChangedCallback";

class Network : public PluginAdapter {
public:
    Network() : PluginAdapter(Traits{.pluginName = kPluginName, .types = {kInterstitial, kIncentivized}}) {}
    std::string typeName() const override { return "QKVungle"; }

    void prepareInterstitial(const std::string&, const OnPrepared& onPrepared) override { prepare(onPrepared); }
    void prepareIncentivizedInterstitial(const OnPrepared& onPrepared) override { prepare(onPrepared); }

    void displayInterstitial(const TablePtr& adObject, const std::string& screen) override {
        // The comparison is by identity: a token from an earlier offer fails it even when a newer
        // one is held.
        if (hasPlugin() && adObject && adObject == token_) {
            callPlugin("showInterstitial", {screen});
            // Withdrawn right after the show call, so the same table cannot be shown a second
            // time.
            invalidateFor(kInterstitial);
            return;
        }
        // The interstitial type would otherwise wait for an ad that will not come.
        if (close_) safely(close_);
    }
    TablePtr getPreparedInterstitial(const std::string&) override { return current(); }
    bool validateCache(const TablePtr&) override {
        // Drops the token directly, so no invalidate callback runs from here and the caller learns
        // of it through the false answer. With no token held, or without the plug-in, the answer
        // is true.
        if (hasPlugin() && token_ && !askPlugin("hasInterstitialReady")) {
            token_.reset();
            return false;
        }
        return true;
    }
    void showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) override {
        if (hasPlugin() && adObject && adObject == token_) {
            // Stored before the plug-in call, so that it is already in place should the closed
            // callback arrive during that call.
            onClosed_ = onClosed;
            AdSupport::notify(kQKWillBlockUI);
            callPlugin("showIncentivizedInterstitial");
            invalidateFor(kIncentivized);
            return;
        }
        // Captured by the delayed call below, which keeps the adapter alive until that call is
        // released.
        auto keep = self();
        AdSupport::after(
            10,
            [keep, onClosed] {
                if (onClosed) safely([&] { onClosed(false); });
            },
            true);
    }
    void endOfRun() override {
        PluginAdapter::endOfRun();
        token_.reset();
        close_ = nullptr;
        interstitialInvalidate_ = nullptr;
    }

protected:
    void checkParameters(const Value& networkParams) override {
        if (networkParams["appId"].isNil()) throw Error("QKVungle - missing app info");
    }
    void registerTypeCallbacks(const NetworkCallbacks& callbacks) override {
        if (callbacks.type == kInterstitial) {
            // The interstitial's own close and invalidate are kept apart so that
            // displayInterstitial can report a stale object and invalidateFor can leave this type
            // out. The base class still receives the callbacks of both types.
            close_ = callbacks.close;
            interstitialInvalidate_ = callbacks.invalidate;
        }
        PluginAdapter::registerTypeCallbacks(callbacks);
    }
    bool setUp(const Value& networkParams) override {
        callPlugin("init", {networkParams["appId"]});
        registerVideoCallbacks();
        if (pluginOffers(kInvalidated)) registerWith(kInvalidated, [this](const Values&) { invalidateFor(""); });
        registerWith("registerIncentivizedInterstitialClosedCallback",
                     [this](const Values& a) { rewardedClosed(arg(a, 0).truthy()); });
        if (pluginOffers(kAvailability))
            registerWith(kAvailability, [this](const Values& a) { availabilityChanged(arg(a, 0).truthy()); });
        return true;
    }

private:
    // The held token, made when the plug-in has a video ready and none is held.
    TablePtr current() {
        if (!token_ && askPlugin("hasInterstitialReady")) token_ = Table::make();
        return token_;
    }
    void prepare(const OnPrepared& onPrepared) {
        const TablePtr taken = current();
        // The cast to Network gives the delayed call access to `token_`, and the captured pointer
        // keeps the adapter alive until then.
        auto keep = std::static_pointer_cast<Network>(self());
        AdSupport::after(0, [keep, taken, onPrepared] {
            // A token let go of in the meantime (shown, or gone at the plug-in) is no offer any more.
            if (taken && taken == keep->token_) {
                // An interstitial prepare runs this too, since the same video can be shown as
                // either type. It comes before the answer to the requester.
                if (keep->available_) safely([&] { keep->available_(taken); });
                answer(onPrepared, true, taken);
            } else {
                answer(onPrepared, false, nullptr);
            }
        });
    }
    // Withdraws the token from the ad types; the type it is shown as keeps it out of its own store.
    void invalidateFor(const std::string& purpose) {
        if (!token_) return;
        // The local copy keeps the table alive for the callbacks, while the member is cleared
        // first, so a callback that calls back into the adapter no longer finds the old token
        // held.
        const TablePtr token = token_;
        token_.reset();
        // Shown as kInterstitial, the token is withdrawn through `invalidate_` alone; shown as
        // kIncentivized, through both callbacks.
        if (purpose != kInterstitial && interstitialInvalidate_) safely([&] { interstitialInvalidate_(token); });
        if (invalidate_) safely([&] { invalidate_(token); });
    }
    void availabilityChanged(bool available) {
        if (!available) {
            invalidateFor("");
            return;
        }
        // A repeated "available" signal offers the table already held, so tokens handed out
        // earlier stay valid.
        if (!token_) token_ = Table::make();
        if (available_) {
            // A copy, because the callback may withdraw the token and reset the member while it
            // runs.
            const auto token = token_;
            safely([&] { available_(token); });
        }
    }

    // Null while no video is on offer. The table carries no fields; it is compared by pointer.
    TablePtr token_;
    std::function<void()> close_;
    std::function<void(const TablePtr&)> interstitialInvalidate_;
};

}  // namespace

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName,
                                   [](const std::string&) { return Value(PluginAdapter::make<Network>()); });
}

}  // namespace qk::QKVungle
