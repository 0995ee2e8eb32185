/*
 * Turns touch phases into taking, dragging and releasing a pile of cards, and drives the
 * skeleton's animations and the flight tweens. create() gives the skeleton hooks to onStart() and
 * onStop(), which add and drop the listeners. While started, touch() dispatches to wasTouched(),
 * moveTo(), and wasReleased() or abandonTouch(). Those phases share touchBeganPosition,
 * movementOffset, crossedThreshold and the transition handle. A pile is found by following the
 * `child` links upward from the touched card.
 */
#include "game/Screens/ScreenGame/Card.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "game/Screens/ScreenGame/GameConstants.hpp"
#include "platform/Engine.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk::game {

namespace {

const char* const kGameNotification = "kGameNotification";
// Serves both as the hub's notification name and as the `phase` that backChanged() expects in the
// payload.
const char* const kCardBackChanged = "kCardBackChanged";

// `child` links are typed as CardModel; a null answer, from an empty link or another kind of card,
// ends the pile loops that step with this cast.
std::shared_ptr<Card> asCard(const CardPtr& card) { return std::dynamic_pointer_cast<Card>(card); }

void notifyGame(const TablePtr& payload) {
    QKNotification::shared()->notify(Value(kGameNotification), {Value(payload)});
}

}  // namespace

const std::vector<std::string>& Card::animationNames() {
    static const std::vector<std::string> names{
        "nomove",       "turn_face",  "set_face",   "turn_back", "set_back",       "fade_in",
        "fade_out",     "pickup",     "select",     "desselect", "disabled_start", "disabled_idle",
        "disabled_end", "hint_start", "hint_idle",  "hint_end",  "victory_a1",     "victory_a2",
        "victory_a3",   "victory_b1", "victory_b2", "victory_b3"};
    return names;
}

CardPtr Card::make(int skin, const std::string& suit, int value) { return create(skin, suit, value); }

Card::Card(int skin, const std::string& suit, int value) : CardModel(suit, value), skin_(skin) {}

std::shared_ptr<Card> Card::create(int skin, const std::string& suit, int value) {
    // The constructor is private, so std::make_shared cannot reach it; the skeleton is added
    // afterwards because its hooks need a weak pointer to an owned card.
    std::shared_ptr<Card> card(new Card(skin, suit, value));
    // The card owns the skeleton and the skeleton keeps the hooks, so a shared pointer in them
    // would form a cycle and the card would never be destroyed.
    const std::weak_ptr<Card> weak = card;

    TablePtr animations = Table::make();
    for (const std::string& name : animationNames()) animations->append(name);
    const auto& names = GameConstants::kGameObjectNotifications;
    const TablePtr config = Table::make({
        {"json", kSkeletonJson},
        {"baseImageSheetFolder", kImageSheetFolder},
        {"baseSheetInfoPath", kSheetInfoPath},
        {"animationStates", Value(Table::make({{"general", Value(Table::make({{"animations", Value(animations)}}))},
                                               {"zIndex", Value(Table::list({"general"}))}}))},
        {"mixes", Value(Table::make())},
        {"gameObject",
         Value(Table::make({
             {"callbacks", Value(Table::make({
                               {"onStart", Function::fromVoid(weakCall(weak, &Card::onStart))},
                               {"onStop", Function::fromVoid(weakCall(weak, &Card::onStop))},
                           }))},
             {"notifications",
              Value(Table::make({{"pause", names.pause}, {"resume", names.resume}, {"stop", names.stop}}))},
         }))},
    });
    // group(), start() and stop() dereference `skeleton_`, so they may be called only from here
    // on.
    card->skeleton_ = QKSkeleton::new_(config);
    card->skeleton_->group->setXScale(GameConstants::kCardScale.x);
    card->skeleton_->group->setYScale(GameConstants::kCardScale.y);
    return card;
}

// The subscriptions end with the card; a touch it holds gives the focus back.
Card::~Card() {
    // A stopped card has already given the focus back, and without an engine there is nothing to
    // give it to. Only releaseFocus() is used: clearMovementOffsets() calls self(), and
    // shared_from_this() throws once the last owner is gone.
    if (listening_ && Engine::exists()) releaseFocus();
}

GroupPtr Card::group() const { return skeleton_->group; }

void Card::start() {
    if (const GameObjectPtr object = skeleton_->gameObject()) object->start();
}

void Card::stop() {
    if (const GameObjectPtr object = skeleton_->gameObject()) object->stop();
}

