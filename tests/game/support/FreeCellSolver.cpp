#include "game/support/FreeCellSolver.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace qk::game::testing {

namespace {

constexpr const char* kSuits = "hdsc";

// The search works on small codes: a card is suit index × 13 + value (1 to 52), 0 is no card.
using Code = unsigned char;

Code codeOf(const SolverCard& card) {
    const char* at = std::strchr(kSuits, card.suit);
    return static_cast<Code>((at - kSuits) * 13 + card.value);
}
SolverCard cardOf(Code code) { return SolverCard{kSuits[(code - 1) / 13], (code - 1) % 13 + 1}; }
int valueOf(Code code) { return (code - 1) % 13 + 1; }
int suitOf(Code code) { return (code - 1) / 13; }
bool redOf(Code code) { return suitOf(code) < 2; }

// A column takes `card` on `top` (0: an empty column takes anything).
bool columnTakes(Code top, Code card) {
    return top == 0 || (valueOf(top) == valueOf(card) + 1 && redOf(top) != redOf(card));
}

struct State {
    std::array<std::string, 8> columns;  // codes from the bottom up
    std::array<Code, 4> cells{};
    std::array<Code, 4> foundations{};  // the top card of each slot

    // The slot that takes `card`, or -1: its suit's slot, or for an ace the first empty one.
    int foundationFor(Code card) const {
        if (valueOf(card) == 1) {
            for (int i = 0; i < 4; ++i)
                if (foundations[i] == 0) return i;
            return -1;
        }
        for (int i = 0; i < 4; ++i)
            if (foundations[i] != 0 && foundations[i] + 1 == card && suitOf(foundations[i]) == suitOf(card)) return i;
        return -1;
    }
    int onFoundations() const {
        int n = 0;
        for (Code top : foundations) n += top == 0 ? 0 : valueOf(top);
        return n;
    }
    int foundationValue(int suit) const {
        for (Code top : foundations)
            if (top != 0 && suitOf(top) == suit) return valueOf(top);
        return 0;
    }
    int firstEmptyCell() const {
        for (int i = 0; i < 4; ++i)
            if (cells[i] == 0) return i;
        return -1;
    }
    int firstEmptyColumn() const {
        for (int i = 0; i < 8; ++i)
            if (columns[i].empty()) return i;
        return -1;
    }

