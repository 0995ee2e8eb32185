#pragma once

// The SQLite backend of the table store: all tables of a directory are rows of the table `tabletodb`
// in the directory's "tables.db" (`file` the logical name, unique; `content` the JSON text). The
// database is opened and closed around every operation. Names are row keys, used unchanged ("/"
// included). Reads never raise: a database that cannot be opened, a row that cannot be found or
// content that is not JSON read as nothing, the last two reported; a failed write is reported and
// the previously stored row stays.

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

// `read`: the table, or null (the system's false). A default is another logical table of this
// store, copied under the name when it holds a table.
TablePtr read(std::string_view name = {}, BaseDirectory directory = BaseDirectory::Documents,
              const std::optional<TableLocation>& defaultTable = std::nullopt);

// `write`: true when the row holds the table. Raises "ERROR : QKTableToDB : write - table to write
// is nil!" for no table and "Can't write to ResourceDirectory" for the resource directory.
bool write(const TablePtr& table, std::string_view name = {}, BaseDirectory directory = BaseDirectory::Documents);

// `getFilenameInDiskFor`: "tables.db".
std::string getFilenameInDiskFor(std::string_view name);

// The module table {read, write, getFilenameInDiskFor}; registered under libPath .. "QKTableToDB".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTableToDB
