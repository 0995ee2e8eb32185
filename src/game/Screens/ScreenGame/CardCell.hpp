#pragma once

// A free cell "c1" to "c4": room for one card. The game sets and clears `card` as it moves a card in
// or out, and only ever sends a single card here.

#include "game/Screens/ScreenGame/Stack.hpp"

namespace qk::game {

class CardCell : public Stack {
public:
    CardCell(int index, const GameConstants& constants);

    bool acceptsCard(const CardModel& card) const override;

    CardPtr card;
};

}  // namespace qk::game
