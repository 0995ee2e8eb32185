/*
 * Puts real cards on a stage with a stepped clock and checks how they answer touches, signals and
 * time. A test makes cards with dealt() or faceDown(), sends touches through the stage, moves the
 * time on with run() or loop.step(), then reads positions, skeletons and the recorded signals. A
 * beginning touch signals cardWasTouched; a card that is face up and may be touched then takes the
 * focus, follows the finger past a threshold and signals cardWasReleased at the lift. Flights run
 * as transitions that call their callbacks on arrival.
 */
#include "game/Screens/ScreenGame/Card.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "TestCard.hpp"
#include "game/Screens/ScreenGame/Tableau.hpp"
#include "platform/Json.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/KernelTestSupport.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"
#include "qklibrary/SnapshotSupport.hpp"

namespace qk::game {
namespace {

using CardRef = std::shared_ptr<Card>;

// Cards on a table group at the screen's origin, as the game keeps them, with the game signals
// they send recorded.
class CardTest : public qk::testing_support::EngineTest {
protected:
    CardTest() {
        qk::testing_support::setExactScreen();
        QKStyle::defineModule("qklibrary.");
        engine.stage().insert(table);
        QKNotification::shared()->register_(Value("kGameNotification"), Value(recorder));
    }

    // A card face up at `at`, started and turned as the deal leaves it.
    CardRef dealt(const std::string& suit, int value, Point at) {
        CardRef c = faceDown(suit, value, at);
        c->turnToFace();
        // 300 ms lets the turn finish, so a test starts with the face showing and the back faded
        // out.
        run(300);
        return c;
    }
    // Leaves the card as start() shows it, back up, and above the cards inserted before it. The
    // skin picks the back: 1 gives back01 and 12 gives back12.
    CardRef faceDown(const std::string& suit, int value, Point at, int skin = 1) {
        CardRef c = Card::create(skin, suit, value);
        table->insert(c->group());
        c->group()->setPosition(at.x, at.y);
        c->start();
        return c;
    }

    // Goes through the stage, so the position and the focus decide which card hears the touch. The
    // fixed id 1 ties began, moved and ended together as one finger.
    void touch(const char* phase, Point at) { engine.stage().touch(TouchInput{1, phase, at.x, at.y, now()}); }
    static Point at(const CardRef& c) { return Point{c->group()->x(), c->group()->y()}; }
    static Point plus(Point p, double dx, double dy) { return Point{p.x + dx, p.y + dy}; }

    // The attachment a slot shows now, by its key in the card skeleton's skin ("cards/back07").
    static bool shows(const Card& c, const char* slot, const std::string& key) {
        const bonekit::Slot* s = c.skeleton()->findSlot(slot);
        // Asks for an attachment first: without that, a slot showing nothing would match a key the
        // skin does not have.
        return s && s->attachment && s->attachment == c.skeleton()->getAttachment(slot, key);
    }
    static std::string playing(const Card& c) {
        const auto entry = c.skeleton()->getCurrentAnimationData("general");
        return entry ? entry->animation->name : "";
    }
    // The focus is the object that receives the rest of a touch, wherever the finger goes.
    bool focused(const CardRef& c) { return engine.stage().focus() == c->group(); }

    GroupPtr table = std::make_shared<Group>();
    std::vector<std::string> phases;
    std::vector<Value> released;
    // Keeps the phases in the order sent, whichever card sent them. The card is kept only for a
    // release, so "released" can be shorter than "phases".
    Function recorder = Function::fromVoid([this](const Values& a) {
        const Value payload = arg(a, 1);
        phases.push_back(payload["phase"].stringOr(""));
        if (phases.back() == "cardWasReleased") released.push_back(payload["card"]);
    });
};

TEST_F(CardTest, TheSkeletonFileHoldsTheCardsAnimationsAndSlots) {
    const auto text = QKIO::readContentsOfFile(Card::kSkeletonJson, BaseDirectory::Resource);
    ASSERT_TRUE(text);
    const Value data = *json::decode(*text);
    std::set<std::string> slots;
    for (const Value& slot : data["slots"].asTable()->listValues()) slots.insert(slot["name"].asString());
    EXPECT_TRUE(slots.count("face"));
    EXPECT_TRUE(slots.count("back"));
    ASSERT_EQ(Card::animationNames().size(), 22u);
    const CardRef c = Card::create(1, GameConstants::kHearts, 1);
    for (const std::string& name : Card::animationNames()) {
        // Each name has to be in the file and also in the skeleton a card builds, so a name lost
        // between the two is caught.
        EXPECT_FALSE(data["animations"][name].isNil()) << name;
        EXPECT_TRUE(c->skeleton()->hasAnimation(name)) << name;
    }
}

TEST_F(CardTest, AStartedCardShowsItsBackOverItsFaceFromTheSheets) {
    const CardRef queen = faceDown(GameConstants::kHearts, 12, {100, 100});
    const CardRef other = faceDown(GameConstants::kClubs, 3, {200, 100}, 12);
    EXPECT_EQ(queen->name(), "h12");
    EXPECT_TRUE(queen->red());
    EXPECT_TRUE(other->black());
    EXPECT_FALSE(queen->faceUp);
    EXPECT_EQ(playing(*queen), "set_back");
    EXPECT_DOUBLE_EQ(queen->group()->xScale(), 0.85);
    EXPECT_DOUBLE_EQ(queen->group()->yScale(), 0.85);
    EXPECT_TRUE(shows(*queen, "face", "cards/hearts_12"));
    EXPECT_TRUE(shows(*queen, "back", "cards/back01"));
    EXPECT_TRUE(shows(*other, "face", "cards/clubs_3"));
    EXPECT_TRUE(shows(*other, "back", "cards/back12"));

    struct Drawn {
        const CardRef& card;
        const char* slot;
        const char* sheet;
        const char* frame;
    };
    for (const Drawn& d : {Drawn{queen, "face", "assets/ScreenGame/Cards-sheet.png", "hearts_12"},
                           Drawn{queen, "back", "assets/ScreenGame/Cards-sheet.png", "back01"},
                           Drawn{other, "back", "assets/ScreenGame/CardBacks-sheet.png", "back12"}}) {
        SCOPED_TRACE(d.frame);
        const auto image = std::dynamic_pointer_cast<ImageObject>(d.card->skeleton()->getObjectFromSlot(d.slot));
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->sheet());
        EXPECT_EQ(image->sheet()->filename(), d.sheet);
        // Swaps the four characters of ".png" for ".json": Cards-sheet.png leads to
        // Cards-sheet.json, which maps each frame name to its index.
        const std::string descriptor = std::string(d.sheet).substr(0, std::string(d.sheet).size() - 4) + ".json";
        const Value index =
            (*json::decode(*QKIO::readContentsOfFile(descriptor, BaseDirectory::Resource)))["frameIndex"][d.frame];
        EXPECT_EQ(image->frameIndex(), index.asInteger());
    }
    // The back lies over the face until the card turns.
    const auto back = queen->skeleton()->getObjectFromSlot("back");
    const auto face = queen->skeleton()->getObjectFromSlot("face");
    EXPECT_GT(queen->group()->indexOf(back.get()), queen->group()->indexOf(face.get()));
    EXPECT_GT(back->alpha(), 0.99);
    queen->turnToFace();
    // The flag changes at once, while the back fades only as the animation runs; its alpha is
    // therefore read after 300 ms.
    EXPECT_TRUE(queen->faceUp);
    EXPECT_EQ(playing(*queen), "turn_face");
    run(300);
    EXPECT_LT(back->alpha(), 0.01);
}

TEST_F(CardTest, ABackChangeReachesEveryStartedCard) {
    const CardRef a = faceDown(GameConstants::kSpades, 1, {50, 50});
    const CardRef b = dealt(GameConstants::kDiamonds, 9, {150, 50});
    const CardRef stopped = faceDown(GameConstants::kClubs, 5, {250, 50});
    stopped->stop();
    const auto send = [](const TablePtr& payload) {
        QKNotification::shared()->notify(Value("kCardBackChanged"), {Value(payload)});
    };

    // Neither signal may change a back: the first carries no index, and the second has one but
    // under another phase.
    send(Table::make({{"phase", "kCardBackChanged"}}));
    send(Table::make({{"phase", "somethingElse"}, {"index", 4}}));
    for (const CardRef& c : {a, b, stopped}) EXPECT_TRUE(shows(*c, "back", "cards/back01")) << c->name();

    // The index is padded to two digits, so 7 selects "cards/back07". The stopped card no longer
    // follows the signal and keeps back01.
    send(Table::make({{"phase", "kCardBackChanged"}, {"index", 7}}));
    EXPECT_TRUE(shows(*a, "back", "cards/back07"));
    EXPECT_TRUE(shows(*b, "back", "cards/back07"));
    EXPECT_TRUE(shows(*stopped, "back", "cards/back01"));
    // Drawn at once, without waiting for a frame.
    const auto image = std::dynamic_pointer_cast<ImageObject>(a->skeleton()->getObjectFromSlot("back"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->sheet()->filename(), "assets/ScreenGame/CardBacks-sheet.png");
}

TEST_F(CardTest, AFaceDownCardSignalsTheTouchAndMovesNothing) {
    const CardRef c = faceDown(GameConstants::kHearts, 4, {100, 100});
    touch("began", {100, 100});
    EXPECT_EQ(phases, std::vector<std::string>{"cardWasTouched"});
    // Without the focus, the moves and the lift that follow neither move the card nor add a
    // signal.
    EXPECT_FALSE(focused(c));
    touch("moved", {160, 180});
    touch("ended", {160, 180});
    EXPECT_EQ(phases, std::vector<std::string>{"cardWasTouched"});
    EXPECT_DOUBLE_EQ(at(c).x, 100);
    EXPECT_DOUBLE_EQ(at(c).y, 100);
    EXPECT_FALSE(c->touchBeganPosition);
}

TEST_F(CardTest, TheCardFollowsTheFingerOnlyPastFifteenUnits) {
    struct Case {
        const char* label;
        std::vector<Point> moves;  // from the touch point
        bool crossed;
        Point finalOffset;  // of the card from where it lay
    };
    // The finger has to be more than 15 units from the touch point: {9, -12} is exactly 15, as 81
    // + 144 = 225, and does not count, while 15.5 does. Once the threshold is crossed the card
    // keeps following, even back to {5, 0}.
    const Case cases[] = {
        {"15 units along an axis", {{15, 0}}, false, {0, 0}},
        {"15 units on a slant", {{9, -12}}, false, {0, 0}},
        {"just over 15 units", {{15.5, 0}}, true, {15.5, 0}},
        {"back within 15 after crossing", {{30, 10}, {5, 0}}, true, {5, 0}},
        {"a small move, then a far one", {{3, 4}, {-20, 40}}, true, {-20, 40}},
    };
    const Point start{160, 240};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        phases.clear();
        released.clear();
        const CardRef c = dealt(GameConstants::kSpades, 10, start);
        // The finger lands off the card's centre by (4, -6), so a card that jumped to centre
        // itself under the finger would miss the expected place.
        const Point finger{c->group()->x() + 4, c->group()->y() - 6};
        touch("began", finger);
        EXPECT_TRUE(focused(c));
        // Each move is an offset from the touch point, not from the move before it.
        for (const Point& m : k.moves) touch("moved", plus(finger, m.x, m.y));
        EXPECT_EQ(c->crossedThreshold, k.crossed);
        EXPECT_NEAR(at(c).x, start.x + k.finalOffset.x, 1e-9);
        EXPECT_NEAR(at(c).y, start.y + k.finalOffset.y, 1e-9);
        touch("ended", plus(finger, k.moves.back().x, k.moves.back().y));
        EXPECT_EQ(phases, (std::vector<std::string>{"cardWasTouched", "cardWasReleased"}));
        ASSERT_EQ(released.size(), 1u);
        EXPECT_EQ(released[0], Value(c));
        // The game reads it after the release to tell a drag from a tap.
        EXPECT_EQ(c->crossedThreshold, k.crossed);
        EXPECT_FALSE(c->touchBeganPosition);
        EXPECT_FALSE(c->movementOffset);
        EXPECT_FALSE(engine.stage().focus());
        // The next case deals its card at the same place, so this one has to leave the table
        // first.
        table->remove(c->group());
    }
}

TEST_F(CardTest, ATapBringsTheCardForwardAndPicksItUpWithoutMovingIt) {
    const CardRef under = dealt(GameConstants::kClubs, 7, {60, 100});
    const CardRef over = dealt(GameConstants::kHearts, 2, {200, 100});
    // Children count from 1, so the last index is the topmost card.
    ASSERT_EQ(table->child(table->numChildren()), over->group());
    touch("began", {60, 100});
    EXPECT_EQ(playing(*under), "pickup");
    EXPECT_EQ(table->child(table->numChildren()), under->group());
    // (2, 3) from the touch point is well within 15 units, so this stays a tap.
    touch("ended", {62, 103});
    EXPECT_EQ(phases, (std::vector<std::string>{"cardWasTouched", "cardWasReleased"}));
    EXPECT_FALSE(under->crossedThreshold);
    EXPECT_DOUBLE_EQ(at(under).x, 60);
    EXPECT_DOUBLE_EQ(at(under).y, 100);
    ASSERT_TRUE(under->initialCardPosition);
    EXPECT_DOUBLE_EQ(under->initialCardPosition->x, 60);
    // The recorded place holds its parent weakly, hence lock(). The parent matters because x and y
    // are coordinates within that group.
    EXPECT_EQ(under->initialCardPosition->parent.lock(), table);
}

// A four-card run in a real column, dragged by its lowest card.
TEST_F(CardTest, DraggingTheLowestCardOfARunMovesTheWholeFan) {
    const GameConstants constants = GameConstants::fromMetrics(testing::screen320());
    Tableau column(3, constants);
    table->insert(column.group());
    std::vector<CardRef> pile;
    const std::vector<std::pair<std::string, int>> cards{{GameConstants::kSpades, 9},
                                                         {GameConstants::kHearts, 8},
                                                         {GameConstants::kClubs, 7},
                                                         {GameConstants::kDiamonds, 6}};
    // Each card is dealt where the column wants its next one and only then pushed, which moves
    // that place down by 17 units for the following card.
    for (const auto& [suit, value] : cards) {
        const CardRef c = dealt(suit, value, column.getCardPosition());
        column.pushCard(c);
        pile.push_back(c);
    }
    // Alternating colours going down by one, from 9 to 6, form a run, which leaves all four cards
    // free to be touched.
    for (const CardRef& c : pile) ASSERT_FALSE(c->cantBeTouched) << c->name();
    const CardRef lowest = pile.front();
    const CardRef outsider = dealt(GameConstants::kHearts, 13, {300, 400});

    // The lowest card shows only its top strip under the card on it.
    const Point finger = plus(at(lowest), 0, -20);
    touch("began", finger);
    touch("moved", plus(finger, 30, 90));
    // The second move replaces the first: the run ends up (42, 120) from its start and not at the
    // sum of both moves.
    touch("moved", plus(finger, 42, 120));
    for (std::size_t i = 0; i < pile.size(); ++i) {
        SCOPED_TRACE(pile[i]->name());
        // The fan keeps its steps of 17 while it moves, so the fourth card lies 3 x 17 + 120 = 171
        // below the column's position.
        EXPECT_NEAR(at(pile[i]).x, column.position().x + 42, 1e-9);
        EXPECT_NEAR(at(pile[i]).y, column.position().y + 17.0 * static_cast<double>(i) + 120, 1e-9);
        // Brought forward in pile order, above the card that lay on top.
        EXPECT_EQ(table->child(table->numChildren() - 3 + static_cast<int>(i)), pile[i]->group());
    }
    // The outsider was dealt last and lay on top until the touch brought the run forward.
    EXPECT_LT(table->indexOf(outsider->group().get()), table->indexOf(lowest->group().get()));
    touch("ended", plus(finger, 42, 120));
    // The whole run makes one release, which names only the card under the finger.
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], Value(lowest));
    EXPECT_TRUE(lowest->crossedThreshold);

    // A snap back sends every card to where the touch found it.
    lowest->snapBackToInitialCardPosition();
    for (const CardRef& c : pile) EXPECT_FALSE(c->transition.isNil()) << c->name();
    run(400);
    for (std::size_t i = 0; i < pile.size(); ++i) {
        SCOPED_TRACE(pile[i]->name());
        EXPECT_NEAR(at(pile[i]).x, column.position().x, 1e-9);
        EXPECT_NEAR(at(pile[i]).y, column.position().y + 17.0 * static_cast<double>(i), 1e-9);
        // The recorded place is cleared once the card is back.
        EXPECT_FALSE(pile[i]->initialCardPosition);
        EXPECT_TRUE(pile[i]->transition.isNil());
    }
}

