/*
 * Checks the database file's name and path, the copying of a default database over it, and the two
 * column types registered for it, each through the C++ functions and partly through the module
 * scripts require.
 */
#include "qklibrary/QKDB.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "PersistenceTestSupport.hpp"
#include "platform/object/ObjectModel.hpp"
#include "qklibrary/QKPersistence.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

TEST(QKDB, NamesDataDbAndCopiesADefaultOverIt) {
    PersistenceEnv env("qkdb");
    EXPECT_EQ(std::string(QKDB::fileName), "data.db");
    EXPECT_EQ(QKDB::path(), (env.documents() / "data.db").string());
    // The seed lies in the caches folder and the existing database in documents, so a successful
    // copy has to cross folders and replace old content.
    env.put("seed.db", "seed bytes", BaseDirectory::Caches);
    env.put("data.db", "old bytes");
    EXPECT_EQ(QKDB::copyDefaultDB(BaseDirectory::Caches, "seed.db"), QKIO::CopyResult::Copied);
    EXPECT_EQ(env.contentOf("data.db"), "seed bytes");
    // A missing source is reported as a result, not thrown.
    EXPECT_EQ(QKDB::copyDefaultDB(BaseDirectory::Caches, "none.db"), QKIO::CopyResult::SourceMissing);

    QKPersistence::defineModules("qklibrary.");
    Value module = QKRequire::require("qklibrary.QKDB");
    ASSERT_TRUE(module.isTable());
    EXPECT_EQ(module["fileName"], Value("data.db"));
    EXPECT_EQ(module["path"], Value(QKDB::path()));
}

TEST(QKDB, RegistersTheTableAndBooleanTypes) {
    QKDB::registerTypes();
    EXPECT_TRUE(objects::checkType("serializable", Value(Table::make())));
    EXPECT_FALSE(objects::checkType("serializable", Value("{}")));
    EXPECT_TRUE(objects::checkType("bool", Value(false)));
    EXPECT_FALSE(objects::checkType("bool", Value("true")));
    // Reading a bool ignores case, and text that is not "true", such as "no", gives false.
    EXPECT_EQ(objects::coerceToType("bool", Value("tRuE")), std::optional<Value>(Value(true)));
    EXPECT_EQ(objects::coerceToType("bool", Value("no")), std::optional<Value>(Value(false)));
    // Text that does not parse gives no value at all, which is distinct from a nil one.
    EXPECT_EQ(objects::coerceToType("serializable", Value("not json")), std::nullopt);
    EXPECT_TRUE(objects::coerceToType("serializable", Value("[1,2]"))->isTable());
}

}  // namespace
}  // namespace qk
