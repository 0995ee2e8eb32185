#pragma once

// The app's local notifications (reminders to come back and play), from the templates of the game's
// module QKLocalNotificationsConfig (under libConfigPath): each entry whose value is a table is a
// template {alert, badge, sound, custom, timeWindow, iconColor}; loading gives each template's
// `custom` a `pretty` naming its key, so every notification carries the name of its template.
// The entry `startsDisabled` (true) starts the user's switch off.
//
// The switch is "kQKLocalNotificationsEnabled" of the settings store (default on). A notification is
// fitted into its template's band of hours {from, to, dontReschedule} (local time; `from` allowed,
// `to` no longer allowed): outside it, it moves to `from`:00:00 of the same day (before the band) or
// the next day (after it), and with `dontReschedule` it is not scheduled. `register` schedules a
// notification and its repeats as one batch: all of them or none.
//
// The scheduler is chosen when the module loads: the native wrapper QKNativeLocalNotifications when
// it is available, else the notifications plug-in ("plugin.notifications"), else the platform's own
// scheduler (with an error line in the log that the plug-in is missing).
//
// Misuse: a delay that is not finite ("QKLocalNotifications tried to register notification for inf",
// also for -inf and nan) goes to the error sink and schedules nothing; a template that is no table
// raises "Attempting to register a non-table notification." in debug builds and schedules nothing
// in release builds; a delay, repeat count (a whole number from 0 to kMaxRepeats) or interval (a
// finite number) of another kind raises.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKLocalNotifications {

inline constexpr const char* kModuleName = "QKLocalNotifications";
inline constexpr const char* kConfigModule = "QKLocalNotificationsConfig";  // under libConfigPath
inline constexpr const char* kEnabledKey = "kQKLocalNotificationsEnabled";
inline constexpr const char* kChangeEvent = "qk_change_local_notification";
inline constexpr const char* kNotificationsPlugin = "plugin.notifications";
// The most repeats one `register` schedules.
inline constexpr int kMaxRepeats = 1000;

struct ScheduleRecord {
    bool scheduled = true;
    bool rescheduled = false;
    double secondsFromNow = 0;
    // {scheduled, rescheduled (only when true), secondsFromNow}.
    TablePtr toTable() const;
};

struct RegisterResult {
    bool allScheduled = false;
    std::vector<ScheduleRecord> records;
};

// Loads the module in this run (templates, scheduler, switch).
void load();

ScheduleRecord fitToTimeWindow(double seconds, const Value& timeWindow);
// Nothing when the delay is not finite or (release builds) the template is no table.
std::optional<RegisterResult> register_(const Value& notification, const Value& seconds, const Value& repeats = {},
                                        const Value& interval = {});
// As `register_` while the switch is on; off it answers (false, {disabled = true}) as a table pair.
Values registerIfEnabled(const Value& notification, const Value& seconds, const Value& repeats = {},
                         const Value& interval = {});
void registerUTC(const Value& notification, const Value& utcDate);
void unregisterAll();
TablePtr formatUTCDate(double secondsSinceEpoch);
TablePtr getUTCDate();
void clearBadge();
bool initEnableLocalNotifications();
bool getEnableLocalNotifications();
void setEnableLocalNotifications(bool enabled, bool force = false);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKLocalNotifications
