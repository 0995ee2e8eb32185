/*
 * Keeps a stock of ready rewarded videos and shows one on request. `setup` builds the ordering
 * from the networks initialized by then and starts the first fill, so networks have to be added
 * before it. A fill hands the ordered networks to the loader, the networks deliver ads through the
 * callbacks made in `callbacksOf`, and the storage's own callbacks notify the hub and start the
 * next fill once the stock runs out. All of it shares one `State` per loop, whose `loading` and
 * `videoOnScreen` flags keep fills and videos from overlapping.
 */
#include "qklibrary/QKAds/QKIncentivizedInterstitial.hpp"

#include <fmt/format.h>

#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdObjectLoader.hpp"
#include "qklibrary/QKAds/AdObjectStorage.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKAds/NetworkOrdering.hpp"
#include "qklibrary/QKAds/QKInterstitial.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKIncentivizedInterstitial {

namespace {

using AdConstants::networkTypes::incentivizedInterstitial;

const char* flag(bool b) { return b ? "✅" : "❌"; }

// The callers format their text before the debug check here, so their arguments have to be valid
// outside debug too.
void debugPrint(const std::string& message) {
    if (kernel::isDebug()) AdSupport::print(fmt::format("QKIncentivizedInterstitial\n{}\n ", message));
}

// The callbacks wired in the constructor fetch this object through `state()` when they run and
// capture no pointer to it.
struct State {
    explicit State(Loop&);

