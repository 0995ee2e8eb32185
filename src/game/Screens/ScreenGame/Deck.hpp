#pragma once

// The 52 cards of one game in a random order. The game deals them from the front of the list.
// The deck keeps no seed: the order comes from the engine's shared generator, so it is fixed only
// by seeding that generator (QKUtil::setRandomSeed).

#include <functional>
#include <string>
#include <vector>

#include "game/Screens/ScreenGame/CardModel.hpp"

namespace qk::game {

class Deck {
public:
    // Makes the card of a card-back number, a suit and a value; the deck starts it.
    using CardFactory = std::function<CardPtr(int skin, const std::string& suit, int value)>;

    // The cards grouped by value from the ace up, each value in the suit order of GameConstants;
    // without a factory, the table's cards (Card::make).
    explicit Deck(int skin, const CardFactory& makeCard = {});

    int skin() const { return skin_; }
    std::vector<CardPtr>& cards() { return cards_; }
    const std::vector<CardPtr>& cards() const { return cards_; }

    // Orders the cards by a key drawn for each in [0, 1). Needs a running engine.
    void shuffle();

private:
    int skin_;
    std::vector<CardPtr> cards_;
};

}  // namespace qk::game
