/*
 * Checks when alerts may be shown, over several app runs imitated by building a new Engine on the
 * same data folder. Counters and times carry over in that folder, but an alert has to be added
 * again in each run before it can be displayed. The counting tests leave their alerts unanswered,
 * so the number open at the end of a run is the number shown in it.
 */
#include "qklibrary/QKAlert.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "platform/Engine.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKDB.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

// In seconds, as the time-controlled test adds minutes times 60 to it.
constexpr double kStart = 1'700'000'000;

// Each `run` is one run of the app on the same data folder, with the wall clock fixed at `clock`;
// it answers how many alerts were open at its end.
class AlertRunsTest : public ::testing::Test {
protected:
    // The counter gives each fixture in this process a folder name of its own. Removing the folder
    // first keeps stored counters from an earlier use out of the test.
    AlertRunsTest() {
        static std::atomic<int> counter{0};
        dataDir = qk::test::processTempDir("qk-alerts-" + std::to_string(counter++));
        std::filesystem::remove_all(dataDir);
    }
    ~AlertRunsTest() override { std::filesystem::remove_all(dataDir); }

    // The clock is fixed before the body because adding an alert already stores the current time.
    // The open alerts are counted before the local engine is destroyed on return.
    std::size_t run(const std::function<void()>& body) {
        EngineOptions options;
        options.dataDir = dataDir.string();
        Engine engine(options);
        engine.wallClock().setFixedTime(clock);
        body();
        return engine.native().alerts().openAlerts().size();
    }

    std::filesystem::path dataDir;
    double clock = kStart;
};

// With a total of 3 and 1 per run, each of the first three runs shows one alert and refuses the
// second call. The fourth finds the total used up.
TEST_F(AlertRunsTest, ThreeTimesInAllAndOncePerRunOverFourRuns) {
    std::vector<std::size_t> shown;
    for (int i = 0; i < 4; ++i) {
        shown.push_back(run([] {
            QKAlert::addAlert("Rate us", "Do you like it?", {"Yes", "No"}, Function(), 3, 1);
            QKAlert::displayAlert("Rate us");
            QKAlert::displayAlert("Rate us");
        }));
        clock += 10;
    }
    EXPECT_EQ(shown, (std::vector<std::size_t>{1, 1, 1, 0}));
}

TEST_F(AlertRunsTest, TheAlertIsStoredInDataDbThroughTheGlobalConnection) {
    run([] {
        QKAlert::load();
        ASSERT_TRUE(QKGlobals::get("db").isObject()) << "loading publishes the connection it opened";
        QKAlert::addAlert("Stored", "m", {}, Function());
        EXPECT_TRUE(std::filesystem::exists(QKDB::path()));
        // Adding alone stores the time, though nothing was displayed yet.
        EXPECT_EQ(QKAlert::getLastTimeDisplayed("Stored"), std::optional<double>(kStart));
        EXPECT_FALSE(QKAlert::getLastTimeDisplayed("Never added"));
    });
}

TEST_F(AlertRunsTest, DontShowAgainStopsShowsAndResetAllowsThemUpToTheCap) {
    std::vector<std::size_t> shown;
    // The cap is 2 in all, and the 0 sets no limit per run, so both shows can fall into the second
    // run.
    auto add = [] { QKAlert::addAlert("Tip", "m", {"OK"}, Function(), 2, 0); };
    shown.push_back(run([&] {
        add();
        QKAlert::dontShowAgain("Tip");
        QKAlert::displayAlert("Tip");
    }));
    shown.push_back(run([&] {
        add();
        QKAlert::displayAlert("Tip");
        QKAlert::resetAlert("Tip");
        for (int i = 0; i < 4; ++i) QKAlert::displayAlert("Tip");
    }));
    EXPECT_EQ(shown, (std::vector<std::size_t>{0, 2}));
}

TEST_F(AlertRunsTest, ATimeControlledAlertWaitsItsIntervalAndKeepsItsCountersAcrossRuns) {
    struct Step {
        double at;  // minutes after the first run
        std::size_t shown;
    };
    // Minute 0 starts the wait, 59 is too early and 60 is just enough. 100 is 40 minutes after
    // that show, and 121 is 61 after it. Adding the alert again in each run must not restart the
    // wait, or minute 60 would show nothing.
    for (const Step& step : {Step{0, 0}, Step{59, 0}, Step{60, 1}, Step{100, 0}, Step{121, 1}}) {
        clock = kStart + step.at * 60;
        EXPECT_EQ(run([] {
                      QKAlert::addTimeControledAlert("Come back", "m", {"OK"}, Function(), 0, 60);
                      QKAlert::displayAlert("Come back");
                      QKAlert::displayAlert("Come back");
                  }),
                  step.shown)
            << "minute " << step.at;
    }
}

TEST_F(AlertRunsTest, AnAlertNotAddedInThisRunIsNeverShown) {
    run([] { QKAlert::addAlert("Old", "m", {}, Function(), 0, 0); });
    EXPECT_EQ(run([] { EXPECT_FALSE(QKAlert::displayAlert("Old")); }), 0u);
}

TEST_F(AlertRunsTest, TheShownAlertCarriesTitleMessageButtonsAndCallback) {
    run([] {
        int answered = 0;
        QKAlert::addAlert("Title", "Message", {"A", "B"}, Function::fromVoid([&](const Values& a) {
                              EXPECT_EQ(a[0]["index"], Value(2));
                              ++answered;
                          }));
        ASSERT_TRUE(QKAlert::displayAlert("Title"));
        auto& alerts = Engine::current().native().alerts();
        const auto alert = alerts.top();
        EXPECT_EQ(alert->title(), "Title");
        EXPECT_EQ(alert->message(), "Message");
        EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"A", "B"}));
        // The callback runs inside answer, so the count can be read on the next line.
        alerts.answer(alert, 2);
        EXPECT_EQ(answered, 1);
    });
}

TEST_F(AlertRunsTest, TheModuleTableTakesTheSystemsArguments) {
    run([] {
        QKAlert::defineModule("qklibrary.");
        const Value module = QKRequire::require("qklibrary.QKAlert");
        module["addAlert"].asFunction()({Value("Dyn"), Value("m"), Value(Table::list({"OK"})), Value(), Value(1)});
        // The fifth argument above caps the alert at one show, hence true and then false.
        EXPECT_EQ(module["displayAlert"].asFunction()({Value("Dyn")}), Values{Value(true)});
        EXPECT_EQ(module["displayAlert"].asFunction()({Value("Dyn")}), Values{Value(false)});
        // The interval must be a number; text such as "x" raises an Error.
        EXPECT_THROW(module["addTimeControledAlert"].asFunction()(
                         {Value("T"), Value("m"), Value(), Value(), Value(), Value("x")}),
                     Error);
    });
}

}  // namespace
}  // namespace qk
