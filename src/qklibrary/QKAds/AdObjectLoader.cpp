/*
 * Runs the try-next walk for an ad type. prepareNetwork opens an Attempt with two timers and a 0
 * ms start call; tryNext takes the next network off the front of the shared list, and answer
 * settles the attempt. The try-next timer leads to tryNext, while the time limit and the network's
 * own answer both lead to answer, so the flags in Attempt decide which of them counts. The owner
 * must set the preparation function before the 0 ms call runs.
 */
#include "qklibrary/QKAds/AdObjectLoader.hpp"

#include <fmt/format.h>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {

struct AdObjectLoader::Attempt {
    AdNetworkPtr network;
    // One list shared by every attempt of the walk, so a network taken by one attempt is not taken
    // again by another.
    Remaining remaining;
    Callback callback;
    double startedAt = 0;
    // The loop owns running timers; their callbacks hold the attempt, so the attempt holds them weakly.
    std::weak_ptr<QKPausableTimer::Timer> tryNextTimer;
    std::weak_ptr<QKPausableTimer::Timer> limitTimer;
    bool resolved = false;
    // Set once this attempt has had its turn to move on, even when the list was empty; movedOn is
    // set only when a next network was really started.
    bool tryNextDone = false;
    bool movedOn = false;
};

// Missing or non-numeric times become 0. A prepareTimeLimit of 0 is passed on as a 0 ms delay, not
// as "no limit".
AdObjectLoader::Options AdObjectLoader::Options::fromValue(const Value& table) {
    Options o;
    o.timeToTryNext = table["timeToTryNext"].numberOr(0);
    o.prepareTimeLimit = table["prepareTimeLimit"].numberOr(0);
    if (table["screen"].isString()) o.screen = table["screen"].asString();
    o.networkType = table["networkType"].stringOr("");
    return o;
}

std::shared_ptr<AdObjectLoader> AdObjectLoader::new_(Options options) {
    return std::shared_ptr<AdObjectLoader>(new AdObjectLoader(std::move(options)));
}

void AdObjectLoader::prepareAdObject(const AdNetworkPtr& network, const Answer& answer) {
    if (!prepare_) {
        throw Error("prepareAdObject must be implemented");
    }
    prepare_(network, answer);
}

namespace {

// An untracked timer of the app's timer service.
PausableTimerPtr after(double delay, std::function<void()> body) {
    return QKTimer::load(kernel::loop())
        ->performWithDelay(delay, Value(Function::fromVoid([body = std::move(body)](const Values&) { body(); })),
                           Value(false));
}

// A timer the loop has already dropped no longer locks, so stopping it again does nothing.
void stop(const std::weak_ptr<QKPausableTimer::Timer>& timer) {
    if (const auto t = timer.lock()) t->cancel();
}

// The comma after the last network is cut, so two networks read "{ a, b }" and an empty list reads
// "{ }".
std::string describeList(const AdObjectLoader::Remaining& remaining) {
    std::string text = "{";
    for (const auto& network : *remaining) {
        text += " " + network->describe() + ",";
    }
    if (text.back() == ',') text.pop_back();
    return text + " }";
}

}  // namespace

void AdObjectLoader::debugPrint(const std::string& message) const {
    if (kernel::isDebug()) {
        logInfo(fmt::format("AdObjectLoader({})\n{}\n ", options_.networkType, message));
    }
}

// A log set by the owner replaces the analytics module entirely; without one, the module is looked
// up at each event and skipped when it has no logEvent function.
void AdObjectLoader::logEvent(const std::string& name, const TablePtr& params) const {
    if (eventLog_) {
        eventLog_(name, params);
        return;
    }
    const Value analytics = QKRequire::globalRequire(QKGlobals::libPath() + "QKAnalytics");
    if (analytics["logEvent"].isFunction()) {
        analytics["logEvent"].asFunction().call(name, params);
    }
}

