/*
 * Schedules and cancels local notifications through one scheduler, picked on first load and kept
 * with the user's switch in a state held per loop. Nearly every entry point begins with `load`,
 * which names the templates, then picks the scheduler, then reads the switch, because reading the
 * switch may already schedule something. `register_` fits each delay into the template's hours
 * through `fitToTimeWindow` and calls the scheduler only once the whole batch has passed. The
 * switch lives in the settings file, in the state and as a field of the module table, so a change
 * has to reach all three.
 */
#include "qklibrary/QKLocalNotifications.hpp"

#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/native/LocalNotifications.hpp"
#include "platform/native/Native.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativeLocalNotifications.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKLocalNotifications {

namespace {

using Schedule = std::function<Value(const Value& when, const Value& options)>;
using Cancel = std::function<void(const Value& id)>;

Value first(const Values& v) { return v.empty() ? Value() : v.front(); }

// The platform's own scheduler: a misused call raises as the platform's does.
Value platformSchedule(const Value& when, const Value& options) {
    // Without a platform scheduler the answer is nil, the same as "no id", which `primeScheduler`
    // checks before it cancels.
    LocalNotifications* scheduler = LocalNotifications::current();
    if (!scheduler) return {};
    return Value(scheduler->schedule(when, options));
}

void platformCancel(const Value& id) {
    if (LocalNotifications* scheduler = LocalNotifications::current()) static_cast<void>(scheduler->cancel(id));
}

Value configuration() {
    const Value config = QKRequire::require(QKGlobals::libConfigPath() + kConfigModule);
    return config.isTable() ? config : Value();
}

// Reached only through `state()`. `schedule` and `cancel` are always set together, and an empty
// `schedule` is how `initEnableLocalNotifications` tells that loading hasn't got as far as the
// scheduler. `module` stays null until `makeModule` runs, which may be after C++ callers have
// loaded the rest.
struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    // Empty means the settings haven't been read yet, which is different from off.
    std::optional<bool> isEnabled;
    Schedule schedule;
    Cancel cancel;
    TablePtr module;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

void chooseScheduler(State& s) {
    if (QKNativeLocalNotifications::isAvailable()) {
        s.schedule = &QKNativeLocalNotifications::scheduleNotification;
        s.cancel = &QKNativeLocalNotifications::cancelNotification;
        return;
    }
    Plugins* plugins = Plugins::current();
    const Value plugin = plugins && plugins->has(kNotificationsPlugin) ? plugins->find(kNotificationsPlugin) : Value();
    const Value schedule = fieldOf(plugin, "scheduleNotification");
    const Value cancel = fieldOf(plugin, "cancelNotification");
    // Both functions have to be there: taking only one from the plug-in would schedule with one
    // system and cancel with another.
    if (schedule.isFunction() && cancel.isFunction()) {
        s.schedule = [f = schedule.asFunction()](const Value& when, const Value& options) {
            return first(f({when, options}));
        };
        // A nil id becomes a call with no arguments at all, not a call with one nil argument;
        // `unregisterAll` comes through here.
        s.cancel = [f = cancel.asFunction()](const Value& id) { f(id.isNil() ? Values{} : Values{id}); };
        return;
    }
    logError("QKLocalNotifications: the notifications plug-in is missing; the platform's scheduler is used");
    s.schedule = &platformSchedule;
    s.cancel = &platformCancel;
}

// Every template carries the name of its key in `custom.pretty`.
void nameTemplates() {
    const Value config = configuration();
    if (!config.isTable()) return;
    config.asTable()->forEach([](const Value& key, const Value& value) {
        if (!value.isTable()) return true;
        const Value custom = value.asTable()->get("custom");
        if (!custom.isTable()) {
            // A `custom` that isn't a table is replaced whole, while an existing table only gains
            // `pretty` when it has none, so a name set in the configuration wins.
            value.asTable()->set("custom", Value(Table::make({{"pretty", key}})));
        } else if (custom.asTable()->get("pretty").isNil()) {
            custom.asTable()->set("pretty", key);
        }
        return true;
    });
}

// On iOS the first scheduling asks the user for permission; doing it once at start means the
// question never comes in the middle of play.
void primeScheduler() {
    if (!QKGlobals::platform().ios) return;
    auto s = state();
    // The notification is a throwaway: 60 seconds ahead leaves time to cancel it on the next line,
    // before it could fire.
    const Value id = s->schedule(Value(60), Value(Table::make({{"alert", ""}, {"badge", 0}})));
    if (!id.isNil()) s->cancel(id);
}

// Copies the switch to the module table's `isEnabled` field, nil while undecided. Call it after
// every change of the state, as the field doesn't follow by itself.
void publishSwitch(State& s) {
    if (s.module) s.module->set("isEnabled", s.isEnabled ? Value(*s.isEnabled) : Value());
}

// Only for delays that aren't finite: any finite number of zero or less would come out as "-inf".
std::string numberText(double n) {
    if (std::isnan(n)) return "nan";
    return n > 0 ? "inf" : "-inf";
}

ScheduleRecord recordOf(double delay) { return ScheduleRecord{true, false, delay}; }

}  // namespace

