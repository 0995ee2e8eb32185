/*
 * Restarts the environment between two calls of defineModules and checks that the second restores
 * an undefined module but leaves a double alone.
 */
#include "qklibrary/QKPersistence.hpp"

#include <gtest/gtest.h>

#include "PersistenceTestSupport.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

TEST(QKPersistence, EachRunDefinesWhatIsMissingAndKeepsWhatIsThere) {
    PersistenceEnv env("definitions");
    QKPersistence::defineModules("qklibrary.");
    // The true result also proves that the first call had defined QKDB.
    ASSERT_TRUE(QKRequire::undefine("qklibrary.QKDB"));
    // A double defined before the run defines the modules stays in place.
    const Value fake(Table::make({{"fake", true}}));
    QKRequire::ScopedModule settingsDb("qklibrary.QKSettingsDB", fake);
    env.restart();
    QKPersistence::defineModules("qklibrary.");
    EXPECT_TRUE(QKRequire::isDefined("qklibrary.QKDB")) << "taken away in the last run, defined again in this one";
    EXPECT_EQ(QKRequire::require("qklibrary.QKSettingsDB"), fake);
}

}  // namespace
}  // namespace qk