    AdObjectStoragePtr storage = AdObjectStorage::new_();
    AdObjectLoaderPtr loader = AdObjectLoader::new_(
        {AdConstants::tryNext::incentivizedInterstitial, kPrepareTimeLimit, std::nullopt, incentivizedInterstitial});
    // Null until `setup`; the null test is how the functions below recognize the unconfigured
    // state.
    std::shared_ptr<NetworkOrdering> ordering;
    bool debugMode = false;
    // Set before the network is asked to show, cleared by its answer or by the guard. No fill
    // starts while it is set.
    bool videoOnScreen = false;
    // True from the start of a loader walk until its answer, so that only one fill runs at a time.
    bool loading = false;
    // Emptiness of the storage as of the last add or removal. It makes the loaded notice go out
    // once per change from empty to filled, not once per ad.
    bool wasEmpty = true;
    // Videos shown since the start or since the last suspension of more than 1800 s.
    double sessionOrder = 0;
    // Id of the latest impression; the click and completion events carry it so that they can be
    // joined to that impression.
    std::string impressionId;
    PausableTimerPtr guard;
    double suspendTime = 0;
    Value persistence;
    Subscription system;
};

State& state() { return *kernel::perLoop<State>(kernel::loop()); }

// Does nothing during a walk, during a video or before `setup`, so callers may ask for a fill at
// any time without checking first.
void fillCache() {
    State& s = state();
    debugPrint(
        fmt::format("fillCache - loadingInProgress: {}; videoOnScreen: {}", flag(s.loading), flag(s.videoOnScreen)));
    if (s.loading || s.videoOnScreen || !s.ordering) return;
    // Shared, because the loader goes on taking networks from it after this function has returned.
    auto remaining = std::make_shared<std::deque<AdNetworkPtr>>();
    for (const auto& network : s.ordering->generateNewOrderedNetworkList()) remaining->push_back(network);
    if (remaining->empty()) {
        AdSupport::print("QKAds :: WARNING :: No networks configured for incentivizedInterstitial");
        return;
    }
    const auto first = remaining->front();
    remaining->pop_front();
    // Set before the call: should the loader answer from inside `prepareNetwork`, the answer's
    // `false` is the last write and the flag does not stick.
    s.loading = true;
    s.loader->prepareNetwork(first, remaining, [](bool) { state().loading = false; });
}

State::State(Loop&) {
    persistence = AdSupport::persistence();
    suspendTime = AdSupport::wallSeconds();
    // Wall time is noted on suspension and compared on resume. Suspended at 10000 s and resumed at
    // 11800 s, the difference is exactly 1800 and the session count goes on; at 11801 s it starts
    // again from 0.
    system = AdSupport::listenSystemEvents([] { state().suspendTime = AdSupport::wallSeconds(); },
                                           [] {
                                               State& st = state();
                                               if (AdSupport::wallSeconds() - st.suspendTime > 1800)
                                                   st.sessionOrder = 0;
                                           });
    loader->setPrepareAdObject([](const AdNetworkPtr& network, const AdObjectLoader::Answer& answer) {
        if (auto module = std::dynamic_pointer_cast<NetworkModule>(network))
            module->prepareIncentivizedInterstitial(answer);
    });
    loader->setEventLog([](const std::string& name, const TablePtr& params) { AdSupport::logEvent(name, params); });
    storage->addCallbacks().push_back([](AdObjectStorage&, const TablePtr& ad) {
        State& st = state();
        debugPrint(fmt::format("⏩ onAdObjectedAddedCallback   = previous isStorageEmpty: {}; adObject: {}",
                               flag(st.wasEmpty), AdObject::describe(ad)));
        // Tests the value from before this add: the first ad after an empty spell sends the
        // notice, a second one finds false and stays silent.
        if (st.wasEmpty) AdSupport::notify(AdConstants::kQKAdsIncentivizedInterstitialLoaded);
        st.wasEmpty = false;
    });
    storage->removeCallbacks().push_back([](AdObjectStorage& storage, const TablePtr& ad) {
        State& st = state();
        st.wasEmpty = storage.isEmpty();
        debugPrint(fmt::format("⏪ onAdObjectedRemovedCallback =      new isStorageEmpty: {}; adObject: {}",
                               flag(st.wasEmpty), AdObject::describe(ad)));
        if (st.wasEmpty) {
            AdSupport::notify(AdConstants::kQKAdsIncentivizedInterstitialUnavailable);
            // Deferred so that the fill starts after the removal has returned, not from within the
            // storage's callback.
            AdSupport::after(0, [] { fillCache(); });
        }
    });
}

// The callbacks of one network: `available` tags the ad object with the network it came from.
NetworkCallbacks callbacksOf(const std::string& name) {
    NetworkCallbacks c;
    c.type = incentivizedInterstitial;
    // The instance is looked up when an ad arrives, because these callbacks are handed to
    // `initializeNetwork` before there is an instance to capture. The tag has to be set before the
    // add, as the storage groups ads by network.
    c.available = [name](const TablePtr& ad) {
        if (!ad) return;
        const auto network = NetworkLoader::getInstance(name);
        if (!network) return;
        AdObject::convertTable(ad, network);
        state().storage->add(ad);
    };
    // An ad without a network tag never went through `available`, so there is nothing to remove
    // for it.
    c.invalidate = [](const TablePtr& ad) {
        if (ad && AdObject::networkOf(ad)) state().storage->remove(ad);
    };
    c.click = [] {
        State& s = state();
        AdSupport::logEvent("qk_ads_impression_clicked", Table::make({{"qk_impression_id", s.impressionId}}));
        static_cast<void>(AdSupport::retrieveKey(s.persistence, "impressionClicked"));
    };
    return c;
}

// Answers false after 10 ms, so a refused caller never hears back from inside its own call. The
// callback is copied into the timer's closure, since the reference may be gone by then.
void refuseLater(const std::function<void(bool)>& callback) {
    AdSupport::after(10, [callback] {
        if (callback) callback(false);
    });
}

}  // namespace

// The first use on a loop creates the state and with it the system event listener.
void load() { static_cast<void>(state()); }

