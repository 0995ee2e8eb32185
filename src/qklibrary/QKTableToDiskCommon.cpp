/*
 * Turns loosely typed names and directories from modules into checked table locations, and opens,
 * repairs and closes the databases behind persistent classes. Values pass through the location
 * helpers before a backend sees them, and `setReadAndWrite` ties those helpers to a backend's
 * typed calls to form a module's `read` and `write`. A caller brackets its database work with the
 * open and close functions, which share the connection held by the class. Opening classifies a
 * failure by its SQLite code and, if the file is damaged, renames it and tries once more with a
 * new one.
 */
#include "qklibrary/QKTableToDiskCommon.hpp"

#include "platform/Engine.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKTableToDiskCommon {

// An empty name stands for the default table and a missing directory for Documents, so the result
// can be used as it is. The other helpers here pass through this, which keeps the defaults in one
// place.
std::pair<std::string, BaseDirectory> getDefaultParams(std::string_view name, std::optional<BaseDirectory> directory) {
    return {name.empty() ? std::string(kDefaultName) : std::string(name), directory.value_or(BaseDirectory::Documents)};
}

// Nil means Documents, while a value that is no string or matches none of the four directory names
// gives nothing. Callers can thus tell an omitted directory from a wrong one.
std::optional<BaseDirectory> directoryFromValue(const Value& value) {
    if (value.isNil()) return BaseDirectory::Documents;
    if (!value.isString()) return std::nullopt;
    for (BaseDirectory b :
         {BaseDirectory::Resource, BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches})
        if (value.asString() == baseDirectoryName(b)) return b;
    return std::nullopt;
}

Value directoryToValue(BaseDirectory directory) { return Value(std::string(baseDirectoryName(directory))); }

// A number is accepted as a name through its text form, and nil becomes the empty text that
// `getDefaultParams` replaces with the default name. Any other type, or an unknown directory, is
// reported under `who` and gives nothing, so callers must check the result before using it.
std::optional<TableLocation> locationFromValues(const Value& name, const Value& directory, std::string_view who) {
    std::string text;
    if (name.isString()) text = name.asString();
    else if (name.isNumber()) text = name.toString();
    else if (!name.isNil()) {
        QKErrorAnalytics::sendErrorMessage(formatArgs("%s: invalid name (%s)", who, name.typeName()));
        return std::nullopt;
    }
    std::optional<BaseDirectory> base = directoryFromValue(directory);
    if (!base) {
        QKErrorAnalytics::sendErrorMessage(
            formatArgs("%s: invalid directory '%s' for '%s'", who, directory.toString(), text));
        return std::nullopt;
    }
    auto [n, d] = getDefaultParams(text, base);
    return TableLocation{n, d};
}

// Unlike `locationFromValues`, this reports nothing: a malformed default counts as no default, and
// the read goes on without one.
std::optional<TableLocation> defaultFromValue(const Value& value, bool acceptFilename) {
    if (!value.isTable()) return std::nullopt;
    const TablePtr& t = value.asTable();
    // With `acceptFilename` a string under "filename" wins; otherwise, or when it is no string,
    // "fileName" is used.
    Value name = acceptFilename && t->get("filename").isString() ? t->get("filename") : t->get("fileName");
    std::optional<BaseDirectory> base = directoryFromValue(t->get("directory"));
    if (!base || !(name.isNil() || name.isString())) return std::nullopt;
    auto [n, d] = getDefaultParams(name.isString() ? std::string_view(name.asString()) : std::string_view(), base);
    return TableLocation{n, d};
}

// The low byte of an extended SQLite code is its primary code, so masking covers the variants too:
// 266, a read error, gives 266 & 0xff = 10, which is IoErr. These codes say that the database
// could not be reached or used now, not that its content is bad; corruption falls to the default.
bool isUnreadableCode(int code) {
    switch (code & 0xff) {
        case sqlite_code::Perm:
        case sqlite_code::Busy:
        case sqlite_code::Locked:
        case sqlite_code::NoMem:
        case sqlite_code::IoErr:
        case sqlite_code::CantOpen:
        case sqlite_code::Protocol: return true;
        default: return false;
    }
}

