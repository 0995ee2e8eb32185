/*
 * Exercises the facade that stores tables through a configurable primary backend, with fallbacks
 * for reading. A successful write records, per directory and name, which backend took the table; a
 * read turns to that backend first, and to the primary and the fallbacks when there is no usable
 * record or the table is not there. The helpers go around the facade to look at rows, metadata and
 * fixture files directly. Tests clear the log just before the step they examine, and restart the
 * environment where a result has to come from storage. A table that is absent and one that cannot
 * be read now are kept apart throughout.
 */
#include "qklibrary/QKTableToDisk.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "PersistenceTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/system/Database.hpp"
#include "qklibrary/QKPersistence.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDB.hpp"
#include "qklibrary/QKTableToFile.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;
using testing_support::PersistenceEnv;
constexpr auto kDocs = BaseDirectory::Documents;

// Parses the text anew on each call, so the table written and the one it is compared with are
// separate objects. The content mixes nesting, quotes, a fraction, a negative number and an empty
// list.
TablePtr sample() {
    return json::decode(R"({"score": 1200, "name": "Ann's \"best\"", "on": false, "list": [1, 2.5, "three"],
                            "nested": {"deep": {"x": -3}, "empty": []}})")
        ->asTable();
}

// The content column of a name in a directory's "tables.db", straight from SQLite.
std::optional<std::string> rowContent(const fs::path& dir, const std::string& name) {
    Database db;
    // A database that does not open and a name without a row give the same empty answer, so
    // callers check the optional before they use the text.
    if (!db.open((dir / "tables.db").string())) return std::nullopt;
    DbRows rows = db.query("select content from tabletodb where file = ?", {Value(name)});
    if (!rows || rows.rows.empty()) return std::nullopt;
    return rows.rows.front()->get("content").stringOr("");
}

// Reads in binary mode, since the fixtures are later compared byte for byte. A missing fixture
// fails the test by name but does not stop it.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(QK_FIXTURE_DIR) + "/store/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The documents folder of a device as the fixtures left it: "tables.db" and the metadata database;
// the run starts again over it, so that nothing of the folder before is held in memory.
void launchOver(PersistenceEnv& env, const std::string& tables, const std::string& metadata) {
    // An empty fixture name leaves that file out of the folder.
    if (!tables.empty()) env.put("tables.db", fixture(tables));
    if (!metadata.empty()) env.put(QKTableToDisk::kMetadataDatabaseFileName, fixture(metadata));
    // The files have to be in place before the restart, and the log is cleared after it so that
    // later checks see only what the test itself causes.
    env.restart();
    env.clearLog();
}

// Keeps three outcomes apart: the recorded module path, an empty string when the name has no row,
// and "<no metadata>" when the list cannot be had. A test that expects "" therefore also fails if
// the metadata database does not open.
std::string recordedFor(BaseDirectory dir, const std::string& name) {
    auto all = QKTableToDisk::getAllMetadata(dir);
    if (!all) return "<no metadata>";
    for (const auto& e : *all)
        if (e.filename == name) return e.usedModulePath;
    return "";
}

TEST(QKTableToDisk, ATableReadsBackEqualThroughEitherBackendAndARestart) {
    struct Case {
        const char* label;
        bool simulator;
        const char* primary;
    };
    // The platform decides the primary: the database on a device, JSON files on the simulator. The
    // file store is the fallback in both cases.
    for (const Case& c :
         {Case{"device", false, "qklibrary.QKTableToDB"}, Case{"simulator", true, "qklibrary.QKTableToFile"}}) {
        SCOPED_TRACE(c.label);
        PersistenceEnv env(std::string("roundtrip-") + c.label, c.simulator);
        EXPECT_EQ(QKTableToDisk::primaryModulePath(), c.primary);
        EXPECT_EQ(QKTableToDisk::fallbackModulePaths(), std::vector<std::string>{"qklibrary.QKTableToFile"});
        ASSERT_TRUE(QKTableToDisk::write(sample(), "Saves.json"));
        EXPECT_TRUE(deepEqual(Value(QKTableToDisk::read("Saves.json")), Value(sample())));
        EXPECT_EQ(recordedFor(kDocs, "Saves.json"), c.primary);

        env.restart();
        // After the restart the table has to come from storage, not from anything held since the
        // write.
        EXPECT_TRUE(deepEqual(Value(QKTableToDisk::read("Saves.json")), Value(sample())));
        if (c.simulator) {
            EXPECT_TRUE(deepEqual(*json::decode(env.contentOf("Saves.json")), Value(sample())));
            // A finished write may not leave its "-new" companion file behind.
            EXPECT_FALSE(fs::exists(env.pathOf("Saves.json-new")));
        } else {
            auto content = rowContent(env.documents(), "Saves.json");
            ASSERT_TRUE(content);
            EXPECT_TRUE(deepEqual(*json::decode(*content), Value(sample())));
            // A write goes to the primary alone; being a fallback does not get the file store a
            // copy.
            EXPECT_FALSE(fs::exists(env.pathOf("Saves.json")));
        }
        EXPECT_EQ(env.errorCount(), 0) << env.errors();
    }
}

TEST(QKTableToDisk, AFreshFolderReadsAsNothingWithoutAReport) {
    for (bool simulator : {false, true}) {
        PersistenceEnv env("fresh", simulator);
        EXPECT_EQ(QKTableToDisk::read("QKSettingsFile.json"), nullptr);
        EXPECT_EQ(QKTableToDisk::read("Other.json", BaseDirectory::Caches), nullptr);
        // A name that was never stored is an ordinary answer, so null comes back with nothing in
        // the error log.
        EXPECT_EQ(env.errorCount(), 0) << env.errors();
    }
}

TEST(QKTableToDisk, OneRowPerNameNamingThePrimary) {
    PersistenceEnv env("metadata");
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "A.json"));
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 2}}), "A.json"));
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 3}}), "B.json", BaseDirectory::Caches));
    auto docs = QKTableToDisk::getAllMetadata();
    ASSERT_TRUE(docs);
    // The second write to "A.json" reuses its row, and "B.json" is missing here because each
    // directory has a metadata list of its own.
    ASSERT_EQ(docs->size(), 1u);
    EXPECT_EQ((*docs)[0].filename, "A.json");
    EXPECT_EQ((*docs)[0].usedModulePath, "qklibrary.QKTableToDB");
    EXPECT_EQ(recordedFor(BaseDirectory::Caches, "B.json"), "qklibrary.QKTableToDB");
    EXPECT_EQ(QKTableToDisk::getMetadataDatabaseFilename(), "QKTableToDiskMetadata.db");
    EXPECT_EQ(QKTableToDisk::read("A.json")->get("v"), Value(2));

    // A metadata database that cannot be opened (a folder stands in its place): no list.
    fs::create_directories(env.pathOf("QKTableToDiskMetadata.db", BaseDirectory::Temporary));
    env.clearLog();
    // The result is an empty optional and not an empty list, so a caller can tell metadata that
    // cannot be opened from metadata without rows.
    EXPECT_FALSE(QKTableToDisk::getAllMetadata(BaseDirectory::Temporary));
    EXPECT_TRUE(env.reported("QKTableToDiskMetadata: establish_connection to"));
}

TEST(QKTableToDisk, ATableStoredAsJsonBeforeTheDatabaseIsFoundAndThenMoves) {
    PersistenceEnv env("migrate");
    env.put("Old.json", R"({"level": 7})");
    // With no metadata row and no database row for the name, the read gets as far as the file
    // fallback.
    EXPECT_EQ(QKTableToDisk::read("Old.json")->get("level"), Value(7));
    // Reading from a fallback records nothing; the name gets its metadata row with the next write.
    EXPECT_EQ(recordedFor(kDocs, "Old.json"), "");
    EXPECT_EQ(env.errorCount(), 0) << env.errors();

    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"level", 8}}), "Old.json"));
    EXPECT_EQ(recordedFor(kDocs, "Old.json"), "qklibrary.QKTableToDB");
    // Two tables now exist under this name, 7 in the JSON file and 8 in the database. The recorded
    // backend is asked first, so the newer one answers.
    EXPECT_EQ(QKTableToDisk::read("Old.json")->get("level"), Value(8));
    EXPECT_TRUE(deepEqual(*json::decode(env.contentOf("Old.json")), *json::decode(R"({"level": 7})")))
        << "the old file stays as it was";
}

TEST(QKTableToDisk, ARecordedBackendThatFailsIsReportedAndTheFallbacksAnswer) {
    PersistenceEnv env("recorded-fails");
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "T.json"));
    // The row goes, a JSON copy stays: the recorded backend fails, the fallback answers.
    {
        Database db;
        ASSERT_TRUE(db.open((env.documents() / "tables.db").string()));
        // Deleting the row behind the facade's back leaves the metadata still naming the database
        // for "T.json".
        ASSERT_TRUE(db.execute("delete from tabletodb"));
    }
    env.put("T.json", R"({"v": "json"})");
    env.clearLog();
    EXPECT_EQ(QKTableToDisk::read("T.json")->get("v"), Value("json"));
    EXPECT_TRUE(env.reported("QKTableToDisk: read for 'T.json' failed with saved module 'qklibrary.QKTableToDB'"));

    // A metadata row naming no loadable backend.
    {
        Database db;
        // The metadata is edited in its file with no restart afterwards, so the next read has to
        // look at the stored row again to notice the unknown module.
        ASSERT_TRUE(db.open((env.documents() / "QKTableToDiskMetadata.db").string()));
        ASSERT_TRUE(db.execute("update qktabletodiskmetadata set usedModulePath = ? where filename = ?",
                               {Value("qklibrary.NoSuchStore"), Value("T.json")}));
    }
    env.clearLog();
    EXPECT_EQ(QKTableToDisk::read("T.json")->get("v"), Value("json"));
    EXPECT_TRUE(env.reported("QKTableToDiskMetadata: Invalid module for 'T.json': qklibrary.NoSuchStore"));
}

TEST(QKTableToDisk, ADefaultTableIsCopiedUnderTheName) {
    PersistenceEnv env("default");
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"start", true}}), "Template.json"));
    // The default is used because "Fresh.json" does not exist anywhere. It is then written under
    // the new name like any other table.
    TablePtr t = QKTableToDisk::read("Fresh.json", kDocs, QKTableToDisk::TableLocation{"Template.json", kDocs});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get("start"), Value(true));
    EXPECT_EQ(recordedFor(kDocs, "Fresh.json"), "qklibrary.QKTableToDB");
    // This read passes no default, so the value has to come from the copy saved above.
    EXPECT_EQ(QKTableToDisk::read("Fresh.json")->get("start"), Value(true));
    EXPECT_EQ(QKTableToDisk::read("Missing.json", kDocs, QKTableToDisk::TableLocation{"Nothing.json", kDocs}), nullptr);
}

TEST(QKTableToDisk, IgnoredWritesChangeNothing) {
    PersistenceEnv env("ignoring");
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "T.json"));
    QKTableToDisk::setIgnoringWrites(true);
    // An ignored write answers false, so callers can't mistake it for a stored table. The value 1
    // stays readable under "T.json".
    EXPECT_FALSE(QKTableToDisk::write(Table::make({{"v", 2}}), "T.json"));
    EXPECT_FALSE(QKTableToDisk::write(Table::make({{"v", 2}}), "U.json"));
    EXPECT_TRUE(env.printed("QKTableToDisk: Write for 'T.json' ignored"));
    EXPECT_EQ(QKTableToDisk::read("T.json")->get("v"), Value(1));
    EXPECT_EQ(QKTableToDisk::read("U.json"), nullptr);
    // "U.json" has no earlier write, so an empty record shows that the metadata is left alone as
    // well as the table.
    EXPECT_EQ(recordedFor(kDocs, "U.json"), "");
}

TEST(QKTableToDisk, TheResourceDirectoryIsReadThroughTheJsonStoreAndNeverWritten) {
    PersistenceEnv env("resource");
    TablePtr tags = QKTableToDisk::read("DefaultTagsData/GTMData.json", BaseDirectory::Resource);
    ASSERT_TRUE(tags);
    // The same file read directly through the JSON store serves as the expected value, so the test
    // does not depend on the file's content.
    EXPECT_TRUE(
        deepEqual(Value(tags), Value(QKTableToFile::read("DefaultTagsData/GTMData.json", BaseDirectory::Resource))));
    EXPECT_THROW(static_cast<void>(QKTableToDisk::write(Table::make(), "x.json", BaseDirectory::Resource)), Error);
    // Neither the read nor the rejected write may have created a metadata database.
    EXPECT_FALSE(fs::exists(env.pathOf(QKTableToDisk::kMetadataDatabaseFileName)));
}