// Refuses while any full-screen ad is up, otherwise takes the first ad along the network queue.
// With nothing ready the callback hears false at once, inside this call, unlike the delayed
// refusals.
void showIncentivizedInterstitial(std::function<void(bool watched)> callback) {
    State& s = state();
    if (s.videoOnScreen) {
        AdSupport::print("QKAds :: WARNING :: Incentivized interstitial currently on screen, ignoring call");
        refuseLater(callback);
        return;
    }
    if (QKInterstitial::isOnScreen()) {
        AdSupport::print("QKAds :: WARNING :: Interstitial currently on screen, ignoring call");
        refuseLater(callback);
        return;
    }
    if (!s.ordering) {
        AdSupport::print("QKAds :: WARNING :: Incentivized interstitial not configured, ignoring call");
        return;
    }
    std::vector<AdNetworkPtr> networks(s.ordering->networks().begin(), s.ordering->networks().end());
    // The queue is built from the networks that hold an ad now, not from all configured ones.
    const auto withAds = s.storage->getNetworksSetWithStorageFromArray(networks);
    const NetworkList queue = s.ordering->generateOrderedNetworkListWithOnly(withAds);
    debugPrint(fmt::format("getAdObjectToDisplay\nnetworksWithAdObjects: {}\nnetworkQueue: {}", withAds.size(),
                           NetworkOrdering::describe(queue)));
    TablePtr ad;
    NetworkModulePtr network;
    for (std::size_t i = 0; i < queue.size() && !ad; ++i) {
        const auto& set = s.storage->getStorageForNetwork(queue[i]);
        if (set.empty()) continue;
        ad = *set.begin();
        network = queue[i];
        // One-based position in the queue, reported with the impression: if `queue[0]` has no ad
        // and `queue[1]` has one, the order is 2. The ad is only picked here; in this code the
        // network's `invalidate` callback is what takes it out of the storage.
        ad->set("networkOrder", Value(i + 1));
    }
    if (!ad) {
        QKErrorAnalytics::sendErrorMessage("showIncentivizedInterstitial called with no ads available");
        if (callback) callback(false);
        return;
    }
    debugPrint("Will show incentivized interstitial for network: " + network->name());
    // An interstitial load still under way would otherwise display over the video when it
    // finishes; with the pending list cleared, `displayDecision` turns it down.
    QKInterstitial::ignorePendingInterstitial();
    // Set ahead of the network call, so that an answer given inside that call leaves the flag
    // false.
    s.videoOnScreen = true;
    AdSupport::stop(s.guard);
    // Frees the screen when the network gives no answer in time. It neither answers the caller nor
    // starts a fill.
    s.guard = AdSupport::after(kOnScreenGuard, [] {
        State& st = state();
        st.videoOnScreen = false;
        st.guard.reset();
    });
    s.sessionOrder += 1;
    s.impressionId = QKAnalytics::generateUniqueString();
    AdSupport::storeKey(s.persistence, "impressionUniqueId", Value(s.impressionId));
    AdSupport::logEvent("qk_ads_impression", Table::make({{"qk_ad_network", network->name()},
                                                          {"qk_ad_network_order", ad->get("networkOrder")},
                                                          {"qk_ad_type", incentivizedInterstitial},
                                                          {"qk_ad_session_order", s.sessionOrder},
                                                          {"qk_impression_id", s.impressionId}}));
    // The closure takes a copy of the name, so it does not keep the network module alive.
    const std::string name = network->name();
    network->showIncentivizedInterstitial(ad, [callback, name](bool watched) {
        State& st = state();
        debugPrint(fmt::format("QKAds :: Received incentivized interstitial callback from '{}' with '{}'", name,
                               watched ? "true" : "false"));
        // Logged before the caller's callback, which may show another video and so replace
        // `impressionId`.
        AdSupport::logEvent("qk_ads_impression_completed",
                            Table::make({{"qk_impression_id", st.impressionId}, {"complete", watched}}));
        // Cleared before the callback runs, so that the callback can show the next video straight
        // away.
        st.videoOnScreen = false;
        AdSupport::stop(st.guard);
        // Runs after the callback below. If that callback has started another video, `fillCache`
        // sees the flag and returns.
        AdSupport::after(0, [] { fillCache(); });
        if (callback) callback(watched);
    });
}

// Looks at the configuration and the stock only; a video on screen does not make it false,
// although a show request would be refused then.
bool hasOfferAvailable() {
    State& s = state();
    return s.ordering && !s.storage->isEmpty();
}

bool isOnScreen() { return state().videoOnScreen; }

// In debug mode every network but the dummy is dropped here, so the mode has to be set before the
// real networks are added.
void addNetwork(const Value& entry) {
    State& s = state();
    if (s.debugMode && entry["name"] != Value(kDebugNetwork)) return;
    const std::string name = entry["name"].stringOr("");
    debugPrint(fmt::format("addNetwork - name: {:>30}; weight: {:>3}; backfill: {:>3}", name,
                           entry["incentivizedInterstitialWeight"].numberOr(0),
                           entry["incentivizedInterstitialBackfillPriority"].numberOr(1000)));
    static_cast<void>(NetworkLoader::initializeNetwork(entry, incentivizedInterstitial, callbacksOf(name)));
}

void setConfiguration(const Value& config) {
    const Value tryNext = config["incentivizedInterstitialTryNext"];
    // Without a number the current loader stays as it is.
    if (!tryNext.isNumber()) return;
    State& s = state();
    auto options = s.loader->options();
    options.timeToTryNext = tryNext.asNumber();
    // The loader's options are fixed at its making: a new loader with the new delay takes its place.
    auto loader = AdObjectLoader::new_(options);
    // A new loader starts without hooks, so both are set again. They have to match the ones in the
    // `State` constructor.
    loader->setPrepareAdObject([](const AdNetworkPtr& network, const AdObjectLoader::Answer& answer) {
        if (auto module = std::dynamic_pointer_cast<NetworkModule>(network))
            module->prepareIncentivizedInterstitial(answer);
    });
    loader->setEventLog([](const std::string& name, const TablePtr& params) { AdSupport::logEvent(name, params); });
    s.loader = loader;
}

// The dummy is registered once. Switching the mode off leaves it registered and only lifts the
// filter in `addNetwork`.
void setDebugMode(bool flag) {
    State& s = state();
    if (flag && !NetworkLoader::isInitializedForType(kDebugNetwork, incentivizedInterstitial)) {
        static_cast<void>(NetworkLoader::initializeNetwork(
            Value(Table::make({{"name", kDebugNetwork}, {"enabled", true}, {"incentivizedInterstitialWeight", 100}})),
            incentivizedInterstitial, callbacksOf(kDebugNetwork)));
    }
    s.debugMode = flag;
}

// A further call replaces the ordering; its fill is skipped if a walk is already running.
void setup() {
    State& s = state();
    s.ordering = std::make_shared<NetworkOrdering>(
        incentivizedInterstitial, kScreen, NetworkLoader::getInitializedNetworkOfType(incentivizedInterstitial));
    fillCache();
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        load();
        return Value(Table::make({
            {"showIncentivizedInterstitial", Function::fromVoid([](const Values& a) {
                 const Value callback = arg(a, 0);
                 // The script's value is held by copy until the video ends. Anything but a
                 // function is accepted and ignored.
                 showIncentivizedInterstitial([callback](bool watched) {
                     if (callback.isFunction()) callback.asFunction()({watched});
                 });
             })},
            {"hasOfferAvailable", Function::fromValue([](const Values&) { return Value(hasOfferAvailable()); })},
            {"isOnScreen", Function::fromValue([](const Values&) { return Value(isOnScreen()); })},
            {"addNetwork", Function::fromVoid([](const Values& a) { addNetwork(arg(a, 0)); })},
            {"setConfiguration", Function::fromVoid([](const Values& a) { setConfiguration(arg(a, 0)); })},
            {"setDebugMode", Function::fromVoid([](const Values& a) { setDebugMode(arg(a, 0).truthy()); })},
            {"setup", Function::fromVoid([](const Values&) { setup(); })},
        }));
    });
}

}  // namespace qk::QKIncentivizedInterstitial