TEST_F(CardTest, AFlightTakesTwoAndAHalfMillisecondsAUnitAtMostFourHundred) {
    struct Case {
        const char* label;
        Point to;  // from (100, 100)
        double ms;
    };
    // At 2.5 ms a unit, 100 units take 250 ms and 160 units reach exactly 400. The way to (400,
    // 500) is 300 across and 400 down, so 500 units; that would be 1250 ms and is cut to 400.
    const Case cases[] = {
        {"100 units", {200, 100}, 250},
        {"160 units", {100, 260}, 400},
        {"500 units", {400, 500}, 400},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const CardRef c = dealt(GameConstants::kDiamonds, 3, {100, 100});
        std::vector<std::string> calls;
        c->snapToPosition(k.to,
                          {[&] { calls.push_back("first"); },
                           [&] { calls.push_back(c->transition.isNil() ? "second, arrived" : "second, in flight"); }});
        ASSERT_FALSE(c->transition.isNil());
        // "inOutQuad": an eighth of the way at a quarter of the time, half way at half of it.
        loop.step(k.ms / 4);
        // In its first half the curve is 2 x t x t, so t = 0.25 gives 0.125, the eighth checked
        // here.
        EXPECT_NEAR(at(c).x, 100 + (k.to.x - 100) / 8, 1e-6);
        EXPECT_NEAR(at(c).y, 100 + (k.to.y - 100) / 8, 1e-6);
        loop.step(k.ms / 4);
        EXPECT_NEAR(at(c).x, 100 + (k.to.x - 100) / 2, 1e-6);
        // Stops 1 ms before the end, which pins the callbacks and the arrival to the last
        // millisecond.
        loop.step(k.ms / 2 - 1);
        EXPECT_TRUE(calls.empty());
        EXPECT_FALSE(c->transition.isNil());
        loop.step(1);
        EXPECT_DOUBLE_EQ(at(c).x, k.to.x);
        EXPECT_DOUBLE_EQ(at(c).y, k.to.y);
        // The callbacks run in list order while the transition is still set; it is cleared only
        // after them. A callback that tests the transition therefore still sees a card in flight.
        EXPECT_EQ(calls, (std::vector<std::string>{"first", "second, in flight"}));
        EXPECT_TRUE(c->transition.isNil());
        table->remove(c->group());
    }
}

