#pragma once

// The JSON-file backend of the table store: each logical table is one file named like it, holding
// the table's JSON text and nothing else. Also the reader of the app's read-only JSON resources
// (build settings, string tables, default tag data, emitter and skeleton descriptions), which pass
// the resource directory; names with "/" inside are paths below their directory.
//
// A write goes to a copy named like the table with "-new" appended, is synced to the disk and read
// back, and only then is moved over the file (and the folder synced), so the table stored before
// stays readable until the new one is in place. The copy is held under an exclusive advisory lock
// (flock) from its write to its rename: processes writing one table take turns on it.
// Files go through QKIO, whose file service refuses a name that would leave its directory. Nothing
// here raises for bad data or failed input and output (they are reported to the error sink); writing
// no table raises, as misuse does.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKTableToDiskCommon.hpp"

namespace qk::QKTableToFile {

inline constexpr const char* kModuleName = "QKTableToFile";
inline constexpr const char* kCopySuffix = "-new";
inline constexpr int kWriteAttempts = 3;

using QKTableToDiskCommon::TableLocation;
using QKTableToDiskCommon::TableRead;

// `read`: the table, nothing, or could not be read. Nothing when no file is under the name (not
// reported) or its content is not JSON (reported). A file that is there but cannot be opened or read
// (no permission, an I/O error, a folder in its place) could not be read, which is not nothing:
// reported, and the default is not consulted. With a default that exists, when the name holds
// nothing, the default's bytes are first copied unchanged under the name and the decoded table
// answered.
TableRead readResult(std::string_view name = {}, BaseDirectory directory = BaseDirectory::Documents,
                     const std::optional<TableLocation>& defaultTable = std::nullopt);
// The table, or null (the system's false) for nothing and for could not be read alike.
TablePtr read(std::string_view name = {}, BaseDirectory directory = BaseDirectory::Documents,
              const std::optional<TableLocation>& defaultTable = std::nullopt);

// `write`: true when the table is in place under the name. A table JSON cannot hold, a name that
// leaves its directory, or three copies that do not read back leave the previous file as it was and
// answer false (reported). Raises qk::Error "ERROR : QKTableToFile : write - table to write is nil!"
// for no table.
[[nodiscard]] bool write(const TablePtr& table, std::string_view name = {},
                         BaseDirectory directory = BaseDirectory::Documents);

// `getFilenameInDiskFor`: the name itself.
std::string getFilenameInDiskFor(std::string_view name);

// `readContentsOfFile` of QKIO under the same name.
std::optional<std::string> readContentsOfFile(std::string_view name,
                                              BaseDirectory directory = BaseDirectory::Documents);

// The store as a table backend: `readResult`, `write` and `getFilenameInDiskFor` above. It keeps
// nothing between operations, so one serves every run.
const std::shared_ptr<QKTableToDiskCommon::TableBackend>& backend();

// The module table {read, write, getFilenameInDiskFor, readContentsOfFile}, an adapter over the
// backend: the backend contract of the dynamic interface (directories by their platform names, a
// read answering false for nothing, false and a reason text when the file could not be read, a write
// answering whether it stored the table). Registered under libPath .. "QKTableToFile".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTableToFile
