/*
 * Carries ad requests from the program to a native plug-in and its reports back to the program's
 * callbacks. `init` registers the listeners and runs the set-up once; after that a prepare call
 * stores its callback and asks the plug-in, whose loaded report creates a table that stands for
 * the ad. Showing requires that same table and uses it up. Plug-in listeners hold the adapter
 * strongly, so a per-loop list clears each living adapter's plug-in and callbacks when the run
 * ends.
 */
#include "qklibrary/QKNatives/PluginAdapter.hpp"

#include <algorithm>

#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKNatives {

namespace {

// The adapters made in this run. Each is held by its module and by the functions its plug-in keeps;
// at the end of the run they let go of the plug-in, which ends that hold.
struct RunAdapters {
    explicit RunAdapters(Loop&) {}
    ~RunAdapters() {
        for (const auto& weak : adapters) {
            // An adapter that has already been destroyed gives null here and is skipped.
            if (auto adapter = weak.lock()) adapter->endOfRun();
        }
    }
    // Weak, so that this list does not itself keep adapters alive until the end of the run.
    std::vector<std::weak_ptr<PluginAdapter>> adapters;
};

}  // namespace

Value findPlugin(const std::string& name, bool silent, const std::string& bridgeModule) {
    Value plugin;
    if (Plugins* plugins = Plugins::current(); plugins && plugins->has(name)) plugin = plugins->find(name);
    // The bridge is tried only on Windows Phone, when the registry had nothing and the adapter
    // names one. `silent` suppresses the message alone; the search is the same.
    if (plugin.isNil() && !bridgeModule.empty() && QKGlobals::platform().winphone)
        plugin = QKRequire::require(QKGlobals::libPath() + bridgeModule);
    if (plugin.isNil() && !silent) logInfo("Vantor Enterprise: " + name + " missing.");
    return plugin;
}

// Lets a listener call the result without testing it for empty.
std::function<void()> orNothing(const std::function<void()>& callback) {
    return callback ? callback : [] {};
}

void PluginAdapter::enrol(const std::shared_ptr<PluginAdapter>& adapter) {
    // Only enrolled adapters are cleared at the end of the run; one left out would stay in the
    // ownership cycle with its plug-in.
    kernel::perLoop<RunAdapters>(kernel::loop())->adapters.push_back(adapter);
}

PluginAdapter::PluginAdapter(Traits traits) : traits_(std::move(traits)) {
    native_ = findPlugin(traits_.pluginName, traits_.silent, traits_.bridgeModule);
}

// Takes the given plug-in as it is, with no registry lookup and no message when it is nil.
PluginAdapter::PluginAdapter(Traits traits, Value native) : traits_(std::move(traits)), native_(std::move(native)) {}

bool PluginAdapter::serves(const std::string& type) const {
    return std::find(traits_.types.begin(), traits_.types.end(), type) != traits_.types.end();
}

// Decided by the traits alone: it tells which kinds of ads the adapter serves, not whether the
// plug-in is present or has the function. `pluginOffers` checks the latter.
bool PluginAdapter::offers(Operation operation) const {
    switch (operation) {
        case Operation::simulateAutoCache: return traits_.autoCache;
        case Operation::showBanner:
        case Operation::hideBanner: return serves(kBanner);
        case Operation::prepareInterstitial:
        case Operation::displayInterstitial:
        case Operation::getPreparedInterstitial:
        case Operation::validateCache: return serves(kInterstitial);
        case Operation::prepareIncentivizedInterstitial:
        case Operation::showIncentivizedInterstitial: return serves(kIncentivized);
        case Operation::enableMoreGamesCache:
        case Operation::showMoreGames: return serves(kMoreGames);
        case Operation::prepareNative:
        case Operation::createNative: return serves("native");
    }
    return false;
}

bool PluginAdapter::pluginOffers(const char* operation) const {
    return hasPlugin() && fieldOf(native_, operation).isFunction();
}

// A missing plug-in or function gives an empty list instead of an error, which `askPlugin` then
// reads as false.
Values PluginAdapter::callPlugin(const char* operation, const Values& args) const {
    if (!hasPlugin()) return {};
    const Value function = fieldOf(native_, operation);
    if (!function.isFunction()) return {};
    return function.asFunction()(args);
}

bool PluginAdapter::askPlugin(const char* operation, const Values& args) const {
    return arg(callPlugin(operation, args), 0).truthy();
}

// Listeners that capture a bare `this` must be registered through here, since the strong reference
// stored beside the body is what keeps that pointer valid.
void PluginAdapter::registerWith(const char* operation, std::function<void(const Values&)> body) {
    // The plug-in keeps its listeners for as long as it lives, and so the adapter they serve.
    auto keep = self();
    callPlugin(operation, {Function::fromVoid([keep, body = std::move(body)](const Values& a) { body(a); })});
}

void PluginAdapter::safely(const std::function<void()>& body) {
    QKUtil::safeCall([&]() -> Values {
        body();
        return {};
    });
}

void PluginAdapter::answer(const OnPrepared& onPrepared, bool ok, const TablePtr& adObject) {
    if (!onPrepared) return;
    // On failure the object is replaced by null, because the storage passed in may still hold an
    // ad from an earlier load.
    safely([&] { onPrepared(ok, ok ? adObject : nullptr); });
}

bool PluginAdapter::init(const Value& networkParams, const NetworkCallbacks& callbacks) {
    // Runs before the `inited_` test because each call brings the callbacks of one ad type; an
    // adapter that serves several types needs them registered on later calls too.
    if (hasPlugin()) registerTypeCallbacks(callbacks);
    if (inited_) return true;
    // The trait decides whether parameters are checked when there is no plug-in: either before the
    // early return or only after it.
    if (!traits_.checksNeedPlugin) checkParameters(networkParams);
    if (!hasPlugin()) return false;
    if (traits_.checksNeedPlugin) checkParameters(networkParams);
    // If the set-up answers false the flag stays false, so the next `init` tries again.
    inited_ = setUp(networkParams);
    return inited_;
}

bool PluginAdapter::setUp(const Value& networkParams) {
    // The network's own set-up call goes first, ahead of the listeners registered below.
    setUpCall(networkParams);
    if (traits_.videoCallbacks) registerVideoCallbacks();
    // The option is compared with true, so an absent one is sent as false rather than left out.
    if (traits_.autorefresh) callPlugin("setAutorefresh", {Value(networkParams["autorefresh"] == Value(true))});
    registerLoadedCallbacks();
    return true;
}

void PluginAdapter::registerVideoCallbacks() {
    // These listeners use nothing of the adapter, so they are passed directly instead of through
    // `registerWith`, which would tie its lifetime to them.
    callPlugin("registerVideoCallbacks",
               {Function::fromVoid([](const Values&) { AdSupport::notify(AdConstants::kQKAdsWillStartVideo); }),
                Function::fromVoid([](const Values&) { AdSupport::notify(AdConstants::kQKAdsDidStopVideo); })});
}

void PluginAdapter::registerLoadedCallbacks() {
    // These listeners belong to the adapter and are registered once, at set-up, for each type it
    // serves. They find the callback to answer in the fields, so a new request needs no new
    // registration.
    if (serves(kBanner))
        registerWith("registerBannerLoadedCallback", [this](const Values& a) { bannerLoaded(arg(a, 0).truthy()); });
    if (serves(kInterstitial))
        registerWith("registerInterstitialLoadedCallback",
                     [this](const Values& a) { interstitialLoaded(arg(a, 0).truthy()); });
    if (serves(kIncentivized)) {
        registerWith("registerIncentivizedInterstitialLoadedCallback",
                     [this](const Values& a) { rewardedLoaded(arg(a, 0).truthy()); });
        registerWith("registerIncentivizedInterstitialClosedCallback",
                     [this](const Values& a) { rewardedClosed(arg(a, 0).truthy()); });
    }
}

void PluginAdapter::registerTypeCallbacks(const NetworkCallbacks& callbacks) {
    if (callbacks.type == kBanner) {
        const auto blockUI = orNothing(callbacks.blockUI);
        registerWith("registerBlockInterface", [blockUI](const Values&) { safely(blockUI); });
        if (traits_.bannerClick) {
            const auto click = orNothing(callbacks.click);
            registerWith("registerBannerClickedCallback", [click](const Values&) { safely(click); });
        }
    } else if (callbacks.type == kInterstitial) {
        const auto close = callbacks.close;
        // The adapter's own hook must run even when no close callback was given, so the callback
        // is tested inside the listener. The hook comes first, before the program's code hears of
        // the closing.
        registerWith("registerInterstitialClosedCallback", [this, close](const Values&) {
            interstitialClosed();
            if (close) safely(close);
        });
        if (traits_.interstitialClick) {
            const auto click = orNothing(callbacks.click);
            registerWith("registerInterstitialClickedCallback", [click](const Values&) { safely(click); });
        }
    } else if (callbacks.type == kIncentivized) {
        // Kept as fields because the adapter fires them itself, on a load and on a show. Another
        // `init` for this type replaces them.
        available_ = callbacks.available;
        invalidate_ = callbacks.invalidate;
        if (traits_.rewardedClick) {
            const auto click = orNothing(callbacks.click);
            registerWith("registerIncentivizedInterstitialClickedCallback", [click](const Values&) { safely(click); });
        }
    }
}

void PluginAdapter::simulateAutoCache(const std::string& type) {
    autoCacheTypes_.insert(type);
    // Starts the first load at once; `rewardedClosed` starts the following ones. The empty
    // callback is enough because the loaded ad waits in `rewardedStorage_`. For other types the
    // name is only recorded here.
    if (type == kIncentivized) prepareIncentivizedInterstitial([](bool, const TablePtr&) {});
}

// The default for adapters without banners: the request is answered with a failure before the call
// returns.
void PluginAdapter::showBanner(double, double, const std::optional<BannerAnchor>&, const OnLoaded& onLoaded) {
    bannerLoadedCallback_ = onLoaded;
    bannerLoaded(false);
}

