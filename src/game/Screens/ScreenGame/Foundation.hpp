#pragma once

// A foundation "f1" to "f4", numbered from the right: it builds one suit up from the ace.

#include "game/Screens/ScreenGame/Stack.hpp"

namespace qk::game {

class Foundation : public Stack {
public:
    Foundation(int index, const GameConstants& constants);

    bool acceptsCard(const CardModel& card) const override;
};

}  // namespace qk::game
