/*
 * A stack that refuses any card while its own `card` is set, whatever the suit or value.
 */
#include "game/Screens/ScreenGame/CardCell.hpp"

#include <string>

namespace qk::game {

CardCell::CardCell(int index, const GameConstants& constants)
    : Stack(index, "c" + std::to_string(index), constants.cardCellPosition(index), "slot_freecell") {}

bool CardCell::acceptsCard(const CardModel&) const { return card == nullptr; }

}  // namespace qk::game