TablePtr ScheduleRecord::toTable() const {
    auto t = Table::make({{"scheduled", scheduled}, {"secondsFromNow", secondsFromNow}});
    if (rescheduled) t->set("rescheduled", true);
    return t;
}

void load() {
    auto s = state();
    if (s->loaded) return;
    // Set before the work, so that a call to `load` from within the steps below returns at once
    // instead of recursing.
    s->loaded = true;
    nameTemplates();
    chooseScheduler(*s);
    initEnableLocalNotifications();
}

// Works on the local hour alone and answers the delay to use. With {from = 9, to = 21}, at 20:00 a
// delay of 7200 lands at 22:00, so it moves to 9:00 the next day, 46800 seconds from now if no
// clock change lies between. A landing at 7:30 moves to 9:00 the same day.
ScheduleRecord fitToTimeWindow(double seconds, const Value& timeWindow) {
    if (!timeWindow.isTable()) return recordOf(seconds);
    const OptionReader read("fitToTimeWindow", timeWindow);
    const auto from = read.numberOr("from");
    const auto to = read.numberOr("to");
    // A window lacking either bound sets no limit, and the delay passes unchanged.
    if (!from || !to) return recordOf(seconds);
    const WallClock& clock = Engine::current().wallClock();
    const double now = clock.now();
    DateFields date = clock.localDate(now + seconds);
    if (date.hour >= *from && date.hour < *to) return recordOf(seconds);
    // The day may now lie past the end of the month, for instance 32; `toTime` is relied on to
    // carry it over.
    if (date.hour > *from) date.day += 1;
    date.hour = clampToInt(*from);
    date.min = 0;
    date.sec = 0;
    // The flag belonged to the old hour, and the new one may lie across a daylight saving change,
    // so `toTime` has to work it out afresh. If it can't, the retry settles on standard time.
    date.isdst.reset();
    double moved = 0;
    try {
        moved = WallClock::toTime(date);
    } catch (const Error&) {
        date.isdst = false;
        moved = WallClock::toTime(date);
    }
    // With `dontReschedule` the record still holds the moved delay, but `scheduled` is false,
    // which makes `register_` hold back the whole batch.
    return ScheduleRecord{!read.flag("dontReschedule", false), true, moved - now};
}

// Checks the arguments, builds all records, then schedules. The order matters: a bad argument
// raises before anything has reached the scheduler, so no part of a batch is left behind.
std::optional<RegisterResult> register_(const Value& notification, const Value& secondsValue, const Value& repeatsValue,
                                        const Value& intervalValue) {
    load();
    const OptionReader read("QKLocalNotifications.register", Value());
    if (!secondsValue.isNumber()) throw badArgumentType(2, "register", "number", secondsValue);
    const double seconds = secondsValue.asNumber();
    // A delay that never comes (or is no number at all) would make the platform's date arithmetic
    // undefined; every such delay is refused as the infinite one is.
    if (!std::isfinite(seconds)) {
        QKErrorAnalytics::sendErrorMessage("QKLocalNotifications tried to register notification for " +
                                           numberText(seconds));
        return std::nullopt;
    }
    if (!notification.isTable()) {
        if (kernel::isDebug()) throw Error("Attempting to register a non-table notification.");
        return std::nullopt;
    }
    // A platform keeps a few dozen notifications at most; a count past the bound is a slip.
    const int repeats =
        repeatsValue.isNil() ? 0 : read.wholeNumberOf(repeatsValue, "repeats", Whole::Exact, kMaxRepeats);
    if (repeats < 0)
        throw Error("QKLocalNotifications.register: `repeats` must not be negative, got " + repeatsValue.toString());
    const double interval = intervalValue.isNil() ? 0 : read.numberOf(intervalValue, "interval");
    const TablePtr& tmpl = notification.asTable();
    RegisterResult result;
    result.allScheduled = true;
    // The first notification comes on top of the repeats: a delay of 3600 with 2 repeats and an
    // interval of 86400 gives 3600, 90000 and 176400. Each is fitted by itself, so short intervals
    // outside the window can all end at the same opening hour.
    for (int i = 0; i <= repeats; ++i) {
        ScheduleRecord record = fitToTimeWindow(seconds + interval * i, tmpl->get("timeWindow"));
        result.allScheduled = result.allScheduled && record.scheduled;
        result.records.push_back(record);
    }
    // The records still go back, so the caller can see which delay didn't fit.
    if (!result.allScheduled) return result;
    auto s = state();
    for (const ScheduleRecord& record : result.records) {
        // Android plays no sound named "default": the template loses it for the rest of the run.
        if (QKGlobals::platform().android && tmpl->get("sound") == Value("default")) tmpl->set("sound", Value());
        s->schedule(Value(record.secondsFromNow), notification);
    }
    return result;
}

namespace {
// A refused call gives no values at all, while a batch that didn't fit gives false and its
// records.
Values resultValues(const std::optional<RegisterResult>& result) {
    if (!result) return {};
    auto list = Table::make();
    for (const auto& r : result->records) list->append(Value(r.toTable()));
    return {Value(result->allScheduled), Value(list)};
}
}  // namespace

Values registerIfEnabled(const Value& notification, const Value& seconds, const Value& repeats, const Value& interval) {
    if (!getEnableLocalNotifications()) return {Value(false), Value(Table::make({{"disabled", true}}))};
    return resultValues(register_(notification, seconds, repeats, interval));
}

// Passes on only the alert, badge and sound, at the given date. Neither the switch nor the
// template's `timeWindow` is consulted here.
void registerUTC(const Value& notification, const Value& utcDate) {
    load();
    if (!notification.isTable()) {
        if (kernel::isDebug()) throw Error("Attempting to register a non-table notification.");
        return;
    }
    const TablePtr& t = notification.asTable();
    auto options = Table::make({{"alert", t->get("alert")}, {"badge", t->get("badge")}, {"sound", t->get("sound")}});
    state()->schedule(utcDate, Value(options));
}

void unregisterAll() {
    load();
    state()->cancel(Value());
}

TablePtr formatUTCDate(double secondsSinceEpoch) {
    return WallClock::toTable(Engine::current().wallClock().utcDate(secondsSinceEpoch));
}

TablePtr getUTCDate() { return WallClock::toTable(Engine::current().wallClock().utcDate()); }

// Does nothing while the switch is off, so the badge then keeps its number.
void clearBadge() {
    if (!getEnableLocalNotifications()) return;
    if (Native* native = Native::current()) native->setBadge(Value(0));
}

// Called too early, it hands over to `load`, which comes back here once the scheduler is chosen.
// If `load` is already under way it returns at once, and the answer is true until the switch has
// been read.
bool initEnableLocalNotifications() {
    auto s = state();
    if (!s->schedule) {
        load();
        return s->isEnabled.value_or(true);
    }
    const Value config = configuration();
    const bool startsDisabled = config.isTable() && config["startsDisabled"] == Value(true);
    // `startsDisabled` only supplies the default; a value already stored in the settings wins over
    // it.
    const bool enabled = QKSettingsFile::read(kEnabledKey, Value(!startsDisabled)).truthy();
    if (enabled) primeScheduler();
    s->isEnabled = enabled;
    publishSwitch(*s);
    return enabled;
}

bool getEnableLocalNotifications() {
    load();
    auto s = state();
    if (!s->isEnabled) return initEnableLocalNotifications();
    return *s->isEnabled;
}

// Without `force`, setting the current value again does nothing. With it, the write, the scheduler
// step and the event all happen again. Turning the switch off cancels what is scheduled, and
// turning it on doesn't bring that back.
void setEnableLocalNotifications(bool enabled, bool force) {
    load();
    auto s = state();
    if (s->isEnabled == enabled && !force) return;
    s->isEnabled = enabled;
    publishSwitch(*s);
    QKSettingsFile::write(kEnabledKey, Value(enabled));
    if (enabled) primeScheduler();
    else unregisterAll();
    QKAnalytics::logEvent(kChangeEvent, Table::make({{"qk_local_notification", enabled}}));
}

Value makeModule() {
    auto s = state();
    const OptionReader read("QKLocalNotifications", Value());
    auto module = Table::make({
        {"unregisterAll", Function::fromVoid([](const Values&) { unregisterAll(); })},
        {"register",
         Function([](const Values& a) { return resultValues(register_(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3))); })},
        {"registerIfEnabled",
         Function([](const Values& a) { return registerIfEnabled(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)); })},
        {"registerUTC", Function::fromVoid([](const Values& a) { registerUTC(arg(a, 0), arg(a, 1)); })},
        {"formatUTCDate", Function::fromValue([read](const Values& a) {
             return Value(formatUTCDate(read.numberOf(arg(a, 0), "seconds")));
         })},
        {"getUTCDate", Function::fromValue([](const Values&) { return Value(getUTCDate()); })},
        {"clearBadge", Function::fromVoid([](const Values&) { clearBadge(); })},
        {"initEnableLocalNotifications",
         Function::fromValue([](const Values&) { return Value(initEnableLocalNotifications()); })},
        {"getEnableLocalNotifications",
         Function::fromValue([](const Values&) { return Value(getEnableLocalNotifications()); })},
        {"setEnableLocalNotifications", Function::fromVoid([](const Values& a) {
             setEnableLocalNotifications(arg(a, 0).truthy(), arg(a, 1).truthy());
         })},
    });
    // Stored before `load`, so that a switch read during loading can be published to it. The call
    // after `load` covers a state loaded earlier, when there was no table to publish to.
    s->module = module;
    load();
    publishSwitch(*s);
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKLocalNotifications
