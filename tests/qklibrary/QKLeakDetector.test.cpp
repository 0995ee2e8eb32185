/*
 * Tests that tracked values appear in a periodic listing for as long as something else holds them.
 * Tracking does not keep a value alive, so the pointers in the tests decide what is listed.
 * Starting arms a repeating timer with the given delay and print callback; stopping ends it.
 */
#include "qklibrary/QKLeakDetector.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class LeakDetectorTest : public EngineTest {
protected:
    // Ties QKTimer to the test's loop before a detector starts, so that run drives its timer.
    LeakDetectorTest() { QKTimer::load(loop); }
};

TEST_F(LeakDetectorTest, EachListingShowsTheTrackedObjectsStillAlive) {
    auto detector = QKLeakDetector::new_();
    TablePtr kept = Table::make();
    TablePtr dropped = Table::make();
    detector->track(Value(kept));
    detector->track(Value(dropped));
    std::vector<Value> printed;
    detector->start(Table::make(
        {{"delay", 100}, {"print", Function::fromVoid([&](const Values& a) { printed.push_back(arg(a, 0)); })}}));
    EXPECT_TRUE(detector->started());
    ScopedLogCapture log;
    // Ends 1 ms before the delay: starting does not list at once.
    run(99);
    EXPECT_TRUE(printed.empty());
    run(2);
    // print is called once for each object alive, not once for each listing.
    EXPECT_EQ(printed.size(), 2u);
    EXPECT_TRUE(log.contains("= QKLeakDetector START = : "));
    EXPECT_TRUE(log.contains("Quill objects tracked:\t2"));
    EXPECT_TRUE(log.contains("= QKLeakDetector  END  = : "));

    printed.clear();
    dropped.reset();
    run(100);
    EXPECT_EQ(printed, std::vector<Value>{Value(kept)}) << "a value nothing holds is gone at once";

    printed.clear();
    detector->stop();
    EXPECT_FALSE(detector->started());
    // Five delays long, so a surviving timer would print again.
    run(500);
    EXPECT_TRUE(printed.empty());
}

TEST_F(LeakDetectorTest, StartingTwiceKeepsOneTimerAndUntrackingEmpties) {
    auto detector = QKLeakDetector::new_();
    int listings = 0;
    const TablePtr options =
        Table::make({{"delay", 50}, {"print", Function::fromVoid([&](const Values&) { ++listings; })}});
    TablePtr object = Table::make();
    detector->track(Value(object));
    detector->start(options);
    detector->start(options);
    run(51);
    // A second timer would have made this 2.
    EXPECT_EQ(listings, 1);
    detector->untrack(Value(object));
    // Reaches the next listing at 100 ms, which finds nothing to print.
    run(50);
    EXPECT_EQ(listings, 1);
    detector->track(Value(object));
    detector->untrackAll();
    run(50);
    EXPECT_EQ(listings, 1);
}

}  // namespace
}  // namespace qk
