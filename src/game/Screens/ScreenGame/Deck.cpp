/*
 * Builds the pack one value at a time and starts each card as it is made. Shuffling sorts the
 * cards by random keys.
 */
#include "game/Screens/ScreenGame/Deck.hpp"

#include <algorithm>
#include <utility>

#include "game/Screens/ScreenGame/Card.hpp"
#include "game/Screens/ScreenGame/GameConstants.hpp"
#include "platform/Engine.hpp"
#include "platform/system/Random.hpp"

namespace qk::game {

Deck::Deck(int skin, const CardFactory& factory) : skin_(skin) {
    const CardFactory makeCard = factory ? factory : CardFactory(&Card::make);
    cards_.reserve(52);
    for (int value = 1; value <= 13; ++value) {
        for (const std::string& suit : GameConstants::kSuits) {
            CardPtr card = makeCard(skin, suit, value);
            card->start();
            cards_.push_back(std::move(card));
        }
    }
}

void Deck::shuffle() {
    Random& random = Engine::current().random();
    std::vector<std::pair<double, CardPtr>> keyed;
    keyed.reserve(cards_.size());
    for (CardPtr& card : cards_) keyed.emplace_back(random.real(), std::move(card));
    // Only the keys are compared, never the cards; two equal keys leave their cards in the order
    // they had. The keys are drawn in list order, so the result also depends on the order before
    // the shuffle.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    cards_.clear();
    for (auto& [key, card] : keyed) cards_.push_back(std::move(card));
}

}  // namespace qk::game
