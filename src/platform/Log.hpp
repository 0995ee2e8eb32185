#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qk {

enum class LogLevel { Debug, Info, Warning, Error };

// Every message of the platform and the library goes through this one sink. By default it writes a
// line to stderr; tests replace it to capture what was said.
using LogSink = std::function<void(LogLevel, std::string_view)>;

void log(LogLevel level, std::string_view message);
inline void logInfo(std::string_view message) { log(LogLevel::Info, message); }
inline void logWarning(std::string_view message) { log(LogLevel::Warning, message); }
inline void logError(std::string_view message) { log(LogLevel::Error, message); }

// Installs a sink and answers the one it replaced; an empty sink restores the default.
LogSink setLogSink(LogSink sink);

std::string_view logLevelName(LogLevel level);

// Captures every log line while it lives, restoring the previous sink when it goes. For tests.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    LogSink previous_;
};

}  // namespace qk
