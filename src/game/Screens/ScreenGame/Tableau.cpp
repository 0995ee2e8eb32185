/*
 * Runs one column of fanned cards: it places the next card, decides which cards can be picked up
 * and reports a tap on the empty column. A push or pop changes the card list and the count
 * together, then refreshes the touch flags and moves the click area to the new free place. Touches
 * arrive through a listener which the game object's start and stop hooks put on the group and take
 * off.
 */
#include "game/Screens/ScreenGame/Tableau.hpp"

#include <string>

#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKNotification.hpp"

namespace qk::game {

Tableau::Tableau(int index, const GameConstants& constants)
    : Stack(index, "t" + std::to_string(index), constants.tableauPosition(index), "slot_tableau"),
      clickArea_(std::make_shared<Rect>(GameConstants::kCardSize.width, GameConstants::kCardSize.height)),
      self_(std::make_shared<Tableau*>(this)) {
    clickArea_->setFillColor(1, 1, 0, 0);
    group_->insert(clickArea_);
    moveClickArea();

    const std::weak_ptr<Tableau*> alive = self_;
    // Returns true even when the column has gone, so the touch is still consumed.
    touchListener_ = Function([alive](const Values& a) -> Values {
        if (const auto self = alive.lock()) (*self)->touch(arg(a, 0));
        return {Value(true)};
    });
    // A copy lets the hooks use the listener without reaching into the column.
    const Function listener = touchListener_;
    // The hooks hold the group weakly: the group keeps its game object, which keeps the hooks.
    const std::weak_ptr<Group> weakGroup = group_;
    const TablePtr callbacks = Table::make({
        {"onStart", Function([weakGroup, listener](const Values&) -> Values {
             if (const auto g = weakGroup.lock()) g->addEventListener("touch", listener);
             return {};
         })},
        {"onStop", Function([weakGroup, listener](const Values&) -> Values {
             if (const auto g = weakGroup.lock()) g->removeEventListener("touch", listener);
             return {};
         })},
    });
    const auto& names = GameConstants::kGameObjectNotifications;
    const TablePtr notifications =
        Table::make({{"pause", names.pause}, {"resume", names.resume}, {"stop", names.stop}});
    QKGameObject::addFeaturesTo(Value(group_), Value(callbacks), Value(notifications));
    QKGameObject::of(Value(group_))->start();
}

Tableau::~Tableau() { group_->removeEventListener("touch", touchListener_); }

void Tableau::stop() {
    if (const GameObjectPtr object = QKGameObject::of(Value(group_))) object->stop();
}

void Tableau::moveClickArea() {
    const Point place = getCardPosition();
    clickArea_->setPosition(place.x, place.y);
}

void Tableau::touch(const Value& event) {
    // Only the end of a touch on an empty, unlocked column is reported.
    if (event["phase"].stringOr("") != "ended" || hasCards() || locked) return;
    QKNotification::shared()->notify(Value("kGameNotification"),
                                     {Value(Table::make({{"phase", "clickedTableau"}, {"tableauName", name_}}))});
}

// The previous top is not flagged here: enableSequences flags it unless the new card continues its run.
void Tableau::pushCard(const CardPtr& card) {
    // The count must rise before moveClickArea, which reads it through getCardPosition: with three
    // cards the next place is 3 * 17 = 51 units below the column's position.
    ++numberOfCards_;
    if (const CardPtr& top = getTopCard()) top->child = card;
    cards_.push_back(card);
    card->stack = this;
    card->initialCardPosition.reset();
    moveClickArea();
    enableSequences();
}

CardPtr Tableau::popCard() {
    if (cards_.empty()) return nullptr;
    CardPtr card = cards_.back();
    cards_.pop_back();
    if (!cards_.empty()) {
        cards_.back()->child.reset();
        // enableSequences clears flags only for matching pairs, so a new top that continues no run
        // must be freed here.
        cards_.back()->cantBeTouched = false;
    }
    --numberOfCards_;
    enableSequences();
    moveClickArea();
    return card;
}

Point Tableau::getCardPosition() const { return Point{position_.x, position_.y + kFanStep * numberOfCards_}; }

bool Tableau::acceptsCard(const CardModel& card) const {
    const CardPtr& top = getTopCard();
    if (!top) return true;
    // A top card of value 8 takes a 7 of the other colour.
    return top->value() == card.value() + 1 && top->red() != card.red();
}

std::optional<int> Tableau::getCardIndex(const CardModel& card) const {
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (cards_[i]->value() == card.value() && cards_[i]->suit() == card.suit()) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

CardPtr Tableau::getFirstMovableCard() const {
    for (const CardPtr& card : cards_) {
        if (!card->cantBeTouched) return card;
    }
    return getTopCard();
}

// The top card's flag is left as it is: during the deal it stays set until the deal ends.
void Tableau::enableSequences() {
    // Flags the cards below the top, then walks down from the top, clearing both cards of each
    // matching pair. With black 13, red 9, black 8, red 7 from the bottom up, the pairs 7-8 and
    // 8-9 match and 9-13 ends the walk, so the 13 stays flagged.
    std::size_t n = cards_.size();
    if (n == 0) return;
    for (std::size_t i = 0; i + 1 < n; ++i) cards_[i]->cantBeTouched = true;
    while (n > 1) {
        CardModel& cur = *cards_[n - 1];
        CardModel& below = *cards_[n - 2];
        if (cur.value() != below.value() - 1 || cur.red() == below.red()) break;
        below.cantBeTouched = false;
        cur.cantBeTouched = false;
        --n;
    }
}

}  // namespace qk::game