TEST(QKTableToDisk, ANameThatLeavesItsDirectoryWritesNothing) {
    // The rule holds for both primaries, even for the database, where a name is merely a row key
    // and would reach no file outside.
    for (bool simulator : {false, true}) {
        PersistenceEnv env("escape", simulator);
        const fs::path outside = env.root() / "outside.json";
        // One name climbs out with relative steps, the other is an absolute path; both have to be
        // refused.
        for (const std::string& name : {std::string("../../outside.json"), outside.string()}) {
            SCOPED_TRACE(name);
            env.clearLog();
            EXPECT_FALSE(QKTableToDisk::write(Table::make({{"v", 1}}), name));
            EXPECT_TRUE(env.reported("QKTableToDisk: Write for '" + name + "' refused"));
            EXPECT_FALSE(fs::exists(outside));
            // The refusal comes before any metadata is saved, so the name is not recorded either.
            EXPECT_EQ(recordedFor(kDocs, name), "");
        }
        // "/" inside a name that stays below its directory is an ordinary name for the database.
        if (!simulator) {
            EXPECT_TRUE(QKTableToDisk::write(Table::make({{"v", 2}}), "QKRemoteJson-aHR0/cDovL3g=.json"));
            EXPECT_EQ(QKTableToDisk::read("QKRemoteJson-aHR0/cDovL3g=.json")->get("v"), Value(2));
        }
    }
}

TEST(QKTableToDisk, ADatabaseThatIsNoDatabaseIsMovedAsideAndTheStoreGoesOn) {
    PersistenceEnv env("failed-primary");
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "Stored.json"));
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "Kept.json", BaseDirectory::Caches));
    // tables.db of the documents turns into something that is not a database.
    const std::string garbage(8192, '\x5a');
    // The file is replaced while the environment keeps running, so the store meets the bad content
    // on its next use and not during a restart.
    env.put("tables.db", garbage);
    env.clearLog();
    // Reading a name it held is nothing, reported, never an exception; the file is kept aside.
    EXPECT_NO_THROW(EXPECT_EQ(QKTableToDisk::read("Stored.json"), nullptr));
    EXPECT_TRUE(env.reported("TableToDB: database '")) << env.errors();
    // There are two reports for one read: the database layer tells of the file it moved, and the
    // facade tells that the recorded backend no longer has the table.
    EXPECT_TRUE(env.reported("QKTableToDisk: read for 'Stored.json' failed with saved module 'qklibrary.QKTableToDB'"));
    EXPECT_EQ(env.contentOf("tables.db.damaged-1"), garbage);
    // A new database takes the writes.
    EXPECT_TRUE(QKTableToDisk::write(Table::make({{"v", 2}}), "Never.json"));
    EXPECT_EQ(recordedFor(kDocs, "Never.json"), "qklibrary.QKTableToDB");
    EXPECT_EQ(QKTableToDisk::read("Never.json")->get("v"), Value(2));
    // The caches have their own "tables.db", so damage in the documents does not touch this table.
    EXPECT_EQ(QKTableToDisk::read("Kept.json", BaseDirectory::Caches)->get("v"), Value(1));
}

TEST(QKTableToDisk, AConfigurationModuleChoosesTheBackends) {
    // Declared before the environment, the configuration is also destroyed after it and so stays
    // in force for the environment's whole life.
    QKRequire::ScopedModule config("QKConfig.QKTableToDiskConfig",
                                   Value(Table::make({{"primary", "qklibrary.QKTableToFile"},
                                                      {"fallback", Value(Table::list({"qklibrary.QKTableToDB"}))}})));
    PersistenceEnv env("config");
    EXPECT_EQ(QKTableToDisk::primaryModulePath(), "qklibrary.QKTableToFile");
    EXPECT_EQ(QKTableToDisk::fallbackModulePaths(), std::vector<std::string>{"qklibrary.QKTableToDB"});
    // Written around the facade, so there is no metadata row; the read below can reach the table
    // only through the configured fallback.
    ASSERT_TRUE(QKTableToDB::write(Table::make({{"from", "db"}}), "Only.json"));
    EXPECT_EQ(QKTableToDisk::read("Only.json")->get("from"), Value("db"));
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"from", "file"}}), "Only.json"));
    // The name now exists in both stores, and the record moves to the one that took the latest
    // write.
    EXPECT_EQ(recordedFor(kDocs, "Only.json"), "qklibrary.QKTableToFile");
    EXPECT_TRUE(fs::exists(env.pathOf("Only.json")));
}

