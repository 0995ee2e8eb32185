/*
 * Checks that the loaded module is a table whose three hooks can be called with no argument, with
 * a table or with a number, and that each call gives back an empty list.
 */
#include "game/Managers/AnalyticsManager.hpp"

#include <gtest/gtest.h>

#include "game/GameConfigTestSupport.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

using AnalyticsManagerTest = testing_support::GameConfigTest;

TEST_F(AnalyticsManagerTest, TheThreeHooksAreThereAndAnswerNothing) {
    const Value module = QKRequire::globalRequire(AnalyticsManager::kModuleName);
    ASSERT_TRUE(module.isTable());
    EXPECT_TRUE(module["sendNewGame"].asFunction()({}).empty());
    EXPECT_TRUE(module["sendEndGame"].asFunction()({Value(Table::make())}).empty());
    EXPECT_TRUE(module["sendUsedHint"].asFunction()({1}).empty());
}

}  // namespace
}  // namespace qk::game
