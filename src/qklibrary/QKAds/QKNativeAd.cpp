/*
 * Serves native ad views from per-screen caches that are filled ahead of use. Networks are
 * registered first, because setting up a screen resolves its network names against those already
 * registered and then starts a load. A load walks the screen's networks and files ready ads in the
 * caches; building a view takes one ad out and starts the next load. All of this works on one
 * State per event loop, which the asynchronous steps look up again instead of holding.
 */
#include "qklibrary/QKAds/QKNativeAd.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKAds/NetworkOrdering.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKNativeAd {

namespace {

using AdConstants::networkTypes::native;

// Names in `networks` are unique because addNetwork checks before appending. One ad may sit in the
// caches of several screens at once, so taking it must clear them all. `loading` is true from the
// start of a walk until its done callback.
struct State {
    explicit State(Loop&) {}
    std::vector<std::pair<std::string, NetworkModulePtr>> networks;
    std::map<std::string, std::shared_ptr<NetworkOrdering>> screens;
    std::map<std::string, std::vector<TablePtr>> caches;
    std::map<std::string, bool> loading;
};

// The shared pointer is a temporary here, so the reference stays valid because the loop's slot
// holds the state.
State& state() { return *kernel::perLoop<State>(kernel::loop()); }

NetworkModulePtr registered(const State& s, const std::string& name) {
    for (const auto& [n, network] : s.networks) {
        if (n == name) return network;
    }
    return nullptr;
}

// An ad that names its screen goes to that screen's cache alone. One without a screen goes to the
// cache of each screen whose ordering contains its network, so with screens S1 (A, B) and S2 (B)
// an ad of B lands in both.
void store(State& s, const TablePtr& ad) {
    const Value screen = ad->get("screen");
    auto add = [&ad](std::vector<TablePtr>& cache) {
        // Compares pointers, so an ad object reported twice is cached once.
        if (std::find(cache.begin(), cache.end(), ad) == cache.end()) cache.push_back(ad);
    };
    if (screen.isString()) {
        add(s.caches[screen.asString()]);
        return;
    }
    const auto network = AdObject::networkOf(ad);
    for (auto& [name, ordering] : s.screens) {
        if (ordering->hasNetwork(network)) add(s.caches[name]);
    }
}

// Answers false at once when the screen is already loading, unknown or without networks; otherwise
// the answer comes from the end of the walk.
void loadScreen(const std::string& name, std::function<void(bool)> callback) {
    State& s = state();
    auto answer = [&callback](bool ok) {
        if (callback) callback(ok);
    };
    // The lookup inserts false for a name not seen before, which reads as not loading.
    if (s.loading[name]) {
        answer(false);
        return;
    }
    const auto found = s.screens.find(name);
    if (found == s.screens.end()) {
        AdSupport::print("QKAds - QKNativeAd :: WARNING :: Unknown screen " + name);
        answer(false);
        return;
    }
    auto remaining = std::make_shared<std::deque<NetworkModulePtr>>();
    for (const auto& network : found->second->generateNewOrderedNetworkList()) remaining->push_back(network);
    if (remaining->empty()) {
        AdSupport::print("QKAds - QKNativeAd :: WARNING :: No networks configured for " + name);
        answer(false);
        return;
    }
    // The walk takes its first network separately from the rest, so it must leave the queue or it
    // would be tried twice.
    const auto first = remaining->front();
    remaining->pop_front();
    // Set before the walk starts, so that a walk ending immediately can clear it; set afterwards
    // it would stay true and block later loads.
    s.loading[name] = true;
    auto walk = std::make_shared<AdSupport::Walk>();
    walk->screen = name;
    walk->timeLimit = kPrepareTimeLimit;
    walk->tryNextDelay = [](const NetworkModulePtr&) { return kTryNext; };
    walk->prepare = [name](const NetworkModulePtr& network, const NetworkModule::OnPrepared& onPrepared) {
        network->prepareNative(name, onPrepared);
    };
    walk->onStored = [](const TablePtr& ad) { store(state(), ad); };
    // Shared by all copies of the done callback. A second call must neither repeat the answer nor
    // clear the flag of a load begun since.
    auto answered = std::make_shared<bool>(false);
    // The callback is moved out here, so the `answer` helper above must not be used past this
    // point.
    walk->done = [answered, name, callback = std::move(callback)](bool ok) {
        if (*answered) return;
        *answered = true;
        // Cleared before the callback runs, so the callback may load the same screen again.
        state().loading[name] = false;
        if (callback) callback(ok);
    };
    AdSupport::walk(walk, first, remaining);
}

// Picks the ad whose network comes first in the screen's current order, not the oldest ad: with
// the order B, A and the cache a1 (of A), b1 (of B) it answers b1. The ad stays cached;
// createNative removes it.
TablePtr readyAd(State& s, const std::string& name) {
    const auto found = s.screens.find(name);
    if (found == s.screens.end()) {
        AdSupport::print("QKAds - QKNativeAd :: WARNING :: Unknown screen " + name);
        return nullptr;
    }
    std::map<AdNetworkPtr, TablePtr> byNetwork;
    // emplace keeps the first entry of a key, so among several ads of one network the earliest
    // stored wins.
    for (const auto& ad : s.caches[name]) byNetwork.emplace(AdObject::networkOf(ad), ad);
    for (const auto& network : found->second->getOrderedNetworkList()) {
        if (const auto ad = byNetwork.find(network); ad != byNetwork.end()) return ad->second;
    }
    return nullptr;
}

}  // namespace

