/*
 * Exercises the persistent-object layer on real SQLite files: a class is declared, connected to a
 * database, given fields, and then creates, saves, finds and links objects. Connections belong to
 * the running Engine and are shared by path, so an Engine must exist before a class connects. The
 * fixture's helpers cover the usual order of declare, connect, create the table and add fields.
 * The last two tests make their own Engine, to reach the script-facing module and to end a run on
 * purpose.
 */
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "qklibrary/QKDB.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;

Value opts(std::initializer_list<std::pair<Value, Value>> entries) { return Value(Table::make(entries)); }

EngineOptions engineOptions(const fs::path& dir) {
    EngineOptions options;
    // A sibling of the test folder, not a child: the engine is built before SetUp empties that
    // folder, so its own data must lie outside.
    options.dataDir = dir.string() + "-engine";
    return options;
}

// A class bound to a table of a fresh database file, made anew for each case, in a run of its own:
// the connections are the run's.
class SQLitePersistentTest : public ::testing::Test {
protected:
    // Named after the running test, so tests do not share a database file. It has to be declared
    // before the engine, whose initialiser reads it.
    fs::path dir = qk::test::processTempDir(std::string("qk-persistent-") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Engine engine{engineOptions(dir)};
    std::string dbPath;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        dbPath = (dir / "data.db").string();
        QKDB::registerTypes();
    }
    void TearDown() override {
        // Runs while the engine member still exists, and before the folder goes, so no connection
        // is left open on a file being deleted.
        for (const auto& cls : made) cls->close_connection();
        fs::remove_all(dir);
    }

    // Declares a class, connects it and creates its table, in that order: execute needs the
    // connection. The class is put on the list that TearDown closes, so a test that makes a class
    // without this helper adds it there itself.
    PersistentClassPtr define(const std::string& name, const std::string& createSql,
                              const PersistentOptions& options = {}) {
        PersistentClassPtr cls = PersistentClass::persistent(name, options);
        cls->establish_connection("sqlite3", dbPath);
        cls->execute(createSql);
        made.push_back(cls);
        return cls;
    }
    PersistentClassPtr definePlayer() {
        // Level, active, prefs and note have no column type, so SQLite applies no conversion and
        // keeps the storage class that was bound. The typeof checks on level and active depend on
        // this.
        PersistentClassPtr cls = define(
            "Test.Player", "create table test_player (id integer primary key, name text, level, active, prefs, note)");
        cls->has_p("name", opts({{"is", "rw"}, {"isa", "string"}}));
        cls->has_p("level", opts({{"is", "rw"}, {"isa", "number"}}));
        cls->has_p("active", opts({{"is", "rw"}, {"isa", "boolean"}}));
        cls->has_p("prefs", opts({{"is", "rw"}, {"isa", "table"}}));
        cls->has_p("note", opts({{"is", "rw"}}));
        return cls;
    }
    // The row as SQLite holds it, with each column's storage class.
    TablePtr rawRow(const std::string& sql) {
        // Reads through a separate handle, past the class's own type handling, so tests see what
        // was written and not what a field turns it into. No matching row gives a null pointer.
        Database db;
        EXPECT_TRUE(db.open(dbPath));
        DbRows rows = db.query(sql);
        return rows.rows.empty() ? nullptr : rows.rows.front();
    }

    std::vector<PersistentClassPtr> made;
};

TEST_F(SQLitePersistentTest, SavingInsertsOnceThenUpdatesInTheStoredForm) {
    PersistentClassPtr players = definePlayer();
    EXPECT_EQ(players->tableName(), "test_player");
    EXPECT_EQ(players->persistentFields(),
              (std::vector<std::string>{"id", "name", "level", "active", "prefs", "note"}));

    // One value of each declared type. The row then shows how each is stored: the number as an
    // integer, the boolean as the text "true", the table as JSON text.
    PersistentObjectPtr p = players->make(Table::make(
        {{"name", "Ann"}, {"level", 3}, {"active", true}, {"prefs", Value(Table::make({{"sound", false}}))}}));
    EXPECT_FALSE(p->existsInDatabase());
    EXPECT_EQ(p->save(), Value(1));
    EXPECT_EQ(p->field("id"), Value(1));
    EXPECT_TRUE(p->existsInDatabase());
    TablePtr row =
        rawRow("select name, level, typeof(level) as lt, active, typeof(active) as at, prefs, note from test_player");
    EXPECT_EQ(row->get("active"), Value("true"));
    EXPECT_EQ(row->get("at"), Value("text"));
    EXPECT_EQ(row->get("lt"), Value("integer"));
    EXPECT_TRUE(deepEqual(*json::decode(row->get("prefs").asString()), *json::decode(R"({"sound": false})")));
    EXPECT_EQ(row->get("note"), Value()) << "a field without a value is left out";

    p->set("active", false);
    p->set("note", "kept");
    p->save();
    // Nil and nullValue mean different things to an update. Nil leaves the column out, so "kept"
    // survives from the save before, while nullValue writes NULL over the stored prefs.
    p->set("note", Value());
    p->set("prefs", objects::nullValue());
    EXPECT_EQ(p->save(), Value(1));
    row = rawRow("select count(*) as n, active, note, prefs is null as prefsNull from test_player");
    // Three saves of one object leave one row: the first inserted it and the later ones updated
    // it.
    EXPECT_EQ(row->get("n"), Value(1));
    EXPECT_EQ(row->get("active"), Value("false"));
    EXPECT_EQ(row->get("note"), Value("kept")) << "an update leaves a field without a value alone";
    EXPECT_EQ(row->get("prefsNull"), Value(1)) << "nullValue is stored as NULL";
}

TEST_F(SQLitePersistentTest, TextIsBoundNeverSpliced) {
    PersistentClassPtr players = definePlayer();
    // Quotes, a column's own name, a statement that would drop the table and format marks: each
    // would change the SQL or the text if it were pasted into the statement. The same texts are
    // used for saving and for searching.
    const std::string tricky[] = {"O'Brien", "\"quoted\"", "name", "x'); drop table test_player; --", "%s %d"};
    for (const std::string& text : tricky) players->create(Table::make({{"name", Value(text)}}));
    for (const std::string& text : tricky) {
        SCOPED_TRACE(text);
        auto found = players->find_by("name", Value(text)).all();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->field("name"), Value(text));
    }
    // Five texts, five rows: the table was not dropped and no text was lost or stored twice.
    EXPECT_EQ(players->getNumberOfRow(), 5);
    EXPECT_THROW(players->find_by("name", Value()), Error);
}

TEST_F(SQLitePersistentTest, FindTakesAKeyAConditionOrNothing) {
    PersistentClassPtr players = definePlayer();
    EXPECT_EQ(players->getNumberOfRow(), 0);
    players->create(Table::make({{"name", "a"}, {"level", 1}}));
    players->create(Table::make({{"name", "b"}, {"level", 5}}));
    players->create(Table::make({{"name", "c"}, {"level", 9}}));
    EXPECT_EQ(players->find().all().size(), 3u);
    // With a number key, a number is looked up as the key. SQLite numbers the three rows 1 to 3,
    // so 2 is "b".
    EXPECT_EQ(players->find(Value(2)).next()->field("name"), Value("b"));
    EXPECT_EQ(players->find(Value("level > 4")).all().size(), 2u) << "a string on a number key is a condition";
    EXPECT_EQ(players->getNumberOfRow("level > 4"), 2);
    EXPECT_TRUE(players->find(Value(99)).all().empty());
    try {
        players->find(Value(Table::make()));
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("number or string expected"), std::string::npos);
    }
    EXPECT_EQ(players->find_by_sql("select * from test_player where level = 9").next()->field("name"), Value("c"));
    EXPECT_EQ(players->nrows("select name from test_player order by id desc").next()->get("name"), Value("c"));

    PersistentOptions byName;
    byName.primaryKey = "key";
    // The key type decides how find reads a string. Here "level > 4" is a key to look up, although
    // the same text was a condition on the number-keyed class above.
    byName.primaryKeyType = "string";
    PersistentClassPtr words = define("TestWord", "create table testword (key text primary key, meaning text)", byName);
    words->has_p("meaning", opts({{"isa", "string"}}));
    words->create(Table::make({{"key", "level > 4"}, {"meaning", "a key that looks like a condition"}}));
    EXPECT_EQ(words->find(Value("level > 4")).next()->field("meaning"), Value("a key that looks like a condition"));
}

TEST_F(SQLitePersistentTest, CreateMakesOneObjectOrAList) {
    PersistentClassPtr players = definePlayer();
    // An empty table still inserts a row, which takes id 1. The two list entries therefore get 2
    // and 3.
    PersistentObjectPtr empty = players->create(Table::make());
    EXPECT_EQ(empty->field("id"), Value(1));
    auto list =
        players->createList(Table::list({Value(Table::make({{"name", "x"}})), Value(Table::make({{"name", "y"}}))}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->field("id"), Value(3));
    EXPECT_EQ(players->getNumberOfRow(), 3);
    // Deletes the row of "x" alone, so two of the three remain.
    players->delete_(*list[0]);
    EXPECT_EQ(players->getNumberOfRow(), 2);
}

TEST_F(SQLitePersistentTest, TheAppsTypesReadTheirStoredFormBack) {
    PersistentClassPtr cls = define("TestPrefs", "create table testprefs (id integer primary key, flag, data)");
    // With coerce, the stored text is turned back into the declared type on loading, so flag comes
    // back as a boolean and data as a table.
    cls->has_p("flag", opts({{"isa", "bool"}, {"coerce", true}}));
    cls->has_p("data", opts({{"isa", "serializable"}, {"coerce", true}}));
    cls->create(
        Table::make({{"flag", true}, {"data", Value(Table::make({{"n", 1}, {"l", Value(Table::list({1, 2}))}}))}}));
    PersistentObjectPtr back = cls->find(Value(1)).next();
    EXPECT_EQ(back->field("flag"), Value(true));
    EXPECT_TRUE(deepEqual(back->field("data"), *json::decode(R"({"n": 1, "l": [1, 2]})")));

    struct Case {
        const char* text;
        bool expected;
    };
    // The word "true" counts in any of these cases, and the other texts give false, "1" and "yes"
    // included.
    for (const Case& c : {Case{"true", true}, Case{"TRUE", true}, Case{"True", true}, Case{"false", false},
                          Case{"yes", false}, Case{"1", false}}) {
        SCOPED_TRACE(c.text);
        // Plain SQL puts the text in the column directly, so forms that saving a boolean would not
        // write can be tested.
        cls->execute(std::string("update testprefs set flag = '") + c.text + "' where id = 1");
        EXPECT_EQ(cls->find(Value(1)).next()->field("flag"), Value(c.expected));
    }
    // Without coerce the text is the wrong type for a boolean field.
    PersistentClassPtr strict = define("TestStrict", "create table teststrict (id integer primary key, flag)");
    strict->has_p("flag", opts({{"isa", "boolean"}}));
    strict->create(Table::make({{"flag", true}}));
    // Creating worked because the object held a real boolean. Loading meets the stored text and
    // throws.
    EXPECT_THROW(strict->find(Value(1)).next(), Error);
}

TEST_F(SQLitePersistentTest, ConnectionsAreSharedReopenedAndFailLoudly) {
    PersistentClassPtr players = definePlayer();
    PersistentClassPtr other = PersistentClass::persistent("TestOther");
    made.push_back(other);
    // Compares addresses: the same path yields the same connection object, not a second one to the
    // file.
    EXPECT_EQ(&other->establish_connection("sqlite3", dbPath), players->connection());
    EXPECT_EQ(players->close_connection(), sqlite_code::Ok);
    EXPECT_EQ(players->connection(), nullptr);
    // Closing with nothing open is not an error and answers Ok as well.
    EXPECT_EQ(players->close_connection(), sqlite_code::Ok);
    EXPECT_EQ(players->getNumberOfRow(), 0) << "a statement reopens the recorded path";

    PersistentClassPtr lonely = PersistentClass::persistent("TestLonely");
    try {
        // This class was not connected before, so there is no recorded path to reopen, unlike the
        // closed class above.
        lonely->getNumberOfRow();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "No connection for class TestLonely");
    }
    try {
        // SQLite creates a missing file but not missing folders, so opening fails with code 14.
        // The check compares just the start of the message, as the rest is SQLite's own text.
        lonely->establish_connection("sqlite3", (dir / "missing" / "folder" / "x.db").string());
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message().rfind("Failed to establish_connection: Code: 14, Message:", 0), 0u) << e.message();
    }
    try {
        players->execute("select * from nowhere");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "exec failed: 1 - SQL error or missing database");
    }
}

TEST_F(SQLitePersistentTest, ReferencesAndListsLinkObjects) {
    PersistentClassPtr authors = define("TestAuthor", "create table testauthor (id integer primary key, name text)");
    authors->has_p("name", opts({{"isa", "string"}}));
    PersistentClassPtr books =
        define("TestBook", "create table testbook (id integer primary key, title text, testauthor_id integer)");
    books->has_p("title", opts({{"isa", "string"}}));
    // Linking looks the other class up by name, so both must be declared first. The name also
    // gives the accessor testauthor, matching the column testauthor_id, and has_many gives
    // testbooks.
    books->has_one("TestAuthor");
    authors->has_many("TestBook");
    EXPECT_EQ(books->hasOneAccessor(), "testauthor");

    // A new author with a list of new books: saving the author saves the books, linked to its key.
    PersistentObjectPtr author = authors->make(Table::make({{"name", "Le Guin"}}));
    PersistentObjectPtr a = books->make(Table::make({{"title", "A"}}));
    PersistentObjectPtr b = books->make(Table::make({{"title", "B"}}));
    // The list holds plain object values, hence the casts to the base type. The books are still
    // unsaved at this point.
    author->set(
        "testbooks",
        Value(Table::list({Value(std::static_pointer_cast<Object>(a)), Value(std::static_pointer_cast<Object>(b))})));
    author->save();
    EXPECT_EQ(books->getNumberOfRow(), 2);
    Value list = author->get("testbooks");
    ASSERT_EQ(list.asTable()->length(), 2u);
    // Table positions count from 1, so this is the second book. Its reference leads back to the
    // author through the stored key.
    Value owner = list.asTable()->get(2).as<PersistentObject>()->get("testauthor");
    ASSERT_TRUE(owner.isObject());
    EXPECT_EQ(owner.as<PersistentObject>()->field("name"), Value("Le Guin"));
    EXPECT_EQ(books->make()->get("testauthor"), Value()) << "an empty reference finds nothing";

    // A list field takes a list of objects: a number inside the list is refused, and so is a text
    // in place of the list.
    EXPECT_THROW(author->set("testbooks", Value(Table::list({1}))), Error);
    EXPECT_THROW(author->set("testbooks", Value("nope")), Error);
    EXPECT_THROW(books->has_one("NoSuchClass"), Error);
    // The class_name option names the linked class when the field's name does not, and that class
    // must exist too.
    EXPECT_THROW(books->has_many("x", opts({{"class_name", "NoSuchClass"}})), Error);
}

TEST(SQLitePersistentDynamic, TheModuleDeclaresClassesAsTheSystemDoes) {
    Engine engine(engineOptions(qk::test::processTempDir("qk-persistent-dynamic")));
    QKDB::registerTypes();
    Value module = SQLitePersistent::makeModule();
    EXPECT_THROW(module["persistent"].asFunction()({Value(3)}), Error);
    EXPECT_THROW(module["persistent"].asFunction()({Value("TestDyn"), Value("bad options")}), Error);
    PersistentClassPtr cls = PersistentClass::persistent("TestDyn");
    cls->establish_connection("sqlite3", "");
    TablePtr t = cls->dynamicTable();
    // Functions on the dynamic table take the table itself as their first argument, as a script's
    // method call would pass it.
    t->get("execute").asFunction()({Value(t), Value("create table testdyn (id integer primary key, word text)")});
    // Assigning a key in has_p declares a field, with the key as its name and the value as its
    // options.
    t->get("has_p").asTable()->set("word", opts({{"isa", "string"}}));
    EXPECT_THROW(t->get("has_p").asTable()->set(1, Value(Table::make())), Error) << "a declaration names a string";
    Value made = arg(t->get("create").asFunction()({Value(t), opts({{"word", "hello"}})}), 0);
    ASSERT_TRUE(made.isObject());
    // The field's name is part of the function's name here. The call answers an iterator that
    // gives one object per call and nil once the rows are used up.
    Function next = arg(t->get("find_by_word").asFunction()({Value(t), Value("hello")}), 0).asFunction();
    EXPECT_EQ(arg(next({}), 0).as<PersistentObject>()->field("id"), Value(1));
    EXPECT_TRUE(arg(next({}), 0).isNil());
    Value count = arg(t->get("getNumberOfRow").asFunction()({Value(t)}), 0);
    EXPECT_EQ(count, Value(1));
    cls->close_connection();
}

TEST(SQLitePersistentRuns, WhatARunOpenedClosesWithIt) {
    const fs::path dir = qk::test::processTempDir("qk-persistent-runs");
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string dbPath = (dir / "runs.db").string();
    // Declared outside the blocks so that the class outlives both runs; what is checked is which
    // parts of it survive.
    PersistentClassPtr cls;
    {
        Engine run(engineOptions(dir));
        cls = PersistentClass::persistent("TestRuns");
        cls->establish_connection("sqlite3", dbPath);
        cls->execute("create table testruns (id integer primary key)");
        // Takes an exclusive lock and leaves the transaction open. The table was created before
        // it, so that is already stored when the run ends.
        cls->execute("BEGIN EXCLUSIVE");
        EXPECT_NE(cls->connection(), nullptr);
    }
    // The run left its connection open inside a transaction: both went with the run.
    EXPECT_EQ(cls->connection(), nullptr);
    Database other;
    ASSERT_TRUE(other.open(dbPath));
    // An exclusive lock still held by the first run would make this insert fail. The row is also
    // the one counted in the next run.
    EXPECT_TRUE(other.execute("insert into testruns default values")) << "no lock of the last run is held";
    ASSERT_TRUE(other.close());
    {
        Engine run(engineOptions(dir));
        // A new run does not reconnect the class by itself. The count below does, using the path
        // kept from the first run.
        EXPECT_EQ(cls->connection(), nullptr);
        EXPECT_EQ(cls->getNumberOfRow(), 1) << "a statement reopens the recorded path";
        EXPECT_NE(cls->connection(), nullptr);
    }
    // The path is valid and worked before, but no Engine exists here, so there is nothing to own
    // the connection.
    EXPECT_THROW(cls->establish_connection("sqlite3", dbPath), Error) << "a connection belongs to a run";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qk
