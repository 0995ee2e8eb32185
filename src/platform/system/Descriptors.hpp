#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qk {

// Whole reads and writes on an open file descriptor, retried across interruptions. Each answers 0,
// or the errno of the failure, so callers can report the system's own reason.
[[nodiscard]] int writeAllToDescriptor(int fd, std::string_view bytes);
[[nodiscard]] int readAllFromDescriptor(int fd, std::string& out);

// Replaces the whole content of the file at `path` as an in-place write would, but atomically: the
// bytes go to a temporary file of a short name in the same folder, which is then renamed over the
// file, so a reader sees the old content or the new, never a part, and a failure leaves the old
// file as it was (and no temporary file). Like an in-place write it writes through a symbolic link
// to the file the link names, keeps an existing file's permissions, and makes a new file with the
// permissions 0666 less the process's umask.
struct [[nodiscard]] AtomicWrite {
    // Where it failed: opening (making the temporary file, or following links), writing (the bytes,
    // or the rename that puts them in place) or closing.
    enum class Stage { None, Open, Write, Close } stage = Stage::None;
    int code = 0;  // the errno of the failure
    explicit operator bool() const { return stage == Stage::None; }
};
AtomicWrite writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Whether `name` is the name of a temporary file of writeFileAtomically, ".qk-<pid>-<n>.tmp", and
// the pid in it; 0 when it is not.
long temporaryFileOwner(std::string_view name);

// Removes the temporary files of writeFileAtomically that processes which no longer run left behind
// when they were killed mid-write, in `folder` and the folders below it (links are not followed).
// Only regular files of exactly that name are removed, and only when no process with their pid
// runs: a file of this process, or of any live one, may be a write under way. Answers how many it
// removed; folders it cannot read are passed over.
int removeStaleTemporaryFiles(const std::filesystem::path& folder);

// Syncs the folder that holds `path` to the disk, so that a rename or a new name in it survives a
// crash of the system. Answers 0, or the errno of the failure.
[[nodiscard]] int syncFolderOf(const std::filesystem::path& path);

// A file written in place under an exclusive advisory lock (flock), for a staging copy that is
// checked and then renamed over the file it stands for: writers of the copy that lock it take
// turns, so none writes into another's copy or renames it away. Readers of the renamed file do not
// lock. The lock goes with the object (moving it moves the lock), and with the process.
class LockedFile {
public:
    // Opens the file at `path` (following links; a new file gets 0666 less the umask) and locks it,
    // waiting while another holds it. The lock belongs to the file, not to its name: a holder that
    // renames or removes the file takes the lock with it, so once the lock is had the name is checked
    // to still be the locked file, and opened again when it is not. `error` gets 0 or the errno.
    static LockedFile open(const std::filesystem::path& path, int& error);

    LockedFile() = default;
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile();

    explicit operator bool() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // Replaces the whole content with `bytes` and syncs it to the disk. Answers 0, or the errno.
    [[nodiscard]] int replaceContent(std::string_view bytes);

    // Called when `open` finds the file locked by another and is about to wait for it: tests learn
    // there that a writer waits, without timing it. The guard installs one for its life and puts
    // back the one before it; guards nest.
    class ScopedWaitObserver {
    public:
        explicit ScopedWaitObserver(std::function<void()> observer);
        ~ScopedWaitObserver();
        ScopedWaitObserver(const ScopedWaitObserver&) = delete;
        ScopedWaitObserver& operator=(const ScopedWaitObserver&) = delete;

    private:
        std::function<void()> previous_;
    };

private:
    explicit LockedFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace qk
