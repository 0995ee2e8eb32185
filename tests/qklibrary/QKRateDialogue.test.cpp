/*
 * Checks that the rating dialogue is pushed on a content stack, or that an error alert may appear
 * in its place when the device cannot rate. A caller may hand in a stack; otherwise the dialogue
 * makes one, starts it and keeps it for later calls. The fixture logs what happens to stacks in
 * stackEvents and keeps the contents made, so the order of steps can be compared exactly.
 */
#include "qklibrary/QKRateDialogue.hpp"

#include <gtest/gtest.h>

#include "RatingTestSupport.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {
namespace {

using testing_support::RatingTest;

class RateDialogueTest : public RatingTest {};

TEST_F(RateDialogueTest, WithoutAStackTheDialogueReusesOneStackOfItsOwn) {
    auto rateAlert = Table::make({{"title", "rate_title"}});
    auto stylesheet = Table::make({{"box", "box_rating"}});
    const Value module = QKRateDialogue::makeModule();
    // The second round shows the reuse: the stack is made and started once, and the content is
    // pushed twice.
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE(call);
        const Values answer = module["new"].asFunction()(
            {Value(Table::make({{"rateAlert", Value(rateAlert)}, {"stylesheet", Value(stylesheet)}, {"other", 1}}))});
        EXPECT_EQ(arg(answer, 0), Value(true));
    }
    EXPECT_EQ(stackEvents, (std::vector<std::string>{"stack 1 made", "stack 1 started",
                                                     "stack 1 pushed " + std::string(kRatingModule),
                                                     "stack 1 pushed " + std::string(kRatingModule)}));
    const auto rating = contentsOf(kRatingModule);
    ASSERT_EQ(rating.size(), 2u);
    for (const auto* content : rating) {
        EXPECT_EQ(content->madeOn, Value(stacks[0]));
        EXPECT_EQ(content->startedOn, Value(stacks[0]));
        // Of the caller's parameters, rateAlert and stylesheet are passed on to the content; the
        // unrelated "other" is dropped.
        EXPECT_TRUE(deepEqual(
            content->params, Value(Table::make({{"rateAlert", Value(rateAlert)}, {"stylesheet", Value(stylesheet)}}))));
    }
    EXPECT_EQ(QKRateDialogue::contentStack(), Value(stacks[0]));
    // The module table was made before any stack existed and still gives the new one, so the field
    // is looked up when it is read.
    EXPECT_EQ(module["contentStack"], Value(stacks[0]));
}

TEST_F(RateDialogueTest, AGivenStackTakesTheRatingContent) {
    const TablePtr given = makeStack();
    EXPECT_TRUE(QKRateDialogue::new_(Value(Table::make({{"contentStack", Value(given)}}))));
    // A given stack is pushed to but not started: starting it is left to the caller.
    EXPECT_EQ(stackEvents, (std::vector<std::string>{"stack 1 made", "stack 1 pushed " + std::string(kRatingModule)}));
    ASSERT_EQ(contentsOf(kRatingModule).size(), 1u);
    EXPECT_EQ(contentsOf(kRatingModule)[0]->startedOn, Value(given));
    // The caller's stack is not kept as the dialogue's own, so a later call without a stack does
    // not pick it up.
    EXPECT_TRUE(QKRateDialogue::contentStack().isNil());
}

TEST_F(RateDialogueTest, ADeviceThatCannotRateShowsTheErrorAlertWhenOneIsGiven) {
    kernel::ScopedDebug release(false);
    canShowRatePopup = false;
    struct Case {
        const char* label;
        Value errorAlert;
        bool alert;
        std::vector<std::string> buttons;
    };
    // An alert needs an errorAlert table. Its button text is "Close" unless the table names its
    // own.
    const std::vector<Case> cases = {
        {"no error alert", Value(), false, {}},
        {"default button",
         Value(Table::make({{"title", "rate_error_title"}, {"message", "rate_error_message"}})),
         true,
         {"Close"}},
        {"own button",
         Value(Table::make({{"title", "rate_error_title"}, {"message", "rate_error_message"}, {"button", "ok_key"}})),
         true,
         {"ok_key"}},
    };
    Alerts& alerts = engine().native().alerts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto params = Table::make();
        params->set("errorAlert", c.errorAlert);
        EXPECT_FALSE(QKRateDialogue::new_(Value(params)));
        // The count is exact because the previous case answered its alert, which took it off the
        // open list.
        ASSERT_EQ(alerts.openAlerts().size(), c.alert ? 1u : 0u);
        if (!c.alert) continue;
        AlertPtr alert = alerts.top();
        EXPECT_EQ(alert->title(), "rate_error_title");  // no string tables: the key is its own text
        EXPECT_EQ(alert->message(), "rate_error_message");
        EXPECT_EQ(alert->buttons(), c.buttons);
        // Answering with button 1, the alert's single button, closes it before the next case.
        EXPECT_TRUE(alerts.answer(alert, 1));
    }
    // The refusal comes before any stack is made or content is created.
    EXPECT_TRUE(stackEvents.empty());
    EXPECT_TRUE(contents.empty());
}

}  // namespace
}  // namespace qk
