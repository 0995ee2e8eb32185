/*
 * Runs one banner request at a time: request picks a network and asks it to show, and onLoaded
 * receives the answer, either from the network or from the response timer. A success starts the
 * cycle timer, which hides the banner and requests a newly drawn one; a failure leads to the
 * queued request or to the next backfill network. A request made while another is open is queued,
 * and hiding marks an open request as canceled instead of forgetting it, because its answer may
 * still come. All steps share the per-loop State.
 */
#include "qklibrary/QKAds/QKBanner.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <vector>

#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKAds/NetworkLoader.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKMath.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKBanner {

namespace {

using AdConstants::networkTypes::banner;

struct State {
    explicit State(Loop&) {}
    // Registry name to instance, in registration order.
    std::vector<std::pair<std::string, NetworkModulePtr>> networks;
    // A name without an entry counts as RequestState::none. An entry stays until its request is
    // answered, times out or is settled.
    std::map<std::string, RequestState> requests;
    // The 1 ms deferral of a failure answer, per name, until it has run.
    std::map<std::string, PausableTimerPtr> failureDeferrals;
    // Names already requested as backfill since the last successful load; backfill skips them and
    // so comes to an end.
    std::vector<std::string> tried;
    // Only the latest waiting request is kept; a newer one replaces it.
    std::optional<std::string> queued;
    // In seconds, unlike the timers, which take milliseconds.
    double cyclingPeriod = 30;
    PausableTimerPtr cycleTimer;
    PausableTimerPtr responseTimer;
    bool debugMode = false;
    std::string current;
    // True from the moment a network is asked to show, before it has answered, so that hide also
    // reaches a banner that is still loading.
    bool shown = false;
    double x = 0;
    double y = 0;
    std::optional<BannerAnchor> anchor;
};

State& state() { return *kernel::perLoop<State>(kernel::loop()); }

NetworkModulePtr networkNamed(const State& s, const std::string& name) {
    for (const auto& [n, instance] : s.networks) {
        if (n == name) return instance;
    }
    return nullptr;
}

double field(const NetworkModulePtr& network, NetworkField f, double fallback) {
    return network->getConfigurationField(banner, std::string(kScreen), f).value_or(fallback);
}

// A failure whose deferral was stopped before it ran (a cancel-all) is settled now: its name has no
// open request any more.
void settleStoppedDeferrals(State& s) {
    for (auto it = s.failureDeferrals.begin(); it != s.failureDeferrals.end();) {
        if (!it->second || it->second->hasEnded()) {
            s.requests.erase(it->first);
            it = s.failureDeferrals.erase(it);
        } else {
            ++it;
        }
    }
}

bool hasOpenRequest(State& s) {
    // Comes first so that a name whose deferral was stopped does not hold up new requests for
    // good.
    settleStoppedDeferrals(s);
    return std::any_of(s.requests.begin(), s.requests.end(),
                       [](const auto& entry) { return entry.second != RequestState::none; });
}

// Draws among the networks of weight above 0, using the list index as the value. Weights of 1 and
// 3 give the second network three draws in four.
std::string drawName(const State& s) {
    std::vector<QKMath::Weighted> weights;
    for (std::size_t i = 0; i < s.networks.size(); ++i) {
        const double weight = field(s.networks[i].second, NetworkField::weight, 0);
        if (weight > 0) weights.push_back({static_cast<double>(i), weight});
    }
    const auto drawn = QKMath::drawNumberFromDistribution(weights);
    if (!drawn) return "";
    for (std::size_t i = 0; i < s.networks.size(); ++i) {
        if (static_cast<double>(i) == *drawn) return s.networks[i].first;
    }
    return "";
}

void request(const std::optional<std::string>& name);

// Algorithm 3, with the queued name kept for the step that follows a hide inside an answer.
void hide(bool keepQueued) {
    State& s = state();
    for (auto& [name, requestState] : s.requests) {
        // The entry is kept and the response timer left running: new requests queue behind it
        // until the network answers or the time limit settles it.
        if (requestState != RequestState::none) requestState = RequestState::canceled;
    }
    AdSupport::stop(s.cycleTimer);
    if (s.shown) {
        if (auto network = networkNamed(s, s.current)) {
            QKUtil::safeCall([&]() -> Values {
                network->hideBanner();
                return {};
            });
        }
    }
    s.shown = false;
    if (!keepQueued) s.queued.reset();
}

void requestQueued(State& s) {
    // Copied and cleared before the call, because request may itself put a new name in the queue.
    const auto queued = s.queued;
    s.queued.reset();
    request(queued);
}

// Requests the network with the lowest priority above 0, passing over the current one and those
// already tried. With A current and B at 2, C at 1 and D at 0, C is chosen and D can never be.
// Equal priorities go to the one registered first, as the comparison is strict.
void backfill() {
    State& s = state();
    NetworkModulePtr best;
    std::string bestName;
    double bestPriority = 0;
    for (const auto& [name, network] : s.networks) {
        if (name == s.current || std::find(s.tried.begin(), s.tried.end(), name) != s.tried.end()) continue;
        const double priority = field(network, NetworkField::backfillPriority, -1);
        if (priority > 0 && (!best || priority < bestPriority)) {
            best = network;
            bestName = name;
            bestPriority = priority;
        }
    }
    if (!best) {
        // With nobody left the round ends without a request, and the list is emptied so that a
        // later failure can go through the networks again.
        s.tried.clear();
        return;
    }
    s.tried.push_back(bestName);
    request(bestName);
}

void onLoaded(bool ok, const std::optional<std::string>& given) {
    State& s = state();
    // A network may answer without a name, which is then taken to mean the current one.
    const std::string name = given.value_or(s.current);
    const auto found = s.requests.find(name);
    const RequestState was = found == s.requests.end() ? RequestState::none : found->second;
    // The request is already settled, so the answer changes nothing; a late success is printed, a
    // late failure is not.
    if (was == RequestState::none) {
        if (ok) AdSupport::print("QKBanner :: Warning :: Somehow reached an unreachable state (late response)");
        return;
    }
    AdSupport::stop(s.responseTimer);
    if (ok) {
        s.tried.clear();
        s.requests.erase(name);
        if (was == RequestState::waiting) {
            // A period of 0 or less turns cycling off and the banner stays until hidden. The
            // default of 30 gives a timer of 30000 ms.
            if (s.cyclingPeriod > 0) {
                s.cycleTimer = AdSupport::after(s.cyclingPeriod * 1000, [] {
                    // The timer has fired, so its handle is dropped before hide, which would
                    // otherwise try to stop it.
                    state().cycleTimer.reset();
                    hide(false);
                    request(std::nullopt);
                });
            }
        } else {
            hide(true);
            // The request was canceled while loading, so no cycle starts. Its entry is erased
            // above, which lets the queued request go out now instead of being queued again.
            if (s.queued) requestQueued(s);
        }
        return;
    }
    // A failure: handled on a 1 ms tracked call. Until it runs the name stays open (later requests
    // queue); a cancel-all that stops it settles the name at the next request.
    s.failureDeferrals[name] = AdSupport::after(
        1,
        [name, was] {
            State& st = state();
            // Removed first, since the request made further down settles ended deferrals and
            // should not find this one.
            st.failureDeferrals.erase(name);
            hide(true);
            // Must come after hide, which would only mark the entry as canceled, and before the
            // next request, which would be queued behind it.
            st.requests.erase(name);
            // A queued request takes precedence over backfill. A canceled request with nothing
            // queued ends here.
            if (st.queued) {
                requestQueued(st);
            } else if (was == RequestState::waiting) {
                backfill();
            }
        },
        true);
}

void request(const std::optional<std::string>& given) {
    State& s = state();
    if (hasOpenRequest(s)) {
        // Without a given name the draw is made now, not when the queued request is finally sent.
        s.queued = given ? *given : drawName(s);
        return;
    }
    s.current = given ? *given : drawName(s);
    // Debug mode overrides the given name as well as the drawn one.
    if (s.debugMode) s.current = kDebugNetwork;
    const auto network = networkNamed(s, s.current);
    if (!network) {
        AdSupport::print("QKAds :: Warning : Trying to display banner from unavailable network or no network enabled");
        return;
    }
    const std::string name = s.current;
    // Recorded before the network is called, because it may answer from inside showBanner and
    // onLoaded ignores names without an open request.
    s.requests[name] = RequestState::waiting;
    AdSupport::stop(s.responseTimer);
    // A network that stays silent is treated as having failed. The name is captured so that the
    // failure is booked to this request whatever is current by then.
    s.responseTimer = AdSupport::after(kResponseTimeLimit, [name] {
        state().responseTimer.reset();
        onLoaded(false, name);
    });
    s.shown = true;
    QKUtil::safeCall([&]() -> Values {
        // Position and anchor are read here, so later changes to them reach a network only with
        // the next request.
        network->showBanner(s.x, s.y, s.anchor, onLoaded);
        return {};
    });
}

NetworkCallbacks callbacks() {
    NetworkCallbacks c;
    c.type = banner;
    c.blockUI = [] {
        // Stops cycling so the banner is not swapped while the network blocks the UI. Only a later
        // successful load starts the timer again.
        AdSupport::stop(state().cycleTimer);
        QKNotification::shared()->notify(Value(kQKWillBlockUI));
    };
    return c;
}

// Replaces an instance registered under the same name in place, so a name occurs once, is weighed
// once in the draw and keeps its position.
void registerNetwork(State& s, const std::string& name, const NetworkModulePtr& network) {
    for (auto& [n, instance] : s.networks) {
        if (n == name) {
            instance = network;
            return;
        }
    }
    s.networks.emplace_back(name, network);
}

}  // namespace

