/*
 * Checks how local notifications are moved into a band of hours, scheduled in batches, switched on
 * and off, and refused. A plug-in table made by the fixture records the schedule and cancel calls,
 * so a test can compare what reached the plug-in with what the module returned. The band is in
 * local hours, so tests of it first fix the time zone and then the wall clock. The on/off switch
 * is kept in the settings file and is checked across a restart. The last test adds no plug-in and
 * lets the platform's scheduler take over.
 */
#include "qklibrary/QKLocalNotifications.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/native/LocalNotifications.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "support/ScopedTimeZone.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

// Central European time with its daylight-saving rules, written out so no zone files are needed.
constexpr const char* kParis = "CET-1CEST,M3.5.0,M10.5.0/3";

// One schedule call as the plug-in received it. The seconds are -1 when the first argument is no
// number, as with a UTC date table, and the options are null when the second is no table.
struct Scheduled {
    double seconds;
    TablePtr options;
};

// A notifications plug-in that records what it is asked.
class QKLocalNotificationsTest : public PlatformServicesTest {
protected:
    // The recorders write into the fixture's vectors, and the plug-in is added before a test body
    // runs, so the module finds it on its first use.
    QKLocalNotificationsTest() {
        auto plugin = Table::make();
        plugin->set("scheduleNotification", Function([this](const Values& a) {
                        scheduled.push_back({arg(a, 0).isNumber() ? arg(a, 0).asNumber() : -1,
                                             arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr});
                        whens.push_back(arg(a, 0));
                        // The call is recorded first, so ids count from 1: the first notification
                        // is "id-1". Clearing the vector starts the count again.
                        return Values{Value("id-" + std::to_string(scheduled.size()))};
                    }));
        plugin->set("cancelNotification", Function([this](const Values& a) {
                        // A call without arguments means cancel everything and is kept as the text
                        // "all"; otherwise the id is kept.
                        cancelled.push_back(a.empty() ? Value("all") : arg(a, 0));
                        return Values{};
                    }));
        engine().plugins().add(QKLocalNotifications::kNotificationsPlugin, Value(plugin));
    }

    // Local noon of a day in the zone in force.
    void setLocalTime(int year, int month, int day, int hour, int min) {
        // The fields are read in the zone in force, so the zone must be set before this call. The
        // clock then stands still, which makes the expected delays exact.
        DateFields f;
        f.year = year;
        f.month = month;
        f.day = day;
        f.hour = hour;
        f.min = min;
        engine().wallClock().setFixedTime(WallClock::toTime(f));
    }

    // A full template with a band of local hours. With dontReschedule, a notification outside the
    // band is refused rather than moved to the band's next start.
    static TablePtr banded(int from, int to, bool dontReschedule) {
        return Table::make(
            {{"alert", "Come back"},
             {"badge", 0},
             {"sound", "default"},
             {"timeWindow", Value(Table::make({{"from", from}, {"to", to}, {"dontReschedule", dontReschedule}}))}});
    }

    std::vector<Scheduled> scheduled;
    // The first argument of each schedule call as it came, because a UTC registration passes a
    // date table where the others pass seconds.
    std::vector<Value> whens;
    std::vector<Value> cancelled;
};

TEST_F(QKLocalNotificationsTest, FittingIntoTheBandOfHours) {
    // A zone without daylight saving, so differences between local hours are plain multiples of
    // 3600 seconds.
    test::ScopedTimeZone zone("UTC0");
    struct Case {
        const char* label;
        int hour, min;  // now, local
        double delay;
        bool scheduled, rescheduled;
        double secondsFromNow;
    };
    // The band holds hours from 9 up to but not including 21. 20:00 plus 2.5 h is 22:30, outside,
    // and 09:00 of the next day is 13 h after 20:00. 07:10 lies before the band, so it moves to
    // 09:00 of the same day, 2 h after 07:00. The last two cases land exactly on 09:00 and 21:00
    // to pin both edges.
    const std::vector<Case> cases = {
        {"22:30 moves to 09:00 of the next day", 20, 0, 2.5 * 3600, true, true, 13 * 3600},
        {"07:10 moves to 09:00 of the same day", 7, 0, 600, true, true, 2 * 3600},
        {"20:59 stays", 20, 0, 59 * 60, true, false, 59 * 60},
        {"the hour of `from` is inside", 8, 0, 3600, true, false, 3600},
        {"the hour of `to` is outside", 20, 0, 3600, true, true, 13 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        setLocalTime(2026, 6, 10, c.hour, c.min);
        const auto record =
            QKLocalNotifications::fitToTimeWindow(c.delay, Value(Table::make({{"from", 9}, {"to", 21}})));
        EXPECT_EQ(record.scheduled, c.scheduled);
        EXPECT_EQ(record.rescheduled, c.rescheduled);
        EXPECT_DOUBLE_EQ(record.secondsFromNow, c.secondsFromNow);
    }
    // Without a band the delay passes through unchanged.
    const auto unbanded = QKLocalNotifications::fitToTimeWindow(4 * 3600, Value());
    EXPECT_FALSE(unbanded.rescheduled);
    EXPECT_DOUBLE_EQ(unbanded.secondsFromNow, 4 * 3600);
}

TEST_F(QKLocalNotificationsTest, ADaylightSavingNightMovesToTheLocalHourOfTheNextDay) {
    test::ScopedTimeZone zone(kParis);
    // Saturday 28 March 2026, 12:00 CET; the clocks go forward in the night.
    setLocalTime(2026, 3, 28, 12, 0);
    // 12:00 plus 10.5 h is 22:30, past the band's end, so it moves to 09:00 of the next day.
    // Midnight is 12 h away and 09:00 only 8 real hours after that, since one hour is skipped.
    const auto record =
        QKLocalNotifications::fitToTimeWindow(10.5 * 3600, Value(Table::make({{"from", 9}, {"to", 21}})));
    EXPECT_TRUE(record.rescheduled);
    // 09:00 CEST on the 29th is 20 hours later, not 21.
    EXPECT_DOUBLE_EQ(record.secondsFromNow, 20 * 3600);
    // Turning the result back into local fields checks the hour the user would see, apart from the
    // count of seconds.
    const DateFields fired = engine().wallClock().localDate(engine().wallClock().now() + record.secondsFromNow);
    EXPECT_EQ(fired.day, 29);
    EXPECT_EQ(fired.hour, 9);
}

TEST_F(QKLocalNotificationsTest, ABatchIsScheduledWholeOrNotAtAll) {
    test::ScopedTimeZone zone("UTC0");
    struct Case {
        const char* label;
        bool dontReschedule;
        bool allScheduled;
        std::size_t calls;
    };
    // Both cases use the same times and differ only in whether the late one may move.
    for (const Case& c : {Case{"dontReschedule: none of the three", true, false, 0},
                          Case{"the third moves to 09:00 next day", false, true, 3}}) {
        SCOPED_TRACE(c.label);
        // The recorder belongs to the fixture, so calls from the first case would otherwise be
        // counted in the second.
        scheduled.clear();
        setLocalTime(2026, 6, 10, 19, 0);
        // Two repeats come on top of the first, which gives three notifications an hour apart:
        // from 19:00 they fall at 19:30, 20:30 and 21:30. Only the last is outside the band.
        const auto result =
            QKLocalNotifications::register_(Value(banded(9, 21, c.dontReschedule)), Value(1800), Value(2), Value(3600));
        // A result comes back even when nothing was scheduled; the refusal shows in allScheduled
        // and in the records.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->allScheduled, c.allScheduled);
        ASSERT_EQ(result->records.size(), 3u);
        EXPECT_FALSE(result->records[0].rescheduled);
        EXPECT_FALSE(result->records[1].rescheduled);
        // The third record is marked as rescheduled in both cases, so this flag alone does not
        // tell that it was scheduled. The scheduled flag does.
        EXPECT_TRUE(result->records[2].rescheduled);
        EXPECT_EQ(result->records[2].scheduled, !c.dontReschedule);
        ASSERT_EQ(scheduled.size(), c.calls);
        if (c.calls == 3) {
            EXPECT_DOUBLE_EQ(scheduled[0].seconds, 1800);
            EXPECT_DOUBLE_EQ(scheduled[1].seconds, 5400);
            // The move to 09:00 is counted from now, 19:00, and not from the planned 21:30, hence
            // 14 hours.
            EXPECT_DOUBLE_EQ(scheduled[2].seconds, 14 * 3600);
            // The whole template goes as options, with the name of nothing (it is no configured one).
            EXPECT_EQ(scheduled[0].options->get("alert"), Value("Come back"));
            EXPECT_TRUE(scheduled[0].options->get("timeWindow").isTable());
        }
    }
}

TEST_F(QKLocalNotificationsTest, TemplatesCarryTheirNameAndAndroidDropsTheDefaultSound) {
    // One template has no custom table, one has its own, and one entry is no table at all. Loading
    // must create the first, add to the second and pass over the third.
    auto config =
        Table::make({{"BasicLocalNotification", Value(Table::make({{"alert", "Play?"}, {"sound", "default"}}))},
                     {"Named", Value(Table::make({{"custom", Value(Table::make({{"level", 3}}))}}))},
                     {"startsDisabled", false}});
    defineModule("QKConfig.QKLocalNotificationsConfig", Value(config));
    QKGlobals::PlatformFlags flags = QKGlobals::platform();
    flags.android = true;
    flags.ios = false;
    QKGlobals::setPlatform(flags);
    // Loading writes each template's name into the configuration tables themselves, and keeps what
    // custom already held.
    QKLocalNotifications::load();
    EXPECT_EQ(config->get("BasicLocalNotification")["custom"]["pretty"], Value("BasicLocalNotification"));
    EXPECT_EQ(config->get("Named")["custom"]["pretty"], Value("Named"));
    EXPECT_EQ(config->get("Named")["custom"]["level"], Value(3));

    const Value basic = config->get("BasicLocalNotification");
    ASSERT_TRUE(QKLocalNotifications::register_(basic, Value(60)));
    // The sound is removed from the template that was passed in, not just from the options sent
    // on.
    EXPECT_TRUE(basic["sound"].isNil());
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].options->get("custom")["pretty"], Value("BasicLocalNotification"));
}

TEST_F(QKLocalNotificationsTest, TheSwitchWritesPrimesAndLogsOnlyOnAChangeOrWhenForced) {
    QKGlobals::PlatformFlags flags = QKGlobals::platform();
    flags.ios = true;
    // The platform must be set before the first use of the module, since the priming happens as it
    // loads.
    QKGlobals::setPlatform(flags);
    EXPECT_TRUE(QKLocalNotifications::getEnableLocalNotifications());
    // Priming at load: one empty notification 60 s ahead, cancelled at once.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_DOUBLE_EQ(scheduled[0].seconds, 60);
    EXPECT_EQ(cancelled, std::vector<Value>{Value("id-1")});

    struct Step {
        const char* label;
        bool enabled, force;
        bool writes;
        const char* cancels;  // "all" when turning off cancels everything
    };
    // The steps build on each other: each starts from the state the one before it left.
    const std::vector<Step> steps = {
        {"on while on: nothing", true, false, false, nullptr},
        {"on while on, forced: again", true, true, true, nullptr},
        {"off: cancels all", false, false, true, "all"},
        {"off while off: nothing", false, false, false, nullptr},
        {"on", true, false, true, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        events.clear();
        cancelled.clear();
        // A marker in place of the stored value shows whether a write took place; writing true
        // over true could not be told from no write.
        QKSettingsFile::write(QKLocalNotifications::kEnabledKey, Value("untouched"), true);
        QKLocalNotifications::setEnableLocalNotifications(s.enabled, s.force);
        EXPECT_EQ(QKSettingsFile::read(QKLocalNotifications::kEnabledKey),
                  s.writes ? Value(s.enabled) : Value("untouched"));
        EXPECT_EQ(events.size(), s.writes ? 1u : 0u);
        if (s.writes)
            EXPECT_EQ(events[0], std::string("qk_change_local_notification qk_local_notification=") +
                                     (s.enabled ? "true" : "false"));
        // Read only for the step that turns the switch off, because a step that does nothing
        // leaves the list empty.
        if (s.cancels) EXPECT_EQ(cancelled.front(), Value("all"));
        // After a step without a write the file still holds the marker, yet the right state comes
        // back, so within a run the state does not come from the file.
        EXPECT_EQ(QKLocalNotifications::getEnableLocalNotifications(), s.enabled);
    }
}

TEST_F(QKLocalNotificationsTest, TheSwitchOffRefusesAndLeavesTheBadgeAlone) {
    QKLocalNotifications::setEnableLocalNotifications(false);
    // Set on the platform directly, so the 4 can change only through the module.
    engine().native().setBadge(Value(4));
    QKLocalNotifications::clearBadge();
    EXPECT_EQ(engine().native().badge(), 4);
    // A refusal gives two values, false and a table whose disabled field is true, and the plug-in
    // is not called.
    const Values refused = QKLocalNotifications::registerIfEnabled(Value(banded(9, 21, false)), Value(60));
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0], Value(false));
    EXPECT_EQ(refused[1]["disabled"], Value(true));
    EXPECT_TRUE(scheduled.empty());

    QKLocalNotifications::setEnableLocalNotifications(true);
    QKLocalNotifications::clearBadge();
    EXPECT_EQ(engine().native().badge(), 0);

    // The switch is on in memory at this point, so a false after the restart can come only from
    // the file.
    QKSettingsFile::write(QKLocalNotifications::kEnabledKey, Value(false));
    restartRun();
    EXPECT_FALSE(QKLocalNotifications::getEnableLocalNotifications()) << "the switch outlives the run";
}

