#include "qklibrary/QKSettingsFile.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "PersistenceTestSupport.hpp"
#include "platform/system/Database.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKPersistence.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk {
namespace {

namespace fs = std::filesystem;
using testing_support::PersistenceEnv;
using testing_support::storedOnDisk;

constexpr const char* kFile = "QKSettingsFile.json";

TEST(QKSettingsFile, NilFalseAndAValueStayApart) {
    QKRequire::ScopedModule config(
        "QKConfig.QKSettingsConfig",
        Value(Table::make({{"kCurrentTable", 1}, {"kFlag", true}, {"kName", "configured"}})));
    PersistenceEnv env("values");
    struct Case {
        const char* label;
        Value stored;  // nil: the key is never written
        Value callerDefault;
        Value expected;
    };
    const Case cases[] = {
        {"false read with default true stays false", false, true, false},
        {"false over a configured true stays false", false, {}, false},
        {"a value wins over the default", 7, 3, 7},
        {"absent: the caller's default", {}, 3, 3},
        {"absent: the configured entry", {}, {}, "configured"},
        {"absent everywhere: nil", {}, {}, {}},
    };
    const char* keys[] = {"kA", "kFlag", "kB", "kC", "kName", "kNowhere"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        if (!cases[i].stored.isNil()) QKSettingsFile::write(keys[i], cases[i].stored);
        EXPECT_EQ(QKSettingsFile::read(keys[i], cases[i].callerDefault), cases[i].expected);
    }
    // Writing nil removes the key: the configured entry shows again.
    QKSettingsFile::write("kCurrentTable", 4);
    EXPECT_EQ(QKSettingsFile::read("kCurrentTable"), Value(4));
    QKSettingsFile::write("kCurrentTable", Value());
    EXPECT_EQ(QKSettingsFile::read("kCurrentTable"), Value(1));
    EXPECT_FALSE(QKSettingsFile::get()->has("kCurrentTable"));

    // Through a restart, false and the removal stay.
    env.restart();
    EXPECT_EQ(QKSettingsFile::read("kA", true), Value(false));
    EXPECT_EQ(QKSettingsFile::read("kCurrentTable"), Value(1));
    EXPECT_EQ(env.errorCount(), 0) << env.errors();
}

TEST(QKSettingsFile, ADeferredWriteReachesTheDiskOnTheNextFlush) {
    struct Flush {
        const char* label;
        std::function<void(Engine&)> run;
    };
    const Flush flushes[] = {
        {"kQKCommitDataToDisk",
         [](Engine&) { QKNotification::shared()->notify(Value(QKSettingsFile::kCommitSignal)); }},
        {"suspend", [](Engine& e) { e.runtime().dispatchSystemEvent("applicationSuspend"); }},
        {"exit", [](Engine& e) { e.runtime().dispatchSystemEvent("applicationExit"); }},
        {"a later immediate write", [](Engine&) { QKSettingsFile::write("other", 1); }},
    };
    for (bool simulator : {false, true}) {
        for (const Flush& flush : flushes) {
            SCOPED_TRACE(std::string(flush.label) + (simulator ? " (simulator)" : " (device)"));
            PersistenceEnv env("deferred", simulator);
            QKSettingsFile::write("score", 10);
            QKSettingsFile::write("score", 250, true);
            EXPECT_EQ(QKSettingsFile::read("score"), Value(250));
            EXPECT_EQ(env.onDisk(kFile)->get("score"), Value(10)) << "deferred writes stay in memory";
            flush.run(env.engine());
            EXPECT_EQ(env.onDisk(kFile)->get("score"), Value(250));
        }
    }
}

TEST(QKSettingsFile, ATableChangedInPlaceIsSavedWithTheNextSave) {
    PersistenceEnv env("in-place");
    QKSettingsFile::write("record", Value(Table::make({{"wins", 1}})));
    QKSettingsFile::read("record").asTable()->set("wins", 2);
    QKSettingsFile::get()->set("direct", true);
    // The commit signal saves although nothing was written since the last save.
    QKNotification::shared()->notify(Value(QKSettingsFile::kCommitSignal));
    EXPECT_EQ(env.onDisk(kFile)->get("record")["wins"], Value(2));
    EXPECT_EQ(env.onDisk(kFile)->get("direct"), Value(true));
}

TEST(QKSettingsFile, AnUnreadableStoreLoadsEmptyAndTheNextSaveReplacesIt) {
    PersistenceEnv env("unreadable", true);
    env.put(kFile, "{\"state\": 3, \"cut");
    EXPECT_EQ(QKSettingsFile::read("state"), Value());
    EXPECT_TRUE(env.reported("QKTableToFile: File 'QKSettingsFile.json' is not a JSON file."));
    QKSettingsFile::write("state", 4);
    EXPECT_EQ(env.onDisk(kFile)->get("state"), Value(4));
}

TEST(QKSettingsFile, TheModuleServesDynamicCallers) {
    PersistenceEnv env("module");
    // As the start-up does with the core modules.
    QKPersistence::defineModules("qklibrary.");
    Value m = QKRequire::require("qklibrary.QKSettingsFile");
    ASSERT_TRUE(m.isTable());
    m["write"].asFunction()({Value("kQKSfxEnabled"), Value(false)});
    EXPECT_EQ(arg(m["read"].asFunction()({Value("kQKSfxEnabled"), Value(true)}), 0), Value(false));
    m["write"].asFunction()({Value("later"), Value(5), Value(true)});
    EXPECT_EQ(env.onDisk(kFile)->get("later"), Value());
    m["save"].asFunction()({});
    EXPECT_EQ(env.onDisk(kFile)->get("later"), Value(5));
    EXPECT_TRUE(deepEqual(arg(m["get"].asFunction()({}), 0), Value(QKSettingsFile::get())));
}

// --- Crashes ---

// The table a child saves as state n: the state and a payload that must match it, so that a store
// mixing two states is caught.
TablePtr payloadFor(long long n) {
    TablePtr list = Table::make();
    for (int i = 0; i < 40; ++i) list->append(Value(static_cast<double>(n * 1000 + i)));
    return list;
}

bool consistent(const TablePtr& table, long long& state) {
    if (!table) return false;
    Value s = table->get("state");
    if (!s.isNumber()) return false;
    state = s.asInteger();
    return deepEqual(table->get("payload"), Value(payloadFor(state)));
}

// The child: a fresh run over the folder that saves states n+1, n+2, ... in a loop until it is
// killed. It writes one byte to the pipe when it has started and one after each save that has
// returned, so the parent knows how far it got without timing it.
[[noreturn]] void saveStatesUntilKilled(const fs::path& data, bool simulator, int progressFd) {
    try {
        EngineOptions options;
        options.dataDir = data.string();
        options.simulator = simulator;
        Engine engine(options);
        long long n = QKSettingsFile::read("state").numberOr(0);
        const char started = 'r', saved = 's';
        if (::write(progressFd, &started, 1) != 1) ::_exit(3);
        for (;;) {
            ++n;
            QKSettingsFile::write("payload", Value(payloadFor(n)), true);
            QKSettingsFile::write("state", Value(n));
            if (::write(progressFd, &saved, 1) != 1) ::_exit(3);
        }
    } catch (...) {
        ::_exit(2);
    }
}

// The next byte of the child's progress; false when the child is gone without a word.
bool nextReport(int fd, char& report) {
    for (;;) {
        const ssize_t n = ::read(fd, &report, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

unsigned crashSeed() {
    if (const char* s = std::getenv("QK_CRASH_SEED")) return static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    return 20261229u;
}

// Each kill comes after the child has reported a seeded number of finished saves (at least one),
// and then a seeded fraction of the time its last save took, so that it lands somewhere inside the
// next save on a fast machine as on a slow or loaded one. Wherever it lands, the store must hold a
// whole state, and at least the last one the child reported saved.
TEST(QKSettingsFile, AKilledWriterAlwaysLeavesAStateItWroteOrTheFirst) {
    const unsigned seed = crashSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with QK_CRASH_SEED=" + std::to_string(seed) + ")");
    std::mt19937 random(seed);
    constexpr int kKillsPerBackend = 100;
    for (bool simulator : {false, true}) {
        SCOPED_TRACE(simulator ? "simulator" : "device");
        const fs::path root = qk::test::processTempDir(std::string("qk-settings-crash-") + (simulator ? "sim" : "dev"));
        fs::remove_all(root);
        const fs::path data = root / "data";
        const fs::path documents = data / "documents";
        {
            EngineOptions options;
            options.dataDir = data.string();
            options.simulator = simulator;
            Engine engine(options);
            QKSettingsFile::write("payload", Value(payloadFor(0)), true);
            QKSettingsFile::write("state", 0);
        }
        long long last = 0;
        for (int kill = 0; kill < kKillsPerBackend; ++kill) {
            SCOPED_TRACE("kill " + std::to_string(kill));
            const int savesBeforeKill = std::uniform_int_distribution<int>(1, 3)(random);
            const double fractionOfASave = std::uniform_real_distribution<double>(0, 1)(random);
            int pipeFds[2];
            ASSERT_EQ(::pipe(pipeFds), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(pipeFds[0]);
                saveStatesUntilKilled(data, simulator, pipeFds[1]);
            }
            ::close(pipeFds[1]);
            char report = 0;
            bool heard = nextReport(pipeFds[0], report) && report == 'r';
            auto lastReport = std::chrono::steady_clock::now();
            std::chrono::steady_clock::duration lastSave{};
            for (int saves = 0; heard && saves < savesBeforeKill; ++saves) {
                heard = nextReport(pipeFds[0], report) && report == 's';
                const auto now = std::chrono::steady_clock::now();
                lastSave = now - lastReport;
                lastReport = now;
            }
            // Only where the kill lands depends on this pause; what the store must hold does not.
            if (heard) std::this_thread::sleep_for(lastSave * fractionOfASave);
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            ::close(pipeFds[0]);
            ASSERT_TRUE(heard) << "the child stopped before its saves, status " << status;
            ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;

            long long state = -1;
            TablePtr stored = storedOnDisk(documents, kFile, simulator);
            ASSERT_TRUE(consistent(stored, state)) << "the store does not read back a whole state";
            ASSERT_GE(state, last + savesBeforeKill) << "a state the child reported saved was lost";
            last = state;
        }
        // The store itself reads the last state back, and the metadata names the backend that holds it.
        {
            EngineOptions options;
            options.dataDir = data.string();
            options.simulator = simulator;
            Engine engine(options);
            EXPECT_EQ(QKSettingsFile::read("state"), Value(last));
            auto metadata = QKTableToDisk::getAllMetadata();
            ASSERT_TRUE(metadata);
            ASSERT_EQ(metadata->size(), 1u);
            EXPECT_EQ((*metadata)[0].usedModulePath, simulator ? "qklibrary.QKTableToFile" : "qklibrary.QKTableToDB");
        }
        fs::remove_all(root);
    }
}

// --- Storage that another connection holds ---

std::string storeFixture(const std::string& name) {
    std::ifstream in(std::string(QK_FIXTURE_DIR) + "/store/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(QKSettingsFile, SettingsLockedByAnotherConnectionAreNeverOverwrittenWithDefaults) {
    PersistenceEnv env("locked");
    env.put("tables.db", storeFixture("tables-settings.db"));
    env.put(QKTableToDisk::kMetadataDatabaseFileName, storeFixture("metadata-settings.db"));
    env.restart();
    // A second instance of the app holds "tables.db" past the busy time-out while this one starts.
    Database other;
    ASSERT_TRUE(other.open((env.documents() / "tables.db").string()));
    ASSERT_TRUE(other.execute("BEGIN EXCLUSIVE"));
    EXPECT_EQ(QKSettingsFile::read("state"), Value()) << "nothing could be read";
    EXPECT_TRUE(env.reported("QKSettingsFile: 'QKSettingsFile.json' could not be read")) << env.errors();
    QKSettingsFile::write("state", 1);
    ASSERT_TRUE(other.execute("COMMIT"));
    ASSERT_TRUE(other.close());

    // Once the other instance lets go, this run's saves still leave the stored settings alone.
    QKSettingsFile::write("state", 2);
    env.engine().runtime().dispatchSystemEvent("applicationSuspend");
    TablePtr stored = env.onDisk(kFile);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->get("state"), Value(7));
    EXPECT_EQ(stored->get("kQKSfxEnabled"), Value(false));

    env.restart();
    EXPECT_EQ(QKSettingsFile::read("state"), Value(7));
    QKSettingsFile::write("state", 3);
    EXPECT_EQ(env.onDisk(kFile)->get("state"), Value(3));
}

TEST(QKSettingsFile, ASettingsFileThatCannotBeReadInTheSimulatorIsNeverOverwritten) {
    PersistenceEnv env("file-unreadable", true);
    // The file is there but every read of it fails (the process's own memory file behind a link).
    fs::create_symlink("/proc/self/mem", env.pathOf(kFile));
    EXPECT_EQ(QKSettingsFile::read("state"), Value()) << "nothing could be read";
    EXPECT_TRUE(env.reported("QKSettingsFile: 'QKSettingsFile.json' could not be read")) << env.errors();
    QKSettingsFile::write("state", 1);
    EXPECT_FALSE(QKSettingsFile::save());
    env.engine().runtime().dispatchSystemEvent("applicationSuspend");
    EXPECT_TRUE(fs::is_symlink(env.pathOf(kFile))) << "no save replaced the file";
    EXPECT_FALSE(fs::exists(env.pathOf(std::string(kFile) + "-new")));
}

}  // namespace
}  // namespace qk
