/*
 * Drives the high score manager against real persistence and reads back its two lists per
 * category: the recent scores, newest first, and the best scores in the category's sort order. A
 * score given to addScoreToCategory goes into both lists, is cut to the category's size, is stored
 * under the settings key or in a JSON file, and may be posted to a leaderboard. Each test builds
 * its own PersistenceEnv before the manager, and env.restart() followed by a new manager shows
 * what survives on disk.
 */
#include "qklibrary/QKHighScoresManager.hpp"

#include <gtest/gtest.h>

#include "PersistenceTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKPersistence.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

// Unpacks a table into plain Values, so that EXPECT_EQ compares the entries in order.
Values numbers(const TablePtr& list) { return list->listValues(); }
Values range(std::initializer_list<double> xs) {
    Values out;
    for (double x : xs) out.emplace_back(x);
    return out;
}

// The game's three categories.
TablePtr gameConfig() {
    // Only the classic category ranks larger scores first. None of the three gives a size, so the
    // default of ten applies to each.
    TablePtr categories = Table::make({
        {"kHighScoreCategoryClassic", Value(Table::make({{"sort", "kSortDescending"}}))},
        {"kClassicBestMovesCategory", Value(Table::make({{"sort", "kSortAscending"}}))},
        {"kClassicBestTimeCategory", Value(Table::make({{"sort", "kSortAscending"}}))},
    });
    return Table::make({{"categories", Value(categories)}});
}

TEST(QKHighScoresManager, ListsAreOrderedAndCutPerCategory) {
    PersistenceEnv env("scores");
    auto manager = QKHighScoresManager::new_(gameConfig());
    // Eleven scores go into lists of ten, so each list loses a different one: the recent list
    // drops 500, the oldest, and the best list drops 50, the lowest.
    for (double s : {500, 900, 100, 700, 300, 800, 200, 600, 400, 1000, 50})
        manager->addScoreToCategory("kHighScoreCategoryClassic", s);
    EXPECT_EQ(numbers(manager->getScoresForCategory("kHighScoreCategoryClassic")),
              range({50, 1000, 400, 600, 200, 800, 300, 700, 100, 900}))
        << "the ten newest, newest first";
    EXPECT_EQ(numbers(manager->getHighScoresForCategory("kHighScoreCategoryClassic")),
              range({1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}))
        << "a score worse than the ten best stays out";

    for (double moves : {120, 95, 130}) manager->addScoreToCategory("kClassicBestMovesCategory", moves);
    EXPECT_EQ(numbers(manager->getHighScoresForCategory("kClassicBestMovesCategory")), range({95, 120, 130}));
    // A category without any score answers with an empty list, not with a missing one.
    EXPECT_EQ(numbers(manager->getHighScoresForCategory("kClassicBestTimeCategory")), Values{});

    // Stored under the settings key, and there after a restart.
    Value stored = QKSettingsFile::read("kHighScoresSettingsKey");
    ASSERT_TRUE(stored.isTable());
    // The best time category never received a score, yet its record is stored along with the
    // others.
    EXPECT_TRUE(stored["kClassicBestTimeCategory"]["scores"].isTable());
    env.restart();
    auto again = QKHighScoresManager::new_(gameConfig());
    EXPECT_EQ(numbers(again->getHighScoresForCategory("kClassicBestMovesCategory")), range({95, 120, 130}));
    EXPECT_EQ(env.errorCount(), 0) << env.errors();
}

