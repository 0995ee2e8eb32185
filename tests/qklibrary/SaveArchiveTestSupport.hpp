#pragma once

// The game's QKSaveArchiveConfig for the archive and cloud-save tests, and a readable picture of a
// folder to show that a refused archive or a failed restore left it as it was.

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSaveArchive.hpp"
#include "qklibrary/QKVersion.hpp"

namespace qk::testing_support {

// The game's QKSaveArchiveConfig for a test: the extra files it names and its information.
class ArchiveConfig {
public:
    explicit ArchiveConfig(std::vector<std::string> extraFiles = {})
        : module_(QKGlobals::libConfigPath() + QKSaveArchive::kConfigModule,
                  Value(Table::make({{"extraFiles", Function::fromValue([extraFiles](const Values&) {
                                          TablePtr list = Table::make();
                                          for (const auto& name : extraFiles) list->append(Value(name));
                                          return Value(list);
                                      })},
                                     {"gameInformation", Function::fromValue([](const Values&) {
                                          return Value(Table::make({{"progress", 7}}));
                                      })}}))) {}

private:
    QKRequire::ScopedModule module_;
};

// Every file under a folder (but the error sink's log files, which every report adds to) by path relative to it, with
// its size and a digest of its bytes (kept short so that a failure prints readably). The app's data version: the
// build's (QKVersionConfig's `version`, which a restore may move forward to) and the stored one, both `version`. Made
// before anything of the run asks QKVersion.
class DataVersion {
public:
    explicit DataVersion(double version)
        : module_(QKGlobals::libConfigPath() + QKVersion::kConfigModule, Value(Table::make({{"version", version}}))) {
        QKVersion::setVersion(version);
    }

private:
    QKRequire::ScopedModule module_;
};

inline std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().rfind("QKErrorLog", 0) == 0) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        out[std::filesystem::relative(entry.path(), folder).string()] =
            std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>()(bytes));
    }
    return out;
}

}  // namespace qk::testing_support
