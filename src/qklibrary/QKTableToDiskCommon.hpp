#pragma once

// What the table store's backends and its metadata database share: the default name and directory
// of a logical table, the directory names that travel in dynamic calls, what a read found, and
// opening and closing the database of a persistent class in a directory (one connection per
// operation, never kept open).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Value.hpp"
#include "platform/system/Database.hpp"
#include "platform/system/Files.hpp"

namespace qk {
class PersistentClass;
}

namespace qk::QKTableToDiskCommon {

inline constexpr const char* kModuleName = "QKTableToDiskCommon";
inline constexpr const char* kDefaultName = "data.txt";

// A logical table: a name in a base directory. Also the form of a read's `default`.
struct TableLocation {
    std::string name;
    BaseDirectory directory = BaseDirectory::Documents;
};

// What a read of a stored table found: the table, nothing stored under the name, or storage that
// could not be read for now (another connection held it past the busy time-out, an I/O error). A
// table that could not be read is not an absent one: a caller must not replace it with defaults.
// Damaged or undecodable data is absent, reported where it was found.
struct [[nodiscard]] TableRead {
    enum class Status { Found, Absent, Unreadable };
    Status status = Status::Absent;
    TablePtr table;      // the table, when found
    std::string reason;  // why it could not be read

    static TableRead found(TablePtr table) { return {Status::Found, std::move(table), {}}; }
    static TableRead absent() { return {}; }
    static TableRead unreadable(std::string reason) { return {Status::Unreadable, nullptr, std::move(reason)}; }
    bool isFound() const { return status == Status::Found; }
    bool isUnreadable() const { return status == Status::Unreadable; }
};

// A backend of the table store as C++ reaches it: the contract the SQLite store (QKTableToDB) and the
// JSON-file store (QKTableToFile) share, and that the facade (QKTableToDisk) calls. Names and
// directories have been through getDefaultParams. Reads never raise for missing, unreadable or
// undecodable data. Each backend's dynamic module table is an adapter over it; a backend module that
// the configuration names and the library does not link is reached through an adapter the other way
// round (QKTableToDisk).
class TableBackend {
public:
    virtual ~TableBackend() = default;
    // `read`: the table, nothing, or could not be read. With a default (another table to start from
    // when the name holds nothing), what the backend's own rule copies in.
    virtual TableRead read(const std::string& name, BaseDirectory directory,
                           const std::optional<TableLocation>& defaultTable) = 0;
    // `write`: true when the table is in place under the name; a failure is reported by the backend.
    // No table raises.
    [[nodiscard]] virtual bool write(const TablePtr& table, const std::string& name, BaseDirectory directory) = 0;
    // `getFilenameInDiskFor`: the file on disk that holds the table ("" when the backend does not say).
    virtual std::string getFilenameInDiskFor(const std::string& name) = 0;
};

// A backend over a store's three free functions: both stores keep nothing between operations, so
// one backend serves every run.
struct BackendFunctions {
    TableRead (*read)(std::string_view name, BaseDirectory directory, const std::optional<TableLocation>& defaultTable);
    bool (*write)(const TablePtr& table, std::string_view name, BaseDirectory directory);
    std::string (*getFilenameInDiskFor)(std::string_view name);
};
std::shared_ptr<TableBackend> makeBackend(BackendFunctions functions);

// The `read` and `write` of a backend's module table, adapters over it; `who` ("QKTableToDB") names
// the module in its reports and errors. `read` answers the table, or false; false and a reason text
// when the table could not be read. `write` raises "ERROR : <who> : write - table to write is nil!"
// for no table.
void setReadAndWrite(const TablePtr& module, const std::shared_ptr<TableBackend>& backend, const char* who);

// SQLite results after which a database could not be read for now: a lock held past the busy
// time-out, an I/O error, a file that cannot be opened at the moment.
bool isUnreadableCode(int code);
// SQLite results that say the database file is damaged (malformed, or not a database at all).
bool isDamagedCode(int code);
// Whether a failure of the store's own statements says that the database cannot hold the store's
// rows however often it is tried: the file is damaged, or SQLite refuses statements that are right
// for the store's schema (an SQL error: its table lost a column or a key).
bool isDamagedStore(const Error& failure);

// `getDefaultParams`: the name, or "data.txt" when empty; the directory, or the documents directory.
std::pair<std::string, BaseDirectory> getDefaultParams(std::string_view name,
                                                       std::optional<BaseDirectory> directory = std::nullopt);

// Directories in dynamic calls are the platform's names ("DocumentsDirectory", ...); nil is the
// documents directory. Anything else is no directory.
std::optional<BaseDirectory> directoryFromValue(const Value& value);
Value directoryToValue(BaseDirectory directory);

// The (name, directory) of a dynamic call: a string name (a number stands for its text; nil is
// empty, so the default name) and a directory name. Anything else is reported ("<who>: invalid name"
// or "<who>: invalid directory") and answers nothing.
std::optional<TableLocation> locationFromValues(const Value& name, const Value& directory, std::string_view who);
// The `default` of a dynamic read: {fileName, directory}, and {filename, ...} too when
// `acceptFilename` (the facade takes both). Nil or a malformed default is no default.
std::optional<TableLocation> defaultFromValue(const Value& value, bool acceptFilename);

// `open_connection_with_directory`: opens the class's `dbFilename` in the directory, sets the busy
// time-out (250 ms) and runs its `sql_create`. Failures are reported ("%s: establish_connection to
// '%s' failed: %s", "%s: execute sql_create to '%s' failed: %s") and answered with SQLite's result
// code; never raises. A file that SQLite reports as damaged when it is opened (malformed, not a
// database, a format it does not support) is moved aside (below) and a new database is started in
// its place.
DbResult open_connection_with_directory(PersistentClass& cls, BaseDirectory directory);
// Closes the class's connection and renames its damaged database file in the directory, with the
// journal files beside it, to "<dbFilename>.damaged-<n>": the first free n from 1 to 8 (8 is
// replaced once all are taken), so that the data stays on disk for whoever can still recover it.
// Reports "%s: database '%s' is damaged (%s); moved aside as '%s'". Answers whether it was moved.
bool moveDamagedDatabaseAside(PersistentClass& cls, BaseDirectory directory, const std::string& why);
// `close_connection_with_log`: closes it; a result other than OK reports "%s: close_connection failed: %s".
void close_connection_with_log(PersistentClass& cls);

// The module table {getDefaultParams}; registered under libPath .. "QKTableToDiskCommon".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTableToDiskCommon
