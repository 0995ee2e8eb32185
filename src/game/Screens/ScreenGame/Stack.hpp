#pragma once

// The model of one card stack: its cards from the bottom up, the link from each card to the card
// lying on it and each card's touch flag. The game decides every move and moves the display
// objects; a stack only keeps the order, so it never checks its callers.
//
// A stack's display group holds only its slot image (and a column's click area); the cards stay
// children of the game's group, so stack and card positions share one coordinate space once the
// game has put the stack's group into its own.

#include <string>
#include <vector>

#include "game/Screens/ScreenGame/CardModel.hpp"
#include "game/Screens/ScreenGame/GameConstants.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKMath.hpp"

namespace qk::game {

class Stack {
public:
    Stack();
    virtual ~Stack() = default;
    Stack(const Stack&) = delete;
    Stack& operator=(const Stack&) = delete;

    const std::vector<CardPtr>& cards() const { return cards_; }
    int index() const { return index_; }
    const std::string& name() const { return name_; }
    // 't', 'f' or 'c': the first letter of the name.
    char kind() const { return name_.empty() ? '\0' : name_.front(); }
    Point position() const { return position_; }
    const GroupPtr& group() const { return group_; }

    // The top card, removed; nothing for an empty stack.
    virtual CardPtr popCard();
    virtual void pushCard(const CardPtr& card);
    bool hasCards() const { return !cards_.empty(); }
    CardPtr getTopCard() const;
    // Where the next card goes.
    virtual Point getCardPosition() const { return position_; }
    virtual bool acceptsCard(const CardModel& card) const;
    // The drop rectangle: the unscaled card size centred on the next card's place.
    QKMath::Rect getRect() const;

protected:
    // `slotFrame`: the frame of the card sheet drawn under the stack.
    Stack(int index, std::string name, Point position, const std::string& slotFrame);

    GroupPtr group_;
    std::vector<CardPtr> cards_;
    int index_ = 0;
    std::string name_;
    Point position_;
};

// The unscaled card size centred on `centre`; larger than the drawn slot.
QKMath::Rect cardRectAround(Point centre);

}  // namespace qk::game
