#include "qklibrary/QKTableToFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "PersistenceTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/system/Database.hpp"
#include "qklibrary/QKTableToDB.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;
using testing_support::PersistenceEnv;
constexpr auto kDocs = BaseDirectory::Documents;

TEST(QKTableToFile, WritesTheJsonTextAloneAndLeavesNoCopy) {
    PersistenceEnv env("file-write", true);
    TablePtr t = Table::make({{"a", 1}, {"b", Value(Table::list({true, false, "x"}))}});
    ASSERT_TRUE(QKTableToFile::write(t, "T.json"));
    EXPECT_TRUE(deepEqual(*json::decode(env.contentOf("T.json")), Value(t)));
    EXPECT_FALSE(fs::exists(env.pathOf("T.json-new")));
    EXPECT_TRUE(deepEqual(Value(QKTableToFile::read("T.json")), Value(t)));
    EXPECT_EQ(QKTableToFile::getFilenameInDiskFor("T.json"), "T.json");
    EXPECT_EQ(QKTableToFile::getFilenameInDiskFor(""), "data.txt");
    EXPECT_THROW(QKTableToFile::write(nullptr, "T.json"), Error);
}

TEST(QKTableToFile, DamagedFilesReadAsNothingWithAReport) {
    PersistenceEnv env("file-damaged", true);
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", R"({"state": 4, "payload": [1, 2)"},
        {"malformed", "not json at all"},
        {"a JSON value that is not a table", "42"},
        {"empty", ""},
        {"binary", std::string("\0\xff\xfe{", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        env.put("Bad.json", c.bytes);
        env.clearLog();
        TablePtr t;
        EXPECT_NO_THROW(t = QKTableToFile::read("Bad.json"));
        EXPECT_EQ(t, nullptr);
        EXPECT_TRUE(env.reported("QKTableToFile: File 'Bad.json' is not a JSON file."));
    }
    env.clearLog();
    EXPECT_EQ(QKTableToFile::read("Missing.json"), nullptr);
    EXPECT_EQ(env.errorCount(), 0) << "a missing file is not reported: " << env.errors();
}

TEST(QKTableToFile, AWriteInterruptedBeforeTheMoveLosesNothing) {
    PersistenceEnv env("file-interrupted", true);
    ASSERT_TRUE(QKTableToFile::write(Table::make({{"state", 1}}), "S.json"));
    // What a crash between the copy and the move leaves: the old file and a copy beside it, whole or cut.
    for (const std::string& copy : {std::string(R"({"state": 2})"), std::string(R"({"sta)")}) {
        env.put("S.json-new", copy);
        env.restart();
        EXPECT_EQ(QKTableToFile::read("S.json")->get("state"), Value(1));
    }
    ASSERT_TRUE(QKTableToFile::write(Table::make({{"state", 3}}), "S.json"));
    EXPECT_EQ(QKTableToFile::read("S.json")->get("state"), Value(3));
    EXPECT_FALSE(fs::exists(env.pathOf("S.json-new")));
}

TEST(QKTableToFile, ThreeCopiesThatCannotBeWrittenAreReportedAndThePreviousFileStays) {
    PersistenceEnv env("file-attempts", true);
    ASSERT_TRUE(QKTableToFile::write(Table::make({{"state", 1}}), "S.json"));
    // A folder in the copy's place: the copy can never be written.
    fs::create_directories(env.pathOf("S.json-new"));
    env.clearLog();
    EXPECT_FALSE(QKTableToFile::write(Table::make({{"state", 2}}), "S.json"));
    EXPECT_TRUE(env.reported("QKTableToFile: Failed to write 'S.json' after 3 attempts"));
    EXPECT_EQ(QKTableToFile::read("S.json")->get("state"), Value(1));
}

TEST(QKTableToFile, ATableJsonCannotHoldIsReportedAndWritesNothing) {
    PersistenceEnv env("file-unencodable", true);
    TablePtr t = Table::make({{"f", Value(Function([](const Values&) { return Values{}; }))}});
    EXPECT_FALSE(QKTableToFile::write(t, "F.json"));
    EXPECT_TRUE(env.reported("QKTableToFile: Failed to write 'F.json'"));
    EXPECT_FALSE(fs::exists(env.pathOf("F.json")));
}

TEST(QKTableToFile, ANameThatLeavesItsDirectoryIsRefusedByTheFileService) {
    PersistenceEnv env("file-escape", true);
    const fs::path outside = env.root() / "escaped.json";
    for (const std::string& name : {std::string("../../escaped.json"), outside.string()}) {
        SCOPED_TRACE(name);
        env.clearLog();
        EXPECT_FALSE(QKTableToFile::write(Table::make({{"v", 1}}), name));
        EXPECT_TRUE(env.reported("QKIO: Failed to open '" + name + "-new' as 'w'"));
        EXPECT_FALSE(fs::exists(outside));
        EXPECT_FALSE(fs::exists(env.root() / "escaped.json-new"));
    }
}

TEST(QKTableToFile, ADefaultFileIsCopiedByteForByte) {
    PersistenceEnv env("file-default", true);
    const std::string bytes = "{ \"seed\" :  [3,2,1] }\n";
    env.put("Seed.json", bytes, BaseDirectory::Caches);
    TablePtr t = QKTableToFile::read("New.json", kDocs, QKTableToFile::TableLocation{"Seed.json", BaseDirectory::Caches});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get("seed").asTable()->length(), 3u);
    EXPECT_EQ(env.contentOf("New.json"), bytes);

    env.put("NotJson.txt", "plain", BaseDirectory::Caches);
    env.clearLog();
    EXPECT_EQ(QKTableToFile::read("Other.json", kDocs, QKTableToFile::TableLocation{"NotJson.txt", BaseDirectory::Caches}), nullptr);
    EXPECT_TRUE(env.reported("QKTableToFile: Default file 'NotJson.txt' is not a JSON file."));
    EXPECT_EQ(env.contentOf("Other.json"), "plain");
}

TEST(QKTableToFile, ReadsTheAppsResourcesByTheirPaths) {
    PersistenceEnv env("file-resources");
    for (const char* name : {"DefaultTagsData/GTMData.json", "DefaultTagsData/AdsUrl.json", "QKBuildSettings.json"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QKTableToFile::read(name, BaseDirectory::Resource));
    }
    auto bytes = QKTableToFile::readContentsOfFile("DefaultTagsData/GTMData.json", BaseDirectory::Resource);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->empty());
    EXPECT_EQ(env.errorCount(), 0) << env.errors();
}

// Stored files come from earlier runs, other versions and damaged disks: generated damage to a real
// table text reads as a table or as nothing, never an exception, on both backends.
TEST(QKTableToFile, DamagedTextsNeverRaiseOnEitherBackend) {
    const std::string good = json::encode(Value(Table::make({{"state", 12}, {"name", "x\"y"},
        {"list", Value(Table::list({1, 2.5, true, Value(Table::make({{"deep", Value(Table::list({}))}}))}))}})));
    std::mt19937 random(4242);
    for (bool simulator : {false, true}) {
        PersistenceEnv env("file-fuzz", simulator);
        QKTableToDB::write(Table::make(), "F.json");
        for (int i = 0; i < 100; ++i) {
            std::string text = good;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const std::size_t at = random() % text.size();
                switch (random() % 3) {
                    case 0: text.resize(at); break;
                    case 1: text[at] = static_cast<char>(random() % 256); break;
                    default: text.insert(at, 1, "{}[],:\"0e-"[random() % 11]); break;
                }
            }
            SCOPED_TRACE("case " + std::to_string(i));
            if (simulator) {
                env.put("F.json", text);
                EXPECT_NO_THROW(QKTableToFile::read("F.json"));
            } else {
                Database db;
                ASSERT_TRUE(db.open((env.documents() / "tables.db").string()));
                EXPECT_TRUE(db.execute("pragma synchronous = off"));
                ASSERT_TRUE(db.execute("update tabletodb set content = ?", {Value(text)}));
                EXPECT_TRUE(db.close());
                EXPECT_NO_THROW(QKTableToDB::read("F.json"));
            }
        }
    }
}

TEST(QKTableToFile, TheModuleAnswersFalseForNothing) {
    PersistenceEnv env("file-module", true);
    Value m = QKTableToFile::makeModule();
    EXPECT_EQ(arg(m["read"].asFunction()({Value("None.json")}), 0), Value(false));
    EXPECT_EQ(arg(m["write"].asFunction()({Value(Table::make({{"x", 1}})), Value("M.json"), Value("TemporaryDirectory")}), 0), Value(true));
    EXPECT_EQ(arg(m["read"].asFunction()({Value("M.json"), Value("TemporaryDirectory")}), 0)["x"], Value(1));
    EXPECT_EQ(arg(m["getFilenameInDiskFor"].asFunction()({Value("M.json")}), 0), Value("M.json"));
    EXPECT_THROW(m["write"].asFunction()({Value(), Value("M.json")}), Error);
    env.clearLog();
    EXPECT_EQ(arg(m["read"].asFunction()({Value("M.json"), Value("NoSuchDirectory")}), 0), Value(false));
    EXPECT_TRUE(env.reported("QKTableToFile: invalid directory"));
}

}  // namespace
}  // namespace qk
