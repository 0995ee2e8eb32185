#pragma once

// One playing card on the table: a skeleton object (QKSkeleton over "assets/ScreenGame/card.json")
// that shows a face and a back, turns over, follows the finger with every card lying on it, reports
// touches and releases on the shared hub, flies to a place on a tween and plays the victory
// animations. It knows nothing of the rules: the game decides what a release means and where the
// card goes; the stacks keep its `stack`, `child` and `cantBeTouched`.
//
// Signals sent on the shared hub: "kGameNotification" {phase = "cardWasTouched"} at the start of
// every touch on the card, and {phase = "cardWasReleased", card = the card itself} at the end of a
// touch the card took at its start. Signal received while started: "kCardBackChanged"
// {phase = "kCardBackChanged", index}.
//
// A touch the card takes gives its group the stage's focus for every touch, until the touch ends
// or is cancelled. A touch that is cancelled, or that ends while the card may not be touched (a move
// of the game took it away, or it lies face down), gives the focus back and forgets where it began,
// and the card answers the next touch; a pile the finger dragged and that nothing is flying goes
// back to where the touch found it. A card that stops while held gives the focus back too.
//
// Ownership: the card owns its skeleton object; the skeleton's group is the card's display group,
// owned by the display parent the game puts it in (it may outlive the card). Every listener and hook
// reaches the card through a weak call (`weakCall`), and the card's subscriptions take its listeners
// off the group and the hub when it stops or goes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/Screens/ScreenGame/CardModel.hpp"
#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/graphics/Geometry.hpp"
#include "qkskeleton/QKSkeleton.hpp"

namespace qk::game {

class Card : public CardModel {
public:
    static inline const std::string kSkeletonJson = "assets/ScreenGame/card.json";
    static inline const std::string kImageSheetFolder = "assets/ScreenGame/";
    static inline const std::string kSheetInfoPath = "assets.ScreenGame.";
    // How far (in content units) a touch must move before the card follows it.
    static constexpr double kDragThreshold = 15;
    // The animations of the card skeleton, all in the one state "general".
    static const std::vector<std::string>& animationNames();

    // A card with the back number `skin` (1 and up), not started yet. A Deck::CardFactory.
    static CardPtr make(int skin, const std::string& suit, int value);
    static std::shared_ptr<Card> create(int skin, const std::string& suit, int value);

    ~Card() override;

    int skin() const { return skin_; }
    const QKSkeletonPtr& skeleton() const { return skeleton_; }
    GroupPtr group() const override;

    // The game-object lifecycle of the skeleton: start shows the back and listens to touches and
    // back changes; stop (also on "kStopObjects" and when the group is removed) stops listening.
    void start() override;
    void stop();

    void snapToPosition(Point pos, std::vector<std::function<void()>> callbacks = {},
                        const GroupPtr& parent = nullptr) override;
    void snapBackToInitialCardPosition() override;
    void pickUp() override;
    void turnToFace() override;
    void toFront() override;
    void gameOver(int parity) override;

    // The touch mechanics, by phase. Each answers whether the touch is consumed.
    bool wasTouched(const Value& event);
    bool wasReleased();
    // Remembers where the card and the cards on it lie; `touch` is the touch point on this card
    // (none for the cards above it).
    void setInitialCardPosition(std::optional<Point> touch);
    // The offset of the card and of every card above it from the touch point.
    void setMovementOffset(double x, double y);
    void moveTo(double x, double y);

    // Where the current touch began on the card; set only while the card holds a touch it took.
    std::optional<Point> touchBeganPosition;
    // The card's position minus the touch point at the start of the drag.
    std::optional<Point> movementOffset;

private:
    Card(int skin, const std::string& suit, int value);
    std::shared_ptr<Card> self() { return std::static_pointer_cast<Card>(shared_from_this()); }
    std::weak_ptr<Card> weakSelf() { return self(); }
    bool touch(const Value& event);
    void onStart();
    void onStop();
    void backChanged(const Value& payload);
    void showBack(int number);
    // The touch ends without a release: the focus goes back and the touch start is forgotten.
    void abandonTouch();
    void releaseFocus();
    void clearMovementOffsets();

    int skin_;
    QKSkeletonPtr skeleton_;
    // While started: "touch" on the group and "kCardBackChanged" on the hub.
    Subscription touches_;
    Subscription backChanges_;
    bool listening_ = false;
};

}  // namespace qk::game
