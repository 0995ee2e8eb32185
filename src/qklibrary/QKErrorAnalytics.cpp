#include "qklibrary/QKErrorAnalytics.hpp"

#include <optional>
#include <string>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKCrashlytics.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk::QKErrorAnalytics {

namespace {

// A report made while a report is being written (the file service logging its own failure, say)
// goes to the log sink only.
thread_local bool writing = false;

std::string entryText(std::string_view message, std::string_view stackTrace) {
    std::string text(message);
    if (!stackTrace.empty()) {
        text += "\n";
        text += stackTrace;
    }
    return text;
}

void appendToFile(Engine& engine, const std::string& text) {
    const Files& files = engine.files();
    auto path = files.path(kLogFileName, BaseDirectory::Caches);
    std::error_code ec;
    if (path && std::filesystem::file_size(*path, ec) > kLogFileLimit && !ec)
        // Not rotated, the log only grows past its limit; the sink must not report about itself.
        static_cast<void>(files.rename(kLogFileName, kPreviousLogFileName, BaseDirectory::Caches));
    std::string stamp;
    try {
        stamp = engine.wallClock().format("%Y-%m-%d %H:%M:%S");
    } catch (const std::exception&) {
        stamp = "?";
    }
    std::string line = "[" + stamp + " +" + std::to_string(static_cast<long long>(engine.loop().now())) + " ms] ";
    line += text;
    if (line.empty() || line.back() != '\n') line += "\n";
    // What the file did not take is in the log sink already, and the file service logged why.
    static_cast<void>(files.append(kLogFileName, BaseDirectory::Caches, line));
}

}  // namespace

void sendErrorMessage(std::string_view message, std::string_view stackTrace) {
    try {
        const std::string text = entryText(message, stackTrace);
        logError(text);
        if (writing || !Engine::exists()) return;
        writing = true;
        appendToFile(Engine::current(), text);
        writing = false;
    } catch (...) {
        // The sink cannot fail: what it could not write is already in the log sink.
        writing = false;
    }
}

void init() { QKCrashlytics::load(); }

namespace {

// The reporter a run installed goes with the run: after it, the whole-file IO logs its failures again.
struct RunState {
    explicit RunState(Loop&) {}
    std::optional<QKIO::ScopedErrorReporter> reporter;
};

}  // namespace

void install() {
    auto s = kernel::perLoop<RunState>(kernel::loop());
    if (s->reporter) return;
    s->reporter.emplace(
        [](const std::string& message, const std::string& stackTrace) { sendErrorMessage(message, stackTrace); });
}

std::optional<std::filesystem::path> logFilePath() {
    if (!Engine::exists()) return std::nullopt;
    auto path = Engine::current().files().path(kLogFileName, BaseDirectory::Caches);
    if (!path) return std::nullopt;
    return path.value;
}

}  // namespace qk::QKErrorAnalytics
