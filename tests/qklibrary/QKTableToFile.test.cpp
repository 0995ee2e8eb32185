#include "qklibrary/QKTableToFile.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>

#include "PersistenceTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/system/Database.hpp"
#include "platform/system/Descriptors.hpp"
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
    EXPECT_THROW(static_cast<void>(QKTableToFile::write(nullptr, "T.json")), Error);
}

TEST(QKTableToFile, DamagedFilesReadAsNothingWithAReport) {
    PersistenceEnv env("file-damaged", true);
    struct Case {
        const char* label;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", R"({"state": 4, "payload": [1, 2)"}, {"malformed", "not json at all"},
        {"a JSON value that is not a table", "42"},        {"empty", ""},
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

TEST(QKTableToFile, AFileThatIsThereButCannotBeReadIsNotNothing) {
    PersistenceEnv env("file-unreadable", true);
    env.put("Seed.json", R"({"seed": 1})", BaseDirectory::Caches);
    const QKTableToFile::TableLocation seed{"Seed.json", BaseDirectory::Caches};
    // The process's own memory file opens but cannot be read; a folder cannot be read either.
    fs::create_symlink("/proc/self/mem", env.pathOf("Held.json"));
    fs::create_directories(env.pathOf("Folder.json"));
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c : {Case{"Held.json", "Input/output error"}, Case{"Folder.json", "Is a directory"}}) {
        SCOPED_TRACE(c.name);
        env.clearLog();
        QKTableToFile::TableRead held = QKTableToFile::readResult(c.name, kDocs, seed);
        EXPECT_TRUE(held.isUnreadable());
        EXPECT_EQ(held.reason, c.reason);
        EXPECT_EQ(held.table, nullptr);
        EXPECT_TRUE(env.reported(std::string("QKTableToFile: '") + c.name + "' could not be read: " + c.reason))
            << env.errors();
        EXPECT_EQ(QKTableToFile::read(c.name), nullptr);
        Values answer = QKTableToFile::makeModule()["read"].asFunction()({Value(c.name)});
        EXPECT_EQ(arg(answer, 0), Value(false));
        EXPECT_EQ(arg(answer, 1), Value(c.reason));
    }
    EXPECT_TRUE(fs::is_symlink(env.pathOf("Held.json"))) << "the default is not copied over it";
    EXPECT_TRUE(fs::is_directory(env.pathOf("Folder.json")));

    // Nothing under the name is nothing, and the default is copied in.
    env.clearLog();
    QKTableToFile::TableRead fresh = QKTableToFile::readResult("Fresh.json", kDocs, seed);
    ASSERT_TRUE(fresh.isFound());
    EXPECT_EQ(fresh.table->get("seed"), Value(1));
    EXPECT_EQ(env.errorCount(), 0) << env.errors();
}

TEST(QKTableToFile, ADefaultFileIsCopiedByteForByte) {
    PersistenceEnv env("file-default", true);
    const std::string bytes = "{ \"seed\" :  [3,2,1] }\n";
    env.put("Seed.json", bytes, BaseDirectory::Caches);
    TablePtr t =
        QKTableToFile::read("New.json", kDocs, QKTableToFile::TableLocation{"Seed.json", BaseDirectory::Caches});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get("seed").asTable()->length(), 3u);
    EXPECT_EQ(env.contentOf("New.json"), bytes);

    env.put("NotJson.txt", "plain", BaseDirectory::Caches);
    env.clearLog();
    EXPECT_EQ(
        QKTableToFile::read("Other.json", kDocs, QKTableToFile::TableLocation{"NotJson.txt", BaseDirectory::Caches}),
        nullptr);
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
    const std::string good = json::encode(Value(Table::make(
        {{"state", 12},
         {"name", "x\"y"},
         {"list", Value(Table::list({1, 2.5, true, Value(Table::make({{"deep", Value(Table::list({}))}}))}))}})));
    std::mt19937 random(4242);
    for (bool simulator : {false, true}) {
        PersistenceEnv env("file-fuzz", simulator);
        ASSERT_TRUE(QKTableToDB::write(Table::make(), "F.json"));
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

// --- Writers in several processes ---

// A one-way pipe between the test and a child process, one byte a message. A reader learns that the
// other side has ended (nothing more can come) once every copy of the writing end is closed.
class Pipe {
public:
    Pipe() {
        if (::pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        closeReading();
        closeWriting();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool send(char c) const { return ::write(fds_[1], &c, 1) == 1; }
    // The next byte; nothing when the writing end has closed.
    std::optional<char> receive() const {
        char c;
        for (;;) {
            const ssize_t n = ::read(fds_[0], &c, 1);
            if (n == 1) return c;
            if (n < 0 && errno == EINTR) continue;
            return std::nullopt;
        }
    }
    void closeReading() { closeEnd(0); }
    void closeWriting() { closeEnd(1); }

private:
    void closeEnd(int end) {
        if (fds_[end] >= 0) ::close(fds_[end]);
        fds_[end] = -1;
    }
    int fds_[2];
};

// Runs `body` in a child process, whose exit status is its answer; the child never returns into the
// test program.
template <class Body>
pid_t inChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 100;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    return pid;
}

// The exit status of a child, or -1 when it did not exit by itself.
int exitStatusOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

EngineOptions simulatorOver(const fs::path& data) {
    EngineOptions options;
    options.dataDir = data.string();
    options.simulator = true;
    return options;
}

// Another process holds the copy: a writer waits for it, whatever the holder then does with it, and
// then writes its own table in full. The writer says through its pipe when it finds the copy held,
// so the holder is let go only once the writer is waiting.
TEST(QKTableToFile, AWriterWaitsWhileAnotherProcessHoldsTheCopy) {
    struct Case {
        const char* label;
        bool renamesItsCopy;  // else it is killed with its copy half written
    };
    for (const Case& c : {Case{"the holder renames its copy over the table", true},
                          Case{"the holder is killed half-way through its copy", false}}) {
        SCOPED_TRACE(c.label);
        PersistenceEnv env("file-held-copy", true);
        ASSERT_TRUE(QKTableToFile::write(Table::make({{"writer", "first"}}), "T.json"));
        const fs::path file = env.pathOf("T.json"), copy = env.pathOf("T.json-new"), data = env.root() / "data";
        env.stop();

        Pipe holderSays, holderHears;
        const pid_t holder = inChild([&] {
            holderSays.closeReading();
            holderHears.closeWriting();
            int error = 0;
            LockedFile held = LockedFile::open(copy, error);
            const std::string_view content = c.renamesItsCopy ? R"({"writer": "holder"})" : R"({"writer": "ho)";
            if (!held || held.replaceContent(content) != 0) return 3;
            if (!holderSays.send('h') || holderHears.receive() != 'g') return 4;
            if (::rename(copy.c_str(), file.c_str()) != 0) return 5;
            // Lets go of the lock but keeps the file open, to see afterwards that the waiting writer
            // wrote into a copy of its own and not into this one, which is the table by now.
            if (::flock(held.descriptor(), LOCK_UN) != 0 || holderHears.receive() != 'e') return 6;
            std::string after(64, '\0');
            const ssize_t n = ::pread(held.descriptor(), after.data(), after.size(), 0);
            after.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            return after == content ? 0 : 7;
        });
        ASSERT_GT(holder, 0);
        holderSays.closeWriting();
        holderHears.closeReading();
        ASSERT_EQ(holderSays.receive(), std::optional<char>('h')) << "the holder did not take the copy";

        Pipe writerSays;
        const pid_t writer = inChild([&] {
            writerSays.closeReading();
            Engine engine(simulatorOver(data));
            LockedFile::ScopedWaitObserver waits([&] { writerSays.send('w'); });
            const bool written = QKTableToFile::write(Table::make({{"writer", "second"}}), "T.json");
            writerSays.send(written ? 'd' : 'f');
            return 0;
        });
        ASSERT_GT(writer, 0);
        writerSays.closeWriting();
        const std::optional<char> first = writerSays.receive();
        EXPECT_EQ(first, std::optional<char>('w')) << "the writer did not wait for the held copy";
        if (c.renamesItsCopy) {
            holderHears.send('g');
        } else {
            ::kill(holder, SIGKILL);
        }
        if (first == 'w') {
            EXPECT_EQ(writerSays.receive(), std::optional<char>('d')) << "the write failed";
        }
        EXPECT_EQ(exitStatusOf(writer), 0);
        if (c.renamesItsCopy) {
            holderHears.send('e');
            EXPECT_EQ(exitStatusOf(holder), 0) << "the writer wrote into the copy the holder had renamed";
        } else {
            EXPECT_EQ(exitStatusOf(holder), -1);
        }

        env.start(true);
        TablePtr stored = QKTableToFile::read("T.json");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->get("writer"), Value("second"));
        EXPECT_FALSE(fs::exists(copy));
        EXPECT_EQ(env.errorCount(), 0) << env.errors();
    }
}

// The table writer w stores as its n-th: its numbers tie the payload to (w, n), so a file mixing
// two writes is caught.
TablePtr tableOf(int writer, int n) {
    TablePtr payload = Table::make();
    for (int i = 0; i < 50; ++i) payload->append(Value(writer * 100000 + n * 100 + i));
    return Table::make({{"writer", writer}, {"n", n}, {"payload", Value(payload)}});
}

bool isWholeWrite(const TablePtr& t) {
    return t && t->get("writer").isNumber() && t->get("n").isNumber() &&
           deepEqual(Value(t), Value(tableOf(static_cast<int>(t->get("writer").asInteger()),
                                             static_cast<int>(t->get("n").asInteger()))));
}

// Two processes writing one table over and over, let go at the same moment: every write lands, and
// every read between them finds a whole table of one of them.
TEST(QKTableToFile, TwoProcessesWritingOneTableTakeTurns) {
    PersistenceEnv env("file-two-writers", true);
    ASSERT_TRUE(QKTableToFile::write(tableOf(0, 0), "T.json"));
    const fs::path data = env.root() / "data";
    env.stop();
    constexpr int kWrites = 100;
    // Both children wait for the end of the gate, which opens when the test closes its writing end.
    Pipe gate;
    std::vector<pid_t> writers;
    for (int w = 1; w <= 2; ++w) {
        const pid_t pid = inChild([&, w] {
            gate.closeWriting();
            static_cast<void>(gate.receive());
            Engine engine(simulatorOver(data));
            int failed = 0, torn = 0;
            for (int n = 1; n <= kWrites; ++n) {
                failed += !QKTableToFile::write(tableOf(w, n), "T.json");
                torn += !isWholeWrite(QKTableToFile::read("T.json"));
            }
            return (failed > 0 ? 1 : 0) | (torn > 0 ? 2 : 0);
        });
        ASSERT_GT(pid, 0);
        writers.push_back(pid);
    }
    gate.closeWriting();
    for (pid_t pid : writers) {
        const int status = exitStatusOf(pid);
        EXPECT_EQ(status & 1, 0) << "writes failed";
        EXPECT_EQ(status & 2, 0) << "a read found no whole table";
        EXPECT_EQ(status & ~3, 0) << "status " << status;
    }
    env.start(true);
    TablePtr stored = QKTableToFile::read("T.json");
    ASSERT_TRUE(isWholeWrite(stored));
    EXPECT_EQ(stored->get("n"), Value(kWrites)) << "the last write of the one who wrote last";
    EXPECT_FALSE(fs::exists(env.pathOf("T.json-new")));
    EXPECT_EQ(*env.engine().files().list("", kDocs), std::vector<std::string>{"T.json"})
        << "no copy nor temporary file is left";
}

TEST(QKTableToFile, TheModuleAnswersFalseForNothing) {
    PersistenceEnv env("file-module", true);
    Value m = QKTableToFile::makeModule();
    EXPECT_EQ(arg(m["read"].asFunction()({Value("None.json")}), 0), Value(false));
    EXPECT_EQ(
        arg(m["write"].asFunction()({Value(Table::make({{"x", 1}})), Value("M.json"), Value("TemporaryDirectory")}), 0),
        Value(true));
    EXPECT_EQ(arg(m["read"].asFunction()({Value("M.json"), Value("TemporaryDirectory")}), 0)["x"], Value(1));
    EXPECT_EQ(arg(m["getFilenameInDiskFor"].asFunction()({Value("M.json")}), 0), Value("M.json"));
    EXPECT_THROW(m["write"].asFunction()({Value(), Value("M.json")}), Error);
    env.clearLog();
    EXPECT_EQ(arg(m["read"].asFunction()({Value("M.json"), Value("NoSuchDirectory")}), 0), Value(false));
    EXPECT_TRUE(env.reported("QKTableToFile: invalid directory"));
}

}  // namespace
}  // namespace qk
