/*
 * Checks the star screening from the first touch to the follow-up that its vote leads to. Choosing
 * a star enables the confirm button, and confirming sends signals and an event at once, while the
 * star's action waits until the screening has closed. With the default stars, votes of one to
 * three end in a thank-you alert and four or five in the rating content on the same stack. Further
 * groups replace the stars through the remote table, feed it malformed entries, and stop the
 * screening from outside. Remote settings must be set before the show that reads them.
 */
#include "qklibrary/QKContents/QKContentScreening/QKContentScreening.hpp"

#include <gtest/gtest.h>

#include "../SnapshotSupport.hpp"
#include "FeedbackTestSupport.hpp"
#include "qklibrary/QKContents/QKContentFeedback/QKContentFeedback.hpp"
#include "qklibrary/QKContents/QKContentRating/QKContentRating.hpp"
#include "qklibrary/QKContents/QKContentScreening/QKContentScreeningLib.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKRating.hpp"
#include "qklibrary/QKStateButton.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk {
namespace {

using testing_support::FeedbackTest;

// Supplies the show helper and readers for stars, texts and alerts that the plain and the remote
// star tests share.
class ScreeningTest : public FeedbackTest {
protected:
    // The default of 600 ms passes the scaling in, after which the stars take touches. Shorter
    // times leave the stack locked.
    std::shared_ptr<QKContentScreening> show(const QKContentStackPtr& stack, const TablePtr& params = nullptr,
                                             double ms = 600) {
        auto content = std::dynamic_pointer_cast<QKContentScreening>(stack->pushContentAndStart(
            Value(std::string(kLib) + QKContentScreening::kModulePath), {params ? Value(params) : Value()}));
        run(ms);
        return content;
    }
    // One flag per star from left to right, true where the star is lit.
    static std::vector<bool> starStates(const QKContentScreening& s) {
        std::vector<bool> on;
        for (const auto& star : s.stars()) on.push_back(star->imageState().truthy());
        return on;
    }
    static std::string text(const DisplayObjectPtr& o) { return o->getProperty("text").stringOr("?"); }
    // Expected wording comes from the same text lookup, so the tests don't depend on literal
    // translations.
    static std::string t(const char* key) { return QKI18n::text(key); }
    // Also stores the alert in the fixture, so later lines can still use it after it has been
    // answered and is no longer on top.
    const AlertPtr& topAlert() { return alert = Native::current()->alerts().top(); }
    AlertPtr alert;
};

// Covers all five votes because the action changes between three and four stars.
TEST_F(ScreeningTest, EachVoteSendsItsSignalsAndEventThenRunsItsStar) {
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        signals.clear();
        events.clear();
        log.clear();
        auto stack = startedStack();
        auto screening = show(stack);
        ASSERT_TRUE(screening);
        EXPECT_EQ(signals, kDisplayed);
        EXPECT_EQ(screening->confirmButton()->currentState(), Value(false)) << "no star chosen yet";
        EXPECT_EQ(text(screening->starText()), "");
        tap(screening->stars()[static_cast<std::size_t>(n - 1)]);
        // Choosing a star lights it and those before it: for n = 3 the flags are true, true, true,
        // false, false.
        std::vector<bool> expected(5, false);
        for (int i = 0; i < n; ++i) expected[static_cast<std::size_t>(i)] = true;
        EXPECT_EQ(starStates(*screening), expected);
        EXPECT_EQ(text(screening->starText()), t(("QKFeedback Star" + std::to_string(n) + " Label").c_str()));
        // Asserted, not just expected, since a disabled button would ignore the tap and make the
        // checks below fail for a misleading reason.
        ASSERT_EQ(screening->confirmButton()->currentState(), Value(true));
        tap(screening->confirmButton());
        EXPECT_EQ(signals, joined(kDisplayed, kAccepted)) << "the vote counts as an answer at once";
        EXPECT_EQ(events, std::vector<std::string>{"qk_feedback_vote " + std::to_string(n) + " review"});
        EXPECT_TRUE(log.contains("Sending event hit - QK-General Feedback Confirm " + std::to_string(n)));
        EXPECT_EQ(Native::current()->alerts().top(), nullptr) << "the follow-up waits for the screening to close";
        // Lets the closing finish; only then does the chosen star's action run.
        run(600);
        if (n <= 3) {
            EXPECT_TRUE(stack->isEmpty());
            ASSERT_TRUE(topAlert());
            EXPECT_EQ(alert->title(), t("QKFeedback Default Thanks Dialogue Title"));
            EXPECT_NE(alert->message().find("Corvenna"), std::string::npos) << alert->message();
            EXPECT_EQ(alert->buttons(), std::vector<std::string>{t("QKFeedback Default Thanks Dialogue Confirm")});
            // Drops the signals of the vote, so that the list then holds only what closing the
            // alert sends. One star dismisses the alert, two and three answer it with its button.
            signals.clear();
            // The thank-you of the defaults declines with "refusedFeedback" alone, dismissed or answered.
            if (n == 1) EXPECT_TRUE(Native::current()->alerts().cancel(alert));
            else EXPECT_TRUE(Native::current()->alerts().answer(alert, 1));
            EXPECT_EQ(signals, std::vector<std::string>{"refusedFeedback"});
        } else {
            ASSERT_EQ(stack->getAmountContents(), 1) << "the rating content takes the screening's place";
            auto rating = std::dynamic_pointer_cast<QKContentRating>(stack->peekContent());
            ASSERT_TRUE(rating);
            EXPECT_TRUE(rating->active());
            // The default rating action hands the game's rating texts on as params.
            EXPECT_EQ(rating->params()->get("rateAlert"), Value(ratingConfig));
            // The display signal comes twice, once from the screening and once from the rating
            // that follows it.
            EXPECT_EQ(signals, joined(joined(kDisplayed, kAccepted), kDisplayed));
            // Takes the rating away before the next vote starts with a stack of its own.
            stack->popAllContents();
        }
    }
}