// A store the library does not link, named by the configuration: the facade reaches it through its
// module table, with directories by their platform names, as the system's backends are reached.
TEST(QKTableToDisk, AConfiguredStoreOfTheGameIsReachedThroughItsModuleTable) {
    std::vector<std::string> calls;
    TablePtr held = Table::make();  // name -> the table the store holds
    // The store's functions capture this and "unreadable" by reference, so assigning to them later
    // in the test changes how the same store answers.
    Values writeAnswer{true};
    std::optional<std::string> unreadable;  // the reason its reads give, when they fail
    auto store = Table::make();
    // The answer has three forms: the table, false alone for a name it does not hold, and false
    // followed by a reason for a table it cannot read now. The facade treats the last two
    // differently, as the end of this test shows.
    store->set("read", Function([&](const Values& a) -> Values {
                   calls.push_back("read " + arg(a, 0).toString() + " " + arg(a, 1).toString());
                   if (unreadable) return {false, Value(*unreadable)};
                   Value t = held->get(arg(a, 0));
                   return {t.isNil() ? Value(false) : t};
               }));
    // The arguments are the table, the name and the directory, in that order, so the name is at
    // index 1 here but at index 0 in "read".
    store->set("write", Function([&](const Values& a) -> Values {
                   calls.push_back("write " + arg(a, 1).toString() + " " + arg(a, 2).toString());
                   if (arg(writeAnswer, 0) != Value(false)) held->set(arg(a, 1), arg(a, 0));
                   return writeAnswer;
               }));
    QKRequire::ScopedModule module("game.CloudStore", Value(store));
    // This store offers "write" without "read", which makes it unusable as a fallback.
    QKRequire::ScopedModule readless("game.ReadlessStore", Value(Table::make({{"write", Value(store->get("write"))}})));
    QKRequire::ScopedModule config(
        "QKConfig.QKTableToDiskConfig",
        Value(Table::make({{"primary", "game.CloudStore"},
                           {"fallback", Value(Table::list({"game.ReadlessStore", "qklibrary.QKTableToFile",
                                                           "qklibrary.QKTableToDisk"}))}})));
    PersistenceEnv env("configured-store");
    EXPECT_EQ(QKTableToDisk::primaryModulePath(), "game.CloudStore");
    // Three fallbacks are configured and one is left: the store without "read" is dropped, and so
    // is the facade itself, which would otherwise call itself.
    EXPECT_EQ(QKTableToDisk::fallbackModulePaths(), std::vector<std::string>{"qklibrary.QKTableToFile"});
    EXPECT_TRUE(env.reported("QKTableToDisk: invalid fallback module 'game.ReadlessStore'"));
    EXPECT_TRUE(env.reported("QKTableToDisk: invalid fallback module 'qklibrary.QKTableToDisk'"));

    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "T.json", BaseDirectory::Caches));
    EXPECT_EQ(recordedFor(BaseDirectory::Caches, "T.json"), "game.CloudStore");
    ASSERT_TRUE(QKTableToDisk::read("T.json", BaseDirectory::Caches));
    EXPECT_EQ(QKTableToDisk::read("T.json", BaseDirectory::Caches)->get("v"), Value(1));
    // One write and two reads through the facade make exactly three calls.
    EXPECT_EQ(calls, (std::vector<std::string>{"write T.json CachesDirectory", "read T.json CachesDirectory",
                                               "read T.json CachesDirectory"}))
        << "the recorded store and the primary are one store, asked once per read";

    struct WriteCase {
        const char* label;
        Values answer;
        bool stored;
    };
    // Only an explicit false counts as refusal. An empty answer, as from a function that returns
    // nothing, counts as stored.
    for (const WriteCase& c : {WriteCase{"refused", {false}, false}, WriteCase{"answers nothing", {}, true}}) {
        SCOPED_TRACE(c.label);
        writeAnswer = c.answer;
        const std::string name = std::string(c.label) + ".json";
        EXPECT_EQ(QKTableToDisk::write(Table::make({{"v", 2}}), name), c.stored);
        EXPECT_EQ(recordedFor(kDocs, name), c.stored ? "game.CloudStore" : "") << "recorded only once stored";
    }

    // A table it holds but cannot read now ends the read: the older JSON copy is no answer.
    env.put("T.json", R"({"v": "old json"})", BaseDirectory::Caches);
    // From here the store's "read" answers false with this reason, although it still holds
    // "T.json".
    unreadable = "the cloud is away";
    env.clearLog();
    QKTableToDisk::TableRead away = QKTableToDisk::readResult("T.json", BaseDirectory::Caches);
    // Falling back here would hand out "old json" in place of the newer table, and a later save
    // could then overwrite that table.
    EXPECT_TRUE(away.isUnreadable());
    EXPECT_EQ(away.reason, "the cloud is away");
    EXPECT_TRUE(
        env.reported("QKTableToDisk: 'T.json' could not be read with module 'game.CloudStore': the cloud is away"));
    // Without this the store would give its reason for "Old.json" too, and the read would end
    // there instead of going on to the file.
    unreadable.reset();
    // A name it does not hold is read from the fallback.
    env.put("Old.json", R"({"v": "json"})");
    EXPECT_EQ(QKTableToDisk::read("Old.json")->get("v"), Value("json"));
}

