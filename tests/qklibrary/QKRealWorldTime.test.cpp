/*
 * Checks the time manager, the alarms and the clocks against a wall clock that is fixed and moved
 * by hand, beside the event loop's own clock. The base fixture owns the environment and can
 * restart it, which shows what was saved to disk and what lived in memory. The derived fixtures
 * record what the code under test reports: hook calls for the time manager, hub signals for the
 * alarms. Wall times are in seconds while loop times and delays are in milliseconds, so most
 * expected values are offsets from one starting time.
 */
#include <gtest/gtest.h>

#include "PersistenceTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRealWorldAlarms.hpp"
#include "qklibrary/QKRealWorldClocks.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTimeManager.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

constexpr double kTen = 1767002400;  // a wall-clock time, in seconds

// A run with the wall clock fixed and advanced by hand, beside the loop's own clock.
class WallClockTest : public ::testing::Test {
protected:
    // Members are initialised before a constructor's body runs, so env already exists when the
    // clock is fixed here.
    WallClockTest() { setWall(kTen); }
    void setWall(double t) { env.engine().wallClock().setFixedTime(t); }
    void advanceBoth(double seconds) {
        // The wall clock moves first, so a callback that fires inside runFor already reads the
        // later time. In the other order an alarm's timer would run while the wall clock still
        // showed a time before the alarm.
        env.engine().wallClock().advance(seconds);
        env.engine().loop().runFor(seconds * 1000);
    }
    void restart() {
        env.restart();
        // The time is fixed again from wall_, so a test that wants to come back later has to
        // change wall_ before it calls restart.
        setWall(wall_);
    }
    double wall() { return env.engine().wallClock().now(); }
    void system(const char* type) { env.engine().runtime().dispatchSystemEvent(type); }
    void step() { env.engine().loop().runFor(17); }

    PersistenceEnv env{"wall-clock"};
    // Read by restart alone. Neither setWall nor advanceBoth updates it, so after either of them a
    // restart goes back to this value and not to the last time set.
    double wall_ = kTen;
};

// The time manager with recording hooks.
class TimeManagerTest : public WallClockTest {
protected:
    std::shared_ptr<QKTimeManager> make() {
        auto options = Table::make(
            {{"onTimePassed", Function::fromVoid([this](const Values& a) { passed.push_back(a.at(1).asNumber()); })},
             {"onTimeTravel", Function::fromVoid([this](const Values&) { ++travels; })}});
        return QKTimeManager::new_(options);
    }
    std::vector<double> passed;
    int travels = 0;
};

TEST_F(TimeManagerTest, AFirstStartStoresNothingAndASuspendOf300SecondsIsReported) {
    auto manager = make();
    manager->start();
    step();
    EXPECT_TRUE(passed.empty());
    EXPECT_FALSE(QKTableToDisk::read(QKTimeManager::kFileName)) << "a first start stores nothing";
    system("applicationSuspend");
    EXPECT_EQ(QKTableToDisk::read(QKTimeManager::kFileName)->get(QKTimeManager::kLatestTimeEver), Value(kTen));
    // The suspend stored kTen as the latest time seen, and the resume reports the difference from
    // it: kTen + 300 - kTen = 300.
    setWall(kTen + 300);
    system("applicationResume");
    EXPECT_EQ(passed, (std::vector<double>{300}));
    manager->stop();
}

TEST_F(TimeManagerTest, AClockSetBackCallsTheTimeTravelOnceAndLaterChecksCountFromTheFix) {
    auto manager = make();
    manager->start();
    system("applicationSuspend");
    // The resume now finds a time one hour before the stored one. That goes to the time travel
    // hook, and no negative span reaches onTimePassed.
    setWall(kTen - 3600);
    system("applicationResume");
    EXPECT_EQ(travels, 1);
    EXPECT_TRUE(passed.empty());
    system("applicationSuspend");
    system("applicationResume");
    EXPECT_EQ(travels, 1) << "the same roll-back is handled once";
    EXPECT_EQ(passed, (std::vector<double>{0})) << "no time passed since the fix";
    // The fix was made at kTen - 3600. The suspend 60 seconds after it stores a new latest time,
    // so the resume at 100 reports 100 - 60 = 40.
    setWall(kTen - 3600 + 60);
    system("applicationSuspend");
    setWall(kTen - 3600 + 100);
    system("applicationResume");
    EXPECT_EQ(passed.back(), 40) << "counted from the fix";
    // By now the clock has moved on past the roll-back, and the marker of the fix is no longer in
    // the file.
    EXPECT_FALSE(QKTableToDisk::read(QKTimeManager::kFileName)->has(QKTimeManager::kTimeTravelLastFixed));
    manager->stop();
}

TEST_F(TimeManagerTest, AManagerItsMakerLetGoStillSavesOnSuspend) {
    // The returned pointer is a temporary that dies at the end of this statement, so a started
    // manager has to be kept alive by something other than its maker.
    make()->start();
    step();
    system("applicationSuspend");
    EXPECT_TRUE(QKTableToDisk::read(QKTimeManager::kFileName));
}

class AlarmsTest : public WallClockTest {
protected:
    AlarmsTest() { listen(); }
    // Kept apart from the constructor because a test that restarts has to register again. The hub
    // is fetched through shared on each call, so the listeners go to the one current at that
    // moment.
    void listen() {
        hub()->register_(Value("ding"), Value(Function::fromVoid([this](const Values& a) { heard("ding", a); })));
        hub()->register_(Value("dong"), Value(Function::fromVoid([this](const Values& a) { heard("dong", a); })));
    }
    static std::shared_ptr<QKNotification> hub() { return QKNotification::shared(); }
    void heard(const char* name, const Values& a) {
        // The payload is the alarm's time, the last argument.
        signals.push_back({name, a.empty() ? 0 : a.back().numberOr(0)});
    }
    std::vector<std::pair<std::string, double>> signals;
};

TEST_F(AlarmsTest, AnAlarmFiresOnTimeAndStaysInTheSchedule) {
    auto alarms = QKRealWorldAlarms::new_();
    alarms->start();
    // A relative alarm takes milliseconds and an absolute one takes wall-clock seconds, so this
    // one is due at kTen + 5.
    alarms->newAlarm(Value("ding"), 5000);
    alarms->newAbsoluteAlarm(Value("dong"), kTen + 7);
    alarms->newAbsoluteAlarm(Value("ding"), kTen + 7);
    // The steps lie around the due times: 4.9 is just short of 5, 0.2 more makes 5.1, and 2 more
    // makes 7.1, past the pair at 7.
    advanceBoth(4.9);
    EXPECT_TRUE(signals.empty());
    advanceBoth(0.2);
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0], (std::pair<std::string, double>{"ding", kTen + 5}));
    advanceBoth(2);
    ASSERT_EQ(signals.size(), 3u);
    EXPECT_EQ(signals[1].first, "dong") << "equal times in the order added, in one firing";
    EXPECT_EQ(signals[2].first, "ding");
    EXPECT_EQ(alarms->schedule().size(), 3u) << "signalled alarms stay until cleaned";
    // All three alarms have been signalled, but cleaning takes out the two named "ding" and leaves
    // "dong".
    alarms->cleanAlarmsOf(Value("ding"));
    EXPECT_EQ(alarms->schedule().size(), 1u);
    alarms->stop();
}

TEST_F(AlarmsTest, AlarmsDueWhileAwayComeOnlyWhenAskedAndSurviveARestart) {
    {
        auto alarms = QKRealWorldAlarms::new_();
        alarms->start();
        // Added out of time order on purpose: the past ones must later be signalled as +5, then
        // +10.
        alarms->newAbsoluteAlarm(Value("ding"), kTen + 10);
        alarms->newAbsoluteAlarm(Value("ding"), kTen + 5);
        alarms->newAbsoluteAlarm(Value("ding"), kTen + 500);
        alarms->stop();
    }
    // Coming back at +100 puts two alarms in the past and leaves the one at +500 ahead.
    wall_ = kTen + 100;
    restart();
    listen();
    auto alarms = QKRealWorldAlarms::new_();
    alarms->start();
    step();
    EXPECT_TRUE(signals.empty()) << "the timer does not signal what fell due while away";
    alarms->notifyPastAlarmsOf(Value("ding"));
    EXPECT_EQ(signals, (std::vector<std::pair<std::string, double>>{{"ding", kTen + 5}, {"ding", kTen + 10}}));
    // Notifying about past alarms does not remove them; that is left to the clean.
    EXPECT_EQ(alarms->schedule().size(), 3u);
    // Only the future one is left after a clean, and it still fires.
    alarms->cleanAlarmsOf(Value("ding"));
    ASSERT_EQ(alarms->schedule().size(), 1u);
    signals.clear();
    // 100 + 401 = 501 seconds after kTen, just past the remaining alarm at 500.
    advanceBoth(401);
    EXPECT_EQ(signals, (std::vector<std::pair<std::string, double>>{{"ding", kTen + 500}}));
    alarms->stop();
}

TEST_F(AlarmsTest, SignalPathsMatchDeeplyAndBadStoredAlarmsAreDropped) {
    auto alarms = QKRealWorldAlarms::new_();
    alarms->start();
    alarms->newAbsoluteAlarm(Value(Table::list({"a", "b"})), kTen + 1);
    alarms->newAbsoluteAlarm(Value(Table::list({"a", "b"})), kTen + 2);
    alarms->newAbsoluteAlarm(Value("ding"), kTen + 3);
    // This is a third table, distinct from the two stored above, so the cancel can match them by
    // content alone and not by identity.
    alarms->cancelAllAlarmsOf(Value(Table::list({"a", "b"})));
    ASSERT_EQ(alarms->schedule().size(), 1u);
    EXPECT_EQ(alarms->schedule()[0].notification, Value("ding"));
    alarms->stop();

    // The first record's time is a word where a number is needed, so loading drops it with a log
    // line and still keeps the valid one after it.
    auto stored = Table::list({Value(Table::make({{"notification", "ding"}, {"time", "soon"}})),
                               Value(Table::make({{"notification", "dong"}, {"time", kTen + 9}}))});
    ASSERT_TRUE(QKTableToDisk::write(stored, QKRealWorldAlarms::kDefaultFilename));
    auto again = QKRealWorldAlarms::new_();
    ScopedLogCapture log;
    again->start();
    ASSERT_EQ(again->schedule().size(), 1u);
    EXPECT_EQ(again->schedule()[0].notification, Value("dong"));
    EXPECT_TRUE(log.contains("dropped a stored alarm"));
    again->stop();
}

TEST_F(AlarmsTest, StartedAlarmsItsMakerLetGoStillFire) {
    {
        auto alarms = QKRealWorldAlarms::new_();
        alarms->start();
        alarms->newAlarm(Value("dong"), 1000);
    }
    advanceBoth(1.1);
    EXPECT_EQ(signals.size(), 1u);
}

class ClocksTest : public WallClockTest {};

