/*
 * Keeps `schedule_` sorted by time and runs one timer for the next alarm to fall due, with that
 * alarm's time noted in `skippedTime_`. Adding or cleaning alarms arms the timer again and saves
 * the list; when the timer runs out, `fire` signals what has fallen due and arms the next.
 * Starting the object replaces the schedule with the file's. Alarm times are in seconds, while
 * timer delays are in milliseconds. Listeners run inside `fire` and `notifyPastAlarmsOf` and may
 * call back into the object, so both walk a copy of the schedule.
 */
#include "qklibrary/QKRealWorldAlarms.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

double now() { return Engine::current().wallClock().now(); }

std::shared_ptr<QKRealWorldAlarms> alarmsOf(const Values& a) { return arg(a, 0).as<QKRealWorldAlarms>(); }

}  // namespace

// Comparing contents matters once the schedule has been loaded: a table notification read from the
// file is a different table from the one the caller holds.
bool QKRealWorldAlarms::matches(const Value& a, const Value& b) {
    if (a == b) return true;
    return a.isTable() && b.isTable() && deepEqual(a, b);
}

std::shared_ptr<QKRealWorldAlarms> QKRealWorldAlarms::new_(const TablePtr& options) {
    auto alarms = std::shared_ptr<QKRealWorldAlarms>(new QKRealWorldAlarms());
    const OptionReader read("QKRealWorldAlarms", options ? Value(options) : Value());
    alarms->config_ = options ? QKTable::deepcopy(options) : Table::make();
    alarms->config_->set("filename", read.optionalString("filename").value_or(kDefaultFilename));
    auto callbacks = Table::make({{"onStart", Function::fromVoid([](const Values& a) {
                                       if (auto self = alarmsOf(a)) {
                                           // Forgotten before loading: `arm` would otherwise take
                                           // a time left from before for an overdue alarm and
                                           // signal what fell due while the object was stopped.
                                           self->skippedTime_.reset();
                                           self->load();
                                       }
                                   })},
                                  {"onStop", Function::fromVoid([](const Values& a) {
                                       if (auto self = alarmsOf(a)) {
                                           self->save();
                                           self->skippedTime_.reset();
                                       }
                                   })}});
    QKGameObject::addFeaturesTo(Value(alarms), Value(callbacks), alarms->config_->get("gameObjectNotifications"));
    QKTimer::addTimerControlsToTable(Value(alarms));
    return alarms;
}

std::string QKRealWorldAlarms::filename() const { return config_->get("filename").stringOr(kDefaultFilename); }

void QKRealWorldAlarms::newAbsoluteAlarm(const Value& notification, double time) {
    // A NaN would break the sorted order on which the search below and `arm` depend.
    if (!std::isfinite(time)) throw Error("QKRealWorldAlarms: an alarm's time must be a finite number");
    if (notification.isNil()) throw Error("QKRealWorldAlarms: an alarm needs a notification");
    // After every alarm of the same or an earlier time: equal times keep the order they came in.
    const auto at = std::upper_bound(schedule_.begin(), schedule_.end(), time,
                                     [](double t, const Alarm& alarm) { return t < alarm.time; });
    schedule_.insert(at, Alarm{notification, time});
    arm();
    save();
}

// A delay of 1500 becomes 1.5 seconds from now. A negative delay gives a time already past, which
// is stored but which `arm` ordinarily passes over.
void QKRealWorldAlarms::newAlarm(const Value& notification, double delayMs) {
    newAbsoluteAlarm(notification, now() + delayMs / 1000);
}

void QKRealWorldAlarms::cleanAlarmsOfUpTo(const Value& notification, double limit) {
    // Runs backwards, so erasing an entry does not move those still to be checked.
    for (std::size_t i = schedule_.size(); i-- > 0;) {
        // The limit itself is excluded: with a limit of 100 an alarm at 99.9 goes and one at 100
        // stays.
        if (schedule_[i].time < limit && matches(schedule_[i].notification, notification))
            schedule_.erase(schedule_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    arm();
    save();
}

void QKRealWorldAlarms::cleanAlarmsOf(const Value& notification) { cleanAlarmsOfUpTo(notification, now()); }

void QKRealWorldAlarms::cancelAllAlarmsOf(const Value& notification) {
    // Scheduled times are finite, so infinity lies after them all and future alarms go too.
    cleanAlarmsOfUpTo(notification, std::numeric_limits<double>::infinity());
}

void QKRealWorldAlarms::cancelAllAlarms() {
    schedule_.clear();
    // Nothing is armed any more; a time left here would make a later `arm` take the alarm for
    // overdue once that time had passed.
    skippedTime_.reset();
    if (auto timers = QKTimer::timerControls(Value(shared_from_this()))) timers->stopTimer(Value(kTimerKey));
    save();
}

void QKRealWorldAlarms::signal(const Alarm& alarm) {
    QKNotification::shared()->notify(alarm.notification, {Value(alarm.time)});
}

void QKRealWorldAlarms::notifyPastAlarmsOf(const Value& notification) {
    const double t = now();
    // A copy: a listener may change the schedule.
    const std::vector<Alarm> alarms = schedule_;
    for (const Alarm& alarm : alarms) {
        if (alarm.time <= t && matches(alarm.notification, notification)) signal(alarm);
    }
}

// Picks the first alarm after `base`, or after now when none is given, and starts the timer for
// it. At 100, with alarms at 95 and 102.5, it picks 102.5 with a delay of 2500 ms.
void QKRealWorldAlarms::arm(std::optional<double> base) {
    const double armed = skippedTime_.value_or(std::numeric_limits<double>::infinity());
    double from = base.value_or(now());
    const Alarm* picked = nullptr;
    if (from < armed) {
        for (const Alarm& alarm : schedule_) {
            if (alarm.time > from) {
                picked = &alarm;
                break;
            }
        }
    } else {
        // The armed alarm is overdue: it is picked again, counted from its own time.
        for (const Alarm& alarm : schedule_) {
            // With 100 armed and the clock at 103, the alarm at 100 is taken with a delay of 0,
            // and `fire` then signals everything from 100 up to the present. Looking only beyond
            // 103 would lose it.
            if (alarm.time >= armed) {
                picked = &alarm;
                break;
            }
        }
        from = armed;
    }
    // With nothing ahead, a timer started before is left running; when it ends, `fire` checks the
    // schedule again and signals only what is still there.
    if (!picked) return;
    skippedTime_ = picked->time;
    auto self = std::static_pointer_cast<QKRealWorldAlarms>(shared_from_this());
    QKTimer::addTimerControlsToTable(Value(self))
        ->startTimer(Value(kTimerKey), std::max(0.0, (picked->time - from) * 1000),
                     Value(Function::fromVoid([self](const Values&) { self->fire(); })));
}

void QKRealWorldAlarms::fire() {
    // Taken and cleared before signalling: a listener that adds an alarm calls `arm`, which must
    // not find the time just fired still armed.
    const std::optional<double> fired = skippedTime_;
    skippedTime_.reset();
    const double t = now();
    std::optional<double> last;
    if (fired) {
        const std::vector<Alarm> alarms = schedule_;
        for (const Alarm& alarm : alarms) {
            // Starts at the armed time, so older alarms are not signalled again, and runs up to
            // now, so several that are due close together go out in one pass.
            if (alarm.time >= *fired && alarm.time <= t) {
                signal(alarm);
                // The search for the next alarm goes on from here rather than from now, so one
                // that falls due while listeners run is not skipped. After signalling 100.1, an
                // alarm at 100.3 is still picked even if the clock shows 100.35 by then.
                last = alarm.time;
            }
        }
    }
    // Woken before any alarm was due: armed again from now.
    arm(last);
}

void QKRealWorldAlarms::save() {
    auto list = Table::make();
    for (const Alarm& alarm : schedule_)
        list->append(Value(Table::make({{"notification", alarm.notification}, {"time", alarm.time}})));
    if (!QKTableToDisk::write(list, filename())) logWarning("QKRealWorldAlarms: could not save " + filename());
}

void QKRealWorldAlarms::load() {
    // Changes not yet saved are lost, and when the read answers no table the schedule stays empty.
    schedule_.clear();
    if (TablePtr stored = QKTableToDisk::read(filename())) {
        for (std::size_t i = 1; i <= stored->length(); ++i) {
            const Value entry = stored->get(static_cast<double>(i));
            const Value time = entry["time"];
            const Value notification = entry["notification"];
            // An entry without a finite time or a notification cannot be scheduled.
            if (!time.isNumber() || !std::isfinite(time.asNumber()) || notification.isNil()) {
                logWarning("QKRealWorldAlarms: dropped a stored alarm without a time or a notification");
                continue;
            }
            schedule_.push_back(Alarm{notification, time.asNumber()});
        }
        // The file's order is not relied on. The sort is stable, so equal times keep the order
        // they were stored in, in line with `newAbsoluteAlarm`.
        std::stable_sort(schedule_.begin(), schedule_.end(),
                         [](const Alarm& a, const Alarm& b) { return a.time < b.time; });
    }
    arm();
}

void QKRealWorldAlarms::start() { QKGameObject::of(Value(shared_from_this()))->start(); }
void QKRealWorldAlarms::stop() { QKGameObject::of(Value(shared_from_this()))->stop(); }

Value QKRealWorldAlarms::makeModule() {
    return Value(Table::make({
        {"new", Function::fromValue([](const Values& a) {
             auto alarms = new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr);
             const OptionReader read("QKRealWorldAlarms", Value());
             // Called on the table: (self, ...) .
             auto withNotification = [alarms](void (QKRealWorldAlarms::*member)(const Value&)) {
                 // The captured object is used whatever is passed as self, so the real arguments
                 // begin at index 1.
                 return Function::fromVoid([alarms, member](const Values& v) { (alarms.get()->*member)(arg(v, 1)); });
             };
             auto withTime = [alarms, read](void (QKRealWorldAlarms::*member)(const Value&, double), const char* what) {
                 return Function::fromVoid([alarms, member, read, what](const Values& v) {
                     (alarms.get()->*member)(arg(v, 1), read.numberOf(arg(v, 2), what));
                 });
             };
             auto plain = [alarms](void (QKRealWorldAlarms::*member)()) {
                 return Function::fromVoid([alarms, member](const Values&) { (alarms.get()->*member)(); });
             };
             return Value(Table::make({{"object", Value(alarms)},
                                       {"config", Value(alarms->config())},
                                       {"newAbsoluteAlarm", withTime(&QKRealWorldAlarms::newAbsoluteAlarm, "time")},
                                       {"newAlarm", withTime(&QKRealWorldAlarms::newAlarm, "delay")},
                                       {"cleanAlarmsOfUpTo", withTime(&QKRealWorldAlarms::cleanAlarmsOfUpTo, "limit")},
                                       {"cleanAlarmsOf", withNotification(&QKRealWorldAlarms::cleanAlarmsOf)},
                                       {"cancelAllAlarmsOf", withNotification(&QKRealWorldAlarms::cancelAllAlarmsOf)},
                                       {"notifyPastAlarmsOf", withNotification(&QKRealWorldAlarms::notifyPastAlarmsOf)},
                                       {"cancelAllAlarms", plain(&QKRealWorldAlarms::cancelAllAlarms)},
                                       {"save", plain(&QKRealWorldAlarms::save)},
                                       {"load", plain(&QKRealWorldAlarms::load)},
                                       {"start", plain(&QKRealWorldAlarms::start)},
                                       {"stop", plain(&QKRealWorldAlarms::stop)}}));
         })},
    }));
}

void QKRealWorldAlarms::defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
