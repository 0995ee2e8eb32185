/*
 * Plays the game on fake cards with time stepped by hand, from its creation through the timed deal
 * to drops, moves, score, undo, shared signals and the clock. Tests of the start and the deal call
 * makeGame; most others call startDealt and then put a position on the stacks with layout. A
 * position maps stack names (t for columns, c for free cells, f for foundations) to cards listed
 * from the bottom up, so in "s13 h1" the h1 is on top. Input arrives as signals or as direct
 * makeMove and undoMove calls, and results are read from the stacks, the move records, the score
 * and the fake cards' call logs. Flights take time, so tests step the loop before they look at
 * landed cards.
 */
#include "game/Screens/ScreenGame/Game.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameTestSupport.hpp"
#include "game/Managers/SaveGameConfigsManager.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKScreenDimensions.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::game {
namespace {

using testing::GameTest;

// Counts the score signals and keeps the last payload.
struct ScoreListener {
    // The member initializers run before this body, so listener is already set when it is
    // registered. The function refers back to this object, so the destructor has to take it off
    // the hub before the object goes.
    ScoreListener() { QKNotification::shared()->register_(Value("kIngameScoreChanged"), Value(listener)); }
    ~ScoreListener() { QKNotification::shared()->deregister(Value("kIngameScoreChanged"), Value(listener)); }
    int signals = 0;
    Value last;
    Function listener = Function::fromVoid([this](const Values& a) {
        ++signals;
        // The payload is read from the second argument, index 1.
        last = arg(a, 1);
    });
};

// Where a card's group stands.
Point at(const CardModel& card) { return Point{card.group()->x(), card.group()->y()}; }

// One card on each column but those listed, so that only they are empty.
std::map<std::string, std::string> withFillers(std::map<std::string, std::string> position,
                                               const std::vector<std::string>& emptyColumns = {}) {
    const char* fillers[] = {"d13", "c13", "h13", "s13", "d12", "c12", "h12", "s12"};
    // Column i takes filler i - 1. With t1 given and t5 listed as empty, t2 gets c13 and t8 gets
    // s12, while t5 stays out of the map altogether.
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "t" + std::to_string(i);
        if (position.count(name) || std::find(emptyColumns.begin(), emptyColumns.end(), name) != emptyColumns.end())
            continue;
        position[name] = fillers[i - 1];
    }
    return position;
}

// --- Creation and start ---

TEST_F(GameTest, CreationResetsTheGameSettingsCountsTheGameAndAsksForAnInterstitial) {
    std::vector<std::string> shown;
    // The stub stands in for the ad library and notes the first argument of each show. It holds a
    // reference to the local vector, so the global goes back to nil at the end of the test.
    QKGlobals::set(
        "appodeal",
        Value(Table::make({
            {"init", Function::fromVoid([](const Values&) {})},
            {"show", Function::fromVoid([&shown](const Values& a) { shown.push_back(arg(a, 0).stringOr("?")); })},
        })));
    // Leftovers of an earlier game: the score of 120 must be wiped, while the count of 4 must go
    // on to 6 after two creations.
    QKSettingsFile::write("kCurrentScore", 120);
    QKSettingsFile::write("kNumberOfGames", 4);
    QKSettingsFile::write("kSelectedTableIndex", 7);
    QKSettingsFile::write("kSelectedCardBackIndex", 3);

    auto first = Game::create(testing::gameConfig(), fakeCards());
    auto second = Game::create(testing::gameConfig(), fakeCards());

    EXPECT_EQ(shown, (std::vector<std::string>{"interstitial", "interstitial"}));
    EXPECT_EQ(QKSettingsFile::read("kNumberOfGames"), Value(6));
    for (const char* key : {"kCurrentScore", "kNumberOfMoves", "kCurrentTime", "kNumberOfUndos"})
        EXPECT_EQ(QKSettingsFile::read(key), Value(0)) << key;
    EXPECT_EQ(QKSettingsFile::read("kCurrentTable"), Value(7));
    EXPECT_EQ(QKSettingsFile::read("kCurrentCardBack"), Value(3));
    EXPECT_EQ(second->bgIndex(), 7);
    EXPECT_EQ(second->cardIndex(), 3);
    EXPECT_TRUE(QKGameObject::isGameObject(Value(second->group())));
    ASSERT_TRUE(second->chronometer());
    EXPECT_EQ(second->chronometer()->tick(), 10);
    // Creation makes no stacks; they appear when the game is started.
    EXPECT_TRUE(second->stacks().empty());
    QKGlobals::set("appodeal", Value());
    for (const char* key : {"kNumberOfGames", "kSelectedTableIndex", "kSelectedCardBackIndex"})
        QKSettingsFile::write(key, Value());
}

