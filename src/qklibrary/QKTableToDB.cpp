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
using QKTableToDiskCommon::open_connection_with_directory;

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

void report(const std::string& message, const std::string& trace = {}) { QKErrorAnalytics::sendErrorMessage(message, trace); }

}  // namespace

TablePtr read(std::string_view name, BaseDirectory directory, const std::optional<TableLocation>& defaultTable) {
    const auto [file, base] = getDefaultParams(name, directory);
    PersistentClass& cls = rows();
    Value content;
    if (open_connection_with_directory(cls, base)) {
        try {
            if (PersistentObjectPtr row = cls.find_by("file", Value(file)).next()) content = row->field("content");
        } catch (const Error& e) {
            report(formatArgs("QKTableToDB: Error searching for file '%s': %s", file, e.message()), e.stackTrace());
        }
        close_connection_with_log(cls);
    }
    if (!content.isNil()) {
        std::optional<Value> decoded = content.isString() ? json::decode(content.asString()) : std::nullopt;
        if (decoded && decoded->isTable()) return decoded->asTable();
        report(formatArgs("QKTableToDB: File '%s' is not a JSON file.", file));
    }
    if (defaultTable) {
        if (TablePtr table = read(defaultTable->name, defaultTable->directory)) {
            write(table, file, base);
            return table;
        }
    }
    return nullptr;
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
    // The open failure is reported by the opening itself; the row stored before stays as it was.
    if (!open_connection_with_directory(cls, base)) return false;
    bool stored = false;
    try {
        PersistentObjectPtr row = cls.find_by("file", Value(file)).next();
        if (!row) row = cls.make(Table::make({{"file", Value(file)}}));
        row->setField("content", Value(text));
        row->save();
        stored = true;
    } catch (const Error& e) {
        report(formatArgs("QKTableToDB: Failed to write to '%s': %s", file, e.message()), e.stackTrace());
    }
    close_connection_with_log(cls);
    return stored;
}

std::string getFilenameInDiskFor(std::string_view) { return kDatabaseFileName; }

Value makeModule() {
    TablePtr m = Table::make();
    m->set("read", Function([](const Values& args) -> Values {
        auto where = QKTableToDiskCommon::locationFromValues(arg(args, 0), arg(args, 1), "QKTableToDB");
        if (!where) return {false};
        TablePtr t = read(where->name, where->directory, QKTableToDiskCommon::defaultFromValue(arg(args, 2), false));
        return {t ? Value(t) : Value(false)};
    }));
    m->set("write", Function([](const Values& args) -> Values {
        const Value& table = arg(args, 0);
        if (!table.isTable()) throw Error("ERROR : QKTableToDB : write - table to write is nil!");
        auto where = QKTableToDiskCommon::locationFromValues(arg(args, 1), arg(args, 2), "QKTableToDB");
        if (!where) return {false};
        return {write(table.asTable(), where->name, where->directory)};
    }));
    m->set("getFilenameInDiskFor", Function([](const Values&) -> Values { return {Value(kDatabaseFileName)}; }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTableToDB
