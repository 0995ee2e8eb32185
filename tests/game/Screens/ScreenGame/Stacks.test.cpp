/*
 * Pins down how tableau columns, foundations and free cells take, give up and draw cards on a 320
 * x 480 screen. The tests spell cards as short names, push them onto a stack and read back the
 * touch flags, links, positions and rectangles that result. The column tests turn on one idea: the
 * run of descending, alternating colours that ends at the top card can be touched, and the cards
 * beneath it cannot. The last tests send touches into a column and collect the kGameNotification
 * signals it posts, so their listener is registered before a touch is sent.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestCard.hpp"
#include "game/Screens/ScreenGame/CardCell.hpp"
#include "game/Screens/ScreenGame/Foundation.hpp"
#include "game/Screens/ScreenGame/Tableau.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/KernelTestSupport.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKStyle.hpp"

namespace qk::game {
namespace {

using testing::card;
using testing::nameOf;

// Computed once on the first call and then shared by the tests, so stacks built in different cases
// have the same layout and their positions can be compared.
const GameConstants& constants() {
    static const GameConstants c = GameConstants::fromMetrics(testing::screen320());
    return c;
}

// Stacks draw their slots from the card sheet, so each case runs on an engine.
class Stacks : public qk::testing_support::EngineTest {
protected:
    // The metrics here are the same ones constants() is derived from; if the two differed, the
    // stacks and the globals would describe different screens.
    Stacks() {
        QKGlobals::setScreenMetrics(testing::screen320());
        QKStyle::defineModule("qklibrary.");
    }
};

Point clickAreaCentre(const Tableau& column) { return Point{column.clickArea()->x(), column.clickArea()->y()}; }

// Cards named bottom first, separated by blanks.
std::vector<CardPtr> cards(const std::string& names) {
    // Extraction skips blanks and stops at the end of the text, so an empty string yields no
    // cards. The tables below rely on this to describe an empty stack.
    std::vector<CardPtr> out;
    std::istringstream in(names);
    for (std::string name; in >> name;) out.push_back(card(name));
    return out;
}

// Pushes straight onto the stack without asking acceptsCard, so a test can build columns that
// break the playing rules, such as "5H 5S".
void fill(Stack& stack, const std::string& names) {
    for (const CardPtr& c : cards(names)) stack.pushCard(c);
}

// "x" for a card that can be touched, "-" for one that cannot, bottom first.
std::string touchFlags(const Stack& stack) {
    std::string out;
    for (const CardPtr& c : stack.cards()) out += c->cantBeTouched ? '-' : 'x';
    return out;
}

// The candidate is a fresh card with nothing lying on it, so these rows test suit, colour and rank
// alone. Columns want the opposite colour and one rank less, foundations the same suit and one
// rank more; an empty column takes any of the ranks tried, an empty foundation an ace.
TEST_F(Stacks, AcceptRules) {
    struct Case {
        const char* label;
        char kind;
        const char* holds;  // bottom first
        const char* candidate;
        bool accepted;
    };
    const Case cases[] = {
        {"black eight takes a red seven", 't', "8S", "7H", true},
        {"black eight takes the other red seven", 't', "8C", "7D", true},
        {"black eight refuses a black seven", 't', "8S", "7S", false},
        {"black eight refuses the other black seven", 't', "8S", "7C", false},
        {"black eight refuses a red six", 't', "8S", "6H", false},
        {"black eight refuses a black six", 't', "8S", "6C", false},
        {"black eight refuses a red nine", 't', "8S", "9H", false},
        {"empty column takes a king", 't', "", "KS", true},
        {"empty column takes an ace", 't', "", "AH", true},
        {"empty column takes any card", 't', "", "7D", true},
        {"empty foundation takes the ace of hearts", 'f', "", "AH", true},
        {"empty foundation takes the ace of diamonds", 'f', "", "AD", true},
        {"empty foundation takes the ace of spades", 'f', "", "AS", true},
        {"empty foundation takes the ace of clubs", 'f', "", "AC", true},
        {"empty foundation refuses a two", 'f', "", "2S", false},
        {"empty foundation refuses a king", 'f', "", "KH", false},
        {"ace of spades takes the two of spades", 'f', "AS", "2S", true},
        {"ace of spades refuses the two of clubs", 'f', "AS", "2C", false},
        {"ace of spades refuses the two of hearts", 'f', "AS", "2H", false},
        {"ace of spades refuses the three of spades", 'f', "AS", "3S", false},
        {"ace of spades refuses another ace", 'f', "AS", "AH", false},
        {"empty free cell takes any card", 'c', "", "KD", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        std::unique_ptr<Stack> stack;
        if (k.kind == 't') stack = std::make_unique<Tableau>(1, constants());
        if (k.kind == 'f') stack = std::make_unique<Foundation>(1, constants());
        if (k.kind == 'c') stack = std::make_unique<CardCell>(1, constants());
        fill(*stack, k.holds);
        EXPECT_EQ(stack->acceptsCard(*card(k.candidate)), k.accepted);
    }
}

// The two of spades fits the ace by suit and rank, yet is refused while the ace of hearts lies on
// it. Popping that ace changes nothing else, so the second answer shows that the covering card was
// the cause.
TEST_F(Stacks, AFoundationTakesOnlyACardWithNothingOnIt) {
    Foundation foundation(1, constants());
    fill(foundation, "AS");
    Tableau column(1, constants());
    fill(column, "2S AH");
    EXPECT_FALSE(foundation.acceptsCard(*column.cards()[0]));
    column.popCard();
    EXPECT_TRUE(foundation.acceptsCard(*column.cards()[0]));
}

// The cell's card is set and reset directly, without a push or pop, so the answer here depends on
// that one field.
TEST_F(Stacks, AFreeCellHoldingACardRefusesAnother) {
    CardCell cell(2, constants());
    cell.card = card("5H");
    EXPECT_FALSE(cell.acceptsCard(*card("AS")));
    cell.card.reset();
    EXPECT_TRUE(cell.acceptsCard(*card("AS")));
}

// Walks down from the top card while each card beneath is one rank higher and of the other colour.
// In "9H 8S 6D 5C" the pair 6D 5C holds, but 8S to 6D skips a rank, so the run starts at 6D. The
// 9H 8S pair is well ordered too, yet stays untouchable because it does not reach the top.
TEST_F(Stacks, MovableRun) {
    struct Case {
        const char* column;  // bottom first, all dealt touchable
        const char* flags;
        const char* firstMovable;
    };
    const Case cases[] = {
        {"KS 9H 8S 7D", "-xxx", "9H"},
        {"5H 5S", "-x", "5S"},
        {"10S 9H 8S", "xxx", "10S"},
        {"9H 8S 7S", "--x", "7S"},
        {"9H 8S 6D 5C", "--xx", "6D"},
        {"8H 7S 6D 4C", "---x", "4C"},
        {"QD", "x", "QD"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.column);
        Tableau column(3, constants());
        fill(column, k.column);
        EXPECT_EQ(touchFlags(column), k.flags);
        // The first movable card is the lowest one of the run, the card a player would grab to
        // move the whole run, and it has to agree with the flags checked just above.
        EXPECT_EQ(nameOf(*column.getFirstMovableCard()), k.firstMovable);
    }
}

// Cards that arrive flagged stay flagged through the push. Clearing the top card's flag is
// therefore a separate step, and it comes before enableSequences, which then leaves 5H flagged
// because 5H and 5S do not form a run.
TEST_F(Stacks, TheTopCardKeepsItsFlagThroughThePushUntilTheDealClearsIt) {
    Tableau column(1, constants());
    for (const CardPtr& c : cards("5H 5S")) {
        c->cantBeTouched = true;
        column.pushCard(c);
    }
    EXPECT_EQ(touchFlags(column), "--");
    EXPECT_EQ(nameOf(*column.getFirstMovableCard()), "5S");  // every card flagged: the top card
    column.getTopCard()->cantBeTouched = false;
    column.enableSequences();
    EXPECT_EQ(touchFlags(column), "-x");
}

// With 8D on 8S the ranks are equal, so the run is 8D alone. Once 8D is gone, 9H and 8S form a run
// of two and both become touchable.
TEST_F(Stacks, AColumnPopFreesTheNewTopAndRecomputesTheRun) {
    Tableau column(1, constants());
    fill(column, "9H 8S 8D");
    ASSERT_EQ(touchFlags(column), "--x");
    const CardPtr popped = column.popCard();
    EXPECT_EQ(nameOf(*popped), "8D");
    EXPECT_EQ(touchFlags(column), "xx");
    // The popped card is still held in this test, so an expired link means that the pop cleared
    // it, not that the card was destroyed.
    EXPECT_TRUE(column.cards().back()->child.expired());
    EXPECT_EQ(column.numberOfCards(), 2);
    // The click area has to follow the fan: after a pop it sits where the next card would land.
    EXPECT_EQ(clickAreaCentre(column), column.getCardPosition());
}

// A push sets links in both directions: the queen learns her stack, and the king beneath holds a
// weak link to the queen. A drag start left over from an earlier move is dropped.
TEST_F(Stacks, PushLinksTheCardAndClearsItsDragStart) {
    Tableau column(4, constants());
    fill(column, "KS");
    const CardPtr queen = card("QH");
    queen->initialCardPosition = CardPlace{10, 20, {}};
    column.pushCard(queen);
    EXPECT_EQ(queen->stack, &column);
    EXPECT_FALSE(queen->initialCardPosition);
    EXPECT_EQ(column.cards()[0]->child.lock(), queen);
    EXPECT_EQ(column.getTopCard(), queen);
    // Indices count from 1 at the bottom. The lookup is given newly made cards, so it matches by
    // suit and value, not by object; QD shares the rank of QH but not the suit, and gives no
    // index.
    EXPECT_EQ(column.getCardIndex(*card("QH")), 2);
    EXPECT_EQ(column.getCardIndex(*card("KS")), 1);
    EXPECT_EQ(column.getCardIndex(*card("QD")), std::nullopt);
}

// With no cards the next card's place is the column's own position, and the rectangle is one card
// of 41.25 x 60.25 around it. Asking for a movable card or popping gives null instead of failing,
// and the count stays at 0.
TEST_F(Stacks, AnEmptyColumn) {
    Tableau column(2, constants());
    EXPECT_EQ(column.getFirstMovableCard(), nullptr);
    EXPECT_EQ(column.getCardPosition(), column.position());
    EXPECT_EQ(clickAreaCentre(column), column.position());
    const QKMath::Rect r = column.getRect();
    EXPECT_DOUBLE_EQ(r.top, column.position().y - 30.125);
    EXPECT_DOUBLE_EQ(r.bottom, column.position().y + 30.125);
    EXPECT_DOUBLE_EQ(r.left, column.position().x - 20.625);
    EXPECT_DOUBLE_EQ(r.right, column.position().x + 20.625);
    EXPECT_EQ(column.popCard(), nullptr);
    EXPECT_EQ(column.numberOfCards(), 0);
    EXPECT_FALSE(column.hasCards());
}

// The step is not squeezed for long columns: 19 cards at 17 units each put the next card's place
// 323 below the column's position. The rectangle and the click area move down by the same amount.
TEST_F(Stacks, TheFanStepStaysSeventeenUnitsHoweverLongTheColumn) {
    Tableau column(1, constants());
    const std::vector<CardPtr> many = cards("KS QH JS 10H 9S 8H 7S 6H 5S 4H 3S 2H AS KC QD JC 10D 9C 8D");
    for (const CardPtr& c : many) column.pushCard(c);
    ASSERT_EQ(column.numberOfCards(), 19);
    EXPECT_DOUBLE_EQ(column.getCardPosition().y - column.position().y, 323);
    EXPECT_DOUBLE_EQ(column.getRect().top, column.position().y + 323 - 30.125);
    EXPECT_DOUBLE_EQ(clickAreaCentre(column).y, column.position().y + 323);
}

// Unlike a column, a foundation does not free the card that a pop uncovers: after 3H leaves, 2H
// stays flagged just as AH does. The popped card is kept in a variable so that the expired link
// proves the pop cleared it.
TEST_F(Stacks, ACardThatLeavesAFoundationLeavesTheNewTopUntouchable) {
    Foundation foundation(1, constants());
    fill(foundation, "AH 2H 3H");
    EXPECT_EQ(touchFlags(foundation), "--x");
    const CardPtr three = foundation.popCard();
    EXPECT_EQ(nameOf(*three), "3H");
    EXPECT_EQ(touchFlags(foundation), "--");
    EXPECT_TRUE(foundation.cards().back()->child.expired());
}

// A name is the kind letter followed by the stack's number. The first foundation also has to stand
// over the eighth column, so their x positions are compared with a small tolerance for rounding.
TEST_F(Stacks, NamesKindsAndDropRectanglesOfTheUpperRow) {
    const Foundation f1(1, constants());
    const CardCell c4(4, constants());
    const Tableau t8(8, constants());
    EXPECT_EQ(f1.name(), "f1");
    EXPECT_EQ(f1.kind(), 'f');
    EXPECT_EQ(c4.name(), "c4");
    EXPECT_EQ(c4.kind(), 'c');
    EXPECT_EQ(t8.name(), "t8");
    EXPECT_EQ(t8.kind(), 't');
    EXPECT_NEAR(f1.position().x, t8.position().x, 1e-9);
    // A full foundation still offers its own place as the drop rectangle.
    Foundation full(2, constants());
    fill(full, "AC 2C 3C");
    EXPECT_DOUBLE_EQ(full.getRect().top, full.position().y - 30.125);
    EXPECT_DOUBLE_EQ(full.getRect().left, full.position().x - 20.625);
}

// Cards exactly one width or height apart share an edge, and that counts as meeting: the slot's
// right edge is 20.625, and so is 41.25 - 20.625. At 41.5 or 60.5 a gap of 0.25 remains and they
// miss. These fractions are exact in binary, so rounding cannot blur the edge cases.
TEST_F(Stacks, DropRectanglesThatOnlyTouchMeet) {
    const QKMath::Rect slot = cardRectAround(Point{0, 0});
    EXPECT_TRUE(QKMath::rectIntersectsRect(slot, cardRectAround(Point{41.25, 0})));
    EXPECT_TRUE(QKMath::rectIntersectsRect(slot, cardRectAround(Point{0, -60.25})));
    EXPECT_FALSE(QKMath::rectIntersectsRect(slot, cardRectAround(Point{41.5, 0})));
    EXPECT_FALSE(QKMath::rectIntersectsRect(slot, cardRectAround(Point{0, 60.5})));
}

// Child indices start at 1 and the slot comes first, so anything inserted before it would break
// this order. A column has a second child, the click area, which is the size of one card.
TEST_F(Stacks, EachStackDrawsItsSlotOnItsPlace) {
    const Tableau column(5, constants());
    const Foundation foundation(3, constants());
    const CardCell cell(2, constants());
    for (const Stack* stack : std::vector<const Stack*>{&column, &foundation, &cell}) {
        SCOPED_TRACE(stack->name());
        ASSERT_GE(stack->group()->numChildren(), 1);
        const DisplayObjectPtr slot = stack->group()->child(1);
        EXPECT_DOUBLE_EQ(slot->x(), stack->position().x);
        EXPECT_DOUBLE_EQ(slot->y(), stack->position().y);
        EXPECT_DOUBLE_EQ(slot->xScale(), 0.85);
        EXPECT_DOUBLE_EQ(slot->yScale(), 0.85);
    }
    EXPECT_EQ(foundation.group()->numChildren(), 1);
    EXPECT_EQ(cell.group()->numChildren(), 1);
    ASSERT_EQ(column.group()->numChildren(), 2);
    EXPECT_EQ(column.group()->child(2), column.clickArea());
    EXPECT_DOUBLE_EQ(column.clickArea()->width(), 41.25);
    EXPECT_DOUBLE_EQ(column.clickArea()->height(), 60.25);
}

// Records each signal as its phase and column name joined by a blank, so a test can compare both
// in one string.
class ColumnTouches : public Stacks {
protected:
    ColumnTouches() {
        listener = Function([this](const Values& a) {
            const Value payload = arg(a, 1);  // after the hub
            signals.push_back(payload["phase"].stringOr("") + " " + payload["tableauName"].stringOr(""));
            return Values{};
        });
        QKNotification::shared()->register_(Value("kGameNotification"), Value(listener));
    }
    // Hands the event straight to the column's group, bypassing the stage's search for what lies
    // under the finger, and returns whether a listener consumed it.
    static bool touch(const Tableau& column, const char* phase) {
        return column.group()->dispatchEvent(Table::make({{"name", "touch"}, {"phase", phase}}));
    }
    Function listener;
    std::vector<std::string> signals;
};

TEST_F(ColumnTouches, OnlyTheEndOfATouchOnAnEmptyUnlockedColumnSignals) {
    struct Case {
        const char* label;
        bool locked;
        const char* holds;
        const char* phase;
        bool signals;
    };
    const Case cases[] = {
        {"empty, unlocked, ended", false, "", "ended", true},
        {"empty, unlocked, began", false, "", "began", false},
        {"empty, unlocked, moved", false, "", "moved", false},
        {"empty, locked, ended", true, "", "ended", false},
        {"holding cards, unlocked, ended", false, "KS", "ended", false},
    };
    // The signal list is shared by the rows, so it is emptied first. Just one combination signals,
    // but the touch counts as consumed in all five, including a locked column and one that holds
    // cards.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        signals.clear();
        Tableau column(6, constants());
        column.locked = k.locked;
        fill(column, k.holds);
        EXPECT_TRUE(touch(column, k.phase)) << "every touch is consumed";
        EXPECT_EQ(signals, k.signals ? std::vector<std::string>{"clickedTableau t6"} : std::vector<std::string>{});
    }
}

// Goes through the stage, so the click area must be found at that point although it is
// transparent. Both phases carry touch id 1, which makes them one finger's press and release.
TEST_F(ColumnTouches, AFingerLiftedOnTheTransparentClickAreaReachesTheColumn) {
    Tableau column(6, constants());
    Stage::current()->insert(column.group());
    const Point place = column.getCardPosition();
    Stage::current()->touch(TouchInput{1, "began", place.x, place.y, now()});
    Stage::current()->touch(TouchInput{1, "ended", place.x, place.y, now()});
    EXPECT_EQ(signals, std::vector<std::string>{"clickedTableau t6"});
}

// The two columns are stopped by different routes, a direct call and the kStopObjects signal. The
// "began" touches first prove that both were listening; otherwise the later false results would
// show nothing. "ended" is the phase that would signal on an empty, unlocked column.
TEST_F(ColumnTouches, AStoppedColumnNoLongerListens) {
    Tableau direct(1, constants());
    Tableau bySignal(2, constants());
    ASSERT_TRUE(touch(direct, "began"));
    ASSERT_TRUE(touch(bySignal, "began"));
    direct.stop();
    QKNotification::shared()->notify(Value("kStopObjects"));
    EXPECT_FALSE(touch(direct, "ended"));
    EXPECT_FALSE(touch(bySignal, "ended"));
    EXPECT_TRUE(signals.empty());
}

}  // namespace
}  // namespace qk::game
