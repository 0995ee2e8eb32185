#include "game/Screens/ScreenGame/Foundation.hpp"

#include <string>

namespace qk::game {

Foundation::Foundation(int index, const GameConstants& constants)
    : Stack(index, "f" + std::to_string(index), constants.foundationPosition(index), "slot_foundation") {}

// Only a card with nothing on it may go up; an empty foundation takes any ace.
bool Foundation::acceptsCard(const CardModel& card) const {
    const CardPtr& top = getTopCard();
    if (!top) return card.value() == 1;
    return card.child.expired() && card.suit() == top->suit() && card.value() == top->value() + 1;
}

}  // namespace qk::game