// Without a ready ad this starts a load and answers nothing, so a later call can succeed.
std::optional<NativeAd> createNative(const std::string& screen, const Value& options) {
    State& s = state();
    const TablePtr ad = readyAd(s, screen);
    if (!ad) {
        loadScreen(screen, nullptr);
        return std::nullopt;
    }
    // The cast gives null for a network that is not a NetworkModule; nothing is then built, and
    // the ad is discarded like one that failed.
    const auto network = std::dynamic_pointer_cast<NetworkModule>(AdObject::networkOf(ad));
    std::optional<NativeAdView> built;
    QKUtil::safeCall([&]() -> Values {
        if (network) built = network->createNative(ad, screen, options);
        return {};
    });
    // Done whether or not a view was built, so a failing ad is not picked again. It precedes the
    // reload, which stores new ads in these same caches.
    for (auto& [name, cache] : state().caches) std::erase(cache, ad);
    loadScreen(screen, nullptr);
    // A network that answers no view has built nothing, whether or not it raised.
    if (!built || !built->view) return std::nullopt;
    NativeAd answer{built->view, nullptr};
    if (built->getInfo) {
        // A raise in getInfo costs only the information; the view is still answered.
        QKUtil::safeCall([&]() -> Values {
            answer.info = built->getInfo();
            return {};
        });
    }
    answer.view->setProperty("info", answer.info ? Value(answer.info) : Value());
    return answer;
}

void setConfiguration(const Value&) {}

// Entries that are malformed, disabled, unknown or not native are skipped silently; the warning is
// kept for a network that passed these checks but could not be brought up.
void addNetwork(const Value& entry) {
    if (!entry.isTable() || !entry["enabled"].truthy() || !entry["name"].isString()) return;
    const std::string name = entry["name"].asString();
    if (!NetworkLoader::networkExists(name) || !NetworkLoader::isNetworkOfType(name, native)) return;
    // Stays false both when there is no instance and when a step inside raises, so both end in the
    // warning.
    bool kept = false;
    QKUtil::safeCall([&]() -> Values {
        const auto instance = NetworkLoader::getInstance(name);
        if (!instance) return {};
        NetworkCallbacks none;
        none.type = native;
        // The answer of init is dropped, so what keeps a network out at this step is a raise.
        static_cast<void>(instance->init(entry["networkParams"], none));
        // Native networks back fill by default: their priority is 1, not 1000.
        instance->addConfiguration(native, NetworkLoader::configurationOf(entry, native, 1, false));
        auto& networks = state().networks;
        // A name added again keeps its first place and instance, though the configuration above is
        // applied again.
        if (!registered(state(), name)) networks.emplace_back(name, instance);
        kept = true;
        return {};
    });
    if (!kept)
        AdSupport::print(
            fmt::format("QKAds :: Warning :: Network '{}': Couldn't load module or failed to initialize.", name));
}

// Maps a screen name to a table whose `networks` lists plain names or tables with `name`,
// `nativeWeight` and `nativeBackfillPriority`. Names count only if addNetwork has registered them
// before.
void addScreensInfo(const Value& screens) {
    if (!screens.isTable()) return;
    screens.asTable()->forEach([](const Value& key, const Value& info) {
        if (!key.isString()) return true;
        State& s = state();
        const std::string name = key.asString();
        std::vector<std::string> names;
        const Value networks = info["networks"];
        if (networks.isTable()) {
            for (const Value& element : networks.asTable()->listValues()) {
                if (element.isString()) {
                    names.push_back(element.asString());
                } else if (element.isTable() && element["name"].isString()) {
                    names.push_back(element["name"].asString());
                    if (auto instance = registered(s, element["name"].asString())) {
                        // Fields without a number keep the defaults of NetworkConfiguration.
                        NetworkConfiguration c;
                        if (element["nativeWeight"].isNumber()) c.weight = element["nativeWeight"].asNumber();
                        if (element["nativeBackfillPriority"].isNumber())
                            c.backfillPriority = element["nativeBackfillPriority"].asNumber();
                        // Filed under this screen's name, and before the ordering below is
                        // generated, so that the first order can take it into account.
                        instance->addExtraConfiguration(native, name, c);
                    }
                }
            }
        }
        NetworkList list;
        // Unregistered names are dropped and repeats collapse: A, B, A with B unregistered gives
        // just A.
        for (const auto& networkName : names) {
            auto instance = registered(s, networkName);
            if (instance && std::find(list.begin(), list.end(), instance) == list.end()) list.push_back(instance);
        }
        auto ordering = std::make_shared<NetworkOrdering>(native, name, std::move(list));
        // Gives the new ordering an order even if loadScreen returns early because an earlier load
        // of this screen is still running.
        ordering->generateNewOrderedNetworkList();
        s.screens[name] = ordering;
        // Creates an empty cache, or leaves the ads of a screen set up earlier in place.
        s.caches[name];
        loadScreen(name, nullptr);
        return true;
    });
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({
            {"createNative", Function::fromValue([](const Values& a) {
                 const auto ad = createNative(arg(a, 0).stringOr(""), arg(a, 1));
                 // The information is not returned separately; scripts read it from the view's
                 // `info` property.
                 return ad ? Value(ad->view) : Value();
             })},
            {"setConfiguration", Function::fromVoid([](const Values& a) { setConfiguration(arg(a, 0)); })},
            {"addNetwork", Function::fromVoid([](const Values& a) { addNetwork(arg(a, 0)); })},
            {"addScreensInfo", Function::fromVoid([](const Values& a) { addScreensInfo(arg(a, 0)); })},
        }));
    });
}

}  // namespace qk::QKNativeAd
