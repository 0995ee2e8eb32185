/*
 * Runs SQL on one SQLite connection and turns SQLite's exceptions and error codes into DbResult
 * values, logging failures as warnings. Opening makes a connection, preparing compiles a statement
 * and lists it there, and binding, stepping and reading rows then work on that statement. The
 * one-call forms, query and execute with parameters, are built from the same steps. Statements are
 * tied to the connection rather than to the Database object, so they survive a move of the
 * database but stop working once it is closed or opened again.
 */
#include "platform/system/Database.hpp"

#include <sqlite3.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cmath>

#include "platform/Error.hpp"
#include "platform/Log.hpp"

namespace qk {

namespace {

DbResult result(int code, std::string message = {}) { return DbResult{code, std::move(message)}; }

// Logs as it builds the result, so it is called where a failure is first seen; callers further up
// pass the result on without logging again. The detail is added only when it says more than the
// code's own text, as in "cannot run '...': Abort due to constraint violation (UNIQUE constraint
// failed: t.a)".
DbResult failure(int code, const std::string& what, const std::string& detail) {
    std::string message = what + ": " + describeResultCode(code);
    if (!detail.empty() && detail != describeResultCode(code)) message += " (" + detail + ")";
    logWarning("Database: " + message);
    return result(code, std::move(message));
}

// Prefers the extended code, then the primary one. Exceptions the wrapper raises by itself carry
// no positive code and are reported as SQLITE_ERROR.
DbResult fromException(const SQLite::Exception& e, const std::string& what) {
    const int code = e.getExtendedErrorCode() > 0 ? e.getExtendedErrorCode()
                                                  : (e.getErrorCode() > 0 ? e.getErrorCode() : SQLITE_ERROR);
    return failure(code, what, e.what());
}

}  // namespace

std::string describeResultCode(int code) {
    // The low byte of an extended code is its primary code: 2067, a unique constraint violation,
    // leaves 19 and gets the constraint text.
    switch (code & 0xff) {
        case 0: return "Successful result";
        case 1: return "SQL error or missing database";
        case 2: return "Internal logic error in SQLite";
        case 3: return "Access permission denied";
        case 4: return "Callback routine requested an abort";
        case 5: return "The database file is locked";
        case 6: return "A table in the database is locked";
        case 7: return "A malloc() failed";
        case 8: return "Attempt to write a readonly database";
        case 9: return "Operation terminated by sqlite3_interrupt()";
        case 10: return "Some kind of disk I/O error occurred";
        case 11: return "The database disk image is malformed";
        case 12: return "Unknown opcode in sqlite3_file_control()";
        case 13: return "Insertion failed because database is full";
        case 14: return "Unable to open the database file";
        case 15: return "Database lock protocol error";
        case 16: return "Database is empty";
        case 17: return "The database schema changed";
        case 18: return "String or BLOB exceeds size limit";
        case 19: return "Abort due to constraint violation";
        case 20: return "Data type mismatch";
        case 21: return "Library used incorrectly";
        case 22: return "Uses OS features not supported on host";
        case 23: return "Authorization denied";
        case 24: return "Auxiliary database format error";
        case 25: return "2nd parameter to sqlite3_bind out of range";
        case 26: return "File opened that is not a database file";
        case 27: return "Notifications from sqlite3_log()";
        case 28: return "Warnings from sqlite3_log()";
        case 100: return "sqlite3_step() has another row ready";
        case 101: return "sqlite3_step() has finished executing";
        default: return "Unknown error";
    }
}

// The open connection and the statements prepared on it. Statements hold the connection weakly and
// the connection holds them weakly, so either may go first: closing finalises the statements still
// alive, and a statement of a closed connection answers misuse.
struct Database::Connection {
    std::unique_ptr<SQLite::Database> db;
    // Kept so that close can reach statements the program still holds; expired entries are dropped
    // by the next prepare.
    std::vector<std::weak_ptr<Statement::Impl>> statements;
};

struct Statement::Impl {
    std::weak_ptr<Database::Connection> connection;
    // Close empties this while the program may still hold the Statement, so valid must check it
    // before any use.
    std::unique_ptr<SQLite::Statement> statement;
    // True only from a step that gave a row until the next step or reset; row and column read
    // nothing without it.
    bool hasRow = false;
    bool stepped = false;  // stepped since the last reset: SQLite refuses bindings until a reset
};

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(std::shared_ptr<Impl> impl, std::string sql, DbResult error)
    : impl_(std::move(impl)), sql_(std::move(sql)), error_(std::move(error)) {}
// The source is left without an impl_, so valid answers false for it.
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

bool Statement::valid() const { return impl_ && impl_->statement && !impl_->connection.expired(); }

namespace {

// A statement that failed to prepare answers that first error again on later calls, so the real
// cause is not hidden behind a misuse code.
DbResult unusable(const Statement& s) {
    if (!s.error().ok()) return s.error();
    return result(SQLITE_MISUSE,
                  "statement is finalised or its database is closed: " + describeResultCode(SQLITE_MISUSE));
}

// A type SQL has no counterpart for raises qk::Error. Statement::bind catches only SQLite's
// exceptions, so this one reaches the caller instead of becoming a DbResult.
void bindValue(SQLite::Statement& statement, int index, const Value& value) {
    switch (value.type()) {
        case Value::Type::Nil: statement.bind(index); return;
        // SQLite has no boolean type, so true and false are stored as 1 and 0 and read back as
        // numbers.
        case Value::Type::Boolean: statement.bind(index, static_cast<int64_t>(value.asBool() ? 1 : 0)); return;
        case Value::Type::Number: {
            const double n = value.asNumber();
            // Whole numbers go in as INTEGER, so that they compare and sort as the integers stored
            // by other code; beyond 64 bits (and fractions) they stay REAL.
            if (value.isInteger() && n >= -9223372036854775808.0 && n < 9223372036854775808.0) {
                // The upper bound is exclusive because 2^63 is one past the largest int64_t and
                // casting it would be undefined, while -2^63 fits exactly. So 3.0 is bound as the
                // integer 3, and 3.5 as REAL.
                statement.bind(index, static_cast<int64_t>(n));
            } else {
                statement.bind(index, n);
            }
            return;
        }
        case Value::Type::String: statement.bind(index, value.asString()); return;
        default: throw Error("cannot bind a " + std::string(value.typeName()) + " value to an SQL parameter");
    }
}

Value columnValue(const SQLite::Column& column) {
    switch (column.getType()) {
        // Numbers are doubles here, so integers beyond 2^53 may be rounded: 9007199254740993 reads
        // back as 9007199254740992.
        case SQLITE_INTEGER: return Value(static_cast<double>(column.getInt64()));
        case SQLITE_FLOAT: return Value(column.getDouble());
        case SQLITE_TEXT:
        case SQLITE_BLOB: return Value(column.getString());
        default: return Value();
    }
}

}  // namespace

// Positions count from 1, and one outside the statement's parameters comes back as a failed
// result. Rewinding after a run keeps the other bindings, so a single value can be changed between
// runs.
DbResult Statement::bind(int index, const Value& value) {
    if (!valid()) return unusable(*this);
    // New bindings mean a new run: start it over rather than answer misuse.
    // reset answers the last run's error, which that run has already reported.
    if (impl_->stepped) static_cast<void>(reset());
    try {
        bindValue(*impl_->statement, index, value);
        return {};
    } catch (const SQLite::Exception& e) {
        return fromException(e, "cannot bind parameter " + std::to_string(index));
    }
}

DbResult Statement::bind(const std::string& name, const Value& value) {
    if (!valid()) return unusable(*this);
    const int index = impl_->statement->getIndex(name.c_str());
    // SQLite numbers parameters from 1 and answers 0 for an unknown name. The name includes its
    // prefix, as in ":id".
    if (index == 0) return failure(SQLITE_RANGE, "no parameter named '" + name + "'", {});
    return bind(index, value);
}

// The first value goes to parameter 1. It stops at the first failure with the earlier values
// already bound; parameters beyond the list keep what they had, which is NULL on a fresh
// statement.
DbResult Statement::bindAll(const Values& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        DbResult r = bind(static_cast<int>(i + 1), values[i]);
        if (!r) return r;
    }
    return {};
}

DbResult Statement::clearBindings() {
    if (!valid()) return unusable(*this);
    try {
        // Parameters go back to NULL, but a run in progress is not rewound as it is by bind.
        impl_->statement->clearBindings();
        return {};
    } catch (const SQLite::Exception& e) {
        return fromException(e, "cannot clear bindings");
    }
}

// Answers SQLITE_ROW or SQLITE_DONE rather than plain success, so a caller loops on the code.
DbResult Statement::step() {
    if (!valid()) return unusable(*this);
    // Cleared before the attempt, so neither the end of the rows nor a failure leaves an old row
    // readable.
    impl_->hasRow = false;
    impl_->stepped = true;
    const int code = impl_->statement->tryExecuteStep();
    if (code == SQLITE_ROW) {
        impl_->hasRow = true;
        return result(SQLITE_ROW);
    }
    if (code == SQLITE_DONE) return result(SQLITE_DONE);
    auto connection = impl_->connection.lock();
    // Code and text belong to the connection's latest call, so both are taken before the reset
    // below can change them. The extended code is used only when its low byte matches what the
    // step answered: 2067 matches 19, while a code left by some earlier call is passed over.
    const int extended = sqlite3_extended_errcode(connection->db->getHandle());
    const int reported = (extended & 0xff) == code ? extended : code;
    const std::string detail = sqlite3_errmsg(connection->db->getHandle());
    // A failed step must be reset before the statement can run again.
    impl_->statement->tryReset();
    return failure(reported, "cannot run '" + sql_ + "'", detail);
}