TEST(QKHighScoresManager, CategoriesStartFromTheirInitialScoresAndReset) {
    PersistenceEnv env("scores-initial");
    // Four initial scores against a size of 3 show that the size is applied when a score is added,
    // not when the category is set up.
    TablePtr config = Table::make(
        {{"categories",
          Value(Table::make({{"c", Value(Table::make({{"size", 3},
                                                      {"sort", "kSortAscending"},
                                                      {"initialScores", Value(Table::list({30, 10, 20, 40}))}}))}}))}});
    auto manager = QKHighScoresManager::new_(config);
    // The recent list takes the initial scores in the order given, while the best list holds the
    // same four sorted.
    EXPECT_EQ(numbers(manager->getScoresForCategory("c")), range({30, 10, 20, 40})) << "not cut when created";
    EXPECT_EQ(numbers(manager->getHighScoresForCategory("c")), range({10, 20, 30, 40}));
    // This add cuts both lists to three: 5, 30, 10, 20, 40 becomes 5, 30, 10, and the sorted 5,
    // 10, 20, 30, 40 becomes 5, 10, 20.
    manager->addScoreToCategory("c", 5);
    EXPECT_EQ(numbers(manager->getScoresForCategory("c")), range({5, 30, 10}));
    EXPECT_EQ(numbers(manager->getHighScoresForCategory("c")), range({5, 10, 20}));
    // The reset brings back all four initial scores, including the 40 that the add had cut, so the
    // manager must keep them apart from the working lists.
    manager->resetCategory("c");
    EXPECT_EQ(numbers(manager->getHighScoresForCategory("c")), range({10, 20, 30, 40}));

    // A category the configuration does not name works with the defaults.
    TablePtr unnamed = manager->getConfigForCategory("other");
    EXPECT_EQ(unnamed->get("size"), Value(10));
    EXPECT_EQ(unnamed->get("sort"), Value("kSortDescending"));
    EXPECT_EQ(numbers(manager->getScoresForCategory("other")), Values{});
    // The entry for "other" is already stored here, although no score was ever added to it.
    EXPECT_TRUE(QKSettingsFile::read("kHighScoresSettingsKey")["other"]["highScores"].isTable());
    EXPECT_FALSE(config->get("categories")["other"].isTable()) << "the manager changes only its own copy";
}

