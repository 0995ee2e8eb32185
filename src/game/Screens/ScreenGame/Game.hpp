#pragma once

// The FreeCell game object: a display group with the game-object features that owns the table
// background, the deck, the sixteen stacks, the moves made, the score, the move count and the game
// clock, and is the only place where cards change stacks.

#include <memory>

#include "game/Screens/ScreenGame/Deck.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::game {

class Game : public std::enable_shared_from_this<Game> {
public:
    // `config`: a game configuration (GameConfiguration::make). `makeCard` makes the deck's cards;
    // by default the table's skeleton cards.
    static std::shared_ptr<Game> create(const TablePtr& config, Deck::CardFactory makeCard = {});
    virtual ~Game();

    const GroupPtr& group() const { return group_; }
    const TablePtr& config() const { return config_; }

    // The game-object lifecycle of the group.
    void start();
    void stop();
    void pause();
    void resume();

protected:
    Game() = default;

    GroupPtr group_;
    TablePtr config_;
};

}  // namespace qk::game
