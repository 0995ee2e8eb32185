#pragma once

// Persistent classes: a class of the engine's object model bound to one SQLite table, each object one
// row, with save, delete, create and find operations. Values always reach SQLite as bound
// parameters, in their stored form: numbers as numbers, strings as text, booleans as the text "true"
// or "false", tables as their JSON text, `nullValue` as NULL; a field without a value is left out.
// `find` with a condition text, `getNumberOfRow`, `nrows`, `find_by_sql` and `execute` run the SQL
// their caller wrote, as the system defines them.
//
// Connections: one per database file for the run (the running engine), shared by the classes on that
// file and reused by `establish_connection`, and closed when the run ends, whatever a class left
// open; each class remembers the path it last connected to and reopens it when a statement needs it,
// in the next run too. Connecting needs a running engine. Every failure raises qk::Error with the system's message (a
// DatabaseError, which also carries SQLite's result code); callers that must not fail (the table
// store) call these in protected calls.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"
#include "platform/object/ObjectModel.hpp"
#include "platform/system/Database.hpp"

namespace qk {

class PersistentClass;

// A failed connection or statement: the system's message, and SQLite's result code (extended codes
// kept), so that a caller can tell a busy or damaged database from other failures.
class DatabaseError : public Error {
public:
    DatabaseError(const std::string& message, int code) : Error(message), code_(code) {}
    int code() const { return code_; }
    int primaryCode() const { return code_ & 0xff; }
    // The code behind any error: a DatabaseError's own, SQLite's generic error for the others.
    static int codeOf(const Error& e) {
        const auto* database = dynamic_cast<const DatabaseError*>(&e);
        return database ? database->code() : sqlite_code::Error;
    }

private:
    int code_;
};

// An object of a persistent class: its fields, whether its row exists, and the sub-objects of its
// `has_many` lists waiting for its next save.
class PersistentObject : public objects::Instance {
public:
    explicit PersistentObject(std::shared_ptr<const objects::ClassInfo> cls) : Instance(std::move(cls)) {}

    PersistentClass& persistentClass() const;
    bool existsInDatabase() const { return inDatabase_; }
    void markInDatabase() { inDatabase_ = true; }
    // A sub-object and the name of its reference back to this object.
    struct Pending {
        std::shared_ptr<PersistentObject> object;
        std::string backReference;
    };
    std::vector<Pending>& pending() { return pending_; }

    // The class's operations as the object's own methods.
    Value save();
    Value delete_();

private:
    bool inDatabase_ = false;
    std::vector<Pending> pending_;
};
using PersistentObjectPtr = std::shared_ptr<PersistentObject>;

// Steps over the rows of a statement; each `next` answers the next row (or object), nothing after
// the last. An iterator not run to its end keeps its statement until the connection closes.
class RowIterator {
public:
    RowIterator() = default;
    explicit RowIterator(Statement statement) : statement_(std::make_shared<Statement>(std::move(statement))) {}
    // The next record from column name to value (NULL columns absent), or null after the last row.
    // A failed step raises "exec failed: %d - %s".
    TablePtr next();
    std::vector<TablePtr> all();

private:
    std::shared_ptr<Statement> statement_;
    bool done_ = false;
};

class ObjectIterator {
public:
    ObjectIterator() = default;
    ObjectIterator(std::shared_ptr<PersistentClass> cls, RowIterator rows)
        : cls_(std::move(cls)), rows_(std::move(rows)) {}
    PersistentObjectPtr next();
    std::vector<PersistentObjectPtr> all();

private:
    std::shared_ptr<PersistentClass> cls_;
    RowIterator rows_;
};

struct PersistentOptions {
    std::string primaryKey = "id";
    std::string primaryKeyType = "number";
    // Empty: the class name with "." turned into "_"; always lower-cased.
    std::string tableName;

    // From an options table {primary_key, primary_key_type, table_name}.
    static PersistentOptions fromValue(const Value& options);
};

class PersistentClass : public objects::ClassInfo {
public:
    static constexpr const char* kDriver = "sqlite3";