// A saved best list holding an entry that is not a number (an edited or damaged save): the next
// score drops it with one warning and the other scores keep their order, at this launch and the next.
TEST(QKHighScoresManager, AStoredScoreThatIsNotANumberIsDroppedWithOneWarning) {
    struct Case {
        const char* label;
        const char* category;
        Value stored;  // the stored best list
        double added;
        // The best list after the add, in the category's own sort order.
        Values expected;
    };
    // A text is dropped even if it reads as a number: "300" does not become 300, which leaves 200
    // and the added 100. The cases cover both sort directions and a bad entry in first, middle and
    // sole position.
    const Case cases[] = {
        {"a text among the bests", "kHighScoreCategoryClassic", Value(Table::list({900, "abc", 300})), 500,
         range({900, 500, 300})},
        {"a text that reads as a number", "kHighScoreCategoryClassic", Value(Table::list({"300", 200})), 100,
         range({200, 100})},
        {"a record first, smaller is better", "kClassicBestMovesCategory",
         Value(Table::list({Table::make({{"t", 3}}), 120})), 95, range({95, 120})},
        {"only flags", "kClassicBestTimeCategory", Value(Table::list({true, false})), 61.5, range({61.5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PersistenceEnv env("scores-not-numbers");
        // Only the best list is damaged. The recent list holds a valid 1, which must still be
        // there behind the added score.
        QKSettingsFile::write(
            "kHighScoresSettingsKey",
            Value(Table::make({{c.category, Table::make({{"scores", Table::list({1})}, {"highScores", c.stored}})}})));
        env.restart();  // the list comes back from the disk, as at a launch

        // The capture starts after the restart, so the count below covers just the manager's own
        // work.
        ScopedLogCapture log;
        auto manager = QKHighScoresManager::new_(gameConfig());
        ASSERT_NO_THROW(manager->addScoreToCategory(c.category, c.added));
        EXPECT_EQ(numbers(manager->getHighScoresForCategory(c.category)), c.expected);
        EXPECT_EQ(numbers(manager->getScoresForCategory(c.category)), range({c.added, 1}));
        // One line per add, not per entry: the flags case drops two entries and still logs once.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        EXPECT_TRUE(log.contains("WARNING : QKHighScoresManager : sortScore - dropped")) << log.lines()[0].text;
        EXPECT_TRUE(log.contains(c.category)) << log.lines()[0].text;

        // The cleaned list is what was stored: the next launch adds without a word.
        env.restart();
        log.clear();
        auto again = QKHighScoresManager::new_(gameConfig());
        again->addScoreToCategory(c.category, c.added);
        // The same score is added a second time and kept as a duplicate, so the list grows by one.
        // In the first case 900, 500, 300 becomes four entries.
        EXPECT_EQ(numbers(again->getHighScoresForCategory(c.category)).size(), c.expected.size() + 1);
        // The streamed text is evaluated only when the expectation fails, so indexing the first
        // line is fine for an empty log.
        EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
    }
}

TEST(QKHighScoresManager, OrdersOtherThanTheTwoNames) {
    PersistenceEnv env("scores-orders");
    // A sort function gets two scores and answers whether the first goes ahead of the second. It
    // lets a score be a table, here ranked by the smaller "t".
    Function byTime = Function::fromValue(
        [](const Values& a) { return Value(arg(a, 0)["t"].asNumber() < arg(a, 1)["t"].asNumber()); });
    TablePtr config = Table::make({{"categories", Value(Table::make({
                                                      {"records", Value(Table::make({{"sort", Value(byTime)}}))},
                                                      {"bad", Value(Table::make({{"sort", "kSortSideways"}}))},
                                                      {"worse", Value(Table::make({{"sort", 3}}))},
                                                  }))}});
    auto manager = QKHighScoresManager::new_(config);
    manager->addScoreToCategory("records", Value(Table::make({{"t", 30}})));
    manager->addScoreToCategory("records", Value(Table::make({{"t", 10}})));
    // List positions start at 1, so this is the best record: 10 was added after 30 but sorts ahead
    // of it.
    EXPECT_EQ(manager->getHighScoresForCategory("records")->get(1)["t"], Value(10));
    // A name other than the two known ones is reported as nil, while a value of another type is
    // reported by that type. Neither stopped the manager from being built or "records" from
    // working.
    for (const auto& [category, type] : {std::pair{"bad", "nil"}, std::pair{"worse", "number"}}) {
        try {
            manager->getInfoForCategory(category);
            FAIL() << category;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), std::string("ERROR : QKHighScoresManager : sortScore - function expected got ") +
                                       type + " instead");
        }
    }
}

TEST(QKHighScoresManager, ALeaderboardGetsEachScoreAndAFileStoreWorksToo) {
    PersistenceEnv env("scores-board");
    // Declared before the module scope because the posting function holds a reference to it, and
    // so it is destroyed after that scope.
    std::vector<Values> posted;
    // Puts a recording function in place of the network module for as long as this object lives.
    // It has to exist before the first score is added.
    QKRequire::ScopedModule network("qklibrary.QKGameNetwork",
                                    Value(Table::make({{"postHighScore", Value(Function([&posted](const Values& a) {
                                                            posted.push_back(a);
                                                            return Values{};
                                                        }))}})));
    // The filename moves storage from the settings to that file. A leaderboard is either a plain
    // id or a table with an id and the key of the field to post; "keyed" also needs its own sort
    // function because its scores are tables.
    TablePtr config = Table::make(
        {{"filename", "Scores.json"},
         {"categories",
          Value(Table::make({
              {"plain", Value(Table::make({{"leaderboard", "board.plain"}}))},
              {"keyed",
               Value(Table::make({{"leaderboard", Value(Table::make({{"id", "board.keyed"}, {"key", "points"}}))},
                                  {"sort", Value(Function::fromValue([](const Values& a) {
                                       return Value(arg(a, 0)["points"].asNumber() > arg(a, 1)["points"].asNumber());
                                   }))}}))},
          }))}});
    auto manager = QKHighScoresManager::new_(config);
    manager->addScoreToCategory("plain", 42);
    manager->addScoreToCategory("keyed", Value(Table::make({{"points", 7}, {"name", "Ann"}})));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], (Values{Value("board.plain"), Value(42)}));
    // Only the number under "points" is posted, not the whole record with its name.
    EXPECT_EQ(posted[1], (Values{Value("board.keyed"), Value(7)}));
    TablePtr file = QKTableToDisk::read("Scores.json");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->get("plain")["scores"].asTable()->get(1), Value(42));
    EXPECT_EQ(QKSettingsFile::read("kHighScoresSettingsKey"), Value()) << "nothing went to the settings";
}

TEST(QKHighScoresManager, TheModuleMakesManagers) {
    PersistenceEnv env("scores-module");
    // As the start-up does with the core modules.
    QKPersistence::defineModules("qklibrary.");
    Value m = QKRequire::require("qklibrary.QKHighScoresManager");
    // Functions reached through the module take their object as an explicit first argument: the
    // module itself for "new", then the manager for its methods. They return a list of values,
    // from which arg picks the first.
    Value manager = arg(m["new"].asFunction()({m, Value(gameConfig())}), 0);
    ASSERT_TRUE(manager.isTable());
    manager["addScoreToCategory"].asFunction()({manager, Value("kHighScoreCategoryClassic"), Value(10)});
    Value best =
        arg(manager["getHighScoresForCategory"].asFunction()({manager, Value("kHighScoreCategoryClassic")}), 0);
    EXPECT_EQ(best.asTable()->get(1), Value(10));
}

}  // namespace
}  // namespace qk