TEST(QKTableToDisk, AnInvalidPrimaryIsMisuse) {
    QKRequire::ScopedModule config("QKConfig.QKTableToDiskConfig",
                                   Value(Table::make({{"primary", "qklibrary.NoStore"}})));
    PersistenceEnv env("invalid-primary");
    // The exception is caught by hand so that its message can be compared; FAIL covers the case in
    // which nothing is thrown.
    try {
        QKTableToDisk::read("x.json");
        FAIL() << "expected the assertion";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "QKTableToDisk: invalid primary module");
    }
}

TEST(QKTableToDisk, TheModuleAnswersDynamicCalls) {
    PersistenceEnv env("dynamic");
    // As the start-up does with the core modules.
    QKPersistence::defineModules("qklibrary.");
    Value module = QKRequire::require("qklibrary.QKTableToDisk");
    ASSERT_TRUE(module.isTable());
    const TablePtr& m = module.asTable();
    // A dynamic caller passes the directory by its platform name, "CachesDirectory", where C++
    // callers pass the enum value.
    m->get("write").asFunction()({Value(Table::make({{"k", "v"}})), Value("D.json"), Value("CachesDirectory")});
    Value read = arg(m->get("read").asFunction()({Value("D.json"), Value("CachesDirectory")}), 0);
    ASSERT_TRUE(read.isTable());
    EXPECT_EQ(read["k"], Value("v"));
    // An absent table gives an empty list of results, not a list holding nil or false, so the
    // result is tested with empty().
    EXPECT_TRUE(m->get("read").asFunction()({Value("None.json")}).empty());
    Value list = arg(m->get("getAllMetadata").asFunction()({Value("CachesDirectory")}), 0);
    ASSERT_TRUE(list.isTable());
    // The list is a table counted from 1, so its first entry is at index 1.
    EXPECT_EQ(list.asTable()->get(1)["filename"], Value("D.json"));
    // The default's location is passed as a table with "filename" and "directory". "E.json" does
    // not exist, so the content of "D.json" is expected.
    Value viaDefault = arg(
        m->get("read").asFunction()({Value("E.json"), Value("CachesDirectory"),
                                     Value(Table::make({{"filename", "D.json"}, {"directory", "CachesDirectory"}}))}),
        0);
    EXPECT_EQ(viaDefault["k"], Value("v"));
    for (const char* name :
         {"QKTableToDB", "QKTableToFile", "QKTableToDiskCommon", "QKSettingsFile", "QKHighScoresManager", "QKDB",
          "ExternalLibraries.SQLitePersistent", "ExternalLibraries.SQLBuilder"})
        EXPECT_TRUE(QKRequire::require(std::string("qklibrary.") + name).isTable()) << name;
}

TEST(QKTableToDisk, AMetadataRowNamingNoBackendIsReportedAndThePrimaryAnswers) {
    // A row that names the facade itself once recursed until the stack overflowed; one naming the
    // settings store made the settings store read itself while it was loading.
    struct Case {
        const char* metadata;
        const char* named;
    };
    for (const Case& c : {Case{"metadata-names-the-facade.db", "qklibrary.QKTableToDisk"},
                          Case{"metadata-names-the-settings-store.db", "qklibrary.QKSettingsFile"}}) {
        SCOPED_TRACE(c.metadata);
        PersistenceEnv env("named-no-backend");
        launchOver(env, "tables-settings.db", c.metadata);
        // The unusable record is passed over and the primary finds the settings, whose stored
        // "state" is 7.
        EXPECT_EQ(QKSettingsFile::read("state"), Value(7));
        EXPECT_TRUE(
            env.reported(std::string("QKTableToDiskMetadata: Invalid module for 'QKSettingsFile.json': ") + c.named))
            << env.errors();
        // The next save names the primary again.
        QKSettingsFile::write("state", 8);
        // Saving replaces the bad metadata row, so the name is not met again on later reads.
        EXPECT_EQ(recordedFor(kDocs, "QKSettingsFile.json"), "qklibrary.QKTableToDB");
    }
}

