/*
 * Holds the card logic that needs no skeleton, chiefly walks along the `child` links.
 */
#include "game/Screens/ScreenGame/CardModel.hpp"

#include <utility>

#include "game/Screens/ScreenGame/GameConstants.hpp"
#include "game/Screens/ScreenGame/Stack.hpp"

namespace qk::game {

// An empty suit gets '?' as its letter, so value 5 would be named "?5".
CardModel::CardModel(std::string suit, int value)
    : suit_(std::move(suit)),
      value_(value),
      red_(isRedSuit(suit_)),
      name_(std::string(1, suit_.empty() ? '?' : suit_.front()) + std::to_string(value)) {}

QKMath::Rect CardModel::getRect() const {
    const GroupPtr g = group();
    // Without a group the rectangle is centred on the origin.
    return cardRectAround(g ? Point{g->x(), g->y()} : Point{});
}

bool CardModel::isTopCard() const { return stack && stack->getTopCard().get() == this; }

void CardModel::setTransition(const Value& handle) {
    for (CardModel* card = this; card;) {
        card->transition = handle;
        const CardPtr next = card->child.lock();
        card = next.get();
    }
}

bool CardModel::hasChildCardPlayingTransition() const {
    // Starts at the child, so callers test this card's own transition separately.
    for (CardPtr card = child.lock(); card; card = card->child.lock()) {
        if (!card->transition.isNil()) return true;
    }
    return false;
}

}  // namespace qk::game
