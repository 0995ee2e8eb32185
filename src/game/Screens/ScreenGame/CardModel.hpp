#pragma once

// What the stacks and the game need of a playing card. The card object on the table (Card)
// implements it; the stacks read and write the model fields and never touch the card's display
// object, the game moves the display group and asks the card to fly, turn and animate.
//
// A card is an engine object, so a `Value` carries it: the card puts itself into the game signals it
// sends, and the game reads it back with `as<CardModel>()`. Cards are always held by shared_ptr.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/graphics/Geometry.hpp"
#include "qklibrary/QKMath.hpp"

namespace qk::game {

class Stack;

// Where a touch found a card: its group's place and parent.
struct CardPlace {
    double x = 0;
    double y = 0;
    std::weak_ptr<Group> parent;
};

class CardModel : public Object {
public:
    CardModel(std::string suit, int value);
    ~CardModel() override = default;
    CardModel(const CardModel&) = delete;
    CardModel& operator=(const CardModel&) = delete;

    std::string typeName() const override { return "Card"; }

    // The card's game-object start: it shows its back and listens to touches.
    virtual void start() = 0;

    const std::string& suit() const { return suit_; }
    int value() const { return value_; }  // 1 (ace) to 13 (king)
    // Exactly one holds: hearts and diamonds are red, clubs and spades black.
    bool red() const { return red_; }
    bool black() const { return !red_; }
    // The suit's first letter and the value: "h12" for the queen of hearts; unique on the table.
    const std::string& name() const { return name_; }

    bool faceUp = false;
    // When set, the card ignores touches.
    bool cantBeTouched = false;
    // The stack that holds the card; the stack owns the card, not the other way round.
    Stack* stack = nullptr;
    // The card lying directly on this one in the same stack; its stack holds it.
    std::weak_ptr<CardModel> child;
    // Where the current touch found the card; every push clears it.
    std::optional<CardPlace> initialCardPosition;
    // Set once the current touch has moved far enough to drag; kept until the next touch is taken.
    bool crossedThreshold = false;
    // The handle of the tween moving the card, or nil.
    Value transition;

    // The card's display group: a child of the game's group.
    virtual GroupPtr group() const = 0;

    // The unscaled card size centred on the group's position.
    QKMath::Rect getRect() const;
    // True when the card is the last card of its stack.
    bool isTopCard() const;
    // Records the handle (or nil) on this card and every card lying on it.
    void setTransition(const Value& handle);
    // True when some card above this one, following the child links, has a transition.
    bool hasChildCardPlayingTransition() const;

    // Tweens the group to `pos` (in the coordinates of `parent` when one is given) in
    // min(distance / 0.4, 400) ms with "inOutQuad"; on arrival runs `callbacks` in order, then
    // clears the transition.
    virtual void snapToPosition(Point pos, std::vector<std::function<void()>> callbacks = {},
                                const GroupPtr& parent = nullptr) = 0;
    // Sends the card and every card lying on it back to where the current touch found them.
    virtual void snapBackToInitialCardPosition() = 0;
    virtual void pickUp() = 0;      // plays "pickup"
    virtual void turnToFace() = 0;  // plays "turn_face", the card is face up
    // Brings the group to the front of its parent, then the card lying on it, up the pile.
    virtual void toFront() = 0;
    // The victory animation: "victory_a" (parity 0) or "victory_b" and a random 1 to 3; the card
    // vanishes one second later.
    virtual void gameOver(int parity) = 0;

private:
    std::string suit_;
    int value_;
    bool red_;
    std::string name_;
};

using CardPtr = std::shared_ptr<CardModel>;

}  // namespace qk::game
