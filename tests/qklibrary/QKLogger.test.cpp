/*
 * Checks which lines the logger prints and which values it appends to log.txt, calling the
 * functions of its module table by name. The fixture replaces the log sink with one that collects
 * the lines in console. The debug setting goes into the configuration before the module is made,
 * and with it off the level functions do nothing.
 */
#include "qklibrary/QKLogger.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "PersistenceTestSupport.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

using testing_support::PersistenceEnv;

class QKLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink writes into this fixture, so TearDown must put the previous one back before the
        // fixture is destroyed.
        previous_ = setLogSink([this](LogLevel, std::string_view text) { console.emplace_back(text); });
    }
    void TearDown() override { setLogSink(previous_); }

    TablePtr loadModule(bool debug) {
        QKGlobals::setConfigQK(Table::make({{"debug", debug}}));
        return QKLogger::makeModule().asTable();
    }
    static void call(const TablePtr& m, const char* name, Values args) { m->get(name).asFunction()(args); }

    PersistenceEnv env{"logger"};
    std::vector<std::string> console;

private:
    LogSink previous_;
};

TEST_F(QKLoggerTest, LevelsTagTheirLinesAndTheFileKeepsTheValues) {
    const TablePtr m = loadModule(true);
    call(m, "info", {"dealt", 52});
    // A call prints an empty line first and then one line per value, numbered from 1.
    EXPECT_EQ(console, (std::vector<std::string>{"", "INFO:1: dealt", "INFO:2: 52"}));
    struct Case {
        Values args;
        const char* line;
    };
    // The first argument picks the level. When it is no level it is itself logged as INFO, and the
    // arguments after it are dropped.
    for (const Case& c : {Case{{QKGlobals::get("kLoggerDebug"), "d"}, "INFO:1: d"},
                          Case{{QKGlobals::get("kLoggerWarning"), "w"}, "WARNING:1: w"},
                          Case{{QKGlobals::get("kLoggerError"), "e"}, "ERROR:1: e"},
                          Case{{QKGlobals::get("kLoggerCritical"), "c"}, "CRITICAL:1: c"},
                          Case{{"no level", "dropped"}, "INFO:1: no level"}}) {
        SCOPED_TRACE(c.line);
        console.clear();
        call(m, "log", c.args);
        EXPECT_EQ(console, (std::vector<std::string>{"", c.line}));
    }
    // The file was not cleared between cases, so it holds all values in order, without tags or
    // numbers.
    EXPECT_EQ(env.contentOf("log.txt"), "dealt\n52\nd\nw\ne\nc\nno level\n");
}

TEST_F(QKLoggerTest, ATableIsPrintedAndKeptOutOfTheFile) {
    const TablePtr m = loadModule(true);
    // The table takes number 1 and the text number 2; the nil ends the list, so what follows it is
    // not logged.
    call(m, "warning", {Value(Table::make({{"cards", 52}})), "after", Value(), "past the nil"});
    ASSERT_GE(console.size(), 3u);
    EXPECT_EQ(console[1], "WARNING:1: ");
    EXPECT_NE(console[2].find("cards"), std::string::npos);
    EXPECT_EQ(console.back(), "WARNING:2: after");
    EXPECT_EQ(env.contentOf("log.txt"), "after\n");
}

TEST_F(QKLoggerTest, OutsideDebugBuildsNothingIsLogged) {
    const TablePtr m = loadModule(false);
    call(m, "error", {"x"});
    call(m, "log", {QKGlobals::get("kLoggerError"), "x"});
    EXPECT_TRUE(console.empty());
    EXPECT_FALSE(std::filesystem::exists(env.pathOf("log.txt")));
    // The routine itself still logs.
    QKGlobals::get("customPrint").asFunction()({"TAG", "y"});
    EXPECT_EQ(env.contentOf("log.txt"), "y\n");
}

TEST_F(QKLoggerTest, AFailedAppendLeavesTheLogAsItWas) {
    const TablePtr m = loadModule(true);
    call(m, "info", {"kept"});
    // A file-size limit at the log's size makes the next append fail (EFBIG) even for root.
    const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit tight = previous;
    // "kept" and its line end are 5 bytes, so not one more byte fits. The signal is ignored
    // because its default action would end the process.
    tight.rlim_cur = 5;
    ::setrlimit(RLIMIT_FSIZE, &tight);
    call(m, "info", {"lost line"});
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::signal(SIGXFSZ, previousHandler);
    // The limit holds for the whole process, so it is lifted before anything else is checked.
    EXPECT_EQ(env.contentOf("log.txt"), "kept\n");
    EXPECT_NE(console.back().find("QKLogger: could not append to log.txt"), std::string::npos);
}

}  // namespace
}  // namespace qk
