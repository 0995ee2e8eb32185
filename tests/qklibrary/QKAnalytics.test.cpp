/*
 * Checks the analytics facade through two recorders: modules that note each event and a tracker
 * plug-in that notes each hit. Events reach the modules at once, while hits wait in a queue until
 * collecting is decided, and are then replayed in order or dropped. Release runs send hits to the
 * plug-in, whereas debug runs print them to the log. Creating the tracker leaves a line of its
 * own, so tests that compare the whole record clear it once the facade is loaded.
 */
#include "qklibrary/QKAnalytics.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKHitTracker.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTagsManager.hpp"

namespace qk {
namespace {

using testing_support::Recorder;
using testing_support::ServicesOptions;
using testing_support::ServicesTest;

// Debug is switched off through the options because the base fixture takes them in its
// constructor, before a test body runs.
ServicesOptions release() {
    ServicesOptions o;
    o.debug = false;
    return o;
}

// The facade over a recording analytics module and, in release runs, a recording native tracker
// plug-in "QKNGoogleAnalytics".
class AnalyticsTest : public ServicesTest {
protected:
    // The configuration modules and the plug-in are put in place before a test body first uses the
    // facade. In release runs the id under "iOS" is the one the tracker is created with.
    explicit AnalyticsTest(ServicesOptions options = {}) : ServicesTest(std::move(options)) {
        defineModule("QKConfig.QKTagsManagerConfig", Value(Table::make({{"fileList", Value(Table::make())}})));
        defineModule("QKConfig.QKAnalyticsConfig",
                     Value(Table::make({{"propertyId", Value(Table::make({{"iOS", "UA-1"}}))}})));
        registerTracker();
    }

    // Each operation notes its name followed by its arguments, separated by blanks. A missing
    // value shows up as "nil", as in "sendEventHit QK-General Rating Ok nil".
    void registerTracker() {
        auto plugin = Table::make();
        for (const char* op : {"newTracker", "setScreenName", "sendViewHit", "sendEventHit", "sendSocialHit",
                               "sendTimingHit", "sendErrorHit", "setSampleRate"}) {
            // `op` points to a string literal, so the copy held by the function stays valid after
            // the loop.
            plugin->set(op, Value(Function([this, op](const Values& a) {
                            std::string line = op;
                            for (const Value& v : a) line += " " + v.toString();
                            tracker.push_back(line);
                            return Values{};
                        })));
        }
        engine().plugins().add("QKNGoogleAnalytics", Value(plugin));
    }

    // A module {name, track} that records "name event".
    Value recordingModule(const std::string& name) {
        // Just the first argument of track is kept, so the tests compare event names and not their
        // parameters.
        return Value(Table::make({{"name", name}, {"track", Value(Function([this, name](const Values& a) {
                                                       events.push_back(name + " " + arg(a, 0).toString());
                                                       return Values{};
                                                   }))}}));
    }

