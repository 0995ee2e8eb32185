/*
 * Exercises the SQLite wrapper from binding values to opening damaged files. Most tests use an
 * in-memory database with one table, and those that need a file or two connections create it in a
 * temporary folder. SQL failures come back as result codes with a message and are not thrown; the
 * exception is a value that cannot be bound at all. Statements stay tied to the database that
 * prepared them and stop working once it closes.
 */
#include "platform/system/Database.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>

#include "platform/Error.hpp"
#include "platform/Log.hpp"

namespace fs = std::filesystem;

namespace qk {
namespace {

// Both types can be moved but not copied, so a handle has one owner at a time.
static_assert(!std::is_copy_constructible_v<Statement> && std::is_move_constructible_v<Statement>);
static_assert(!std::is_copy_constructible_v<Database> && std::is_move_constructible_v<Database>);

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string and holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "qk-db-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        ASSERT_TRUE(memory.open(Database::kMemory));
        // The value column has no declared type, so SQLite stores what is bound without converting
        // it. The UNIQUE on name is what the duplicate test runs into.
        ASSERT_TRUE(memory.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT UNIQUE, value)"));
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    Database memory;
};

TEST_F(DatabaseTest, BoundValuesKeepTheirSqlTypes) {
    struct Case {
        const char* label;
        Value bound;
        const char* sqlType;
        Value readBack;
    };
    // A number with no fraction is bound as an integer, even when written as -7.0. 1e20 is whole
    // as well but exceeds the 64-bit range of about 9.2e18, so it stays real. SQLite has no
    // boolean type, hence true and false read back as 1 and 0.
    const Case cases[] = {
        {"whole number", Value(42), "integer", Value(42)},
        {"negative whole number", Value(-7.0), "integer", Value(-7)},
        {"fraction", Value(0.5), "real", Value(0.5)},
        {"beyond 64 bits", Value(1e20), "real", Value(1e20)},
        {"string", Value("it's \"quoted\""), "text", Value("it's \"quoted\"")},
        {"empty string", Value(""), "text", Value("")},
        {"true", Value(true), "integer", Value(1)},
        {"false", Value(false), "integer", Value(0)},
        {"nil", Value(), "null", Value()},
    };
    for (const Case& c : cases) {
        // Using ?1 twice lets a single bound value give both its SQL type and what is read back.
        DbRows rows = memory.query("SELECT typeof(?1) AS type, ?1 AS v", {c.bound});
        ASSERT_TRUE(rows) << c.label << ": " << rows.result.message;
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0]->get("type"), Value(c.sqlType)) << c.label;
        EXPECT_EQ(rows.rows[0]->get("v"), c.readBack) << c.label;
    }
}

TEST_F(DatabaseTest, RowsAreRecordsByColumnNameAndRowIdsAndChangesAreReported) {
    ASSERT_TRUE(memory.execute("INSERT INTO t (name, value) VALUES (?, ?)", {"a", 1}));
    EXPECT_EQ(memory.lastInsertRowId(), 1);
    ASSERT_TRUE(memory.execute("INSERT INTO t (name, value) VALUES (?, ?)", {"b", Value()}));
    EXPECT_EQ(memory.lastInsertRowId(), 2);
    // Both rows match id >= 1, so two changes are reported and row b loses its NULL; the next
    // update puts it back.
    ASSERT_TRUE(memory.execute("UPDATE t SET value = ? WHERE id >= ?", {"x", 1}));
    EXPECT_EQ(memory.changes(), 2);

    ASSERT_TRUE(memory.execute("UPDATE t SET value = NULL WHERE name = 'b'"));
    DbRows rows = memory.query("SELECT * FROM t ORDER BY id");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0]->get("id"), Value(1));
    EXPECT_EQ(rows.rows[0]->get("name"), Value("a"));
    EXPECT_EQ(rows.rows[0]->get("value"), Value("x"));
    EXPECT_TRUE(rows.rows[1]->get("value").isNil());  // NULL is nil: no entry in the record
    // Only id and name are left, so a record can have fewer entries than the query has columns.
    EXPECT_EQ(rows.rows[1]->size(), 2u);
}

TEST_F(DatabaseTest, AnInjectionAttemptStaysData) {
    // Pasted into the SQL text, the quote and bracket would end the INSERT and the DROP would run.
    // As a bound value it is just a string, and it must come back unchanged.
    const std::string hostile = "x'); DROP TABLE t; --";
    ASSERT_TRUE(memory.execute("INSERT INTO t (name) VALUES (?)", {hostile}));
    DbRows rows = memory.query("SELECT name FROM t WHERE name = ?", {hostile});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0]->get("name"), Value(hostile));
    EXPECT_TRUE(memory.query("SELECT count(*) AS n FROM t"));  // the table is still there
}

