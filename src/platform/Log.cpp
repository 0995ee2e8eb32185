/*
 * Passes each message to one process-wide sink, kept with its mutex in function-local statics so
 * that both exist at first use. `ScopedLogCapture` swaps itself in and out through `setLogSink`,
 * so nested captures must end in reverse order.
 */
#include "platform/Log.hpp"

#include <cstdio>
#include <mutex>

namespace qk {

namespace {

void writeToStderr(LogLevel level, std::string_view message) {
    // A string_view need not end in a null character, so its length is passed along.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(logLevelName(level).size()), logLevelName(level).data(),
                 static_cast<int>(message.size()), message.data());
}

// HTTP answers are delivered on the loop's thread, but worker threads may still log.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink = writeToStderr;
    return sink;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void log(LogLevel level, std::string_view message) {
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex());
        // Copied so that the call happens outside the lock: a sink that itself logs or replaces
        // the sink would otherwise deadlock.
        sink = currentSink();
    }
    sink(level, message);
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = sink ? std::move(sink) : LogSink(writeToStderr);
    return previous;
}

ScopedLogCapture::ScopedLogCapture() {
    // The sink holds `this`, so the object must stay where it is.
    previous_ = setLogSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

ScopedLogCapture::~ScopedLogCapture() { setLogSink(std::move(previous_)); }

bool ScopedLogCapture::contains(std::string_view fragment) const {
    for (const auto& line : lines_) {
        if (line.text.find(fragment) != std::string::npos) return true;
    }
    return false;
}

}  // namespace qk
