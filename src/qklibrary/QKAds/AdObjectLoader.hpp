#pragma once

// Prepares one ad object by asking a network and, when that network is slow or fails, moving on
// through the remaining networks of an ordered list (the try-next walk), with a time limit per
// attempt.
//
// One attempt (`prepareNetwork`): the try-next timer (the network's own delay for the ad type, else
// `timeToTryNext`) starts the next network of `remaining` when it fires, while the first network's
// answer is still awaited, so two attempts may run side by side; the time-limit timer
// (`prepareTimeLimit`) counts as a failure answer. The first counted answer resolves the attempt: an
// answer for another screen is ignored and leaves it open, a later answer is ignored. A failure
// starts the next network at once unless the try-next timer already did. Every resolution logs
// "qk_ads_cache_completed". The callback is called with true on a success, and with false only by
// the attempt that ended the walk, so it may be called more than once (a late success after the walk
// moved on, then the later attempt).
//
// Every timer here is exempt from the timer service's cancel-all: cancelling the app's timers never
// stops an ad preparation.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "qklibrary/QKAds/AdObject.hpp"
#include "qklibrary/QKPausableTimer.hpp"

namespace qk {

class AdObjectLoader : public Object {
public:
    struct Options {
        double timeToTryNext = 0;     // ms
        double prepareTimeLimit = 0;  // ms
        std::optional<std::string> screen;
        std::string networkType;
        // {timeToTryNext, prepareTimeLimit, screen, networkType}.
        static Options fromValue(const Value& table);
    };
    // Called with (ok, ad object or null), once or more, when the network has an answer.
    using Answer = std::function<void(bool ok, const TablePtr& adObject)>;
    using Prepare = std::function<void(const AdNetworkPtr& network, const Answer& answer)>;
    using Callback = std::function<void(bool prepared)>;
    using Remaining = std::shared_ptr<std::deque<AdNetworkPtr>>;
    using EventLog = std::function<void(const std::string& name, const TablePtr& params)>;

    static std::shared_ptr<AdObjectLoader> new_(Options options);
    std::string typeName() const override { return "AdObjectLoader"; }

    static constexpr const char* kModuleName = "QKAds.AdObjectLoader";
    // Registers the module {new (options)} under libPath .. "QKAds.AdObjectLoader" unless the name
    // has a definition; the options are read as `Options::fromValue` reads them.
    static void defineModule(const std::string& libPath);

    const Options& options() const { return options_; }
    // The owner's preparation: starts the network's preparation with the answer as its `onPrepared`.
    void setPrepareAdObject(Prepare prepare) { prepare_ = std::move(prepare); }
    // Raises "prepareAdObject must be implemented" until the owner has set it.
    void prepareAdObject(const AdNetworkPtr& network, const Answer& answer);
    // Where "qk_ads_cache_completed" goes; the analytics facade by default.
    void setEventLog(EventLog log) { eventLog_ = std::move(log); }

    // One attempt on the network; `remaining` is consumed from the front as the walk moves on.
    // Answers the 0 ms call that starts the preparation.
    PausableTimerPtr prepareNetwork(const AdNetworkPtr& network, const Remaining& remaining, const Callback& callback);

private:
    explicit AdObjectLoader(Options options) : options_(std::move(options)) {}
    struct Attempt;
    void answer(const std::shared_ptr<Attempt>& attempt, bool ok, const TablePtr& adObject);
    void tryNext(const std::shared_ptr<Attempt>& attempt);
    void debugPrint(const std::string& message) const;
    void logEvent(const std::string& name, const TablePtr& params) const;

    Options options_;
    Prepare prepare_;
    EventLog eventLog_;
};

using AdObjectLoaderPtr = std::shared_ptr<AdObjectLoader>;

}  // namespace qk
