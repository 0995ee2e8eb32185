/*
 * Checks crash reporting from the text of a stack trace up to the alert a developer sees. The
 * first two tests feed strings to the parser and need no engine; the others send errors through
 * the runtime and watch what arrives at a plug-in table that stands in for the real reporter. That
 * table has to be registered before init() is called, because init() already sends it the starting
 * error count.
 */
#include "qklibrary/QKCrashlytics.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKSafeCall.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

// The head is everything before the "stack traceback:" line, with its line break kept, and each
// line after it becomes a frame.
TEST(CrashReporterTrace, CutsATraceIntoHeadAndFrames) {
    const std::string trace =
        "game.x:5: attempt to index a nil value\n"
        "stack traceback:\n"
        "\t[C]: ?\n"
        "\tgame.x:12: in function <game.x:10>\n"
        "\tgame.x:30: in main chunk\n";
    QKCrashlytics::ParsedTrace parsed = QKCrashlytics::parseStackTrace(trace);
    EXPECT_EQ(parsed.head, "game.x:5: attempt to index a nil value\n");
    struct Expected {
        const char* file;
        double line;
        const char* location;
    };
    // "[C]: ?" carries no line number and so gets 0. For the others the leading "in" and the angle
    // brackets are removed, so "in function <game.x:10>" becomes "function game.x:10".
    const Expected expected[] = {{"[C]", 0, "?"}, {"game.x", 12, "function game.x:10"}, {"game.x", 30, "main chunk"}};
    ASSERT_EQ(parsed.frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parsed.frames[i].file, expected[i].file) << i;
        EXPECT_EQ(parsed.frames[i].line, expected[i].line) << i;
        EXPECT_EQ(parsed.frames[i].location, expected[i].location) << i;
    }
    // Tables decoded from JSON count from 1, so json[2] is the frame at frames[1].
    Value json = *json::decode(parsed.framesJson());
    EXPECT_EQ(json[2]["location"], Value("function game.x:10"));
    EXPECT_EQ(json[2]["line"], Value(12));
}

TEST(CrashReporterTrace, WithoutATracebackLineEveryLineIsAFrame) {
    // The first character of each line is dropped as if it were the tab of a real trace, which
    // turns "xboom" into "boom". The blank line yields no frame.
    QKCrashlytics::ParsedTrace parsed = QKCrashlytics::parseStackTrace("xboom: here\n\n\tmain.x: in function\n");
    EXPECT_TRUE(parsed.head.empty());
    ASSERT_EQ(parsed.frames.size(), 2u);
    EXPECT_EQ(parsed.frames[0].file, "boom");
    EXPECT_EQ(parsed.frames[0].location, "here");
    EXPECT_EQ(parsed.frames[1].file, "main.x");
    EXPECT_EQ(parsed.frames[1].line, 0);
    EXPECT_EQ(parsed.frames[1].location, "function");
    // Once its first character is gone this line has neither a file nor a location, and both fall
    // back to their placeholder texts.
    QKCrashlytics::ParsedTrace empty = QKCrashlytics::parseStackTrace("x: in \n");
    ASSERT_EQ(empty.frames.size(), 1u);
    EXPECT_EQ(empty.frames[0].file, "Unknown file");
    EXPECT_EQ(empty.frames[0].location, "Unknown location");
    // On iOS the developer's paths are shortened.
    auto ios = QKCrashlytics::parseStackTrace("\t/Users/dev/Work/Vantor/src/Vantor/game.x:3: in main chunk", true);
    // The folders ahead of the project are cut away and the project's own folder comes out in
    // lower case, so the result is not simply the tail of the input.
    EXPECT_EQ(ios.frames[0].file, "vantor/game.x");
}

class CrashReporterTest : public EngineTest {
protected:
    Plugins& plugins = engine.plugins();
    Recorder recorder;

    // All operations write to one recorder, which therefore keeps their order across different
    // operations, and each gives the same answer.
    void registerFake() {
        auto fake = Table::make();
        for (const char* op : {"log", "setString", "setBool", "setFloat", "setInt", "setUserIdentifier", "setUserName",
                               "setUserEmail", "logQuillException", "crash"})
            fake->set(op, Value(recorder.make(op, values("answered"))));
        plugins.add(QKCrashlytics::kPluginName, Value(fake));
    }
};

TEST_F(CrashReporterTest, WithoutThePlugInEveryOperationIsANoOp) {
    ScopedLogCapture log;
    EXPECT_FALSE(QKCrashlytics::hasPlugin());
    EXPECT_TRUE(QKCrashlytics::setString("k", "v").empty());
    EXPECT_TRUE(QKCrashlytics::crash().empty());
    QKCrashlytics::logQuillException(Value("m"), Value("t"));
    EXPECT_TRUE(log.lines().empty()) << "nothing is said about a missing crash reporter";
}

TEST_F(CrashReporterTest, CountsAndReportsEveryUnhandledErrorAndShowsItInDebugBuilds) {
    registerFake();
    // Debug mode is what brings up the alerts checked at the end.
    kernel::ScopedDebug debug(true);
    Native& native = engine.native();
    QKCrashlytics::init();
    EXPECT_TRUE(QKCrashlytics::hasPlugin());
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"setInt"}));
    EXPECT_EQ(recorder.args[0], values(QKCrashlytics::kErrorCountKey, 0));
    // Drops the initial count of 0, so the counts collected below start with the first error.
    recorder.clear();

    // A failure caught by a safe call reaches the same handler, marked with the "(safecall)"
    // prefix and shown as recoverable; the two dispatched directly are shown as serious.
    QKSafeCall::safeCall([]() -> Values { throw Error("from a safe call"); });
    const bool handled =
        runtime.dispatchUnhandledError("from the platform", "stack traceback:\n\tgame.x:1: in main chunk");
    runtime.dispatchUnhandledError("third", "");
    EXPECT_TRUE(handled) << "the failure counts as handled";
    EXPECT_EQ(QKCrashlytics::errorCount(), 3);

    std::vector<Value> counts;
    std::vector<std::string> messages;
    // calls and args run in parallel: args[i] holds the arguments of calls[i].
    for (std::size_t i = 0; i < recorder.calls.size(); ++i) {
        if (recorder.calls[i] == "setInt") counts.push_back(recorder.args[i][1]);
        if (recorder.calls[i] == "logQuillException") messages.push_back(recorder.args[i][0].asString());
    }
    EXPECT_EQ(counts, (std::vector<Value>{Value(1), Value(2), Value(3)}));
    EXPECT_EQ(messages, (std::vector<std::string>{"(safecall) from a safe call", "from the platform", "third"}));

    auto alerts = native.alerts().openAlerts();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[0]->title(), "Recoverable error");
    EXPECT_EQ(alerts[1]->title(), "Serious error");
    EXPECT_EQ(alerts[1]->buttons(), (std::vector<std::string>{"Ok!"}));
}

TEST_F(CrashReporterTest, AFailureWhileReportingIsPrintedAndStillHandled) {
    auto fake = Table::make();
    // The only operation in this table throws, so counting also has to cope with a plug-in that
    // lacks setInt.
    fake->set("logQuillException", Value(Function([](const Values&) -> Values { throw Error("plug-in refused"); })));
    plugins.add(QKCrashlytics::kPluginName, Value(fake));
    kernel::ScopedDebug debug(false);
    QKCrashlytics::init();
    // Capturing starts after init(), so the line found comes from the dispatch.
    ScopedLogCapture log;
    EXPECT_TRUE(runtime.dispatchUnhandledError("original", "trace"));
    EXPECT_TRUE(log.contains("QKCrashlytics - Error Handling Error: plug-in refused"));
}

}  // namespace
}  // namespace qk
