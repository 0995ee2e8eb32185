/*
 * Exercises the save archive from encoding to restore: a JSON header names the files and their
 * sizes, and the raw contents follow in that order. Decoding has three outcomes that the tests
 * keep apart: a decoded archive, an empty answer for a newer header, and an ArchiveError for
 * damaged bytes. Further tests pin which files are tracked, that a failed restore leaves the
 * folder as it was, how the app ends after a successful one, and how a bad configuration is
 * reported. PersistenceEnv supplies the documents folder and ArchiveConfig the game's
 * configuration, so both are set up before the archive is used.
 */
#include "qklibrary/QKSaveArchive.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "PersistenceTestSupport.hpp"
#include "SaveArchiveTestSupport.hpp"
#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/Subscription.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKVersion.hpp"
#include "support/FuzzInput.hpp"

namespace qk {
namespace {

using QKSaveArchive::Files;
using testing_support::ArchiveConfig;
using testing_support::folderContents;
using testing_support::PersistenceEnv;

TEST(QKSaveArchive, FilesSurviveEncodingAndAVersionZeroHeaderGetsTheRealNames) {
    PersistenceEnv env("archive-roundtrip");
    ArchiveConfig config;
    // The version 0 header further down carries no contents version, so the 4 expected there comes
    // from this call and not from the archive.
    QKVersion::setVersion(4);

    // The content of "a" is built with an explicit length because a plain literal would stop at
    // the NUL. It shows that contents are cut by size and not by terminator.
    const std::string archive =
        QKSaveArchive::createEncodedArchiveWithFiles({{"a", std::string("x\0y", 3)}, {"b", ""}}, 4);
    const auto decoded = QKSaveArchive::decodeArchive(archive);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->files, (Files{{"a", std::string("x\0y", 3)}, {"b", ""}})) << "\"b\" comes back empty";
    EXPECT_EQ(decoded->contentsVersion, Value(4));
    // Neither the files nor the version passed in mention progress: it comes from the game's
    // configuration and travels in the header.
    EXPECT_EQ(decoded->gameInformation["progress"], Value(7));
    const auto head = json::decodePrefix(archive);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->value["metadataVersion"], Value(1));
    // The contents follow the header with no separator or padding: 3 bytes for "x\0y" and 0 for
    // "b" give the header's end plus 3.
    EXPECT_EQ(archive.size(), head->end + 3);

    // Version 0: "metadata" and "db" in their places, the app's data version as contentsVersion.
    const std::string old = R"({"order":["x","metadata","db"],"sizes":{"x":1,"metadata":2,"db":3}})"
                            "X"
                            "MM"
                            "DDD";
    const auto upgraded = QKSaveArchive::decodeArchive(old);
    ASSERT_TRUE(upgraded);
    // Contents are cut by the old names and sizes, 1 + 2 + 3 bytes, and only the names change. A
    // rename that reached order but not sizes would lose the sizes of the two store files.
    EXPECT_EQ(upgraded->files, (Files{{"x", "X"}, {"QKTableToDiskMetadata.db", "MM"}, {"tables.db", "DDD"}}));
    EXPECT_EQ(upgraded->contentsVersion, Value(4));
    const TablePtr adjusted =
        QKSaveArchive::adjustHeaderToCurrentVersion(json::decode(R"({"order":["q"],"sizes":{"q":0}})")->asTable());
    ASSERT_TRUE(adjusted);
    EXPECT_EQ(adjusted->get("metadataVersion"), Value(1));
    EXPECT_EQ(adjusted->get("order")[1], Value("q")) << "without both old names nothing is renamed";

    // A newer header is an empty answer and not an ArchiveError, so a caller can tell "made by a
    // later app" from "damaged". The test would fail on an exception here.
    EXPECT_FALSE(QKSaveArchive::decodeArchive(R"({"metadataVersion":2,"order":[],"sizes":{}})"))
        << "a newer header is not read";
    EXPECT_FALSE(QKSaveArchive::adjustHeaderToCurrentVersion(Table::make({{"metadataVersion", 2}})));
}

// Archives built to do harm: each is refused as damaged before anything is cut, and nothing reaches
// the documents folder.
TEST(QKSaveArchive, HostileArchivesAreRefusedAsDamaged) {
    PersistenceEnv env("archive-hostile");
    ArchiveConfig config;
    QKVersion::setVersion(2);
    struct Case {
        const char* label;
        std::string bytes;
        const char* why;  // a part of the refusal's text
    };
    // The doubled backslash leaves a JSON escape in the bytes, so the NUL appears only once the
    // header is decoded. A check on the raw archive text would not see it.
    const std::string nul("{\"order\":[\"a\\u0000b\"],\"sizes\":{\"a\\u0000b\":1}}x");
    // Each entry is meant to break one rule only, so the reason in the error shows which check
    // fired. In "a name twice" the sizes add up to the 2 bytes present, leaving just the repeated
    // name to refuse. In "order holds a number" sizes has a key "1", so a lookup that turned the
    // number into text would succeed. "a size past the end" asks for 5 bytes where 2 follow.
    const Case cases[] = {
        {"climbing out",
         R"j({"order":["../x"],"sizes":{"../x":1}})j"
         "x",
         "leaves the documents folder"},
        {"climbing out from a folder",
         R"j({"order":["a/../../x"],"sizes":{"a/../../x":1}})j"
         "x",
         "leaves the documents folder"},
        {"an absolute name",
         R"j({"order":["/tmp/x"],"sizes":{"/tmp/x":1}})j"
         "x",
         "leaves the documents folder"},
        {"a backslash",
         R"j({"order":["a\\..\\x"],"sizes":{"a\\..\\x":1}})j"
         "x",
         "leaves the documents folder"},
        {"an empty name",
         R"j({"order":[""],"sizes":{"":1}})j"
         "x",
         "leaves the documents folder"},
        {"an empty part",
         R"j({"order":["a//b"],"sizes":{"a//b":1}})j"
         "x",
         "leaves the documents folder"},
        {"a NUL", nul, "leaves the documents folder"},
        {"a size past the end",
         R"j({"order":["a"],"sizes":{"a":5}})j"
         "xy",
         "run past its end"},
        {"a size of 10^15",
         R"j({"order":["a"],"sizes":{"a":1000000000000000}})j"
         "x",
         "run past its end"},
        {"a size past 2^53",
         R"j({"order":["a"],"sizes":{"a":1e300}})j"
         "x",
         "no whole number"},
        {"a missing size",
         R"j({"order":["a","b"],"sizes":{"a":1}})j"
         "x",
         "no whole number"},
        {"a negative size",
         R"j({"order":["a"],"sizes":{"a":-1}})j"
         "x",
         "no whole number"},
        {"a fractional size",
         R"j({"order":["a"],"sizes":{"a":0.5}})j"
         "x",
         "no whole number"},
        {"a text size",
         R"j({"order":["a"],"sizes":{"a":"1"}})j"
         "x",
         "no whole number"},
        {"trailing bytes",
         R"j({"order":["a"],"sizes":{"a":1}})j"
         "xy",
         "bytes after the last file"},
        {"a name twice",
         R"j({"order":["a","a"],"sizes":{"a":1}})j"
         "xx",
         "given twice"},
        {"order is no list",
         R"j({"order":{"a":1},"sizes":{"a":1}})j"
         "x",
         "order is no list"},
        {"order holds a number",
         R"j({"order":[1],"sizes":{"1":1}})j"
         "x",
         "is no name"},
        {"no order",
         R"j({"sizes":{"a":1}})j"
         "x",
         "order is no list"},
        {"no sizes",
         R"j({"order":["a"]})j"
         "x",
         "sizes is no table"},
        {"a header that is no object",
         R"j(["a"])j"
         "x",
         "no object"},
        {"a header that is no JSON", "{\"order\":", "no JSON"},
        {"nothing", "", "no JSON"},
        {"a text metadataVersion", R"({"metadataVersion":"1","order":[],"sizes":{}})", "metadataVersion"},
        {"a fractional metadataVersion", R"({"metadataVersion":0.5,"order":[],"sizes":{}})", "metadataVersion"},
    };
    // Taken once before the loop and compared once after it, so a file written by any of the cases
    // shows up.
    const auto before = folderContents(env.documents());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            static_cast<void>(QKSaveArchive::decodeArchive(c.bytes));
            // Reached when decoding returns at all, even with an empty answer: damaged input has
            // to raise. An exception of another type is not caught below and fails the test too.
            ADD_FAILURE() << "not refused";
        } catch (const QKSaveArchive::ArchiveError& e) {
            // Only a part of the text is compared, so the message may also name the file or size
            // at fault.
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(folderContents(env.documents()), before);

    // A contents version that is no number decodes: a restore takes it as incompatible.
    const auto text =
        QKSaveArchive::decodeArchive(R"({"metadataVersion":1,"contentsVersion":"9","order":[],"sizes":{}})");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->contentsVersion, Value("9"));

    // Near misses of the refused names. "x.." ends in two dots but is not a parent step, and "./x"
    // stays in the folder, so a plain search for ".." or for a leading dot would be too strict.
    for (const char* safe : {"a", "saves/slot.json", "a.b/c", "./x", "x.."})
        EXPECT_TRUE(QKSaveArchive::isSafeName(safe)) << safe;
}

