#pragma once

// What every ad-network adapter over a native plug-in shares: finding the plug-in, calling it, the
// ready flag and the set-up order, the one-slot interstitial, the rewarded slot and the auto-cache.
// An adapter derives from `PluginAdapter`, says which ad types it serves (`Traits`) and overrides the
// steps where its network differs (its parameter checks, its set-up call, the callbacks it registers
// per type, what happens around a show).
//
// Loading. The plug-in is looked up once, when the adapter is made (the module's first load): a name
// registered in the plug-in registry is taken (never loaded otherwise); on Windows Phone the
// network's bridge stands in for a missing one (`Traits::bridgeModule`); any other case gives no
// plug-in and, unless the adapter is made `silent`, the line "Vantor Enterprise: <plug-in name> missing." is printed.
// The adapter then works on without a plug-in: `isAvailable` answers false, `init` answers false (after the parameter
// checks that run without the plug-in), prepares answer (false) at once, shows do nothing and
// `validateCache` answers true.
//
// Calling the plug-in. A plug-in is a table (or object) of operations called without a receiver.
// An operation it lacks is skipped and answers nothing; `pluginOffers` tells whether it has one.
//
// Set-up, `init` (networkParams, callbacksByType), the same for every adapter:
//   1. with the plug-in, the given type's callbacks are registered with it anew (`registerTypeCallbacks`);
//   2. when already ready it answers true;
//   3. the parameter checks run (`checkParameters`; raising the network's own message), before the
//      plug-in test unless `Traits::checksNeedPlugin`;
//   4. without the plug-in it answers false; otherwise `setUp` makes the plug-in calls in the
//      network's order and answers whether the network became ready.
// The default `setUp` makes the network's own call (`setUpCall`), registers the video signals
// (`Traits::videoCallbacks`), calls `setAutorefresh` with the `autorefresh` parameter, default false
// (`Traits::autorefresh`), then `registerLoadedCallbacks`: the loaded callbacks of the served types in
// the order banner, interstitial, rewarded, then the rewarded closed callback.
//
// Callbacks per type (step 1): "banner": `blockUI` through `registerBlockInterface` (and `click`
// through `registerBannerClickedCallback` with `Traits::bannerClick`); "interstitial": the closed
// callback (`interstitialClosed`, then `close`) and, with `Traits::interstitialClick`, the clicked
// one; "incentivizedInterstitial": `available` and `invalidate` are kept and, with
// `Traits::rewardedClick`, the rewarded clicked callback is registered. An absent optional callback
// is registered as a function that does nothing.
//
// Banners. An adapter serving banners offers `showBanner` and `hideBanner`. Until it gives its own
// `showBanner` (the banner size, the anchor and the point conversion, the plug-in's `showBanner`), a
// request fails before it returns. An override keeps the request's callback in
// `bannerLoadedCallback_` (only the last request is answered) and reports through `bannerLoaded`,
// which the plug-in's registered banner loaded callback also calls; the answer names the network by
// the instance's registry name.
//
// Who holds what. The functions registered with the plug-in, the delayed calls and the pending
// prepare callbacks hold the adapter strongly, as the plug-in holds its listeners: an adapter, its
// ad objects and the callbacks it was given stay alive while an answer or a timer is pending. At the
// end of a run every adapter made by `make` lets go of its plug-in, its callbacks and its ad objects
// (`endOfRun`), so the plug-in's hold on the adapter ends with the run.
//
// Answers to the ad types. Every answer the adapter passes on from a plug-in callback (prepare
// answers, `available`, `close`, `onClosed`) runs inside a safe call: a failing listener becomes an
// "unhandledError" event and the adapter's state is already updated. A pending prepare callback stays
// registered after its answer, so every later loaded report of the plug-in calls it again (the ad
// types ignore repeats).

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::QKNatives {

// The interstitial, rewarded and more-games type names of the contract.
inline constexpr const char* kBanner = "banner";
inline constexpr const char* kInterstitial = "interstitial";
inline constexpr const char* kIncentivized = "incentivizedInterstitial";
inline constexpr const char* kMoreGames = "moreGames";

class PluginAdapter : public NetworkModule {
public:
    struct Traits {
        std::string pluginName;          // "QKNChartboost", "plugin.leadbolt"
        std::vector<std::string> types;  // the ad types served
        bool autoCache = false;          // offers `simulateAutoCache`
        bool checksNeedPlugin = false;   // parameter checks run only with the plug-in
        bool silent = false;             // no missing line
        bool interstitialClick = true;   // registers the interstitial clicked callback
        bool rewardedClick = true;       // registers the rewarded clicked callback
        bool videoCallbacks = false;     // registers the video start and stop signals at set-up
        bool autorefresh = false;        // calls `setAutorefresh` at set-up (the banner adapters)
        bool bannerClick = false;        // registers the banner clicked callback
        std::string bridgeModule = {};   // the Windows Phone bridge taken in place of a missing plug-in
    };

    // Adapters are made through `make`, which enrols them for the end of the run.
    template <typename T, typename... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        auto adapter = std::make_shared<T>(std::forward<Args>(args)...);
        enrol(adapter);
        return adapter;
    }

    explicit PluginAdapter(Traits traits);
    // An adapter over a plug-in found elsewhere (an instance's own native module); nil for none.
    PluginAdapter(Traits traits, Value native);

    std::string typeName() const override { return "PluginAdapter"; }
    bool offers(Operation operation) const override;
    bool init(const Value& networkParams, const NetworkCallbacks& callbacks) override;
    bool isAvailable() const override { return hasPlugin(); }
    void simulateAutoCache(const std::string& type) override;

    // The one-slot interstitial.
    void prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) override;
    void displayInterstitial(const TablePtr& adObject, const std::string& screen) override;
    TablePtr getPreparedInterstitial(const std::string& screen) override;
    bool validateCache(const TablePtr& adObject) override;

    // The rewarded slot.
    void prepareIncentivizedInterstitial(const OnPrepared& onPrepared) override;
    void showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) override;

    // Banners. Without a banner of the adapter's own, a request fails at once: (false, network name).
    void showBanner(double x, double y, const std::optional<BannerAnchor>& anchor, const OnLoaded& onLoaded) override;
    void hideBanner() override { callPlugin("hideBanner"); }

    void endOfRun() override;

    bool hasPlugin() const { return !native_.isNil(); }
    bool isInited() const { return inited_; }
    const Value& native() const { return native_; }
    const Traits& traits() const { return traits_; }
    bool serves(const std::string& type) const;

    // --- The plug-in ---

    bool pluginOffers(const char* operation) const;
    // Calls the operation when the plug-in has it; nothing otherwise.
    Values callPlugin(const char* operation, const Values& args = {}) const;
    // The truth of the operation's first answer (false without it).
    bool askPlugin(const char* operation, const Values& args = {}) const;
    // Registers `body` with the plug-in through `operation` (a "register...Callback"). The function
    // holds the adapter strongly.
    void registerWith(const char* operation, std::function<void(const Values&)> body);

    // --- Reports of the plug-in, also used by adapters that report to themselves ---

    // (ok, network name) to the last `showBanner`'s callback.
    void bannerLoaded(bool ok);
    void interstitialLoaded(bool ok);
    void rewardedLoaded(bool ok);
    void rewardedClosed(bool watched);

    // The network's name in banner answers: the registry name unless the network has a fixed one.
    virtual std::string bannerNetworkName() const { return name(); }

    // Calls a callback of the ad types inside a safe call.
    static void safely(const std::function<void()>& body);
    static void answer(const OnPrepared& onPrepared, bool ok, const TablePtr& adObject);

