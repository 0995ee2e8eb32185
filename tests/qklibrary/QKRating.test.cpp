/*
 * Tests the scheduler that decides when to ask the player for feedback. Reports enter through
 * logEvent, are stored in a status record in the settings file, and are compared with the
 * configured days, uses and custom events; the name of the condition that holds is returned and
 * the feedback content is pushed. Accepting or refusing closes the prompt until a reset or a build
 * with a higher version code. Many tests restart the run to tell memory from disk: counts get
 * there on applicationSuspend, answers at once.
 */
#include "qklibrary/QKRating.hpp"

#include <gtest/gtest.h>

#include "RatingTestSupport.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk {
namespace {

using testing_support::RatingTest;
using Reason = std::optional<std::string>;

constexpr double kDay = 24 * 60 * 60;

// Several tests depend on the fixture's starting point, which is 30 January 2026 at noon with
// version code 5, and on a configuration whose "wins" list contains 0.
class RatingSchedulerTest : public RatingTest {
protected:
    // Reads the record again on each call. A table inside it is the scheduler's live one, so
    // changing it changes what the scheduler sees.
    Value status(const char* key) { return QKSettingsFile::read(QKRating::kStatusKey)[key]; }
    // The state record as the next run finds it on disk.
    Value statusOnDiskAfterRestart(const char* key) {
        // The restart discards what is held in memory, so the value read next must have been
        // written already.
        restartRun();
        return QKSettingsFile::read(QKRating::kStatusKey)[key];
    }
    std::size_t feedbackShown() const { return contentsOf(kFeedbackModule).size(); }
    void resumeApp(int times = 1) {
        for (int i = 0; i < times; ++i) runtime().dispatchSystemEvent("applicationResume");
    }
    // Changes the table that the configuration module hands out; a nil value removes the
    // condition.
    void setDaysToPrompt(Value days) { ratingConfig->set("daysToPrompt", std::move(days)); }
    void setUsesToPrompt(Value uses) { ratingConfig->set("usesToPrompt", std::move(uses)); }
};

TEST_F(RatingSchedulerTest, TheGamesWinCountsPromptOnlyAtAListedValue) {
    struct Case {
        Value wins;
        Reason reason;
    };
    const std::vector<Case> cases = {
        {Value(1), {}}, {Value(2), {}}, {Value(0), "wins"}, {Value(1), {}}, {Value(0), "wins"}};
    // Counts the prompts expected so far, so that a prompt at the wrong report is noticed in the
    // case where it happens.
    std::size_t shown = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wins.toString());
        EXPECT_EQ(QKRating::logEvent("wins", c.wins), c.reason);
        // The reported value is stored whether or not it leads to a prompt.
        EXPECT_EQ(status("wins"), c.wins);
        if (c.reason) ++shown;
        EXPECT_EQ(feedbackShown(), shown);
    }
    // Each prompt is the feedback content pushed and started on the scheduler's own started stack,
    // with empty params; the second goes over the first.
    EXPECT_EQ(stackEvents, (std::vector<std::string>{"stack 1 made", "stack 1 started",
                                                     "stack 1 pushed " + std::string(kFeedbackModule),
                                                     "stack 1 pushed " + std::string(kFeedbackModule)}));
    EXPECT_EQ(QKRating::contentStack(), Value(stacks[0]));
    for (const auto* content : contentsOf(kFeedbackModule)) {
        EXPECT_EQ(content->madeOn, Value(stacks[0]));
        EXPECT_EQ(content->startedOn, Value(stacks[0]));
        EXPECT_TRUE(deepEqual(content->params, Value(Table::make())));
    }
}