// A bounded fuzz run of the archive reader: damaged copies of real archives, from a fixed seed. Each
// is refused as damaged, read as newer, or read into files that fill it exactly with safe names;
// never a crash, never another error.
TEST(QKSaveArchive, DamagedArchivesAreRefusedOrReadWhole) {
    PersistenceEnv env("archive-fuzz");
    ArchiveConfig config;
    QKVersion::setVersion(1);
    // One archive of the current form, with a subfolder and an empty file, and one with a version
    // 0 header, so that the damage also reaches the upgrade of old names.
    const std::string archives[] = {
        QKSaveArchive::createEncodedArchiveWithFiles({{"a", "abc"}, {"saves/b.json", "{\"x\":1}"}, {"c", ""}}, 1),
        R"j({"order":["metadata","db"],"sizes":{"metadata":2,"db":1}})j"
        "MMD",
    };
    test::FuzzInput in(20261229);
    int read = 0;
    for (int i = 0; i < 3000; ++i) {
        // Every round damages a fresh copy of one of the originals. Damage does not pile up from
        // round to round, which keeps many inputs close enough to a real archive to get past the
        // header.
        const std::string bytes = in.mutate(archives[in.below(std::size(archives))]);
        try {
            const auto decoded = QKSaveArchive::decodeArchive(bytes);
            // No value means the damage made the header look newer, which is allowed and leaves no
            // files to check.
            if (!decoded) continue;
            ++read;
            std::size_t total = 0;
            for (const auto& [name, content] : decoded->files) {
                EXPECT_TRUE(QKSaveArchive::isSafeName(name)) << name;
                total += content.size();
            }
            // The contents are cut out of the archive, so together they cannot be longer than the
            // whole of it. A larger sum would mean that bytes were read twice or from beyond the
            // end.
            EXPECT_LE(total, bytes.size());
        } catch (const QKSaveArchive::ArchiveError&) {
        }
    }
    // If every input were refused, the checks inside the loop would never have run and the test
    // would pass without proving anything.
    EXPECT_GT(read, 0);
}

TEST(QKSaveArchive, TheTrackedFilesAreTheStoresFilesAndTheGamesOwn) {
    for (bool simulator : {false, true}) {
        SCOPED_TRACE(simulator ? "JSON files" : "SQLite");
        PersistenceEnv env(simulator ? "archive-tracked-file" : "archive-tracked-db", simulator);
        // The three extra names stand for three situations: a file that exists, one that does not,
        // and one that the store itself may already track.
        ArchiveConfig config({"saves/slot.json", "missing.bin", "tables.db"});
        ASSERT_TRUE(QKTableToDisk::write(Table::make({{"v", 1}}), "progress.json"));
        std::filesystem::create_directories(env.documents() / "saves");
        env.put("saves/slot.json", "slot");
        // The store's files come first, then the game's own in their configured order. With SQLite
        // the store already lists tables.db, so the game's mention of it adds nothing. With JSON
        // files the store has progress.json instead, and tables.db stays in the list as an extra
        // file at the end.
        const std::vector<std::string> expected =
            simulator
                ? std::vector<std::string>{"QKTableToDiskMetadata.db", "progress.json", "saves/slot.json",
                                           "missing.bin", "tables.db"}
                : std::vector<std::string>{"QKTableToDiskMetadata.db", "tables.db", "saves/slot.json", "missing.bin"};
        EXPECT_EQ(QKSaveArchive::getTrackedFileNames(), expected);

        // The tracked list may name files that are not on disk, but the archive holds only those
        // that are. Hence the contents are compared through the decoded names and not through the
        // expected list.
        const auto decoded = QKSaveArchive::decodeArchive(QKSaveArchive::createEncodedArchiveFromDisk());
        ASSERT_TRUE(decoded);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : decoded->files) {
            names.push_back(name);
            EXPECT_EQ(bytes, env.contentOf(name)) << name;
        }
        EXPECT_EQ(std::count(names.begin(), names.end(), "missing.bin"), 0) << "a file not on disk is left out";
        EXPECT_EQ(std::count(names.begin(), names.end(), "saves/slot.json"), 1);
    }
}