bool isDamagedCode(int code) {
    const int primary = code & 0xff;
    return primary == sqlite_code::Corrupt || primary == sqlite_code::NotADatabase;
}

// Wider than `isDamagedCode`: a plain SQL error counts as well, as when a table lacks an expected
// column. Use it only where the SQL itself is known to be right, since a true answer can lead to
// the file being moved aside. An error that is no DatabaseError never counts.
bool isDamagedStore(const Error& failure) {
    const auto* database = dynamic_cast<const DatabaseError*>(&failure);
    return database && (isDamagedCode(database->code()) || database->primaryCode() == sqlite_code::Error);
}

namespace {

// Limits the numbered names tried, from ".damaged-1" to ".damaged-8". When all are taken, the
// search ends with the eighth name and the rename is attempted onto it.
constexpr int kDamagedCopies = 8;

}  // namespace

// On success the connection stays open and the caller must close it, normally with
// `close_connection_with_log`. Failures are reported here and returned, so a caller can simply
// stop.
DbResult open_connection_with_directory(PersistentClass& cls, BaseDirectory directory) {
    auto path = Engine::current().files().path(cls.dbFilename, directory);
    const std::string where = path ? path->string() : cls.dbFilename;
    if (!path) {
        QKErrorAnalytics::sendErrorMessage(
            formatArgs("%s: establish_connection to '%s' failed: %s", cls.name(), where, path.message));
        return {sqlite_code::Error, path.message};
    }
    if (cls.connection())
        QKErrorAnalytics::sendErrorMessage(
            formatArgs("%s: trying to re-open connection to database %s", cls.name(), where));
    // A damaged file is moved aside once, and the second try starts a new database in its place.
    for (bool retried = false;; retried = true) {
        try {
            Database& db = cls.establish_connection(PersistentClass::kDriver, where);
            // Without the time-out a busy database fails at once, which the callers report.
            static_cast<void>(db.setBusyTimeout(Database::kDefaultBusyTimeoutMs));
        } catch (const Error& e) {
            // Opening runs no SQL of the store's own, so an SQL error there is the file's too (a format
            // SQLite does not support).
            if (!retried && isDamagedStore(e) && moveDamagedDatabaseAside(cls, directory, e.message())) continue;
            QKErrorAnalytics::sendErrorMessage(
                formatArgs("%s: establish_connection to '%s' failed: %s", cls.name(), where, e.message()),
                e.stackTrace());
            return {DatabaseError::codeOf(e), e.message()};
        }
        try {
            cls.execute(cls.sql_create);
        } catch (const Error& e) {
            // Only the corruption codes lead to a retry here, not a plain SQL error: that could
            // come from `sql_create` itself, and would set a sound database aside. `retried` is
            // shared with the opening step, so there is at most one move per call, whichever step
            // fails.
            if (!retried && isDamagedCode(DatabaseError::codeOf(e)) &&
                moveDamagedDatabaseAside(cls, directory, e.message()))
                continue;
            // Callers do not close after a failed open, so the connection made above has to be
            // released here.
            cls.close_connection();
            QKErrorAnalytics::sendErrorMessage(
                formatArgs("%s: execute sql_create to '%s' failed: %s", cls.name(), where, e.message()),
                e.stackTrace());
            return {DatabaseError::codeOf(e), e.message()};
        }
        return {};
    }
}

// Answers true only once the database file itself has been renamed, which tells the caller that
// its name is free for a new database. The connection is closed in either case, so the caller has
// to open again before further use.
bool moveDamagedDatabaseAside(PersistentClass& cls, BaseDirectory directory, const std::string& why) {
    // Nothing may keep the damaged file open while it is renamed; its statements go with it.
    static_cast<void>(cls.close_connection());
    const Files& files = Engine::current().files();
    const std::string name = cls.dbFilename;
    std::string aside;
    for (int n = 1; n <= kDamagedCopies; ++n) {
        aside = name + ".damaged-" + std::to_string(n);
        if (!files.exists(aside, directory)) break;
    }
    auto path = files.path(name, directory);
    const std::string where = path ? path->string() : name;
    if (FileStatus moved = files.rename(name, aside, directory); !moved) {
        QKErrorAnalytics::sendErrorMessage(
            formatArgs("%s: database '%s' is damaged (%s) and could not be moved aside: %s", cls.name(), where, why,
                       moved.message));
        return false;
    }
    // A journal left beside the new database would be played back into it: it goes with its file,
    // or, when it cannot, it goes.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string companion = name + suffix;
        if (!files.exists(companion, directory)) continue;
        // SQLite finds these files by the database name plus suffix, so "x.db-wal" becomes
        // "x.db.damaged-1-wal" and still belongs to the renamed copy.
        if (!files.rename(companion, aside + suffix, directory)) static_cast<void>(files.remove(companion, directory));
    }
    QKErrorAnalytics::sendErrorMessage(
        formatArgs("%s: database '%s' is damaged (%s); moved aside as '%s'", cls.name(), where, why, aside));
    return true;
}

// A failed close is only reported, so it does not change the result of work already done.
void close_connection_with_log(PersistentClass& cls) {
    const int code = cls.close_connection();
    if (code != sqlite_code::Ok)
        QKErrorAnalytics::sendErrorMessage(formatArgs("%s: close_connection failed: %s", cls.name(), code));
}

namespace {

class FunctionBackend final : public TableBackend {
public:
    explicit FunctionBackend(BackendFunctions functions) : f_(functions) {}
    TableRead read(const std::string& name, BaseDirectory directory,
                   const std::optional<TableLocation>& defaultTable) override {
        return f_.read(name, directory, defaultTable);
    }
    bool write(const TablePtr& table, const std::string& name, BaseDirectory directory) override {
        return f_.write(table, name, directory);
    }
    std::string getFilenameInDiskFor(const std::string& name) override { return f_.getFilenameInDiskFor(name); }

private:
    BackendFunctions f_;
};

}  // namespace

std::shared_ptr<TableBackend> makeBackend(BackendFunctions functions) {
    return std::make_shared<FunctionBackend>(functions);
}

// The answers follow the convention that a module adapter reads back: a table when found, false
// with a reason when it could not be read now, and false alone when there is none. Dropping the
// reason would make an unreadable table look absent, and a reader would go on to older data.
void setReadAndWrite(const TablePtr& module, const std::shared_ptr<TableBackend>& backend, const char* who) {
    // The closures outlive this call, so they hold their own copy of the text and share ownership
    // of the backend.
    const std::string name = who;
    module->set("read", Function([backend, name](const Values& args) -> Values {
                    auto where = locationFromValues(arg(args, 0), arg(args, 1), name);
                    if (!where) return {false};
                    TableRead r = backend->read(where->name, where->directory, defaultFromValue(arg(args, 2), false));
                    if (r.isFound()) return {Value(r.table)};
                    if (r.isUnreadable()) return {false, Value(r.reason)};
                    return {false};
                }));
    module->set("write", Function([backend, name](const Values& args) -> Values {
                    const Value& table = arg(args, 0);
                    // Checked before the location, so a missing table raises even when the name or
                    // directory is invalid too.
                    if (!table.isTable()) throw Error("ERROR : " + name + " : write - table to write is nil!");
                    auto where = locationFromValues(arg(args, 1), arg(args, 2), name);
                    if (!where) return {false};
                    return {backend->write(table.asTable(), where->name, where->directory)};
                }));
}

Value makeModule() {
    TablePtr m = Table::make();
    m->set("getDefaultParams", Function([](const Values& args) -> Values {
               const Value& name = arg(args, 0);
               // Nothing is refused here: a name that is no string gives the default name, and an
               // unknown directory ends up as Documents because `directoryFromValue` answers
               // nothing for it.
               auto [n, d] = getDefaultParams(name.isString() ? std::string_view(name.asString()) : std::string_view(),
                                              directoryFromValue(arg(args, 1)));
               return {Value(n), directoryToValue(d)};
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTableToDiskCommon
