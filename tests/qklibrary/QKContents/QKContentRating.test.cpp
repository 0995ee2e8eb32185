/*
 * Checks the rating box: which buttons its row shows, what they and the back key send, how texts
 * are merged, and that leaving the box releases its locks. A test puts its settings into the
 * remote table or the rating texts first, then pushes the content onto a started stack through the
 * fixture and advances time. Signals, log lines and store popups pile up in recorders inherited
 * from the feedback fixture, which the tests compare and clear between steps. The remote settings
 * have to be in place before the first show, because a run reads them once.
 */
#include "qklibrary/QKContents/QKContentRating/QKContentRating.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../SnapshotSupport.hpp"
#include "FeedbackTestSupport.hpp"
#include "qklibrary/QKRateDialogue.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk {
namespace {

using testing_support::FeedbackTest;

// Adds to the shared feedback fixture a way to show the rating and read back its row and texts.
class RatingTest : public FeedbackTest {
protected:
    // Pushes the rating by module path and lets time pass. The default 600 ms takes the box past
    // its scaling in, so buttons and back key respond; a test that wants the locked phase passes a
    // shorter time such as 100.
    std::shared_ptr<QKContentRating> show(const QKContentStackPtr& stack, const TablePtr& params = nullptr,
                                          double ms = 600) {
        // The cast yields null when the stack returns no content or one of another type, which is
        // why tests assert the result.
        auto content = std::dynamic_pointer_cast<QKContentRating>(stack->pushContentAndStart(
            Value(std::string(kLib) + QKContentRating::kModulePath), {params ? Value(params) : Value()}));
        run(ms);
        return content;
    }
    // Follows the order in which the rating keeps its buttons, so comparisons cover both the
    // choice of buttons and their order.
    static std::vector<std::string> ids(const QKContentRating& r) {
        std::vector<std::string> shown;
        for (const auto& [id, button] : r.buttons()) shown.push_back(id);
        return shown;
    }
    // The fallback "?" keeps an object without a text property apart from one whose text is empty.
    static std::string text(const DisplayObjectPtr& o) { return o->getProperty("text").stringOr("?"); }
};

// One run per order (the remote table is read once per run).
struct Order {
    const char* label;
    // A function, so the value is built inside the running test and not while the cases are being
    // registered.
    std::function<Value()> buttonsOrder;  // nil: no remote table
    // Button ids whose text is taken away before the show.
    std::vector<const char*> withoutText;
    std::vector<std::string> shown;
    // Whether a warning about buttonsOrder must appear in the log; when false, its absence is
    // checked as well.
    bool warns;
};

// Cases print as their labels.
void PrintTo(const Order& c, std::ostream* os) { *os << c.label; }

class ButtonOrderTest : public RatingTest, public ::testing::WithParamInterface<Order> {};

TEST_P(ButtonOrderTest, TheRowShowsTheOrderedButtonsThatHaveTextsCentredWithoutGaps) {
    const Order& c = GetParam();
    const Value order = c.buttonsOrder();
    if (!order.isNil()) remote->set("QKContentRatingConfig", Table::make({{"buttonsOrder", order}}));
    // Setting nil removes the text, and a button without one is left out of the row.
    for (const char* id : c.withoutText) ratingConfig->set(id, Value());
    auto rating = show(startedStack());
    ASSERT_TRUE(rating);
    EXPECT_EQ(ids(*rating), c.shown);
    EXPECT_EQ(log.contains("WARNING : QKContentRating : buttonsOrder"), c.warns);
    // Left to right, 5 units apart, the block centred on the box.
    double previousRight = -INFINITY;
    Bounds row;
    for (const auto& [id, button] : rating->buttons()) {
        SCOPED_TRACE(id);
        const Bounds b = button->contentBounds();
        // The first button has no left neighbour; the infinite start value skips its gap check.
        if (previousRight > -INFINITY) EXPECT_NEAR(b.xMin - previousRight, 5, 1e-6);
        previousRight = b.xMax;
        // Two opposite corners per button are enough to grow the row's bounds around all of them.
        row.add(Point{b.xMin, b.yMin});
        row.add(Point{b.xMax, b.yMax});
    }
    // The middle of the row has to be at x 160 whatever the number of buttons, so a dropped button
    // must not leave its place empty.
    EXPECT_NEAR((row.xMin + row.xMax) / 2, 160, 1e-6);
    EXPECT_NEAR((row.yMin + row.yMax) / 2, 240 + 28, 1e-6);
}

TablePtr orderOf(std::initializer_list<Value> ids) { return Table::list(ids); }

INSTANTIATE_TEST_SUITE_P(
    Orders, ButtonOrderTest,
    ::testing::Values(
        Order{"TheDefault", [] { return Value(); }, {}, {"rateLaterButton", "rateCancelButton", "rateButton"}, false},
        Order{"RateAlone", [] { return Value(orderOf({Value("rateButton")})); }, {}, {"rateButton"}, false},
        Order{"Reversed",
              [] {
                  return Value(orderOf({Value("rateButton"), Value("rateCancelButton"), Value("rateLaterButton")}));
              },
              {},
              {"rateButton", "rateCancelButton", "rateLaterButton"},
              false},
        Order{"AButtonWithoutText",
              [] { return Value(); },
              {"rateCancelButton"},
              {"rateLaterButton", "rateButton"},
              false},
        Order{"UnknownIdsAreSkipped",
              [] {
                  // An unknown name and a number sit between the two valid ids. Both are skipped
                  // with a warning, and the remaining ids keep their given order: rate, then
                  // later.
                  return Value(
                      orderOf({Value("rateNowButton"), Value("rateButton"), Value(4), Value("rateLaterButton")}));
              },
              {},
              {"rateButton", "rateLaterButton"},
              true},
        Order{"NotAList",
              [] { return Value("rateButton"); },
              {},
              {"rateLaterButton", "rateCancelButton", "rateButton"},
              true},
        Order{"ARecordNotAList",
              [] {
                  // A table with named keys only is treated like a non-list, even though its value
                  // is a valid id.
                  return Value(Table::make({{"first", "rateButton"}}));
              },
              {},
              {"rateLaterButton", "rateCancelButton", "rateButton"},
              true}),
    [](const ::testing::TestParamInfo<Order>& info) { return std::string(info.param.label); });

// Each round uses a new stack, and the recorders are emptied first so that one button's signals
// can't satisfy the check of the next.
TEST_F(RatingTest, EachButtonSendsItsSignalsAndHitAndTheContentLeaves) {
    struct Case {
        const char* id;
        std::vector<std::string> signals;
        const char* hit;
        // Only the rate button opens the store page; the other two must leave the popup list
        // empty.
        bool storePage;
    };
    const Case cases[] = {
        {"rateButton", kAccepted, "Ok", true},
        {"rateLaterButton", kDelayed, "Later", false},
        {"rateCancelButton", kRefused, "Never", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        signals.clear();
        storePopups.clear();
        log.clear();
        auto stack = startedStack();
        auto rating = show(stack);
        EXPECT_EQ(signals, kDisplayed);
        ASSERT_TRUE(rating->button(c.id));
        tap(rating->button(c.id));
        EXPECT_EQ(signals, joined(kDisplayed, c.signals));
        EXPECT_EQ(storePopups.size(), c.storePage ? 1u : 0u);
        EXPECT_TRUE(log.contains(std::string("Sending event hit - QK-General Rating ") + c.hit));
        // The content is inactive as soon as the tap is handled, but stays on the stack until its
        // closing time has passed.
        EXPECT_FALSE(rating->active());
        run(600);
        EXPECT_TRUE(stack->isEmpty());
    }
}

// The back key in a run whose remote `backKeyClosure` is the parameter.
struct BackKey {
    const char* label;
    Value backKeyClosure;
    std::vector<std::string> signals;
};

void PrintTo(const BackKey& c, std::ostream* os) { *os << c.label; }

class BackKeyTest : public RatingTest, public ::testing::WithParamInterface<BackKey> {};

// Key presses fall at 100 ms and 300 ms, both during the lock. Time then runs on to 350 and 650
// ms, where the third press is the first to count.
TEST_P(BackKeyTest, DoesNothingWhileTheBoxScalesInAndThenRunsItsButton) {
    const BackKey& c = GetParam();
    if (!c.backKeyClosure.isNil())
        remote->set("QKContentRatingConfig", Table::make({{"backKeyClosure", c.backKeyClosure}}));
    int below = 0;
    const Function under([&below](const Values&) -> Values {
        ++below;
        return {true};
    });
    // Inserted before the rating is shown, so the rating's own listener comes ahead of it.
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(under);
    auto stack = startedStack();
    auto rating = show(stack, nullptr, 100);
    signals.clear();
    for (double at : {100.0, 300.0}) {
        SCOPED_TRACE(at);
        // The press reports true although nothing happens: the locked key is consumed and doesn't
        // fall through to the listener below.
        EXPECT_TRUE(backKey());
        run(at == 100.0 ? 200 : 50);
    }
    EXPECT_TRUE(signals.empty()) << "locked until the box has scaled in";
    EXPECT_EQ(stack->peekContent(), rating);
    EXPECT_EQ(below, 0);
    run(300);
    EXPECT_TRUE(backKey());
    EXPECT_EQ(signals, c.signals);
    run(600);
    EXPECT_TRUE(stack->isEmpty());
    backKey();
    EXPECT_EQ(below, 1) << "gone, the back key reaches the listener below";
    // The listener holds a reference to the local counter, so it must be taken out before the test
    // returns.
    QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(under);
}

// An id of a known button runs that button. An unknown id or a value that is no string falls back
// to later, the same as no setting.
INSTANTIATE_TEST_SUITE_P(BackKeys, BackKeyTest,
                         ::testing::Values(BackKey{"TheDefault", Value(), FeedbackTest::kDelayed},
                                           BackKey{"Never", Value("rateCancelButton"), FeedbackTest::kRefused},
                                           BackKey{"Rate", Value("rateButton"), FeedbackTest::kAccepted},
                                           BackKey{"NoButtonMeansLater", Value("closeButton"), FeedbackTest::kDelayed},
                                           BackKey{"NoTextMeansLater", Value(true), FeedbackTest::kDelayed}),
                         [](const ::testing::TestParamInfo<BackKey>& info) { return std::string(info.param.label); });

TEST_F(RatingTest, TheTextsMergeRemoteFirstAndLastForTheRun) {
    // The remote text for the rate button is in place before any params arrive, and the unknown
    // key "bogus" must add no button.
    remote->set("QKContentRatingConfig",
                Table::make({{"texts", Table::make({{"rateButton", "Remote rate"}, {"bogus", "x"}})}}));
    auto stack = startedStack();
    auto first = show(stack, Table::make({{"rateAlert", Table::make({{"message", "First message"}})}}));
    EXPECT_EQ(text(first->messageText()), "First message");
    EXPECT_EQ(ids(*first), std::vector<std::string>{"rateButton"}) << "only the rate button has a text";
    stack->popAllContents();
    // The second call offers a new message and a new later text. The message key is already filled
    // and keeps its first value, while the missing later text is added, so the row grows from one
    // button to two.
    auto second = show(
        stack,
        Table::make({{"rateAlert", Table::make({{"message", "Second message"}, {"rateLaterButton", "Later on"}})}}));
    EXPECT_EQ(text(second->messageText()), "First message") << "keys merged once stay for the run";
    EXPECT_EQ(ids(*second), (std::vector<std::string>{"rateLaterButton", "rateButton"}));
    EXPECT_EQ(QKContentRating::texts()->get("rateButton"), Value("Remote rate"));
}

TEST_F(RatingTest, AMissingMessageShowsAnEmptyTitle) {
    // Giving texts without a message must lead to an empty string, not to a missing text property,
    // which would read "?".
    auto rating = show(startedStack(), Table::make({{"rateAlert", Table::make({{"rateButton", "Rate"}})}}));
    ASSERT_TRUE(rating);
    EXPECT_EQ(text(rating->messageText()), "");
    EXPECT_EQ(ids(*rating), std::vector<std::string>{"rateButton"});
}

TEST_F(RatingTest, TheRateDialoguesContentIsDismissedByItsButtonsAndTheBackKey) {
    ASSERT_TRUE(QKRateDialogue::new_(Value(Table::make())));
    auto stack = QKRateDialogue::contentStack().as<QKContentStack>();
    ASSERT_TRUE(stack);
    auto rating = std::dynamic_pointer_cast<QKContentRating>(stack->peekContent());
    ASSERT_TRUE(rating);
    run(600);
    EXPECT_EQ(text(rating->messageText()), "Rate this game") << "the game's rating texts by default";
    EXPECT_TRUE(backKey());
    run(600);
    EXPECT_TRUE(stack->isEmpty());
    EXPECT_EQ(signals, joined(kDisplayed, kDelayed));

    // The second dialogue is looked up on the stack obtained from the first, so this also checks
    // that the stack is reused after it has emptied.
    ASSERT_TRUE(QKRateDialogue::new_(Value(Table::make())));
    rating = std::dynamic_pointer_cast<QKContentRating>(stack->peekContent());
    run(600);
    tap(rating->button("rateCancelButton"));
    run(600);
    EXPECT_TRUE(stack->isEmpty());
    // Nothing was cleared in between, so the list holds both dialogues in order: shown, delayed,
    // shown, refused.
    EXPECT_EQ(signals, joined(joined(joined(kDisplayed, kDelayed), kDisplayed), kRefused));
}

TEST_F(RatingTest, StoppedFromOutsideWhileScalingInItLeavesNeitherLockBehind) {
    int below = 0;
    const Function under([&below](const Values&) -> Values {
        ++below;
        return {true};
    });
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(under);
    auto stack = startedStack();
    auto rating = show(stack, nullptr, 100);
    // Proves that the lock is really held at 100 ms; without it the later check for a free stack
    // would show nothing.
    ASSERT_TRUE(QKTouchLocker::touchLock(stack));
    stack->popAllContents();
    // Runs past the moment when scaling in would have ended, so a leftover of the interrupted show
    // would have time to act.
    run(600);
    EXPECT_FALSE(rating->active());
    EXPECT_FALSE(QKTouchLocker::touchLock(stack)) << "the stack takes touches again";
    backKey();
    EXPECT_EQ(below, 1) << "the back key is no longer locked";
    QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(under);
}

TEST_F(RatingTest, TheRatingAsAPlayerSeesIt) {
    show(startedStack());
    testing_support::expectSnapshot("qkcontentrating");
}

}  // namespace
}  // namespace qk