PausableTimerPtr AdObjectLoader::prepareNetwork(const AdNetworkPtr& network, const Remaining& remaining,
                                                const Callback& callback) {
    // The list may be empty but not null, since tryNext reads it unchecked. This is tested before
    // any timer starts.
    if (!network || !remaining) {
        throw Error("AdObjectLoader.prepareNetwork: a network and the remaining list are required");
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->network = network;
    attempt->remaining = remaining;
    attempt->callback = callback;
    attempt->startedAt = kernel::now();
    debugPrint(fmt::format("💙 prepareNetwork  - {}\n💙 backfill: {}", network->describe(), describeList(remaining)));

    // The timers and the answer hold the loader weakly: a loader dropped with its ad type ends its walk.
    std::weak_ptr<AdObjectLoader> weak = std::static_pointer_cast<AdObjectLoader>(shared_from_this());
    // A delay given by the network wins even when it is 0; only a missing one falls back to the
    // option.
    const double delay = network->tryNextTime(options_.networkType).value_or(options_.timeToTryNext);
    attempt->tryNextTimer = after(delay, [weak, attempt] {
        if (auto loader = weak.lock()) loader->tryNext(attempt);
    });
    attempt->limitTimer = after(options_.prepareTimeLimit, [weak, attempt] {
        if (auto loader = weak.lock()) loader->answer(attempt, false, nullptr);
    });
    // The preparation starts from a timer, not inside this call. Cancelling the returned timer
    // leaves the try-next and limit timers running.
    return after(0, [weak, attempt] {
        auto loader = weak.lock();
        if (!loader) return;
        loader->prepareAdObject(attempt->network, [weak, attempt](bool ok, const TablePtr& adObject) {
            if (auto owner = weak.lock()) owner->answer(attempt, ok, adObject);
        });
    });
}

void AdObjectLoader::tryNext(const std::shared_ptr<Attempt>& attempt) {
    // Both the timer and a failure come here; the flag lets the attempt move on once, so a failure
    // after the timer fired doesn't use up a second network.
    if (attempt->tryNextDone) {
        return;
    }
    attempt->tryNextDone = true;
    stop(attempt->tryNextTimer);
    // With nothing left, movedOn stays false, so this attempt's own failure is the one that
    // reports false.
    if (attempt->remaining->empty()) {
        return;
    }
    const AdNetworkPtr next = attempt->remaining->front();
    attempt->remaining->pop_front();
    attempt->movedOn = true;
    prepareNetwork(next, attempt->remaining, attempt->callback);
}

void AdObjectLoader::answer(const std::shared_ptr<Attempt>& attempt, bool ok, const TablePtr& adObject) {
    // The network is set before any check, so even an answer that is then ignored carries it.
    if (adObject) {
        AdObject::convertTable(adObject, attempt->network);
    }
    if (attempt->resolved) {
        return;
    }
    if (adObject) {
        // An ad object without a screen fits any loader. One with a screen needs an equal option:
        // "shop" is ignored when the option is "menu" or unset, and the limit timer keeps running.
        const Value screen = adObject->get("screen");
        if (!screen.isNil() && (!options_.screen || screen != Value(*options_.screen))) {
            return;
        }
    }
    // Set before the steps below, so a further answer arriving during them returns early.
    attempt->resolved = true;
    stop(attempt->tryNextTimer);
    stop(attempt->limitTimer);
    debugPrint(fmt::format("💜 prepareCallback - {}; success: {}", attempt->network->describe(), ok ? "✅" : "❌"));
    // This must come before the callback test, because tryNext may set movedOn. With B left, A's
    // failure starts B and stays silent; with none left, A reports false.
    if (!ok) {
        tryNext(attempt);
    }
    logEvent("qk_ads_cache_completed",
             Table::make({{"qk_ad_network", attempt->network->name()},
                          {"qk_ad_type", options_.networkType},
                          {"qk_cache_load_time", (kernel::now() - attempt->startedAt) * 0.001},
                          {"qk_cache_completed", ok ? 1 : 0}}));
    if (ok || !attempt->movedOn) {
        if (attempt->callback) attempt->callback(ok);
    }
}

void AdObjectLoader::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       return Value(new_(Options::fromValue(arg(a, 0))));
                                   })}}));
    });
}

}  // namespace qk