// The settings file is the device's data: a table or card-back number that names no picture is the
// first one, whether the game is made or the table picker says it changed.
TEST_F(GameTest, StoredPictureNumbersOutsideTheirRangesAreTheFirst) {
    struct Case {
        const char* label;
        Value table, back;
        int expectedTable, expectedBack;
    };
    // Tables run from 1 to 9 and card backs from 1 to 15. A fraction is cut down to its whole
    // part, so 14.9 is back 14, and 0.5 falls below the first. The values around 2^31 lie just
    // outside a 32-bit int, so the range has to be tested before the number is converted. A text
    // is refused even when it spells a number.
    const Case cases[] = {
        {"the last of each", Value(9), Value(15), 9, 15},
        {"in range, not whole", Value(2.5), Value(14.9), 2, 14},
        {"1e300", Value(1e300), Value(1e300), 1, 1},
        {"2^31", Value(2147483648.0), Value(2147483648.0), 1, 1},
        {"-2^31 - 1", Value(-2147483649.0), Value(-2147483649.0), 1, 1},
        {"zero", Value(0), Value(0), 1, 1},
        {"below one", Value(0.5), Value(-3), 1, 1},
        {"one past the last", Value(10), Value(16), 1, 1},
        {"a text", Value("5"), Value("back05"), 1, 1},
        {"a table", Value(Table::list({4})), Value(false), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QKSettingsFile::write("kSelectedTableIndex", c.table);
        QKSettingsFile::write("kSelectedCardBackIndex", c.back);
        const auto made = Game::create(testing::gameConfig(), fakeCards());
        EXPECT_EQ(made->bgIndex(), c.expectedTable);
        EXPECT_EQ(made->cardIndex(), c.expectedBack);
        // The fallback of -1 matches no expected value, so a setting that is missing or not a
        // number fails here.
        EXPECT_EQ(QKSettingsFile::read("kCurrentTable").numberOr(-1), c.expectedTable);
        EXPECT_EQ(QKSettingsFile::read("kCurrentCardBack").numberOr(-1), c.expectedBack);
    }

    startDealt();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("changed background: ") + c.label);
        // Moves the game to table 5 first. Without this step, a signal that was ignored could pass
        // the check for table 1 on the index left by the case before.
        QKSettingsFile::write("kSelectedTableIndex", 5);
        signal("changedBackground");
        QKSettingsFile::write("kSelectedTableIndex", c.table);
        signal("changedBackground");
        EXPECT_EQ(game->bgIndex(), c.expectedTable);
        EXPECT_TRUE(game->bg());
    }
    for (const char* key : {"kNumberOfGames", "kSelectedTableIndex", "kSelectedCardBackIndex"})
        QKSettingsFile::write(key, Value());
}

TEST_F(GameTest, StartLaysTheBackgroundThePileAndTheSixteenStacksOnTheScreen) {
    makeGame();
    ASSERT_TRUE(game->bg());
    EXPECT_EQ(game->group()->child(1), game->bg());
    // The 384 x 576 picture, scaled to cover the 320 x 480 screen: exactly that screen.
    EXPECT_DOUBLE_EQ(game->bg()->contentBounds().width(), 320);
    EXPECT_DOUBLE_EQ(game->bg()->contentBounds().height(), 480);
    EXPECT_EQ(game->bg()->x(), 160);
    EXPECT_EQ(game->bg()->y(), 240);

    // The undealt pile, just below the screen, card i half a unit above card i - 1.
    ASSERT_EQ(game->deck()->cards().size(), 52u);
    const GameConstants constants = GameConstants::load();
    // Up is towards smaller y. The first card lies 0.5 above the deck position and the last, with
    // i = 51, lies 26 above it.
    for (std::size_t i = 0; i < 52; ++i) {
        const Point p = at(*game->deck()->cards()[i]);
        EXPECT_DOUBLE_EQ(p.x, constants.kDeckPosition.x);
        EXPECT_DOUBLE_EQ(p.y, constants.kDeckPosition.y - 0.5 * static_cast<double>(i + 1));
    }

    struct Case {
        std::string name;
        Point place;
    };
    std::vector<Case> cases;
    for (int i = 1; i <= 8; ++i) cases.push_back({"t" + std::to_string(i), constants.tableauPosition(i)});
    for (int i = 1; i <= 4; ++i) cases.push_back({"f" + std::to_string(i), constants.foundationPosition(i)});
    for (int i = 1; i <= 4; ++i) cases.push_back({"c" + std::to_string(i), constants.cardCellPosition(i)});
    EXPECT_EQ(game->stacks().size(), 16u);
    for (const Case& c : cases) {
        Stack* s = game->getStackByName(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->name(), c.name);
        EXPECT_DOUBLE_EQ(s->position().x, c.place.x) << c.name;
        EXPECT_DOUBLE_EQ(s->position().y, c.place.y) << c.name;
        EXPECT_GT(s->position().x, 0) << c.name;
        EXPECT_LT(s->position().x, 320) << c.name;
        EXPECT_EQ(s->group()->parent(), game->group().get()) << c.name;
    }
    // An unknown name gives a null pointer and no new stack, so callers have to check the result.
    EXPECT_EQ(game->getStackByName("t9"), nullptr);
    // The columns are locked from the start, before any card is dealt. This is separate from the
    // game's own lock, which comes on with the first pass at 500 ms.
    for (const auto& t : game->tableaus()) EXPECT_TRUE(t->locked);

    // The clock is started and waits, paused, for the first touch.
    EXPECT_FALSE(game->chronometer()->isStopped());
    EXPECT_TRUE(game->chronometer()->isPaused());
    EXPECT_EQ(game->score(), 0);
}