TEST_F(CardTest, AFlightOverNoDistanceEndsOnTheNextFrameWithItsCallbacks) {
    const CardRef c = dealt(GameConstants::kDiamonds, 3, {100, 100});
    int arrived = 0;
    c->snapToPosition({100, 100}, {[&] { ++arrived; }});
    // Even a flight of no length does not finish inside the call. Its callbacks wait for the next
    // frame, so the caller's own code goes on before they run.
    EXPECT_EQ(arrived, 0);
    EXPECT_FALSE(c->transition.isNil());
    loop.step();
    EXPECT_EQ(arrived, 1);
    EXPECT_TRUE(c->transition.isNil());
}

TEST_F(CardTest, AFlightToAPlaceOfAnotherGroupLandsThereOnTheScreen) {
    const GroupPtr other = std::make_shared<Group>();
    engine.stage().insert(other);
    other->setPosition(100, 50);
    other->setXScale(2);
    other->setYScale(2);
    table->setPosition(-20, 10);
    const CardRef c = dealt(GameConstants::kSpades, 12, {0, 0});
    // The target is in the other group's coordinates: 100 + 2 x 10 = 120 across and 50 + 2 x 20 =
    // 90 down. The table is itself shifted by (-20, 10), so a position taken over without
    // conversion would land elsewhere.
    c->snapToPosition({10, 20}, {}, other);
    // 450 ms outlasts the 400 ms limit on a flight, so the card has landed.
    run(450);
    const Point content = c->group()->parent()->localToContent(at(c));
    EXPECT_NEAR(content.x, 120, 1e-9);
    EXPECT_NEAR(content.y, 90, 1e-9);
}

TEST_F(CardTest, ACardInFlightMarksThePileAboveAndIgnoresTouches) {
    const CardRef lower = dealt(GameConstants::kSpades, 5, {100, 100});
    const CardRef upper = dealt(GameConstants::kHearts, 4, {100, 117});
    // Sets by hand the link that a pile keeps: "child" is the card lying on this one, and the
    // check for flights further up follows it.
    lower->child = upper;
    upper->snapToPosition({200, 300});
    EXPECT_TRUE(lower->hasChildCardPlayingTransition());
    EXPECT_FALSE(upper->hasChildCardPlayingTransition());

    // A tap on the lower card while the card on it flies: the touch is signalled and nothing else.
    touch("began", {100, 80});
    touch("ended", {100, 80});
    EXPECT_EQ(phases, std::vector<std::string>{"cardWasTouched"});
    EXPECT_FALSE(lower->initialCardPosition);
    run(450);

    // A card that arrives clears the marks of the cards on it, even while they still fly.
    lower->snapToPosition({100, 140});  // 40 units: 100 ms
    upper->snapToPosition({200, 700});  // 400 ms
    EXPECT_FALSE(lower->transition.isNil());
    // At 120 ms the lower card has landed, while the upper one is less than a third of the way
    // through its time.
    run(120);
    EXPECT_TRUE(lower->transition.isNil());
    EXPECT_TRUE(upper->transition.isNil());
    EXPECT_LT(at(upper).y, 700);
}