TablePtr Statement::row() const {
    // Null means there is no current row, which tells the end of the results from a row of NULLs.
    if (!valid() || !impl_->hasRow) return nullptr;
    auto record = Table::make();
    const int count = impl_->statement->getColumnCount();
    for (int i = 0; i < count; ++i) {
        // Values are keyed by column name, so two columns of one name share a key; column(index)
        // can read both.
        record->set(impl_->statement->getColumnName(i), columnValue(impl_->statement->getColumn(i)));
    }
    return record;
}

// Positions count from 0 here, but from 1 in bind. An empty Value stands for an SQL NULL as well
// as for a missing row or column.
Value Statement::column(int index) const {
    if (!valid() || !impl_->hasRow || index < 0 || index >= impl_->statement->getColumnCount()) return Value();
    return columnValue(impl_->statement->getColumn(index));
}

int Statement::columnCount() const { return valid() ? impl_->statement->getColumnCount() : 0; }

std::string Statement::columnName(int index) const {
    // Names come from the compiled statement, so no row is needed.
    if (!valid() || index < 0 || index >= impl_->statement->getColumnCount()) return {};
    return impl_->statement->getColumnName(index);
}

// Bindings stay in place, so the statement can run again with the same values; the current row is
// no longer readable.
DbResult Statement::reset() {
    if (!valid()) return unusable(*this);
    impl_->hasRow = false;
    impl_->stepped = false;
    // tryReset answers the code of the last failed step again; the statement is ready all the same.
    impl_->statement->tryReset();
    return {};
}

// Goes through all, so every row is fetched and then dropped, and reaching the end counts as plain
// success.
DbResult Statement::run() {
    DbRows rows = all();
    return rows.result;
}

DbRows Statement::all() {
    DbRows out;
    // Starts from the first row even if the caller had already stepped part of the way.
    DbResult r = reset();
    if (!r) {
        out.result = r;
        return out;
    }
    for (;;) {
        r = step();
        if (r.code == SQLITE_ROW) {
            out.rows.push_back(row());
            continue;
        }
        // After a failure the rows gathered before it stay in the answer, so callers should check
        // the result before relying on them.
        out.result = r.code == SQLITE_DONE ? DbResult{} : r;
        break;
    }
    // What reset would answer is the run's own result, already in `out`.
    static_cast<void>(reset());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Database

Database::Database() = default;
// The source keeps no connection, so its destructor closes nothing.
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&& other) noexcept {
    // Without this check, moving a database onto itself would close the very connection it is
    // about to take.
    if (this != &other) {
        // A connection given up has nobody to tell how its closing went.
        static_cast<void>(close());
        connection_ = std::move(other.connection_);
        path_ = std::move(other.path_);
        busyTimeoutMs_ = other.busyTimeoutMs_;
    }
    return *this;
}
Database::~Database() { static_cast<void>(close()); }

DbResult Database::open(const std::string& path, int busyTimeoutMs) {
    // The old connection goes first, so a failed open leaves the database closed rather than on
    // its former file.
    static_cast<void>(close());
    // SQLite itself takes an empty name to mean a temporary database on disk, so it is replaced
    // before SQLite sees it.
    const std::string target = path.empty() ? std::string(kMemory) : path;
    // Held locally until the check below has passed; an early return drops it and closes the file,
    // so isOpen never answers true for a half-opened database.
    auto connection = std::make_shared<Connection>();
    try {
        connection->db =
            std::make_unique<SQLite::Database>(target, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, busyTimeoutMs);
    } catch (const SQLite::Exception& e) {
        return fromException(e, "cannot open database '" + target + "'");
    }
    // SQLite reads the file only when a statement first needs it; reading the schema now makes a
    // file that is not a database (or whose header is damaged) fail here, with its own code.
    const int code = connection->db->tryExec("SELECT count(*) FROM sqlite_master");
    if (code != SQLITE_OK) {
        const int extended = sqlite3_extended_errcode(connection->db->getHandle());
        const std::string detail = sqlite3_errmsg(connection->db->getHandle());
        // The same choice between extended and primary code as in Statement::step.
        return failure((extended & 0xff) == code ? extended : code, "cannot open database '" + target + "'", detail);
    }
    connection_ = std::move(connection);
    path_ = target;
    busyTimeoutMs_ = busyTimeoutMs;
    return {};
}

