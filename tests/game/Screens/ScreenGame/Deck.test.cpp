/*
 * Checks a deck from its making to its shuffle, then the real cards it holds. A deck calls its
 * factory once for each of its fifty-two cards, so most tests pass in a factory of light test
 * cards and compare the orders as lists of names. The shuffle draws from the engine's shared
 * generator, so a test that expects a known or a repeated order seeds that generator before it
 * shuffles. The last test uses the table's own cards and looks at their skeletons.
 */
#include "game/Screens/ScreenGame/Deck.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestCard.hpp"
#include "game/Screens/ScreenGame/Card.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/KernelTestSupport.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::game {
namespace {

using testing::nameOf;
using testing::TestCard;

class DeckTest : public qk::testing_support::EngineTest {
protected:
    static Deck makeDeck(int skin = 1) {
        return Deck(skin,
                    [](int, const std::string& suit, int value) { return std::make_shared<TestCard>(suit, value); });
    }
    static std::vector<std::string> order(const Deck& deck) {
        std::vector<std::string> out;
        for (const CardPtr& c : deck.cards()) out.push_back(nameOf(*c));
        return out;
    }
};

TEST_F(DeckTest, ANewDeckHoldsFiftyTwoDistinctCardsFaceDownAndStarted) {
    std::vector<int> skins;
    Deck deck(3, [&skins](int skin, const std::string& suit, int value) {
        // Recording the skin at each call proves two things at once: the factory ran exactly 52
        // times, and it got the deck's skin 3 every time.
        skins.push_back(skin);
        return std::make_shared<TestCard>(suit, value);
    });
    ASSERT_EQ(deck.cards().size(), 52u);
    EXPECT_EQ(deck.skin(), 3);
    EXPECT_EQ(skins, std::vector<int>(52, 3));
    std::set<std::string> names;
    std::map<int, int> perValue;
    std::map<std::string, int> perSuit;
    for (const CardPtr& c : deck.cards()) {
        names.insert(nameOf(*c));
        ++perValue[c->value()];
        ++perSuit[c->suit()];
        EXPECT_FALSE(c->faceUp);
        // The cast is unchecked, which is sound here because the factory above makes nothing but
        // TestCard.
        EXPECT_TRUE(static_cast<const TestCard&>(*c).started);
    }
    EXPECT_EQ(names.size(), 52u);
    for (int value = 1; value <= 13; ++value) EXPECT_EQ(perValue[value], 4) << value;
    for (const std::string& suit : GameConstants::kSuits) EXPECT_EQ(perSuit[suit], 13) << suit;
    // Grouped by value before the shuffle.
    for (std::size_t i = 0; i < 52; ++i) EXPECT_EQ(deck.cards()[i]->value(), static_cast<int>(i / 4) + 1);
}

TEST_F(DeckTest, TheSameSeedDealsTheSameOrder) {
    QKUtil::setRandomSeed(20261229);
    Deck first = makeDeck();
    first.shuffle();
    QKUtil::setRandomSeed(20261229);
    Deck second = makeDeck();
    second.shuffle();
    EXPECT_EQ(order(first), order(second));
    // A fresh deck is still grouped by value, so differing from it shows that the shuffle moved
    // cards at all.
    EXPECT_NE(order(first), order(makeDeck()));
    const std::vector<std::string> dealt = order(first);
    const std::vector<std::string> firstFive(dealt.begin(), dealt.begin() + 5);
    // The generator gives the same sequence on every machine, so a seed names one deal everywhere.
    EXPECT_EQ(firstFive, (std::vector<std::string>{"2D", "3S", "6S", "3D", "5H"}));

    QKUtil::setRandomSeed(7);
    Deck other = makeDeck();
    other.shuffle();
    EXPECT_NE(order(other), order(first));
}

TEST_F(DeckTest, TheEnginesGeneratorFixesTheDealToo) {
    // Seeds the engine's generator directly instead of through QKUtil; a shuffle drawing on some
    // other source would give two different orders here.
    engine.random().seed(std::uint64_t{99});
    Deck first = makeDeck();
    first.shuffle();
    engine.random().seed(std::uint64_t{99});
    Deck second = makeDeck();
    second.shuffle();
    EXPECT_EQ(order(first), order(second));
}

TEST_F(DeckTest, SuccessiveShufflesGiveNewOrdersAndKeepEveryCard) {
    QKUtil::setRandomSeed(1);
    // Both decks start in the same order and the seed is set once, so the second shuffle differs
    // just because the generator has moved on.
    Deck a = makeDeck();
    Deck b = makeDeck();
    a.shuffle();
    b.shuffle();
    EXPECT_NE(order(a), order(b));

    const std::vector<CardPtr> before = a.cards();
    const std::vector<std::string> once = order(a);
    a.shuffle();
    EXPECT_NE(order(a), once);
    ASSERT_EQ(a.cards().size(), 52u);
    // Sets of shared pointers compare by address: the second shuffle must keep the very same card
    // objects, not equal copies.
    const std::set<CardPtr> kept(a.cards().begin(), a.cards().end());
    EXPECT_EQ(kept, std::set<CardPtr>(before.begin(), before.end()));
}

// The table's own cards: each is started by the deck (its skeleton driven and showing the back of the
// deck's skin over its own face), and the deck's default factory makes them.
TEST_F(DeckTest, TheTablesCardsComeOutStartedShowingTheirBacks) {
    // The same checks run on a deck given Card::make and on one given no factory, which ties the
    // default to the real card.
    for (const Deck& deck : {Deck(2, &Card::make), Deck(2)}) {
        ASSERT_EQ(deck.cards().size(), 52u);
        std::set<std::string> names;
        for (const CardPtr& c : deck.cards()) {
            SCOPED_TRACE(c->name());
            const auto card = std::dynamic_pointer_cast<Card>(c);
            ASSERT_TRUE(card);
            names.insert(card->name());
            EXPECT_FALSE(card->faceUp);
            EXPECT_EQ(card->skin(), 2);
            EXPECT_TRUE(card->skeleton()->gameObject()->isAlive());
            EXPECT_TRUE(card->skeleton()->driven());
            const auto playing = card->skeleton()->getCurrentAnimationData("general");
            ASSERT_TRUE(playing);
            EXPECT_EQ(playing->animation->name, "set_back");
            const std::string face = "cards/" + card->suit() + "_" + std::to_string(card->value());
            EXPECT_EQ(card->skeleton()->findSlot("face")->attachment, card->skeleton()->getAttachment("face", face));
            EXPECT_EQ(card->skeleton()->findSlot("back")->attachment,
                      card->skeleton()->getAttachment("back", "cards/back02"));
        }
        EXPECT_EQ(names.size(), 52u);
    }
}

}  // namespace
}  // namespace qk::game
