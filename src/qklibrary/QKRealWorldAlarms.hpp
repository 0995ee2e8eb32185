#pragma once

// A persistent schedule of alarms at wall-clock times (seconds with fractions), each signalled on the
// shared hub when it falls due: its notification (a signal or a signal path) is the signal and its
// time the payload. Signalled alarms stay in the schedule (and its file) until a clean or a cancel
// removes them; alarms that fell due while the app was away are signalled only when the owner asks
// with `notifyPastAlarmsOf`. Two notifications match when they are the same value or tables with
// equal contents. A game object; the alarm timer runs under the key "kAlarm" and holds the object,
// so a started one its maker let go still fires and saves.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

class QKRealWorldAlarms : public Object {
public:
    static constexpr const char* kModuleName = "QKRealWorldAlarms";
    static constexpr const char* kDefaultFilename = "qkrealworldalarms.json";
    static constexpr const char* kTimerKey = "kAlarm";

    struct Alarm {
        Value notification;
        double time = 0;
    };

    // Options {filename, gameObjectNotifications}; a `filename` that is no text raises.
    static std::shared_ptr<QKRealWorldAlarms> new_(const TablePtr& options = nullptr);
    std::string typeName() const override { return "QKRealWorldAlarms"; }

    void newAbsoluteAlarm(const Value& notification, double time);
    void newAlarm(const Value& notification, double delayMs);
    void cleanAlarmsOfUpTo(const Value& notification, double limit);
    void cleanAlarmsOf(const Value& notification);
    void cancelAllAlarmsOf(const Value& notification);
    void cancelAllAlarms();
    void notifyPastAlarmsOf(const Value& notification);
    void save();
    void load();

    const std::vector<Alarm>& schedule() const { return schedule_; }
    std::optional<double> skippedTime() const { return skippedTime_; }
    const TablePtr& config() const { return config_; }

    void start();
    void stop();

    static bool matches(const Value& a, const Value& b);

    static Value makeModule();
    static void defineModule(const std::string& libPath);

private:
    QKRealWorldAlarms() = default;
    void arm(std::optional<double> base = std::nullopt);
    void fire();
    void signal(const Alarm& alarm);
    std::string filename() const;

    TablePtr config_;
    std::vector<Alarm> schedule_;
    std::optional<double> skippedTime_;
};

}  // namespace qk