DbResult Database::close() {
    // Closing twice, or before any open, is a success that does nothing.
    if (!connection_) return {};
    // Statements must be finalised before the connection, since SQLite refuses to close one that
    // still has live statements. Only the SQLite handle goes; the program's Statement objects
    // remain and answer misuse.
    for (auto& weak : connection_->statements) {
        if (auto statement = weak.lock()) statement->statement.reset();
    }
    connection_->statements.clear();
    // With every statement finalised nothing keeps the connection busy.
    connection_->db.reset();
    connection_.reset();
    return {};
}

bool Database::isOpen() const { return connection_ != nullptr; }

DbResult Database::notOpen(std::string_view operation) const {
    return failure(SQLITE_MISUSE, std::string(operation) + ": the database is not open", {});
}

DbResult Database::setBusyTimeout(int ms) {
    if (!connection_) return notOpen("setBusyTimeout");
    try {
        connection_->db->setBusyTimeout(ms);
    } catch (const SQLite::Exception& e) {
        return fromException(e, "cannot set the busy time-out");
    }
    // Recorded only once SQLite has accepted it.
    busyTimeoutMs_ = ms;
    return {};
}

// The text may hold several statements separated by semicolons. They run in order up to the first
// failure, and those already run are not undone unless the text or the caller opened a
// transaction. Rows they produce are dropped.
DbResult Database::execute(std::string_view sql) {
    if (!connection_) return notOpen("execute");
    const std::string text(sql);
    const int code = connection_->db->tryExec(text);
    if (code == SQLITE_OK) return {};
    const int extended = sqlite3_extended_errcode(connection_->db->getHandle());
    return failure((extended & 0xff) == code ? extended : code, "cannot run '" + text + "'",
                   sqlite3_errmsg(connection_->db->getHandle()));
}

// Goes through a prepared statement, which compiles only the first statement of the text, unlike
// the form without parameters.
DbResult Database::execute(std::string_view sql, const Values& parameters) { return query(sql, parameters).result; }

DbRows Database::query(std::string_view sql, const Values& parameters) {
    DbRows out;
    Statement statement = prepare(sql);
    if (!statement.valid()) {
        // Prepare has already logged this failure, so it is only passed on.
        out.result = statement.error();
        return out;
    }
    out.result = statement.bindAll(parameters);
    // A failed binding returns before anything has run.
    if (!out.result) return out;
    return statement.all();
}

// The answer is a Statement even on failure; callers test valid and find the reason in its error.
Statement Database::prepare(std::string_view sql) {
    std::string text(sql);
    if (!connection_) return Statement(nullptr, std::move(text), notOpen("prepare"));
    auto impl = std::make_shared<Statement::Impl>();
    impl->connection = connection_;
    try {
        impl->statement = std::make_unique<SQLite::Statement>(*connection_->db, text);
    } catch (const SQLite::Exception& e) {
        // The message needs the text, so it is built before the text is moved into the statement.
        DbResult error = fromException(e, "cannot prepare '" + text + "'");
        return Statement(nullptr, std::move(text), std::move(error));
    }
    auto& list = connection_->statements;
    // Clearing out dead entries here keeps the list from growing on a connection that prepares
    // many short-lived statements.
    std::erase_if(list, [](const std::weak_ptr<Statement::Impl>& w) { return w.expired(); });
    list.push_back(impl);
    return Statement(std::move(impl), std::move(text), {});
}

// Zero means no insert has been made on this connection, or that it is closed.
long long Database::lastInsertRowId() const { return connection_ ? connection_->db->getLastInsertRowid() : 0; }

// Counts the rows of the latest INSERT, UPDATE or DELETE; a SELECT leaves the number as it was.
int Database::changes() const { return connection_ ? connection_->db->getChanges() : 0; }

// Describes the connection's latest call, so a later one may replace the text; a DbResult keeps
// its own message.
std::string Database::lastErrorMessage() const {
    return connection_ ? std::string(connection_->db->getErrorMsg()) : std::string("the database is not open");
}

}  // namespace qk
