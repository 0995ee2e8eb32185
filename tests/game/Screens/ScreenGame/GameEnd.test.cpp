/*
 * Drives a dealt game to its end and checks what comes of it: the tests for a won or stuck table,
 * the popup, the reported result, the kept best lists, the victory in which the cards leave row by
 * row, and the saved game. The usual path is startDealt(), layout() to place the cards, then a
 * move, a signal or finish(), and step() to let milliseconds pass. The fixture replaces the popup
 * and listens for the result, so both end up in vectors that the cases count. High scores live in
 * the settings file and outlast a game object, so cases that play several games reset them each
 * round.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/Configs/EmittersConfig.hpp"
#include "game/Screens/ScreenGame/GameTestSupport.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKHighScoresManager.hpp"
#include "qklibrary/QKParticleLoader.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToFile.hpp"

namespace qk::game::testing {
namespace {

using Position = std::map<std::string, std::string>;

// "h1 h2 ... h13" for a suit letter and a range of values.
std::string run(char suit, int from, int to) {
    std::string out;
    for (int v = from; v <= to; ++v) out += (out.empty() ? "" : " ") + std::string(1, suit) + std::to_string(v);
    return out;
}

// Every card home but the king of diamonds, which waits on column 1.
const Position kOneKingLeft = {
    {"f1", run('s', 1, 13)}, {"f2", run('h', 1, 13)}, {"f3", run('c', 1, 13)}, {"f4", run('d', 1, 12)}, {"t1", "d13"},
};
const Position kAllHome = {
    {"f1", run('s', 1, 13)},
    {"f2", run('h', 1, 13)},
    {"f3", run('c', 1, 13)},
    {"f4", run('d', 1, 13)},
};

// Red cards only and no ace on top: no column takes another, no foundation takes any, and every
// free cell is full. Moving a top heart onto another column keeps it so.
const Position kStuck = {
    {"t1", "d2 h3"}, {"t2", "d3 h4"}, {"t3", "h5"},  {"t4", "h6"},  {"t5", "h7"},  {"t6", "h8"},
    {"t7", "h9"},    {"t8", "h10"},   {"c1", "d10"}, {"c2", "d11"}, {"c3", "d12"}, {"c4", "d13"},
};

class GameEndTest : public GameTest {
protected:
    GameEndTest() {
        // The high scores of each case start empty.
        QKSettingsFile::write(QKHighScoresManager::kDefaultSettingsKey, Value());
        // The module was registered with this table before the constructor body runs, so setting
        // the function here is early enough for the first popup. Each call adds one entry to
        // popupArgs and returns an empty group as the popup.
        noMoves->set("new", Function([this](const Values& args) {
                         popupArgs.push_back(args);
                         return Values{Value(std::make_shared<Group>())};
                     }));
        // The scene's listener of {"kStopGame", "finish"}.
        const Function onResult([this](const Values& args) {
            // The result table is the second argument of the notification. One entry is added per
            // report, so the size of results tells how often a game has ended.
            results.push_back(arg(args, 1).asTable());
            return Values{};
        });
        QKNotification::shared()->register_(Value(Table::make({{"kStopGame", Table::make({{"finish", onResult}})}})));
    }

    bool gamePaused() { return QKGameObject::of(Value(game->group()))->isPaused(); }
    // The kept lists, read by a manager of the same configuration as the game's.
    std::shared_ptr<QKHighScoresManager> keptScores() { return QKHighScoresManager::new_(scoresConfig); }
    // Sums over all cards and both possible arguments. A full victory gives 40: ten rows of four
    // suits.
    int gameOverCalls() {
        int n = 0;
        for (const auto& [name, c] : cards) n += c->count("gameOver 0") + c->count("gameOver 1");
        return n;
    }
    int gameOversOf(const std::string& name) {
        const FakeCard& c = card(name);
        return c.count("gameOver 0") + c.count("gameOver 1");
    }

    // Descending order puts the highest score first; ascending order puts the fewest moves and the
    // shortest time first. The best value is therefore at the front of each list.
    TablePtr scoresConfig = Table::make({{"categories", Table::make({
                                                            {"highScore", Table::make({{"sort", "kSortDescending"}})},
                                                            {"bestMoves", Table::make({{"sort", "kSortAscending"}})},
                                                            {"bestTime", Table::make({{"sort", "kSortAscending"}})},
                                                        })}});
    // Must stay declared after scoresConfig: members are built in order of declaration and this
    // initializer reads it. The same holds for popup and noMoves below.
    QKRequire::ScopedModule scores{"QKConfig.QKHighScoresManagerConfig", Value(scoresConfig)};
    TablePtr noMoves = Table::make();
    QKRequire::ScopedModule popup{"Screens.ScreenGameOver.ScreenNoMoves", Value(noMoves)};
    std::vector<Values> popupArgs;
    std::vector<TablePtr> results;
};

TEST_F(GameEndTest, WinConditionAndCompletion) {
    struct Case {
        const char* label;
        Position position;
        bool ordered;
        bool complete;
    };
    // Order means falling values in alternating colours: c13 h12 s11 passes, while d5 d4 fails as
    // red on red. Ordered columns are not yet a complete game: with one king left on a column the
    // first check holds, but only 51 cards are home.
    const Case cases[] = {
        {"ordered runs and empty columns", {{"t1", "c13 h12 s11"}, {"t2", "d5"}}, true, false},
        {"one column out of order", {{"t1", "c13 h12 s11"}, {"t2", "d5 d4"}}, false, false},
        {"a king left on a column", kOneKingLeft, true, false},
        {"all 52 cards home", kAllHome, true, true},
    };
    startDealt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        layout(c.position);
        EXPECT_EQ(game->checkForWinCondition(), c.ordered);
        EXPECT_EQ(game->isComplete(), c.complete);
    }
}

TEST_F(GameEndTest, NoMoreMovesOnlyWithEveryCellFull) {
    struct Case {
        const char* label;
        Position position;
        bool gameOver;
    };
    Position oneCellEmpty = kStuck;
    // An empty cell can take any single card, so a move remains even though no column or
    // foundation accepts one.
    oneCellEmpty.erase("c4");
    Position partOfARun = kStuck;
    partOfARun["t1"] = "c13 d6 s5";  // s5 alone could go onto h6; the run d6 s5 cannot go anywhere
    // Column 2 has to change together with column 1. Its usual top card, h4, would fit onto the
    // black s5 and give the table a move; with d2 on top, no card fits there.
    partOfARun["t2"] = "h3 d2";
    Position cellCardFits = kStuck;
    cellCardFits["c4"] = "s9";  // onto the ten of hearts of column 8
    const Case cases[] = {
        {"one free cell empty, however stuck", oneCellEmpty, false},
        {"every cell full and nothing moves", kStuck, true},
        {"only part of a run could move", partOfARun, true},
        {"a free cell's card fits a column", cellCardFits, false},
    };
    startDealt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        layout(c.position);
        game->setScore(6);
        EXPECT_EQ(game->checkForGameOver(), c.gameOver);
        EXPECT_EQ(game->score(), 6) << "the test's search costs nothing";
    }
}

TEST_F(GameEndTest, AMoveIntoTheLastFreeCellOfAStuckTableOpensThePopup) {
    startDealt();
    Position position = kStuck;
    position.erase("c4");
    // The king under h10 keeps column 8 occupied once h10 goes to the cell. With h10 alone the
    // column would become empty, and the table would no longer be stuck.
    position["t8"] = "h13 h10";
    layout(position);

    // This puts h3 on h5, red on red. makeMove() carries out the move it is given and does not
    // refuse it for colour or value, which lets the test reach the position it needs.
    game->makeMove(Move{"t1", "t3", "", 0}, "h3");
    EXPECT_TRUE(popupArgs.empty()) << "a free cell is still empty";
    game->makeMove(Move{"t8", "c4", "", 0}, "h10");
    ASSERT_EQ(popupArgs.size(), 1u);
    EXPECT_TRUE(gamePaused());
    const Values& args = popupArgs.front();
    ASSERT_GE(args.size(), 2u);
    const auto stack = arg(args, 0).as<QKContentStack>();
    ASSERT_TRUE(stack) << "the popup is built on a content stack";
    ASSERT_TRUE(stack->gameObject());
    EXPECT_TRUE(stack->gameObject()->isDead()) << "the popup's own stack is never started";
    const Value options = arg(args, 1);
    EXPECT_EQ(options["effect"], Value("fade"));
    EXPECT_EQ(options["time"], Value(400));
    EXPECT_EQ(options["isModal"], Value(true));
}

TEST_F(GameEndTest, ContinueUndoesExactlyOneMovePerPress) {
    startDealt();
    layout(kStuck);
    game->makeMove(Move{"t1", "t3", "", 0}, "h3");
    game->makeMove(Move{"t2", "t4", "", 0}, "h4");
    // The table is stuck after each of the two moves, so each opened a popup of its own. The
    // second move was made while the first popup still had the game paused.
    ASSERT_EQ(popupArgs.size(), 2u);
    ASSERT_EQ(game->moves().size(), 2u);

    signal("continueGame");
    EXPECT_EQ(game->moves().size(), 1u);
    EXPECT_EQ(namesIn("t2"), "d3 h4");
    EXPECT_EQ(namesIn("t3"), "h5 h3") << "only the last move is taken back";
    EXPECT_EQ(popupArgs.size(), 3u) << "the position reached again is stuck: the popup opens again";
    EXPECT_FALSE(game->isUndoLocked());

    signal("continueGame");
    EXPECT_TRUE(game->moves().empty());
    EXPECT_EQ(namesIn("t1"), "d2 h3");
    EXPECT_EQ(popupArgs.size(), 4u);

    // The layout is as stuck as before, but with no move left to take back the press opens no
    // popup and just lifts the pause.
    signal("continueGame");
    EXPECT_EQ(popupArgs.size(), 4u) << "nothing left to undo: nothing to show";
    EXPECT_FALSE(gamePaused()) << "the game plays on";
}

TEST_F(GameEndTest, GivingUpKeepsTheHighScoresAndReportsTheKeptBests) {
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, double>> kept;
        std::optional<double> highScore, bestMoves, bestTime;
    };
    const Case cases[] = {
        {"never won: no bests", {}, std::nullopt, std::nullopt, std::nullopt},
        {"earlier wins: their bests",
         {{"highScore", 300}, {"highScore", 500}, {"bestMoves", 250}, {"bestMoves", 190}, {"bestTime", 200.5}},
         500,
         190,
         200.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The fixture's constructor empties the lists once per test, not once per round, so each
        // round clears them before it adds its own bests.
        QKSettingsFile::write(QKHighScoresManager::kDefaultSettingsKey, Value());
        for (const auto& [category, value] : c.kept) keptScores()->addScoreToCategory(category, value);
        results.clear();
        startDealt();
        // The 42 must come back as the score alone. The bests are those of earlier wins, for
        // example 500, the higher of 300 and 500, and 190, the lower of 250 and 190.
        game->setScore(42);

        // The popup pauses the game; its Give Up answers while the game stays paused.
        game->noMovesPopup();
        signal("finishGame");
        // Together with the next step this brackets the delay: nothing has been reported 150 ms
        // after the signal, and the result is there by 250 ms.
        step(150);
        EXPECT_TRUE(results.empty());
        step(100);
        ASSERT_EQ(results.size(), 1u);
        const TablePtr& r = results.front();
        EXPECT_EQ(r->get("win"), Value(false));
        EXPECT_EQ(r->get("score"), Value(42));
        auto expect = [&](const char* key, std::optional<double> value) {
            if (value) EXPECT_EQ(r->get(key), Value(*value)) << key;
            else EXPECT_TRUE(r->get(key).isNil()) << key;
        };
        expect("highScore", c.highScore);
        expect("bestMoves", c.bestMoves);
        expect("bestTime", c.bestTime);
        for (const char* category : {"highScore", "bestMoves", "bestTime"}) {
            std::size_t before = 0;
            // The comparison adds 1 for each seeded entry of this category. The second case so
            // expects lengths of 2, 2 and 1, the same as before the lost game.
            for (const auto& kept : c.kept) before += kept.first == category;
            EXPECT_EQ(keptScores()->getScoresForCategory(category)->length(), before) << category;
        }
        // The game is stopped before it is dropped, and its cards are forgotten, so that the next
        // round deals into an empty card map.
        game->stop();
        game.reset();
        cards.clear();
    }
}

TEST_F(GameEndTest, AFirstWinReportsItselfBestInAllThree) {
    startDealt();
    // An earlier, lower score, so 480 still counts as the best. List places start at 1 and scores
    // run downwards, which is why 470 is expected at place 2 in the end.
    keptScores()->addScoreToCategory("highScore", 470);
    layout(kAllHome);
    game->setScore(480);
    GameAccess::setNumberOfMoves(*game, 311);
    GameAccess::setTime(*game, 402.6);

    game->finish(true);
    step(3300);
    EXPECT_TRUE(results.empty());
    step(200);
    ASSERT_EQ(results.size(), 1u);
    const TablePtr& r = results.front();
    EXPECT_EQ(r->get("win"), Value(true));
    EXPECT_EQ(r->get("score"), Value(480));
    EXPECT_EQ(r->get("moves"), Value(311));
    // The time is the one held when finish() was called. The 3.5 seconds stepped since then, while
    // the cards leave, are not added.
    EXPECT_EQ(r->get("time"), Value(402.6));
    EXPECT_EQ(r->get("highScore"), Value(480));
    EXPECT_EQ(r->get("bestMoves"), Value(311));
    EXPECT_EQ(r->get("bestTime"), Value(402.6));
    EXPECT_EQ(keptScores()->getHighScoresForCategory("highScore")->get(2), Value(470));
}

// A saved best list that holds entries other than numbers (an edited or damaged save) neither stops
// the end of a game nor hides the numbers kept beside them.
TEST_F(GameEndTest, StoredBestsThatAreNotNumbersNeitherStopTheEndNorHideTheOthers) {
    struct Case {
        const char* label;
        bool win;
        std::optional<double> highScore, bestMoves, bestTime;
        Values keptHighScores;
    };
    // A win leaves only numbers in the score list: the text goes and 480 stands ahead of 470.
    // Giving up leaves the list as it was, text included, yet still reports 470; the two lists
    // without any number then report nil.
    const Case cases[] = {
        {"won", true, 480, 311, 402.6, {Value(480), Value(470)}},
        {"given up", false, 470, std::nullopt, std::nullopt, {Value("best"), Value(470)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto record = [](Value best) {
            return Table::make({{"scores", Table::list({best})}, {"highScores", Table::list({best, 470})}});
        };
        // Each list is damaged differently: text ahead of a number, a boolean, and a table.
        QKSettingsFile::write(
            QKHighScoresManager::kDefaultSettingsKey,
            Value(Table::make({
                {"highScore", record(Value("best"))},
                {"bestMoves", Table::make({{"scores", Table::make()}, {"highScores", Table::list({true})}})},
                {"bestTime", Table::make({{"scores", Table::make()}, {"highScores", Table::list({Table::make()})}})},
            })));
        results.clear();
        startDealt();
        if (c.win) layout(kAllHome);
        game->setScore(480);
        GameAccess::setNumberOfMoves(*game, 311);
        GameAccess::setTime(*game, 402.6);

        ASSERT_NO_THROW(game->finish(c.win));
        // Long enough for both endings: a win reports after about 3400 ms, giving up much sooner.
        step(3500);
        ASSERT_EQ(results.size(), 1u);
        const TablePtr& r = results.front();
        EXPECT_EQ(r->get("win"), Value(c.win));
        auto expect = [&](const char* key, std::optional<double> value) {
            if (value) EXPECT_EQ(r->get(key), Value(*value)) << key;
            else EXPECT_TRUE(r->get(key).isNil()) << key;
        };
        expect("highScore", c.highScore);
        expect("bestMoves", c.bestMoves);
        expect("bestTime", c.bestTime);
        EXPECT_EQ(keptScores()->getHighScoresForCategory("highScore")->listValues(), c.keptHighScores);
        game->stop();
        game.reset();
        cards.clear();
    }
}

TEST_F(GameEndTest, TheLastCardHomeStartsTheVictoryAndTheResultFollows3400msLater) {
    startDealt();
    layout(kOneKingLeft);
    GameAccess::setTime(*game, 402.6);  // rounds to 403: odd parity

    game->makeMove(Move{"t1", "f4", "", 0}, "d13");
    ASSERT_TRUE(game->isComplete());
    // No card has left 300 ms after the last move. By 600 ms the four kings have gone and the
    // queens have not.
    step(300);
    EXPECT_EQ(gameOverCalls(), 0);
    step(300);
    for (char suit : {'s', 'h', 'c', 'd'}) {
        const std::string s(1, suit);
        EXPECT_EQ(gameOversOf(s + "13"), 1) << "the kings leave first";
        EXPECT_EQ(gameOversOf(s + "12"), 0);
    }
    // Since 600 ms have already passed, this stops at 3380 ms. The next step goes on to 3420 ms,
    // so the result must fall between the two.
    step(3380 - 600);
    EXPECT_TRUE(results.empty());
    step(40);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front()->get("win"), Value(true));
    step(1000);
    for (char suit : {'s', 'h', 'c', 'd'}) {
        for (int value = 1; value <= 13; ++value) {
            const std::string name = std::string(1, suit) + std::to_string(value);
            const FakeCard& c = card(name);
            // The argument follows the parity of the rounded time, 403, so it is 1 for all cards.
            // The ten rows run from 13 down to 4; aces, twos and threes stay where they are.
            EXPECT_EQ(c.count("gameOver 1"), value >= 4 ? 1 : 0) << name;
            EXPECT_EQ(c.count("gameOver 0"), 0) << name;
        }
    }
    EXPECT_EQ(results.size(), 1u);

    // Each row came to the front in turn, from a drawn foundation on in ascending order.
    const auto& children = game->group()->children();
    ASSERT_GE(children.size(), 40u);
    std::vector<const CardModel*> order;
    // A card brought to the front moves to the end of the child list, so the last 40 children give
    // the order in which the cards left. The list built here reaches 40 only if each of these
    // children is the group of a card.
    for (std::size_t i = children.size() - 40; i < children.size(); ++i) {
        for (const auto& [name, c] : cards) {
            if (c->group() == children[i]) order.push_back(c.get());
        }
    }
    ASSERT_EQ(order.size(), 40u);
    for (int row = 0; row < 10; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        // The starting foundation is drawn anew, so it is read from the row's first card instead
        // of being fixed. The others follow with wrap-around: a start at 3 gives 3, 4, 1, 2.
        const int first = order[row * 4]->stack->index();
        for (int k = 0; k < 4; ++k) {
            const CardModel* c = order[row * 4 + k];
            EXPECT_EQ(c->value(), 13 - row);
            EXPECT_EQ(c->stack->index(), (first - 1 + k) % 4 + 1);
        }
    }
}

TEST_F(GameEndTest, ARestartDuringTheVictoryCancelsTheRest) {
    startDealt();
    layout(kAllHome);
    game->finish(true);
    // This has to land in the middle of the victory. The two bounds below confirm it: with no card
    // gone, or all 40, stopping would prove nothing.
    step(1000);
    const int leftSoFar = gameOverCalls();
    EXPECT_GT(leftSoFar, 0);
    EXPECT_LT(leftSoFar, 40);

    game->stop();
    // Runs well past the 3400 ms at which the result would have come, so a late card or a late
    // result would show up here.
    step(5000);
    EXPECT_EQ(gameOverCalls(), leftSoFar);
    EXPECT_TRUE(results.empty());
}

TEST_F(GameEndTest, AGameFinishesOnce) {
    struct Case {
        const char* label;
        bool firstWin;
        bool secondWin;
    };
    // The first call decides. A win after giving up still counts as lost and leaves the score list
    // empty, and a second win adds no second entry.
    const Case cases[] = {
        {"give up twice", false, false},
        {"a win after giving up", false, true},
        {"win twice", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QKSettingsFile::write(QKHighScoresManager::kDefaultSettingsKey, Value());
        results.clear();
        startDealt();
        layout(kAllHome);

        game->finish(c.firstWin);
        // Past the delay of either ending, so the second finish() meets a game that has already
        // reported its result.
        step(4000);
        ASSERT_EQ(results.size(), 1u);
        const int leftAfterFirst = gameOverCalls();
        game->finish(c.secondWin);
        step(5000);

        EXPECT_EQ(results.size(), 1u) << "no second result";
        EXPECT_EQ(results.front()->get("win"), Value(c.firstWin));
        EXPECT_EQ(gameOverCalls(), leftAfterFirst) << "no second victory";
        EXPECT_EQ(keptScores()->getScoresForCategory("highScore")->length(), c.firstWin ? 1u : 0u);

        // The table stays playable.
        game->makeMove(Move{"f4", "t1", "", 0}, "d13");
        EXPECT_EQ(namesIn("t1"), "d13");
        game->stop();
        game.reset();
        cards.clear();
    }
}

TEST_F(GameEndTest, SavedGameKeys) {
    startDealt();
    // Written beforehand so that the nil check after saveStatus() shows a real removal and not a
    // key that was never set.
    QKSettingsFile::write("kGameDeckSeed", 99);
    layout({{"t1", "c13 h6"}, {"t2", "s7"}, {"t3", "d9"}});
    game->makeMove(Move{"t1", "t2", "", 0}, "h6");
    game->makeMove(Move{"t3", "c1", "", 0}, "d9");

    game->saveStatus();
    EXPECT_EQ(QKSettingsFile::read("kGameInProgress"), Value(true));
    EXPECT_TRUE(QKSettingsFile::read("kGameDeckSeed").isNil());
    const TablePtr saved = QKTableToFile::read("moves.json");
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->length(), 2u);
    // Moves are stored in the order played and counted from 1: h6 to t2 comes first, d9 to c1
    // second.
    const Value second = saved->get(2);
    EXPECT_EQ(second["card"], Value("d9"));
    EXPECT_EQ(second["move"]["from"], Value("t3"));
    EXPECT_EQ(second["move"]["to"], Value("c1"));

    QKSettingsFile::write("kGameMoves", Value(Table::list({"x"})));
    // saveStatus() has already removed the seed, so it is written again; otherwise the check after
    // clearSavedStatus() would pass without that call doing anything.
    QKSettingsFile::write("kGameDeckSeed", 99);
    game->clearSavedStatus();
    EXPECT_EQ(QKSettingsFile::read("kGameInProgress"), Value(false));
    EXPECT_TRUE(QKSettingsFile::read("kGameDeckSeed").isNil());
    EXPECT_TRUE(QKSettingsFile::read("kGameMoves").isNil());
}

TEST_F(GameEndTest, AFireworkStartsInTheGamesGroupWithinItsArea) {
    EmittersConfig::defineModule();
    startDealt();
    const int before = game->group()->numChildren();
    game->addFirework();
    ASSERT_EQ(game->group()->numChildren(), before + 1);
    // A new child goes to the end of the list, so the last one should be the firework. The cast
    // gives null for any other kind of object, and the assertion then ends the test before the
    // pointer is used.
    const auto emitter = std::dynamic_pointer_cast<QKParticleLoader::Emitter>(game->group()->children().back());
    ASSERT_TRUE(emitter);
    EXPECT_TRUE(emitter->started());
    // Only bounds are checked, not an exact place: x from 64 to 256 and y from 120 to 384 on an
    // area of 320 by 480.
    EXPECT_GE(emitter->x(), 0.2 * 320);
    EXPECT_LE(emitter->x(), 0.8 * 320);
    EXPECT_GE(emitter->y(), 0.25 * 480);
    EXPECT_LE(emitter->y(), 0.8 * 480);
}

}  // namespace
}  // namespace qk::game::testing
