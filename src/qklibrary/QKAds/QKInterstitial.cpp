/*
 * Shows full-screen ads for named screens, each with its own network ordering, display probability
 * and cache of ready ads. `showInterstitial` tries the cache first, then ads the networks already
 * hold, and last queues a load whose answer displays the ad if the request is still pending. A
 * single coroutine works through the load queue one screen at a time, stops while an ad is on
 * screen and is started again by `close`. Each display drops the used ad and queues its screen for
 * the next one. Networks have to be initialized before `addScreensInfo`, which builds the
 * orderings from them.
 */
#include "qklibrary/QKAds/QKInterstitial.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include "platform/Coroutine.hpp"
#include "platform/Engine.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKAds/NetworkOrdering.hpp"
#include "qklibrary/QKAds/QKIncentivizedInterstitial.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKInterstitial {

namespace {

using AdConstants::networkTypes::interstitial;
// Negated, it marks "no display yet", so the first request passes any cut-off; as a load priority
// it sorts a screen behind those with a finite one.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Screen {
    std::shared_ptr<NetworkOrdering> ordering;
    // Share of display decisions that go through. At 0 the screen is not even loaded.
    double probability = 1;
    // Lower values are preloaded earlier; a negative one means no preload.
    double initialLoadPriority = kInfinity;
    // Least number of seconds between the last display on any screen and the next one on this
    // screen. The elapsed time is not negative, so -1 never blocks.
    double cutOffTimer = -1;
};

struct State {
    explicit State(Loop&);

    bool debugMode = false;
    double cutOffTimer = -1;
    // Compared with `showCount`, which is kept on disk, so the skipped calls are counted across
    // runs and not per run.
    double showAfterCalls = 0;
    // Empty means the built-in delay applies.
    std::optional<double> interstitialTryNext;

    // Serves both as the flag that an ad is up and as the network that shows it. The loader does
    // not start a load while it is set.
    NetworkModulePtr onScreen;
    PausableTimerPtr guard;
    double showCount = 0;
    double impressionTotal = 0;
    double lastDisplay = -kInfinity;
    // Screens with a request that still stands. A display does not take the name out;
    // `ignorePendingInterstitial` empties the list.
    std::vector<std::string> pending;
    std::map<std::string, Screen> screens;
    // Insertion order of the ready ad objects, so that a walk over a cache is the same on every run.
    std::map<std::string, std::vector<TablePtr>> caches;
    double sessionOrder = 0;
    std::map<std::string, double> locationOrder;
    std::string impressionId;

    // Each name is in here at most once. The front entry is the one being loaded and stays in
    // place until its answer.
    std::deque<std::string> queue;
    // One callback per screen: a later one replaces the earlier.
    std::map<std::string, std::function<void(bool)>> queueCallbacks;
    std::shared_ptr<Coroutine> loader;
    // True from just before the coroutine's first run until `runLoader` ends; meanwhile
    // `queueScreen` only appends.
    bool loaderRunning = false;

    double suspendTime = 0;
    Value persistence;
    Subscription system;
};

State& state() { return *kernel::perLoop<State>(kernel::loop()); }

void writeCounters(State& s) {
    // The table store reports a failed write itself; the counters stay in memory for this run.
    static_cast<void>(QKTableToDisk::write(
        Table::make({{"showCount", s.showCount}, {"impressionTotal", s.impressionTotal}}), kInfoFile));
}

double secondsSinceStart() { return kernel::now() / 1000; }

bool isPending(const State& s, const std::string& screen) {
    return std::find(s.pending.begin(), s.pending.end(), screen) != s.pending.end();
}

// A name that was not set up shares the default screen, with its cache, probability and cut-off.
std::string resolveScreen(const State& s, const std::string& screen) {
    return s.screens.count(screen) ? screen : std::string(kDefaultScreen);
}

void close();
void queueScreen(const std::optional<std::string>& screen, std::function<void(bool)> callback);