protected:
    // Raises the network's message when the parameters cannot be used.
    virtual void checkParameters(const Value& /*networkParams*/) {}
    // The plug-in calls of the set-up, in order; answers whether the network is ready.
    virtual bool setUp(const Value& networkParams);
    // The network's own set-up call ("init" with its parameters).
    virtual void setUpCall(const Value& /*networkParams*/) { callPlugin("init"); }
    // Registers the callbacks of the given type with the plug-in (step 1 of `init`).
    virtual void registerTypeCallbacks(const NetworkCallbacks& callbacks);
    virtual void registerLoadedCallbacks();
    void registerVideoCallbacks();

    // Whether a request may go to the plug-in (an id configured); false answers (false) at once.
    virtual bool canRequestInterstitial() const { return true; }
    virtual bool canRequestRewarded() const { return true; }
    virtual void requestInterstitial(const std::string& /*screen*/) { callPlugin("cacheInterstitial"); }
    virtual void requestRewarded() { callPlugin("cacheIncentivizedInterstitial"); }
    // Around the shows: what the adapter does just before the plug-in shows.
    virtual void beforeInterstitialShow() {}
    virtual void beforeRewardedShow() {}
    // When the plug-in reports a closed interstitial, before `close`; and a closed rewarded video.
    virtual void interstitialClosed() {}
    virtual void beforeRewardedClosed() {}

    std::shared_ptr<PluginAdapter> self() { return std::static_pointer_cast<PluginAdapter>(shared_from_this()); }

    Traits traits_;
    Value native_;
    bool inited_ = false;

    TablePtr interstitialStorage_;
    OnPrepared interstitialLoadedCallback_;
    TablePtr rewardedStorage_;
    OnPrepared rewardedLoadedCallback_;
    OnClosed onClosed_;
    std::function<void(const TablePtr&)> available_;
    std::function<void(const TablePtr&)> invalidate_;
    std::set<std::string> autoCacheTypes_;
    OnLoaded bannerLoadedCallback_;

private:
    static void enrol(const std::shared_ptr<PluginAdapter>& adapter);
};

// The plug-in registered under the name, or nil. On Windows Phone a missing plug-in with a bridge
// (a module name under the library path) is the bridge. Prints "Vantor Enterprise: <name> missing."
// when there is neither, unless `silent`.
Value findPlugin(const std::string& name, bool silent = false, const std::string& bridgeModule = {});

// A function that does nothing when the callback is absent.
std::function<void()> orNothing(const std::function<void()>& callback);

}  // namespace qk::QKNatives
