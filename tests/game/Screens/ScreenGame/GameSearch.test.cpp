/*
 * Tests how the game looks for moves: the hint, the smart move of a single card and the
 * auto-complete queue. Apart from the locked-deal test, a test lets the deal finish first, then
 * replaces it with a hand-made position through layout() and asks the game for a move. Timers and
 * pulses are checked at known moments, because the clock is moved on with step(). layout() leaves
 * the score alone, so tests set it or read it before they compare.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "game/Screens/ScreenGame/GameTestSupport.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::game::testing {
namespace {

using Position = std::map<std::string, std::string>;

// Eight single hearts: no column takes another, no foundation takes any, nothing is left to do.
const Position kNoMoveAnywhere = {
    {"t1", "h2"}, {"t2", "h3"}, {"t3", "h4"}, {"t4", "h5"}, {"t5", "h6"}, {"t6", "h7"}, {"t7", "h8"}, {"t8", "h9"},
};

class GameSearchTest : public GameTest {
protected:
    // Looks the timer up by name among those kept for the game's group. A group with no timer
    // controls at all counts as not running, so the call also works before auto-complete has
    // started.
    bool autoCompleteTimerRuns() {
        auto timers = QKTimer::timerControls(Value(game->group()));
        return timers && timers->timer("popAutoCompleteMove") != nullptr;
    }
};

TEST_F(GameSearchTest, DuringTheDealNothingIsFoundAndNothingCosts) {
    makeGame();
    // 600 ms is well inside the deal, which is over by kDealDone (4400 ms), so the lock is still
    // on; the assert stops the test if that ever changes.
    step(600);
    ASSERT_TRUE(game->isLocked());
    game->setScore(6);

    for (const auto& [name, c] : cards) EXPECT_FALSE(game->checkForAutoMove(c).has_value()) << name;
    EXPECT_FALSE(game->findHintMove(true));
    EXPECT_EQ(game->score(), 6);
    game->startAutoComplete();
    EXPECT_TRUE(game->autoCompleteMoves().empty());
    EXPECT_FALSE(autoCompleteTimerRuns());
}

// The cost is two points but the score can't go below zero: 6 becomes 4, while 1 becomes 0 and not
// -1. The charge falls due even though the position holds no move.
TEST_F(GameSearchTest, HintCostsTwoPointsWithAFloorOfZero) {
    struct Case {
        const char* label;
        int scoreBefore;
        int scoreAfter;
    };
    const Case cases[] = {
        {"six drops to four", 6, 4},
        {"one drops to zero", 1, 0},
        {"zero stays zero", 0, 0},
    };
    startDealt();
    layout(kNoMoveAnywhere);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        game->setScore(c.scoreBefore);
        EXPECT_FALSE(game->findHintMove(true));
        EXPECT_EQ(game->score(), c.scoreAfter);
        for (const auto& [name, card] : cards) EXPECT_TRUE(card->transition.isNil()) << name;
    }
    // The search of the no-more-moves test costs nothing.
    game->setScore(6);
    EXPECT_FALSE(game->findHintMove(false));
    EXPECT_EQ(game->score(), 6);
}

// Column 1's run (h6 s5) can go onto the seven of clubs of column 6, and column 3's ace could go to
// a foundation: the first column wins and the hint shows the run's base.
const Position kRunAndAce = {
    {"t1", "c13 h6 s5"}, {"t2", "h10"}, {"t3", "d9 c1"}, {"t4", "h11"}, {"t5", "h12"}, {"t6", "c7"},
};

TEST_F(GameSearchTest, HintPulsesTheBaseOfColumnOnesRunAndNothingElse) {
    startDealt();
    layout(kRunAndAce);
    game->setScore(6);
    FakeCard& base = card("h6");
    const double restingScale = base.group()->xScale();

    EXPECT_TRUE(game->findHintMove(true));
    EXPECT_EQ(game->score(), 4);
    EXPECT_FALSE(base.transition.isNil());
    for (const char* other : {"s5", "c1", "c7"}) EXPECT_TRUE(card(other).transition.isNil()) << other;
    EXPECT_EQ(namesIn("t1"), "c13 h6 s5") << "the hint moves nothing";

    // The pulse is sampled near its peak, 200 ms in, and again at 450 ms, when it has ended, given
    // back the old scale and cleared transition.
    step(200);
    EXPECT_NEAR(base.group()->xScale(), 1.4, 0.05);
    EXPECT_NEAR(base.group()->yScale(), 1.4, 0.05);
    EXPECT_FALSE(base.transition.isNil()) << "the card cannot be picked up while it pulses";
    step(250);
    EXPECT_NEAR(base.group()->xScale(), restingScale, 1e-9);
    EXPECT_TRUE(base.transition.isNil());
}

TEST_F(GameSearchTest, HintOnACardInFlightShowsNothingButStillCosts) {
    startDealt();
    layout(kRunAndAce);
    game->setScore(6);
    FakeCard& base = card("h6");
    const double restingScale = base.group()->xScale();
    // Any non-nil transition marks a card as busy. The search still answers true and charges 6 - 2
    // = 4, but no pulse may start, nor may the marker be overwritten, since it belongs to the
    // flight.
    base.transition = Value("flying");

    EXPECT_TRUE(game->findHintMove(true));
    EXPECT_EQ(game->score(), 4);
    step(200);
    EXPECT_DOUBLE_EQ(base.group()->xScale(), restingScale);
    EXPECT_EQ(base.transition, Value("flying"));
}

TEST_F(GameSearchTest, SmartMoveTargets) {
    struct Case {
        const char* label;
        Position position;
        const char* card;
        bool foundationsOnly;
        std::optional<std::string> to;
    };
    // Hearts that can't take the cards under test: a black seven needs a red eight, c2 a red
    // three, s9 a red ten. Columns 1, 2 and 5 are left to the cases, and one that a case doesn't
    // name stays empty.
    const Position fillers = {{"t3", "h2"}, {"t4", "h6"}, {"t6", "h4"}, {"t7", "h5"}, {"t8", "h9"}};
    auto with = [&](Position extra) {
        Position p = fillers;
        for (auto& [k, v] : extra) p[k] = v;
        return p;
    };
    const Case cases[] = {
        {"the black seven goes to the empty column 2 before the red eight", with({{"t1", "h13 s7"}, {"t5", "h8"}}),
         "s7", false, "t2"},
        {"foundations only: the seven finds nothing", with({{"t1", "h13 s7"}, {"t5", "h8"}}), "s7", true, std::nullopt},
        {"a run's base goes to a column, not to the foundation",
         with({{"t1", "d13 c2 h1"}, {"t2", "d3"}, {"t5", "h10"}, {"f1", "c1"}}), "c2", false, "t2"},
        {"a run's base with no column finds nothing",
         with({{"t1", "d13 c2 h1"}, {"t2", "h11"}, {"t5", "h10"}, {"f1", "c1"}}), "c2", false, std::nullopt},
        {"a top card goes to its foundation first", with({{"t1", "d13 c2"}, {"t2", "d3"}, {"t5", "h10"}, {"f1", "c1"}}),
         "c2", false, "f1"},
        {"a free cell is never a target", with({{"t1", "s9"}, {"t2", "h11"}, {"t5", "h12"}}), "s9", false,
         std::nullopt},
    };
    startDealt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        layout(c.position);
        const auto move = game->checkForAutoMove(card(c.card).self(), c.foundationsOnly);
        ASSERT_EQ(move.has_value(), c.to.has_value());
        if (move) {
            EXPECT_EQ(move->from, "t1");
            EXPECT_EQ(move->to, *c.to);
            EXPECT_TRUE(move->type.empty());
        }
    }
}

TEST_F(GameSearchTest, AutoCompleteSendsTwoAcesOneScanAtATime) {
    startDealt();
    layout({{"t1", "d13 s1"},
            {"t2", "c13 h1"},
            {"t3", "d5"},
            {"t4", "d6"},
            {"t5", "d7"},
            {"t6", "d8"},
            {"t7", "d9"},
            {"t8", "d10"}});
    const int scoreBefore = game->score();

    game->startAutoComplete();
    // The scan tests both aces against foundations that are still empty, so both entries name f1.
    // Once s1 lies there h1 no longer fits, its entry is lost at the second tick, and a new scan
    // has to send it to f2.
    ASSERT_EQ(game->autoCompleteMoves().size(), 2u) << "one scan, both against the empty foundations";
    EXPECT_EQ(game->autoCompleteMoves()[0].move.to, "f1");
    EXPECT_EQ(game->autoCompleteMoves()[1].move.to, "f1");
    EXPECT_TRUE(autoCompleteTimerRuns());

    // 150 ms ends between two ticks, so the steps of 100 ms that follow take in one tick apiece.
    step(150);
    EXPECT_EQ(namesIn("f1"), "s1") << "first tick: the first ace";
    EXPECT_EQ(game->score(), scoreBefore + 10);
    step(100);
    EXPECT_EQ(namesIn("f1"), "s1") << "second tick: the second entry is dropped";
    EXPECT_EQ(namesIn("t2"), "c13 h1");
    EXPECT_TRUE(game->autoCompleteMoves().empty());
    step(100);
    EXPECT_EQ(game->autoCompleteMoves().size(), 1u) << "third tick: the queue was empty, so it scans";
    step(100);
    EXPECT_EQ(namesIn("f2"), "h1");
    EXPECT_EQ(namesIn("t2"), "c13");
    EXPECT_TRUE(autoCompleteTimerRuns()) << "it keeps scanning until the game is complete";
}

TEST_F(GameSearchTest, AutoCompleteWithNothingToSendStartsNoTimer) {
    startDealt();
    layout(kNoMoveAnywhere);
    game->startAutoComplete();
    EXPECT_TRUE(game->autoCompleteMoves().empty());
    EXPECT_FALSE(autoCompleteTimerRuns());
}

TEST_F(GameSearchTest, AQueuedMoveIsTestedAgainstTheSourcesCurrentTop) {
    struct Case {
        const char* label;
        const char* column;
        const char* foundation;  // f1 afterwards
    };
    const Case cases[] = {
        {"the new top fits the foundation: it goes instead", "s1 h1", "s1"},
        {"the new top does not fit: the entry is dropped", "d9 h1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        startDealt();
        layout({{"t1", c.column},
                {"t2", "d5"},
                {"t3", "d6"},
                {"t4", "d7"},
                {"t5", "d8"},
                {"t6", "d10"},
                {"t7", "d11"},
                {"t8", "d12"}});
        game->startAutoComplete();
        ASSERT_EQ(game->autoCompleteMoves().size(), 1u);
        // The player takes the scanned ace away to a free cell before the tick.
        game->makeMove(Move{"t1", "c1", "", 0}, "h1");
        // The entry still names t1 as its source, but h1 is gone by the time of the tick. What
        // counts is the card now on top: s1 fits the empty f1, d9 does not and f1 stays empty.
        step(150);
        EXPECT_EQ(namesIn("f1"), c.foundation);
        EXPECT_EQ(namesIn("c1"), "h1");
        // Stopped by hand because the fixture's destructor stops just the game it still holds at
        // the end, and by then this pointer is empty.
        game->stop();
        game.reset();
        cards.clear();
    }
}

}  // namespace
}  // namespace qk::game::testing
