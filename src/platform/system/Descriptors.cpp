#include "platform/system/Descriptors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace qk {

int writeAllToDescriptor(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int readAllFromDescriptor(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

namespace {

// The file a write to `path` lands in: the end of the chain of symbolic links it starts, which need
// not exist yet. Answers 0, or ELOOP for a chain that does not end.
int followLinks(std::filesystem::path& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
        if (n < 0) return errno;
        const std::filesystem::path next(std::string(target, static_cast<std::size_t>(n)));
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return ELOOP;
}

}  // namespace

AtomicWrite writeFileAtomically(const std::filesystem::path& requested, std::string_view bytes) {
    std::filesystem::path path = requested;
    if (const int error = followLinks(path)) return {AtomicWrite::Stage::Open, error};
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;

    // A short name of its own, whatever the length of the file's name (the two together could pass
    // the file system's limit on a name); O_EXCL and a retry keep it clear of any file already there.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder = path.parent_path();
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / (".qk-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp");
        // An existing file's permissions are set once the bytes are in; until then only we can read.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return {AtomicWrite::Stage::Open, errno};
    }
    if (fd < 0) return {AtomicWrite::Stage::Open, EEXIST};
    AtomicWrite outcome;
    if (const int error = writeAllToDescriptor(fd, bytes)) outcome = {AtomicWrite::Stage::Write, error};
    if (outcome && exists && ::fchmod(fd, existing.st_mode & 0777) != 0) outcome = {AtomicWrite::Stage::Write, errno};
    if (::close(fd) != 0 && outcome) outcome = {AtomicWrite::Stage::Close, errno};
    if (outcome && ::rename(temp.c_str(), path.c_str()) != 0) outcome = {AtomicWrite::Stage::Write, errno};
    if (!outcome) ::unlink(temp.c_str());
    return outcome;
}

}  // namespace qk