    // Columns and cells are interchangeable and a suit's foundation may be any slot: positions that
    // differ only so are one position to the search.
    std::string key() const {
        std::array<std::string, 8> sorted = columns;
        std::sort(sorted.begin(), sorted.end());
        std::array<Code, 4> cellCodes = cells;
        std::sort(cellCodes.begin(), cellCodes.end());
        std::string out;
        for (const std::string& column : sorted) {
            out += column;
            out += '\xff';
        }
        out.append(cellCodes.begin(), cellCodes.end());
        for (int suit = 0; suit < 4; ++suit) out += static_cast<char>(foundationValue(suit));
        return out;
    }
};

// Where a move goes or comes from: a kind letter and a 0-based index.
struct Place {
    char kind;  // 't', 'c' or 'f'
    int index;
    std::string name() const { return std::string(1, kind) + std::to_string(index + 1); }
};

struct CodedMove {
    Place from;
    Place to;
    Code card;
};

State toState(const SolverPosition& position) {
    State s;
    for (int i = 0; i < 8; ++i)
        for (const SolverCard& card : position.columns[i]) s.columns[i].push_back(static_cast<char>(codeOf(card)));
    for (int i = 0; i < 4; ++i) s.cells[i] = position.cells[i] ? codeOf(*position.cells[i]) : 0;
    for (int i = 0; i < 4; ++i)
        s.foundations[i] = position.foundations[i].empty() ? 0 : codeOf(position.foundations[i].back());
    return s;
}

Code top(const std::string& column) { return column.empty() ? 0 : static_cast<Code>(column.back()); }

void applyCoded(State& s, const CodedMove& m) {
    switch (m.from.kind) {
        case 't': s.columns[m.from.index].pop_back(); break;
        case 'c': s.cells[m.from.index] = 0; break;
        default: throw std::logic_error("a move from a foundation");
    }
    switch (m.to.kind) {
        case 't': s.columns[m.to.index].push_back(static_cast<char>(m.card)); break;
        case 'c': s.cells[m.to.index] = m.card; break;
        case 'f': s.foundations[m.to.index] = m.card; break;
    }
}

// Every single-card move worth trying: equivalent targets (the empty columns, the empty cells) are
// tried once, at the lowest index.
std::vector<CodedMove> movesOf(const State& s) {
    std::vector<CodedMove> out;
    std::vector<std::pair<Place, Code>> sources;
    for (int i = 0; i < 8; ++i)
        if (!s.columns[i].empty()) sources.push_back({{'t', i}, top(s.columns[i])});
    for (int i = 0; i < 4; ++i)
        if (s.cells[i] != 0) sources.push_back({{'c', i}, s.cells[i]});
    const int emptyColumn = s.firstEmptyColumn();
    const int emptyCell = s.firstEmptyCell();
    for (const auto& [from, card] : sources) {
        if (const int f = s.foundationFor(card); f >= 0) out.push_back({from, {'f', f}, card});
        for (int i = 0; i < 8; ++i) {
            if (s.columns[i].empty() || (from.kind == 't' && from.index == i)) continue;
            if (columnTakes(top(s.columns[i]), card)) out.push_back({from, {'t', i}, card});
        }
        // A lone card moving to an empty column changes nothing.
        const bool lone = from.kind == 't' && s.columns[from.index].size() == 1;
        if (emptyColumn >= 0 && !lone) out.push_back({from, {'t', emptyColumn}, card});
        if (from.kind == 't' && emptyCell >= 0) out.push_back({from, {'c', emptyCell}, card});
    }
    return out;
}

// A card may go up at once when nothing could ever need to lie on it: the cards of the other colour
// one lower are up already (and the other suit of its colour is not far behind).
bool safeToFoundation(const State& s, Code card) {
    const int v = valueOf(card);
    if (v <= 2) return true;
    const bool red = redOf(card);
    int otherColour = 13;
    int sameColour = 13;
    for (int suit = 0; suit < 4; ++suit) {
        if (suit == suitOf(card)) continue;
        const int value = s.foundationValue(suit);
        if ((suit < 2) != red) otherColour = std::min(otherColour, value);
        else sameColour = std::min(sameColour, value);
    }
    return otherColour >= v - 1 && sameColour >= v - 2;
}

// Plays every safe foundation move, appending each to `moves`.
void playSafeMoves(State& s, std::vector<CodedMove>& moves) {
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < 12 && !again; ++i) {
            const Place from = i < 8 ? Place{'t', i} : Place{'c', i - 8};
            const Code card = i < 8 ? top(s.columns[i]) : s.cells[i - 8];
            if (card == 0 || !safeToFoundation(s, card)) continue;
            const int f = s.foundationFor(card);
            if (f < 0) continue;
            const CodedMove m{from, {'f', f}, card};
            applyCoded(s, m);
            moves.push_back(m);
            again = true;
        }
    }
}

// Lower is better: the cards still to go up weigh most, then the cards lying on a lower card of
// their column (each must move before that card can go up), then the cells in use.
int estimate(const State& s) {
    int buried = 0;
    for (const std::string& column : s.columns) {
        int lowest = 99;
        for (char c : column) {
            const int v = valueOf(static_cast<Code>(c));
            if (v > lowest) ++buried;
            lowest = std::min(lowest, v);
        }
    }
    int cells = 0;
    for (Code c : s.cells) cells += c != 0;
    int emptyColumns = 0;
    for (const std::string& column : s.columns) emptyColumns += column.empty();
    return 4 * (52 - s.onFoundations()) + 3 * buried + 2 * cells - 2 * emptyColumns;
}

SolverMove toMove(const CodedMove& m) { return SolverMove{m.from.name(), m.to.name(), cardOf(m.card)}; }

// The positions a search has reached, each with the moves that led to it from its parent.
struct Node {
    State state;
    int parent;
    std::vector<CodedMove> moves;
    int depth;
};

std::vector<SolverMove> pathTo(const std::vector<Node>& nodes, int at) {
    std::vector<SolverMove> out;
    for (; at > 0; at = nodes[at].parent)
        for (auto it = nodes[at].moves.rbegin(); it != nodes[at].moves.rend(); ++it) out.push_back(toMove(*it));
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<Place> placeOf(const std::string& name) {
    if (name.size() != 2 || !std::strchr("tcf", name[0]) || name[0] == '\0') return std::nullopt;
    const int index = name[1] - '1';
    const int count = name[0] == 't' ? 8 : 4;
    if (index < 0 || index >= count) return std::nullopt;
    return Place{name[0], index};
}

int emptyCells(const State& s) {
    int n = 0;
    for (Code c : s.cells) n += c == 0;
    return n;
}

// How many columns and cells have a move of the kind the game's hint looks for: the whole movable
// run of a column onto another column within the multi-card limit, or onto a foundation when it is
// a single card; a column's top card onto a foundation; a cell's card onto a foundation or a column.
int openings(const State& s) {
    int emptyColumns = 0;
    for (const std::string& column : s.columns) emptyColumns += column.empty();
    // The limit (1 + F) x 2^E, an empty target column counted among the E.
    const std::size_t limit = static_cast<std::size_t>(1 + emptyCells(s)) << emptyColumns;
    // The base of a column's movable run and the run's length.
    auto runOf = [](const std::string& column) {
        std::size_t base = column.size() - 1;
        while (base > 0) {
            const Code below = static_cast<Code>(column[base - 1]);
            const Code above = static_cast<Code>(column[base]);
            if (valueOf(above) + 1 != valueOf(below) || redOf(above) == redOf(below)) break;
            --base;
        }
        return std::pair<Code, std::size_t>{static_cast<Code>(column[base]), column.size() - base};
    };
    auto toColumn = [&](Code card, std::size_t run, int from) {
        for (int i = 0; i < 8; ++i)
            if (i != from && columnTakes(top(s.columns[i]), card) && run <= limit) return true;
        return false;
    };
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        if (s.columns[i].empty()) continue;
        const auto [base, run] = runOf(s.columns[i]);
        n += (run == 1 && s.foundationFor(base) >= 0) || toColumn(base, run, i) ||
             s.foundationFor(top(s.columns[i])) >= 0;
    }
    for (Code c : s.cells) n += c != 0 && (s.foundationFor(c) >= 0 || toColumn(c, 1, -1));
    return n;
}

bool stuck(const State& s) { return emptyCells(s) == 0 && openings(s) == 0; }

}  // namespace

SolverCard SolverCard::fromName(const std::string& name) {
    if (name.size() < 2 || !std::strchr(kSuits, name[0]) || name[0] == '\0')
        throw std::invalid_argument("not a card name: " + name);
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(name.substr(1), &used);
    } catch (const std::exception&) {
        throw std::invalid_argument("not a card name: " + name);
    }
    if (used != name.size() - 1 || value < 1 || value > 13) throw std::invalid_argument("not a card name: " + name);
    return SolverCard{name[0], value};
}

SolverPosition SolverPosition::dealt(const std::vector<SolverCard>& deck) {
    std::set<std::string> names;
    for (const SolverCard& card : deck) names.insert(card.name());
    if (deck.size() != 52 || names.size() != 52) throw std::invalid_argument("a deal needs 52 distinct cards");
    SolverPosition p;
    for (std::size_t i = 0; i < deck.size(); ++i) p.columns[i % 8].push_back(deck[i]);
    return p;
}

bool SolverPosition::won() const {
    for (const auto& f : foundations)
        if (f.size() != 13) return false;
    return true;
}

std::string SolverPosition::describe() const {
    std::ostringstream out;
    auto list = [&](const std::vector<SolverCard>& cards) {
        for (const SolverCard& c : cards) out << ' ' << c.name();
    };
    for (int i = 0; i < 8; ++i) {
        out << 't' << i + 1 << ':';
        list(columns[i]);
        out << '\n';
    }
    for (int i = 0; i < 4; ++i) out << 'c' << i + 1 << ": " << (cells[i] ? cells[i]->name() : "-") << '\n';
    for (int i = 0; i < 4; ++i) {
        out << 'f' << i + 1 << ':';
        list(foundations[i]);
        out << '\n';
    }
    return out.str();
}

bool FreeCellSolver::isLegal(const SolverPosition& position, const SolverMove& move) {
    const auto from = placeOf(move.from);
    const auto to = placeOf(move.to);
    if (!from || !to || from->kind == 'f' || move.from == move.to) return false;
    const SolverCard* card = nullptr;
    if (from->kind == 't') {
        if (position.columns[from->index].empty()) return false;
        card = &position.columns[from->index].back();
    } else {
        if (!position.cells[from->index]) return false;
        card = &*position.cells[from->index];
    }
    if (!(*card == move.card)) return false;
    switch (to->kind) {
        case 't': {
            const auto& column = position.columns[to->index];
            return column.empty() || (column.back().value == card->value + 1 && column.back().red() != card->red());
        }
        case 'c': return !position.cells[to->index];
        default: {
            const auto& foundation = position.foundations[to->index];
            if (foundation.empty()) return card->value == 1;
            return foundation.back().suit == card->suit && foundation.back().value + 1 == card->value;
        }
    }
}

void FreeCellSolver::apply(SolverPosition& position, const SolverMove& move) {
    if (!isLegal(position, move))
        throw std::logic_error("illegal move " + move.describe() + " in\n" + position.describe());
    const Place from = *placeOf(move.from);
    const Place to = *placeOf(move.to);
    if (from.kind == 't') position.columns[from.index].pop_back();
    else position.cells[from.index].reset();
    if (to.kind == 't') position.columns[to.index].push_back(move.card);
    else if (to.kind == 'c') position.cells[to.index] = move.card;
    else position.foundations[to.index].push_back(move.card);
}

bool FreeCellSolver::isStuck(const SolverPosition& position) { return stuck(toState(position)); }

std::optional<std::vector<SolverMove>> FreeCellSolver::solve(const SolverPosition& start, Options options) {
    std::vector<Node> nodes;
    nodes.push_back({toState(start), -1, {}, 0});
    playSafeMoves(nodes[0].state, nodes[0].moves);
    // The safe moves of the start position belong to the answer too: keep them on a node of their own.
    if (!nodes[0].moves.empty()) {
        Node first{nodes[0].state, 0, nodes[0].moves, 1};
        nodes[0].moves.clear();
        nodes.push_back(std::move(first));
    }
    std::unordered_set<std::string> seen{nodes.back().state.key()};
    // Best estimate first; among equals, fewer moves, then the older position, so the search is
    // the same on every machine.
    using Entry = std::tuple<int, int, int>;  // estimate, depth, node index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    open.push({estimate(nodes.back().state), nodes.back().depth, static_cast<int>(nodes.size()) - 1});
    while (!open.empty()) {
        const int at = std::get<2>(open.top());
        open.pop();
        if (nodes[at].state.onFoundations() == 52) return pathTo(nodes, at);
        for (const CodedMove& m : movesOf(nodes[at].state)) {
            Node next{nodes[at].state, at, {m}, nodes[at].depth + 1};
            applyCoded(next.state, m);
            playSafeMoves(next.state, next.moves);
            if (!seen.insert(next.state.key()).second) continue;
            if (seen.size() > options.maxPositions) return std::nullopt;
            const int score = estimate(next.state);
            const int depth = next.depth;
            nodes.push_back(std::move(next));
            open.push({score, depth, static_cast<int>(nodes.size()) - 1});
        }
    }
    return std::nullopt;
}

std::optional<std::vector<SolverMove>> FreeCellSolver::findStuck(const SolverPosition& start,
                                                                 std::size_t maxPositions) {
    // No safe foundation moves are added: every move is one a test plays. Closest to a dead end
    // first: the fewest empty cells, then the fewest columns and cells with a way out, then the
    // fewest moves.
    std::vector<Node> nodes;
    nodes.push_back({toState(start), -1, {}, 0});
    if (stuck(nodes[0].state)) return std::vector<SolverMove>{};
    std::unordered_set<std::string> seen{nodes[0].state.key()};
    using Entry = std::tuple<int, int, int>;  // closeness, depth, node index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    open.push({0, 0, 0});
    while (!open.empty()) {
        const int at = std::get<2>(open.top());
        open.pop();
        for (const CodedMove& m : movesOf(nodes[at].state)) {
            Node next{nodes[at].state, at, {m}, nodes[at].depth + 1};
            applyCoded(next.state, m);
            if (!seen.insert(next.state.key()).second) continue;
            if (seen.size() > maxPositions) return std::nullopt;
            if (stuck(next.state)) {
                nodes.push_back(std::move(next));
                return pathTo(nodes, static_cast<int>(nodes.size()) - 1);
            }
            const int closeness = 4 * emptyCells(next.state) + openings(next.state);
            const int depth = next.depth;
            nodes.push_back(std::move(next));
            open.push({closeness, depth, static_cast<int>(nodes.size()) - 1});
        }
    }
    return std::nullopt;
}

}  // namespace qk::game::testing
