#include "qklibrary/QKTableToDB.hpp"

#include "platform/Json.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKTableToDB {
namespace {

using QKTableToDiskCommon::close_connection_with_log;
using QKTableToDiskCommon::getDefaultParams;
using QKTableToDiskCommon::isUnreadableCode;
using QKTableToDiskCommon::moveDamagedDatabaseAside;
using QKTableToDiskCommon::open_connection_with_directory;
using QKTableToDiskCommon::TableRead;

// The class of the rows, defined once for the process; its connection is opened and closed around
// every operation, so it never holds one between them.
PersistentClass& rows() {
    static const PersistentClassPtr cls = [] {
        auto c = std::make_shared<PersistentClass>(kClassName, PersistentOptions{});
        objects::registerClass(c);
        c->has_p("file", Value(Table::make({{"is", "rw"}, {"isa", "string"}})));
        c->has_p("content", Value(Table::make({{"is", "rw"}})));
        c->dbFilename = kDatabaseFileName;
        c->sql_create = std::string("CREATE TABLE IF NOT EXISTS ") + kTableName +
                        " (id INTEGER PRIMARY KEY, file CHAR UNIQUE NOT NULL, content CHAR)";
        return c;
    }();
    return *cls;
}

void report(const std::string& message, const std::string& trace = {}) {
    QKErrorAnalytics::sendErrorMessage(message, trace);
}

// One look-up of a name's content: the content (nil without a row) or the failure that stopped it.
struct RowRead {
    Value content;
    DbResult failure;
};

RowRead readRow(PersistentClass& cls, const std::string& file, BaseDirectory base) {
    RowRead out;
    out.failure = open_connection_with_directory(cls, base);
    if (!out.failure) return out;
    try {
        if (PersistentObjectPtr row = cls.find_by("file", Value(file)).next()) out.content = row->field("content");
    } catch (const Error& e) {
        report(formatArgs("QKTableToDB: Error searching for file '%s': %s", file, e.message()), e.stackTrace());
        out.failure = {DatabaseError::codeOf(e), e.message()};
    }
    close_connection_with_log(cls);
    return out;
}

}  // namespace

TableRead readResult(std::string_view name, BaseDirectory directory, const std::optional<TableLocation>& defaultTable) {
    const auto [file, base] = getDefaultParams(name, directory);
    PersistentClass& cls = rows();
    RowRead row;
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        row = readRow(cls, file, base);
        if (!isUnreadableCode(row.failure.code)) break;
    }
    if (isUnreadableCode(row.failure.code)) {
        report(formatArgs("QKTableToDB: '%s' could not be read: %s", file, row.failure.message));
        return TableRead::unreadable(row.failure.message);
    }
    if (!row.content.isNil()) {
        std::optional<Value> decoded = row.content.isString() ? json::decode(row.content.asString()) : std::nullopt;
        if (decoded && decoded->isTable()) return TableRead::found(decoded->asTable());
        report(formatArgs("QKTableToDB: File '%s' is not a JSON file.", file));
    }
    if (defaultTable) {
        // A failed copy is reported by the write; the table read is the answer all the same.
        TableRead copied = readResult(defaultTable->name, defaultTable->directory);
        if (copied.isFound()) static_cast<void>(write(copied.table, file, base));
        return copied;
    }
    return TableRead::absent();
}

TablePtr read(std::string_view name, BaseDirectory directory, const std::optional<TableLocation>& defaultTable) {
    return readResult(name, directory, defaultTable).table;
}

bool write(const TablePtr& table, std::string_view name, BaseDirectory directory) {
    if (!table) throw Error("ERROR : QKTableToDB : write - table to write is nil!");
    if (directory == BaseDirectory::Resource) throw Error("Can't write to ResourceDirectory");
    const auto [file, base] = getDefaultParams(name, directory);
    std::string text, encodeError;
    if (!json::tryEncode(Value(table), text, &encodeError)) {
        report(formatArgs("QKTableToDB: Failed to write to '%s': %s", file, encodeError));
        return false;
    }
    PersistentClass& cls = rows();
    // A database damaged below its header, or whose table is no longer the store's, opens and fails
    // only here: it is moved aside once and the row goes to a new one, rather than every later write
    // failing the same way.
    for (bool retried = false;; retried = true) {
        // The open failure is reported by the opening itself; the row stored before stays as it was.
        if (!open_connection_with_directory(cls, base)) return false;
        try {
            PersistentObjectPtr row = cls.find_by("file", Value(file)).next();
            const bool found = row != nullptr;
            if (!row) row = cls.make(Table::make({{"file", Value(file)}}));
            row->setField("content", Value(text));
            row->save();
            // Some damage SQLite does not see: a schema by which rows have no id for an update to
            // reach, an index that misses rows (so a new row is added beside the one it missed). An
            // update must change its row, and a new row must be found again as a read will look it
            // up; otherwise this database is damaged like the others.
            const Database* db = cls.connection();
            const bool stored = found ? db && db->changes() == 1 : [&, &file = file] {
                PersistentObjectPtr back = cls.find_by("file", Value(file)).next();
                return back && back->field("content") == Value(text);
            }();
            if (!stored) throw DatabaseError("the row written does not read back", sqlite_code::Corrupt);
            close_connection_with_log(cls);
            return true;
        } catch (const Error& e) {
            if (!retried && QKTableToDiskCommon::isDamagedStore(e) && moveDamagedDatabaseAside(cls, base, e.message()))
                continue;
            report(formatArgs("QKTableToDB: Failed to write to '%s': %s", file, e.message()), e.stackTrace());
        }
        close_connection_with_log(cls);
        return false;
    }
}

std::string getFilenameInDiskFor(std::string_view) { return kDatabaseFileName; }

const std::shared_ptr<QKTableToDiskCommon::TableBackend>& backend() {
    static const std::shared_ptr<QKTableToDiskCommon::TableBackend> store =
        QKTableToDiskCommon::makeBackend({readResult, write, getFilenameInDiskFor});
    return store;
}

Value makeModule() {
    TablePtr m = Table::make();
    QKTableToDiskCommon::setReadAndWrite(m, backend(), "QKTableToDB");
    m->set("getFilenameInDiskFor", Function([](const Values&) -> Values { return {Value(kDatabaseFileName)}; }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTableToDB
