#pragma once

// The SQLite backend of the table store: all tables of a directory are rows of the table `tabletodb`
// in the directory's "tables.db" (`file` the logical name, unique; `content` the JSON text). The
// database is opened and closed around every operation. Names are row keys, used unchanged ("/"
// included). Reads never raise: a row that cannot be found or content that is not JSON reads as
// nothing, reported; a failed write is reported and the previously stored row stays.
//
// A database that another connection holds past the busy time-out, or that fails with an I/O
// error, is tried again, kReadAttempts times in all (each try waits the busy time-out); if it still
// cannot be read the read says so, which is not the same as nothing stored. A database that SQLite
// reports as damaged is moved aside, kept as "tables.db.damaged-<n>" (QKTableToDiskCommon), and a
// new one takes the writes: when it is found on opening, at once; when a look-up finds it, the read
// answers nothing and the next write moves it. A write that SQLite refuses as an SQL error (its
// table lost a column), or whose row does not read back (damage SQLite does not see), counts as
// damage too.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKTableToDiskCommon.hpp"

namespace qk::QKTableToDB {

inline constexpr const char* kModuleName = "QKTableToDB";
inline constexpr const char* kDatabaseFileName = "tables.db";
inline constexpr const char* kTableName = "tabletodb";
inline constexpr const char* kClassName = "TableToDB";

using QKTableToDiskCommon::TableLocation;
using QKTableToDiskCommon::TableRead;

inline constexpr int kReadAttempts = 4;

// `read`: the table, nothing, or could not be read. A default is another logical table of this
// store, copied under the name when it holds a table; it is not consulted when the name could not
// be read.
TableRead readResult(std::string_view name = {}, BaseDirectory directory = BaseDirectory::Documents,
                     const std::optional<TableLocation>& defaultTable = std::nullopt);
// The table, or null (the system's false) for nothing and for could not be read alike.
TablePtr read(std::string_view name = {}, BaseDirectory directory = BaseDirectory::Documents,
              const std::optional<TableLocation>& defaultTable = std::nullopt);

// `write`: true when the row holds the table. Raises "ERROR : QKTableToDB : write - table to write
// is nil!" for no table and "Can't write to ResourceDirectory" for the resource directory.
[[nodiscard]] bool write(const TablePtr& table, std::string_view name = {},
                         BaseDirectory directory = BaseDirectory::Documents);

// `getFilenameInDiskFor`: "tables.db".
std::string getFilenameInDiskFor(std::string_view name);

// The store as a table backend: `readResult`, `write` and `getFilenameInDiskFor` above. It keeps
// nothing between operations, so one serves every run.
const std::shared_ptr<QKTableToDiskCommon::TableBackend>& backend();

// The module table {read, write, getFilenameInDiskFor}, an adapter over the backend; registered
// under libPath .. "QKTableToDB".
// Its `read` answers the table, or false; false and a reason text when the table could not be read.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTableToDB
