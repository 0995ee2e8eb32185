#include "game/Screens/ScreenGame/CardModel.hpp"

#include <utility>

#include "game/Screens/ScreenGame/GameConstants.hpp"

namespace qk::game {

CardModel::CardModel(std::string suit, int value) : suit_(std::move(suit)), value_(value), red_(isRedSuit(suit_)) {}

}  // namespace qk::game
