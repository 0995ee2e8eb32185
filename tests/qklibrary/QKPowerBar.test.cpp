/*
 * Checks the power bar, whose marker runs back and forth on a track and whose position reads as a
 * value from 0 to 100. The tests start runs and let a set time pass on the engine's clock, then
 * compare the value and the `powerBar` events sent through the runtime. The operations are tried
 * both as C++ methods and as fields read by name, because dynamic callers use the second way. With
 * fixed speed and track length, the expected times and values follow from each other.
 */
#include "qklibrary/QKPowerBar.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

Value image(double w, double h) {
    return Value(Table::make({{"name", "assets/General/mask_life_bar.png"}, {"width", w}, {"height", h}}));
}

// Calls bar:name(args ...) as the dynamic callers do: the operation read as a field of the bar.
Values callOperation(Object& bar, const char* name, Values args = {}) {
    // The bar must already be owned by a shared pointer, or `shared_from_this` throws.
    const Value self(bar.shared_from_this());
    const Value operation = fieldOf(self, name);
    if (!operation.isFunction()) {
        ADD_FAILURE() << name << " is not a field of the bar";
        return {};
    }
    // The bar goes in front of the other arguments, as a colon call would pass it.
    args.insert(args.begin(), self);
    return operation.asFunction()(args);
}

// Returns a plain text when nothing is raised, so a missing error shows up as a readable mismatch.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// A vertical track of 100 units (y -50 to 50) run at 0.25 units a ms: 400 ms a leg.
class PowerBarTest : public EngineTest {
protected:
    PowerBarTest() {
        listener = Function::fromVoid([this](const Values& a) {
            const Value e = a.at(0);
            // The value is rounded to a whole number, so small differences from the frame times do
            // not change entries such as "stop 50".
            phases.push_back(e["phase"].toString() + " " +
                             std::to_string(static_cast<int>(std::lround(e["value"].asNumber()))));
        });
        runtime.addEventListener("powerBar", listener);
    }
    // The listener refers to this fixture, so it must be removed before the fixture is gone; the
    // member keeps the same function for that.
    ~PowerBarTest() override { runtime.removeEventListener("powerBar", listener); }
    PowerBarPtr makeBar() {
        return QKPowerBar::new_(Table::make({{"backgroundImage", image(20, 100)}, {"markerImage", image(10, 4)}}));
    }
    Function listener;
    std::vector<std::string> phases;
};

TEST_F(PowerBarTest, TheTrackRunsFromTheInitialEndAtZeroToTheFinalEndAtAHundred) {
    auto bar = makeBar();
    EXPECT_EQ(bar->initialY(), -50);
    EXPECT_EQ(bar->finalY(), 50);
    EXPECT_EQ(bar->getValue(), 0);
    bar->setValue(25);
    // Value 25 is a quarter of the 100 units, counted from the initial end: -50 + 25 = -25.
    EXPECT_EQ(bar->marker()->y(), -25);
    EXPECT_EQ(bar->getValue(), 25);
    bar->setValue(100);
    EXPECT_EQ(bar->getValue(), 100);
    bar->reset();
    EXPECT_EQ(bar->getValue(), 0);
    EXPECT_TRUE(phases.empty());
}

TEST_F(PowerBarTest, ARunBouncesItsLegsAndReportsStartOnceTheFirstLegHasBegun) {
    struct Case {
        const char* label;
        std::function<void(PowerBar&)> begin;
        double runFor;
        double endValue;
    };
    // An even number of legs ends where it began, so ten legs stop at 0. Three legs take 1200 ms
    // and end at 100, and going back to 50 takes 200 ms more. The call with 9 and 25 is expected
    // to take one leg of 400 ms and then 75 units back, 300 ms, so the 9 does not lead to nine
    // legs. The final 100 ms are spare.
    for (const Case& c :
         {Case{"ten legs", [](PowerBar& b) { b.start(); }, 10 * 400 + 100, 0},
          Case{"straight to the middle", [](PowerBar& b) { b.startWithValue(50); }, 200 + 100, 50},
          Case{"three legs first", [](PowerBar& b) { b.startWithValue(50, 3); }, 3 * 400 + 200 + 100, 50},
          Case{"ten legs, called by name", [](PowerBar& b) { callOperation(b, "start"); }, 10 * 400 + 100, 0},
          Case{"three legs first, called by name",
               [](PowerBar& b) {
                   callOperation(b, "startWithValue", {Value(50), Value(3)});
               },
               3 * 400 + 200 + 100, 50},
          Case{"a stop count and a value, called by name",
               [](PowerBar& b) {
                   callOperation(b, "start", {Value(9), Value(25)});
               },
               400 + 300 + 100, 25}}) {
        SCOPED_TRACE(c.label);
        // The list is shared by the cases, so entries from the one before must go.
        phases.clear();
        auto bar = makeBar();
        c.begin(*bar);
        EXPECT_EQ(phases, std::vector<std::string>{"start 0"});
        // Stops 50 ms before the expected end: for ten legs that is 3950 of 4000 ms, when no stop
        // may have been reported. The next 150 ms pass the end and use up the spare time.
        run(c.runFor - 150);
        EXPECT_EQ(phases.size(), 1u);
        run(150);
        EXPECT_EQ(phases,
                  (std::vector<std::string>{"start 0", "stop " + std::to_string(static_cast<int>(c.endValue))}));
        EXPECT_NEAR(bar->getValue(), c.endValue, 1e-9);
    }
}