TEST_F(CardTest, TheVictoryAnimationsAndTheVanishingAfterOneSecond) {
    struct Case {
        int parity;
        const char* prefix;
    };
    // Even numbers use the "a" set and odd ones the "b" set, so 7 behaves like 1.
    for (const Case& k : {Case{0, "victory_a"}, Case{1, "victory_b"}, Case{7, "victory_b"}}) {
        std::set<std::string> seen;
        // Twelve seeds give the draw enough tries for each of the three variants to turn up; the
        // set collects the names for the count after the loop.
        for (int seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::to_string(k.parity) + " seed " + std::to_string(seed));
            QKUtil::setRandomSeed(seed);
            const CardRef c = dealt(GameConstants::kClubs, 13, {100, 100});
            c->gameOver(k.parity);
            const std::string name = playing(*c);
            // The last character tells the variant, so it is cut off before the prefix is
            // compared.
            ASSERT_EQ(name.substr(0, name.size() - 1), k.prefix);
            seen.insert(name);
            // Still inside the one-second delay, so the card has to be fully visible.
            loop.step(999);
            EXPECT_DOUBLE_EQ(c->group()->alpha(), 1);
            // The tween's zero time runs out on the first frame after its delay.
            loop.step(1);
            loop.step();
            EXPECT_DOUBLE_EQ(c->group()->alpha(), 0);
            table->remove(c->group());
        }
        // The three variants come up.
        EXPECT_EQ(seen.size(), 3u);
    }
    // The shared generator fixes the draw.
    std::vector<std::string> draws[2];
    for (auto& draw : draws) {
        QKUtil::setRandomSeed(42);
        for (int i = 0; i < 5; ++i) {
            const CardRef c = dealt(GameConstants::kClubs, 1, {10, 10});
            c->gameOver(0);
            draw.push_back(playing(*c));
        }
    }
    // The same seed has to give the same five animations in both rounds, which holds only if the
    // choice comes from the seeded generator.
    EXPECT_EQ(draws[0], draws[1]);
}

TEST_F(CardTest, AStoppedCardIgnoresTouches) {
    const CardRef c = dealt(GameConstants::kHearts, 6, {100, 100});
    touch("began", {100, 100});
    ASSERT_TRUE(focused(c));
    // The signal arrives while the finger is still down. The card has to give up the focus here,
    // since once stopped it ignores the rest of the touch.
    QKNotification::shared()->notify(Value("kStopObjects"));
    EXPECT_FALSE(engine.stage().focus());
    touch("ended", {100, 100});
    // Drops the signals of the touch made before the stop, so the list shows only what a stopped
    // card sends.
    phases.clear();
    EXPECT_FALSE(c->skeleton()->driven());
    touch("began", {100, 100});
    touch("moved", {160, 160});
    touch("ended", {160, 160});
    EXPECT_TRUE(phases.empty());
    EXPECT_DOUBLE_EQ(at(c).x, 100);
}

// ---- Touches that end without a release

TEST_F(CardTest, ACancelledDragGivesTheFocusBackAndTheCardReturns) {
    const CardRef c = dealt(GameConstants::kSpades, 8, {100, 100});
    touch("began", {100, 100});
    touch("moved", {150, 200});
    ASSERT_TRUE(focused(c));
    // Ends the touch without a lift, so no release is signalled. The card is at (150, 200) by now
    // and has to fly back by itself.
    engine.stage().cancelTouches(now());
    EXPECT_EQ(phases, std::vector<std::string>{"cardWasTouched"});
    EXPECT_FALSE(engine.stage().focus());
    // Both values belong to one touch; left set, they would carry over into the next one.
    EXPECT_FALSE(c->touchBeganPosition);
    EXPECT_FALSE(c->movementOffset);
    run(450);
    EXPECT_DOUBLE_EQ(at(c).x, 100);
    EXPECT_DOUBLE_EQ(at(c).y, 100);

    // The card takes the next touch.
    phases.clear();
    touch("began", {100, 100});
    touch("moved", {130, 100});
    touch("ended", {130, 100});
    EXPECT_EQ(phases, (std::vector<std::string>{"cardWasTouched", "cardWasReleased"}));
    EXPECT_DOUBLE_EQ(at(c).x, 130);
}

TEST_F(CardTest, ATouchThatEndsWhileTheCardIsTakenAwayReleasesNothing) {
    const CardRef held = dealt(GameConstants::kHearts, 1, {100, 100});
    const CardRef other = dealt(GameConstants::kClubs, 2, {250, 100});
    touch("began", {100, 100});
    touch("moved", {120, 130});
    // A move of the game takes the card away while the finger holds it.
    held->cantBeTouched = true;
    held->snapToPosition({280, 40});
    touch("ended", {120, 130});
    EXPECT_EQ(phases, std::vector<std::string>{"cardWasTouched"});
    // The focus has to go even though nothing is released, or later touches would go on to this
    // card and the others would not hear them.
    EXPECT_FALSE(engine.stage().focus());
    EXPECT_FALSE(held->touchBeganPosition);
    run(450);
    // The game's flight is not turned back.
    EXPECT_DOUBLE_EQ(at(held).x, 280);
    EXPECT_DOUBLE_EQ(at(held).y, 40);

    // Touches reach the other cards again, and the card itself once it may be touched.
    phases.clear();
    touch("began", {250, 100});
    touch("ended", {250, 100});
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0], Value(other));
    // The flag alone kept the card from being touched; clearing it is enough for the card to
    // signal a release again.
    held->cantBeTouched = false;
    touch("began", {280, 40});
    touch("ended", {280, 40});
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[1], Value(held));
}

TEST_F(CardTest, AnUntouchableCardSignalsOnlyTheTouch) {
    const CardRef below = dealt(GameConstants::kDiamonds, 10, {100, 100});
    // The card is face up, so only this flag keeps it from taking the focus.
    below->cantBeTouched = true;
    touch("began", {100, 100});
    EXPECT_FALSE(focused(below));
    touch("moved", {100, 140});
    touch("ended", {100, 140});
    EXPECT_EQ(phases, std::vector<std::string>{"cardWasTouched"});
    EXPECT_DOUBLE_EQ(at(below).y, 100);
}

TEST_F(CardTest, AFingerThatSlidesOntoACardAndLiftsMakesNoRelease) {
    const CardRef c = dealt(GameConstants::kClubs, 9, {200, 200});
    // The touch begins on the bare table, where nothing takes it, and ends on the card.
    touch("began", {40, 400});
    touch("moved", {120, 300});
    touch("moved", {200, 205});
    // The card never saw this touch begin, so it has nothing to follow and nothing to release,
    // although the finger lifts right over it.
    touch("ended", {200, 205});
    EXPECT_TRUE(phases.empty());
    EXPECT_DOUBLE_EQ(at(c).x, 200);
    EXPECT_DOUBLE_EQ(at(c).y, 200);
}

TEST_F(CardTest, CardsDrawnFromTheSheets) {
    const auto felt = std::make_shared<Rect>(320, 480);
    felt->setFillColor(0.1, 0.4, 0.2);
    // The rectangle is placed by its centre, so this covers x from 0 to 320 and y from 0 to 480.
    felt->setPosition(160, 240);
    // Index 1 is the bottom of the group, which keeps the felt under the cards dealt after it.
    table->insert(1, felt);
    dealt(GameConstants::kHearts, 12, {60, 120});
    dealt(GameConstants::kSpades, 1, {160, 120});
    faceDown(GameConstants::kDiamonds, 7, {260, 120});
    faceDown(GameConstants::kClubs, 10, {60, 260}, 12);
    // Picked up, at the height of its lift.
    const CardRef picked = dealt(GameConstants::kClubs, 11, {200, 260});
    touch("began", {200, 260});
    run(70);
    // Freezes the pickup 70 ms in, so the snapshot catches the same pose each time.
    picked->skeleton()->pauseAllAnimations();
    qk::testing_support::expectSnapshot("game-cards");
}

}  // namespace
}  // namespace qk::game