// Runs after the skeleton's own start (setup pose, frame driver).
void Card::onStart() {
    // A second start without a stop keeps the existing subscriptions, but still resets the
    // attachments and the side shown below.
    if (!listening_) {
        // A card that has gone is no longer touched: its listener answers false.
        touches_ = skeleton_->group->listen(
            "touch", Function([touch = weakCall(weakSelf(), &Card::touch, false)](const Values& args) {
                // The event is the first argument here, while the hub's payload below is read from
                // the second.
                return Values{Value(touch(arg(args, 0)))};
            }));
        backChanges_ = QKNotification::shared()->subscribe(
            kCardBackChanged, Function::fromVoid([backChanged = weakCall(weakSelf(), &Card::backChanged)](
                                                     const Values& args) { backChanged(arg(args, 1)); }));
        listening_ = true;
    }
    // A suit "hearts" with value 12 gives "cards/hearts_12"; a skin of 3 gives "cards/back03" on
    // the next line.
    skeleton_->setAttachment("face", "cards/" + suit() + "_" + std::to_string(value()));
    skeleton_->setAttachment("back", fmt::format("cards/back{:02d}", skin_));
    skeleton_->setAnimationByName("set_back");
    // Each start leaves the card face down, so turnToFace() has to come after it before the card
    // can be picked up.
    faceUp = false;
}

void Card::onStop() {
    if (!listening_) return;
    touches_.reset();
    backChanges_.reset();
    listening_ = false;
    // A held touch would keep the focus on a card that no longer listens, and no other object
    // would get a touch again.
    if (touchBeganPosition) {
        releaseFocus();
        touchBeganPosition.reset();
        clearMovementOffsets();
    }
}

void Card::backChanged(const Value& payload) {
    if (payload["phase"] != Value(kCardBackChanged)) return;
    const Value index = payload["index"];
    // The index names an attachment "cards/backNN": only a whole number forms one.
    if (!index.isNumber() || !std::isfinite(index.asNumber()) || !index.isInteger() || index.asNumber() < 0 ||
        index.asNumber() > 99) {
        return;
    }
    // The checks above limit the index to 0 to 99, so the conversion does not alter it and the
    // name keeps two digits.
    showBack(clampToInt(index.asNumber()));
}

void Card::showBack(int number) {
    skeleton_->setAttachment("back", fmt::format("cards/back{:02d}", number));
    skeleton_->updateWorldTransform();
}

// ---------------------------------------------------------------- touches

bool Card::touch(const Value& event) {
    // A listener of the signals below may drop the card's last owner.
    const std::shared_ptr<Card> keep = self();
    // A missing phase becomes an empty string and is handled like a cancelled touch at the end.
    const std::string phase = event["phase"].stringOr("");
    if (phase == "began") return wasTouched(event);
    if (phase == "moved") {
        const Point at{event["x"].numberOr(0), event["y"].numberOr(0)};
        // The distance must exceed 15: from a start at (100, 100), the point (109, 112) is exactly
        // 15 away and does not count, (110, 112) is about 15.6 away and does. The flag then stays
        // set, so the pile keeps following even when the finger comes back.
        if (touchBeganPosition &&
            std::hypot(at.x - touchBeganPosition->x, at.y - touchBeganPosition->y) > kDragThreshold) {
            crossedThreshold = true;
        }
        // The offset is tested as well because crossedThreshold outlives the touch, while the
        // offsets are cleared at its end.
        if (movementOffset && crossedThreshold) moveTo(at.x, at.y);
        return true;
    }
    if (phase == "ended") {
        if (!touchBeganPosition) {
            // Not a touch this card took: the finger slid onto it, or the card ignored its start.
            return faceUp && !cantBeTouched;
        }
        if (cantBeTouched || !faceUp) {
            abandonTouch();
            return false;
        }
        // touchBeganPosition is cleared only after the release signal, so the card still counts as
        // held while listeners run.
        const bool consumed = wasReleased();
        touchBeganPosition.reset();
        return consumed;
    }
    // A touch the platform cancels ends without a release.
    if (touchBeganPosition) abandonTouch();
    return true;
}

bool Card::wasTouched(const Value& event) {
    notifyGame(Table::make({{"phase", "cardWasTouched"}}));
    // A refused touch is still answered as consumed. Besides locked and face-down cards, this
    // refuses a second touch on a held card and a pile of which any part is in flight.
    if (!faceUp || touchBeganPosition || !transition.isNil() || cantBeTouched || hasChildCardPlayingTransition()) {
        return true;
    }
    // With the focus set, later phases reach this group even when the finger leaves its bounds.
    if (Stage* stage = skeleton_->group->stage()) stage->setFocus(skeleton_->group);
    const Point at{event["x"].numberOr(0), event["y"].numberOr(0)};
    // The places must be recorded first, since setMovementOffset() subtracts the touch point from
    // them.
    setInitialCardPosition(at);
    setMovementOffset(at.x, at.y);
    toFront();
    pickUp();
    return true;
}

bool Card::wasReleased() {
    if (!faceUp) return false;
    // Focus and offsets go before the signal, because a listener may move the card and change the
    // `child` links that clearMovementOffsets() follows.
    releaseFocus();
    clearMovementOffsets();
    notifyGame(Table::make({{"phase", "cardWasReleased"}, {"card", Value(self())}}));
    return true;
}

void Card::abandonTouch() {
    releaseFocus();
    touchBeganPosition.reset();
    clearMovementOffsets();
    // A pile the finger moved goes back, unless a move of the game is flying it elsewhere.
    if (crossedThreshold && transition.isNil() && !hasChildCardPlayingTransition()) snapBackToInitialCardPosition();
}

