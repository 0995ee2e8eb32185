#pragma once

// The error sink: where every subsystem sends its non-fatal failures (a message and, where there is
// one, a stack trace). Each report it accepts goes into the app's log: the log sink (stderr by
// default) and the log file "QKErrorLog.txt" in the caches directory, so that a failed start-up is
// never silent. It never fails and never shows anything; reports are not forwarded to the crash
// reporter.

#include <filesystem>
#include <optional>
#include <string_view>

namespace qk::QKErrorAnalytics {

inline constexpr const char* kLogFileName = "QKErrorLog.txt";
// Where the log file goes once it has grown past kLogFileLimit bytes (the older one is dropped).
inline constexpr const char* kPreviousLogFileName = "QKErrorLog.previous.txt";
inline constexpr std::size_t kLogFileLimit = 1024 * 1024;

void sendErrorMessage(std::string_view message, std::string_view stackTrace = {});

// Loads the crash reporter (QKCrashlytics) and keeps it.
void init();

// Makes the whole-file IO report its failures here for the running engine's run. Needs an engine.
void install();

// The log file of the running engine, when one runs.
std::optional<std::filesystem::path> logFilePath();

}  // namespace qk::QKErrorAnalytics
