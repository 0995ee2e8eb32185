/*
 * Checks how directory names and default parameters are resolved, then opens and closes a real
 * SQLite connection through one PersistentClass. The connection stays on the class between calls,
 * so the order of opening, re-opening, closing and failing matters.
 */
#include "qklibrary/QKTableToDiskCommon.hpp"

#include <gtest/gtest.h>

#include "PersistenceTestSupport.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

TEST(QKTableToDiskCommon, DefaultParamsAndDirectoryNames) {
    EXPECT_EQ(QKTableToDiskCommon::getDefaultParams("").first, "data.txt");
    EXPECT_EQ(QKTableToDiskCommon::getDefaultParams("x.json", BaseDirectory::Caches),
              (std::pair<std::string, BaseDirectory>{"x.json", BaseDirectory::Caches}));
    // An empty value falls back to Documents, but an unknown name gives nothing, so a caller can
    // tell a missing argument from a wrong one.
    EXPECT_EQ(QKTableToDiskCommon::directoryFromValue(Value()), BaseDirectory::Documents);
    EXPECT_EQ(QKTableToDiskCommon::directoryFromValue(Value("TemporaryDirectory")), BaseDirectory::Temporary);
    EXPECT_EQ(QKTableToDiskCommon::directoryFromValue(Value("Elsewhere")), std::nullopt);
    EXPECT_EQ(QKTableToDiskCommon::directoryToValue(BaseDirectory::Resource), Value("ResourceDirectory"));
}

TEST(QKTableToDiskCommon, OpeningReportsEachFailureAndAnswersFalse) {
    PersistenceEnv env("common");
    auto cls = std::make_shared<PersistentClass>("TestCommon", PersistentOptions{});
    cls->dbFilename = "common.db";
    cls->sql_create = "create table if not exists testcommon (id integer primary key)";
    ASSERT_TRUE(QKTableToDiskCommon::open_connection_with_directory(*cls, BaseDirectory::Caches));
    // Opening again is reported but still answers true, since a connection is there to use.
    EXPECT_TRUE(QKTableToDiskCommon::open_connection_with_directory(*cls, BaseDirectory::Caches));
    EXPECT_TRUE(env.reported("TestCommon: trying to re-open connection to database"));
    QKTableToDiskCommon::close_connection_with_log(*cls);
    EXPECT_EQ(cls->connection(), nullptr);

    // The unfinished statement fails only when it is executed, after the database has been opened,
    // so this also checks that a half-made connection is not kept.
    cls->sql_create = "create table broken (";
    env.clearLog();
    EXPECT_FALSE(QKTableToDiskCommon::open_connection_with_directory(*cls, BaseDirectory::Caches));
    EXPECT_TRUE(env.reported("TestCommon: execute sql_create to '"));
    EXPECT_EQ(cls->connection(), nullptr) << "closed after the failure";
}

}  // namespace
}  // namespace qk