TEST_F(DatabaseTest, PreparedStatementsRunAgainWithNewBindings) {
    Statement insert = memory.prepare("INSERT INTO t (name, value) VALUES (:name, :value)");
    ASSERT_TRUE(insert.valid());
    for (int i = 0; i < 3; ++i) {
        // Binding works straight after the previous round's run, with no explicit reset in
        // between.
        ASSERT_TRUE(insert.bind(":name", "n" + std::to_string(i)));
        ASSERT_TRUE(insert.bind(":value", i * 10));
        ASSERT_TRUE(insert.run());
    }
    // An unknown parameter name is answered with a code and does not throw.
    EXPECT_EQ(insert.bind(":missing", 1).code, sqlite_code::Range);

    Statement select = memory.prepare("SELECT name, value FROM t WHERE value >= ? ORDER BY value");
    // Parameters are numbered from 1 but columns from 0, as in SQLite itself.
    ASSERT_TRUE(select.bind(1, 10));
    ASSERT_EQ(select.step().code, sqlite_code::Row);
    EXPECT_EQ(select.columnCount(), 2);
    EXPECT_EQ(select.columnName(0), "name");
    EXPECT_EQ(select.column(0), Value("n1"));
    ASSERT_EQ(select.step().code, sqlite_code::Row);
    EXPECT_EQ(select.row()->get("value"), Value(20));
    EXPECT_EQ(select.step().code, sqlite_code::Done);
    // The binding of 10 is still in place, so n1 and n2 are both found again although step had
    // already reached the end.
    EXPECT_EQ(select.all().rows.size(), 2u);  // from the start again

    Statement moved = std::move(select);
    EXPECT_TRUE(moved.valid());
    EXPECT_FALSE(select.valid());  // NOLINT(bugprone-use-after-move): a moved-from statement is empty
}

TEST_F(DatabaseTest, FailuresAnswerResultCodesWithTheirDescriptions) {
    ScopedLogCapture log;
    ASSERT_TRUE(memory.execute("INSERT INTO t (name) VALUES ('dup')"));
    DbResult duplicate = memory.execute("INSERT INTO t (name) VALUES (?)", {"dup"});
    EXPECT_FALSE(duplicate);
    // primaryCode is compared because SQLite may report an extended code, such as 2067 for a
    // unique constraint, whose low byte is the primary 19.
    EXPECT_EQ(duplicate.primaryCode(), sqlite_code::Constraint);
    EXPECT_NE(duplicate.message.find("Abort due to constraint violation"), std::string::npos) << duplicate.message;

    Statement bad = memory.prepare("SELEC nonsense");
    EXPECT_FALSE(bad.valid());
    EXPECT_EQ(bad.error().primaryCode(), sqlite_code::Error);
    // A statement that failed to prepare can still be stepped: it repeats its error.
    EXPECT_EQ(bad.step().primaryCode(), sqlite_code::Error);
    EXPECT_EQ(memory.execute("SELECT * FROM missing").primaryCode(), sqlite_code::Error);
    EXPECT_TRUE(log.contains("missing"));

    // A table has no SQL counterpart, so binding one throws, unlike the SQL errors above.
    EXPECT_THROW(memory.query("SELECT ?", {Table::make()}), Error);  // misuse
}

TEST(DatabaseCodes, Descriptions) {
    struct Case {
        int code;
        const char* text;
    };
    // 2067 is 8 * 256 + 19, so it gets the text of 19. A code with no description, such as 77,
    // gets a general text.
    for (const Case& c : {Case{0, "Successful result"}, Case{1, "SQL error or missing database"},
                          Case{5, "The database file is locked"}, Case{19, "Abort due to constraint violation"},
                          Case{2067 /* unique constraint */, "Abort due to constraint violation"},
                          Case{26, "File opened that is not a database file"},
                          Case{101, "sqlite3_step() has finished executing"}, Case{77, "Unknown error"}}) {
        EXPECT_EQ(describeResultCode(c.code), c.text) << c.code;
    }
}

TEST_F(DatabaseTest, FileDatabaseKeepsItsDataAcrossConnections) {
    const std::string path = (dir / "tables.db").string();
    {
        Database db;
        ASSERT_TRUE(db.open(path));
        // The default wait for a lock, in milliseconds; the test for a locked database passes 0 in
        // its place.
        EXPECT_EQ(db.busyTimeout(), 250);
        ASSERT_TRUE(db.execute(
            "CREATE TABLE IF NOT EXISTS tabletodb (id INTEGER PRIMARY KEY, file CHAR UNIQUE NOT NULL, content CHAR)"));
        ASSERT_TRUE(db.execute("INSERT INTO tabletodb (file, content) VALUES (?, ?)", {"a.json", "{\"x\":1}"}));
    }
    Database again;
    ASSERT_TRUE(again.open(path));
    DbRows rows = again.query("SELECT content FROM tabletodb WHERE file = ?", {"a.json"});
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0]->get("content"), Value("{\"x\":1}"));
}

