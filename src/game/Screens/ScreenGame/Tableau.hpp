#pragma once

// A column "t1" to "t8": cards fanned downwards 17 units apart, of which the top card and the
// unbroken run under it that descends by one and alternates colours can be touched.
//
// The column is a game object over its display group, following the object signals of
// GameConstants: started when it is made, it consumes every touch on its group until it stops.

#include <memory>

#include "game/Screens/ScreenGame/Stack.hpp"
#include "platform/Value.hpp"
#include "platform/display/Shapes.hpp"

namespace qk::game {

class Tableau : public Stack {
public:
    static constexpr double kFanStep = 17;

    Tableau(int index, const GameConstants& constants);
    ~Tableau() override;

    CardPtr popCard() override;
    void pushCard(const CardPtr& card) override;
    Point getCardPosition() const override;
    // An empty column takes any card; otherwise one below the top card's value, of the other colour.
    bool acceptsCard(const CardModel& card) const override;

    int numberOfCards() const { return numberOfCards_; }
    // 1-based from the bottom, of the card with the same value and suit.
    std::optional<int> getCardIndex(const CardModel& card) const;
    // The lowest card whose touch flag is clear; the top card when all are flagged.
    CardPtr getFirstMovableCard() const;
    // Recomputes the touch flags of the movable run.
    void enableSequences();

    // A transparent card-sized rectangle at the next card's place.
    const std::shared_ptr<Rect>& clickArea() const { return clickArea_; }
    // Set by the game when it makes the column: a locked column sends no "clickedTableau".
    bool locked = false;

    // Stops the column directly, as "kStopObjects" does: its touch listener comes off.
    void stop();

private:
    void moveClickArea();
    void touch(const Value& event);

    int numberOfCards_ = 0;
    std::shared_ptr<Rect> clickArea_;
    // The listeners reach the column through this token, which dies with the column; the group may
    // outlive it in the game's display list.
    std::shared_ptr<Tableau*> self_;
    Function touchListener_;
};

}  // namespace qk::game
