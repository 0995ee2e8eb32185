/*
 * Maps names relative to four base folders onto real paths and does file work there: reading,
 * atomic writing, appending, renaming, removing and listing. Each operation first sends its name
 * through `path`, which refuses names that leave the base folder; the changing ones go through
 * `writablePath`, which also refuses the resource folder. Failures are turned into a status by
 * `failure` and handed up unchanged by `failed`, so an inner message reaches the caller as it was
 * first worded. The two root folders are fixed by the constructor; the folders under the data root
 * are made when first asked for.
 */
#include "platform/system/Files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/Log.hpp"
#include "platform/system/Descriptors.hpp"

namespace fs = std::filesystem;

namespace qk {

namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// A positive `code` is an errno, whose text is appended to the message: EROFS yields "<message>:
// Read-only file system". With any other code, such as the -1 of a refused name, the message
// stands as given. A failure marked `notFound` is not logged, because a missing file is often an
// expected answer.
FileStatus failure(std::string message, int code, bool notFound = false) {
    FileStatus s;
    s.ok = false;
    s.notFound = notFound;
    s.code = code;
    s.reason = code > 0 ? std::string(std::strerror(code)) : std::string("Unk");
    s.message = code > 0 ? std::move(message) + ": " + s.reason : std::move(message);
    if (!notFound) logWarning("Files: " + s.message);
    return s;
}

// Carries a failure over to a result of another value type: only the status part is copied and
// `value` keeps its default. Nothing is logged here, so a failure passed up through several
// methods is logged once.
template <class T>
FileResult<T> failed(const FileStatus& status) {
    FileResult<T> r;
    static_cast<FileStatus&>(r) = status;
    return r;
}

template <class T>
FileResult<T> succeeded(T value) {
    FileResult<T> r;
    r.value = std::move(value);
    return r;
}

// ENOENT becomes `notFound`, which also keeps it out of the log.
FileStatus fromErrno(const std::string& what, int error) { return failure(what, error, error == ENOENT); }

// The first usable setting wins. QK_DATA_DIR is taken as the folder itself, without the
// application name, while the others get it appended: HOME=/home/u gives
// /home/u/.local/share/<appName>. A relative XDG_DATA_HOME is passed over, and variables set to
// nothing count as unset.
fs::path defaultDataDir(const std::string& appName) {
    if (const char* env = std::getenv("QK_DATA_DIR"); env && *env) return fs::path(env);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / appName;
    }
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share" / appName;
    return fs::temp_directory_path() / appName;
}

}  // namespace

std::string_view baseDirectoryName(BaseDirectory base) {
    switch (base) {
        case BaseDirectory::Resource: return "ResourceDirectory";
        case BaseDirectory::Documents: return "DocumentsDirectory";
        case BaseDirectory::Temporary: return "TemporaryDirectory";
        case BaseDirectory::Caches: return "CachesDirectory";
    }
    return "?";
}

Files::Files(FilesOptions options) {
    resourceDir_ = options.resourceDir.empty() ? fs::path(QK_RESOURCE_DIR) : fs::path(options.resourceDir);
    dataDir_ = options.dataDir.empty() ? defaultDataDir(options.appName) : fs::path(options.dataDir);
    // Absolute paths keep both roots in place if the process later changes its working directory.
    resourceDir_ = fs::absolute(resourceDir_).lexically_normal();
    dataDir_ = fs::absolute(dataDir_).lexically_normal();
    // A write killed half-way leaves its temporary file beside its target for good: those of
    // processes that no longer run are cleared once, when a run starts over the data folder.
    std::error_code ec;
    const int removed = fs::is_directory(dataDir_, ec) ? removeStaleTemporaryFiles(dataDir_) : 0;
    if (removed > 0) {
        logInfo("Files: removed " + std::to_string(removed) + " temporary file(s) of writes that did not finish");
    }
}

// Folders under the data root are created on demand, so even a read or an existence check may
// create one. A failed creation is only logged; the path is returned regardless and the operation
// that uses it reports its own error.
fs::path Files::directory(BaseDirectory base) const {
    fs::path dir;
    switch (base) {
        case BaseDirectory::Resource: return resourceDir_;
        case BaseDirectory::Documents: dir = dataDir_ / "documents"; break;
        case BaseDirectory::Temporary: dir = dataDir_ / "tmp"; break;
        case BaseDirectory::Caches: dir = dataDir_ / "caches"; break;
    }
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec)
            logWarning("Files: cannot create " + std::string(baseDirectoryName(base)) + " '" + dir.string() + "' (" +
                       ec.message() + ")");
    }
    return dir;
}

FileResult<fs::path> Files::path(std::string_view name, BaseDirectory base) const {
    // Names come from data: only a relative name that stays inside its base directory is a path.
    const fs::path relative(name);
    // A zero byte would cut the name short once it goes to the system as a C string, and joining a
    // rooted name to the base with `/` would replace the base.
    if (name.find('\0') != std::string_view::npos || relative.has_root_path()) {
        return failed<fs::path>(
            failure("path " + quoted(name) + " leaves " + std::string(baseDirectoryName(base)), -1));
    }
    // Normalising a relative name leaves ".." only at its front: "a/../b" becomes "b" and passes,
    // "a/../../b" becomes "../b" and is refused. Whole components are compared, so a file called
    // "..b" is allowed.
    const fs::path normal = relative.lexically_normal();
    if (!normal.empty() && *normal.begin() == "..") {
        return failed<fs::path>(
            failure("path " + quoted(name) + " leaves " + std::string(baseDirectoryName(base)), -1));
    }
    const fs::path dir = directory(base);
    return succeeded<fs::path>(normal.empty() || normal == "." ? dir : (dir / normal).lexically_normal());
}

