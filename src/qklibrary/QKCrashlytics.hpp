#pragma once

// The crash reporter over the crash-reporting plug-in "plugin.crashlytics". The plug-in is loaded
// once per run; where it is missing (always on this desktop) every operation is a no-op substitute.
// Once `init` has run, every failure that reaches the global "unhandledError" event is counted under
// "Quill Errors This Session", reported with its stack trace parsed into frames and, in debug
// builds, shown as an error popup; the listener answers true, so the failure counts as handled.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKCrashlytics {

inline constexpr const char* kPluginName = "plugin.crashlytics";
inline constexpr const char* kErrorCountKey = "Quill Errors This Session";

// One line of a stack trace, as the plug-in receives it.
struct Frame {
    std::string file;      // "Unknown file" when none can be read
    double line = 0;       // 0 when none can be read
    std::string location;  // "Unknown location" when none can be read
};

struct ParsedTrace {
    // The lines before "stack traceback:", each followed by a line break; empty without that line.
    std::string head;
    std::vector<Frame> frames;
    // The frames as a JSON array of {file, line, location}.
    std::string framesJson() const;
};

// Cuts a trace into head and frames. With `ios`, paths from "/Users/" up to the last "/Vantor/" (not
// crossing a "<") become "vantor/".
ParsedTrace parseStackTrace(std::string_view trace, bool ios = false);

// Loads the plug-in or its substitute for this run (done on first use otherwise).
void load();
// Whether the real plug-in answered (false for the substitute).
bool hasPlugin();

// Each passes its arguments to the plug-in operation of the same name and answers its result.
Values call(std::string_view operation, const Values& args);
Values log(std::string_view text);
Values setString(std::string_view key, std::string_view value);
Values setBool(std::string_view key, bool value);
Values setFloat(std::string_view key, double value);
Values setInt(std::string_view key, long long value);
Values setUserIdentifier(std::string_view id);
Values setUserName(std::string_view name);
Values setUserEmail(std::string_view address);
Values crash();

// Reports a failure: logs the whole trace, then hands the plug-in the message and the frames' JSON
// (the head is not sent). A missing message becomes "No message given to
// QKCrashlytics.logQuillException."; a missing trace the current one, headed by "No traceback given
// to QKCrashlytics.logQuillException.".
void logQuillException(const Value& message, const Value& stackTrace);

// Starts counting and reporting unhandled errors; meant to run once per run (later calls only reset
// the count).
void init();
// Failures reported since `init`.
long long errorCount();

}  // namespace qk::QKCrashlytics
