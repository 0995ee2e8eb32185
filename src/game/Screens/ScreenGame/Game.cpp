#include "game/Screens/ScreenGame/Game.hpp"

namespace qk::game {

// Placeholder until the game object is built: an empty group.
std::shared_ptr<Game> Game::create(const TablePtr& config, Deck::CardFactory) {
    std::shared_ptr<Game> game(new Game());
    game->group_ = std::make_shared<Group>();
    game->config_ = config;
    return game;
}

Game::~Game() = default;

void Game::start() {}
void Game::stop() {}
void Game::pause() {}
void Game::resume() {}

}  // namespace qk::game
