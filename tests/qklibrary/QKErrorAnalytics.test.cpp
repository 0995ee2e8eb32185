/*
 * Follows an error report to its two destinations, the log sink and a log file in the caches
 * folder. Reports are sent directly, without an engine, with a log file that is already too large,
 * and by way of the file reading and writing code once the sink is installed as its reporter. The
 * last test checks that the installation ends with the engine's run.
 */
#include "qklibrary/QKErrorAnalytics.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKIO.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

// Stream buffer iterators keep white space and line breaks as they are. A file that cannot be
// opened gives an empty string, so a search in the result fails and nothing throws.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Empties the folder of the given name, so a log left by an earlier run cannot satisfy a test.
// Call it before the engine starts, and give each test its own name.
EngineOptions freshOptions(const char* name) {
    auto dir = qk::test::processTempDir("qk-error-sink") / name;
    std::filesystem::remove_all(dir);
    EngineOptions o = testing_support::kernelEngineOptions();
    o.dataDir = dir.string();
    return o;
}

TEST(ErrorSink, KeepsEveryReportInTheLogSinkAndTheLogFile) {
    Engine engine(freshOptions("keeps"));
    ScopedLogCapture log;
    QKErrorAnalytics::sendErrorMessage("first failure", "frame 1\nframe 2");
    QKErrorAnalytics::sendErrorMessage("second failure");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    // Message and stack are joined by a line break; without a stack no break is added, as the
    // second report shows.
    EXPECT_EQ(log.lines()[0].text, "first failure\nframe 1\nframe 2");
    EXPECT_EQ(log.lines()[1].text, "second failure");

    auto path = QKErrorAnalytics::logFilePath();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "QKErrorLog.txt");
    EXPECT_EQ(path->parent_path(), engine.files().directory(BaseDirectory::Caches));
    const std::string file = readAll(*path);
    const auto first = file.find("first failure\nframe 1\nframe 2\n");
    const auto second = file.find("second failure\n");
    ASSERT_NE(first, std::string::npos) << file;
    ASSERT_NE(second, std::string::npos) << file;
    // Reports are appended, so the older one comes first.
    EXPECT_LT(first, second);
}

TEST(ErrorSink, ALogFileThatGrewTooLargeMakesRoomAndNothingFails) {
    Engine engine(freshOptions("rotates"));
    const Files& files = engine.files();
    ASSERT_TRUE(files.write(QKErrorAnalytics::kLogFileName, BaseDirectory::Caches,
                            std::string(QKErrorAnalytics::kLogFileLimit + 10, 'x')));
    QKErrorAnalytics::sendErrorMessage("after the limit");
    const std::string current = *files.read(QKErrorAnalytics::kLogFileName, BaseDirectory::Caches);
    // The old content was far longer than this, so a short file proves that it was moved away and
    // not added to.
    EXPECT_LT(current.size(), 200u);
    EXPECT_NE(current.find("after the limit"), std::string::npos);
    EXPECT_TRUE(files.exists(QKErrorAnalytics::kPreviousLogFileName, BaseDirectory::Caches));
}

TEST(ErrorSink, WithoutAnEngineReportsStillReachTheLogSink) {
    ScopedLogCapture log;
    QKErrorAnalytics::sendErrorMessage("no engine yet");
    EXPECT_TRUE(log.contains("no engine yet"));
    EXPECT_FALSE(QKErrorAnalytics::logFilePath());
}

TEST(ErrorSink, TheWholeFileIOReportsHereOnceInstalled) {
    Engine engine(freshOptions("io"));
    QKErrorAnalytics::install();
    // A folder in place of the file: reading it fails.
    ASSERT_TRUE(engine.files().makeDirectory("folder.json", BaseDirectory::Documents));
    ScopedLogCapture log;
    // A failed read answers with an empty result and does not throw; the report is the one trace
    // of the reason.
    EXPECT_FALSE(QKIO::readContentsOfFile("folder.json", BaseDirectory::Documents));
    EXPECT_TRUE(log.contains("folder.json"));
    EXPECT_NE(readAll(*QKErrorAnalytics::logFilePath()).find("folder.json"), std::string::npos);
}

TEST(ErrorSink, TheWholeFileIOReportsHereOnlyForTheRunThatInstalledIt) {
    std::vector<std::string> before;
    // Stands for a reporter that was in place before the run. It must be set before install, which
    // takes over from it.
    QKIO::ScopedErrorReporter outside(
        [&](const std::string& message, const std::string&) { before.push_back(message); });
    // This object does not belong to the engine, so the same failing write can be tried again
    // after the run has ended.
    const Files files{FilesOptions{"", freshOptions("io-runs").dataDir, "qk"}};
    {
        Engine engine(freshOptions("io-run"));
        QKErrorAnalytics::install();
        // Installing twice must not make the sink its own predecessor, or the outside reporter
        // would not come back at the end.
        QKErrorAnalytics::install();
        EXPECT_FALSE(QKIO::writeContentsToFile(files, "no/such/file", BaseDirectory::Documents, "x"));
        EXPECT_TRUE(before.empty()) << "the run's sink took the report";
        EXPECT_NE(readAll(*QKErrorAnalytics::logFilePath()).find("no/such/file"), std::string::npos);
    }
    EXPECT_FALSE(QKIO::writeContentsToFile(files, "no/such/file", BaseDirectory::Documents, "x"));
    // Exactly one report: the write during the run did not reach this reporter as well.
    ASSERT_EQ(before.size(), 1u) << "the reporter before the run is back once the run has ended";
    EXPECT_NE(before[0].find("no/such/file"), std::string::npos);
}

}  // namespace
}  // namespace qk