TEST(QKSaveArchive, ARestoreWritesEveryFileOrKeepsTheOldOnes) {
    PersistenceEnv env("archive-restore", true);
    ArchiveConfig config;
    env.put("a", "old a");
    // A plain file under the name "sub" makes creating the folder for "sub/x" fail, which brings
    // about a write error halfway through a restore.
    env.put("sub", "a file where a folder would go");
    const auto before = folderContents(env.documents());

    // "sub/x" cannot be written: the copy of "a" written before it is dropped.
    const QKSaveArchive::RestoreResult failed =
        QKSaveArchive::writeDecodedArchiveToDiskAndExit({{"a", "new a"}, {"sub/x", "x"}});
    EXPECT_FALSE(failed);
    EXPECT_FALSE(failed.message.empty());
    EXPECT_EQ(folderContents(env.documents()), before) << "no copy is left and every old file stays";
    // The restore blocks the store's writes while it works, so a failure has to lift the block.
    // Otherwise the app would keep running and silently lose every later save.
    EXPECT_FALSE(QKTableToDisk::isIgnoringWrites()) << "the store takes writes again";
    EXPECT_FALSE(env.engine().native().exitRequested()) << "the app keeps running";
    // An unsafe name is refused by the restore as well, not only by the decoder, since this list
    // never went through decodeArchive. The refusal is a false result and not an exception.
    EXPECT_FALSE(QKSaveArchive::writeDecodedArchiveToDiskAndExit({{"../escape", "x"}}));
    EXPECT_FALSE(std::filesystem::exists(env.documents().parent_path() / "escape"));

    const QKSaveArchive::RestoreResult done =
        QKSaveArchive::writeDecodedArchiveToDiskAndExit({{"a", "new a"}, {"saves/slot.json", "slot"}});
    EXPECT_TRUE(done) << done.message;
    EXPECT_EQ(env.contentOf("a"), "new a");
    EXPECT_EQ(env.contentOf("saves/slot.json"), "slot") << "a file in a subfolder restores inside the folder";
    // A file left under this name would be a copy that never took the place of the real one.
    EXPECT_FALSE(std::filesystem::exists(env.pathOf("a.qkrestore")));
    EXPECT_TRUE(QKTableToDisk::isIgnoringWrites()) << "nothing of the running app overwrites the restored files";
    // The block stays on after success: the running app still holds its old data in memory, and a
    // save now would mix it with the restored files. write reports the refusal as false.
    EXPECT_FALSE(QKTableToDisk::write(Table::make({{"v", 1}}), "late.json"));
    EXPECT_TRUE(env.engine().native().exitRequested());
}

// The simulator ends at once; a device build asks the platform to exit, which sends the exit event
// (whose settings save the ignored writes keep off the restored files).
TEST(QKSaveArchive, ARestoreEndsTheAppAtOnceOnlyInTheSimulator) {
    for (bool simulator : {true, false}) {
        SCOPED_TRACE(simulator ? "simulator" : "device");
        PersistenceEnv env(simulator ? "archive-exit-sim" : "archive-exit-device", simulator);
        ArchiveConfig config;
        int exitEvents = 0;
        // The subscription is kept in a local so that the listener is still in place when the
        // restore asks for the exit. It refers to exitEvents, which is declared first and so
        // outlives it.
        Subscription listening =
            env.engine().runtime().listen("system", Function::fromVoid([&exitEvents](const Values& a) {
                                              // Adds the comparison as 0 or 1, so system events of
                                              // other types leave the count alone.
                                              exitEvents += arg(a, 0)["type"] == Value("applicationExit");
                                          }));
        EXPECT_TRUE(QKSaveArchive::writeDecodedArchiveToDiskAndExit({{"a", "restored"}}));
        EXPECT_TRUE(env.engine().native().exitRequested());
        // Exactly one event on a device: none would skip the app's exit handling, and two would
        // run it twice. The simulator does not send it at all.
        EXPECT_EQ(exitEvents, simulator ? 0 : 1);
        EXPECT_EQ(env.contentOf("a"), "restored");
    }
}

TEST(QKSaveArchive, LoadingChecksTheGamesConfiguration) {
    PersistenceEnv env("archive-config");
    const std::string name = QKGlobals::libConfigPath() + QKSaveArchive::kConfigModule;
    struct Case {
        const char* label;
        Value module;
        const char* message;
    };
    // The third case supplies a working extraFiles, so that the check gets as far as
    // gameInformation and trips over the number 1 there.
    const Case cases[] = {
        {"no table", Value(3), "QKSaveArchiveConfig is not a table"},
        {"no extraFiles", Value(Table::make()), "QKSaveArchiveConfig.extraFiles is not a function"},
        {"a bad gameInformation",
         Value(Table::make({{"extraFiles", Function::fromValue([](const Values&) { return Value(Table::make()); })},
                            {"gameInformation", 1}})),
         "QKSaveArchiveConfig.gameInformation is not a function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Puts the case's value in place of the configuration module for one pass of the loop. It
        // has to exist before load(), which looks the module up by this name.
        QKRequire::ScopedModule module(name, c.module);
        try {
            QKSaveArchive::load();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace qk