void Card::releaseFocus() {
    Stage* stage = skeleton_->group->stage();
    // Only the card's own focus is dropped; one that another object has taken stays.
    if (stage && stage->focus() == skeleton_->group) stage->setFocus(nullptr);
}

void Card::clearMovementOffsets() {
    for (std::shared_ptr<Card> card = self(); card; card = asCard(card->child.lock())) {
        card->movementOffset.reset();
    }
}

void Card::setInitialCardPosition(std::optional<Point> touch) {
    touchBeganPosition = touch;
    crossedThreshold = false;
    const GroupPtr& g = skeleton_->group;
    // The parent is kept with the coordinates so that a snap back can convert them if the card has
    // since changed parents.
    initialCardPosition = CardPlace{g->x(), g->y(), g->parentPtr()};
    for (CardPtr above = child.lock(); above; above = above->child.lock()) {
        if (const auto card = asCard(above)) {
            // Only the touched card keeps a touch start; the cards above it merely follow.
            card->touchBeganPosition.reset();
            card->crossedThreshold = false;
        }
        const GroupPtr ag = above->group();
        above->initialCardPosition = CardPlace{ag->x(), ag->y(), ag->parentPtr()};
    }
}

void Card::setMovementOffset(double x, double y) {
    for (std::shared_ptr<Card> card = self(); card; card = asCard(card->child.lock())) {
        if (card->initialCardPosition) {
            // For a card at (100, 200) touched at (110, 230) the offset is (-10, -30), so
            // moveTo(150, 260) puts it at (140, 230). A card above at (100, 225) gets (-10, -5)
            // and lands at (140, 255), still 25 lower.
            card->movementOffset = Point{card->initialCardPosition->x - x, card->initialCardPosition->y - y};
        }
    }
}

void Card::moveTo(double x, double y) {
    for (std::shared_ptr<Card> card = self(); card; card = asCard(card->child.lock())) {
        if (card->movementOffset) card->group()->setPosition(x + card->movementOffset->x, y + card->movementOffset->y);
    }
}

// ---------------------------------------------------------------- flights and animations

void Card::snapToPosition(Point pos, std::vector<std::function<void()>> callbacks, const GroupPtr& parent) {
    const GroupPtr& g = skeleton_->group;
    const double distance = std::hypot(pos.x - g->x(), pos.y - g->y());
    // Runs at 0.4 units per millisecond up to a cap: 100 units take 250 ms, and 160 or more take
    // 400 ms.
    const double time = std::min(distance / 0.4, 400.0);
    Point target = pos;
    if (parent) {
        // The tween sets x and y in the group's current parent, so a position given in another
        // parent goes through content coordinates first.
        const Point content = parent->localToContent(pos);
        const GroupPtr mine = g->parentPtr();
        target = mine ? mine->contentToLocal(content) : content;
    }
    // The callbacks run even when the card has gone; only the card's own mark needs the card.
    const Function arrived = Function::fromVoid(
        [setTransition = weakCall(weakSelf(), &Card::setTransition), callbacks = std::move(callbacks)](const Values&) {
            for (const auto& callback : callbacks) {
                if (callback) callback();
            }
            // Cleared after the callbacks, so the pile still counts as flying, and refuses
            // touches, while they run.
            setTransition(Value());
        });
    const auto tween = QKTransitionImproved::to(Value(g), Table::make({{"x", target.x},
                                                                       {"y", target.y},
                                                                       {"time", time},
                                                                       {"transition", "inOutQuad"},
                                                                       {"onComplete", Value(arrived)}}));
    // Marks the cards above as well, although this tween moves only this card's group.
    setTransition(Value(tween));
}

void Card::snapBackToInitialCardPosition() {
    if (initialCardPosition) {
        const CardPlace place = *initialCardPosition;
        // Forgotten before the flight, so a second call does not send the card back again.
        initialCardPosition.reset();
        snapToPosition(Point{place.x, place.y}, {}, place.parent.lock());
    }
    // Each card above flies to its own recorded place; the walk goes on even when this card had
    // none.
    if (const CardPtr above = child.lock()) above->snapBackToInitialCardPosition();
}

void Card::pickUp() { skeleton_->setAnimationByName("pickup"); }

void Card::turnToFace() {
    skeleton_->setAnimationByName("turn_face");
    // Set at once, without waiting for the animation to finish.
    faceUp = true;
}

void Card::toFront() {
    skeleton_->group->toFront();
    // Going from the bottom up leaves each card in front of the one it lies on.
    if (const CardPtr above = child.lock()) above->toFront();
}

void Card::gameOver(int parity) {
    const long long n = Engine::current().random().integer(1, 3);
    // Any parity but 0 selects the second set: parity 1 with a draw of 2 plays "victory_b2".
    skeleton_->setAnimationByName((parity == 0 ? "victory_a" : "victory_b") + std::to_string(n));
    // The zero duration makes the card vanish in one step after the delay instead of fading. The
    // handle is not stored, so `transition` does not show this tween.
    QKTransitionImproved::to(Value(skeleton_->group), Table::make({{"alpha", 0}, {"delay", 1000}, {"time", 0}}));
}

}  // namespace qk::game
