#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace qk::test {

// A folder under the system's temporary directory that belongs to this test process alone: ctest runs
// test processes side by side, and two of them must never clear each other's files.
inline std::filesystem::path processTempDir(std::string_view name) {
    return std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
}

}  // namespace qk::test
