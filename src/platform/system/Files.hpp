#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qk {

// The base directories of the system's file service. The resource directory is read-only; the
// other three are sandboxes under the data directory, made on first use.
enum class BaseDirectory { Resource, Documents, Temporary, Caches };

// "ResourceDirectory", "DocumentsDirectory", "TemporaryDirectory", "CachesDirectory".
std::string_view baseDirectoryName(BaseDirectory base);

// The outcome of a file operation. A failure carries a message naming the file and the reason, the
// system's error number (`code`, -1 when there is none) and its text (`reason`, "Unk" when there is
// none). `notFound` tells a missing file apart from other failures.
struct [[nodiscard]] FileStatus {
    bool ok = true;
    bool notFound = false;
    int code = 0;
    std::string reason;
    std::string message;

    explicit operator bool() const { return ok; }
};

template <class T>
struct [[nodiscard]] FileResult : FileStatus {
    T value{};

    const T& operator*() const { return value; }
    const T* operator->() const { return &value; }
};

struct FilesOptions {
    // Read-only resources; empty means the build's resources folder (QK_RESOURCE_DIR).
    std::string resourceDir;
    // Root of the documents, temporary and caches folders; empty means $QK_DATA_DIR when set, else
    // $XDG_DATA_HOME/<appName>, else ~/.local/share/<appName>.
    std::string dataDir;
    std::string appName = "freecell";
};

// Files by (name, base directory). Names come from data, so a name that would leave its base
// directory (an absolute path, or ".." climbing above it) is refused with a failure, whatever the
// base. Nothing here throws: failures answer a result and are logged, except that a missing file is
// not logged (asking for a file that may not be there is ordinary).
//
// Making one clears the temporary files that killed writes of processes no longer running left in
// the data folder (see removeStaleTemporaryFiles); it makes no folder.
class Files {
public:
    explicit Files(FilesOptions options = {});

    const std::filesystem::path& resourceDirectory() const { return resourceDir_; }
    const std::filesystem::path& dataDirectory() const { return dataDir_; }
    // The folder of a base directory; a sandbox folder is made when missing (a failure is logged).
    std::filesystem::path directory(BaseDirectory base) const;

    // The full path of a name in a base directory (the file need not exist). "" is the directory
    // itself.
    FileResult<std::filesystem::path> path(std::string_view name, BaseDirectory base) const;

    bool exists(std::string_view name, BaseDirectory base) const;
    bool isDirectory(std::string_view name, BaseDirectory base) const;

    // The whole content as bytes (nothing translated).
    FileResult<std::string> read(std::string_view name, BaseDirectory base) const;
    // The lines without their "\n" or "\r\n"; a last line without an end counts, an empty file has
    // no lines.
    FileResult<std::vector<std::string>> readLines(std::string_view name, BaseDirectory base) const;

    // Replaces the whole file atomically: the bytes go to a temporary file beside it, which is then
    // renamed over it. On any failure the previous file stays as it was and the temporary file is
    // removed. As an in-place write would, it writes through a symbolic link to the file it names
    // and keeps an existing file's permissions. Refused in the resource directory, and for a name
    // that is the base directory itself ("", ".", "a/..").
    FileStatus write(std::string_view name, BaseDirectory base, std::string_view bytes) const;
    // Adds bytes at the end, creating the file when missing.
    FileStatus append(std::string_view name, BaseDirectory base, std::string_view bytes) const;
    // Renames within one base directory, replacing an existing target file.
    FileStatus rename(std::string_view from, std::string_view to, BaseDirectory base) const;
    // Removes a file or an empty folder.
    FileStatus remove(std::string_view name, BaseDirectory base) const;
    // Makes a folder (and its parents); an existing folder is success.
    FileStatus makeDirectory(std::string_view name, BaseDirectory base) const;
    // Names of the entries of a folder, sorted.
    FileResult<std::vector<std::string>> list(std::string_view name, BaseDirectory base) const;

private:
    FileResult<std::filesystem::path> writablePath(std::string_view name, BaseDirectory base,
                                                   std::string_view operation) const;

    std::filesystem::path resourceDir_;
    std::filesystem::path dataDir_;
};

}  // namespace qk
