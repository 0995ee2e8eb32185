#pragma once

// What the ad types share: the mediation's delayed calls, its printed warnings, its analytics
// events, the native key-value plug-in and the hub signals. Internal to the ad mediation.

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "qklibrary/QKPausableTimer.hpp"

namespace qk::AdSupport {

// The longest delay of the mediation (about 24.8 days): longer ones, and +infinity, wait this long.
inline constexpr double kMaxDelayMs = 2147483647;
// A one-shot delayed call of the app's timer service. The mediation's timers are exempt from
// cancel-all unless `tracked` is set. The timer holds `body` until it fires. A delay that is not a
// number of 0 or more is 0.
PausableTimerPtr after(double delayMs, std::function<void()> body, bool tracked = false);
// Cancels a timer that may have fired or gone; nothing when there is none.
void stop(PausableTimerPtr& timer);

// A printed line of the mediation.
void print(std::string_view message);
void logEvent(const std::string& name, const TablePtr& parameters);
// Notifies a signal on the observer hub, without a payload.
void notify(const std::string& signal);

// The native key-value plug-in "QKNPersistence" {retrieveKey, storeKey}; the loader's silent
// substitute when the build has none.
Value persistence();
Value retrieveKey(const Value& plugin, const std::string& key);
void storeKey(const Value& plugin, const std::string& key, const Value& value);

// Listens to the global "system" event for the life of the subscription: `onSuspend` on
// "applicationSuspend", `onResume` on "applicationResume".
Subscription listenSystemEvents(std::function<void()> onSuspend, std::function<void()> onResume);
// Seconds since the epoch by the engine's wall clock.
double wallSeconds();

}  // namespace qk::AdSupport

#include <memory>
#include <optional>

#include "qklibrary/QKAds/NetworkModule.hpp"

namespace qk::AdSupport {

// The try-next walk as the interstitial and native types run it over their screens: one attempt per
// network, a try-next timer that starts the next network while the first answer is still awaited, a
// time limit that counts as a failure, answers for another screen ignored. `onStored` receives the
// ad object of every counted success; `done` is called with true on a success and with false by the
// attempt that ended the walk, so it may be called more than once.
struct Walk {
    std::string screen;
    double timeLimit = 0;
    std::function<double(const NetworkModulePtr&)> tryNextDelay;
    std::function<void(const NetworkModulePtr&, const NetworkModule::OnPrepared&)> prepare;
    std::function<void(const TablePtr&)> onStored;
    // "qk_ads_cache_completed" with this `qk_ad_type`; no event when empty.
    std::string eventType;
    std::function<void(bool)> done;
};
void walk(const std::shared_ptr<Walk>& walk, const NetworkModulePtr& network,
          const std::shared_ptr<std::deque<NetworkModulePtr>>& remaining);

}  // namespace qk::AdSupport
