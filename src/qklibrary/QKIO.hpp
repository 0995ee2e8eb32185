#pragma once

// Whole-file input and output by (name, base directory). Paths are formed by the engine's file
// service (qk::Files), so a name from data never leaves its base directory; files are read and
// written as bytes, nothing translated.
//
// Writing is atomic: the bytes go to a temporary file beside the target, which is then renamed over
// it, so a failed write or copy leaves the previous file as it was, never empty or cut short. In
// every other way it is the in-place write of the system: through a symbolic link it writes the
// file the link names, and an existing file keeps its permissions.
//
// Failures are expected, not misuse: nothing here raises for them. Read, write and close failures
// are reported to the error sink (`ScopedErrorReporter`) with the system's messages
// ("QKIO: Failed to read '%s'. Code %d, Reason: %s", ...); a missing file is not reported.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ScopedSeam.hpp"
#include "platform/Value.hpp"
#include "platform/system/Descriptors.hpp"
#include "platform/system/Files.hpp"

namespace qk::QKIO {

// The whole content; nothing when no path can be formed or the file cannot be opened for reading
// (no report), or when reading fails (reported). An empty file gives empty bytes.
[[nodiscard]] std::optional<std::string> readContentsOfFile(std::string_view name, BaseDirectory base);
[[nodiscard]] std::optional<std::string> readContentsOfFile(const Files& files, std::string_view name,
                                                            BaseDirectory base);
// The same read, saying why there is no content: `notFound` when nothing is under the name (no such
// file or folder on the way, or a name that would leave its directory), otherwise the system's
// error number in `code` for a file that is there but could not be opened or read.
[[nodiscard]] FileResult<std::string> readContentsResult(const Files& files, std::string_view name, BaseDirectory base);
[[nodiscard]] FileResult<std::string> readContentsResult(std::string_view name, BaseDirectory base);

// Creates the file or replaces its whole content. True when the new content is in place; false
// when the file could not be opened for writing, or writing or closing failed (reported; the
// previous content stays).
[[nodiscard]] bool writeContentsToFile(std::string_view name, BaseDirectory base, std::string_view bytes);
[[nodiscard]] bool writeContentsToFile(const Files& files, std::string_view name, BaseDirectory base,
                                       std::string_view bytes);

// The write of a staging copy that is checked and then renamed over the file it stands for (the
// table store's "-new" copy): the file is opened under an exclusive advisory lock, waiting while
// another process holds it, and written in place and synced to the disk. Answers the held lock,
// which the caller keeps while it checks and renames the copy; nothing when the file could not be
// opened or written (reported as writeContentsToFile reports; a copy cut short is removed).
[[nodiscard]] std::optional<LockedFile> writeContentsToLockedFile(std::string_view name, BaseDirectory base,
                                                                  std::string_view bytes);

// True when the file (not a folder) can be opened for reading. Nothing on disk changes.
bool doesFileExist(std::string_view name, BaseDirectory base);
bool doesFileExist(const Files& files, std::string_view name, BaseDirectory base);

enum class [[nodiscard]] CopyResult{
    SourceMissing,  // nil: the source does not exist; nothing is made
    TargetExists,   // 1: the target exists and overwrite is not set; nothing is copied
    Failed,         // false: reading or writing failed; the target is as it was
    Copied,         // 2: the target holds the source's bytes
};
// The system's answers: nil, 1, false, 2.
Value toValue(CopyResult result);

// Copies a whole file. Copying a file onto itself leaves it alone and answers Copied. Failures print
// "read error!", "writeFileName open error!" or "write error!".
CopyResult copyFile(std::string_view sourceName, BaseDirectory sourceBase, std::string_view targetName,
                    BaseDirectory targetBase, bool overwrite);
CopyResult copyFile(const Files& files, std::string_view sourceName, BaseDirectory sourceBase,
                    std::string_view targetName, BaseDirectory targetBase, bool overwrite);

// Where reports go: the error sink (`sendErrorMessage` of the error reporting, which installs itself
// here for its run). Without one, reports are logged as errors with their stack trace. The guard
// installs a reporter for its life (an empty one stands for the default) and puts back the one
// before it.
using ErrorReporter = std::function<void(const std::string& message, const std::string& stackTrace)>;
class ScopedErrorReporter : public ScopedSeam<ErrorReporter> {
public:
    explicit ScopedErrorReporter(ErrorReporter reporter);
};

}  // namespace qk::QKIO
