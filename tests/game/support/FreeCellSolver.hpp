#pragma once

// A FreeCell player for the whole-app tests: it takes a position (normally the deal the game made),
// and finds either a way to win or a way into a stuck position, as a list of single-card moves
// between the game's stack names ("t1".."t8", "c1".."c4", "f1".."f4").
//
// It knows nothing of the game's code: the rules are FreeCell's own, written here a second time on
// purpose, so that the game's stacks can be checked against them after every scripted move.
// - a column takes a card one lower than its top card and of the other colour, or any card when
//   empty;
// - a foundation takes an ace when empty, then the next card of its suit;
// - a free cell holds one card.
// Choices a player makes without thinking are fixed so that the game's own choices agree with them:
// an ace goes to the lowest-numbered empty foundation (what a tap does), and a card put aside goes
// to the lowest-numbered empty free cell.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qk::game::testing {

// A card as the game names it: suit letter and value, "h12" for the queen of hearts.
struct SolverCard {
    char suit = 'h';  // 'h', 'd', 's' or 'c'
    int value = 1;    // 1 (ace) to 13 (king)

    bool red() const { return suit == 'h' || suit == 'd'; }
    std::string name() const { return std::string(1, suit) + std::to_string(value); }
    bool operator==(const SolverCard&) const = default;

    // Raises std::invalid_argument for a name that is not a card's.
    static SolverCard fromName(const std::string& name);
};

struct SolverPosition {
    std::array<std::vector<SolverCard>, 8> columns;  // each from the bottom up
    std::array<std::optional<SolverCard>, 4> cells;
    std::array<std::vector<SolverCard>, 4> foundations;  // each from the ace up

    bool operator==(const SolverPosition&) const = default;

    // The game's deal: card i of the deck goes to column (i mod 8) + 1, in passes from the first
    // entry, so columns 1 to 4 get 7 cards and 5 to 8 get 6. Raises std::invalid_argument unless the
    // deck holds 52 distinct cards.
    static SolverPosition dealt(const std::vector<SolverCard>& deck);

    bool won() const;
    // One line per stack, for failure messages.
    std::string describe() const;
};

// A single-card move between stack names.
struct SolverMove {
    std::string from;
    std::string to;
    SolverCard card;

    std::string describe() const { return card.name() + " " + from + "->" + to; }
};

class FreeCellSolver {
public:
    struct Options {
        // The search gives up after this many distinct positions.
        std::size_t maxPositions = 200000;
    };

    // A winning list of moves, or nothing when none was found within the bound.
    static std::optional<std::vector<SolverMove>> solve(const SolverPosition& start, Options options);
    static std::optional<std::vector<SolverMove>> solve(const SolverPosition& start) { return solve(start, Options{}); }

    // A list of moves that ends in a stuck position (see `isStuck`) and passes through none before
    // it, or nothing within the bound.
    static std::optional<std::vector<SolverMove>> findStuck(const SolverPosition& start,
                                                            std::size_t maxPositions = 50000);

    // Every free cell full and no move of the kind the game's hint looks for: the whole movable run
    // of a column onto another column (within the multi-card limit) or, when it is a single card,
    // onto a foundation; a column's top card onto a foundation; a free cell's card onto a foundation
    // or a column.
    static bool isStuck(const SolverPosition& position);

    // Whether the move is legal in the position by FreeCell's rules (the moved card must be the top
    // card of its column, or the card of its cell, and the target must take it).
    static bool isLegal(const SolverPosition& position, const SolverMove& move);
    // Applies a legal move; raises std::logic_error for an illegal one.
    static void apply(SolverPosition& position, const SolverMove& move);
};

}  // namespace qk::game::testing