TEST(QKTableToDisk, ADamagedOrEmptiedMetadataDatabaseLosesNoTable) {
    struct Case {
        const char* metadata;
        bool damaged;
    };
    for (const Case& c : {Case{"metadata-damaged.db", true}, Case{"metadata-emptied.db", false}}) {
        SCOPED_TRACE(c.metadata);
        PersistenceEnv env("metadata-lost");
        launchOver(env, "tables-settings.db", c.metadata);
        // The settings are still in "tables.db": the primary answers when no backend is recorded.
        EXPECT_EQ(QKSettingsFile::read("state"), Value(7));
        // The default passed is true, so false can only be the stored value.
        EXPECT_EQ(QKSettingsFile::read("kQKSfxEnabled", true), Value(false));
        QKSettingsFile::write("state", 8);
        EXPECT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "Other.json"));
        env.restart();
        // The restart makes this read depend on what was saved after the metadata was lost: 8, not
        // the fixture's 7.
        EXPECT_EQ(QKSettingsFile::read("state"), Value(8));
        ASSERT_TRUE(QKTableToDisk::read("Other.json"));
        EXPECT_EQ(recordedFor(kDocs, "Other.json"), "qklibrary.QKTableToDB");
        const fs::path aside = env.pathOf(std::string(QKTableToDisk::kMetadataDatabaseFileName) + ".damaged-1");
        // A metadata database that is merely emptied is still usable and stays in place; only the
        // damaged one is moved aside.
        EXPECT_EQ(fs::exists(aside), c.damaged);
        if (c.damaged) {
            EXPECT_EQ(env.contentOf(aside.filename().string()), fixture(c.metadata)) << "kept as it was";
        }
    }
}

TEST(QKTableToDisk, ADamagedTablesDatabaseIsMovedAsideAndANewOneTakesTheWrites) {
    struct Case {
        const char* tables;
        Value state;  // what the settings store loads from it
    };
    // One whose header SQLite refuses at once; one whose header is whole but whose index is not, which
    // SQLite finds only on the first look-up; one whose schema no longer makes `id` the row id, which
    // SQLite takes as sound while no update reaches the stored row.
    for (const Case& c : {Case{"tables-damaged-header.db", {}}, Case{"tables-damaged-page.db", {}},
                          Case{"tables-damaged-schema.db", 7}}) {
        SCOPED_TRACE(c.tables);
        const std::string tables = c.tables;
        PersistenceEnv env("tables-damaged");
        // The metadata fixture is whole in each case, so the trouble comes from "tables.db" alone.
        launchOver(env, tables, "metadata-settings.db");
        // What cannot be read is lost for this store (the file is kept), and the settings start empty.
        EXPECT_EQ(QKSettingsFile::read("state"), c.state);
        QKSettingsFile::write("state", 9);
        // Checked after the save, not after the read: with the damaged schema the read still gives
        // 7, and the trouble shows only once a write has to reach the row.
        EXPECT_TRUE(env.reported("TableToDB: database '")) << env.errors();
        EXPECT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "Other.json"));
        env.restart();
        // The value 9 has to survive a restart, which shows that the save went into the new
        // database and not into the file set aside.
        EXPECT_EQ(QKSettingsFile::read("state"), Value(9));
        TablePtr other = QKTableToDisk::read("Other.json");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->get("v"), Value(1));
        // The comparison with the fixture is byte for byte, so the attempts to read and save may
        // not have altered the file before it was moved.
        EXPECT_EQ(env.contentOf("tables.db.damaged-1"), fixture(tables)) << "the damaged file is kept as it was";
    }
}

TEST(QKTableToDisk, ATableHeldByAnotherConnectionCouldNotBeReadWhichIsNotAbsent) {
    PersistenceEnv env("held");
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", "db"}}), "T.json"));
    ASSERT_TRUE(QKTableToDisk::write(Table::make({{"seed", 1}}), "Seed.json", BaseDirectory::Caches));
    // An older JSON copy from before the database is no answer while the newer row cannot be read.
    env.put("T.json", R"({"v": "old json"})");
    Database other;
    ASSERT_TRUE(other.open((env.documents() / "tables.db").string()));
    // An exclusive transaction holds its lock until the COMMIT below, and meanwhile the store's
    // own connection cannot read the row.
    ASSERT_TRUE(other.execute("BEGIN EXCLUSIVE"));
    env.clearLog();
    QKTableToDisk::TableRead held = QKTableToDisk::readResult("T.json");
    // Had the table counted as absent, the fallback would have answered with "old json".
    EXPECT_TRUE(held.isUnreadable());
    EXPECT_EQ(held.table, nullptr);
    EXPECT_TRUE(env.reported("QKTableToDB: 'T.json' could not be read")) << env.errors();
    EXPECT_TRUE(env.reported("QKTableToDisk: 'T.json' could not be read with module 'qklibrary.QKTableToDB'"));
    // Nor is a default copied over a name that could not be read.
    const QKTableToDisk::TableLocation seed{"Seed.json", BaseDirectory::Caches};
    // The seed in the caches is readable, but the locked database leaves it unknown whether
    // "New.json" exists. Copying the default could replace a table that is there.
    EXPECT_TRUE(QKTableToDisk::readResult("New.json", kDocs, seed).isUnreadable());
    EXPECT_EQ(recordedFor(kDocs, "New.json"), "");

    ASSERT_TRUE(other.execute("COMMIT"));
    // The lock was passing trouble, so once it is released the same file still answers with "db";
    // it was not set aside as damaged.
    EXPECT_EQ(QKTableToDisk::read("T.json")->get("v"), Value("db"));
    // The same call now finds that "New.json" is absent, so the default is copied and recorded.
    QKTableToDisk::TableRead copied = QKTableToDisk::readResult("New.json", kDocs, seed);
    ASSERT_TRUE(copied.isFound());
    EXPECT_EQ(copied.table->get("seed"), Value(1));
    EXPECT_EQ(recordedFor(kDocs, "New.json"), "qklibrary.QKTableToDB");
}

