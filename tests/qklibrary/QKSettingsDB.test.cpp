/*
 * Exercises a settings store that keeps one row per configured key and returns values as text, so
 * true reads back as "true" and 5 as "5". Direct construction gets its connection and defaults as
 * arguments, while the module takes both from globals, which must be set before makeModule runs.
 */
#include "qklibrary/QKSettingsDB.hpp"

#include <gtest/gtest.h>

#include "PersistenceTestSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

TEST(QKSettingsDB, RowsPerKeyWithDefaultsThatNeverOverwrite) {
    PersistenceEnv env("settings-db");
    kernel::ScopedDebug debug(true);
    auto db = std::make_shared<DatabaseObject>();
    ASSERT_TRUE(db->database.open((env.documents() / "settings.db").string()));
    QKSettingsDB store(db, {{"kSound", true}, {"kName", "O'Brien"}});
    store.init();
    EXPECT_EQ(store.load("kSound"), std::optional<std::string>("true"));
    store.save("kSound", false);
    // The second init meets a row holding false while the default is still true; a plain
    // insert-or-replace here would undo the player's choice.
    store.init();
    EXPECT_EQ(store.load("kSound"), std::optional<std::string>("false")) << "init keeps an existing row";
    EXPECT_EQ(store.load("kName"), std::optional<std::string>("O'Brien"));
    // Emptying the log ties the message checked below to the two calls on the unknown key.
    env.clearLog();
    EXPECT_EQ(store.load("kMissing"), std::nullopt);
    store.save("kMissing", 1);
    EXPECT_TRUE(env.printed("ERROR: [QKSettings DB] Key: kMissing not found. Verify config file."));
}

TEST(QKSettingsDB, TheModuleNeedsTheGlobalConnection) {
    PersistenceEnv env("settings-db-module");
    EXPECT_THROW(QKSettingsDB::makeModule(), Error);
    auto db = std::make_shared<DatabaseObject>();
    ASSERT_TRUE(db->database.open(Database::kMemory));
    QKGlobals::set("db", Value(std::static_pointer_cast<Object>(db)));
    QKGlobals::set("configQKSettings",
                   Value(Table::list({Value(Table::make({{"key", "kVolume"}, {"defaultValue", 5}}))})));
    Value m = QKSettingsDB::makeModule();
    EXPECT_EQ(arg(m["load"].asFunction()({Value("kVolume")}), 0), Value("5"));
}

}  // namespace
}  // namespace qk
