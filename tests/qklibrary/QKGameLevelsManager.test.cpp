/*
 * Tests how the level manager stores lock states and the current level, moves between levels and
 * reacts to bad input. Each test opens a PersistenceEnv under its own name before it creates a
 * manager, then compares the manager's answers with what the settings store or a table file holds.
 * Order matters, because a manager created later on the same store starts from the data an earlier
 * one saved.
 */
#include "qklibrary/QKGameLevelsManager.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "PersistenceTestSupport.hpp"
#include "platform/Json.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

// Three definitions, the second locked and named "b".
TablePtr threeLevels(std::initializer_list<std::pair<Value, Value>> extra = {}) {
    // The third definition is an empty table, with neither a name nor a lock, so its expected
    // stored state is locked false.
    TablePtr config = Table::make({{"levels", Value(Table::list({Value(Table::make({{"name", "a"}})),
                                                                 Value(Table::make({{"name", "b"}, {"locked", true}})),
                                                                 Value(Table::make())}))}});
    for (const auto& [k, v] : extra) config->set(k, v);
    return config;
}

// Encodes the whole stored entry, so one string comparison covers currentLevel and the lock states
// together.
std::string stored(const std::string& key = QKGameLevelsManager::kDefaultKey) {
    return json::encode(QKSettingsFile::read(key));
}

TEST(QKGameLevelsManager, AFirstRunStoresTheLockStatesAndNavigationHonoursThem) {
    PersistenceEnv env("levels-first");
    auto m = QKGameLevelsManager::new_(threeLevels());
    EXPECT_EQ(stored(), R"({"currentLevel":1,"levels":[{"locked":false},{"locked":true},{"locked":false}]})");

    struct Step {
        const char* label;
        std::function<bool(QKGameLevelsManager&)> act;
        bool answer;
        double current;
    };
    const Step steps[] = {
        {"back from the first answers false", [](QKGameLevelsManager& l) { return l.goToPreviousLevel(true); }, false,
         1},
        {"onto the locked level without unlocking", [](QKGameLevelsManager& l) { return l.goToNextLevel(false); },
         false, 1},
        {"unlocking moves there", [](QKGameLevelsManager& l) { return l.goToNextLevel(true); }, true, 2},
        {"then on to the last", [](QKGameLevelsManager& l) { return l.goToNextLevel(false); }, true, 3},
        {"past the last answers false", [](QKGameLevelsManager& l) { return l.goToNextLevel(true); }, false, 3},
        {"by name", [](QKGameLevelsManager& l) { return l.setLevel(Value("a")); }, true, 1},
    };
    // The steps share one manager and build on each other: the current level goes 1, 1, 2, 3, 3,
    // 1. Moving or dropping a step changes what the later ones must expect.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(s.act(*m), s.answer);
        EXPECT_EQ(m->savedInfos()->get("currentLevel"), Value(s.current));
        // No step calls commit, so a move has to reach the settings store by itself.
        EXPECT_EQ(QKSettingsFile::read(QKGameLevelsManager::kDefaultKey)["currentLevel"], Value(s.current));
    }
    EXPECT_EQ(m->getLevelForName(Value("b"))->get("locked"), Value(false)) << "unlocked for good";

    // Indices count from 1. Of three levels the middle one has both neighbours, 1 has no
    // previousIndex, 3 has no nextIndex, and index 4 gives a null table.
    const TablePtr level = m->getLevelForIndex(Value(2));
    EXPECT_EQ(level->get("index"), Value(2));
    EXPECT_EQ(level->get("previousIndex"), Value(1));
    EXPECT_EQ(level->get("nextIndex"), Value(3));
    EXPECT_EQ(level->get("savedInfos"), m->savedInfos()->get("levels")[2]) << "the saved info itself";
    EXPECT_TRUE(m->getLevelForIndex(Value(1))->get("previousIndex").isNil());
    EXPECT_TRUE(m->getLevelForIndex(Value(3))->get("nextIndex").isNil());
    EXPECT_FALSE(m->getLevelForIndex(Value(4)));
    EXPECT_FALSE(m->getLevelForName(Value("z")));

    // The game's own fields in the saved info reach the store on commit.
    level->get("savedInfos").asTable()->set("stars", 3);
    // The commit must come before the restart, since stars was set straight in the table and not
    // through a manager call.
    m->commit();
    env.restart();
    auto again = QKGameLevelsManager::new_(threeLevels());
    EXPECT_EQ(again->getLevelForIndex(Value(2))->get("savedInfos")["stars"], Value(3));
    EXPECT_EQ(again->getLevelForIndex(Value(2))->get("locked"), Value(false))
        << "a stored lock state wins over the definition";
    // The last step above went to level "a", so level 1 is current after the restart.
    EXPECT_EQ(again->getLevel()->get("index"), Value(1));
}

TEST(QKGameLevelsManager, ASaveFilenameUsesTheTableStoreOnly) {
    PersistenceEnv env("levels-file");
    auto m = QKGameLevelsManager::new_(threeLevels({{"saveFilename", "levels.json"}}));
    EXPECT_TRUE(m->goToNextLevel(true));
    const TablePtr table = QKTableToDisk::read("levels.json");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->get("currentLevel"), Value(2));
    EXPECT_TRUE(QKSettingsFile::read(QKGameLevelsManager::kDefaultKey).isNil());
}

TEST(QKGameLevelsManager, BadInputRaisesOrReadsAsAbsentAndLeavesTheStoreAlone) {
    PersistenceEnv env("levels-bad");
    auto m = QKGameLevelsManager::new_(threeLevels());
    // Taken after creation, which itself writes the store, so the later comparisons show changes
    // by the bad input alone.
    const std::string before = stored();
    struct Case {
        const char* label;
        Value level;
        const char* message;
    };
    const Case cases[] = {
        {"an unknown name", Value("nowhere"),
         "ERROR : QKGameLevelsManager : setLevel - number expected got nil instead."},
        {"a table", Value(Table::make()),
         "ERROR : QKGameLevelsManager : setLevel - number expected got table instead."},
        {"NaN", Value(std::numeric_limits<double>::quiet_NaN()),
         "ERROR : QKGameLevelsManager : setLevel - finite number expected got nan instead."},
    };
    // An unknown name ends up as nil, which is why its message speaks of nil and not of a string.
    // A refused level must also leave the stored text as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            m->setLevel(c.level);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(stored(), before);
    }
    m->setLevelLockedByName(Value("nowhere"), true);
    EXPECT_EQ(stored(), before) << "a name without level does nothing";

    // Stored data of the wrong kind reads as absent.
    QKSettingsFile::write(QKGameLevelsManager::kDefaultKey,
                          Value(Table::make({{"currentLevel", "two"}, {"levels", Value(Table::list({"x", 5}))}})));
    // Neither the text "two" nor the list entries "x" and 5 survive: creation falls back to level
    // 1 and the locks of the definitions, the same text as on a first run.
    auto repaired = QKGameLevelsManager::new_(threeLevels());
    EXPECT_EQ(stored(), R"({"currentLevel":1,"levels":[{"locked":false},{"locked":true},{"locked":false}]})");
}

}  // namespace
}  // namespace qk