// A fuzz driver over stored files: the settings of a device with a few bytes of "tables.db" or of the
// metadata database changed. Whatever the damage, a read ends without raising, and a write either is
// read back or is reported as failed; never a write that answers true while the table is lost.
TEST(QKTableToDisk, AStoreWithChangedBytesNeverStopsTheStore) {
    constexpr int kRuns = 120;
    const char* seedText = std::getenv("QK_STORE_FUZZ_SEED");
    // The fixed default makes runs repeatable, and the trace prints the seed in use. The standard
    // leaves the algorithm of the distributions to the library, so a seed repeats a failure only
    // with the same standard library.
    const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261229u;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with QK_STORE_FUZZ_SEED=" + std::to_string(seed) + ")");
    std::mt19937 random(seed);
    const std::string files[] = {"tables-settings.db", "metadata-settings.db"};
    PersistenceEnv env("fuzz");
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Even runs damage "tables.db" and odd runs the metadata database. The flag also serves as
        // the index into "files": run 0 takes entry 0, run 1 entry 1.
        const bool metadata = run % 2 == 1;
        std::string bytes = fixture(files[metadata]);
        // One to four bytes are replaced. A position may be drawn twice and a new byte may equal
        // the old one, so a run can change fewer bytes than drawn, or none.
        const int changes = std::uniform_int_distribution<int>(1, 4)(random);
        for (int i = 0; i < changes; ++i) {
            const auto at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random);
            bytes[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        // The whole folder is emptied, files set aside by earlier runs included, so each run
        // starts with just the two databases.
        for (const auto& entry : fs::directory_iterator(env.documents())) fs::remove_all(entry.path());
        env.put("tables.db", metadata ? fixture("tables-settings.db") : bytes);
        env.put(QKTableToDisk::kMetadataDatabaseFileName, metadata ? bytes : fixture("metadata-settings.db"));
        env.restart();
        env.clearLog();
        // Declared outside the assertion because the macro yields no value; the result is assigned
        // inside it.
        QKTableToDisk::TableRead found = QKTableToDisk::TableRead::absent();
        ASSERT_NO_THROW(found = QKTableToDisk::readResult("QKSettingsFile.json"));
        // Unreadable is for a table that may be readable later. Damage is not passing, so a read
        // has to end as found or absent.
        EXPECT_FALSE(found.isUnreadable()) << found.reason;
        // With the metadata damaged the table itself is intact and has to be found. With
        // "tables.db" damaged, found and absent are both accepted, so nothing more is checked.
        if (metadata) {
            ASSERT_TRUE(found.isFound()) << "the settings are whole in tables.db";
            EXPECT_EQ(found.table->get("state"), Value(7));
        }
        if (!QKTableToDisk::write(Table::make({{"run", run}}), "QKSettingsFile.json")) {
            // Damage that only refuses writes (a header that makes the file read-only) is reported.
            EXPECT_TRUE(env.reported("TableToDB:")) << env.errors();
            // A write that answers false ends the run once its report is checked; the read below
            // applies to writes that claimed success.
            continue;
        }
        TablePtr again = QKTableToDisk::read("QKSettingsFile.json");
        ASSERT_TRUE(again) << env.errors();
        // The run number is the stored value, so a table left over from the fixture cannot pass
        // for the one just written.
        EXPECT_EQ(again->get("run"), Value(run));
    }
}

}  // namespace
}  // namespace qk