// The limits are seconds away and add up: 20 s does nothing, 2000 s closes the ad and resets the
// session counts, 30000 s also has the networks check the cached ads.
void onResume() {
    State& s = state();
    const double away = AdSupport::wallSeconds() - s.suspendTime;
    if (away > 30 && s.onScreen) close();
    if (away > 1800) {
        s.sessionOrder = 0;
        for (auto& [name, order] : s.locationOrder) order = 0;
    }
    if (away > 28800) {
        // An ad without a screen of its own can sit in several caches, so the ones already asked
        // about are remembered and each is checked once.
        std::vector<TablePtr> checked;
        std::vector<TablePtr> invalid;
        for (const auto& [name, cache] : s.caches) {
            for (const auto& ad : cache) {
                if (std::find(checked.begin(), checked.end(), ad) != checked.end()) continue;
                checked.push_back(ad);
                const auto network = std::dynamic_pointer_cast<NetworkModule>(AdObject::networkOf(ad));
                // Stays true unless the network says otherwise, so an ad whose network is no
                // `NetworkModule` is kept.
                bool valid = true;
                QKUtil::safeCall([&]() -> Values {
                    if (network) valid = network->validateCache(ad);
                    return {};
                });
                if (!valid) invalid.push_back(ad);
            }
        }
        // Erasing waits until all checks are done, as the loop above is still walking these same
        // caches.
        for (auto& [name, cache] : s.caches) {
            std::erase_if(cache, [&](const TablePtr& ad) {
                return std::find(invalid.begin(), invalid.end(), ad) != invalid.end();
            });
        }
        for (const auto& [name, cache] : s.caches) {
            if (!hasInterstitialReady(name)) queueScreen(name, nullptr);
        }
    }
}

State::State(Loop&) {
    QKGlobals::set("kQKInterstitialClosedEvent", Value(AdConstants::kQKInterstitialClosedEvent));
    persistence = AdSupport::persistence();
    suspendTime = AdSupport::wallSeconds();
    system = AdSupport::listenSystemEvents([] { state().suspendTime = AdSupport::wallSeconds(); }, [] { onResume(); });
    // Without a stored table both counters stay at 0, as on a first run.
    if (const TablePtr info = QKTableToDisk::read(kInfoFile)) {
        showCount = info->get("showCount").numberOr(0);
        impressionTotal = info->get("impressionTotal").numberOr(0);
    }
}

// The same ad can be cached for several screens; once shown or invalid it must not be found under
// any of them.
void removeEverywhere(State& s, const TablePtr& ad) {
    for (auto& [name, cache] : s.caches) std::erase(cache, ad);
}

void queueEmptyCachedScreens(State& s) {
    // The names are copied because `queueScreen` can run the loader at once, and the loader can
    // reach the caches during the walk.
    std::vector<std::string> names;
    for (const auto& [name, cache] : s.caches) names.push_back(name);
    for (const auto& name : names) {
        if (!hasInterstitialReady(name)) queueScreen(name, nullptr);
    }
}

// An ad that names a screen goes to that cache alone, which is created if need be. One without a
// screen goes to every existing cache whose ordering holds its network: with caches for "menu"
// (networks A and B) and "end" (B), an ad from A lands in "menu" only. The same object is not
// entered twice in one cache.
void store(State& s, const TablePtr& ad) {
    const Value screen = ad->get("screen");
    if (screen.isString()) {
        auto& cache = s.caches[screen.asString()];
        if (std::find(cache.begin(), cache.end(), ad) == cache.end()) cache.push_back(ad);
        return;
    }
    const auto network = AdObject::networkOf(ad);
    for (auto& [name, cache] : s.caches) {
        // A cache can exist for a name that was never set up, since an ad's own screen name
        // creates one above.
        const auto found = s.screens.find(name);
        if (found == s.screens.end() || !found->second.ordering->hasNetwork(network)) continue;
        if (std::find(cache.begin(), cache.end(), ad) == cache.end()) cache.push_back(ad);
    }
}

// G: one screen; `done` is called once.
void loadScreen(const std::string& name, std::function<void(bool)> done) {
    State& s = state();
    const auto found = s.screens.find(name);
    // A probability of 0 counts as a failed load: the ad could not pass the draw in
    // `displayDecision`.
    if (found == s.screens.end() || found->second.probability == 0) {
        done(false);
        return;
    }
    Screen& screen = found->second;
    // Shared with the walk, which goes on taking networks from it after this function has
    // returned.
    auto remaining = std::make_shared<std::deque<NetworkModulePtr>>();
    for (const auto& network : screen.ordering->generateNewOrderedNetworkList()) remaining->push_back(network);
    if (remaining->empty()) {
        AdSupport::print("QKAds :: WARNING :: No networks configured for " + name);
        done(false);
        return;
    }
    const auto first = remaining->front();
    remaining->pop_front();
    auto walk = std::make_shared<AdSupport::Walk>();
    walk->screen = name;
    walk->timeLimit = kPrepareTimeLimit;
    // The network's own delay for this screen wins, then the configured one, then the constant:
    // 5000 set on the network beats 10000 from the configuration. The configured value is read at
    // each call, so a change reaches walks already under way.
    walk->tryNextDelay = [name](const NetworkModulePtr& network) {
        if (auto own = network->getConfigurationField(interstitial, name, NetworkField::tryNextTime)) return *own;
        return state().interstitialTryNext.value_or(AdConstants::tryNext::interstitial);
    };
    walk->prepare = [name](const NetworkModulePtr& network, const NetworkModule::OnPrepared& onPrepared) {
        network->prepareInterstitial(name, onPrepared);
    };
    walk->onStored = [](const TablePtr& ad) { store(state(), ad); };
    walk->eventType = interstitial;
    // Lets only the first answer through. `done` resumes the loader coroutine, and a second answer
    // could wake it while it waits for the next screen's load.
    auto answered = std::make_shared<bool>(false);
    walk->done = [answered, done = std::move(done)](bool ok) {
        if (*answered) return;
        *answered = true;
        done(ok);
    };
    AdSupport::walk(walk, first, remaining);
}

// Body of the loader coroutine. An ad on screen ends the loop with the queue left as it is, and
// `close` starts a new loader for the rest.
void runLoader() {
    State& s = state();
    while (!s.queue.empty() && !s.onScreen) {
        const std::string screen = s.queue.front();
        // Weak, so that a load's answer does not own the loader; if the loader is gone or finished
        // by then, the answer is dropped.
        std::weak_ptr<Coroutine> self = s.loader;
        // The load's answer resumes the loader on a 0 ms call, never from inside the load.
        loadScreen(screen, [self](bool ok) {
            AdSupport::after(0, [self, ok] {
                if (auto loader = self.lock()) {
                    if (!loader->isDead()) loader->resume({Value(ok)});
                }
            });
        });
        // Suspends here until the answer's delayed call resumes the coroutine with its result.
        const bool ok = arg(Coroutine::yield(), 0).truthy();
        // Fetched again after the wait, during which other code may have changed the queue and the
        // callbacks.
        State& now = state();
        // Moved out and erased before it is called, so that a callback it registers for the same
        // screen survives. With none registered, the lookup gives an empty function, which the
        // test below skips.
        auto callback = std::move(now.queueCallbacks[screen]);
        now.queueCallbacks.erase(screen);
        // The screen leaves the queue before its callback runs: a display from the callback queues
        // the screen again for its next ad, which must not be dropped with this entry.
        if (!now.queue.empty() && now.queue.front() == screen) now.queue.pop_front();
        if (callback) callback(ok);
    }
    state().loaderRunning = false;
}

// F.
void queueScreen(const std::optional<std::string>& screen, std::function<void(bool)> callback) {
    State& s = state();
    if (screen) {
        // A screen already waiting keeps its place in the queue.
        if (std::find(s.queue.begin(), s.queue.end(), *screen) == s.queue.end()) s.queue.push_back(*screen);
        // A reload without a callback leaves an earlier waiting one untouched, so a background
        // refill does not cancel a show request.
        if (callback) s.queueCallbacks[*screen] = std::move(callback);
    }
    // The running loader finds the new entry at its next loop test.
    if (s.loaderRunning) return;
    // Set before the resume: the coroutine runs straight away up to its first wait or its end, and
    // in the latter case clears the flag itself.
    s.loaderRunning = true;
    // The loop's timers hold the loader while it waits for an answer; the state holds it too.
    s.loader = Coroutine::create([](const Values&) -> Values {
        runLoader();
        return {};
    });
    // The local pointer holds the coroutine through this first run, whatever happens to the one in
    // the state.
    const auto loader = s.loader;
    loader->resume();
}

