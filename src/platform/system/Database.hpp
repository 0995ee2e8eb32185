#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace qk {

// SQLite result codes the callers compare with (the primary codes of the SQLite C interface).
namespace sqlite_code {
inline constexpr int Ok = 0;
inline constexpr int Error = 1;
inline constexpr int Perm = 3;
inline constexpr int Busy = 5;
inline constexpr int Locked = 6;
inline constexpr int NoMem = 7;
inline constexpr int ReadOnly = 8;
inline constexpr int IoErr = 10;
inline constexpr int Corrupt = 11;
inline constexpr int CantOpen = 14;
inline constexpr int Protocol = 15;
inline constexpr int Constraint = 19;
inline constexpr int Mismatch = 20;
inline constexpr int Misuse = 21;
inline constexpr int Range = 25;
inline constexpr int NotADatabase = 26;
inline constexpr int Row = 100;
inline constexpr int Done = 101;
}  // namespace sqlite_code

// The outcome of a database operation: SQLite's result code (extended codes kept; `primaryCode`
// strips them) and, on failure, a message with SQLite's own explanation.
struct [[nodiscard]] DbResult {
    int code = sqlite_code::Ok;
    std::string message;

    bool ok() const { return code == sqlite_code::Ok || code == sqlite_code::Row || code == sqlite_code::Done; }
    explicit operator bool() const { return ok(); }
    int primaryCode() const { return code & 0xff; }
};

// The one-line description of a result code as the SQLite C interface lists its primary codes
// (0 "Successful result", 1 "SQL error or missing database", 5 "The database file is locked",
// 19 "Abort due to constraint violation", 26 "File opened that is not a database file", ...);
// extended codes are described by their primary code. Unknown codes give "Unknown error".
std::string describeResultCode(int code);

struct DbRows {
    DbResult result;
    std::vector<TablePtr> rows;

    explicit operator bool() const { return result.ok(); }
};

// A prepared statement, move-only. It belongs to the database that prepared it and is finalised when
// it goes or when that database closes, whichever comes first; after that every operation answers a
// misuse result. A statement whose preparation failed carries that failure (`valid` false, `error`).
//
// Values bind as: whole numbers (within 64 bits) INTEGER, other numbers REAL, strings TEXT, booleans
// 0 and 1, nil NULL. A table, function or object cannot be bound: qk::Error "cannot bind a <type>
// value to an SQL parameter". Columns read back as: INTEGER and REAL numbers, TEXT and BLOB strings,
// NULL nil (so a row table has no entry for a NULL column).
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool valid() const;
    const DbResult& error() const { return error_; }
    const std::string& sql() const { return sql_; }

    // Parameters are numbered from 1, or named (":name", "@name", "$name" with the prefix).
    DbResult bind(int index, const Value& value);
    DbResult bind(const std::string& name, const Value& value);
    // Binds 1..n in order.
    DbResult bindAll(const Values& values);
    DbResult clearBindings();

    // Code Row when a row is ready, Done when finished, else a failure.
    DbResult step();
    // The current row as a record from column name to value (after a step answered Row).
    TablePtr row() const;
    Value column(int index) const;
    int columnCount() const;
    std::string columnName(int index) const;
    // Ready to run again with the same bindings.
    DbResult reset();

    // Runs from the start to the end with the current bindings, discarding rows or collecting them.
    DbResult run();
    DbRows all();

    struct Impl;

private:
    friend class Database;
    Statement(std::shared_ptr<Impl> impl, std::string sql, DbResult error);
    std::shared_ptr<Impl> impl_;
    std::string sql_;
    DbResult error_;
};

// One SQLite connection, move-only. Failures answer a result and are logged; nothing here throws
// except misuse (binding a table). A file that is not a database, or is damaged in its header, is
// refused when it is opened, with result 26 or 11 and a message that says so.
class Database {
public:
    static constexpr int kDefaultBusyTimeoutMs = 250;
    static constexpr const char* kMemory = ":memory:";

    Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens (creating when missing) a file, or an in-memory database for ":memory:" or "". An open
    // connection is closed first. Sets the busy time-out.
    DbResult open(const std::string& path, int busyTimeoutMs = kDefaultBusyTimeoutMs);
    // Finalises every statement still open on the connection, then closes it. Closed already: Ok.
    DbResult close();
    bool isOpen() const;
    const std::string& path() const { return path_; }

    // How long a statement waits for another connection's lock before answering Busy.
    DbResult setBusyTimeout(int ms);
    int busyTimeout() const { return busyTimeoutMs_; }

    // Runs one or more statements without parameters (schema, pragmas, transactions).
    DbResult execute(std::string_view sql);
    // Runs one statement with bound parameters, discarding rows.
    DbResult execute(std::string_view sql, const Values& parameters);
    // Runs one statement with bound parameters and collects its rows.
    DbRows query(std::string_view sql, const Values& parameters = {});

    Statement prepare(std::string_view sql);

    long long lastInsertRowId() const;
    // Rows changed by the last insert, update or delete.
    int changes() const;
    // SQLite's message for the last failure of this connection.
    std::string lastErrorMessage() const;

    struct Connection;

private:
    DbResult notOpen(std::string_view operation) const;
    std::shared_ptr<Connection> connection_;
    std::string path_;
    int busyTimeoutMs_ = kDefaultBusyTimeoutMs;
};

}  // namespace qk
