/*
 * Checks which content the feedback dispatcher puts on the stack and which style sheet that
 * content gets. A case writes the remote QKFeedbackConfig first, then pushes the dispatcher by
 * module path; the content handed back is the screening or the rating itself, told apart by a
 * cast. Custom sheets differ from the defaults by one mark, a title size of 30.
 * FeedbackDefaultsTest covers what an empty parameter table is filled up with and what the default
 * stars do.
 */
#include "qklibrary/QKContents/QKContentFeedback/QKContentFeedback.hpp"

#include <gtest/gtest.h>

#include "FeedbackTestSupport.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKContents/QKContentRating/QKContentRating.hpp"
#include "qklibrary/QKContents/QKContentScreening/QKContentScreening.hpp"
#include "qklibrary/QKI18n.hpp"

namespace qk {
namespace {

using testing_support::FeedbackTest;

// The dispatcher in a run whose remote "QKFeedbackConfig" is the parameter (nil: no table).
struct Dispatch {
    const char* label;
    // A Value and not a string, so that a case can pass a number and cover a name of the wrong
    // type.
    Value targetContent;
    // Nil and false both keep the custom sheet; only a truthy value drops it.
    Value disableCustomStylesheet;
    const char* shows;  // "screening" or "rating"
    // Checked both ways: the warning must be in the log when true and absent when false.
    bool warns;
};

// Cases print as their labels.
void PrintTo(const Dispatch& c, std::ostream* os) { *os << c.label; }

class DispatcherTest : public FeedbackTest, public ::testing::WithParamInterface<Dispatch> {
protected:
    DisplayObjectPtr dispatch(const QKContentStackPtr& stack, const TablePtr& params) {
        const DisplayObjectPtr content =
            stack->pushContentAndStart(Value(std::string(kLib) + QKContentFeedback::kModulePath), {Value(params)});
        run(600);
        return content;
    }
    // A style sheet that differs from the defaults in its title sizes.
    static TablePtr bigTitles(TablePtr sheet) {
        // Changes the table it was given and returns that same table, so the call can wrap the
        // expression that makes the sheet.
        sheet->get("text").asTable()->get("Title").asTable()->set("size", 30);
        return sheet;
    }
    static double titleSize(const DisplayObjectPtr& text) {
        auto t = std::dynamic_pointer_cast<TextObject>(text);
        // -1 equals none of the expected sizes 30, 12 and 14, so a text that is null or of another
        // kind fails the comparison instead of crashing.
        return t ? t->fontSize() : -1;
    }
};

TEST_P(DispatcherTest, ShowsTheTargetWithTheStyleSheetItCalls) {
    const Dispatch& c = GetParam();
    // Only the case with both values nil leaves the remote table out. With one of them set, as in
    // TheRating, the table exists and the other value is nil.
    if (!c.targetContent.isNil() || !c.disableCustomStylesheet.isNil()) {
        remote->set("QKFeedbackConfig", Table::make({{"targetContent", c.targetContent},
                                                     {"disableCustomStylesheet", c.disableCustomStylesheet}}));
    }
    // The caller's own style sheet, and a rating style sheet in the stars' rating action.
    const TablePtr ownSheet = bigTitles(QKContentFeedback::stylesheet());
    const TablePtr ratingSheet = bigTitles(QKContentRating::stylesheet());
    const TablePtr stars = QKContentFeedback::defaultData()->get("stars").asTable();
    // The star's action is replaced as a whole, so its params hold nothing but the sheet, and the
    // dispatcher has to find it in there when the target is the rating.
    stars->get(4).asTable()->set("action", Table::make({{"config", std::string(kLib) + QKContentFeedback::kRatingPath},
                                                        {"params", Table::make({{"stylesheet", ratingSheet}})}}));
    // The extra key is looked up again on the screening, to show that parameters beyond stylesheet
    // and stars get through.
    const TablePtr params = Table::make({{"stylesheet", ownSheet}, {"stars", stars}, {"extra", "kept"}});
    auto stack = startedStack();
    const DisplayObjectPtr content = dispatch(stack, params);
    ASSERT_TRUE(content);
    EXPECT_EQ(stack->peekContent(), content) << "the stack holds and starts what the target made";
    // A nil flag is not truthy, so NoRemoteTable and TheRating expect the custom 30, while a flag
    // of true expects the default: 12 for the screening's title, 14 for the rating's message.
    const bool custom = !c.disableCustomStylesheet.truthy();
    if (std::string(c.shows) == "screening") {
        auto screening = std::dynamic_pointer_cast<QKContentScreening>(content);
        ASSERT_TRUE(screening);
        EXPECT_TRUE(screening->active());
        EXPECT_EQ(screening->params()->get("extra"), Value("kept"));
        EXPECT_EQ(titleSize(screening->titleText()), custom ? 30 : 12);
    } else {
        auto rating = std::dynamic_pointer_cast<QKContentRating>(content);
        ASSERT_TRUE(rating);
        EXPECT_TRUE(rating->active());
        EXPECT_EQ(titleSize(rating->messageText()), custom ? 30 : 14)
            << "the rating takes the stars' rating style sheet, never the screening's own";
    }
    EXPECT_EQ(params->get("stylesheet"), Value(ownSheet)) << "the caller's params stay as they were";
    EXPECT_EQ(log.contains("WARNING : QKContentFeedback"), c.warns);
}

// An unknown string, or the dispatcher's own name, falls back to the screening with a warning; the
// number 3 falls back without one. Labels become part of the test names, so they must differ and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Targets, DispatcherTest,
    ::testing::Values(
        Dispatch{"NoRemoteTable", Value(), Value(), "screening", false},
        Dispatch{"TheScreening", Value("QKContentScreening"), Value(false), "screening", false},
        Dispatch{"TheScreeningWithoutTheCustomSheet", Value("QKContentScreening"), Value(true), "screening", false},
        Dispatch{"TheRating", Value("QKContentRating"), Value(), "rating", false},
        Dispatch{"TheRatingWithoutTheCustomSheet", Value("QKContentRating"), Value(true), "rating", false},
        Dispatch{"TheDispatcherItself", Value("QKContentFeedback"), Value(), "screening", true},
        Dispatch{"NoKnownContent", Value("QKContentQuiz"), Value(), "screening", true},
        Dispatch{"ANameOfTheWrongType", Value(3), Value(), "screening", false}),
    [](const ::testing::TestParamInfo<Dispatch>& info) { return std::string(info.param.label); });

class FeedbackDefaultsTest : public FeedbackTest {};

// With neither stars nor a sheet passed, the rating's parameters still come out complete: the
// sheet is named by its module path and not given as a table, and rateAlert is the fixture's
// ratingConfig.
TEST_F(FeedbackDefaultsTest, TheSchedulersEmptyParamsShowTheRatingWithItsDefaultStyleSheet) {
    remote->set("QKFeedbackConfig", Table::make({{"targetContent", "QKContentRating"}}));
    auto stack = startedStack();
    auto rating = std::dynamic_pointer_cast<QKContentRating>(
        stack->pushContentAndStart(Value(std::string(kLib) + QKContentFeedback::kModulePath), {Value(Table::make())}));
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating->params()->get("stylesheet"), Value(std::string(kLib) + QKContentRating::kStylesheetPath));
    EXPECT_EQ(rating->params()->get("rateAlert"), Value(ratingConfig));
}

TEST_F(FeedbackDefaultsTest, TheDefaultStarsThankLowVotesAndRateHighOnes) {
    const TablePtr data = QKContentFeedback::defaultData();
    EXPECT_EQ(data->get("title"), Value("QKFeedback Default Title"));
    const Values stars = data->get("stars").asTable()->listValues();
    ASSERT_EQ(stars.size(), 5u);
    for (std::size_t i = 0; i < stars.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(stars[i]["label"], Value("QKFeedback Star" + std::to_string(i + 1) + " Label"));
        const Value action = stars[i]["action"];
        // i counts from 0 and the labels from 1, so i 0 to 2 are stars 1 to 3, and i 3 and 4 are
        // stars 4 and 5.
        if (i < 3) {
            EXPECT_EQ(action["config"], Value(std::string(kLib) + "QKFeedbackDialogue"));
            // A missing message becomes an empty string, which then fails the search for the app's
            // name. The second search looks for a placeholder that was left unfilled.
            const std::string message = action["params"]["message"].stringOr("");
            EXPECT_NE(message.find("Corvenna"), std::string::npos) << "localised with the app's name: " << message;
            EXPECT_EQ(message.find("%{"), std::string::npos) << message;
        } else {
            EXPECT_EQ(action["config"], Value(std::string(kLib) + QKContentFeedback::kRatingPath));
            EXPECT_EQ(action["params"]["rateAlert"], Value(ratingConfig));
            EXPECT_EQ(action["passContentStack"], Value(true));
        }
    }
    // The screening's own defaults name the module's actions instead.
    const TablePtr own = QKRequire::globalRequire(std::string(kLib) + QKContentScreening::kDefaultDataPath).asTable();
    const Values ownStars = own->get("stars").asTable()->listValues();
    // One star from each end is enough to tell the two actions apart: the first thanks, the fifth
    // rates.
    EXPECT_EQ(ownStars[0]["action"], Value(QKContentScreening::thankAction()));
    EXPECT_EQ(ownStars[4]["action"], Value(QKContentScreening::rateAction()));
}

}  // namespace
}  // namespace qk