// One touch is begun and then moved without lifting; the selection has to follow in both
// directions, not only upwards.
TEST_F(ScreeningTest, AFingerDraggedAcrossTheStarsChoosesTheOneUnderItAtEveryMove) {
    auto screening = show(startedStack());
    const auto& stars = screening->stars();
    touch("began", centreOf(stars[0]));
    EXPECT_EQ(screening->selectedIndex(), 1);
    const struct {
        // Zero-based, while selectedIndex counts from one: the moves to 2, 4, 1 and 3 give the
        // selections 3, 5, 2 and 4.
        std::size_t star;
        const char* phase;
    } moves[] = {{2, "moved"}, {4, "moved"}, {1, "moved"}, {3, "ended"}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.star);
        touch(m.phase, centreOf(stars[m.star]));
        EXPECT_EQ(screening->selectedIndex(), static_cast<int>(m.star) + 1);
        EXPECT_EQ(text(screening->starText()), t(("QKFeedback Star" + std::to_string(m.star + 1) + " Label").c_str()));
    }
    // The touch ended on the fourth star, so the fifth, lit earlier in the drag, must be dark
    // again.
    EXPECT_EQ(starStates(*screening), (std::vector<bool>{true, true, true, true, false}));
}

// Three ways of putting off the answer must have the same result. Unlike the rating, the screening
// accepts the back key while its box is still scaling in.
TEST_F(ScreeningTest, LaterAndTheBackKeyDelayTheAnswerAlsoDuringTheShow) {
    struct Case {
        const char* label;
        // Milliseconds between the push and the action; 100 lands inside the scaling in.
        double shownFor;
        // True taps the later button, false presses the back key.
        bool button;
    };
    const Case cases[] = {
        {"the later button", 600, true},
        {"the back key once shown", 600, false},
        {"the back key while the box scales in", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        signals.clear();
        events.clear();
        log.clear();
        int below = 0;
        const Function under([&below](const Values&) -> Values {
            ++below;
            return {true};
        });
        // Placed under the screening's listener, so the counter shows whether a key press got past
        // the screening.
        QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(under);
        auto stack = startedStack();
        auto screening = show(stack, nullptr, c.shownFor);
        if (c.button) tap(screening->laterButton());
        else EXPECT_TRUE(backKey());
        EXPECT_EQ(below, 0);
        EXPECT_EQ(signals, joined(kDisplayed, kDelayed));
        // Putting off the answer is also reported as a vote event, with "cancel" where a vote
        // would have its star count.
        EXPECT_EQ(events, std::vector<std::string>{"qk_feedback_vote cancel"});
        EXPECT_TRUE(log.contains("Sending event hit - QK-General Feedback Later"));
        EXPECT_FALSE(screening->active());
        run(600);
        EXPECT_TRUE(stack->isEmpty());
        // No follow-up appears even after closing, as no star was confirmed.
        EXPECT_FALSE(Native::current()->alerts().top());
        backKey();
        EXPECT_EQ(below, 1) << "gone, the back key reaches the listener below";
        // Removed in every round, because the listener refers to a counter that ends with the
        // round.
        QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(under);
    }
}

TEST_F(ScreeningTest, TheVoteWaitsForAStarAndTheStarsWaitForTheShow) {
    auto stack = startedStack();
    auto screening = show(stack, nullptr, 100);
    tap(screening->stars()[2]);
    EXPECT_EQ(screening->selectedIndex(), 0) << "the stack's lock takes touches until the box has scaled in";
    // Together with the 100 ms above this reaches 600 ms, so from here a tap is held back only by
    // the button's own disabled state.
    run(500);
    tap(screening->confirmButton());
    EXPECT_EQ(stack->peekContent(), screening) << "the disabled vote does nothing";
    // The display signal is the only one: neither the early star nor the disabled vote has sent
    // anything.
    EXPECT_EQ(signals, kDisplayed);
    // The inner handler checks the message and throws again, so the outer check still sees the
    // error. A call that doesn't throw fails the outer check.
    EXPECT_THROW(
        {
            try {
                QKContentScreeningLib::rateButtonEvent(Value());
            } catch (const Error& e) {
                EXPECT_STREQ(e.what(), "QKContentScreeningLib :: Missing amountStars in rateButtonEvent");
                throw;
            }
        },
        Error);
}

TEST_F(ScreeningTest, StartAndStopGoOutOnTheHubAndAStopFromOutsideOnlyDeactivates) {
    std::vector<std::string> phases;
    TablePtr observer = Table::make();
    // Builds one listener per phase name, which records that name when called; the order of the
    // list is then the order of the calls.
    auto heard = [&phases](const char* phase) {
        return Function::fromVoid([&phases, phase](const Values&) { phases.push_back(phase); });
    };
    // The hub holds its listeners weakly: the definition keeps them.
    const TablePtr definition = Table::make(
        {{"QKContents",
          Table::make({{"QKScreening", Table::make({{"start", heard("start")}, {"stop", heard("stop")}})}})}});
    const Subscription hub = QKNotification::shared()->subscribe(Value(definition), Value(observer));
    auto stack = startedStack();
    auto screening = show(stack);
    // Start is announced by the push itself and heard once, with no stop before the contents are
    // popped.
    EXPECT_EQ(phases, std::vector<std::string>{"start"});
    stack->popAllContents();
    EXPECT_EQ(phases, (std::vector<std::string>{"start", "stop"}));
    EXPECT_FALSE(screening->active());
    signals.clear();
    // The press is still reported as handled, so the check that matters is the next one: it sends
    // no signal.
    EXPECT_TRUE(backKey());
    EXPECT_TRUE(signals.empty()) << "its back key went with it";
}

TEST_F(ScreeningTest, StoppedFromOutsideWhileScalingInItLeavesTheStackUnlocked) {
    auto stack = startedStack();
    auto screening = show(stack, nullptr, 100);
    // Confirms that the stack is locked before the interruption; the final check means something
    // only if there was a lock to release.
    ASSERT_TRUE(QKTouchLocker::touchLock(stack));
    stack->popAllContents();
    run(600);
    EXPECT_FALSE(screening->active());
    EXPECT_FALSE(QKTouchLocker::touchLock(stack)) << "the stack takes touches again";
}

// Follows the whole path without a stack made by the test: the prompt creates its screening, a
// five-star vote leads to the rating, and later closes that.
TEST_F(ScreeningTest, TheSchedulersPromptLeadsFromAHighVoteToTheRatingOnItsOwnStack) {
    QKRating::displayFeedbackAlert();
    const auto stack = QKRating::contentStack().as<QKContentStack>();
    ASSERT_TRUE(stack);
    auto screening = std::dynamic_pointer_cast<QKContentScreening>(stack->peekContent());
    ASSERT_TRUE(screening) << "the dispatcher's default target";
    run(600);
    tap(screening->stars()[4]);
    tap(screening->confirmButton());
    // Checked before time runs on, so the mark comes from the confirmation itself and not from the
    // rating that follows.
    EXPECT_EQ(QKRating::didRate(), Value(true)) << "the vote has marked the app rated";
    run(600);
    auto rating = std::dynamic_pointer_cast<QKContentRating>(stack->peekContent());
    ASSERT_TRUE(rating);
    // The screening has gone and the rating is alone; the two are never left stacked on each
    // other.
    EXPECT_EQ(stack->getAmountContents(), 1);
    run(600);
    tap(rating->button(QKContentRating::kLaterButton));
    run(600);
    // Closing the rating doesn't bring the screening back.
    EXPECT_TRUE(stack->isEmpty());
}

// Adds base stars that differ from the defaults, so a test can tell whether a label or an action
// came from the params or from the remote table.
class RemoteScreeningTest : public ScreeningTest {
protected:
    // Base stars whose rating action carries a style sheet of its own.
    TablePtr ratingSheet = QKContentRating::stylesheet();
    // Three stars with two kinds of action: a plain function for the first, and for the others one
    // shared record that names a content module, its params and the wish to get the stack.
    TablePtr baseStars() {
        auto rate = Table::make({{"config", std::string(kLib) + QKContentRating::kModulePath},
                                 {"params", Table::make({{"stylesheet", ratingSheet}})},
                                 {"passContentStack", true}});
        return Table::list(
            {Value(Table::make({{"label", "Base one"}, {"action", Function::fromVoid([](const Values&) {})}})),
             Value(Table::make({{"label", "Base two"}, {"action", rate}})),
             Value(Table::make({{"label", "Base three"}, {"action", rate}}))});
    }
    // Takes a zero-based star, confirms it and waits for the closing, so on return the star's
    // action has already run.
    void vote(const std::shared_ptr<QKContentScreening>& screening, std::size_t star) {
        tap(screening->stars()[star]);
        tap(screening->confirmButton());
        run(600);
    }
};

// Entry by entry, remote stars are laid over the base stars: a missing label or action is filled
// from the star at the same position, and an entry that stays incomplete is dropped.
TEST_F(RemoteScreeningTest, RemoteStarsReplaceTheStarsAndNameTheModulesActions) {
    remote->set(
        "QKContentScreeningConfig",
        Table::make({{"message", "Remote title"},
                     {"starsConfig", Table::list({Value(Table::make({{"label", "Meh"}, {"action", "thankAction"}})),
                                                  Value(Table::make({{"action", "rateAction"}})),
                                                  Value(Table::make({{"label", "Store"}, {"action", "store"}})),
                                                  Value(Table::make({{"label", "Kept"}}))})}}));
    // Builds new params for every show, so the three shows don't share a star list that an earlier
    // one could have changed.
    const auto params = [&] { return Table::make({{"title", "Given title"}, {"stars", baseStars()}}); };

    auto stack = startedStack();
    auto screening = show(stack, params());
    EXPECT_EQ(text(screening->titleText()), "Remote title") << "the remote message wins over the params' title";
    ASSERT_EQ(screening->stars().size(), 3u) << "the fourth entry has no star to take its action from";
    EXPECT_TRUE(log.contains("starsConfig entry 4"));
    tap(screening->stars()[1]);
    EXPECT_EQ(text(screening->starText()), "Base two") << "no label: the base star's";

    // The thank-you action of the module declines with the whole refusal triple.
    vote(screening, 0);
    ASSERT_TRUE(topAlert());
    signals.clear();
    EXPECT_TRUE(Native::current()->alerts().answer(alert, 1));
    // The default thank-you sent a single refusal signal, so this tells the module's action from
    // the default one.
    EXPECT_EQ(signals, kRefused);

    // The module's rating action, on the same stack, with the rating style sheet of the base stars.
    screening = show(stack, params());
    vote(screening, 1);
    auto rating = std::dynamic_pointer_cast<QKContentRating>(stack->peekContent());
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating->params()->get("stylesheet"), Value(ratingSheet));
    // The sheet was found in a base star's action and written into the module's record, where it
    // stays after the show.
    EXPECT_EQ(QKContentScreening::rateAction()->get("params")["stylesheet"], Value(ratingSheet))
        << "kept for every later use of the record";
    stack->popAllContents();

    // Any other name rates at once once the screening has closed: the acceptance goes out twice.
    screening = show(stack, params());
    // Cleared after the show, which leaves out its display signal; the list then begins with the
    // vote.
    signals.clear();
    storePopups.clear();
    tap(screening->stars()[2]);
    tap(screening->confirmButton());
    // Confirming alone must not open the store; the popup belongs to the star's action, which
    // waits for the closing.
    EXPECT_TRUE(storePopups.empty());
    run(600);
    EXPECT_EQ(storePopups, std::vector<std::string>{"appStore"});
    // The first group comes from confirming the vote, the second from the rating action that ran
    // afterwards.
    EXPECT_EQ(signals, joined(kAccepted, kAccepted));
    EXPECT_TRUE(stack->isEmpty());
}