void PluginAdapter::bannerLoaded(bool ok) {
    if (!bannerLoadedCallback_) return;
    // Works on a copy, since the callback may ask for another banner and so replace the field
    // while it is running. The field is not cleared, so a later report reaches the same callback
    // again.
    const auto onLoaded = bannerLoadedCallback_;
    const std::string network = bannerNetworkName();
    safely([&] { onLoaded(ok, network); });
}

void PluginAdapter::interstitialLoaded(bool ok) {
    // The table is empty and serves by its identity: `displayInterstitial` accepts only this very
    // object.
    if (ok) interstitialStorage_ = Table::make();
    answer(interstitialLoadedCallback_, ok, interstitialStorage_);
}

void PluginAdapter::prepareInterstitial(const std::string& screen, const OnPrepared& onPrepared) {
    // An ad that is already loaded is handed out again without asking the plug-in, so repeated
    // calls give the same object until it is shown or found invalid.
    if (interstitialStorage_) {
        answer(onPrepared, true, interstitialStorage_);
        return;
    }
    if (!hasPlugin() || !canRequestInterstitial()) {
        answer(onPrepared, false, nullptr);
        return;
    }
    // Set before the request goes out, so that a plug-in answering during the call finds the right
    // callback.
    interstitialLoadedCallback_ = onPrepared;
    requestInterstitial(screen);
}

void PluginAdapter::displayInterstitial(const TablePtr& adObject, const std::string&) {
    // An object from an earlier load, or one already shown, no longer matches the storage and is
    // ignored.
    if (!hasPlugin() || !adObject || adObject != interstitialStorage_) return;
    beforeInterstitialShow();
    callPlugin("showInterstitial");
    // With the storage empty, the same object cannot be shown twice and the next prepare asks for
    // a new ad.
    interstitialStorage_.reset();
}

TablePtr PluginAdapter::getPreparedInterstitial(const std::string&) { return interstitialStorage_; }

bool PluginAdapter::validateCache(const TablePtr&) {
    if (hasPlugin() && !askPlugin("hasInterstitialReady")) {
        // The plug-in no longer has the ad, so the table that stood for it is dropped; otherwise
        // prepare would keep handing it out.
        interstitialStorage_.reset();
        return false;
    }
    return true;
}

void PluginAdapter::rewardedLoaded(bool ok) {
    if (ok) {
        rewardedStorage_ = Table::make();
        if (available_) {
            // The general listener is told before the callback of the prepare call. The local copy
            // keeps the object alive for it even if the storage changes meanwhile.
            const auto ad = rewardedStorage_;
            safely([&] { available_(ad); });
        }
    }
    answer(rewardedLoadedCallback_, ok, rewardedStorage_);
}

void PluginAdapter::prepareIncentivizedInterstitial(const OnPrepared& onPrepared) {
    if (rewardedStorage_) {
        answer(onPrepared, true, rewardedStorage_);
        return;
    }
    if (!hasPlugin() || !canRequestRewarded()) {
        answer(onPrepared, false, nullptr);
        return;
    }
    rewardedLoadedCallback_ = onPrepared;
    requestRewarded();
}

void PluginAdapter::showIncentivizedInterstitial(const TablePtr& adObject, const OnClosed& onClosed) {
    if (!hasPlugin() || !adObject || adObject != rewardedStorage_) return;
    // Cleared before any outside code runs, so a prepare made from `invalidate_` or during the
    // show requests a new ad instead of getting the one being used up.
    rewardedStorage_.reset();
    if (invalidate_) safely([&] { invalidate_(adObject); });
    // Stored before the plug-in is called, because the closed report looks for it here.
    onClosed_ = onClosed;
    beforeRewardedShow();
    callPlugin("showIncentivizedInterstitial");
}

void PluginAdapter::rewardedClosed(bool watched) {
    beforeRewardedClosed();
    if (onClosed_) {
        // Copied because the callback may show another ad, which overwrites the field during the
        // call.
        const auto onClosed = onClosed_;
        safely([&] { onClosed(watched); });
    }
    // Reloading follows the callback, so the program learns of the closing first. If the callback
    // has already led to a loaded ad, prepare finds it in the storage and makes no request.
    if (autoCacheTypes_.count(kIncentivized)) prepareIncentivizedInterstitial([](bool, const TablePtr&) {});
}

// Dropping the plug-in breaks the cycle of adapter, plug-in and listeners; the callbacks go too,
// as they may hold objects of the program. `inited_` and the auto-cache types are left unchanged,
// so this is an end state, not a reset for reuse.
void PluginAdapter::endOfRun() {
    native_ = Value();
    interstitialStorage_.reset();
    interstitialLoadedCallback_ = nullptr;
    rewardedStorage_.reset();
    rewardedLoadedCallback_ = nullptr;
    onClosed_ = nullptr;
    available_ = nullptr;
    invalidate_ = nullptr;
    bannerLoadedCallback_ = nullptr;
}

}  // namespace qk::QKNatives
