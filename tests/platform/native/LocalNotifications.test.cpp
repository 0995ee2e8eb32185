/*
 * Checks how scheduled notifications fall due, survive a restart and reach the game as events,
 * against a wall clock that the tests move by hand. A due notification becomes a banner, and
 * clicking the banner sends a "notification" event through the runtime to the fixture's list.
 * Closing and reopening the app is imitated by destroying one scheduler and building another on
 * the same file. The last test runs a whole headless engine and compares the drawn banner with a
 * stored snapshot.
 */
#include "platform/native/LocalNotifications.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"
#include "support/Snapshot.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;

constexpr double kNoon = 1767009600;  // 2025-12-29 12:00:00 UTC

class LocalNotificationsTest : public ::testing::Test {
protected:
    // The directory is emptied first so that a list left by an earlier run is not loaded, and the
    // clock is fixed before any scheduler exists, so delays count from a known moment.
    LocalNotificationsTest() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        clock.setFixedTime(kNoon);
        runtime.addEventListener(
            "notification", Function::fromVoid([this](const Values& a) { events.push_back(arg(a, 0).asTable()); }));
    }
    ~LocalNotificationsTest() override { fs::remove_all(dir); }

    // Each call acts as a fresh start of the app: the new scheduler reads the list from the file,
    // while the clock, runtime and stage carry on.
    std::unique_ptr<LocalNotifications> start() {
        return std::make_unique<LocalNotifications>(loop, runtime, clock, *stage, nullptr, file);
    }

    // The file path is built from the directory, and the stage from the screen and runtime, so
    // those must stay declared first.
    fs::path dir = test::processTempDir("qk-local-notifications");
    fs::path file = dir / "LocalNotifications.json";
    Loop loop;
    Runtime runtime;
    WallClock clock;
    Screen screen{320, 480};
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, runtime);
    std::vector<TablePtr> events;
};

// The nested "pretty" text tells the tests which reminder an event came from, and shows that
// custom data arrives intact.
TablePtr reminder(const std::string& alert, const std::string& pretty) {
    return Table::make(
        {{"alert", alert}, {"badge", 1}, {"sound", "default"}, {"custom", Value(Table::make({{"pretty", pretty}}))}});
}

TEST_F(LocalNotificationsTest, DueWhileRunningShowsABannerWhoseClickDeliversTheEvent) {
    auto scheduler = start();
    // A plain number is a delay in seconds from the wall clock's current time.
    const std::string early = scheduler->schedule(Value(30), Value(reminder("Come back", "Early")));
    const std::string late = scheduler->schedule(Value(90), Value(reminder("Later", "Late")));
    EXPECT_NE(early, late);
    // Running the loop does not move the fixed wall clock, so nothing falls due here.
    loop.runFor(100);
    EXPECT_TRUE(scheduler->banners().empty());

    // At 31 seconds the 30 second reminder is due, and the 90 second one has 59 to go.
    clock.advance(31);
    loop.runFor(20);
    ASSERT_EQ(scheduler->banners().size(), 1u);
    const NotificationBannerPtr banner = scheduler->banners().front();
    EXPECT_EQ(banner->alert(), "Come back");
    EXPECT_FALSE(banner->isFromClosedApp());
    EXPECT_EQ(scheduler->pending().size(), 1u);
    EXPECT_TRUE(events.empty()) << "a banner left alone delivers nothing";

    EXPECT_TRUE(scheduler->click(banner));
    // The first click removed the banner, so a second one is refused and the event is not
    // delivered twice.
    EXPECT_FALSE(scheduler->click(banner));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->get("type"), Value("local"));
    EXPECT_EQ(events[0]->get("applicationState"), Value("active"));
    EXPECT_EQ(events[0]->get("alert"), Value("Come back"));
    EXPECT_EQ(events[0]->get("custom")["pretty"], Value("Early"));
    EXPECT_TRUE(scheduler->banners().empty());
}

