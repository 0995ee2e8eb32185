#include "platform/system/WallClock.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/Error.hpp"

namespace qk {

namespace {

std::time_t toTimeT(double seconds) {
    // Whole seconds toward minus infinity, so a time just before a midnight is still that day.
    const double whole = std::floor(seconds);
    if (!std::isfinite(whole) || whole < -9.2e18 || whole > 9.2e18) throw Error("time out of range");
    return static_cast<std::time_t>(whole);
}

DateFields fromTm(const std::tm& tm) {
    DateFields d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.min = tm.tm_min;
    d.sec = tm.tm_sec;
    d.wday = tm.tm_wday + 1;
    d.yday = tm.tm_yday + 1;
    d.isdst = tm.tm_isdst > 0;
    return d;
}

std::tm brokenDown(double seconds, bool utc) {
    const std::time_t t = toTimeT(seconds);
    std::tm tm{};
    const std::tm* ok = utc ? gmtime_r(&t, &tm) : localtime_r(&t, &tm);
    if (!ok) throw Error("time out of range");
    return tm;
}

// The conversions strftime defines (C99 and POSIX), with their E and O modified forms.
bool validConversion(std::string_view spec) {
    static constexpr std::string_view plain = "aAbBcCdDeFgGhHIjmMnprRStTuUVwWxXyYzZ%";
    static constexpr std::string_view withE = "cCxXyY";
    static constexpr std::string_view withO = "deHImMSuUVwWy";
    if (spec.size() == 1) return plain.find(spec[0]) != std::string_view::npos;
    if (spec.size() == 2 && spec[0] == 'E') return withE.find(spec[1]) != std::string_view::npos;
    if (spec.size() == 2 && spec[0] == 'O') return withO.find(spec[1]) != std::string_view::npos;
    return false;
}

int intField(const Table& table, const char* key, std::optional<int> fallback) {
    const Value v = table.get(key);
    if (v.isNil()) {
        if (fallback) return *fallback;
        throw Error(std::string("field '") + key + "' missing in date table");
    }
    if (!v.isInteger()) throw Error(std::string("field '") + key + "' is not an integer");
    const double n = v.asNumber();
    if (n < INT_MIN || n > INT_MAX) throw Error(std::string("field '") + key + "' is out-of-bound");
    return static_cast<int>(n);
}

}  // namespace

double WallClock::now() const {
    if (fixed_) return *fixed_;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() + offset_;
}

void WallClock::setFixedTime(double secondsSinceEpoch) { fixed_ = secondsSinceEpoch; }

void WallClock::setOffset(double seconds) {
    fixed_.reset();
    offset_ = seconds;
}

void WallClock::advance(double seconds) {
    if (fixed_) {
        *fixed_ += seconds;
    } else {
        offset_ += seconds;
    }
}

void WallClock::useSystemTime() {
    fixed_.reset();
    offset_ = 0;
}

DateFields WallClock::localDate(std::optional<double> secondsSinceEpoch) const {
    return fromTm(brokenDown(secondsSinceEpoch.value_or(now()), false));
}

DateFields WallClock::utcDate(std::optional<double> secondsSinceEpoch) const {
    return fromTm(brokenDown(secondsSinceEpoch.value_or(now()), true));
}

double WallClock::toTime(const DateFields& f) {
    std::tm tm{};
    if (f.year - 1900LL < INT_MIN || f.year - 1900LL > INT_MAX) throw Error("time result cannot be represented");
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.min;
    tm.tm_sec = f.sec;
    tm.tm_isdst = f.isdst ? (*f.isdst ? 1 : 0) : -1;
    errno = 0;
    const std::time_t t = std::mktime(&tm);
    // -1 is also one second before the epoch; mktime then leaves errno alone.
    if (t == static_cast<std::time_t>(-1) && errno != 0) throw Error("time result cannot be represented");
    return static_cast<double>(t);
}

std::string WallClock::format(const std::string& pattern, std::optional<double> secondsSinceEpoch, bool utc) const {
    std::string_view rest = pattern;
    if (!rest.empty() && rest.front() == '!') {
        utc = true;
        rest.remove_prefix(1);
    }
    const std::tm tm = brokenDown(secondsSinceEpoch.value_or(now()), utc);
    std::string out;
    // Each conversion is formatted on its own, so a specifier from data is checked before strftime
    // sees it and the literal text around it is copied as it is.
    while (!rest.empty()) {
        const std::size_t percent = rest.find('%');
        out.append(rest.substr(0, percent));
        if (percent == std::string_view::npos) break;
        rest.remove_prefix(percent + 1);
        std::size_t length = (!rest.empty() && (rest[0] == 'E' || rest[0] == 'O')) ? 2 : 1;
        const std::string_view spec = rest.substr(0, std::min(length, rest.size()));
        if (spec.size() < length || !validConversion(spec)) {
            throw Error("invalid conversion specifier '%" + std::string(spec) + "'");
        }
        const std::string conversion = "%" + std::string(spec);
        char buffer[256];
        const std::size_t written = std::strftime(buffer, sizeof buffer, conversion.c_str(), &tm);
        out.append(buffer, written);
        rest.remove_prefix(length);
    }
    return out;
}

TablePtr WallClock::toTable(const DateFields& f) {
    auto t = Table::make({{"year", f.year},
                          {"month", f.month},
                          {"day", f.day},
                          {"hour", f.hour},
                          {"min", f.min},
                          {"sec", f.sec},
                          {"wday", f.wday},
                          {"yday", f.yday}});
    if (f.isdst) t->set("isdst", *f.isdst);
    return t;
}

DateFields WallClock::fromTable(const Table& table) {
    DateFields f;
    f.year = intField(table, "year", std::nullopt);
    f.month = intField(table, "month", std::nullopt);
    f.day = intField(table, "day", std::nullopt);
    f.hour = intField(table, "hour", 12);
    f.min = intField(table, "min", 0);
    f.sec = intField(table, "sec", 0);
    f.wday = intField(table, "wday", 0);
    f.yday = intField(table, "yday", 0);
    const Value isdst = table.get("isdst");
    if (!isdst.isNil()) f.isdst = isdst.truthy();
    return f;
}

}  // namespace qk
