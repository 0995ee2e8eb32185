#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qk {

// Whole reads and writes on an open file descriptor, retried across interruptions. Each answers 0,
// or the errno of the failure, so callers can report the system's own reason.
int writeAllToDescriptor(int fd, std::string_view bytes);
int readAllFromDescriptor(int fd, std::string& out);

// Replaces the whole content of the file at `path` as an in-place write would, but atomically: the
// bytes go to a temporary file of a short name in the same folder, which is then renamed over the
// file, so a reader sees the old content or the new, never a part, and a failure leaves the old
// file as it was (and no temporary file). Like an in-place write it writes through a symbolic link
// to the file the link names, keeps an existing file's permissions, and makes a new file with the
// permissions 0666 less the process's umask.
struct AtomicWrite {
    // Where it failed: opening (making the temporary file, or following links), writing (the bytes,
    // or the rename that puts them in place) or closing.
    enum class Stage { None, Open, Write, Close } stage = Stage::None;
    int code = 0;  // the errno of the failure
    explicit operator bool() const { return stage == Stage::None; }
};
AtomicWrite writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qk