TEST_F(RatingSchedulerTest, ACustomEventHoldsForAListedValueThatIsNeitherAbsentNorFalse) {
    // Replaces the fixture's custom events, so "level" is the single event checked here. Values
    // match by type as well as content: the number 3 holds and the text "3" does not.
    ratingConfig->set("customEvents", Table::make({{"level", Value(Table::list({false, 3, "boss"}))}}));
    struct Case {
        const char* label;
        Value value;
        Reason reason;
    };
    const std::vector<Case> cases = {
        {"false, though listed", Value(false), {}},
        {"a listed number", Value(3), "level"},
        {"an unlisted number", Value(4), {}},
        {"a listed text", Value("boss"), "level"},
        {"the text of a listed number", Value("3"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QKRating::logEvent("level", c.value), c.reason);
    }
}

TEST_F(RatingSchedulerTest, AReportWithoutAValueCounts) {
    ratingConfig->set("customEvents", Table::make({{"games", Value(Table::list({3}))}}));
    // A missing count starts at nothing and goes to 1; the third report reaches the listed 3 and
    // prompts.
    EXPECT_EQ(QKRating::logEvent("games"), Reason{});
    EXPECT_EQ(status("games"), Value(1));
    EXPECT_EQ(QKRating::logEvent("games"), Reason{});
    EXPECT_EQ(QKRating::logEvent("games"), Reason{"games"});
    EXPECT_EQ(status("games"), Value(3));
    EXPECT_EQ(QKRating::logEvent("games", 0), Reason{}) << "a value replaces the count";
    EXPECT_EQ(status("games"), Value(0));
}

TEST_F(RatingSchedulerTest, TheDaysConditionHoldsFromItsDayAndIsReArmedByEachPrompt) {
    setDaysToPrompt(3);
    QKRating::load();
    // Armed on 30 January at noon: the day runs past the month and is normalised only when compared.
    const Value armed = status("kEventDays");
    ASSERT_TRUE(armed.isTable());
    EXPECT_EQ(armed["year"], Value(2026));
    EXPECT_EQ(armed["month"], Value(1));
    EXPECT_EQ(armed["day"], Value(33));
    EXPECT_EQ(armed["hour"], Value(12));
    EXPECT_EQ(armed["min"], Value(0));
    EXPECT_EQ(armed["sec"], Value(0));
    EXPECT_EQ(armed["wday"], Value(6));
    EXPECT_EQ(armed["yday"], Value(30));
    EXPECT_EQ(armed["isdst"], Value(false));

    struct Step {
        const char* label;
        double time;
        Reason reason;
    };
    // The condition holds from the exact second onward. The prompt on 2 February arms it again for
    // 2 + 3 = 5 February, so the reports in between find nothing due, and the prompt on the 5th
    // moves it on to the 8th.
    const std::vector<Step> steps = {
        {"a second before 2 February noon", localTime(2026, 2, 2, 11, 59, 59), {}},
        {"2 February noon", localTime(2026, 2, 2), "kEventDays"},
        {"right after the prompt", localTime(2026, 2, 2, 12, 0, 1), {}},
        {"4 February", localTime(2026, 2, 4), {}},
        {"5 February noon", localTime(2026, 2, 5), "kEventDays"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        setTime(s.time);
        EXPECT_EQ(QKRating::logEvent("anything"), s.reason);
    }
    EXPECT_EQ(feedbackShown(), 2u);
    EXPECT_EQ(status("kEventDays")["month"], Value(2));
    EXPECT_EQ(status("kEventDays")["day"], Value(8));
}

TEST_F(RatingSchedulerTest, AStoredDayInThePastPromptsAtTheNextReportOfALaterRun) {
    setDaysToPrompt(3);
    QKRating::load();
    // Arming alone is not written at once, so the suspend has to come before the restart.
    runtime().dispatchSystemEvent("applicationSuspend");  // the settings store writes its table
    restartRun();
    setTime(localTime(2026, 3, 1));
    EXPECT_EQ(status("kEventDays")["day"], Value(33)) << "the record came back from disk";
    // The value 5 for "wins" is not what prompts: the stored date is, and it names the reason. The
    // next date then counts from the day of this prompt, 1 + 3 = 4 March, not from the old date.
    EXPECT_EQ(QKRating::logEvent("wins", 5), Reason{"kEventDays"});
    EXPECT_EQ(status("kEventDays")["month"], Value(3));
    EXPECT_EQ(status("kEventDays")["day"], Value(4));
}

TEST_F(RatingSchedulerTest, WithoutDaysToPromptTheDaysConditionNeverHolds) {
    setDaysToPrompt(3);
    QKRating::load();
    runtime().dispatchSystemEvent("applicationSuspend");
    // A later build drops the condition: the stored date still prompts once, then is gone.
    ratingConfig->set("daysToPrompt", Value());
    restartRun();
    setTime(localTime(2026, 3, 1));
    EXPECT_EQ(QKRating::logEvent("x"), Reason{"kEventDays"});
    // With no number of days to add, the prompt deletes the date where it would otherwise arm a
    // new one.
    EXPECT_TRUE(status("kEventDays").isNil());
    setTime(localTime(2027, 3, 1));
    EXPECT_EQ(QKRating::logEvent("x"), Reason{});
    // An explicit reset without the setting leaves the date absent and raises no error.
    QKRating::resetDaysEvent();
    EXPECT_TRUE(status("kEventDays").isNil());
}

TEST_F(RatingSchedulerTest, AStoredDateThatIsNoLongerADateNeverHolds) {
    setDaysToPrompt(3);
    QKRating::load();
    // The text replaces the day in the live record. The report is then made a year later, when a
    // valid date would have been due, and must neither prompt nor raise an error.
    status("kEventDays").asTable()->set("day", Value("soon"));
    setTime(localTime(2027, 1, 1));
    EXPECT_EQ(QKRating::logEvent("x"), Reason{});
}

TEST_F(RatingSchedulerTest, TheUsesConditionHoldsOnlyWhileTheCountEqualsItsTarget) {
    setUsesToPrompt(5);
    // Sent before load, so it is missing from the count: one start and three resumes give 4 below,
    // not 5.
    runtime().dispatchSystemEvent("applicationResume");  // before loading: not counted
    QKRating::load();
    runtime().dispatchSystemEvent("applicationStart");
    resumeApp(3);
    EXPECT_EQ(status("kEventUses"), Value(4));
    EXPECT_EQ(QKRating::logEvent("x"), Reason{});
    // The fifth use meets the target. While the count stays at 5, each report prompts again.
    resumeApp();
    EXPECT_EQ(QKRating::logEvent("x"), Reason{"kEventUses"});
    EXPECT_EQ(QKRating::logEvent("x"), Reason{"kEventUses"}) << "the count is not cleared by a prompt";
    resumeApp(2);
    EXPECT_EQ(status("kEventUses"), Value(7));
    // At 7 the target has been passed; the test is for equality, not for "at least".
    EXPECT_EQ(QKRating::checkConditionsAndDisplay(), Reason{});
}

TEST_F(RatingSchedulerTest, TheUsesPassedWithoutAReportNeverPromptAgain) {
    setUsesToPrompt(5);
    QKRating::load();
    // Six uses go by with no report in between, so the moment when the count was 5 is missed for
    // good.
    resumeApp(6);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(QKRating::logEvent("x"), Reason{});
    EXPECT_EQ(feedbackShown(), 0u);
}

TEST_F(RatingSchedulerTest, TheAnswersOnTheInteractionCentreCloseThePromptAndReachTheDiskAtOnce) {
    struct Case {
        const char* signal;
        const char* flag;  // nullptr: not heard
    };
    // Of the accept and refuse triples, the signals listed with a flag close the prompt. A delay
    // is not heard, so the player can be asked again.
    const std::vector<Case> cases = {
        {"acceptedRating", QKRating::kApplicationRated},
        {"refusedRating", QKRating::kRatingCanceled},
        {"acceptedMail", QKRating::kRatingCanceled},
        {"refusedMail", QKRating::kRatingCanceled},
        {"refusedFeedback", QKRating::kRatingCanceled},
        {"delayedRating", nullptr},
        {"cancelFeedback", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        restartRun();
        // The answer of the previous case has reached the disk and survives the restart, so the
        // prompt has to be reopened here.
        QKRating::reset();
        // Loaded before the signal is sent, so that the scheduler is there to hear it.
        QKRating::load();
        QKInteractionManager::notificationCenter()->notify(Value(c.signal), {Value(true)});
        EXPECT_EQ(QKRating::logEvent("wins", 0).has_value(), c.flag == nullptr);
        if (!c.flag) continue;
        // No suspend comes before this restart: the answer has to be on disk as soon as the signal
        // has been handled.
        EXPECT_EQ(statusOnDiskAfterRestart(c.flag), Value(true));
        EXPECT_EQ(status(QKRating::kRatingVersion), Value(5));
        EXPECT_EQ(QKRating::logEvent("wins", 0), Reason{}) << "still closed in the next run";
    }
}

TEST_F(RatingSchedulerTest, ABuildWithAHigherVersionCodeReopensThePrompt) {
    // Leaves a count behind, which the reopening further down has to erase.
    QKRating::logEvent("wins", 2);
    // Cancelling also records the build's version code, which later runs are compared with.
    QKRating::cancelRate();
    EXPECT_EQ(QKRating::logEvent("wins", 0), Reason{});

    struct Run {
        const char* label;
        const char* buildSettings;
        bool reopened;
    };
    // The runs build on one another, because the record on disk is carried along. Text is compared
    // by its numeric value, so "6" is higher than 5, yet it is stored as the text it was.
    const std::vector<Run> runs = {
        {"same version code", R"({"versionCode": 5})", false},
        {"lower version code", R"({"versionCode": 4})", false},
        {"higher version code as text", R"({"versionCode": "6"})", true},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.label);
        writeBuildSettings(r.buildSettings);
        restartRun();
        QKRating::load();
        // Reopening sets the flag to false and does not remove it.
        EXPECT_EQ(status(QKRating::kRatingCanceled), Value(!r.reopened));
        if (!r.reopened) continue;
        EXPECT_EQ(status(QKRating::kApplicationRated), Value(false));
        EXPECT_EQ(status(QKRating::kRatingVersion), Value("6"));
        EXPECT_TRUE(status("wins").isNil()) << "the custom events are forgotten";
        EXPECT_EQ(QKRating::logEvent("wins", 0), Reason{"wins"});
    }
}

TEST_F(RatingSchedulerTest, AStateThatNeverRecordedAVersionDoesNotReset) {
    // A report on its own records no version; closing the prompt does that.
    QKRating::logEvent("wins", 2);
    runtime().dispatchSystemEvent("applicationSuspend");
    writeBuildSettings(R"({"versionCode": 9})");
    restartRun();
    QKRating::load();
    // With no version to compare, even build 9 does not count as newer, and the stored count is
    // kept.
    EXPECT_EQ(status("wins"), Value(2));
    EXPECT_TRUE(status(QKRating::kRatingVersion).isNil());
}

TEST_F(RatingSchedulerTest, BuildsWithoutAVersionCodeRecordVersionZero) {
    struct Case {
        const char* label;
        const char* buildSettings;
    };
    // A missing file, a missing field and a text that is no number end the same way, with the text
    // "0" as the recorded version.
    for (const Case& c : {Case{"no build settings", ""}, Case{"no version code", R"({"appName": "Corvenna"})"},
                          Case{"a version code that is no number", R"({"versionCode": "beta"})"}}) {
        SCOPED_TRACE(c.label);
        writeBuildSettings(c.buildSettings);
        restartRun();
        QKRating::cancelRate();
        EXPECT_EQ(status(QKRating::kRatingVersion), Value("0"));
    }
}

TEST_F(RatingSchedulerTest, RateMarksRatedOnlyWhenTheStorePageOpened) {
    recordRatingSignals();
    storePopupShows = false;
    QKRating::rate();
    EXPECT_FALSE(QKRating::didRate().truthy()) << "a failed store popup is no rating";
    // Shows that the popup really was tried, so the missing mark comes from its failure.
    EXPECT_EQ(popups.size(), 1u);
    storePopupShows = true;
    QKRating::rate();
    EXPECT_EQ(QKRating::didRate(), Value(true));
    // Rating through the scheduler sets the mark directly and sends none of the signals.
    EXPECT_TRUE(signals.empty());
    // The mark is written at once, with no suspend before the restart.
    EXPECT_EQ(statusOnDiskAfterRestart(QKRating::kApplicationRated), Value(true));
}

TEST_F(RatingSchedulerTest, AFailedRateAndNotifyLeavesThePromptOpen) {
    QKRating::load();
    storePopupShows = false;
    // A failed attempt sends no accept signal, so the scheduler has nothing to react to and the
    // next listed report still prompts.
    EXPECT_FALSE(QKRate::rateAndNotify());
    EXPECT_EQ(QKRating::logEvent("wins", 0), Reason{"wins"});
    storePopupShows = true;
    // This time acceptedRating is sent, and the scheduler hears it and closes the prompt.
    EXPECT_TRUE(QKRate::rateAndNotify());
    EXPECT_EQ(QKRating::logEvent("wins", 0), Reason{});
}

TEST_F(RatingSchedulerTest, ResetReopensAndForgetsTheCounts) {
    setUsesToPrompt(10);
    setDaysToPrompt(3);
    QKRating::load();
    resumeApp(2);
    QKRating::logEvent("wins", 1);
    // "other" is not among the configured events, so reset will keep its value.
    QKRating::logEvent("other", 7);
    QKInteractionManager::notificationCenter()->notify(Value("acceptedRating"), {Value(true)});
    // Moving the clock tells the newly armed day, 10 + 3 = 13, from the old one, which was 33.
    setTime(localTime(2026, 2, 10));
    QKRating::reset();
    EXPECT_EQ(status(QKRating::kApplicationRated), Value(false));
    EXPECT_EQ(status(QKRating::kRatingCanceled), Value(false));
    EXPECT_TRUE(status("kEventUses").isNil());
    EXPECT_TRUE(status("wins").isNil());
    EXPECT_EQ(status("other"), Value(7)) << "only the configured events are forgotten";
    EXPECT_EQ(status("kEventDays")["day"], Value(13));

    QKRating::resetEvent("other");
    // Resetting an event that was never reported is allowed and changes nothing.
    QKRating::resetEvent("absent");
    EXPECT_TRUE(status("other").isNil());
    // The prompt is open again after the earlier acceptance. The days and uses conditions are not
    // met here, so the reason is the event itself.
    EXPECT_EQ(QKRating::logEvent("wins", 0), Reason{"wins"});
}

TEST_F(RatingSchedulerTest, ConfigurationErrorsStopTheOperationThatReadsThem) {
    struct Case {
        const char* label;
        std::function<void()> setUp;
        std::string message;
    };
    // Each message names the operation that read the bad setting and the type it found. Numbers
    // given as text are refused, not converted.
    const std::vector<Case> cases = {
        {"no configuration", [this] { defineModule("QKConfig.QKRatingConfig", Value()); },
         "ERROR : QKRating - QKRatingConfig not found!"},
        {"days as text", [this] { setDaysToPrompt("3"); },
         "ERROR : QKRating : resetDaysEvent - number expected on QKRatingConfig.daysToPrompt ( got string)!"},
        {"uses as text", [this] { setUsesToPrompt("5"); },
         "ERROR : QKRating : checkConditionsAndDisplay - number expected on QKRatingConfig.usesToPrompt ( got "
         "string)!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The setting is broken before the restart, so that the new run meets it at its first
        // report.
        c.setUp();
        restartRun();
        try {
            QKRating::logEvent("x");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // Puts the module and both settings back, so that each case starts with a single error in
        // place.
        defineModule("QKConfig.QKRatingConfig", Value(ratingConfig));
        ratingConfig->set("daysToPrompt", Value());
        ratingConfig->set("usesToPrompt", Value());
    }
}

TEST_F(RatingSchedulerTest, TheModuleServesItsFunctionsAndFields) {
    // Registers the module for the length of this test, so that it can be required by name.
    QKRequire::ScopedModule registered("qklibrary.QKRating", [](const std::string&) { return QKRating::makeModule(); });
    const Value module = QKRequire::globalRequire("qklibrary.QKRating");
    EXPECT_EQ(module["initialized"], Value(true));
    // Requiring the module is enough to have the stack made; at() raises an error if there is
    // none.
    EXPECT_EQ(module["contentStack"], Value(stacks.at(0)));
    // No prompt gives an empty result list, while a prompt gives the reason as its first value.
    EXPECT_TRUE(module["logEvent"].asFunction()({Value("wins"), Value(1)}).empty());
    EXPECT_EQ(arg(module["logEvent"].asFunction()({Value("wins"), Value(0)}), 0), Value("wins"));
    module["cancelRate"].asFunction()({});
    // didRate returns one value even when that value is nil, so the list is not empty although
    // nothing was rated. Cancelling does not count as rating.
    EXPECT_FALSE(module["didRate"].asFunction()({}).empty());
    EXPECT_EQ(arg(module["didRate"].asFunction()({}), 0), Value());
    EXPECT_EQ(status(QKRating::kRatingCanceled), Value(true));
}

}  // namespace
}  // namespace qk
