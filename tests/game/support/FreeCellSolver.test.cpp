/*
 * Checks the FreeCell solver against a second reading of the rules: the move lists from solve and
 * findStuck are replayed one by one on a copy of the position, so a wrong rule shows as a failed
 * move and not as a false win. Positions are short card lists written bottom up, or decks shuffled
 * by a fixed seed and dealt. Legality and stuck positions have small hand-made layouts of their
 * own, which need not hold a full deck. Stack names count from 1 and the arrays from 0, so t1 is
 * columns[0].
 */
#include "game/support/FreeCellSolver.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qk::game::testing {
namespace {

// Names are split at white space and kept in order, so the last one is a column's top card: "s2
// h3" leaves h3 to be played and s2 covered.
std::vector<SolverCard> cards(const std::string& names) {
    std::vector<SolverCard> out;
    std::istringstream in(names);
    for (std::string name; in >> name;) out.push_back(SolverCard::fromName(name));
    return out;
}

// Both ends are included and the lowest card comes first, as foundations store it: suit('h', 1, 8)
// is h1 to h8, after which that foundation takes h9.
std::vector<SolverCard> suit(char s, int from, int to) {
    std::vector<SolverCard> out;
    for (int v = from; v <= to; ++v) out.push_back({s, v});
    return out;
}

// The 52 cards in an order fixed by `seed`. Fisher-Yates over mt19937's output, which the standard
// fixes bit for bit (std::shuffle's use of it is left to each library).
std::vector<SolverCard> shuffledDeck(std::uint32_t seed) {
    std::vector<SolverCard> deck;
    for (char s : std::string("hdsc"))
        for (int v = 1; v <= 13; ++v) deck.push_back({s, v});
    std::mt19937 random(seed);
    // The partner is drawn from 0 to i, so a card may stay where it is. Swapping only reorders, so
    // the deck keeps the 52 distinct cards that dealt insists on.
    for (std::size_t i = deck.size() - 1; i > 0; --i) std::swap(deck[i], deck[random() % (i + 1)]);
    return deck;
}

// Replays the moves by FreeCell's rules, written here again rather than taken from the solver:
// the top card of a column or a cell's card; a column takes one lower of the other colour (any card
// when empty), a foundation an ace and then the next of its suit, a cell one card.
::testing::AssertionResult replays(SolverPosition p, const std::vector<SolverMove>& moves,
                                   SolverPosition* end = nullptr) {
    // Turns a stack name into an array index, or -1 when kind or number does not match: with count
    // 8, "t8" gives 7 and "t9" gives -1. The length is tested first so that both characters exist
    // when read.
    auto index = [](const std::string& name, char kind, int count) {
        if (name.size() != 2 || name[0] != kind || name[1] < '1' || name[1] > '0' + count) return -1;
        return name[1] - '1';
    };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const SolverMove& m = moves[i];
        // Holds p by reference, so the message prints the position at the moment of failure. Once
        // the source has been read, the moved card is already lifted and missing from its stack
        // there.
        auto fail = [&](const std::string& why) {
            return ::testing::AssertionFailure() << "move " << i + 1 << " " << m.describe() << ": " << why << "\n"
                                                 << p.describe();
        };
        SolverCard moved;
        // The source gives up its card before the target is examined. Foundations are not tried as
        // sources, so a card that has gone up stays there.
        if (int t = index(m.from, 't', 8); t >= 0) {
            if (p.columns[t].empty()) return fail("empty column");
            moved = p.columns[t].back();
            p.columns[t].pop_back();
        } else if (int c = index(m.from, 'c', 4); c >= 0) {
            if (!p.cells[c]) return fail("empty cell");
            moved = *p.cells[c];
            p.cells[c].reset();
        } else {
            return fail("no such source");
        }
        // The move carries the card the solver believed it was moving; a difference means its
        // position and the replayed one have drifted apart, even if the stacks would allow the
        // move.
        if (!(moved == m.card)) return fail("the source holds " + moved.name());
        if (int t = index(m.to, 't', 8); t >= 0) {
            auto& column = p.columns[t];
            if (!column.empty() && (column.back().value != moved.value + 1 || column.back().red() == moved.red()))
                return fail("the column does not take it");
            column.push_back(moved);
        } else if (int c = index(m.to, 'c', 4); c >= 0) {
            if (p.cells[c]) return fail("the cell is taken");
            p.cells[c] = moved;
        } else if (int f = index(m.to, 'f', 4); f >= 0) {
            auto& foundation = p.foundations[f];
            // back() is read only when the foundation has a card. On a king the next value would
            // be 14, which no card has, so a full foundation takes nothing more.
            const bool takes = foundation.empty()
                                   ? moved.value == 1
                                   : foundation.back().suit == moved.suit && foundation.back().value + 1 == moved.value;
            if (!takes) return fail("the foundation does not take it");
            foundation.push_back(moved);
        } else {
            return fail("no such target");
        }
    }
    // Reached only when every move passed; after a failure the caller's position is unchanged. As
    // p is a copy, a caller may pass the same object as start and end.
    if (end) *end = p;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult wins(const SolverPosition& start, const std::vector<SolverMove>& moves) {
    SolverPosition end;
    if (auto replayed = replays(start, moves, &end); !replayed) return replayed;
    if (!end.won()) return ::testing::AssertionFailure() << "not won at the end:\n" << end.describe();
    return ::testing::AssertionSuccess();
}

TEST(FreeCellSolver, DealsColumnsInPassesFromTheFirstCard) {
    const std::vector<SolverCard> deck = shuffledDeck(1);
    const SolverPosition p = SolverPosition::dealt(deck);
    std::vector<std::size_t> sizes;
    for (const auto& column : p.columns) sizes.push_back(column.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{7, 7, 7, 7, 6, 6, 6, 6}));
    // Card i lands in column i mod 8 at depth i div 8, both from 0: 51 = 6 * 8 + 3 is the seventh
    // card of column 4, and 44 = 5 * 8 + 4 the sixth and last of column 5.
    EXPECT_EQ(p.columns[0][0], deck[0]);
    EXPECT_EQ(p.columns[7][0], deck[7]);
    EXPECT_EQ(p.columns[0][1], deck[8]);
    EXPECT_EQ(p.columns[3][6], deck[51]);
    EXPECT_EQ(p.columns[4].back(), deck[44]);

    std::vector<SolverCard> short_deck(deck.begin(), deck.end() - 1);
    EXPECT_THROW(SolverPosition::dealt(short_deck), std::invalid_argument);
    std::vector<SolverCard> twice = deck;
    // Still 52 entries, so only a check for distinct cards can refuse this deck.
    twice[1] = twice[0];
    EXPECT_THROW(SolverPosition::dealt(twice), std::invalid_argument);
    EXPECT_THROW(SolverCard::fromName("x3"), std::invalid_argument);
    EXPECT_THROW(SolverCard::fromName("h14"), std::invalid_argument);
    EXPECT_EQ(SolverCard::fromName("d12").name(), "d12");
}

TEST(FreeCellSolver, JudgesSingleMovesByTheRules) {
    SolverPosition p;
    p.columns[0] = cards("s8");
    p.columns[1] = cards("h7");
    p.columns[2] = cards("c7");
    p.columns[3] = cards("s1");
    p.columns[4] = cards("s2 h3");
    p.cells[0] = SolverCard{'d', 7};
    p.foundations[1] = cards("h1 h2");
    struct Case {
        const char* label;
        SolverMove move;
        bool legal;
    } cases[] = {
        {"red seven on the black eight", {"t2", "t1", {'h', 7}}, true},
        {"black seven on the black eight", {"t3", "t1", {'c', 7}}, false},
        {"a cell's card on a column", {"c1", "t1", {'d', 7}}, true},
        {"any card to an empty column", {"t3", "t6", {'c', 7}}, true},
        {"an ace to an empty foundation", {"t4", "f1", {'s', 1}}, true},
        {"a two to an empty foundation", {"t3", "f1", {'c', 7}}, false},
        {"the next heart to the hearts", {"t5", "f2", {'h', 3}}, true},
        {"a card that is not on top", {"t5", "f1", {'s', 2}}, false},
        {"a top card to an empty cell", {"t2", "c2", {'h', 7}}, true},
        {"a top card to a full cell", {"t2", "c1", {'h', 7}}, false},
        {"the card named is not the source's", {"t2", "c2", {'h', 8}}, false},
        {"from a foundation", {"f2", "t6", {'h', 2}}, false},
        {"no such stack", {"t9", "t1", {'h', 7}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(FreeCellSolver::isLegal(p, c.move), c.legal) << c.label;
    SolverPosition after = p;
    FreeCellSolver::apply(after, {"t2", "t1", {'h', 7}});
    EXPECT_EQ(after.columns[0], cards("s8 h7"));
    EXPECT_TRUE(after.columns[1].empty());
    EXPECT_THROW(FreeCellSolver::apply(after, {"t3", "t1", {'c', 7}}), std::logic_error);
}

TEST(FreeCellSolver, WinsATrivialLayoutByFoundationMovesAlone) {
    // Each suit in its own column, king at the bottom, ace on top.
    SolverPosition p;
    for (int i = 0; i < 4; ++i) {
        const auto up = suit("hdsc"[i], 1, 13);
        p.columns[i].assign(up.rbegin(), up.rend());
    }
    const auto moves = FreeCellSolver::solve(p);
    ASSERT_TRUE(moves);
    // Each of the 52 cards has to reach a foundation, so this is the shortest possible win.
    EXPECT_EQ(moves->size(), 52u);
    for (const SolverMove& m : *moves) EXPECT_EQ(m.to[0], 'f') << m.describe();
    EXPECT_TRUE(wins(p, *moves));
    // The aces take the foundations in the order they come, from f1.
    EXPECT_EQ((*moves)[0].to, "f1");
}

TEST(FreeCellSolver, ParksCardsInFreeCellsWhenNothingElseHoldsThem) {
    // Only red cards are left, so no card can go on another; no column empties before the ace of
    // diamonds is up, and that ace lies under two diamonds that only the free cells can hold.
    SolverPosition p;
    p.foundations[0] = suit('s', 1, 13);
    p.foundations[1] = suit('c', 1, 13);
    p.columns[0] = cards("d1 d12 d11");
    // Column i gets d(i) under h(i-1), so column 2 is d2 below h1. All the hearts can go up, but
    // each of these columns keeps its diamond until d1 is out.
    for (int i = 2; i <= 7; ++i) p.columns[i - 1] = {SolverCard{'d', i}, SolverCard{'h', i - 1}};
    p.columns[7] = cards("d8 d9 d10 d13 h13 h12 h11 h10 h9 h8 h7");
    const auto moves = FreeCellSolver::solve(p);
    ASSERT_TRUE(moves);
    EXPECT_TRUE(wins(p, *moves));
    bool usedCell = false;
    for (const SolverMove& m : *moves) usedCell = usedCell || m.to[0] == 'c';
    EXPECT_TRUE(usedCell);
    // Winning takes at least 26 moves here, so three positions cannot be enough and the answer has
    // to be nothing, not a partial list.
    EXPECT_FALSE(FreeCellSolver::solve(p, {.maxPositions = 3}));
}

TEST(FreeCellSolver, WinsShuffledDeals) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        const SolverPosition p = SolverPosition::dealt(shuffledDeck(seed));
        const auto moves = FreeCellSolver::solve(p);
        ASSERT_TRUE(moves) << "seed " << seed;
        EXPECT_TRUE(wins(p, *moves)) << "seed " << seed;
    }
}

// Every cell full, no ace out, and no card fits on another.
SolverPosition stuckPosition() {
    SolverPosition p;
    // The column tops are 6, 4, 6, 4, 6, 8, 8 and 13, so none is one below another. The cell cards
    // would need a black 10, a black 12 or a card above a king.
    p.cells = {SolverCard{'h', 9}, SolverCard{'h', 11}, SolverCard{'d', 9}, SolverCard{'d', 13}};
    p.columns[0] = cards("h5 d6");
    p.columns[1] = cards("d2 h4");
    p.columns[2] = cards("s5 c6");
    p.columns[3] = cards("c2 s4");
    p.columns[4] = cards("h3 h6");
    p.columns[5] = cards("d3 d8");
    p.columns[6] = cards("s3 c8");
    p.columns[7] = cards("c3 s9 c13");
    return p;
}

TEST(FreeCellSolver, TellsAStuckPosition) {
    const auto base = stuckPosition;
    // A run h12 c11 on column 8 whose top card alone would fit the red queen of column 6.
    auto withRun = [](SolverPosition& p) {
        // The whole run needs a black king to land on, and c13 has just been replaced. Moving c11
        // alone onto d12 would be legal, but isStuck does not count it.
        p.columns[7] = cards("c3 h12 c11");
        p.columns[5] = cards("d3 d12");
    };
    struct Case {
        const char* label;
        std::function<void(SolverPosition&)> change;
        bool stuck;
    } cases[] = {
        {"no card fits anywhere", [](SolverPosition&) {}, true},
        {"a free cell is empty", [](SolverPosition& p) { p.cells[3].reset(); }, false},
        {"a column top fits another top", [](SolverPosition& p) { p.columns[1] = cards("d2 s7"); }, false},
        {"a cell's card fits a column", [](SolverPosition& p) { p.columns[2] = cards("s5 c10"); }, false},
        {"an ace on a column top", [](SolverPosition& p) { p.columns[0] = cards("h5 s1"); }, false},
        {"a cell's card fits a foundation", [](SolverPosition& p) { p.foundations[0] = suit('h', 1, 8); }, false},
        {"a column top fits a foundation", [](SolverPosition& p) { p.foundations[0] = suit('c', 1, 12); }, false},
        // The hint moves whole runs only.
        {"only part of a run could move", withRun, true},
        {"a run of two is over the limit without a free cell",
         [](SolverPosition& p) {
             // s13 would take the queen, but with four full cells and no empty column only one
             // card can move at a time, and the run has two.
             p.columns[7] = cards("c3 h12 c11");
             p.columns[4] = cards("h3 s13");
         },
         true},
        {"an empty column takes a card", [](SolverPosition& p) { p.columns[4].clear(); }, false},
    };
    for (const Case& c : cases) {
        SolverPosition p = base();
        c.change(p);
        EXPECT_EQ(FreeCellSolver::isStuck(p), c.stuck) << c.label << "\n" << p.describe();
    }
}

TEST(FreeCellSolver, FindsAWayIntoADeadEnd) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const SolverPosition p = SolverPosition::dealt(shuffledDeck(seed));
        const auto moves = FreeCellSolver::findStuck(p);
        ASSERT_TRUE(moves) << "seed " << seed;
        // A fresh deal has empty cells and so is not stuck, which makes an empty list a wrong
        // answer here.
        ASSERT_FALSE(moves->empty()) << "seed " << seed;
        SolverPosition at = p;
        for (std::size_t i = 0; i < moves->size(); ++i) {
            EXPECT_FALSE(FreeCellSolver::isStuck(at)) << "seed " << seed << ": stuck before move " << i + 1;
            // Replaying one move at a time lets isStuck be asked between moves.
            const std::vector<SolverMove> one{(*moves)[i]};
            ASSERT_TRUE(replays(at, one, &at)) << "seed " << seed;
        }
        EXPECT_TRUE(FreeCellSolver::isStuck(at)) << "seed " << seed << "\n" << at.describe();
    }
    const auto none = FreeCellSolver::findStuck(stuckPosition());
    // An empty list says the start is already stuck; no list would say that nothing was found
    // within the bound.
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << "a stuck start needs no move";
}

}  // namespace
}  // namespace qk::game::testing
