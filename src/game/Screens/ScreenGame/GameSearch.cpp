// The moves the game looks for itself: the smart move of a tap, the hint and the auto-complete. All
// three share `checkForAutoMove` and find nothing while the deal holds the table (`isLocked`).

#include <memory>

#include "game/Screens/ScreenGame/Game.hpp"
#include "platform/Engine.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKPausableTimer.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk::game {

namespace {

constexpr double kAutoCompleteTickMs = 100;

constexpr double kHintScale = 1.4;
constexpr double kHintTimeMs = 200;
constexpr int kHintCost = 2;

}  // namespace

std::optional<Move> Game::checkForAutoMove(const CardPtr& card, bool foundationsOnly) const {
    if (isLocked_ || !card || !card->stack) return std::nullopt;
    const std::string& from = card->stack->name();

    // Only a single card goes to a foundation: never the base of a run with cards on it.
    if (card->isTopCard()) {
        for (const auto& foundation : foundations_) {
            if (foundation->acceptsCard(*card)) return Move{from, foundation->name(), "", 0};
        }
    }
    if (foundationsOnly) return std::nullopt;

    for (const auto& tableau : tableaus_) {
        if (tableau->acceptsCard(*card) && multiCardLimitAllows(*card)) return Move{from, tableau->name(), "", 0};
    }
    return std::nullopt;
}

bool Game::findHintMove(bool withCost) {
    if (isLocked_) return false;

    std::optional<std::pair<Move, CardPtr>> found;
    for (const auto& tableau : tableaus_) {
        if (!tableau->hasCards()) continue;
        // The whole movable run first; then the top card alone, to a foundation only.
        if (CardPtr base = tableau->getFirstMovableCard()) {
            if (auto move = checkForAutoMove(base)) {
                found.emplace(*move, base);
                break;
            }
        }
        if (CardPtr top = tableau->getTopCard()) {
            if (auto move = checkForAutoMove(top, true)) {
                found.emplace(*move, top);
                break;
            }
        }
    }
    if (!found) {
        for (const auto& cell : cardCells_) {
            if (!cell->card) continue;
            if (auto move = checkForAutoMove(cell->card)) {
                found.emplace(*move, cell->card);
                break;
            }
        }
    }

    if (!withCost) return found.has_value();
    // The Hint button costs its points whether or not it shows anything.
    increaseScore(-kHintCost);
    if (!found) return false;
    hint({*found});
    return true;
}

void Game::hint(const std::vector<std::pair<Move, CardPtr>>& list) {
    if (list.empty()) return;
    const auto pick =
        static_cast<std::size_t>(Engine::current().random().integer(1, static_cast<long long>(list.size())));
    const auto& [move, recorded] = list[pick - 1];
    CardPtr card = recorded;
    if (!card) {
        if (Stack* source = getStackByName(move.from)) card = source->getTopCard();
    }
    // A card already in a tween keeps it; the hint then shows nothing.
    if (!card || !card->transition.isNil()) return;

    // The pulse is the card's transition while it runs, so the card cannot be picked up meanwhile.
    // It clears only its own mark: a move may have sent the card on a flight of its own since.
    std::weak_ptr<CardModel> weakCard = card;
    auto pulse = std::make_shared<std::weak_ptr<QKTransitionImproved::Tween>>();
    Function onComplete([weakCard, pulse](const Values&) {
        auto target = weakCard.lock();
        auto tween = pulse->lock();
        if (target && tween && target->transition == Value(tween)) target->transition = Value();
        return Values{};
    });
    auto params = Table::make({
        {"xScale", kHintScale},
        {"yScale", kHintScale},
        {"time", kHintTimeMs},
        {"transition", "inOutQuad"},
        {"loopDirection", "bounce"},
        {"loopCount", 1},
        {"onComplete", onComplete},
    });
    auto tween = QKTransitionImproved::to(Value(card->group()), params);
    *pulse = tween;
    card->transition = Value(tween);
}

void Game::startAutoComplete() {
    autoCompleteMoves_.clear();
    pushAutoCompleteMoves();
}

void Game::pushAutoCompleteMoves() {
    for (const auto& tableau : tableaus_) pushAutoCompleteMove(*tableau);
    for (const auto& cell : cardCells_) pushAutoCompleteMove(*cell);
    if (autoCompleteMoves_.empty()) return;

    // Ticks for as long as the game lives; the completion test or the game's stop ends it.
    std::weak_ptr<Game> weak = weak_from_this();
    Function tick([weak](const Values& args) {
        if (auto self = weak.lock()) {
            self->popAutoCompleteMove();
        } else if (auto timer = arg(args, 0)["source"].as<QKPausableTimer::Timer>()) {
            timer->cancel();
        }
        return Values{};
    });
    timers().startTimer(kAutoCompleteTimer, kAutoCompleteTickMs, tick, 0);
}

bool Game::pushAutoCompleteMove(Stack& stack) {
    CardPtr top = stack.getTopCard();
    if (!top) return false;
    auto move = checkForAutoMove(top, true);
    if (!move) return false;
    autoCompleteMoves_.push_back({*move, top});
    return true;
}

void Game::popAutoCompleteMove() {
    if (autoCompleteMoves_.empty()) {
        pushAutoCompleteMoves();
        return;
    }
    AutoCompleteEntry entry = autoCompleteMoves_.front();
    autoCompleteMoves_.erase(autoCompleteMoves_.begin());

    // The position may have changed since the scan: the move stands only if the foundation takes
    // the source's top card as it is now.
    Stack* source = getStackByName(entry.move.from);
    Stack* target = getStackByName(entry.move.to);
    if (!source || !target) return;
    CardPtr top = source->getTopCard();
    if (!top || !target->acceptsCard(*top)) return;
    makeMove(entry.move, top->name());
}

}  // namespace qk::game