void addNetwork(const Value& entry) {
    State& s = state();
    // In debug mode configured networks are turned away before their instances are created.
    if (s.debugMode || !entry.isTable() || !entry["enabled"].truthy() || !entry["name"].isString()) return;
    const std::string name = entry["name"].asString();
    if (!NetworkLoader::networkExists(name) || !NetworkLoader::isNetworkOfType(name, banner)) return;
    // Stays false when there is no instance, when init reports not ready or when an error cuts the
    // steps short, and each of these ends in the warning.
    bool kept = false;
    QKUtil::safeCall([&]() -> Values {
        const auto instance = NetworkLoader::getInstance(name);
        if (!instance) return {};
        const bool ready = instance->init(entry["networkParams"], callbacks());
        auto c = NetworkLoader::configurationOf(entry, banner, AdConstants::kDefaultBackfillPriority, false);
        instance->addConfiguration(banner, c);
        if (ready) {
            registerNetwork(state(), name, instance);
            kept = true;
        }
        return {};
    });
    if (!kept)
        AdSupport::print(
            fmt::format("QKAds :: Warning :: Network '{}': Couldn't load module or failed to initialize.", name));
}

void showBanner(const std::optional<std::string>& name) { request(name); }

void hideBanner() { hide(false); }

void setBannerPosition(double x, double y) {
    State& s = state();
    s.x = x;
    s.y = y;
}