// Covering means taking the larger of the two scales. A visible screen of 640 x 480 would need 640
// / 384 = 1.667 rather than 480 / 576 = 0.833, giving a picture of 640 x 960 that hangs over at
// the top and bottom.
TEST_F(GameTest, TheTablePictureCoversTheVisibleScreenOfAnyWindowKeepingItsShape) {
    struct Case {
        const char* what;
        int windowWidth, windowHeight;
    };
    const Case cases[] = {
        {"the content's own shape", 320, 480},
        {"4:3, wider than the content", 800, 600},
        {"2:3 at a larger size", 600, 900},
        {"16:9", 1280, 720},
        {"square", 480, 480},
        {"taller than the content", 400, 900},
    };
    // A cast to a reference throws when the backend is of another kind, so the test cannot run on
    // without a window it can resize.
    auto& headless = dynamic_cast<HeadlessBackend&>(engine.backend());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless.resize(c.windowWidth, c.windowHeight);
        const QKGlobals::ScreenMetrics m = QKScreenDimensions::compute(QKScreenDimensions::currentFacts());
        // The new metrics have to be in place before makeGame, because the picture is scaled and
        // the stacks are placed while the game starts.
        QKGlobals::setScreenMetrics(m);
        makeGame();
        ASSERT_TRUE(game->bg());
        const Bounds b = game->bg()->contentBounds();
        // The scale is a rounded double, so an edge that should meet the screen's may miss it by a
        // tiny amount.
        constexpr double kSlack = 1e-9;
        EXPECT_LE(b.xMin, m.screenLeft + kSlack);
        EXPECT_GE(b.xMax, m.screenRight - kSlack);
        EXPECT_LE(b.yMin, m.screenTop + kSlack);
        EXPECT_GE(b.yMax, m.screenBottom - kSlack);
        EXPECT_NEAR((b.xMin + b.xMax) / 2, m.centerX, 1e-9);
        EXPECT_NEAR((b.yMin + b.yMax) / 2, m.centerY, 1e-9);
        EXPECT_NEAR(b.width() / b.height(), 384.0 / 576.0, 1e-9);
        // Scaled no more than covering needs: one side is exactly the screen's.
        EXPECT_TRUE(std::abs(b.width() - m.screenWidth) < 1e-9 || std::abs(b.height() - m.screenHeight) < 1e-9)
            << b.width() << " x " << b.height() << " over " << m.screenWidth << " x " << m.screenHeight;
        // Every stack lies on the picture, the outermost cells and foundations included.
        for (const auto& [name, stack] : game->stacks()) {
            const Point p = stack->position();
            EXPECT_TRUE(p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax) << name;
        }
        // The game is stopped before it is dropped, so that it lets go of its signals, and its
        // group is taken off the display. The next window shape then starts with a single game.
        game->stop();
        game->group()->removeSelf();
        game.reset();
    }
}

// --- The deal ---

TEST_F(GameTest, TheDealPassesItsCardsOnTime) {
    makeGame();
    // The deal empties the deck, so the order has to be copied first. The copied pointers also
    // lead to the same card objects later, on their columns.
    const std::vector<CardPtr> order = game->deck()->cards();
    const GameConstants constants = GameConstants::load();

    struct Moment {
        double t;
        bool locked;
        int dealt;
    };
    // A pass goes out every 500 ms from 500 on. Six passes of 8 make 48 cards by 3490, and the
    // seventh at 3500 brings the last 4. The lock comes on with the first pass and is off again by
    // 4250.
    for (const Moment& m : {Moment{490, false, 0}, Moment{500, true, 8}, Moment{3490, true, 48}, Moment{3500, true, 52},
                            Moment{4240, true, 52}, Moment{4250, false, 52}}) {
        while (now() < m.t) loop.step(10);
        int dealt = 0;
        // A card counts for its column as soon as its pass goes out, not when it lands, which is
        // why the number jumps by 8 at 500.
        for (const auto& column : game->tableaus()) dealt += column->numberOfCards();
        EXPECT_EQ(game->isLocked(), m.locked) << "at " << m.t;
        EXPECT_EQ(dealt, m.dealt) << "at " << m.t;
        if (m.t == 3500) {
            EXPECT_TRUE(game->deck()->cards().empty());
            for (const auto& column : game->tableaus())
                EXPECT_FALSE(column->getTopCard()->cantBeTouched) << column->name();
            // The seventh pass is still in the air: its first card started its flight but has not landed.
            EXPECT_NE(at(*game->tableaus()[0]->getTopCard()).y,
                      game->tableaus()[0]->getCardPosition().y - Tableau::kFanStep);
        }
    }
    while (now() < 4300) loop.step(10);

    // Six full passes give each column 6 cards, and the seventh reaches columns 1 to 4 alone: 4 x
    // 7 + 4 x 6 = 52.
    const std::vector<int> lengths{7, 7, 7, 7, 6, 6, 6, 6};
    std::size_t next = 0;
    for (int pass = 1; pass <= 7; ++pass) {
        for (int i = 1; i <= (pass == 7 ? 4 : 8); ++i) {
            const Tableau& column = *game->tableaus()[static_cast<std::size_t>(i - 1)];
            // The running index ties each place on the table to the deck's order: the first card
            // of the deck goes to column 1 in pass 1, and the ninth to column 1 in pass 2.
            const auto& dealt = static_cast<const testing::FakeCard&>(*order[next++]);
            const std::string label = "pass " + std::to_string(pass) + " column " + std::to_string(i);
            EXPECT_EQ(column.cards()[static_cast<std::size_t>(pass - 1)]->name(), dealt.name()) << label;
            // Within a pass the columns follow each other by 100 ms. Column 4 of pass 7 starts at
            // 3500 + 300 = 3800, and its card turns at 4100. Column 8 of pass 1 starts at 1200,
            // after pass 2 has begun, so the passes overlap in the air.
            const double flightStart = 500.0 * pass + 100.0 * (i - 1);
            // A tween reports its start on its first frame, so the turn may come one 10 ms frame late.
            EXPECT_GE(dealt.lastAt("turnToFace"), flightStart + 300) << label;
            EXPECT_LE(dealt.lastAt("turnToFace"), flightStart + 310) << label;
            EXPECT_TRUE(dealt.faceUp) << label;
            const Point place = constants.tableauPosition(i);
            EXPECT_DOUBLE_EQ(at(dealt).x, place.x) << label;
            EXPECT_DOUBLE_EQ(at(dealt).y, place.y + Tableau::kFanStep * (pass - 1)) << label;
            // A landed card gives up its transition handle; other tests read a handle that is not
            // nil as a sign that the card is still moving.
            EXPECT_TRUE(dealt.transition.isNil()) << label;
        }
    }
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(game->tableaus()[i]->numberOfCards(), lengths[i]) << i;
    EXPECT_EQ(game->cardDealCounter(), 52);
    // Dealing leaves no move records, so a fresh table has nothing to undo.
    EXPECT_TRUE(game->moves().empty());
}

