/*
 * Checks what the analytics report when a player comes back: through a clicked notification or
 * through a link from another app. The fixture sends system events and notifications through the
 * runtime, as the platform would, and the tests compare the strings gathered in `events` and
 * `hits`. The close time in the settings file ties the cases together: it is recorded as the app
 * closes, turned into the days away at a click, and dropped shortly after an open through a link.
 * Each test calls init before it sends its first event.
 */
#include "qklibrary/QKNotificationAnalytics.hpp"

#include <gtest/gtest.h>

#include "platform/Json.hpp"
#include "platform/native/LocalNotifications.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/PlatformServicesTestSupport.hpp"
#include "qklibrary/QKDataAuth.hpp"
#include "qklibrary/QKLocalNotifications.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKURLSchemeHandler.hpp"

namespace qk {
namespace {

using testing_support::PlatformServicesTest;

// In seconds, the unit the fixed clock is set in, so days can be subtracted from kThen directly.
constexpr double kDay = 86400;
// Long before any machine's clock, so what was scheduled then is due at the next start.
constexpr double kThen = 1000000000;

class QKNotificationAnalyticsTest : public PlatformServicesTest {
protected:
    void at(double seconds) { engine().wallClock().setFixedTime(seconds); }
    void system(const std::string& type, const std::string& url = {}) { runtime().dispatchSystemEvent(type, url); }
    // Adds the name to the caller's own table and dispatches it. The reports are there as soon as
    // this returns, without a run of the loop.
    void notification(const TablePtr& event) {
        event->set("name", "notification");
        runtime().dispatchEvent(event);
    }
    // The event's fields but its fresh id, which is checked apart.
    std::string eventWithoutId(std::size_t i) {
        std::string e = events.at(i);
        // The space before the id is cut with it and the one after it stays: "a notification_id=5
        // b=1" becomes "a b=1". An event without an id does not slip through: from + 1 wraps to 0,
        // so the text from the first space on is appended a second time and the comparison fails.
        const auto from = e.find(" notification_id=");
        const auto to = e.find(' ', from + 1);
        return e.substr(0, from) + (to == std::string::npos ? "" : e.substr(to));
    }
};

TEST_F(QKNotificationAnalyticsTest, ReturnsThroughNotificationsAreReportedWithTheDaysAway) {
    struct Case {
        const char* label;
        std::optional<double> closedDaysAgo;
        TablePtr event;
        std::string expectedEvent;
        std::string expectedHit;
    };
    // Days are whole ones, rounded down and padded to two digits: 2.9 gives 02 and 120.2 gives
    // 120. With no stored time, or one that lies 1.5 days in the future, the label is nil. A local
    // notification is named by custom.pretty, or Unknown without it.
    const std::vector<Case> cases = {
        {"first run, a local notification", std::nullopt,
         Table::make({{"type", "local"}, {"custom", Value(Table::make({{"pretty", "BasicLocalNotification"}}))}}),
         "qk_notifications_clicked is_local=1 notification_type=BasicLocalNotification",
         "QK-Notifications / Opened app via : BasicLocalNotification / nil"},
        {"a remote one after 2.9 days", 2.9, Table::make({{"type", "remote"}}), "qk_notifications_clicked is_local=0",
         "QK-Notifications / Opened app via : Push Notification / Days Away: 02"},
        {"a local one without a name after 120 days", 120.2, Table::make({{"type", "local"}}),
         "qk_notifications_clicked is_local=1", "QK-Notifications / Opened app via : Unknown / Days Away: 120"},
        {"the clock turned back", -1.5, Table::make({{"type", "local"}}), "qk_notifications_clicked is_local=1",
         "QK-Notifications / Opened app via : Unknown / nil"},
    };
    QKNotificationAnalytics::init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        hits.clear();
        at(kThen);
        // A nil value stands for an app that was never closed. Otherwise the stored second is
        // kThen less the days: for 2.9 days, 1000000000 - 250560 = 999749440.
        QKSettingsFile::write(QKNotificationAnalytics::kLastClosedKey,
                              c.closedDaysAgo ? Value(kThen - *c.closedDaysAgo * kDay) : Value());
        notification(c.event);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(eventWithoutId(0), c.expectedEvent);
        // The id begins with the clock's seconds, a dash and a fraction; the digits after the
        // point differ from run to run, so the check stops there.
        EXPECT_NE(events[0].find("notification_id=1000000000-0."), std::string::npos) << events[0];
        EXPECT_EQ(hits, std::vector<std::string>{c.expectedHit});
    }
    events.clear();
    // A push registration arrives under the same event name but is no click, so it must not be
    // reported as one.
    notification(Table::make({{"type", "remoteRegistration"}, {"token", "abc"}}));
    EXPECT_TRUE(events.empty());
}

TEST_F(QKNotificationAnalyticsTest, TheCloseTimeIsTheFirstSinceTheLastOpenThroughALink) {
    QKNotificationAnalytics::init();
    at(kThen);
    // The first suspend sets the time. The resume does not clear it, so the suspend and exit two
    // hours later leave kThen in place.
    system("applicationSuspend");
    system("applicationResume");
    at(kThen + 7200);
    system("applicationSuspend");
    system("applicationExit");
    EXPECT_EQ(QKSettingsFile::read(QKNotificationAnalytics::kLastClosedKey), Value(kThen));

    // An open through a link forgets it, 100 ms later: a notification delivered meanwhile reads it.
    system("applicationOpen", "freecell://vantorapps/data");
    // The loop is stepped to 50 ms and then to 120 ms, one point on each side of the delay.
    run(50);
    EXPECT_EQ(QKSettingsFile::read(QKNotificationAnalytics::kLastClosedKey), Value(kThen));
    run(70);
    EXPECT_TRUE(QKSettingsFile::read(QKNotificationAnalytics::kLastClosedKey).isNil());
    EXPECT_TRUE(hits.empty()) << "a link without a parameters part sends nothing";
}

TEST_F(QKNotificationAnalyticsTest, ALinkNamesItsSenderOnlyWhenItsSignatureHolds) {
    auto signedBy = [](const Value& data) { return QKDataAuth::secureData(data); };
    auto link = [](const Value& payload) { return QKURLSchemeHandler::buildURL("freecell", payload); };
    const TablePtr valid = signedBy(Value(Table::make({{"appName", "Solitaire"}, {"bundleId", "com.corvenna.sol"}})));
    // A deep copy, because the new name must not reach `valid`, which has a case of its own. The
    // signature stays the one made for the old name.
    const TablePtr forged = valid->deepcopy();
    forged->get("contents")["data"].asTable()->set("appName", "Evil");
    const TablePtr nameless = signedBy(Value(Table::make({{"bundleId", "com.corvenna.sol"}})));
    const TablePtr unsignedPayload =
        Table::make({{"contents", Value(Table::make({{"data", Value(Table::make({{"appName", "Solitaire"}}))}}))}});
    // Each case pairs a link with the sender its hit should name. "%7Bnot" decodes to "{not",
    // which is not complete JSON, and the last case puts a space and a word after a payload that
    // is valid by itself.
    const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> cases = {
        {"a valid payload", {link(Value(valid)), "Solitaire"}},
        {"a forged name", {link(Value(forged)), "Unknown"}},
        {"no appName", {link(Value(nameless)), "Unknown"}},
        {"no signature", {link(Value(unsignedPayload)), "Unknown"}},
        {"no JSON", {"freecell://vantorapps/data;%7Bnot", "Unknown"}},
        {"text after the JSON", {link(Value(valid)) + "%20trailing", "Unknown"}},
    };
    QKNotificationAnalytics::init();
    for (const auto& [label, c] : cases) {
        SCOPED_TRACE(label);
        hits.clear();
        system("applicationOpen", c.first);
        // A refused payload still sends exactly one hit, with Unknown as the sender.
        EXPECT_EQ(hits, std::vector<std::string>{"QK-Cross Promotion / Opened app via : " + c.second + " / nil"});
    }
}

TEST_F(QKNotificationAnalyticsTest, ANotificationThatFellDueWhileClosedIsReportedWhenClickedAtTheNextStart) {
    defineModule(
        "QKConfig.QKLocalNotificationsConfig",
        Value(Table::make({{"BasicLocalNotification", Value(Table::make({{"alert", "Don't you wanna play FreeCell?"},
                                                                         {"badge", 0},
                                                                         {"sound", "default"}}))}})));
    at(kThen);
    QKNotificationAnalytics::init();
    const Value basic = QKRequire::globalRequire("QKConfig.QKLocalNotificationsConfig")["BasicLocalNotification"];
    QKLocalNotifications::load();
    // Due at kThen + 3600, which falls after the close below, so this run never delivers it.
    ASSERT_TRUE(QKLocalNotifications::register_(basic, Value(3600)));
    system("applicationSuspend");
    system("applicationExit");

    restartRun();
    // The configuration is empty in the second run, so the name in the report cannot have been
    // looked up there.
    defineModule("QKConfig.QKLocalNotificationsConfig", Value(Table::make()));
    // This is 266400 seconds after the close. The notification's hour is long over, and 266400 /
    // 86400 = 3.08 gives the label 03.
    at(kThen + 3 * kDay + 7200);
    QKNotificationAnalytics::init();
    run(20);
    const auto banners = engine().localNotifications().banners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_TRUE(banners[0]->isFromClosedApp());
    // Showing the banner reports nothing yet; the click further down does.
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(engine().localNotifications().click(banners[0]));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(eventWithoutId(0), "qk_notifications_clicked is_local=1 notification_type=BasicLocalNotification");
    EXPECT_EQ(hits,
              std::vector<std::string>{"QK-Notifications / Opened app via : BasicLocalNotification / Days Away: 03"});
}

}  // namespace
}  // namespace qk
