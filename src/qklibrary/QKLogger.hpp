#pragma once

// A levelled console logger of debug builds that also keeps the logged lines in "log.txt" in the
// documents directory, one value a line. Loading it defines the level globals (`kLoggerInfo` ...,
// `kLoggerDebug` being the same text as `kLoggerInfo`, so debug messages are logged as info) and the
// global `customPrint`. Outside debug builds `info`, `warning`, `error` and `log` do nothing.

#include <string>
#include <string_view>

#include "platform/Value.hpp"

namespace qk::QKLogger {

inline constexpr const char* kModuleName = "QKLogger";
inline constexpr const char* kLogFile = "log.txt";

inline constexpr const char* kLoggerInfo = "LoggerInfo";
inline constexpr const char* kLoggerWarning = "LoggerWarning";
inline constexpr const char* kLoggerError = "LoggerError";
inline constexpr const char* kLoggerCritical = "LoggerCritical";
inline constexpr const char* kLoggerDebug = kLoggerInfo;

// The logging routine: an empty console line, then each value up to the first nil, numbered from 1
// and headed "<tag>:<n>: ". A table is printed with printTable and kept out of the file; any other
// value goes to the console and is appended to "log.txt" as its text and a line end. A failed append
// is reported and leaves the file as it was.
void customPrint(std::string_view tag, const Values& values);

// `log` (level, message, ...): each level under its tag ("INFO", "WARNING", "ERROR", "CRITICAL"); a
// first value that is no level is logged as info by itself, the rest dropped.
void log(const Value& level, const Values& messages);

// The module table {info, warning, error, log}, doing nothing when the kernel's debug flag was off
// as it loaded; registered under libPath .. "QKLogger".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKLogger
