#pragma once

// The in-game heads-up display: score, time and moves at the top, Undo, Hint and New at the bottom
// and the Auto button once the game can finish itself. It holds no game state; it sends the
// buttons' presses as hub signals and redraws its counters from the game's signals.

#include <memory>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::game {

class Hud : public std::enable_shared_from_this<Hud> {
public:
    // Built, not started. `config` is the scene's game configuration; the HUD does not read it.
    static std::shared_ptr<Hud> create(const TablePtr& config);
    virtual ~Hud();

    const GroupPtr& group() const { return group_; }

    // The game-object lifecycle of the group.
    void start();
    void stop();

    // The end-of-game form: the pulsing "Congratulations!", Undo and Hint hidden, the bottom row
    // raised, the Auto button (when shown) lowered off the screen.
    void showEndOfGame();
    // True once the end-of-game form shows: the game has ended.
    bool hasCongratulations() const;
    // What a press of Hint does.
    void hintButtonEvent();

protected:
    Hud() = default;

    GroupPtr group_;
};

}  // namespace qk::game