// D.
void display(State& s, const TablePtr& ad, const std::string& screen) {
    const auto network = std::dynamic_pointer_cast<NetworkModule>(AdObject::networkOf(ad));
    if (!network) return;
    if (kernel::isDebug()) AdSupport::print("QKAds :: Will show interstitial for network: " + network->name());
    // Sent before the network takes over, so listeners hear of it while the ad is not up yet.
    QKNotification::shared()->notify(Value(kQKWillBlockUI));
    // Set before the network call, so that a close reported from inside the call clears it for
    // good.
    s.onScreen = network;
    AdSupport::stop(s.guard);
    // Frees the screen when the network never reports the close.
    s.guard = AdSupport::after(kOnScreenGuard, [] {
        State& st = state();
        st.onScreen = nullptr;
        st.guard.reset();
    });
    // Becomes true only if `displayInterstitial` returns; a raise skips the assignment and leads
    // to the cleanup branch below.
    bool shown = false;
    kernel::protectedCall([&]() -> Values {
        network->displayInterstitial(ad, screen);
        shown = true;
        return {};
    });
    State& after = state();
    if (shown) {
        // The counts go up before the event is logged, so the first ad of a session is reported
        // with order 1.
        after.sessionOrder += 1;
        after.locationOrder[screen] += 1;
        after.impressionTotal += 1;
        writeCounters(after);
        after.impressionId = QKAnalytics::generateUniqueString();
        AdSupport::storeKey(after.persistence, "impressionUniqueId", Value(after.impressionId));
        AdSupport::logEvent("qk_ads_impression",
                            Table::make({{"qk_ad_network", network->name()},
                                         {"qk_ad_network_order", ad->get("networkOrder")},
                                         {"qk_ad_type", interstitial},
                                         {"qk_ad_location", screen},
                                         {"qk_ad_session_order", after.sessionOrder},
                                         {"qk_ad_session_location_order", after.locationOrder[screen]},
                                         {"qk_ad_user_order", after.impressionTotal},
                                         {"qk_impression_id", after.impressionId},
                                         {"view_complete", ""}}));
        // The cut-off runs from here, the moment of display, and not from the close.
        after.lastDisplay = secondsSinceStart();
    } else if (after.onScreen == network) {
        // Nothing is on screen: a raise in the network is no display.
        after.onScreen = nullptr;
        AdSupport::stop(after.guard);
    }
    // Done after a failed display as well, so that an ad that raised is not picked again.
    removeEverywhere(after, ad);
    // While the ad is up, the loader leaves this entry in the queue; the load itself begins after
    // `close`.
    queueScreen(screen, nullptr);
    // The dropped ad may have been the only one for other screens too.
    queueEmptyCachedScreens(after);
}

// C: nothing when an interstitial is on screen.
std::optional<bool> displayDecision(const std::string& screen) {
    State& s = state();
    // Tested first because a load can take long, and the request may have been withdrawn in the
    // meantime.
    if (!isPending(s, screen)) {
        AdSupport::print("QKAds :: WARNING :: Display aborted due to ignore pending");
        return false;
    }
    if (s.onScreen) return std::nullopt;
    // A draw at or above the probability refuses: with 0.3, a draw of 0.25 goes on and one of 0.3
    // does not. The ad stays cached for the next request.
    if (Engine::current().random().real() >= s.screens[screen].probability) return false;
    const TablePtr ad = hasInterstitialReady(screen);
    if (!ad) return false;
    display(s, ad, screen);
    return true;
}

// I.
void close() {
    // Also called by `onResume` for an ad left up during a long absence. The closed event goes out
    // even when nothing was on screen.
    State& s = state();
    if (kernel::isDebug() && s.onScreen)
        AdSupport::print("QKAds :: Received didClose for network: " + s.onScreen->name());
    // Cleared before the event is sent, so that a listener may show the next ad.
    s.onScreen = nullptr;
    AdSupport::stop(s.guard);
    QKUtil::safeCall([]() -> Values {
        QKNotification::shared()->notify(Value(AdConstants::kQKInterstitialClosedEvent));
        return {};
    });
    // Adds no screen, only restarts the loader on what the queue still holds. The delay lets the
    // closing network and the event's listeners return first.
    AdSupport::after(0, [] { queueScreen(std::nullopt, nullptr); });
}

