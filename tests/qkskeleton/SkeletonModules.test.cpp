/*
 * Checks that one skeleton module answers to both its plain name and its "qklibrary." name, and
 * that its functions can be called through dynamic values. The fixture registers both module sets
 * before loading the require function that the test then uses.
 */
#include "qkskeleton/SkeletonModules.hpp"

#include <gtest/gtest.h>

#include "platform/Log.hpp"
#include "qklibrary/KernelTestSupport.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qkskeleton/QKSkeleton.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class SkeletonModulesTest : public EngineTest {
protected:
    SkeletonModulesTest() {
        SkeletonModules::defineModules();
        QKModules::defineModules("qklibrary.");
        QKRequire::load();
    }
};

TEST_F(SkeletonModulesTest, TheLibrarysForwarderAnswersTheSkeletonObjectOfTheRuntime) {
    ScopedLogCapture log;
    const Value skeleton = QKRequire::globalRequire(QKSkeleton::kModuleName);
    ASSERT_TRUE(skeleton.isTable());
    EXPECT_EQ(QKRequire::globalRequire("qklibrary.QKSkeleton"), skeleton);
    for (const char* name : {"new", "preloadJson", "namesFromDataPath"})
        EXPECT_TRUE(skeleton[name].isFunction()) << name;
    EXPECT_FALSE(log.contains("QKRequire: require for"));

    // The path splits at its slash: "cards" is capitalised and suffixed to give the sheet name,
    // and "back01" stays as the image name.
    const Value names = arg(skeleton["namesFromDataPath"].asFunction().call("cards/back01"), 0);
    EXPECT_EQ(names["sheetName"], Value("Cards-sheet"));
    EXPECT_EQ(names["imageName"], Value("back01"));
    try {
        skeleton["new"].asFunction().call("assets/ScreenGame/card.json");
        // Reached only if the call returns without raising.
        ADD_FAILURE() << "made a skeleton from a path alone";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "bad argument #1 to 'new' (table expected, got string)");
    }
}

}  // namespace
}  // namespace qk