    // Lines written by the plug-in, in call order; it stays empty in debug runs.
    std::vector<std::string> tracker;
    std::vector<std::string> events;
};

// The same fixture with debug off, so hits reach the plug-in and a decision against collecting
// takes effect.
class ReleaseAnalyticsTest : public AnalyticsTest {
protected:
    ReleaseAnalyticsTest() : AnalyticsTest(release()) {}
};

TEST_F(AnalyticsTest, EventsReachEveryModuleInOrderOrOnlyTheNamedBackend) {
    ScopedLogCapture log;
    // Without a single module the event is still logged.
    QKAnalytics::logEvent("alone");
    EXPECT_TRUE(log.contains("QKAnalytics.logEvent :: alone "));

    QKAnalytics::addModule(recordingModule("firebase"));
    QKAnalytics::addModule(recordingModule("facebook_appevents"));
    QKAnalytics::logEvent("x", Table::make());
    // The third argument names one backend, so the other module never sees "y".
    QKAnalytics::logEvent("y", Table::make(), "firebase");
    EXPECT_EQ(events, (std::vector<std::string>{"firebase x", "facebook_appevents x", "firebase y"}));
}

TEST_F(AnalyticsTest, ASessionIsCountedAfterMoreThanThirtyMinutesWithoutEvents) {
    auto sessions = [] { return QKTagsManager::persistentDataLayer()->get(QKAnalytics::kSessionsKey); };
    QKAnalytics::load();
    // A gap of exactly the limit does not count as a new session; it has to be longer.
    loop().step(QKAnalytics::kSessionGapMs);
    QKAnalytics::logEvent("exactly thirty minutes after load");
    EXPECT_TRUE(sessions().isNil());
    // This gap is measured from the event above, not from load, because each event restarts the
    // wait.
    loop().step(QKAnalytics::kSessionGapMs + 1);
    QKAnalytics::logEvent("thirty minutes and 1 ms later");
    EXPECT_EQ(sessions(), Value(1));
    QKAnalytics::logEvent("at once after");
    EXPECT_EQ(sessions(), Value(1));
}

TEST_F(ReleaseAnalyticsTest, HitsWaitForTheDecisionThenFlowOrAreDropped) {
    QKAnalytics::load();
    EXPECT_EQ(tracker, (std::vector<std::string>{"newTracker UA-1"}));
    tracker.clear();

    // Nothing is decided yet, so the hit goes to the queue and not to the plug-in.
    QKAnalytics::sendEventHit(Value("QK-General"), Value("Rating"), Value("Ok"));
    EXPECT_TRUE(tracker.empty());
    EXPECT_EQ(QKAnalytics::queuedHitCount(), 1u);

    // Deciding for collecting sends the queue at once and leaves it empty.
    QKAnalytics::decideCollecting(true);
    EXPECT_EQ(tracker, (std::vector<std::string>{"sendEventHit QK-General Rating Ok nil"}));
    EXPECT_EQ(QKAnalytics::queuedHitCount(), 0u);

    // Social hits leave as event hits under a category of their own, not through sendSocialHit of
    // the plug-in.
    QKAnalytics::sendSocialHit(Value("twitter"), Value("tweet"), Value("score"));
    EXPECT_EQ(tracker.back(), "sendEventHit QK-Social twitter tweet nil");

    tracker.clear();
    // A later decision can still turn collecting off; from then on hits are dropped.
    QKAnalytics::decideCollecting(false);
    QKAnalytics::sendEventHit(Value("QK-General"), Value("Rating"), Value("Ok"));
    QKAnalytics::sendTimingHit(Value("QK-Load"), Value(120), Value("start"));
    EXPECT_TRUE(tracker.empty());
}

TEST_F(ReleaseAnalyticsTest, AFirstDecisionOfFalseDropsTheQueue) {
    QKAnalytics::load();
    tracker.clear();
    QKAnalytics::sendEventHit(Value("QK-General"), Value("Rating"), Value("Ok"));
    QKAnalytics::decideCollecting(false);
    // Turning collecting on later does not bring the "Rating" hit back, since the first decision
    // emptied the queue.
    QKAnalytics::decideCollecting(true);
    QKAnalytics::sendEventHit(Value("QK-General"), Value("After"), Value("Ok"));
    EXPECT_EQ(tracker, (std::vector<std::string>{"sendEventHit QK-General After Ok nil"}));
}

TEST_F(ReleaseAnalyticsTest, TheQueueKeepsOnlyTheNewestHitsUpToItsLimit) {
    QKAnalytics::load();
    tracker.clear();
    // Seven hits too many are numbered from 0, so 0 to 6 are pushed out. The oldest one left is 7
    // and the newest is the limit plus 6.
    const std::size_t extra = 7;
    for (std::size_t i = 0; i < QKAnalytics::kHitQueueLimit + extra; ++i)
        QKAnalytics::sendEventHit(Value("QK-Test"), Value("Hit"), Value(std::to_string(i)));
    EXPECT_EQ(QKAnalytics::queuedHitCount(), QKAnalytics::kHitQueueLimit);

    QKAnalytics::decideCollecting(true);
    ASSERT_EQ(tracker.size(), QKAnalytics::kHitQueueLimit);
    EXPECT_EQ(tracker.front(), "sendEventHit QK-Test Hit " + std::to_string(extra) + " nil");
    EXPECT_EQ(tracker.back(),
              "sendEventHit QK-Test Hit " + std::to_string(QKAnalytics::kHitQueueLimit + extra - 1) + " nil");
}

TEST_F(ReleaseAnalyticsTest, ViewsMadeBeforeTheDecisionReplayAsTheirScreens) {
    QKAnalytics::addModule(recordingModule("firebase"));
    tracker.clear();
    QKAnalytics::setScreenName(Value("A"));
    QKAnalytics::setScreenName(Value("B"));
    // The tracker hears of each screen when it is set; the views wait.
    EXPECT_EQ(tracker, (std::vector<std::string>{"setScreenName A", "setScreenName B"}));
    EXPECT_EQ(events, (std::vector<std::string>{"firebase screen", "firebase screen"}));

    tracker.clear();
    events.clear();
    // The view hit of the plug-in carries no name, so the replay sets each screen again before its
    // view. Without that both views would count for B.
    QKAnalytics::decideCollecting(true);
    EXPECT_EQ(tracker, (std::vector<std::string>{"setScreenName A", "sendViewHit", "setScreenName B", "sendViewHit"}));
    // The modules hear of each screen a second time during the replay.
    EXPECT_EQ(events, (std::vector<std::string>{"firebase screen", "firebase screen"}));
    // The replay passes through A again but must end with the same current and previous names as
    // before.
    EXPECT_EQ(QKAnalytics::currentScreenName(), Value("B"));
    EXPECT_EQ(QKAnalytics::previousScreenName(), Value("A"));
}

TEST_F(AnalyticsTest, PoppingAScreenNameRestoresTheOneBelowOrRemovesItQuietly) {
    ScopedLogCapture log;
    QKAnalytics::pushScreenName(Value("A"));
    QKAnalytics::pushScreenName(Value("B"));
    // A lies below B here, so it leaves the stack without changing the current name.
    QKAnalytics::popScreenName(Value("A"));
    EXPECT_EQ(QKAnalytics::screenNameStack(), (std::vector<Value>{Value("B")}));
    EXPECT_EQ(QKAnalytics::currentScreenName(), Value("B"));

    QKAnalytics::pushScreenName(Value("C"));
    // Popping the top name brings back the one below it.
    QKAnalytics::popScreenName(Value("C"));
    EXPECT_EQ(QKAnalytics::currentScreenName(), Value("B"));

    // With nothing left below, the stack is empty but the current name stays at B.
    QKAnalytics::popScreenName(Value("B"));
    EXPECT_TRUE(QKAnalytics::screenNameStack().empty());
    EXPECT_EQ(QKAnalytics::currentScreenName(), Value("B"));

    QKAnalytics::popScreenName(Value("Z"));
    EXPECT_TRUE(log.contains("WARNING : QKAnalytics : popScreenName - could not find stacked screenName Z."));

    // Two arguments are pack and level; a single one is the level alone.
    QKAnalytics::setGameLevel(Value(2), Value(5));
    EXPECT_EQ(QKAnalytics::currentScreenName(), Value("GameLevel-Pack2-Level5"));
    QKAnalytics::setGameLevel(Value(3));
    EXPECT_EQ(QKAnalytics::currentScreenName(), Value("GameLevel-Level3"));
    EXPECT_EQ(QKTagsManager::persistentDataLayer()->size(), 0u);
}

TEST_F(AnalyticsTest, SegmentLabelsNameTheBoundsAroundAValue) {
    // The first argument is both the lowest bound and the step: 10, 20, 30, and 40 would pass the
    // maximum of 35.
    const auto bounds = QKAnalytics::buildSegments(10, 35);
    EXPECT_EQ(bounds, (std::vector<double>{10, 20, 30}));
    struct Case {
        double value;
        const char* label;
    };
    // A bound belongs to the segment above it, so 10 gives "10~20" and 30 already gives ">30".
    for (const Case& c : {Case{5, "<10"}, Case{10, "10~20"}, Case{29, "20~30"}, Case{30, ">30"}, Case{99, ">30"}})
        EXPECT_EQ(QKAnalytics::segmentLabel(bounds, c.value), c.label) << c.value;
    EXPECT_EQ(QKAnalytics::segmentLabel(QKAnalytics::buildSegments(2.5, 5), 3), "2.5~5");

    // A step of zero or less would never reach the maximum, and the last pair would need about
    // 1e18 bounds, so all three are refused.
    EXPECT_THROW(QKAnalytics::buildSegments(0, 10), Error);
    EXPECT_THROW(QKAnalytics::buildSegments(-1, 10), Error);
    EXPECT_THROW(QKAnalytics::buildSegments(1e-9, 1e9), Error);
}

TEST_F(AnalyticsTest, DebugBuildsCollectWhateverIsDecidedAndPrintEachHit) {
    ScopedLogCapture log;
    // Debug runs queue hits too: nothing is printed until a decision is made, whichever way it
    // goes.
    QKAnalytics::sendEventHit(Value("QK-General"), Value("Rating"), Value("Ok"), Value(3));
    EXPECT_FALSE(log.contains("Sending event hit"));
    QKAnalytics::decideCollecting(false);
    EXPECT_EQ(QKAnalytics::isCollecting(), std::optional<bool>(true));
    EXPECT_TRUE(log.contains("QKAnalytics :: debug :: Sending event hit - QK-General Rating Ok 3"));
    EXPECT_TRUE(log.contains("QKAnalytics :: debug :: Creating new tracker with id: UA-1"));
    // The hit was printed and never reached the plug-in.
    EXPECT_TRUE(tracker.empty());
}

TEST_F(AnalyticsTest, AQueuedHitThatFailsOnItsReplayDoesNotStopTheOthers) {
    ScopedLogCapture log;
    QKAnalytics::sendViewHit();  // a view of no screen: the printing tracker refuses its replay
    QKAnalytics::sendEventHit(Value("QK-General"), Value("After"), Value("Ok"));
    // The view comes first in the queue, so the event gets through just because the error is
    // caught for each hit.
    QKAnalytics::decideCollecting(true);
    EXPECT_TRUE(log.contains("QKAnalytics: a queued hit failed"));
    EXPECT_TRUE(log.contains("QKAnalytics :: debug :: Sending event hit - QK-General After Ok "));
}

TEST_F(ReleaseAnalyticsTest, CollectingStartsFromTheStoredDrawAndTheRemoteDocumentKeepsIt) {
    // Stored before collecting is initialised, so the earlier draw of false is taken over and no
    // new one is made.
    QKSettingsFile::write(QKAnalytics::kQuillSampleRateKey, Value(Table::make({{"rate", 50}, {"collecting", false}})));
    QKSettingsFile::write(QKAnalytics::kNativeSampleRateKey, Value(20));
    QKAnalytics::initCollectingHits();
    EXPECT_EQ(QKAnalytics::isCollecting(), std::optional<bool>(false));
    EXPECT_EQ(tracker.back(), "setSampleRate 20");
    // Initialising is allowed once; a second call raises.
    EXPECT_THROW(QKAnalytics::initCollectingHits(), Error);

    // The rate for iOS equals the stored 50, so the draw stands. The native rate of 10 replaces
    // the stored 20, both in the tracker and in the settings file.
    QKAnalytics::analyticsDocumentAnswered(false, R"({"sampleRate": 10, "quillSampleRate": {"iOS": 50}})");
    EXPECT_EQ(QKAnalytics::isCollecting(), std::optional<bool>(false));
    EXPECT_EQ(tracker.back(), "setSampleRate 10");
    EXPECT_EQ(QKSettingsFile::read(QKAnalytics::kNativeSampleRateKey), Value(10));

    // A new rate draws again, and 100 always collects.
    QKAnalytics::analyticsDocumentAnswered(false, R"({"quillSampleRate": 100})");
    EXPECT_EQ(QKAnalytics::isCollecting(), std::optional<bool>(true));
    EXPECT_EQ(QKSettingsFile::read(QKAnalytics::kQuillSampleRateKey)["rate"], Value(100));
    // This document has no native rate, and the tracker goes to 100 instead of staying at 10.
    EXPECT_EQ(tracker.back(), "setSampleRate 100");

    ScopedLogCapture log;
    // Neither a failed download nor text that is not JSON changes the decision already made.
    QKAnalytics::analyticsDocumentAnswered(true, "");
    QKAnalytics::analyticsDocumentAnswered(false, "not json");
    EXPECT_TRUE(log.contains("QKAnalytics :: Error ::  Download of analytics information failed"));
    EXPECT_EQ(QKAnalytics::isCollecting(), std::optional<bool>(true));
}

TEST_F(AnalyticsTest, UniqueStringsCarryTheDeviceTheTimeAndARandomNumber) {
    // "-<seconds with nine decimals>-<whole number>": no device id on this desktop.
    const std::string a = QKAnalytics::generateUniqueString();
    const auto dot = a.find('.');
    // The search starts at 1 to skip the leading dash. In "-12.123456789-7" the dot is at 3 and
    // this dash at 13, which leaves nine decimals.
    const auto dash = a.find('-', 1);
    ASSERT_EQ(a.rfind('-', 0), 0u) << a;
    ASSERT_NE(dot, std::string::npos) << a;
    ASSERT_NE(dash, std::string::npos) << a;
    EXPECT_EQ(dash - dot - 1, 9u) << a;
    EXPECT_EQ(a.find_first_not_of("0123456789", dash + 1), std::string::npos) << a;
    // Two calls in direct succession must still differ.
    EXPECT_NE(a, QKAnalytics::generateUniqueString());
}

TEST_F(AnalyticsTest, TheModuleTableServesTheDynamicCallers) {
    QKAnalytics::addModule(recordingModule("firebase"));
    QKAnalytics::addModule(recordingModule("other"));
    const Value module = QKAnalytics::makeModule();
    // Dynamic callers name the backend in an options table, where the C++ call takes it directly.
    module["logEvent"].asFunction()(values("e", Table::make(), Table::make({{"backend", "other"}})));
    EXPECT_EQ(events, (std::vector<std::string>{"other e"}));
    Values segments = module["buildSegments"].asFunction()(values(10, 35));
    EXPECT_EQ(segments[0].asTable()->length(), 3u);
}

// Documents from the network are outside input: a bounded run of generated and mutated ones must
// never raise or leave collecting undecided.
TEST_F(ReleaseAnalyticsTest, TheAnalyticsDocumentReaderHoldsUnderGeneratedInput) {
    QKAnalytics::load();
    // The fixed seed yields the same documents in each run, so a failure can be repeated.
    Random random(20261229);
    const std::vector<std::string> seeds = {
        R"({"nativeSampleRate": 50, "sampleRate": 10, "quillSampleRate": {"iOS": 30, "android": 5}})",
        R"({"quillSampleRate": "50", "nativeSampleRate": {"iOS": "x"}})",
        R"({"sampleRate": -1e308, "quillSampleRate": 1e308})", R"([1, 2, {"a": null}])", "{}"};
    // Fragments that upset the structure, overflow a number or, like the last one, are not valid
    // UTF-8.
    const std::string pieces[] = {"{",    "}",     "[",  "]",         ",",       ":",   "\"",
                                  "null", "1e999", "-0", "{\"iOS\":", "\\u0000", "\xff"};
    for (int i = 0; i < 400; ++i) {
        // The bounds of integer include both ends, hence the size minus one.
        std::string doc = seeds[static_cast<std::size_t>(random.integer(0, static_cast<long long>(seeds.size()) - 1))];
        const long long edits = random.integer(0, 4);
        // Stops once the text is empty, as there is no position left to edit.
        for (long long e = 0; e < edits && !doc.empty(); ++e) {
            const auto at = static_cast<std::size_t>(random.integer(0, static_cast<long long>(doc.size()) - 1));
            switch (random.integer(0, 2)) {
                // erase stops at the end of the text by itself, so the count may reach past it.
                case 0: doc.erase(at, static_cast<std::size_t>(random.integer(1, 4))); break;
                case 1: doc.insert(at, pieces[random.integer(0, std::size(pieces) - 1)]); break;
                default: doc[at] = static_cast<char>(random.integer(0, 255)); break;
            }
        }
        // About one document in ten is reported as a failed download; the text is printed if the
        // reader raises.
        ASSERT_NO_THROW(QKAnalytics::analyticsDocumentAnswered(random.integer(0, 9) == 0, doc)) << doc;
    }
    // An empty object names no rate, and collecting must come out true whatever the generated
    // documents left behind.
    QKAnalytics::analyticsDocumentAnswered(false, "{}");
    EXPECT_EQ(QKAnalytics::isCollecting(), std::optional<bool>(true));
}

}  // namespace
}  // namespace qk