void click() {
    // The id is that of the latest display, as only `display` sets it.
    State& s = state();
    AdSupport::logEvent("qk_ads_impression_clicked", Table::make({{"qk_impression_id", s.impressionId}}));
    static_cast<void>(AdSupport::retrieveKey(s.persistence, "impressionClicked"));
}

void invalidate(const TablePtr& ad) {
    State& s = state();
    // Removal comes first, because the readiness test in the next call must no longer find the ad.
    removeEverywhere(s, ad);
    queueEmptyCachedScreens(s);
}

// No `available` callback is set: ads come in through the prepare walk or are fetched in
// `showInterstitial`. Nothing here depends on the network's name, so the same set serves them all.
NetworkCallbacks callbacks() {
    NetworkCallbacks c;
    c.type = interstitial;
    c.close = [] { close(); };
    c.click = [] { click(); };
    c.invalidate = [](const TablePtr& ad) {
        if (ad) invalidate(ad);
    };
    return c;
}

void setUpScreen(State& s, const std::string& name, const Value& info) {
    std::vector<std::string> names;
    const Value networks = info["networks"];
    // The list may mix plain names and tables with a name and settings for this screen. Without a
    // table, the available networks of this type are used.
    if (networks.isTable()) {
        for (const Value& element : networks.asTable()->listValues()) {
            if (element.isString()) {
                names.push_back(element.asString());
            } else if (element.isTable() && element["name"].isString()) {
                const std::string networkName = element["name"].asString();
                names.push_back(networkName);
                // The settings are attached to the instance, so they take effect only for a
                // network that is already initialized.
                if (auto instance = NetworkLoader::initializedNetwork(networkName, interstitial)) {
                    NetworkConfiguration c;
                    if (element["interstitialWeight"].isNumber()) c.weight = element["interstitialWeight"].asNumber();
                    if (element["interstitialBackfillPriority"].isNumber())
                        c.backfillPriority = element["interstitialBackfillPriority"].asNumber();
                    instance->addExtraConfiguration(interstitial, name, c);
                }
            }
        }
    } else {
        names = NetworkLoader::availableNetworksOfType(interstitial);
    }
    if (s.debugMode) names.push_back(kDebugNetwork);
    NetworkList list;
    for (const auto& networkName : names) {
        auto instance = NetworkLoader::initializedNetwork(networkName, interstitial);
        // Skips names without an initialized instance and names listed twice, so each network
        // enters the ordering once.
        if (instance && std::find(list.begin(), list.end(), instance) == list.end()) list.push_back(instance);
    }
    Screen screen;
    screen.ordering = std::make_shared<NetworkOrdering>(interstitial, name, std::move(list));
    // Draws a first order now, since `hasInterstitialReady` and `showInterstitial` read the
    // current order without drawing one.
    screen.ordering->generateNewOrderedNetworkList();
    screen.probability = info["prob"].numberOr(1);
    screen.initialLoadPriority = info["initialLoadPriority"].numberOr(kInfinity);
    // Only the boolean true lifts the cut-off. Any other value takes the general timer as it
    // stands now, so the configuration should come before the screens.
    screen.cutOffTimer = info["ignoreCutOff"] == Value(true) ? -1 : s.cutOffTimer;
    // Setting up a name again replaces its settings and restarts its impression count, but leaves
    // its cache alone.
    s.screens[name] = screen;
    s.locationOrder[name] = 0;
}

}  // namespace

void load() { static_cast<void>(state()); }

// Follows the order of the networks, not the age of the ads: with the order A, B, C and ads cached
// from C and then B, it returns B's ad with `networkOrder` 2. Needs both a cache and a set-up
// screen, otherwise returns null.
TablePtr hasInterstitialReady(const std::string& given) {
    State& s = state();
    const std::string screen = resolveScreen(s, given);
    const auto cache = s.caches.find(screen);
    const auto setUp = s.screens.find(screen);
    if (cache == s.caches.end() || setUp == s.screens.end()) return nullptr;
    std::map<AdNetworkPtr, TablePtr> byNetwork;
    // `emplace` keeps the first entry per network, which is its oldest cached ad.
    for (const auto& ad : cache->second) byNetwork.emplace(AdObject::networkOf(ad), ad);
    const auto& ordered = setUp->second.ordering->getOrderedNetworkList();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        if (const auto found = byNetwork.find(ordered[i]); found != byNetwork.end()) {
            found->second->set("networkOrder", Value(i + 1));
            return found->second;
        }
    }
    return nullptr;
}

