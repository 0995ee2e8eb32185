/*
 * Exercises a key-value store that keeps its table in memory and changes the file only when told
 * to. Reads and writes go to that table, which starts out from the saves file; writeToFile() puts
 * it back, and restart() stands for a new run that begins again from the file. So a written value
 * outlives restart() only if writeToFile() came first.
 */
#include "game/Managers/SaveGameConfigsManager.hpp"

#include <gtest/gtest.h>

#include "game/GameConfigTestSupport.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk::game {
namespace {

using SaveGameConfigsManagerTest = testing_support::GameConfigTest;

TEST_F(SaveGameConfigsManagerTest, WithNothingStoredReadsAnswerTheirDefaults) {
    EXPECT_EQ(SaveGameConfigsManager::savesFileName(), "CorvennaSavesFile.json");
    EXPECT_EQ(SaveGameConfigsManager::read("kSmartMovesEnabled", true), Value(true));
    EXPECT_EQ(SaveGameConfigsManager::read("kNumberOfUndos", 0), Value(0));
}

TEST_F(SaveGameConfigsManagerTest, UndosCountUpUntilTheAppEndsAndANewRunStartsFromTheStoredTable) {
    const Value module = QKRequire::globalRequire(SaveGameConfigsManager::kModuleName);
    ASSERT_TRUE(module.isTable());
    auto read = module["read"].asFunction();
    auto write = module["write"].asFunction();
    // Each pass reads the count, adds one and writes it back: 0 becomes 1, then 2, then 3.
    for (int i = 0; i < 3; ++i) write({"kNumberOfUndos", read({"kNumberOfUndos", 0})[0].asNumber() + 1});
    EXPECT_EQ(read({"kNumberOfUndos", 0})[0], Value(3));
    EXPECT_FALSE(QKTableToDisk::read(SaveGameConfigsManager::savesFileName()));

    restart();
    EXPECT_EQ(SaveGameConfigsManager::read("kNumberOfUndos", 0), Value(0));
}

TEST_F(SaveGameConfigsManagerTest, AFalseValueReadsBackAsFalse) {
    SaveGameConfigsManager::write("kSmartMovesEnabled", false);
    // The default is true, so a read that took a stored false for a missing value would fail here.
    EXPECT_EQ(SaveGameConfigsManager::read("kSmartMovesEnabled", true), Value(false));
}

TEST_F(SaveGameConfigsManagerTest, TheStoredTableIsReadOnceAndWrittenOnlyByWriteToFile) {
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"kNumberOfUndos", 7}}), SaveGameConfigsManager::savesFileName()));
    EXPECT_EQ(SaveGameConfigsManager::read("kNumberOfUndos", 0), Value(7));
    // Changes the file without going through the manager, which must go on answering 7 from
    // memory.
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"kNumberOfUndos", 9}}), SaveGameConfigsManager::savesFileName()));
    EXPECT_EQ(SaveGameConfigsManager::read("kNumberOfUndos", 0), Value(7));

    SaveGameConfigsManager::write("kNumberOfUndos", 8);
    SaveGameConfigsManager::writeToFile();
    restart();
    EXPECT_EQ(SaveGameConfigsManager::read("kNumberOfUndos", 0), Value(8));
}

}  // namespace
}  // namespace qk::game
