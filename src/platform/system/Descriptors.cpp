#include "platform/system/Descriptors.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <system_error>
#include <utility>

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

namespace {

// A run of decimal digits as written by std::to_string: no sign, no leading zero (but "0").
bool decimal(std::string_view digits, long& value) {
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
    if (digits.size() > 1 && digits.front() == '0') return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

long temporaryFileOwner(std::string_view name) {
    constexpr std::string_view prefix = ".qk-", suffix = ".tmp";
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) return 0;
    const std::string_view middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = middle.find('-');
    long pid = 0, count = 0;
    if (dash == std::string_view::npos || !decimal(middle.substr(0, dash), pid) ||
        !decimal(middle.substr(dash + 1), count)) {
        return 0;
    }
    return pid > 0 && pid <= INT_MAX ? pid : 0;
}

int removeStaleTemporaryFiles(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const long pid = temporaryFileOwner(it->path().filename().native());
        if (pid == 0 || pid == ::getpid()) continue;
        std::error_code statError;
        if (!fs::is_regular_file(it->symlink_status(statError)) || statError) continue;
        // Only a pid that names no process at all is dead; EPERM means one runs under another user.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

int syncFolderOf(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

namespace {

std::function<void()>& waitObserver() {
    static std::function<void()> observer;
    return observer;
}

// Takes the exclusive lock of an open file, waiting for it when another holds it.
int lockExclusively(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK && errno != EINTR) return errno;
    if (const auto& observer = waitObserver()) observer();
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

LockedFile LockedFile::open(const std::filesystem::path& path, int& error) {
    // Each new try means the holder before renamed or removed the file: writers get on, so the bound
    // is only there against a folder whose names keep changing under us.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // O_NONBLOCK only keeps a FIFO in the file's place from blocking the open; it is refused below.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = errno;
            return {};
        }
        LockedFile held(fd);
        struct stat locked {};
        if (::fstat(fd, &locked) != 0) {
            error = errno;
            return {};
        }
        if (!S_ISREG(locked.st_mode)) {
            error = S_ISDIR(locked.st_mode) ? EISDIR : EINVAL;
            return {};
        }
        if (const int lockError = lockExclusively(fd)) {
            error = lockError;
            return {};
        }
        struct stat named {};
        if (::stat(path.c_str(), &named) == 0) {
            if (named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
                error = 0;
                return held;
            }
        } else if (errno != ENOENT) {
            error = errno;
            return {};
        }
    }
    error = EAGAIN;
    return {};
}

LockedFile::LockedFile(LockedFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// Closing the last descriptor of the file lets go of the lock.
LockedFile::~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
}

int LockedFile::replaceContent(std::string_view bytes) {
    if (fd_ < 0) return EBADF;
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return errno;
    if (const int error = writeAllToDescriptor(fd_, bytes)) return error;
    return ::fsync(fd_) == 0 ? 0 : errno;
}

LockedFile::ScopedWaitObserver::ScopedWaitObserver(std::function<void()> observer)
    : previous_(std::exchange(waitObserver(), std::move(observer))) {}

LockedFile::ScopedWaitObserver::~ScopedWaitObserver() { waitObserver() = std::move(previous_); }

}  // namespace qk
