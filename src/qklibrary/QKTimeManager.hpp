#pragma once

// How long the app was away, on the wall clock in whole seconds. A game object: started, it listens
// to the system's suspend, exit and resume (which pause and resume it) and works out the offline time
// on a 0 ms timer; paused or stopped, it saves the current time; resumed, it works out the time that
// passed and calls `onTimePassed` (manager, seconds). A clock set back before the latest time ever
// saved reports no time: `onTimeTravel` (manager) runs once per roll-back and the latest time becomes
// what `fixTimeAfterTimeTravel` (manager, {futureTime}) answers (by default now).
//
// Stored (the logical table "QKTimeManager.json", or the `persistance` option's `load` and `save`):
// `kLatestTimeEver` and `kTimeTravelLastFixed`. A started manager is held by its system listener and
// its timers, so one its maker let go still works.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"

namespace qk {

class QKTimeManager : public Object {
public:
    static constexpr const char* kModuleName = "QKTimeManager";
    static constexpr const char* kFileName = "QKTimeManager.json";
    static constexpr const char* kLatestTimeEver = "kLatestTimeEver";
    static constexpr const char* kTimeTravelLastFixed = "kTimeTravelLastFixed";

    // Options {persistance = {load, save}, onTimePassed, onTimeTravel, fixTimeAfterTimeTravel}.
    static std::shared_ptr<QKTimeManager> new_(const TablePtr& options = nullptr);
    std::string typeName() const override { return "QKTimeManager"; }

    void saveCurrentTime();
    void calculateOfflineTime();
    TablePtr loadData();
    void saveData(const TablePtr& data);

    // The game object's lifecycle (also through QKGameObject).
    void start();
    void stop();
    void pause();
    void resume();

    static Value makeModule();
    static void defineModule(const std::string& libPath);

private:
    QKTimeManager() = default;
    Values call(const Value& hook, Values args);
    void listenToTheSystem();

    TablePtr options_;
    Subscription systemListener_;
};

}  // namespace qk