void setAnchorPoint(const std::optional<BannerAnchor>& anchor) { state().anchor = anchor; }

// A configuration without a cyclingPeriod sets it back to 30 instead of keeping the earlier value.
// A cycle timer already running is not changed.
void setConfiguration(const Value& config) { state().cyclingPeriod = config["cyclingPeriod"].numberOr(30); }

void setDebugMode(bool flag) {
    State& s = state();
    s.debugMode = flag;
    if (!flag) return;
    QKUtil::safeCall([&]() -> Values {
        const auto instance = NetworkLoader::getInstance(kDebugNetwork);
        if (!instance) return {};
        NetworkCallbacks none;
        none.type = banner;
        // The result of init is discarded on purpose of the cast, so the debug network is
        // registered whether or not it reports ready.
        static_cast<void>(instance->init(Value(Table::make()), none));
        instance->addConfiguration(banner, NetworkConfiguration{100, 1, std::nullopt});
        registerNetwork(state(), kDebugNetwork, instance);
        return {};
    });
}

RequestState requestState(const std::string& name) {
    State& s = state();
    // Settled first so that a failure whose deferral was stopped is reported as none.
    settleStoppedDeferrals(s);
    const auto found = s.requests.find(name);
    return found == s.requests.end() ? RequestState::none : found->second;
}

bool isShown() { return state().shown; }

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({
            {"addNetwork", Function::fromVoid([](const Values& a) { addNetwork(arg(a, 0)); })},
            {"showBanner", Function::fromVoid([](const Values& a) {
                 // Anything but a string counts as no name, so the network is drawn by weight.
                 showBanner(arg(a, 0).isString() ? std::optional<std::string>(arg(a, 0).asString()) : std::nullopt);
             })},
            {"hideBanner", Function::fromVoid([](const Values&) { hideBanner(); })},
            {"setBannerPosition", Function::fromVoid([](const Values& a) {
                 setBannerPosition(arg(a, 0).numberOr(0), arg(a, 1).numberOr(0));
             })},
            {"setAnchorPoint",
             Function::fromVoid([](const Values& a) { setAnchorPoint(BannerAnchor::fromValue(arg(a, 0))); })},
            {"setConfiguration", Function::fromVoid([](const Values& a) { setConfiguration(arg(a, 0)); })},
            {"setDebugMode", Function::fromVoid([](const Values& a) { setDebugMode(arg(a, 0).truthy()); })},
        }));
    });
}

}  // namespace qk::QKBanner
