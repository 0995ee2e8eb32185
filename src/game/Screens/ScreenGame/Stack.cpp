/*
 * Keeps the cards of one stack in order, bottom first, and maintains the links that depend on that
 * order. A push points the old top at the new card and the new card at its stack; a pop clears the
 * link from the new top to the card that left. A subclass can change where the next card goes and
 * what is accepted, and the drop rectangle follows it.
 */
#include "game/Screens/ScreenGame/Stack.hpp"

#include <utility>

#include "qklibrary/QKStyle.hpp"

namespace qk::game {

namespace {
constexpr const char* kCardSheet = "assets/ScreenGame/Cards-sheet.png";
constexpr const char* kCardSheetInfo = "assets.ScreenGame.Cards-sheet";
}  // namespace

Stack::Stack() : group_(std::make_shared<Group>()) {}

Stack::Stack(int index, std::string name, Point position, const std::string& slotFrame)
    : group_(std::make_shared<Group>()), index_(index), name_(std::move(name)), position_(position) {
    const DisplayObjectPtr slot = QKStyle::newImageObject(
        Table::make({{"name", slotFrame}, {"imageSheet", kCardSheet}, {"sheetInfo", kCardSheetInfo}}));
    slot->setPosition(position_.x, position_.y);
    slot->setXScale(GameConstants::kCardScale.x);
    slot->setYScale(GameConstants::kCardScale.y);
    group_->insert(slot);
}

void Stack::pushCard(const CardPtr& card) {
    // The old top is read before the new card goes in; afterwards getTopCard would return the new
    // card, which would then link to itself.
    if (const CardPtr& top = getTopCard()) {
        top->child = card;
        top->cantBeTouched = true;
    }
    cards_.push_back(card);
    card->stack = this;
    card->initialCardPosition.reset();
}

// A card that becomes the top again keeps its flag: only an undo takes a card off a foundation, and
// the cards left there stay untouchable.
CardPtr Stack::popCard() {
    if (cards_.empty()) return nullptr;
    CardPtr card = cards_.back();
    cards_.pop_back();
    if (!cards_.empty()) cards_.back()->child.reset();
    return card;
}

CardPtr Stack::getTopCard() const { return cards_.empty() ? nullptr : cards_.back(); }

bool Stack::acceptsCard(const CardModel&) const { return false; }

// getCardPosition is virtual, so a column's rectangle moves down with its fan.
QKMath::Rect Stack::getRect() const { return cardRectAround(getCardPosition()); }

QKMath::Rect cardRectAround(Point centre) {
    const double halfWidth = GameConstants::kCardSize.width / 2;
    const double halfHeight = GameConstants::kCardSize.height / 2;
    return QKMath::Rect{centre.x - halfWidth, centre.x + halfWidth, centre.y - halfHeight, centre.y + halfHeight};
}

}  // namespace qk::game