TEST_F(PowerBarTest, ThreeLegsPassTheFinalEndTwice) {
    auto bar = makeBar();
    bar->startWithValue(50, 3);
    // The extra 10 ms put the check just past the turn, where the marker is about 2.5 units on its
    // way back, within the tolerance of 5.
    run(400 + 10);
    EXPECT_NEAR(bar->getValue(), 100, 5);
    run(400);
    EXPECT_NEAR(bar->getValue(), 0, 5);
    run(400);
    EXPECT_NEAR(bar->getValue(), 100, 5);
}

TEST_F(PowerBarTest, PauseHoldsTheMarkerAndStopEndsTheRun) {
    auto bar = makeBar();
    bar->start();
    run(200);
    bar->pause();
    const double at = bar->getValue();
    // Much longer than a leg, so a marker that was still moving would show a different value.
    run(1000);
    EXPECT_EQ(bar->getValue(), at);
    bar->resume();
    run(100);
    EXPECT_GT(bar->getValue(), at);
    bar->stop();
    const double stoppedAt = bar->getValue();
    run(5000);
    EXPECT_EQ(bar->getValue(), stoppedAt);
    ASSERT_EQ(phases.size(), 4u);
    // Only the start of each entry is compared, since the value after it depends on the exact
    // frame times.
    EXPECT_EQ(phases[1].rfind("pause", 0), 0u);
    EXPECT_EQ(phases[2].rfind("resume", 0), 0u);
    EXPECT_EQ(phases[3].rfind("stop", 0), 0u);
}

TEST_F(PowerBarTest, ABarWithoutItsImagesRaisesNamingTheMissingOne) {
    for (const auto& [options, message] : std::vector<std::pair<TablePtr, std::string>>{
             {Table::make({{"markerImage", image(10, 4)}}), "ERROR : QKPowerBar : new - backgroundImage is required"},
             {Table::make({{"backgroundImage", image(20, 100)}}),
              "ERROR : QKPowerBar : new - markerImage is required"}}) {
        SCOPED_TRACE(message);
        try {
            QKPowerBar::new_(options);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(PowerBarTest, ItsOperationsAreFieldsCalledWithTheBarFirst) {
    auto bar = makeBar();
    callOperation(*bar, "setValue", {Value(25)});
    EXPECT_EQ(callOperation(*bar, "getValue"), (Values{Value(25)}));
    // The position comes back as two results, x and y: value 75 lies at y = -50 + 75 = 25.
    EXPECT_EQ(callOperation(*bar, "getMarkerPositionForValue", {Value(75)}), (Values{Value(0), Value(25)}));
    callOperation(*bar, "reset");
    EXPECT_EQ(bar->getValue(), 0);
    int arrived = 0;
    // Moves the marker to y = 50, the final end, in 400 ms. The pause comes halfway at value 50,
    // and the 300 ms after the resume cover the remaining 200.
    callOperation(*bar, "animateMarker",
                  {Value(0), Value(50), Value(Function::fromVoid([&](const Values&) { ++arrived; }))});
    run(200);
    callOperation(*bar, "pause");
    const double held = bar->getValue();
    run(1000);
    EXPECT_EQ(bar->getValue(), held);
    callOperation(*bar, "resume");
    run(300);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(bar->getValue(), 100);
    callOperation(*bar, "reset");
    callOperation(*bar, "start");
    run(100);
    callOperation(*bar, "stop");
    // `animateMarker` reports neither a start nor a stop, just the pause and the resume. The later
    // run is stopped after 100 ms, at 0.25 x 100 = 25.
    EXPECT_EQ(phases, (std::vector<std::string>{"pause 50", "resume 50", "start 0", "stop 25"}));

    EXPECT_EQ(errorOf([&] { callOperation(*bar, "setValue", {Value("half")}); }),
              "bad argument #1 to 'setValue' (number expected, got string)");
    // The operation is kept while the last pointer to the bar is dropped. It must not keep the bar
    // alive, and calling it afterwards raises an error.
    const Value stop = bar->getProperty("stop");
    bar.reset();
    EXPECT_EQ(errorOf([&] { stop.asFunction()({}); }), "QKPowerBar: stop called on an object that is gone");
}

}  // namespace
}  // namespace qk