// A refused name answers false, like a missing file, but its refusal is logged.
bool Files::exists(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    if (!p) return false;
    std::error_code ec;
    return fs::exists(*p, ec);
}

bool Files::isDirectory(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    if (!p) return false;
    std::error_code ec;
    return fs::is_directory(*p, ec);
}

// A folder can be opened read-only, so naming one fails at the first read, not at the open.
FileResult<std::string> Files::read(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    if (!p) return failed<std::string>(p);
    const int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed<std::string>(fromErrno("cannot open " + quoted(name) + " for reading", errno));
    std::string content;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Kept in a variable because `close` may overwrite errno.
            error = errno;
            break;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error) return failed<std::string>(failure("cannot read " + quoted(name), error));
    return succeeded(std::move(content));
}

// Splits at line feeds and drops one carriage return before each: "a\r\n\nb\n" gives "a", "" and
// "b". A final line feed adds no empty line, and an empty file gives no lines.
FileResult<std::vector<std::string>> Files::readLines(std::string_view name, BaseDirectory base) const {
    auto content = read(name, base);
    if (!content) return failed<std::vector<std::string>>(content);
    std::vector<std::string> lines;
    std::string_view rest = *content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return succeeded(std::move(lines));
}

// The resource folder is refused before the name is looked at; `operation` is the verb put in the
// message.
FileResult<fs::path> Files::writablePath(std::string_view name, BaseDirectory base, std::string_view operation) const {
    if (base == BaseDirectory::Resource) {
        return failed<fs::path>(failure(
            "cannot " + std::string(operation) + " " + quoted(name) + ": ResourceDirectory is read-only", EROFS));
    }
    return path(name, base);
}

FileStatus Files::write(std::string_view name, BaseDirectory base, std::string_view bytes) const {
    auto p = writablePath(name, base, "write");
    if (!p) return p;
    // "", "." or "a/.." name the base folder itself, whose temporary file would sit outside it.
    if (*p == directory(base)) {
        return failure(
            "cannot write " + quoted(name) + ": it names " + std::string(baseDirectoryName(base)) + " itself", EISDIR);
    }
    const AtomicWrite outcome = writeFileAtomically(*p, bytes);
    // Only this stage can report `notFound`, for instance when the parent folder is missing, since
    // parents are not created here.
    if (outcome.stage == AtomicWrite::Stage::Open) {
        return fromErrno("cannot open " + quoted(name) + " for writing", outcome.code);
    }
    if (!outcome) return failure("cannot write " + quoted(name), outcome.code);
    return {};
}

// Unlike `write`, this adds to the file in place, so a failure midway can leave part of the bytes
// there. O_APPEND puts each write at the current end of the file.
FileStatus Files::append(std::string_view name, BaseDirectory base, std::string_view bytes) const {
    auto p = writablePath(name, base, "append to");
    if (!p) return p;
    const int fd = ::open(p->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return fromErrno("cannot open " + quoted(name) + " for appending", errno);
    int error = writeAllToDescriptor(fd, bytes);
    // A close error counts only if the writing succeeded, so the first cause is the one reported.
    if (::close(fd) != 0 && !error) error = errno;
    if (error) return failure("cannot append to " + quoted(name), error);
    return {};
}

FileStatus Files::rename(std::string_view from, std::string_view to, BaseDirectory base) const {
    auto source = writablePath(from, base, "rename");
    if (!source) return source;
    auto target = writablePath(to, base, "rename to");
    if (!target) return target;
    if (::rename(source->c_str(), target->c_str()) != 0) {
        return fromErrno("cannot rename " + quoted(from) + " to " + quoted(to), errno);
    }
    return {};
}

// Removes a file or an empty folder; the base folder itself is refused with EBUSY.
FileStatus Files::remove(std::string_view name, BaseDirectory base) const {
    auto p = writablePath(name, base, "remove");
    if (!p) return p;
    if (*p == directory(base)) return failure("cannot remove " + std::string(baseDirectoryName(base)), EBUSY);
    if (::remove(p->c_str()) != 0) return fromErrno("cannot remove " + quoted(name), errno);
    return {};
}

// Creates missing parents too, and a folder that already exists is a success.
FileStatus Files::makeDirectory(std::string_view name, BaseDirectory base) const {
    auto p = writablePath(name, base, "make folder");
    if (!p) return p;
    std::error_code ec;
    fs::create_directories(*p, ec);
    if (ec) return failure("cannot make folder " + quoted(name), ec.value());
    if (!fs::is_directory(*p, ec)) return failure("cannot make folder " + quoted(name), ENOTDIR);
    return {};
}

// Gives the bare names of the direct entries, files and folders alike, sorted because the system
// returns them in no set order.
FileResult<std::vector<std::string>> Files::list(std::string_view name, BaseDirectory base) const {
    auto p = path(name, base);
    if (!p) return failed<std::vector<std::string>>(p);
    std::error_code ec;
    std::vector<std::string> names;
    fs::directory_iterator it(*p, ec);
    if (ec) {
        const int code = ec.value();
        return failed<std::vector<std::string>>(fromErrno("cannot list " + quoted(name), code));
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    // A failed increment turns the iterator into the end one, which stops the loop just as a
    // complete listing does; only `ec` tells them apart.
    if (ec) return failed<std::vector<std::string>>(failure("cannot list " + quoted(name), ec.value()));
    std::sort(names.begin(), names.end());
    return succeeded(std::move(names));
}

}  // namespace qk