// Malformed remote stars, each on a run of its own (the remote table is read once per run).
struct MalformedStars {
    const char* label;
    // Builds the remote value on demand, within the test that uses it.
    std::function<Value()> starsConfig;
    std::vector<std::string> labels;  // the star labels in use
    // Null means that no screening warning may be logged at all.
    const char* warning;
};

// Cases print as their labels.
void PrintTo(const MalformedStars& c, std::ostream* os) { *os << c.label; }

class MalformedStarsTest : public RemoteScreeningTest, public ::testing::WithParamInterface<MalformedStars> {};

TEST_P(MalformedStarsTest, AreIgnoredOrDroppedWithAWarning) {
    const MalformedStars& c = GetParam();
    remote->set("QKContentScreeningConfig", Table::make({{"starsConfig", c.starsConfig()}}));
    auto screening = show(startedStack(), Table::make({{"stars", baseStars()}}));
    ASSERT_TRUE(screening);
    std::vector<std::string> labels;
    // Reads the merged star records, not the drawn stars; the count below ties the two together.
    for (const Value& star : screening->starsParams()->listValues()) labels.push_back(star["label"].stringOr("?"));
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(screening->stars().size(), c.labels.size());
    if (c.warning) EXPECT_TRUE(log.contains(c.warning));
    else EXPECT_FALSE(log.contains("WARNING : QKContentScreening"));
}

