/*
 * Checks a clock that can be fixed, shifted or left on system time, and its conversions between
 * seconds since the epoch, calendar fields, tables and formatted text. Tests of calendar results
 * set the time zone for their own scope and mostly pass or fix the time, so those results do not
 * depend on the machine. Local conversions read the zone in force at the call, so the zone guard
 * has to be alive both when fields are made and when they are turned back.
 */
#include "platform/system/WallClock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/Error.hpp"
#include "support/ScopedTimeZone.hpp"

namespace qk {
namespace {

using qk::test::ScopedTimeZone;

// POSIX rules, so the tests need no time-zone database: New York's, and a zone 14 hours ahead.
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
// POSIX offsets count westward, so the minus sign puts this zone ahead of UTC.
constexpr const char* kKiribati = "XYZ-14";

struct DateCase {
    const char* label;
    const char* zone;  // nullptr: UTC
    double time;
    DateFields expected;
};

// The values must stay in the order in which DateFields declares its members. Month, weekday and
// day of the year count from 1, with Sunday as weekday 1: Tuesday 14 November 2023 has wday 3 and
// yday 318.
DateFields date(int y, int mo, int d, int h, int mi, int s, int wday, int yday, bool dst) {
    return DateFields{y, mo, d, h, mi, s, wday, yday, dst};
}

class WallClockDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(WallClockDates, MatchTheCalendar) {
    const DateCase& c = GetParam();
    // UTC cases run under New York's zone, so a UTC conversion that wrongly used local time would
    // give different fields.
    ScopedTimeZone tz(c.zone ? c.zone : kNewYork);
    WallClock clock;
    clock.setFixedTime(c.time);
    const DateFields got = c.zone ? clock.localDate() : clock.utcDate();
    EXPECT_EQ(got, c.expected) << c.label << ": " << got.year << "-" << got.month << "-" << got.day << " " << got.hour
                               << ":" << got.min << ":" << got.sec << " wday " << got.wday << " yday " << got.yday;
}

// Fractions round down, not toward zero: -0.5 belongs to second -1, which is 23:59:59 on 31
// December 1969. The same instant, 22:13:20 UTC on the 14th, is 17:13:20 in New York and 12:13:20
// on the 15th in the zone ahead.
INSTANTIATE_TEST_SUITE_P(
    Cases, WallClockDates,
    ::testing::Values(
        DateCase{"utc", nullptr, 1700000000.75, date(2023, 11, 14, 22, 13, 20, 3, 318, false)},
        DateCase{"utc summer", nullptr, 1688000000, date(2023, 6, 29, 0, 53, 20, 5, 180, false)},
        DateCase{"utc half a second before the epoch", nullptr, -0.5, date(1969, 12, 31, 23, 59, 59, 4, 365, false)},
        DateCase{"new york winter", kNewYork, 1700000000, date(2023, 11, 14, 17, 13, 20, 3, 318, false)},
        DateCase{"new york summer is dst", kNewYork, 1688000000, date(2023, 6, 28, 20, 53, 20, 4, 179, true)},
        DateCase{"a zone ahead is already tomorrow", kKiribati, 1700000000,
                 date(2023, 11, 15, 12, 13, 20, 4, 319, false)}),
    [](const auto& info) {
        std::string name = info.param.label;
        // GoogleTest accepts only letters, digits and underscores in these names, so "utc summer"
        // becomes "utc_summer".
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(WallClock, LocalFieldsConvertBackToTheSameTime) {
    ScopedTimeZone tz(kNewYork);
    WallClock clock;
    for (double t : {1700000000.0, 1688000000.0, 0.0, 951782400.0 /* 2000-02-29 */}) {
        // The summer time 1688000000 would come back 3600 seconds off if its fields were read as
        // standard time.
        EXPECT_DOUBLE_EQ(WallClock::toTime(clock.localDate(t)), t);
    }
}

TEST(WallClock, ReverseConversionNormalisesAndDefaultsToNoon) {
    ScopedTimeZone tz(kNewYork);
    WallClock clock;
    // Month 13 of 2023 carries over into January 2024.
    DateFields overflow;
    overflow.year = 2023;
    overflow.month = 13;
    overflow.day = 1;
    overflow.hour = 0;
    const DateFields normalised = clock.localDate(WallClock::toTime(overflow));
    EXPECT_EQ(normalised.year, 2024);
    EXPECT_EQ(normalised.month, 1);

    // No hour is given, so the conversion below has to supply 12.
    auto fields = WallClock::fromTable(*Table::make({{"year", 2023}, {"month", 11}, {"day", 14}}));
    const DateFields noon = clock.localDate(WallClock::toTime(fields));
    EXPECT_EQ(noon.hour, 12);
    EXPECT_EQ(noon.min, 0);
    EXPECT_EQ(noon.day, 14);
}

TEST(WallClock, DateTablesRoundTripAndMissingFieldsRaise) {
    ScopedTimeZone tz(kNewYork);
    WallClock clock;
    const DateFields d = clock.localDate(1688000000);
    TablePtr t = WallClock::toTable(d);
    EXPECT_EQ(t->get("year"), Value(2023));
    EXPECT_EQ(t->get("isdst"), Value(true));
    EXPECT_EQ(WallClock::fromTable(*t), d);
    try {
        WallClock::fromTable(*Table::make({{"year", 2023}, {"month", 1}}));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "field 'day' missing in date table");
    }
    // A month of 1.5 is refused, neither rounded nor cut off.
    EXPECT_THROW(WallClock::fromTable(*Table::make({{"year", 2023}, {"month", 1.5}, {"day", 1}})), Error);
}

TEST(WallClock, FixedAndOffsetTime) {
    WallClock clock;
    clock.setFixedTime(1700000000.25);
    EXPECT_TRUE(clock.isFixed());
    EXPECT_DOUBLE_EQ(clock.now(), 1700000000.25);
    clock.advance(1.5);
    EXPECT_DOUBLE_EQ(clock.now(), 1700000001.75);

    clock.setOffset(86400);
    // Setting an offset also ends the fixed time, so the clock runs again, one day ahead.
    EXPECT_FALSE(clock.isFixed());
    auto system = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    // The shifted reading is taken between two system readings, which bound it from both sides
    // without assuming how long the calls take.
    const double before = system();
    const double shifted = clock.now();
    const double after = system();
    // Seconds as doubles keep about a quarter of a microsecond at today's dates, so two readings
    // taken back to back may come out in either order by that much.
    constexpr double kRounding = 1e-5;
    EXPECT_GE(shifted, before + 86400 - kRounding);
    EXPECT_LE(shifted, after + 86400 + kRounding);
    clock.useSystemTime();
    // An offset still in force would put the clock 86400 seconds past this bound.
    EXPECT_LE(clock.now(), system() + kRounding);
}

TEST(WallClock, FormatsLocalAndUtcAndRefusesUnknownSpecifiers) {
    ScopedTimeZone tz(kNewYork);
    WallClock clock;
    clock.setFixedTime(1700000000);
    EXPECT_EQ(clock.format("%Y-%m-%d %H:%M:%S"), "2023-11-14 17:13:20");
    // A leading "!" selects UTC, hence 22 where the line above gives 17.
    EXPECT_EQ(clock.format("!%H:%M"), "22:13");
    // The last argument also selects UTC, and the missing time means the clock's current, here
    // fixed, time.
    EXPECT_EQ(clock.format("at %H%% of %d", std::nullopt, true), "at 22% of 14");
    EXPECT_EQ(clock.format("%Ey", 0.0, true), "70");
    // Three refusals: an unknown letter, a "%" with nothing after it, and the E modifier before a
    // letter that does not take it.
    EXPECT_THROW(clock.format("%Q"), Error);
    EXPECT_THROW(clock.format("100%"), Error);
    EXPECT_THROW(clock.format("%Ez"), Error);
}

TEST(WallClock, TimeOutOfRangeRaises) {
    WallClock clock;
    // 1e300 seconds lies beyond any year the fields can hold, and NaN below is no point in time at
    // all.
    EXPECT_THROW(clock.utcDate(1e300), Error);
    EXPECT_THROW(clock.localDate(std::nan("")), Error);
}

}  // namespace
}  // namespace qk
