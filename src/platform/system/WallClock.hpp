#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk {

// Calendar fields as the system's date function gives them: month 1-12, day 1-31, hour 0-23,
// min 0-59, sec 0-60, wday 1-7 (Sunday is 1), yday 1-366.
struct DateFields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 12;  // the reverse conversion takes noon when no hour is given
    int min = 0;
    int sec = 0;
    int wday = 0;
    int yday = 0;
    // Unknown (let the time zone rules decide) in the reverse conversion.
    std::optional<bool> isdst;

    bool operator==(const DateFields&) const = default;
};

// Wall-clock time: seconds since the epoch with fractions, and calendar dates. Only this class reads
// the system clock; tests fix the time or shift it. Local time follows the TZ environment variable.
class WallClock {
public:
    WallClock() = default;

    double now() const;

    // Replacing the time source: a fixed time (stays until advanced), an offset added to the system
    // clock, or back to the plain system clock.
    void setFixedTime(double secondsSinceEpoch);
    void setOffset(double seconds);
    // Moves a fixed time forward, or grows the offset.
    void advance(double seconds);
    void useSystemTime();
    bool isFixed() const { return fixed_.has_value(); }

    // The date of a time (now when none is given) in local time and in UTC. Raises qk::Error
    // "time out of range" for a time the calendar functions cannot represent.
    DateFields localDate(std::optional<double> secondsSinceEpoch = std::nullopt) const;
    DateFields utcDate(std::optional<double> secondsSinceEpoch = std::nullopt) const;

    // Local date fields to seconds since the epoch. Fields out of their ranges are normalised (month
    // 13 is January of the next year); wday and yday are ignored. Raises qk::Error "time result cannot
    // be represented" when the system cannot convert them.
    static double toTime(const DateFields& localFields);

    // strftime-style text of a time (now when none is given), local or UTC. Raises qk::Error
    // "invalid conversion specifier '%...'" for a specifier strftime does not define.
    std::string format(const std::string& pattern, std::optional<double> secondsSinceEpoch = std::nullopt,
                       bool utc = false) const;

    // Dates as tables {year, month, day, hour, min, sec, wday, yday, isdst} and back. `fromTable`
    // raises qk::Error "field 'day' missing in date table" (and so on) for a missing year, month or
    // day; hour defaults to 12, min and sec to 0.
    static TablePtr toTable(const DateFields& fields);
    static DateFields fromTable(const Table& table);

private:
    std::optional<double> fixed_;
    double offset_ = 0;
};

}  // namespace qk