// True means that an ad was displayed or that a load was queued for one; in the second case
// nothing may ever appear.
bool showInterstitial(const std::string& given) {
    State& s = state();
    const std::string screen = resolveScreen(s, given);
    // Counted and saved before any test, so refused calls count as well. With `showAfterCalls` at
    // 3, calls 1 to 3 are skipped and the fourth goes on.
    s.showCount += 1;
    writeCounters(s);
    if (s.showCount <= s.showAfterCalls) {
        AdSupport::print("QKAds :: WARNING :: Still skipping calls");
        return false;
    }
    if (s.onScreen) {
        AdSupport::print("QKAds :: WARNING :: Interstitial currently on screen, ignoring call");
        return false;
    }
    if (QKIncentivizedInterstitial::isOnScreen()) {
        AdSupport::print("QKAds :: WARNING :: Incentivized interstitial currently on screen, ignoring call");
        return false;
    }
    const auto found = s.screens.find(screen);
    if (found == s.screens.end()) {
        AdSupport::print("QKAds :: WARNING :: Unknown screen, QKInterstitial not configurated");
        return false;
    }
    // Has to precede `displayDecision`, which refuses a screen that is not pending.
    if (!isPending(s, screen)) s.pending.push_back(screen);
    // Creates the cache if there is none; `store` files ads without a screen only into caches that
    // exist.
    s.caches[screen];
    // With a timer of 60 and the last display at 100 s, a call at 150 s is refused and one at 160
    // s passes.
    if (secondsSinceStart() - s.lastDisplay < found->second.cutOffTimer) return false;
    if (hasInterstitialReady(screen)) return displayDecision(screen).value_or(false);
    // A copy, so the walk does not depend on the ordering's own list while network code runs
    // inside it.
    const NetworkList ordered = found->second.ordering->getOrderedNetworkList();
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        const auto& network = ordered[i];
        if (!network->offers(NetworkModule::Operation::getPreparedInterstitial)) continue;
        TablePtr ad;
        QKUtil::safeCall([&]() -> Values {
            ad = network->getPreparedInterstitial(screen);
            return {};
        });
        if (!ad) continue;
        AdObject::convertTable(ad, network);
        // This ad skipped the cache lookup that normally sets the order, so the one-based position
        // is set here.
        ad->set("networkOrder", Value(i + 1));
        display(state(), ad, screen);
        return true;
    }
    // Time passes before the answer, so `displayDecision` checks the pending list and the screen
    // again. A failed load is logged as a lost impression.
    queueScreen(screen, [screen](bool ok) {
        if (ok) {
            static_cast<void>(displayDecision(screen));
        } else {
            AdSupport::logEvent("qk_ads_lost_impression", Table::make({{"qk_ad_location", screen}}));
        }
    });
    return true;
}

void addNetwork(const Value& entry) {
    State& s = state();
    // In debug mode only the dummy network gets through.
    if (s.debugMode && entry["name"] != Value(kDebugNetwork)) return;
    static_cast<void>(NetworkLoader::initializeNetwork(entry, interstitial, callbacks()));
}

void addScreensInfo(const Value& screens) {
    State& s = state();
    // Set up first, so that an entry of the same name in the given table replaces it. Its priority
    // of -1 keeps it out of the preload.
    setUpScreen(s, kDefaultScreen,
                Value(Table::make({{"prob", 0.3}, {"initialLoadPriority", -1}, {"ignoreCutOff", false}})));
    if (screens.isTable()) {
        screens.asTable()->forEach([&](const Value& key, const Value& info) {
            if (key.isString()) {
                setUpScreen(s, key.asString(), info);
                // An empty cache lets `store` and the refill functions take the screen into
                // account before its first show request.
                s.caches[key.asString()];
            }
            return true;
        });
    }
    std::vector<std::pair<double, std::string>> preload;
    for (const auto& [name, screen] : s.screens) {
        // A screen without a priority holds infinity, so it passes this test and is preloaded
        // after the others.
        if (screen.initialLoadPriority >= 0) preload.emplace_back(screen.initialLoadPriority, name);
    }
    // With "end" at 2, "menu" at 1 and "shop" without a value, the order is "menu", "end", "shop".
    // Equal priorities keep the map's order by name.
    std::stable_sort(preload.begin(), preload.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The first call already starts the loader; the others line up behind it.
    for (const auto& [priority, name] : preload) queueScreen(name, nullptr);
}

void setConfiguration(const Value& config) {
    State& s = state();
    s.cutOffTimer = config["cutOffTimer"].numberOr(-1);
    s.showAfterCalls = config["showAfterCalls"].numberOr(0);
    const Value tryNext = config["interstitialTryNext"];
    // A configuration without a number clears an earlier value and so brings the built-in delay
    // back.
    s.interstitialTryNext = tryNext.isNumber() ? std::optional<double>(tryNext.asNumber()) : std::nullopt;
    for (auto& [name, screen] : s.screens) screen.cutOffTimer = s.cutOffTimer;
}

void setDebugMode(bool flag) {
    State& s = state();
    // The dummy is initialized once, but a screen lists it only if it is set up while the mode is
    // on, so the mode has to be set before `addScreensInfo`.
    if (flag && !NetworkLoader::isInitializedForType(kDebugNetwork, interstitial)) {
        static_cast<void>(NetworkLoader::initializeNetwork(Value(Table::make({{"name", kDebugNetwork},
                                                                              {"enabled", true},
                                                                              {"interstitialWeight", 100},
                                                                              {"interstitialBackfillPriority", 1}})),
                                                           interstitial, callbacks()));
    }
    s.debugMode = flag;
}

// Loads under way go on and their ads are cached; `displayDecision` then finds no request and
// shows nothing.
void ignorePendingInterstitial() { state().pending.clear(); }

// Null when no ad is up, so callers can use the result as a plain condition.
NetworkModulePtr isOnScreen() { return state().onScreen; }

void printDebugInformation() {
    State& s = state();
    AdSupport::print("screensCache");
    for (const auto& [name, cache] : s.caches) {
        std::string text = name + ": ";
        // An ad shared by several screens is listed under each of them.
        for (const auto& ad : cache) {
            const auto network = AdObject::networkOf(ad);
            text += fmt::format("\n\t[{} - {}/{}]", AdObject::describe(ad), network ? network->name() : "nil",
                                ad->get("screen").toString());
        }
        AdSupport::print(text);
    }
}

double showCount() { return state().showCount; }
double impressionTotal() { return state().impressionTotal; }

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        load();
        // A missing or non-string argument stands for the default screen.
        auto screenOf = [](const Values& a) { return arg(a, 0).stringOr(kDefaultScreen); };
        return Value(Table::make({
            {"hasInterstitialReady", Function::fromValue([screenOf](const Values& a) {
                 const auto ad = hasInterstitialReady(screenOf(a));
                 // Scripts get nil, not an empty table, when no ad is ready.
                 return ad ? Value(ad) : Value();
             })},
            {"showInterstitial",
             Function::fromValue([screenOf](const Values& a) { return Value(showInterstitial(screenOf(a))); })},
            {"addNetwork", Function::fromVoid([](const Values& a) { addNetwork(arg(a, 0)); })},
            {"addScreensInfo", Function::fromVoid([](const Values& a) { addScreensInfo(arg(a, 0)); })},
            {"setConfiguration", Function::fromVoid([](const Values& a) { setConfiguration(arg(a, 0)); })},
            {"setDebugMode", Function::fromVoid([](const Values& a) { setDebugMode(arg(a, 0).truthy()); })},
            {"ignorePendingInterstitial", Function::fromVoid([](const Values&) { ignorePendingInterstitial(); })},
            {"isOnScreen", Function::fromValue([](const Values&) {
                 const auto network = isOnScreen();
                 return network ? Value(network) : Value();
             })},
            {"printDebugInformation", Function::fromVoid([](const Values&) { printDebugInformation(); })},
        }));
    });
}

}  // namespace qk::QKInterstitial