TEST_F(LocalNotificationsTest, ThoseDueWhileClosedShowAtTheNextStartAndTheNewestCanOpenTheApp) {
    {
        // Leaving this scope destroys the scheduler, which stands for closing the app.
        auto scheduler = start();
        scheduler->schedule(Value(60), Value(reminder("First", "A")));
        scheduler->schedule(Value(120), Value(reminder("Second", "B")));
        const std::string cancelled = scheduler->schedule(Value(100), Value(reminder("Gone", "C")));
        const std::string future = scheduler->schedule(Value(7200), Value(reminder("Tomorrow", "D")));
        EXPECT_EQ(scheduler->cancel(Value(cancelled)), 1u);
        EXPECT_EQ(scheduler->cancel(Value("no such id")), 0u);
        static_cast<void>(future);
    }
    // After 600 seconds the reminders for 60 and 120 are overdue, the one for 100 was cancelled,
    // and only the one for 7200 is still pending.
    clock.advance(600);
    auto scheduler = start();
    ASSERT_EQ(scheduler->pending().size(), 1u);
    EXPECT_EQ(scheduler->pending()[0].options->get("alert"), Value("Tomorrow"));

    // Takes the newest overdue reminder, B, as the one that opened the app. It leaves the queue,
    // so only A appears as a banner once the loop runs.
    const auto opened = scheduler->takeLaunchNotification();
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)->get("custom")["pretty"], Value("B"));
    EXPECT_EQ((*opened)->get("applicationState"), Value("inactive"));

    loop.runFor(20);
    ASSERT_EQ(scheduler->banners().size(), 1u);
    EXPECT_TRUE(scheduler->banners()[0]->isFromClosedApp());
    EXPECT_TRUE(scheduler->click(scheduler->banners()[0]));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->get("custom")["pretty"], Value("A"));
    EXPECT_EQ(events[0]->get("applicationState"), Value("inactive"));

    // An empty value cancels everything and returns the number removed. The fresh start that
    // follows finds nothing pending, so the cancellation reached the file.
    EXPECT_EQ(scheduler->cancel(Value()), 1u);
    EXPECT_TRUE(start()->pending().empty());
}

TEST_F(LocalNotificationsTest, AUtcDateFallsDueAtThatMoment) {
    auto scheduler = start();
    // 12:00:30 UTC on the same day.
    scheduler->schedule(
        Value(Table::make({{"year", 2025}, {"month", 12}, {"day", 29}, {"hour", 12}, {"min", 0}, {"sec", 30}})),
        Value(Table::make({{"alert", "At half a minute"}})));
    ASSERT_EQ(scheduler->pending().size(), 1u);
    EXPECT_DOUBLE_EQ(scheduler->pending()[0].fireTime, kNoon + 30);
    // One second short of the time nothing shows. The next second lands exactly on it, which
    // already counts as due.
    clock.advance(29);
    scheduler->update();
    EXPECT_TRUE(scheduler->banners().empty());
    clock.advance(1);
    scheduler->update();
    EXPECT_EQ(scheduler->banners().size(), 1u);
}

TEST_F(LocalNotificationsTest, MisuseRaisesAndADamagedListCountsAsEmpty) {
    auto scheduler = start();
    const double inf = std::numeric_limits<double>::infinity();
    // A negative delay is refused, while zero is allowed and means due at once, as the snapshot
    // test relies on. A table must hold a date: an hour alone is not enough.
    const std::vector<std::pair<std::string, Value>> badWhens = {
        {"text", Value("in an hour")},
        {"nan", Value(std::nan(""))},
        {"+inf", Value(inf)},
        {"-inf", Value(-inf)},
        {"negative", Value(-1)},
        {"no date", Value(Table::make({{"hour", 3}}))},
        {"nil", Value()},
    };
    for (const auto& [label, when] : badWhens) {
        SCOPED_TRACE(label);
        EXPECT_THROW(scheduler->schedule(when, Value()), Error);
    }
    EXPECT_THROW(scheduler->schedule(Value(5), Value("options")), Error);
    // A refused call leaves nothing behind in the list.
    EXPECT_TRUE(scheduler->pending().empty());
    // The old scheduler must be gone before its file is overwritten below.
    scheduler.reset();

    // Three depths of damage: text that is not JSON, valid JSON of the wrong shape, and the right
    // shape holding unusable entries.
    for (const char* damaged : {"{not json", "[1, 2]", "{\"pending\": [{\"id\": 3}, 7]}"}) {
        SCOPED_TRACE(damaged);
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the scheduler reads it.
        std::ofstream(file, std::ios::trunc) << damaged;
        ScopedLogCapture log;
        auto again = start();
        EXPECT_TRUE(again->pending().empty());
        // The next id never repeats one handed out before.
        EXPECT_FALSE(again->schedule(Value(1), Value()).empty());
    }
}

TEST(LocalNotificationsBanner, Snapshot) {
    EngineOptions options;
    options.dataDir = test::processTempDir("qk-notification-banner").string();
    // Clears stored data before the engine starts, so exactly one banner can appear.
    fs::remove_all(options.dataDir);
    Engine engine(options);
    engine.wallClock().setFixedTime(kNoon);
    engine.localNotifications().schedule(Value(0), Value(reminder("Don't you wanna play FreeCell?", "Basic")));
    engine.loop().runFor(20);
    ASSERT_EQ(engine.localNotifications().banners().size(), 1u);
    // The game draws after the banner came: the banner stays over it.
    auto table = display::newRect(160, 240, 320, 480);
    table->setFillColor(0.1, 0.45, 0.2);
    engine.loop().runFor(20);
    // Casting to a reference throws if the backend is another type, so the test fails here instead
    // of using a null pointer.
    auto& backend = dynamic_cast<HeadlessBackend&>(engine.backend());
    const BitmapPtr frame = backend.renderToBitmap();
    ASSERT_TRUE(frame);
    test::expectMatchesSnapshot(*frame, "notification-banner");
}

}  // namespace
}  // namespace qk
