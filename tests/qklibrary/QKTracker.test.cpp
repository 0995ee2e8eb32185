#include "qklibrary/QKTracker.hpp"

#include <gtest/gtest.h>

#include "qklibrary/QKKernel.hpp"

namespace qk {
namespace {

TEST(Tracker, TracksUntilUntrackedAndObjectsLapse) {
    auto owner = Table::make();
    auto tracker = QKTracker::addFeaturesTo(Value(owner));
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
    kernel::ScopedDebug release(false);
    EXPECT_NO_THROW(tracker.track("t"));
    EXPECT_NO_THROW(tracker.untrack("missing"));
    EXPECT_TRUE(tracker.isTrackedBy("t"));
}

TEST(Tracker, OnlyTablesAndObjectsCanBeExtended) {
    try {
        QKTracker::addFeaturesTo(Value("text"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "ERROR : QKTraker : addFeaturesTo - trying to extend non-table object text");
    }
}

}  // namespace
}  // namespace qk