TablePtr entries(std::initializer_list<Value> list) { return Table::list(list); }
// An empty record, which changes nothing and so keeps the base star at its position.
Value none() { return Value(Table::make()); }

INSTANTIATE_TEST_SUITE_P(
    RemoteStars, MalformedStarsTest,
    ::testing::Values(
        MalformedStars{"NotAList",
                       [] { return Value("five stars"); },
                       {"Base one", "Base two", "Base three"},
                       "starsConfig is no list"},
        MalformedStars{"ARecordNotAList",
                       [] {
                           return Value(Table::make({{"first", Table::make({{"label", "x"}})}}));
                       },
                       {"Base one", "Base two", "Base three"},
                       "starsConfig is no list"},
        MalformedStars{"EntriesThatAreNoRecordsKeepTheBaseStars",
                       [] {
                           // The length of the remote list decides how many stars remain: two
                           // useless entries still keep two base stars, and the third is gone.
                           // This is accepted without a warning.
                           return Value(entries({Value(7), Value("x")}));
                       },
                       {"Base one", "Base two"},
                       nullptr},
        MalformedStars{
            "PastTheBaseWithoutALabel",
            [] {
                // The first three entries keep the base stars. The fourth has an action but no
                // label and no base star to supply one, so it is dropped and named by its position
                // counted from one.
                return Value(entries({none(), none(), none(), Value(Table::make({{"action", "rateAction"}}))}));
            },
            {"Base one", "Base two", "Base three"},
            "starsConfig entry 4"},
        MalformedStars{"PastTheBaseWithBoth",
                       [] {
                           // With a label and an action of its own, an entry beyond the base needs
                           // nothing from it and becomes a fourth star.
                           return Value(entries(
                               {none(), none(), none(), Value(Table::make({{"label", "Four"}, {"action", "x"}}))}));
                       },
                       {"Base one", "Base two", "Base three", "Four"},
                       nullptr}),
    [](const ::testing::TestParamInfo<MalformedStars>& info) { return std::string(info.param.label); });