TEST_F(QKLocalNotificationsTest, BadInputIsRefusedWithTheModulesMessages) {
    const double inf = std::numeric_limits<double>::infinity();
    // Delays that are numbers but not finite are logged and give an empty result, while a text as
    // the delay, further down, throws.
    for (const auto& [label, delay, text] : std::vector<std::tuple<const char*, double, const char*>>{
             {"+inf", inf, "for inf"}, {"-inf", -inf, "for -inf"}, {"nan", std::nan(""), "for nan"}}) {
        SCOPED_TRACE(label);
        ScopedLogCapture log;
        EXPECT_FALSE(QKLocalNotifications::register_(Value(banded(9, 21, false)), Value(delay)));
        EXPECT_TRUE(log.contains(std::string("QKLocalNotifications tried to register notification ") + text));
    }
    EXPECT_THROW(QKLocalNotifications::register_(Value(banded(9, 21, false)), Value("soon")), Error);
    // A negative count, a fraction, a whole number that is too large and a text are all refused by
    // throwing.
    for (const Value& repeats : {Value(-1), Value(1.5), Value(1e9), Value("twice")}) {
        SCOPED_TRACE(repeats.toString());
        EXPECT_THROW(QKLocalNotifications::register_(Value(banded(9, 21, false)), Value(60), repeats), Error);
    }
    EXPECT_THROW(QKLocalNotifications::register_(Value(banded(9, 21, false)), Value(60), Value(2), Value(std::nan(""))),
                 Error);
    {
        // The debug setting decides how a template that is no table fails: an error in debug, an
        // empty result otherwise.
        kernel::ScopedDebug debug(true);
        try {
            QKLocalNotifications::register_(Value("BasicLocalNotification"), Value(60));
            // Without this the test would pass when nothing is thrown.
            ADD_FAILURE() << "a text is no template";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "Attempting to register a non-table notification.");
        }
    }
    {
        kernel::ScopedDebug release(false);
        EXPECT_FALSE(QKLocalNotifications::register_(Value("BasicLocalNotification"), Value(60)));
    }
    // Covers all the refusals above: none of them reached the plug-in, not even for the first
    // notification of a batch.
    EXPECT_TRUE(scheduled.empty());
}

TEST_F(QKLocalNotificationsTest, ByUtcDateOnlyTheAlertBadgeAndSoundGo) {
    // Seconds since 1970 for noon UTC. No zone is set here, so the result must not depend on the
    // machine's own.
    const TablePtr date = QKLocalNotifications::formatUTCDate(1767009600);
    EXPECT_EQ(date->get("year"), Value(2025));
    EXPECT_EQ(date->get("hour"), Value(12));
    auto tmpl = banded(9, 21, true);
    // Added so that its absence from the options below shows that custom is left out here, unlike
    // in a registration by delay.
    tmpl->set("custom", Value(Table::make({{"pretty", "Basic"}})));
    QKLocalNotifications::registerUTC(Value(tmpl), Value(date));
    ASSERT_EQ(whens.size(), 1u);
    EXPECT_EQ(whens[0], Value(date));
    EXPECT_EQ(scheduled[0].options->get("alert"), Value("Come back"));
    EXPECT_TRUE(scheduled[0].options->get("custom").isNil());
    EXPECT_TRUE(scheduled[0].options->get("timeWindow").isNil());
}

// Without any plug-in the platform's own scheduler keeps the notification across a restart.
class QKLocalNotificationsPlatformTest : public PlatformServicesTest {};

TEST_F(QKLocalNotificationsPlatformTest, WithoutAPlugInThePlatformsSchedulerServes) {
    ScopedLogCapture log;
    ASSERT_TRUE(QKLocalNotifications::register_(
        Value(Table::make({{"alert", "Play?"}, {"custom", Value(Table::make({{"pretty", "Basic"}}))}})), Value(3600)));
    EXPECT_TRUE(log.contains("the notifications plug-in is missing"));
    ASSERT_EQ(engine().localNotifications().pending().size(), 1u);
    // A new run over the same stored data; the notification must still be pending without being
    // registered again.
    restartRun();
    ASSERT_EQ(engine().localNotifications().pending().size(), 1u);
    QKLocalNotifications::unregisterAll();
    EXPECT_TRUE(engine().localNotifications().pending().empty());
}

}  // namespace
}  // namespace qk
