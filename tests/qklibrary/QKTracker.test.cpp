/*
 * Checks a tracker that records which values currently hold it, either on its own or attached to a
 * table. Tracked objects are held weakly, so a forgotten one stops counting once it is destroyed,
 * while plain values stay until untracked. Misuse raises an error in debug mode, after printing
 * the value, and is ignored otherwise.
 */
#include "qklibrary/QKTracker.hpp"

#include <gtest/gtest.h>

#include "platform/Log.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {
namespace {

TEST(Tracker, TracksUntilUntrackedAndObjectsLapse) {
    auto owner = Table::make();
    auto tracker = QKTracker::addFeaturesTo(Value(owner));
    // Adding the features twice returns the existing tracker, so what it already tracks is not
    // lost.
    EXPECT_EQ(QKTracker::addFeaturesTo(Value(owner)), tracker);
    EXPECT_EQ(QKTracker::of(Value(owner)), tracker);
    EXPECT_FALSE(tracker->isTracked());
    tracker->track("token");
    EXPECT_TRUE(tracker->isTracked());
    EXPECT_TRUE(tracker->isTrackedBy("token"));
    EXPECT_FALSE(tracker->isTrackedBy("other"));
    tracker->untrack("token");
    EXPECT_FALSE(tracker->isTracked());

    // A token object nothing else holds stops counting; a number never does.
    {
        auto token = Table::make();
        tracker->track(Value(token));
        EXPECT_TRUE(tracker->isTracked());
    }
    // The token died with the block above without an untrack call, and that alone ends the
    // tracking.
    EXPECT_FALSE(tracker->isTracked());
    tracker->track(5);
    EXPECT_TRUE(tracker->isTrackedBy(5));
}

TEST(Tracker, DoubleTrackAndStrayUntrackRaiseOnlyInDebugBuilds) {
    Tracker tracker;
    tracker.track("t");
    {
        kernel::ScopedDebug debug(true);
        try {
            tracker.track("t");
            FAIL();
        } catch (const Error& e) {
            EXPECT_EQ(e.message(),
                      "ERROR : QKTracker : track : Cannot track - trackedObject are already tracked by this tracker.");
        }
        try {
            tracker.untrack("missing");
            FAIL();
        } catch (const Error& e) {
            EXPECT_EQ(e.message(),
                      "ERROR : QKTracker : untrack : Cannot untrack - trackedObject are not tracked by this tracker.");
        }
    }
    // Outside debug mode the same two mistakes pass silently. The state is the same either way:
    // "t" is still tracked after the repeated track calls and the stray untrack.
    kernel::ScopedDebug release(false);
    EXPECT_NO_THROW(tracker.track("t"));
    EXPECT_NO_THROW(tracker.untrack("missing"));
    EXPECT_TRUE(tracker.isTrackedBy("t"));
}

TEST(Tracker, DebugBuildsPrintTheValueWithPrintTableThreeLevelsDeep) {
    Tracker tracker;
    // The value nests four tables, so printing reaches the key "three" but replaces its table with
    // the depth notice, and "four" never appears.
    auto deep = Table::make({{"one", Table::make({{"two", Table::make({{"three", Table::make({{"four", 4}})}})}})}});
    tracker.track(Value(deep));
    kernel::ScopedDebug debug(true);
    ScopedLogCapture log;
    EXPECT_THROW(tracker.track(Value(deep)), Error);
    // The whole dump arrives as one log entry, written before the error is thrown.
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string& printed = log.lines()[0].text;
    EXPECT_EQ(printed.rfind("printTable call :\n", 0), 0u) << printed;
    EXPECT_NE(printed.find("[\"three\"] = "), std::string::npos) << printed;
    EXPECT_NE(printed.find("(max depth limit reached)"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("[\"four\"]"), std::string::npos) << printed;
}

TEST(Tracker, OnlyTablesAndObjectsCanBeExtended) {
    try {
        QKTracker::addFeaturesTo(Value("text"));
        FAIL();
    } catch (const Error& e) {
        // The rejected value's text is appended to the message, and the message is compared letter
        // for letter.
        EXPECT_EQ(e.message(), "ERROR : QKTraker : addFeaturesTo - trying to extend non-table object text");
    }
}

}  // namespace
}  // namespace qk
