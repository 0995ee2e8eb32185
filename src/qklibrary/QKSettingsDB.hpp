#pragma once

// The older settings store, kept as rows of the SQL table `settings` (name TEXT PRIMARY KEY, value
// TEXT) on a connection the app opens and binds to the global `db`; its defaults are the global list
// `configQKSettings` of records {key, defaultValue}. Nothing opens that connection in this build.
// Keys and values reach SQLite as bound parameters.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"
#include "platform/system/Database.hpp"

namespace qk {

// A database connection that travels in a Value (the global `db`).
class DatabaseObject : public Object {
public:
    std::string typeName() const override { return "Database"; }
    Database database;
};

class QKSettingsDB {
public:
    static constexpr const char* kModuleName = "QKSettingsDB";

    using Defaults = std::vector<std::pair<std::string, Value>>;
    QKSettingsDB(std::shared_ptr<DatabaseObject> db, Defaults defaults);

    // Creates the table when missing and inserts one row per default; an existing row stays.
    void init();
    // Updates the row of the key. In debug builds an unknown key prints
    // "ERROR: [QKSettings DB] Key: <key> not found. Verify config file.".
    void save(const std::string& key, const Value& value);
    // The value text of the row, or nothing (printing the same message in debug builds).
    std::optional<std::string> load(const std::string& key);

    // The module table {init, save, load} over the global `db` and `configQKSettings`; loading it
    // runs `init`. Without a connection in `db` loading fails with a message that says so.
    static Value makeModule();
    static void defineModule(const std::string& libPath);

private:
    void notFound(const std::string& key) const;
    std::shared_ptr<DatabaseObject> db_;
    Defaults defaults_;
};

}  // namespace qk
