/*
 * Keeps settings as text rows of one SQL table and offers them to scripts as a module. The
 * defaults are seeded as rows first; after that a save only updates and a load only reads, so
 * within this class a key gets its row through the defaults alone. An unknown key takes the same
 * reporting path in both directions.
 */
#include "qklibrary/QKSettingsDB.hpp"

#include "platform/Log.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

QKSettingsDB::QKSettingsDB(std::shared_ptr<DatabaseObject> db, Defaults defaults)
    : db_(std::move(db)), defaults_(std::move(defaults)) {
    if (!db_) throw Error("QKSettingsDB: no database connection");
}

void QKSettingsDB::init() {
    Database& db = db_->database;
    // A table that cannot be made shows in every later read and write as a missing key.
    static_cast<void>(db.execute("CREATE TABLE IF NOT EXISTS settings (name TEXT PRIMARY KEY, value TEXT)"));
    // A default whose name has a row already fails on the primary key, which leaves that row alone.
    for (const auto& [key, value] : defaults_) {
        // When the defaults name a key twice the first entry wins: with ("a", 1) and then ("a", 2)
        // the second insert fails and the row keeps the form of 1.
        static_cast<void>(db.execute("INSERT INTO settings (name, value) VALUES (?, ?)",
                                     {Value(key), PersistentClass::storedForm(value)}));
    }
}

void QKSettingsDB::notFound(const std::string& key) const {
    if (kernel::isDebug()) logInfo("ERROR: [QKSettings DB] Key: " + key + " not found. Verify config file.");
}

void QKSettingsDB::save(const std::string& key, const Value& value) {
    Database& db = db_->database;
    // A failed update changes no row, which is reported as the key not found.
    static_cast<void>(
        db.execute("UPDATE settings SET value = ? WHERE name = ?", {PersistentClass::storedForm(value), Value(key)}));
    // No row is inserted for an unknown key, so its value is not stored, and outside debug builds
    // nothing is printed about it.
    if (db.changes() == 0) notFound(key);
}

std::optional<std::string> QKSettingsDB::load(const std::string& key) {
    DbRows rows = db_->database.query("SELECT value FROM settings WHERE name = ?", {Value(key)});
    // A failed query and an empty result are treated alike, as a missing key.
    if (!rows || rows.rows.empty()) {
        notFound(key);
        return std::nullopt;
    }
    Value v = rows.rows.front()->get("value");
    // A NULL column answers as the empty string, which keeps an existing row distinct from a
    // missing one (nullopt).
    return v.isString() ? std::optional<std::string>(v.asString())
                        : std::optional<std::string>(v.isNil() ? "" : v.toString());
}

Value QKSettingsDB::makeModule() {
    auto db = QKGlobals::get("db").as<DatabaseObject>();
    if (!db) throw Error("QKSettingsDB: the global 'db' holds no database connection");
    Defaults defaults;
    // Records without a string key are skipped, and a global that is not a table leaves the
    // defaults empty.
    if (Value list = QKGlobals::get("configQKSettings"); list.isTable())
        for (const Value& record : list.asTable()->listValues())
            if (record.isTable() && record["key"].isString())
                defaults.emplace_back(record["key"].asString(), record["defaultValue"]);
    auto store = std::make_shared<QKSettingsDB>(db, std::move(defaults));
    store->init();
    TablePtr m = Table::make();
    // Each function holds the store by shared pointer, so store and connection live as long as the
    // module's functions do.
    m->set("init", Function::fromVoid([store](const Values&) { store->init(); }));
    m->set("save", Function::fromVoid(
                       [store](const Values& a) { store->save(arg(a, 0).stringOr(arg(a, 0).toString()), arg(a, 1)); }));
    m->set("load", Function([store](const Values& a) -> Values {
               auto v = store->load(arg(a, 0).stringOr(arg(a, 0).toString()));
               return v ? Values{Value(*v)} : Values{};
           }));
    return Value(m);
}

void QKSettingsDB::defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
