/*
 * Exercises the store that keeps each table as JSON text in a database row keyed by its name.
 * Tables go in and out through the store's own calls, while a second connection to the same
 * "tables.db" inspects the rows or spoils them. Storage trouble comes back as a null table or a
 * false result with a message in the log, so the log is cleared before the step under test.
 * Misuse, such as a null table or the resource directory as target, throws instead.
 */
#include "qklibrary/QKTableToDB.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "PersistenceTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/system/Database.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;
using testing_support::PersistenceEnv;
constexpr auto kDocs = BaseDirectory::Documents;

// Reads through a connection of its own, so the rows are those in the file. Ordering by id puts
// the row inserted first at index 0.
DbRows allRows(const PersistenceEnv& env) {
    Database db;
    EXPECT_TRUE(db.open((env.documents() / "tables.db").string()));
    return db.query("select id, file, content from tabletodb order by id");
}

TEST(QKTableToDB, KeepsOneRowPerNameHoldingTheJsonText) {
    PersistenceEnv env("db-rows");
    ASSERT_TRUE(QKTableToDB::write(Table::make({{"v", 1}}), "A.json"));
    ASSERT_TRUE(QKTableToDB::write(Table::make({{"v", 2}}), "A.json"));
    ASSERT_TRUE(QKTableToDB::write(Table::make({{"quote", "it's \"x\""}}), "file"));
    DbRows rows = allRows(env);
    // Three writes leave two rows, because the second write to "A.json" replaces the content of
    // the first.
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0]->get("file"), Value("A.json"));
    EXPECT_TRUE(deepEqual(*json::decode(rows.rows[0]->get("content").asString()), Value(Table::make({{"v", 2}}))));
    EXPECT_EQ(QKTableToDB::read("file")->get("quote"), Value("it's \"x\""));
    EXPECT_EQ(QKTableToDB::getFilenameInDiskFor("A.json"), "tables.db");
    EXPECT_THROW(static_cast<void>(QKTableToDB::write(nullptr, "A.json")), Error);
    EXPECT_THROW(static_cast<void>(QKTableToDB::write(Table::make(), "A.json", BaseDirectory::Resource)), Error);
}

TEST(QKTableToDB, NamesAreRowKeysUnchanged) {
    PersistenceEnv env("db-names");
    // Base64 text of a URL may hold "/", "+" and "="; quotes and SQL are only text.
    for (const std::string& name : {std::string("QKRemoteJson-aHR0cHM6Ly9leGFtcGxlLmNvbS8/eD0x+/=.json"),
                                    std::string("x'; drop table tabletodb; --"), std::string("a/b/c")}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QKTableToDB::write(Table::make({{"name", Value(name)}}), name));
        EXPECT_EQ(QKTableToDB::read(name)->get("name"), Value(name));
    }
    // Three rows for three names: none was merged with another, and the name containing SQL did
    // not drop the table.
    EXPECT_EQ(allRows(env).rows.size(), 3u);
}

TEST(QKTableToDB, DamagedStorageReadsAsNothingWithAReport) {
    PersistenceEnv env("db-damaged");
    ASSERT_TRUE(QKTableToDB::write(Table::make({{"v", 1}}), "T.json"));
    {
        Database db;
        ASSERT_TRUE(db.open((env.documents() / "tables.db").string()));
        // The text lacks its closing brace, so the row is found but does not decode; the database
        // itself stays sound and is not moved aside.
        ASSERT_TRUE(
            db.execute("update tabletodb set content = ? where file = ?", {Value("{\"v\": 1"), Value("T.json")}));
    }
    env.clearLog();
    EXPECT_EQ(QKTableToDB::read("T.json"), nullptr);
    EXPECT_TRUE(env.reported("QKTableToDB: File 'T.json' is not a JSON file."));

    // Not a database at all, then cut short: each is kept aside under the next free name and a new
    // database takes the writes.
    const std::string damaged[] = {std::string(4096, 'q'), std::string("SQLite format 3\0", 16)};
    // The second content is given its length of 16 explicitly, which keeps the zero byte that ends
    // SQLite's header text.
    for (std::size_t i = 0; i < std::size(damaged); ++i) {
        SCOPED_TRACE(i);
        env.put("tables.db", damaged[i]);
        env.clearLog();
        TablePtr t;
        EXPECT_NO_THROW(t = QKTableToDB::read("T.json"));
        EXPECT_EQ(t, nullptr);
        EXPECT_TRUE(env.reported("TableToDB: database '")) << env.errors();
        // The file set aside in the first round is still there, so the rounds end in "damaged-1"
        // and "damaged-2".
        EXPECT_EQ(env.contentOf("tables.db.damaged-" + std::to_string(i + 1)), damaged[i]);
        EXPECT_TRUE(QKTableToDB::write(Table::make({{"v", 2}}), "T.json"));
        EXPECT_EQ(QKTableToDB::read("T.json")->get("v"), Value(2));
    }
}

TEST(QKTableToDB, ARowThatCannotBeSavedIsReportedAndThePreviousRowStays) {
    PersistenceEnv env("db-refused");
    ASSERT_TRUE(QKTableToDB::write(Table::make({{"v", 1}}), "T.json"));
    {
        Database db;
        ASSERT_TRUE(db.open((env.documents() / "tables.db").string()));
        // A trigger is stored in the database file, so it also acts on the store's own connection.
        // It fires on updates, which is why the row has to exist before the write that is refused.
        ASSERT_TRUE(
            db.execute("create trigger refuse before update on tabletodb begin select raise(abort, 'refused'); end"));
    }
    env.clearLog();
    EXPECT_FALSE(QKTableToDB::write(Table::make({{"v", 2}}), "T.json"));
    // SQLite ends a statement stopped by raise(abort) with result code 19, a constraint failure.
    EXPECT_TRUE(env.reported("QKTableToDB: Failed to write to 'T.json': exec failed: 19"));
    EXPECT_EQ(QKTableToDB::read("T.json")->get("v"), Value(1));
}

TEST(QKTableToDB, ADefaultIsAnotherTableOfTheSameStore) {
    PersistenceEnv env("db-default");
    ASSERT_TRUE(QKTableToDB::write(Table::make({{"seed", 1}}), "Seed.json", BaseDirectory::Caches));
    TablePtr t = QKTableToDB::read("New.json", kDocs, QKTableToDB::TableLocation{"Seed.json", BaseDirectory::Caches});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get("seed"), Value(1));
    // The seed was written to the caches, so the single row in the documents is the copy that the
    // read saved as "New.json".
    EXPECT_EQ(allRows(env).rows.size(), 1u);
    EXPECT_EQ(QKTableToDB::read("Absent.json", kDocs, QKTableToDB::TableLocation{"Nothing.json", kDocs}), nullptr);
}

}  // namespace
}  // namespace qk