// The last card starts at 3800 and flies for 500 ms. The game's lock is already off at 4250, so
// for the final 50 ms a card is still in the air on an unlocked table.
TEST_F(GameTest, TheLastDealtCardLandsAt4300) {
    makeGame();
    while (now() < 4290) loop.step(10);
    const Tableau& column4 = *game->tableaus()[3];
    const CardPtr last = column4.getTopCard();
    // getCardPosition gives the place for the next card to come, so the place of the present top
    // card is one fan step above it.
    const double landing = column4.getCardPosition().y - Tableau::kFanStep;
    EXPECT_NE(at(*last).y, landing);
    loop.step(10);
    EXPECT_DOUBLE_EQ(at(*last).y, landing);
}

// --- The multi-card limit and the drop test ---

TEST_F(GameTest, MultiCardLimit) {
    startDealt();
    struct Case {
        const char* label;
        std::map<std::string, std::string> position;
        std::vector<std::string> emptyColumns;
        // The run is this card with everything lying on it. In the pile of 21, h1 is the bottom
        // card and carries 21, while h2 carries 20. The limit looks at the number alone, as that
        // pile is no proper sequence.
        std::string card;  // the run's base
        bool allowed;
    };
    const std::vector<Case> cases{
        {"4 cards, 3 free cells, no empty column", {{"t1", "s10 h9 c8 d7"}, {"c1", "h1"}}, {}, "s10", true},
        {"5 cards, 3 free cells, no empty column", {{"t1", "d11 s10 h9 c8 d7"}, {"c1", "h1"}}, {}, "d11", false},
        {"4 cards, 1 free cell, the empty target column",
         {{"t1", "s10 h9 c8 d7"}, {"c1", "h1"}, {"c2", "h2"}, {"c3", "h3"}},
         {"t8"},
         "s10",
         true},
        {"5 cards, 1 free cell, the empty target column",
         {{"t1", "d11 s10 h9 c8 d7"}, {"c1", "h1"}, {"c2", "h2"}, {"c3", "h3"}},
         {"t8"},
         "d11",
         false},
        {"20 cards, 4 free cells, 2 empty columns",
         {{"t1", "h1 h2 h3 h4 h5 h6 h7 h8 h9 h10 h11 d1 d2 d3 d4 d5 d6 d7 d8 d9 d10"}},
         {"t7", "t8"},
         "h2",
         true},
        {"21 cards, 4 free cells, 2 empty columns",
         {{"t1", "h1 h2 h3 h4 h5 h6 h7 h8 h9 h10 h11 d1 d2 d3 d4 d5 d6 d7 d8 d9 d10"}},
         {"t7", "t8"},
         "h1",
         false},
        {"1 card, no free cell, no empty column",
         {{"t1", "d7"}, {"c1", "h1"}, {"c2", "h2"}, {"c3", "h3"}, {"c4", "h4"}},
         {},
         "d7",
         true},
        {"2 cards, no free cell, no empty column",
         {{"t1", "c8 d7"}, {"c1", "h1"}, {"c2", "h2"}, {"c3", "h3"}, {"c4", "h4"}},
         {},
         "c8",
         false},
        {"a free cell's card, no free cell, no empty column",
         {{"c1", "h1"}, {"c2", "h2"}, {"c3", "h3"}, {"c4", "h4"}},
         {},
         "h4",
         true},
    };
    for (const Case& c : cases) {
        layout(withFillers(c.position, c.emptyColumns));
        EXPECT_EQ(game->multiCardLimitAllows(card(c.card)), c.allowed) << c.label;
    }
}