TEST_F(ClocksTest, FractionsPausesScalesAndTranslations) {
    auto clocks = QKRealWorldClocks::new_();
    clocks->start();
    clocks->setClock(Value("egg"), 60000);
    // 60000 ms set at kTen ends at kTen + 60, and 15 of the 60 seconds gives 0.25.
    setWall(kTen + 15);
    auto [fraction, now, start, end] = QKRealWorldClocks::getValuesOf(clocks->getClock(Value("egg")));
    EXPECT_DOUBLE_EQ(fraction, 0.25);
    EXPECT_DOUBLE_EQ(end - start, 60);

    clocks->pauseClock(Value("egg"));
    // The clock stays paused from +15 to +25. The resume moves both ends by those 10 seconds, to
    // +10 and +70, which keeps the fraction: (25 - 10) / 60 = 0.25.
    setWall(kTen + 25);
    auto [pausedFraction, n2, s2, pausedEnd] = QKRealWorldClocks::getValuesOf(clocks->getClock(Value("egg")));
    EXPECT_DOUBLE_EQ(pausedFraction, 0.25) << "frozen at its pause";
    // A paused clock has no known end, which its values show as infinity.
    EXPECT_TRUE(std::isinf(pausedEnd));
    clocks->resumeClock(Value("egg"));
    EXPECT_DOUBLE_EQ(clocks->getClock(Value("egg"))->get("startTime").asNumber(), kTen + 10);
    EXPECT_DOUBLE_EQ(clocks->getClock(Value("egg"))->get("endTime").asNumber(), kTen + 70);

    // At +25 there are 45 seconds left, which become 22.5. To keep the fraction at 0.25 the start
    // has to move too: the clock now runs from +17.5 to +47.5, 30 seconds in all.
    clocks->scaleClock(Value("egg"), 0.5);
    auto [scaledFraction, n3, s3, e3] = QKRealWorldClocks::getValuesOf(clocks->getClock(Value("egg")));
    EXPECT_DOUBLE_EQ(scaledFraction, 0.25) << "the fraction of a running clock is kept";
    EXPECT_DOUBLE_EQ(e3 - n3, 22.5) << "the time left halves";
    clocks->translateClock(Value("egg"), 5);
    EXPECT_DOUBLE_EQ(clocks->getClock(Value("egg"))->get("endTime").asNumber(), e3 + 5);

    // Start and end are equal, so elapsed time over length would be 0 / 0. Such a clock counts as
    // finished, with the fraction 1.
    clocks->setAbsoluteClock(Value("now"), wall(), wall(), std::nullopt);
    EXPECT_EQ(std::get<0>(QKRealWorldClocks::getValuesOf(clocks->getClock(Value("now")))), 1);
    struct Case {
        double in, out;
    };
    for (const Case& c : {Case{-0.2, 0}, Case{1.5, 1}, Case{0.3, 0.3}})
        EXPECT_EQ(QKRealWorldClocks::clampElapsedFraction(c.in), c.out) << c.in;
    // An id without a record: nothing happens.
    clocks->pauseClock(Value("none"));
    EXPECT_FALSE(clocks->getClock(Value("none")));
    clocks->stop();
}

TEST_F(ClocksTest, ClocksAreSignalledOnEveryTickAndReadBackAfterARestart) {
    int ticks = 0;
    QKNotification::shared()->register_(Value("egg"), Value(Function::fromVoid([&](const Values&) { ++ticks; })));
    {
        auto clocks = QKRealWorldClocks::new_(Table::make({{"tickDelay", 250}}));
        clocks->start();
        clocks->setClock(Value("egg"), 60000);
        EXPECT_EQ(ticks, 1);
        // Setting the clock signalled once right away, and 1000 / 250 adds four ticks, which makes
        // 5.
        env.engine().loop().runFor(1000);
        EXPECT_EQ(ticks, 5) << "signalled again every 250 ms";
        clocks->pauseClock(Value("egg"), std::nullopt, true);
        EXPECT_TRUE(clocks->getClock(Value("egg"))->has("pauseTime"));
        // Reads the record from the data file, past the clocks object, to compare what is stored
        // with what getClock has just answered from memory.
        const Value saved = QKAsyncData::peekDataFile(Value("egg"), QKRealWorldClocks::kDefaultFilename);
        ASSERT_TRUE(saved.isTable());
        EXPECT_FALSE(saved.asTable()->has("pauseTime")) << "a noSave change is kept in memory only";
        clocks->resumeClock(Value("egg"));
        clocks->stop();
    }
    restart();
    // A new object after the restart has nothing in memory, so it can find "egg" only if the
    // record was read back from storage.
    auto clocks = QKRealWorldClocks::new_();
    clocks->start();
    ASSERT_TRUE(clocks->getClock(Value("egg")));
    clocks->clearClock(Value("egg"));
    EXPECT_FALSE(clocks->getClock(Value("egg")));
    clocks->stop();
}

}  // namespace
}  // namespace qk
