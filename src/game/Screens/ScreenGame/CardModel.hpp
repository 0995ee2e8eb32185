#pragma once

// What the stacks need of a playing card. The card object on the table implements it; the stacks
// read and write these fields and never touch the card's display object.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.hpp"

namespace qk::game {

class Stack;

class CardModel {
public:
    CardModel(std::string suit, int value);
    virtual ~CardModel() = default;
    CardModel(const CardModel&) = delete;
    CardModel& operator=(const CardModel&) = delete;

    // The card's game-object start: it shows its back and listens to touches.
    virtual void start() = 0;

    const std::string& suit() const { return suit_; }
    int value() const { return value_; }  // 1 (ace) to 13 (king)
    // Exactly one holds: hearts and diamonds are red, clubs and spades black.
    bool red() const { return red_; }
    bool black() const { return !red_; }

    bool faceUp = false;
    // When set, the card ignores touches.
    bool cantBeTouched = false;
    // The stack that holds the card; the stack owns the card, not the other way round.
    Stack* stack = nullptr;
    // The card lying directly on this one in the same stack; its stack holds it.
    std::weak_ptr<CardModel> child;
    // Where a drag started; every push clears it.
    std::optional<Point> initialCardPosition;

private:
    std::string suit_;
    int value_;
    bool red_;
};

using CardPtr = std::shared_ptr<CardModel>;

}  // namespace qk::game
