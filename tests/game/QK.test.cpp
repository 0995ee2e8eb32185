#include "game/QK.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/GameSceneTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

class QKTest : public testing_support::GameSceneTest {};

TEST_F(QKTest, LoadingBindsTheFourComponentsInOrderAndAnswersNothingItself) {
    // The order of loading is observable through a stand-in for each component.
    std::vector<std::string> order;
    std::vector<std::unique_ptr<QKRequire::ScopedModule>> doubles;
    for (const std::string& name : {"QKScrollList", "QKStateButton", "QKChronometer", "QKStage"})
        doubles.push_back(
            std::make_unique<QKRequire::ScopedModule>(QKGlobals::libPath() + name, [&order, name](const std::string&) {
                order.push_back(name);
                return Value(Table::make({{"component", name}}));
            }));

    // The loader gives a body answering nothing the value true.
    EXPECT_EQ(QKRequire::globalRequire(QK::kModuleName), Value(true));
    EXPECT_EQ(order, (std::vector<std::string>{"QKScrollList", "QKStateButton", "QKChronometer", "QKStage"}));
    for (const std::string& name : QK::boundGlobals()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QKGlobals::get(name)["component"], Value(name));
        EXPECT_EQ(QKGlobals::get(name), QKRequire::globalRequire(QKGlobals::libPath() + name));
    }

    // Loading it again changes nothing: a global changed since stays as it is.
    QKGlobals::set("QKStage", Value(7));
    QKRequire::globalRequire(QK::kModuleName);
    EXPECT_EQ(QKGlobals::get("QKStage"), Value(7));
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(QKTest, TheRealLibraryModulesAreBound) {
    QKRequire::globalRequire(QK::kModuleName);
    for (const std::string& name : QK::boundGlobals()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QKGlobals::get(name).isNil());
        EXPECT_EQ(QKGlobals::get(name), QKRequire::globalRequire(QKGlobals::libPath() + name));
    }
}

TEST_F(QKTest, AComponentTheLoaderCannotFindLeavesOnlyItsGlobalUnset) {
    // Replaced for the scope, then taken away: the loader finds no such module.
    const std::string missing = QKGlobals::libPath() + "QKStateButton";
    QKRequire::ScopedModule guard(missing, Value(1));
    ASSERT_TRUE(QKRequire::undefine(missing));

    EXPECT_NO_THROW(QKRequire::globalRequire(QK::kModuleName));
    EXPECT_TRUE(QKGlobals::get("QKStateButton").isNil());
    for (const char* present : {"QKScrollList", "QKChronometer", "QKStage"})
        EXPECT_FALSE(QKGlobals::get(present).isNil()) << present;
}

}  // namespace
}  // namespace qk::game
