/*
 * Reads, writes, probes and copies whole files named relative to a base directory, with plain
 * descriptors underneath. The overloads without a `Files` argument use the current engine's; a
 * name is then turned into a path by `pathOf` before the disk is touched. Reads and writes send
 * their failures through `reportFailure` to one process-wide reporter slot, or to the error log
 * while that slot is empty. Copies log plain warnings instead and answer with a `CopyResult`.
 */
#include "qklibrary/QKIO.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/StackTrace.hpp"
#include "platform/system/Descriptors.hpp"
#include "platform/text/Format.hpp"

namespace fs = std::filesystem;

namespace qk::QKIO {

namespace {

// A function-local static, so the slot is built on first use and no initialisation order between
// source files matters. It starts empty; `ScopedErrorReporter` is handed a reference to this same
// object.
ErrorReporter& reporterSlot() {
    static ErrorReporter reporter;
    return reporter;
}

void report(const std::string& message) {
    const std::string trace = currentStackTrace(1);
    if (const ErrorReporter& reporter = reporterSlot()) {
        reporter(message, trace);
    } else {
        logError(message + "\n" + trace);
    }
}

// Only positive codes are errno values that strerror can name; 0 and -1 stand for a failure
// without a system code and give "Unk".
std::string reason(int code) { return code > 0 ? std::string(std::strerror(code)) : std::string("Unk"); }

// The format takes name, code and reason in that order. A name refused by `pathOf` comes in as -1
// and ends as "Code -1, Reason: Unk".
void reportFailure(std::string_view format, std::string_view name, int code) {
    report(formatArgs(format, name, code > 0 ? code : -1, reason(code)));
}

const Files& engineFiles() { return Engine::current().files(); }

// Opens a file for reading; -1 and errno when it cannot be opened or is a folder.
int openForReading(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    // Opening a folder with O_RDONLY succeeds on POSIX systems, so the descriptor has to be asked
    // what it is.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        // Set after the close, which may itself change errno, so that callers reading errno see
        // the folder as the cause.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

// The path of a name, or nothing (Files logs why) when the name would leave its base directory.
std::optional<fs::path> pathOf(const Files& files, std::string_view name, BaseDirectory base) {
    auto path = files.path(name, base);
    if (!path) return std::nullopt;
    return *path;
}

}  // namespace

ScopedErrorReporter::ScopedErrorReporter(ErrorReporter reporter) : ScopedSeam(reporterSlot(), std::move(reporter)) {}

// Keeps the four outcomes apart for script callers: nothing for a missing source, 1 for a target
// left alone, false for a failure, 2 for a copy made.
Value toValue(CopyResult result) {
    switch (result) {
        case CopyResult::SourceMissing: return {};
        case CopyResult::TargetExists: return 1;
        case CopyResult::Failed: return false;
        case CopyResult::Copied: return 2;
    }
    return {};
}

std::optional<std::string> readContentsOfFile(std::string_view name, BaseDirectory base) {
    return readContentsOfFile(engineFiles(), name, base);
}

std::optional<std::string> readContentsOfFile(const Files& files, std::string_view name, BaseDirectory base) {
    // The code and reason are dropped here; a caller that must tell a missing file from an
    // unreadable one needs `readContentsResult`.
    FileResult<std::string> read = readContentsResult(files, name, base);
    if (!read) return std::nullopt;
    return std::move(read.value);
}

FileResult<std::string> readContentsResult(std::string_view name, BaseDirectory base) {
    return readContentsResult(engineFiles(), name, base);
}

FileResult<std::string> readContentsResult(const Files& files, std::string_view name, BaseDirectory base) {
    FileResult<std::string> out;
    // Fills `out` as a failure and moves it to the caller, so each use must be the last thing done
    // with `out`. The explicit move avoids a copy, since `out` is captured by reference and is no
    // local of the lambda.
    const auto failed = [&out, name](int code, bool missing) {
        out.ok = false;
        out.notFound = missing;
        out.code = code > 0 ? code : -1;
        out.reason = reason(code);
        out.message = std::string(name) + ": " + out.reason;
        return std::move(out);
    };
    // A name that would leave its directory can hold nothing (Files logs why).
    const auto path = pathOf(files, name, base);
    if (!path) return failed(-1, true);
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Opening is not reported: asking for a file that may not be there is ordinary.
        const int code = errno;
        // ENOTDIR counts as missing too: if "a" is a plain file, nothing can exist at "a/b". Other
        // codes, such as EACCES, leave `notFound` false.
        return failed(code, code == ENOENT || code == ENOTDIR);
    }
    const int readError = readAllFromDescriptor(fd, out.value);
    if (readError) reportFailure("QKIO: Failed to read '%s'. Code %d, Reason: %s", name, readError);
    // Runs after a failed read as well, so the descriptor is not leaked. A failed close is only
    // reported: the bytes are already in memory and the result stays ok.
    if (::close(fd) != 0) reportFailure("QKIO: Failed to close file '%s' after read. Code %d, Reason: %s", name, errno);
    if (readError) {
        // Drops whatever was read before the error, so a failed result never carries a partial
        // file.
        out.value.clear();
        return failed(readError, false);
    }
    return out;
}

bool writeContentsToFile(std::string_view name, BaseDirectory base, std::string_view bytes) {
    return writeContentsToFile(engineFiles(), name, base, bytes);
}

bool writeContentsToFile(const Files& files, std::string_view name, BaseDirectory base, std::string_view bytes) {
    constexpr std::string_view openFailed = "QKIO: Failed to open '%s' as 'w'. Code %d, Reason: %s";
    // Resources are read-only, so the write is refused with EROFS before a path is even worked
    // out.
    if (base == BaseDirectory::Resource) {
        reportFailure(openFailed, name, EROFS);
        return false;
    }
    const auto path = pathOf(files, name, base);
    if (!path) {
        reportFailure(openFailed, name, -1);
        return false;
    }
    // The base folder itself cannot be opened as a file, as an in-place write would find.
    if (*path == files.directory(base)) {
        reportFailure(openFailed, name, EISDIR);
        return false;
    }
    // The stage tells which step failed and so picks the message; `None` means that no step did.
    const AtomicWrite outcome = writeFileAtomically(*path, bytes);
    switch (outcome.stage) {
        case AtomicWrite::Stage::None: return true;
        case AtomicWrite::Stage::Open: reportFailure(openFailed, name, outcome.code); break;
        case AtomicWrite::Stage::Write:
            reportFailure("QKIO: Failed to write to file '%s'. Code %d, Reason: %s", name, outcome.code);
            break;
        case AtomicWrite::Stage::Close:
            reportFailure("QKIO: Failed to close file '%s' after write. Code %d, Reason: %s", name, outcome.code);
            break;
    }
    return false;
}

// On success the caller receives the file still open and locked, and nothing if any step failed.
std::optional<LockedFile> writeContentsToLockedFile(std::string_view name, BaseDirectory base, std::string_view bytes) {
    constexpr std::string_view openFailed = "QKIO: Failed to open '%s' as 'w'. Code %d, Reason: %s";
    const Files& files = engineFiles();
    if (base == BaseDirectory::Resource) {
        reportFailure(openFailed, name, EROFS);
        return std::nullopt;
    }
    const auto path = pathOf(files, name, base);
    if (!path) {
        reportFailure(openFailed, name, -1);
        return std::nullopt;
    }
    if (*path == files.directory(base)) {
        reportFailure(openFailed, name, EISDIR);
        return std::nullopt;
    }
    int error = 0;
    LockedFile held = LockedFile::open(*path, error);
    if (!held) {
        reportFailure(openFailed, name, error);
        return std::nullopt;
    }
    // A failed write also removes the name, so no half-written file stays behind; content held
    // there earlier is not brought back.
    if (const int writeError = held.replaceContent(bytes)) {
        reportFailure("QKIO: Failed to write to file '%s'. Code %d, Reason: %s", name, writeError);
        // Still under the lock, so the name is this copy and no other writer's.
        ::unlink(path->c_str());
        return std::nullopt;
    }
    return held;
}

bool doesFileExist(std::string_view name, BaseDirectory base) { return doesFileExist(engineFiles(), name, base); }

// Existing here means that it can be opened for reading: a folder, a file without read permission
// and a name outside its base all answer false, without a report.
bool doesFileExist(const Files& files, std::string_view name, BaseDirectory base) {
    const auto path = pathOf(files, name, base);
    if (!path) return false;
    const int fd = openForReading(*path);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

CopyResult copyFile(std::string_view sourceName, BaseDirectory sourceBase, std::string_view targetName,
                    BaseDirectory targetBase, bool overwrite) {
    return copyFile(engineFiles(), sourceName, sourceBase, targetName, targetBase, overwrite);
}

CopyResult copyFile(const Files& files, std::string_view sourceName, BaseDirectory sourceBase,
                    std::string_view targetName, BaseDirectory targetBase, bool overwrite) {
    // The order of checks decides the answer: a missing source wins over an existing target, and
    // with `overwrite` set the target is not probed at all.
    if (!doesFileExist(files, sourceName, sourceBase)) return CopyResult::SourceMissing;
    if (!overwrite && doesFileExist(files, targetName, targetBase)) return CopyResult::TargetExists;
    const auto source = pathOf(files, sourceName, sourceBase);
    // A resource target is treated like a refused name and ends as `Failed`, unless the check
    // above has already answered `TargetExists`.
    const auto target = targetBase == BaseDirectory::Resource ? std::nullopt : pathOf(files, targetName, targetBase);
    if (!source) {
        logWarning("read error!");
        return CopyResult::Failed;
    }
    if (!target) {
        logWarning("writeFileName open error!");
        return CopyResult::Failed;
    }
    // A file copied onto itself already is its copy; truncating the target first would empty both.
    std::error_code ec;
    // Compares the files themselves, not the spelling of their paths, so links to one file match.
    // With `ec` passed, a target that does not exist yet gives false instead of an exception.
    if (fs::equivalent(*source, *target, ec)) return CopyResult::Copied;

    // The whole source is read before the target is touched, so a failed read leaves it as it was.
    const int fd = openForReading(*source);
    std::string content;
    // The open can still fail although the source was found above, for it may have vanished since;
    // errno then becomes the read error.
    int readError = fd < 0 ? errno : readAllFromDescriptor(fd, content);
    // The descriptor is closed whatever the read gave, and a close error counts only when the read
    // had none.
    if (fd >= 0 && ::close(fd) != 0 && !readError) readError = errno;
    if (readError) {
        logWarning("read error!");
        return CopyResult::Failed;
    }
    if (*target == files.directory(targetBase)) {
        logWarning("writeFileName open error!");
        return CopyResult::Failed;
    }
    const AtomicWrite outcome = writeFileAtomically(*target, content);
    if (outcome.stage == AtomicWrite::Stage::Open) {
        logWarning("writeFileName open error!");
        return CopyResult::Failed;
    }
    // Write and close failures share this message; only the open stage has its own.
    if (!outcome) {
        logWarning("write error!");
        return CopyResult::Failed;
    }
    return CopyResult::Copied;
}

}  // namespace qk::QKIO
