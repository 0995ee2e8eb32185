#include "qklibrary/DummyQKGoogleAnalytics.hpp"

#include <gtest/gtest.h>

#include "platform/Log.hpp"

namespace qk {
namespace {

TEST(DummyQKGoogleAnalytics, PrintsOneLinePerCallWithTextsAndNumbersInPlainForm) {
    DummyQKGoogleAnalytics tracker;
    ScopedLogCapture log;
    tracker.newTracker(Value("UA-1"));
    tracker.setScreenName(Value(3));
    tracker.sendViewHit();
    // The 7 stands where a text is wanted and prints as nothing, which leaves two spaces before
    // 2.5. In the timing hit below, "slow" stands in the number's place and vanishes the same way.
    tracker.sendEventHit(Value("QK-General"), Value("Rating"), Value(7), Value(2.5));
    tracker.sendSocialHit(Value("twitter"), Value("tweet"), Value());
    tracker.sendTimingHit(Value("QK-Load"), Value("slow"), Value("start"), Value("cold"));
    tracker.sendErrorHit(Value("boom"));
    tracker.dispatchLocalHits();
    EXPECT_EQ(tracker.isDryRunEnabled(), Value(true));
    tracker.setDryRun(Value(false));
    tracker.setAppOptOut(Value(true));
    tracker.setLocalDispatchPeriod(Value(30));
    tracker.setSampleRate(Value(50));
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) lines.push_back(line.text);
    const std::string p = "QKAnalytics :: debug :: ";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  p + "Creating new tracker with id: UA-1", p + "Setting screen name: 3", p + "Sending view hit",
                  p + "Sending event hit - QK-General Rating  2.5", p + "Sending social hit - twitter tweet ",
                  p + "Sending timing hit - QK-Load  start cold", p + "Sending error hit: boom",
                  p + "Dispatching local hits", p + "Is dry run enabled ? yes", p + "Setting dry run to false",
                  p + "Setting opt out to true", p + "Setting dispatch period: 30", p + "Setting sample rate to 50"}));

    // These setters refuse a wrong type instead of printing a blank. A number is no tracker id
    // although it passes as a screen name, and the text "30" is not converted to a period.
    EXPECT_THROW(tracker.newTracker(Value(1)), Error);
    EXPECT_THROW(tracker.setScreenName(Value(true)), Error);
    EXPECT_THROW(tracker.setLocalDispatchPeriod(Value("30")), Error);
    EXPECT_THROW(tracker.setSampleRate(Value()), Error);
}

}  // namespace
}  // namespace qk