TEST_F(GameTest, DropTestPicksTheFirstHitFoundationsFirst) {
    startDealt();
    // At this height a card dropped over column 5 touches both a foundation and the column, so the
    // result shows which kind is tried first. The stacks exist only once the game has started, so
    // startDealt has to come before this line.
    const Point overFoundationsAndColumn5{stack("t5").position().x, 117};
    struct Case {
        const char* label;
        std::map<std::string, std::string> position;
        std::vector<std::string> emptyColumns;
        std::string card;
        Point drop;
        std::string to;  // empty: snaps back
    };
    // A hit is not enough; the stack must also accept the card. The h2 has no ace to lie on, so
    // the search goes on past the foundations to t5, and the c8 run is refused by a black nine but
    // taken by a red one.
    const std::vector<Case> cases{
        {"an ace over a foundation and an empty column goes to the foundation",
         {{"t1", "h1"}},
         {"t5"},
         "h1",
         overFoundationsAndColumn5,
         "f3"},
        {"a two refused by the foundations goes to the empty column",
         {{"t1", "h2"}},
         {"t5"},
         "h2",
         overFoundationsAndColumn5,
         "t5"},
        {"a single card goes into the first empty free cell it meets",
         {{"t1", "h7"}},
         {},
         "h7",
         Point{stack("c2").position().x + 5, stack("c2").position().y},
         "c2"},
        {"a two-card run on an empty free cell snaps back", {{"t1", "c8 h7"}}, {}, "c8", stack("c2").position(), ""},
        {"a run dropped nowhere snaps back", {{"t1", "c8 h7"}}, {}, "c8", Point{160, 420}, ""},
        {"a run over a column that refuses it snaps back",
         {{"t1", "c8 h7"}, {"t3", "s9"}},
         {},
         "c8",
         Point{stack("t3").position().x, stack("t3").position().y + 17},
         ""},
        {"a run over a column that takes it moves",
         {{"t1", "c8 h7"}, {"t3", "h9"}},
         {},
         "c8",
         Point{stack("t3").position().x, stack("t3").position().y + 17},
         "t3"},
    };
    for (const Case& c : cases) {
        layout(withFillers(c.position, c.emptyColumns));
        // One game serves all the cases, so the records are emptied here to let the count below
        // mean this drop alone.
        testing::GameAccess::clearMoves(*game);
        const std::string from = card(c.card).stack->name();
        std::vector<std::string> run;
        // Collects the run before the drag by following each card's link to the one lying on it.
        // The link is weak, so it is locked at each step, and a null ends the walk.
        for (CardPtr p = card(c.card).self(); p; p = p->child.lock()) run.push_back(p->name());
        for (const std::string& name : run) card(name).calls.clear();
        dragTo(c.card, c.drop);
        if (c.to.empty()) {
            EXPECT_TRUE(game->moves().empty()) << c.label;
            EXPECT_EQ(card(c.card).stack->name(), from) << c.label;
            for (const std::string& name : run) {
                // The whole run has to go home, not just the card that was dragged.
                EXPECT_EQ(card(name).count("snapBackTo"), 1) << c.label << ": " << name;
                EXPECT_EQ(at(card(name)).x, card(name).initialCardPosition->x) << c.label << ": " << name;
            }
        } else {
            ASSERT_EQ(game->moves().size(), 1u) << c.label;
            EXPECT_EQ(game->moves()[0].move.from, from) << c.label;
            EXPECT_EQ(game->moves()[0].move.to, c.to) << c.label;
            EXPECT_EQ(game->moves()[0].card, c.card) << c.label;
            for (const std::string& name : run) EXPECT_EQ(card(name).stack->name(), c.to) << c.label << ": " << name;
        }
        // Lets the cards finish their flights before the next case lays out the same cards again.
        step(500);
    }
}

// --- Making a move ---

TEST_F(GameTest, MakeMoveCarriesTheRunAndTheCardsFlyToTheirPlaces) {
    startDealt();
    layout(withFillers({{"t1", "s13 h10 c9 d8"}, {"t3", "s11"}}));
    ScoreListener scores;
    // Read before the move, because the next free place in t3 shifts down as each card arrives.
    const Point t3Next = stack("t3").getCardPosition();

    game->makeMove(Move{"t1", "t3", "", 0}, "h10");

    EXPECT_EQ(namesIn("t1"), "s13");
    EXPECT_EQ(namesIn("t3"), "s11 h10 c9 d8");
    ASSERT_EQ(game->moves().size(), 1u);
    EXPECT_EQ(game->moves()[0].card, "h10");
    EXPECT_EQ(game->moves()[0].move.score, 0);
    EXPECT_EQ(game->numberOfMoves(), 1);
    // A move sends a single signal, however many cards it carries; here there are three.
    EXPECT_EQ(scores.signals, 1);
    EXPECT_EQ(scores.last["moves"], Value(1));
    EXPECT_FALSE(card("s13").cantBeTouched);  // the new top of the source
    // Each card flies to the place the destination had for it, and lands with "pickup".
    for (int k = 0; k < 3; ++k) {
        const auto& c = card(std::vector<std::string>{"h10", "c9", "d8"}[static_cast<std::size_t>(k)]);
        ASSERT_EQ(c.targets.size(), 1u);
        EXPECT_DOUBLE_EQ(c.targets[0].y, t3Next.y + Tableau::kFanStep * k);
        EXPECT_EQ(c.count("toFront"), 1);
        // The cards already belong to t3 but are still in the air, and pickUp is called on
        // landing.
        EXPECT_EQ(c.count("pickUp"), 0);
        EXPECT_FALSE(c.transition.isNil());
    }
    step(420);
    for (const char* name : {"h10", "c9", "d8"}) {
        EXPECT_EQ(card(name).count("pickUp"), 1) << name;
        EXPECT_TRUE(card(name).transition.isNil()) << name;
        EXPECT_DOUBLE_EQ(at(card(name)).y, card(name).targets[0].y) << name;
    }
}

TEST_F(GameTest, MakeMoveKeepsTheCellsAndFoundationFlags) {
    startDealt();
    layout(withFillers({{"t1", "s13 h1"}, {"c1", "h2"}}));

    game->makeMove(Move{"t1", "f1", "", 0}, "h1");
    EXPECT_TRUE(card("h1").cantBeTouched);
    // The move went in with a score of 0 and its record holds 10. The undo depends on this stored
    // score when it takes points back.
    EXPECT_EQ(game->moves().back().move.score, 10);
    EXPECT_EQ(game->score(), 10);

    game->makeMove(Move{"c1", "f1", "", 0}, "h2");
    auto* c1 = dynamic_cast<CardCell*>(&stack("c1"));
    // A free cell keeps its own pointer to its card, which must be cleared when the card leaves,
    // or the cell would go on counting as taken.
    EXPECT_FALSE(c1->card);
    EXPECT_EQ(game->calculateNumberOfFreeCells(), 4);

    game->makeMove(Move{"t1", "c3", "", 0}, "s13");
    auto* c3 = dynamic_cast<CardCell*>(&stack("c3"));
    EXPECT_EQ(c3->card.get(), &card("s13"));
    EXPECT_EQ(game->calculateNumberOfFreeCells(), 3);

    // A card leaving a foundation can be touched again.
    game->makeMove(Move{"f1", "t1", "", 0}, "h2");
    EXPECT_FALSE(card("h2").cantBeTouched);
    // Two foundation moves gave 20, and taking a card off again by an ordinary move costs nothing.
    // An undo is what takes points away.
    EXPECT_EQ(game->score(), 20);
    EXPECT_EQ(game->numberOfMoves(), 4);
}

TEST_F(GameTest, MakeMoveFromNothingDoesNothing) {
    startDealt();
    layout(withFillers({{"t1", "s13 h1"}}, {"t8"}));
    ScoreListener scores;
    struct Case {
        const char* label;
        Move move;
    };
    for (const Case& c :
         {Case{"an empty source", Move{"t8", "t2", "", 0}}, Case{"an empty cell", Move{"c1", "t8", "", 0}},
          Case{"an unknown source", Move{"t9", "t2", "", 0}}, Case{"an unknown target", Move{"t1", "x1", "", 0}},
          Case{"no names", Move{}}}) {
        // Each of these calls must return before it changes anything, so the records, the move
        // count, the signals and the cards are all checked. The last named case but one has a good
        // source and fails on its target alone.
        game->makeMove(c.move, "h1");
        EXPECT_TRUE(game->moves().empty()) << c.label;
        EXPECT_EQ(game->numberOfMoves(), 0) << c.label;
        EXPECT_EQ(scores.signals, 0) << c.label;
        EXPECT_EQ(namesIn("t1"), "s13 h1") << c.label;
        EXPECT_EQ(namesIn("t2"), "c13") << c.label;
        EXPECT_EQ(card("h1").count("snapToPosition"), 0) << c.label;
    }
}

TEST_F(GameTest, ACardNameNoCardHasMovesTheTopCard) {
    startDealt();
    layout(withFillers({{"t1", "s13 h12"}}, {"t8"}));
    // With no match for the name the move falls back to the top card, and the record holds that
    // card's real name, so a later undo can find it.
    game->makeMove(Move{"t1", "t8", "", 0}, "nothing");
    EXPECT_EQ(namesIn("t8"), "h12");
    EXPECT_EQ(game->moves().back().card, "h12");
}

// --- Scoring and undo ---

TEST_F(GameTest, ScoreFloors) {
    startDealt();
    struct Case {
        const char* label;
        int hintsAfterMoves;  // each costs 2
        int setScoreTo;       // -1: leave the score
        int expected;
    };
    // The two foundation moves earn 20, and undoing one costs 12. That leaves 8 from 20, and 2
    // after three hints (20 - 6 - 12), while from 6 it stops at 0 instead of -6.
    for (const Case& c : {Case{"6, then the undo of a foundation move", 0, 6, 0},
                          Case{"two foundation moves and three hints, then an undo", 3, -1, 2},
                          Case{"an undo of a foundation move from 20", 0, -1, 8}}) {
        layout(withFillers({{"t1", "s13 h2 h1"}}));
        // The same game runs each case, so records, move count and score have to start afresh for
        // the totals below to hold.
        testing::GameAccess::clearMoves(*game);
        testing::GameAccess::setNumberOfMoves(*game, 0);
        game->resetScore();
        game->makeMove(Move{"t1", "f1", "", 0}, "h1");
        game->makeMove(Move{"t1", "f1", "", 0}, "h2");
        for (int i = 0; i < c.hintsAfterMoves; ++i) game->increaseScore(-2);
        if (c.setScoreTo >= 0) game->setScore(c.setScoreTo);

        EXPECT_TRUE(game->undoMove()) << c.label;
        EXPECT_EQ(game->score(), c.expected) << c.label;
        // An undo counts as a move too: two moves and one undo make 3.
        EXPECT_EQ(game->numberOfMoves(), 3) << c.label;
        EXPECT_EQ(namesIn("t1"), "s13 h2") << c.label;
        ASSERT_EQ(game->moves().size(), 1u) << c.label;  // an undone move leaves no record
        EXPECT_EQ(game->moves()[0].card, "h1") << c.label;
        step(500);
    }
}

TEST_F(GameTest, ScoreSignalsEveryChangeAndNeverGoesBelowZero) {
    startDealt();
    ScoreListener scores;
    game->setScore(1);
    // 1 - 5 would be -4, and the score is held at 0.
    game->increaseScore(-5);
    EXPECT_EQ(game->score(), 0);
    game->setScore(0);
    EXPECT_EQ(scores.signals, 3);  // also when nothing changed
    EXPECT_EQ(scores.last["score"], Value(0));

    Move undo{"t1", "f1", "undo", 10};
    // The 10 points stored in the move come off with 2 more. The score is already 0 and cannot
    // fall, yet the call still returns the full -12.
    EXPECT_EQ(game->scoreMove(undo), -12);  // the nominal points, not the change
    Move toCell{"t1", "c1", "", 0};
    EXPECT_EQ(game->scoreMove(toCell), 0);
    // Scoring a move is also what counts it, whether it is an undo or brings no points.
    EXPECT_EQ(game->numberOfMoves(), 2);
}

TEST_F(GameTest, UndoWalksBackToTheFirstMove) {
    startDealt();
    layout(withFillers({{"t1", "s13 h12"}}, {"t8"}));
    game->makeMove(Move{"t1", "c1", "", 0}, "h12");
    game->makeMove(Move{"c1", "t8", "", 0}, "h12");
    step(500);
    EXPECT_TRUE(game->undoMove());
    EXPECT_EQ(namesIn("c1"), "h12");
    // An undo back into a free cell has to set the cell's own pointer again, besides putting the
    // card on the stack.
    EXPECT_EQ(dynamic_cast<CardCell*>(&stack("c1"))->card.get(), &card("h12"));
    EXPECT_TRUE(game->undoMove());
    EXPECT_EQ(namesIn("t1"), "s13 h12");
    EXPECT_FALSE(dynamic_cast<CardCell*>(&stack("c1"))->card);
    EXPECT_TRUE(game->moves().empty());
    // With no record left the undo reports false and is not counted, so the total stays at 4: two
    // moves and two undos.
    EXPECT_FALSE(game->undoMove());
    EXPECT_EQ(game->numberOfMoves(), 4);
    step(500);
    EXPECT_DOUBLE_EQ(at(card("h12")).y, stack("t1").getCardPosition().y - Tableau::kFanStep);
}

TEST_F(GameTest, UndoButton) {
    startDealt();
    layout(withFillers({{"t1", "s13 h12 c11"}}, {"t8"}));

    const auto undos = [] {
        return SaveGameConfigsManager::read(SaveGameConfigsManager::kNumberOfUndosKey, 0).numberOr(-1);
    };
    // The stored number of undos may already be above zero, so the checks below compare against
    // this starting value.
    const double before = undos();

    // With no move, the press changes nothing and the button works again at once.
    signal("clickedUndoButton");
    EXPECT_FALSE(game->isUndoLocked());
    EXPECT_EQ(game->numberOfMoves(), 0);
    EXPECT_EQ(undos(), before);

    game->makeMove(Move{"t1", "t8", "", 0}, "h12");
    game->makeMove(Move{"t8", "c1", "", 0}, "c11");
    // Both moves have to land first, so that the flight which holds the undo lock is the undo's
    // own.
    step(500);
    signal("clickedUndoButton");
    EXPECT_TRUE(game->isUndoLocked());
    EXPECT_EQ(namesIn("t8"), "h12 c11");
    // A second press while the first undo's card flies is ignored.
    signal("clickedUndoButton");
    EXPECT_EQ(namesIn("t8"), "h12 c11");
    EXPECT_EQ(undos(), before + 1);
    // The lock comes off once the undone card has landed, which takes no more than 420 ms.
    step(420);
    EXPECT_FALSE(game->isUndoLocked());
    signal("clickedUndoButton");
    EXPECT_EQ(namesIn("t1"), "s13 h12 c11");
    EXPECT_EQ(undos(), before + 2);
}

// --- The game signals ---

