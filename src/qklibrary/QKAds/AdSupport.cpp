/*
 * Holds the mediation's shared helpers for timers, storage and events, and a second try-next walk
 * built on them. The walk opens an Attempt per network; its timers and the network's answer lead
 * to tryNext and answer, which settle it and may start the next. Attempts share the Walk and the
 * list of remaining networks.
 */
#include "qklibrary/QKAds/AdSupport.hpp"

#include <algorithm>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::AdSupport {

PausableTimerPtr after(double delayMs, std::function<void()> body, bool tracked) {
    // Delays come from the ads document: anything but a finite number of 0 or more is bounded first.
    if (!(delayMs >= 0)) delayMs = 0;
    // NaN fails the >= 0 test above and is already 0 here; +infinity passes it and is cut to
    // kMaxDelayMs.
    delayMs = std::min(delayMs, kMaxDelayMs);
    return QKTimer::load(kernel::loop())
        ->performWithDelay(delayMs, Value(Function::fromVoid([body = std::move(body)](const Values&) { body(); })),
                           TimerOptions{.iterations = 1, .tracked = tracked});
}

// The caller's pointer is cleared too, so a second stop does nothing and an attempt lets go of its
// timer.
void stop(PausableTimerPtr& timer) {
    if (timer) {
        QKTimer::load(kernel::loop())->cancel(Value(timer));
        timer.reset();
    }
}

void print(std::string_view message) { logWarning(message); }

void logEvent(const std::string& name, const TablePtr& parameters) { QKAnalytics::logEvent(name, parameters); }

void notify(const std::string& signal) { QKNotification::shared()->notify(Value(signal)); }

Value persistence() {
    QKNativePluginLoader::PluginRequest request;
    request.pluginName = "QKNPersistence";
    request.functions = {"retrieveKey", "storeKey"};
    request.silent = true;
    return QKNativePluginLoader::loadPlugin(request).plugin;
}

// Gives the function's first result, or nil when the plug-in has no such function.
Value retrieveKey(const Value& plugin, const std::string& key) {
    const Value f = plugin["retrieveKey"];
    return f.isFunction() ? arg(f.asFunction()({key}), 0) : Value();
}

void storeKey(const Value& plugin, const std::string& key, const Value& value) {
    const Value f = plugin["storeKey"];
    if (f.isFunction()) f.asFunction()({key, value});
}

Subscription listenSystemEvents(std::function<void()> onSuspend, std::function<void()> onResume) {
    // Either handler may be empty, and other event types are ignored.
    return kernel::runtime().listen("system", Function::fromVoid([onSuspend, onResume](const Values& a) {
                                        const Value type = arg(a, 0)["type"];
                                        if (type == Value("applicationSuspend") && onSuspend) onSuspend();
                                        if (type == Value("applicationResume") && onResume) onResume();
                                    }));
}

double wallSeconds() { return Engine::current().wallClock().now(); }

}  // namespace qk::AdSupport

namespace qk::AdSupport {

namespace {

struct Attempt {
    std::shared_ptr<Walk> walk;
    NetworkModulePtr network;
    std::shared_ptr<std::deque<NetworkModulePtr>> remaining;
    double startedAt = 0;
    PausableTimerPtr tryNextTimer;
    PausableTimerPtr limitTimer;
    bool resolved = false;
    bool tryNextDone = false;
    bool movedOn = false;
};

// Moves on once per attempt, whether the timer or a failure asks first. An empty list leaves
// movedOn false, so the attempt can still report the end of the walk.
void tryNext(const std::shared_ptr<Attempt>& attempt) {
    if (attempt->tryNextDone) return;
    attempt->tryNextDone = true;
    stop(attempt->tryNextTimer);
    if (attempt->remaining->empty()) return;
    const auto next = attempt->remaining->front();
    attempt->remaining->pop_front();
    attempt->movedOn = true;
    walk(attempt->walk, next, attempt->remaining);
}

// The network is set on the ad object even when the answer is then ignored. An answer for another
// screen leaves the attempt open, with its timers running, so a later answer or the time limit can
// still settle it.
void answer(const std::shared_ptr<Attempt>& attempt, bool ok, const TablePtr& adObject) {
    if (adObject) AdObject::convertTable(adObject, attempt->network);
    if (attempt->resolved) return;
    if (adObject) {
        const Value screen = adObject->get("screen");
        if (!screen.isNil() && screen != Value(attempt->walk->screen)) return;
    }
    // Set before the callbacks below, so a repeated answer made from within them is ignored.
    attempt->resolved = true;
    stop(attempt->tryNextTimer);
    stop(attempt->limitTimer);
    // The ad object is handed over before done runs, so done(true) can count on onStored having
    // seen it. A success without an ad object skips this step but still reports true.
    if (ok && adObject && attempt->walk->onStored) attempt->walk->onStored(adObject);
    // Runs before the test on movedOn below, which it may change: a failure that starts another
    // network doesn't call done.
    if (!ok) tryNext(attempt);
    if (!attempt->walk->eventType.empty()) {
        logEvent("qk_ads_cache_completed",
                 Table::make({{"qk_ad_network", attempt->network->name()},
                              {"qk_ad_type", attempt->walk->eventType},
                              {"qk_cache_load_time", (kernel::now() - attempt->startedAt) * 0.001},
                              {"qk_cache_completed", ok ? 1 : 0}}));
    }
    if ((ok || !attempt->movedOn) && attempt->walk->done) attempt->walk->done(ok);
}

}  // namespace

// tryNextDelay and prepare are called unchecked, so both must be set, and the list must not be
// null; onStored and done may be empty.
void walk(const std::shared_ptr<Walk>& walk, const NetworkModulePtr& network,
          const std::shared_ptr<std::deque<NetworkModulePtr>>& remaining) {
    auto attempt = std::make_shared<Attempt>();
    attempt->walk = walk;
    attempt->network = network;
    attempt->remaining = remaining;
    attempt->startedAt = kernel::now();
    // The timers hold the attempt until they fire or are stopped; the attempt holds them so that it
    // can stop them. Both are dropped when the attempt resolves, which ends the cycle.
    std::weak_ptr<Attempt> weak = attempt;
    // Held weakly, as the limit timer's strong hold already keeps the attempt alive until it is
    // settled.
    attempt->tryNextTimer = after(walk->tryNextDelay(network), [weak] {
        if (auto a = weak.lock()) tryNext(a);
    });
    attempt->limitTimer = after(walk->timeLimit, [attempt] { answer(attempt, false, nullptr); });
    // The preparation runs from a timer, after both timers are stored in the attempt, so an
    // immediate answer can stop them.
    after(0, [attempt] {
        attempt->walk->prepare(attempt->network,
                               [attempt](bool ok, const TablePtr& adObject) { answer(attempt, ok, adObject); });
    });
}

}  // namespace qk::AdSupport