TEST_F(ScreeningTest, AStyleSheetWithBoxParamsDrawsAStyledBox) {
    // The same table is used for both shows and changed in between, so the params added later are
    // the only difference.
    const TablePtr sheet = QKContentFeedback::stylesheet();
    auto stack = startedStack();
    auto plain = show(stack, Table::make({{"stylesheet", sheet}}));
    EXPECT_FALSE(plain->box()) << "without boxParams the box is the sheet's image";
    stack->popAllContents();

    // The style name "Plain" refers to the entry of that name set under "box" on the next line.
    // Only a width is given, which leaves the height to its default.
    sheet->set("boxParams", Table::make({{"style", "Plain"}, {"width", 280}}));
    sheet->set("box", Table::make({{"Plain", Table::make({{"color", Table::list({1, 1, 1, 1})}})}}));
    auto boxed = show(stack, Table::make({{"stylesheet", sheet}}));
    ASSERT_TRUE(boxed->box());
    const Bounds b = boxed->box()->contentBounds();
    EXPECT_NEAR(b.width(), 280, 1e-6);
    EXPECT_NEAR(b.height(), 220, 1e-6) << "the default height";
    // The box stays centred on x 160, so a width of 280 spans 20 to 300.
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 160, 1e-6);
}

TEST_F(ScreeningTest, TheScreeningAsAPlayerSeesIt) {
    auto screening = show(startedStack());
    tap(screening->stars()[3]);
    // Gives the display a moment to settle after the tap before the picture is compared.
    run(50);
    testing_support::expectSnapshot("qkcontentscreening-four-stars");
}

}  // namespace
}  // namespace qk