// The hub is shared: a release reaches every started game, and only the game whose table holds the
// card moves it. The payload carries the card itself, not its display group or its name.
TEST_F(GameTest, AReleasedCardOffThisTableMovesNothing) {
    startDealt();
    layout(withFillers({{"t1", "s13 h1"}}));
    // The ace of hearts of another table, on that table's first column: there a tap sends it home.
    Tableau otherColumn(1, GameConstants::load());
    // Has the same suit and value as a card on the game's own table, so a lookup by name would
    // find a match and move the wrong card.
    const auto stray = std::make_shared<testing::FakeCard>(GameConstants::kHearts, 1);
    stray->faceUp = true;
    otherColumn.pushCard(stray);
    struct Case {
        const char* label;
        Value card;
    };
    const Case cases[] = {
        {"a card of another table", Value(stray)},
        {"a card on no stack", Value(card("d5").self())},
        {"the card's display group", Value(card("h1").group())},
        {"the card's name", Value("h1")},
        {"no card", Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        signal("cardWasReleased", Table::make({{"card", c.card}}));
        EXPECT_TRUE(game->moves().empty());
        EXPECT_EQ(namesIn("t1"), "s13 h1");
        EXPECT_EQ(stray->stack, &otherColumn);
    }
    // Shows that the refusals above were about the payload: with the right card object the same
    // signal does make the move.
    release("h1");
    ASSERT_EQ(game->moves().size(), 1u);
    EXPECT_EQ(card("h1").stack->kind(), 'f');
}

// The HUD's phases reach the hint and the auto-complete; a phase the game does not know (an empty
// column's "clickedTableau") or none changes nothing.
TEST_F(GameTest, EachPhaseReachesItsOperation) {
    startDealt();
    struct Case {
        const char* label;
        TablePtr payload;
        int score;
        bool pulses;
        std::size_t queued;
    };
    const Case cases[] = {
        {"a phase the game does not know", Table::make({{"phase", "clickedTableau"}, {"tableauName", "t8"}}), 6, false,
         0},
        {"no phase", Table::make(), 6, false, 0},
        {"the Hint button", Table::make({{"phase", "hint"}}), 4, true, 0},
        {"the Auto button", Table::make({{"phase", "autoComplete"}}), 6, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        layout(withFillers({{"t1", "c11 h1"}}));
        // Set anew for each case, so that the hint's cost of 2 shows as 4 and the other phases
        // leave 6.
        game->setScore(6);
        QKNotification::shared()->notify(Value("kGameNotification"), {Value(c.payload)});
        EXPECT_EQ(game->score(), c.score);
        EXPECT_EQ(!card("h1").transition.isNil(), c.pulses);
        // The h1 is queued for its foundation while the table stays as it is. The move itself
        // waits for the timer, so there is no record yet.
        EXPECT_EQ(game->autoCompleteMoves().size(), c.queued);
        EXPECT_EQ(game->timers().timer(kAutoCompleteTimer) != nullptr, c.queued > 0);
        EXPECT_TRUE(game->moves().empty());
        EXPECT_EQ(namesIn("t1"), "c11 h1");
        step(450);  // the pulse ends
    }
}

// --- Taps, the clock and the lifecycle ---

TEST_F(GameTest, ATapMakesTheSmartMoveUnlessSmartMovesAreOff) {
    struct Case {
        const char* label;
        Value setting;
        Value savesTable;  // what the saves table holds under the same key: it never decides
        bool moves;
    };
    for (const Case& c :
         {Case{"smart moves off", Value(false), Value(), false}, Case{"smart moves on", Value(true), Value(), true},
          Case{"no setting", Value(), Value(), true}, Case{"off in the saves table only", Value(), Value(false), true},
          Case{"off, on in the saves table", Value(false), Value(true), false}}) {
        startDealt();
        QKSettingsFile::write(Game::kSmartMovesEnabledKey, c.setting);
        SaveGameConfigsManager::write(SaveGameConfigsManager::kSmartMovesEnabledKey, c.savesTable);
        layout(withFillers({{"t1", "s13 h1"}}));
        release("h1");
        EXPECT_EQ(game->moves().size(), c.moves ? 1u : 0u) << c.label;
        EXPECT_EQ(card("h1").stack->kind(), c.moves ? 'f' : 't') << c.label;
        // Each case has a game of its own. A game left running would still hear the shared hub and
        // answer the next case's release as well.
        game->stop();
        game.reset();
        cards.clear();
    }
}

TEST_F(GameTest, TheClockRunsFromTheFirstTouch) {
    makeGame();
    step(1000);
    EXPECT_EQ(game->time(), 0);
    EXPECT_TRUE(game->chronometer()->isPaused());

    // Any card's touch, even a face-down one during the deal.
    signal("cardWasTouched");
    step(2000);
    // The clock counts in seconds and the game's ticks are coarser than the sum, so the check
    // allows 0.02 either way.
    EXPECT_NEAR(game->time(), 2.0, 0.02);
    signal("cardWasTouched");
    step(500);
    // The second touch neither restarts the clock nor sets it back: 2.0 goes on to 2.5.
    EXPECT_NEAR(game->time(), 2.5, 0.02);
}

TEST_F(GameTest, SuspendPausesTheGameAndResumeRestartsItsClock) {
    makeGame();
    step(600);  // the first pass is out
    runtime.dispatchSystemEvent("applicationSuspend");
    // The pause is set on the game's group, and what hangs on it waits too, the deal's timers
    // included.
    EXPECT_TRUE(QKGameObject::of(Value(game->group()))->isPaused());
    step(5000);
    int dealt = 0;
    for (const auto& column : game->tableaus()) dealt += column->numberOfCards();
    EXPECT_EQ(dealt, 8);  // the deal's timers wait with the game
    EXPECT_EQ(game->time(), 0);

    // Resuming starts the clock even though no card was touched.
    runtime.dispatchSystemEvent("applicationResume");
    step(1000);
    EXPECT_NEAR(game->time(), 1.0, 0.02);
    dealt = 0;
    for (const auto& column : game->tableaus()) dealt += column->numberOfCards();
    // The deal goes on from 600 ms, where it was paused. Another 1000 ms takes in the passes due
    // at 1000 and 1500, so 8 becomes 24.
    EXPECT_EQ(dealt, 24);

    runtime.dispatchSystemEvent("applicationExit");
    // Leaving the application halts the clock, so the time read now must not change in the second
    // that follows.
    const double frozen = game->time();
    step(1000);
    EXPECT_EQ(game->time(), frozen);
}

TEST_F(GameTest, StopSignalsTheObjectsAndLetsGoOfEverySignal) {
    makeGame();
    int stops = 0;
    const Function onStop = Function::fromVoid([&stops](const Values&) { ++stops; });
    // The function counts into a local variable and the hub is shared, so it is taken off again at
    // the end of the test.
    QKNotification::shared()->register_(Value("kStopObjects"), Value(onStop));
    step(1000);
    game->stop();
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(game->chronometer()->isStopped());

    int dealt = 0;
    for (const auto& column : game->tableaus()) dealt += column->numberOfCards();
    // Five seconds would be enough for the rest of the deal, so an equal count proves that its
    // timers were stopped and not just late.
    step(5000);
    int after = 0;
    for (const auto& column : game->tableaus()) after += column->numberOfCards();
    EXPECT_EQ(after, dealt);  // no further pass
    // After a stop, neither a touch nor a resume may start the clock, though both do so in a
    // running game.
    signal("cardWasTouched");
    runtime.dispatchSystemEvent("applicationResume");
    EXPECT_TRUE(game->chronometer()->isStopped());
    QKNotification::shared()->deregister(Value("kStopObjects"), Value(onStop));
}

TEST_F(GameTest, ChangedBackgroundRelaysTheTable) {
    startDealt();
    // Holding the old picture keeps the object alive after it is replaced, so its parent can still
    // be read below.
    const DisplayObjectPtr first = game->bg();
    const int children = game->group()->numChildren();
    QKSettingsFile::write("kSelectedTableIndex", 4);
    signal("changedBackground");
    EXPECT_EQ(game->bgIndex(), 4);
    ASSERT_TRUE(game->bg());
    EXPECT_NE(game->bg(), first);
    EXPECT_EQ(first->parent(), nullptr);
    // The new picture has to take the old one's place in the group; added at the end, it would be
    // drawn over the cards. The unchanged number of children shows that the old picture was
    // removed and not merely covered.
    EXPECT_EQ(game->group()->child(1), game->bg());
    EXPECT_EQ(game->group()->numChildren(), children);
    QKSettingsFile::write("kSelectedTableIndex", Value());
}

}  // namespace
}  // namespace qk::game