    // `persistent` (name, options): defines the class, registers it with the object model and, when an
    // engine runs, makes its dynamic face the global of its name. Answers it (the system answers nothing).
    static std::shared_ptr<PersistentClass> persistent(const std::string& name, const PersistentOptions& options = {});
    // The registered persistent class of a name, or null.
    static std::shared_ptr<PersistentClass> named(std::string_view name);

    PersistentClass(std::string name, const PersistentOptions& options);
    std::string typeName() const override { return "PersistentClass"; }

    const std::string& primaryKey() const { return primaryKey_; }
    const std::string& primaryKeyType() const { return primaryKeyType_; }
    const std::string& tableName() const { return tableName_; }
    // The persistent fields: the key first, then the `has_p` fields in declaration order.
    const std::vector<std::string>& persistentFields() const { return persistentFields_; }
    const std::string& databasePath() const { return path_; }

    // What the table store's `open_connection_with_directory` needs of a class.
    std::string dbFilename;
    std::string sql_create;

    // --- Connections ---
    // Raises "Failed to establish_connection: Code: %s, Message: %s" (a DatabaseError when SQLite
    // refused the file). "" opens an in-memory database.
    Database& establish_connection(const std::string& driver = kDriver, const std::string& path = {});
    // Finalises the open statements and closes; OK without an open connection.
    int close_connection();
    Database* connection() const;

    // --- Statements ---
    // Raises "exec failed: %d - %s" (a DatabaseError).
    int execute(const std::string& sql);
    RowIterator nrows(const std::string& sql);
    ObjectIterator find_by_sql(const std::string& sql);
    // No key: every row. A value of the key type: that row (bound). Another string: a condition text.
    // Anything else raises "bad argument #2 to 'find' (number or string expected)".
    ObjectIterator find(const Value& key = {});
    long long getNumberOfRow(const std::string& condition = {});
    Value save(PersistentObject& object);
    Value delete_(PersistentObject& object);
    PersistentObjectPtr create(const TablePtr& record);
    // A list of records: each created and saved in order.
    std::vector<PersistentObjectPtr> createList(const TablePtr& records);
    // `find_by_<field>` of a `has_p` field: the objects whose field equals the value (bound).
    // Raises "Cannot find without a value" for nil.
    ObjectIterator find_by(const std::string& field, const Value& value);

    // --- Declarations ---
    void has_p(const std::string& name, const Value& options = {});
    // {class_name, foreign_key}
    void has_one(const std::string& name, const Value& options = {});
    // {class_name}
    void has_many(const std::string& name, const Value& options = {});
    // The accessor name of the last `has_one` reference, empty when none was declared.
    const std::string& hasOneAccessor() const { return hasOneAccessor_; }

    // A new object made from a record (checked like every field set).
    PersistentObjectPtr make(const TablePtr& record = nullptr) const;

    // The stored form of a value (statement parameters); raises for functions and objects.
    static Value storedForm(const Value& value);

    // The dynamic face: a table of the class operations (each called with the class first, as
    // methods), the declaration tables `has_p`, `has_one`, `has_many` (assigning options to a name
    // declares it) and `find_by_<field>` operations.
    TablePtr dynamicTable();

protected:
    std::shared_ptr<objects::Instance> allocate() const override;

private:
    Database& requireConnection();
    ObjectIterator objectsOf(Statement statement);
    std::shared_ptr<PersistentClass> self();
    void addFindBy(Table& table, const std::string& field);
    std::shared_ptr<PersistentClass> relatedClass(const std::string& declaration, const std::string& name,
                                                  const TablePtr& options) const;

    std::string primaryKey_;
    std::string primaryKeyType_;
    std::string tableName_;
    std::vector<std::string> persistentFields_;
    std::string path_;
    bool connected_ = false;
    bool recorded_ = false;
    std::string hasOneAccessor_;
    std::weak_ptr<Table> dynamic_;
};
using PersistentClassPtr = std::shared_ptr<PersistentClass>;

namespace SQLitePersistent {
inline constexpr const char* kModuleName = "ExternalLibraries.SQLitePersistent";
// The module table {persistent, nullValue}; registered under libPath .. kModuleName.
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace SQLitePersistent

}  // namespace qk