TEST_F(DatabaseTest, ANonDatabaseFileIsRefusedWithAClearError) {
    ScopedLogCapture log;
    const fs::path path = dir / "garbage.db";
    std::ofstream(path) << std::string(4096, 'g');
    Database db;
    DbResult opened = db.open(path.string());
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.primaryCode(), sqlite_code::NotADatabase);
    EXPECT_NE(opened.message.find("File opened that is not a database file"), std::string::npos) << opened.message;
    EXPECT_FALSE(db.isOpen());
    // A refused file leaves the object closed, and running SQL on it then answers Misuse.
    EXPECT_EQ(db.execute("SELECT 1").code, sqlite_code::Misuse);
    EXPECT_TRUE(log.contains("garbage.db"));

    // SQLite creates a missing file but not a missing folder, so this fails at open.
    EXPECT_EQ(db.open((dir / "no-such-folder" / "x.db").string()).primaryCode(), sqlite_code::CantOpen);
    EXPECT_FALSE(db.isOpen());
}

TEST_F(DatabaseTest, ADamagedPageGivesACorruptionErrorAndNoCrash) {
    const fs::path path = dir / "damaged.db";
    {
        Database db;
        ASSERT_TRUE(db.open(path.string()));
        ASSERT_TRUE(db.execute("CREATE TABLE big (x TEXT)"));
        // About 20 KB of text needs at least five pages of 4096 bytes, so the three pages
        // overwritten below lie inside the file.
        for (int i = 0; i < 200; ++i) ASSERT_TRUE(db.execute("INSERT INTO big VALUES (?)", {std::string(100, 'a')}));
    }
    {
        // Clobber the table's pages but keep the file header and the schema page intact.
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        // With SQLite's default page size of 4096 bytes, the first page holds the header and the
        // schema, so the junk begins at the second.
        f.seekp(4096);
        const std::string junk(4096 * 3, '\xff');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    ScopedLogCapture log;
    Database db;
    // Opening succeeds because the header and schema are intact; the damage shows only once a
    // query reads the table.
    ASSERT_TRUE(db.open(path.string()));
    // The filter on x makes the query read the rows themselves.
    DbRows rows = db.query("SELECT count(*) FROM big WHERE x LIKE 'a%'");
    EXPECT_FALSE(rows);
    EXPECT_EQ(rows.result.primaryCode(), sqlite_code::Corrupt) << rows.result.message;
}

TEST_F(DatabaseTest, ALockedDatabaseAnswersBusy) {
    const std::string path = (dir / "shared.db").string();
    Database holder, other;
    ASSERT_TRUE(holder.open(path));
    ASSERT_TRUE(holder.execute("CREATE TABLE k (v)"));
    // No waiting in a test: the other connection gives up at once.
    ASSERT_TRUE(other.open(path, 0));
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first read or
    // write.
    ASSERT_TRUE(holder.execute("BEGIN EXCLUSIVE"));
    ScopedLogCapture log;
    EXPECT_EQ(other.execute("INSERT INTO k VALUES (?)", {1}).primaryCode(), sqlite_code::Busy);
    ASSERT_TRUE(holder.execute("COMMIT"));
    // Busy is not lasting: the same connection can write as soon as the lock is gone.
    EXPECT_TRUE(other.execute("INSERT INTO k VALUES (?)", {1}));
}

TEST_F(DatabaseTest, StatementsOutlivingTheirDatabaseAreFinalisedNotDangling) {
    Statement select = memory.prepare("SELECT * FROM t");
    ASSERT_TRUE(select.valid());
    // Closing succeeds although a statement is still open, and that statement becomes invalid with
    // it.
    EXPECT_TRUE(memory.close());
    EXPECT_FALSE(select.valid());
    EXPECT_EQ(select.step().code, sqlite_code::Misuse);
    EXPECT_EQ(select.bind(1, 1).code, sqlite_code::Misuse);
    EXPECT_EQ(select.row(), nullptr);

    // Here the database is destroyed rather than closed: the statement is returned from the lambda
    // and outlives the local it was prepared on.
    Statement orphan = [] {
        Database scoped;
        EXPECT_TRUE(scoped.open(Database::kMemory));
        return scoped.prepare("SELECT 1");
    }();
    EXPECT_EQ(orphan.step().code, sqlite_code::Misuse);
}

}  // namespace
}  // namespace qk
