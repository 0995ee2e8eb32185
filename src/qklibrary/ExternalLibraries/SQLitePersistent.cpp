/*
 * Maps classes to SQLite tables and objects to rows. Declarations extend a class's list of stored
 * fields and define accessors for related objects; save turns those fields into a record,
 * SQLBuilder turns the record into text with placeholders, and the values are bound when the
 * statement is prepared. Queries answer iterators that step the statement one row at a time and
 * build objects already marked as stored. A class keeps only its database path, while the open
 * connections belong to the current run, so database work first goes through requireConnection,
 * which reopens the path when needed. The dynamic table near the end offers the same methods to
 * scripts and refers to its class weakly.
 */
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/OptionReader.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/ExternalLibraries/SQLBuilder.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

// Open connections by database path, for one run; classes on one file share one. The classes are
// the process's, but what they opened in a run closes with it.
struct Connections {
    explicit Connections(Loop&) {}
    std::map<std::string, std::shared_ptr<Database>> byPath;
};

// The running engine's connections, or null without an engine (nothing is open then).
std::shared_ptr<Connections> openConnections() {
    if (!Engine::exists()) return nullptr;
    return kernel::perLoop<Connections>(kernel::loop());
}

std::string lowerCase(std::string text) {
    // The cast matters for bytes above 127: where char is signed they are negative, and
    // std::tolower is undefined for negative values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

[[noreturn]] void execFailed(const DbResult& result) {
    // The message shows the primary code, while the exception carries the full result code for
    // callers that need the detail.
    throw DatabaseError(formatArgs("exec failed: %d - %s", result.primaryCode(), describeResultCode(result.code)),
                        result.code);
}

// The has_ methods already hold their name as a std::string, so this check can only fail for a key
// assigned through a DeclarationTable, such as a number used as a field name.
void checkName(const Value& name, const std::string& declaration) {
    if (!name.isString()) throw badArgumentType(1, declaration, "string", name);
}

TablePtr optionsTable(const Value& options, const std::string& declaration) {
    // Nil becomes a fresh empty table, so callers can read options from the result without testing
    // for null.
    if (options.isNil()) return Table::make();
    if (!options.isTable()) throw badArgumentType(2, declaration, "table", options);
    return options.asTable();
}

// The statement of `text` with its values bound; raises like `execute` when it cannot be prepared.
Statement prepared(Database& db, const SQLBuilder::Sql& sql) {
    Statement statement = db.prepare(sql.text);
    if (!statement.valid()) execFailed(statement.error());
    if (DbResult bound = statement.bindAll(sql.parameters); !bound) execFailed(bound);
    return statement;
}

// Points a sub-object at its owner: through the reference accessor of its class, else a field of that
// name when the class declares one; an object with neither has nowhere to keep the link.
void setBackReference(PersistentObject& sub, const std::string& name, const ObjectPtr& owner) {
    if (sub.classInfo().setter(name) || sub.classInfo().field(name)) sub.set(name, Value(owner));
}

void run(Database& db, const SQLBuilder::Sql& sql) {
    Statement statement = prepared(db, sql);
    if (DbResult result = statement.run(); !result) execFailed(result);
}

}  // namespace

// --- Objects ---

PersistentClass& PersistentObject::persistentClass() const {
    // Only persistent classes allocate persistent objects.
    return const_cast<PersistentClass&>(static_cast<const PersistentClass&>(classInfo()));
}

// Both calls go through the object's own class, so saving a related object uses that class's table
// and connection.
Value PersistentObject::save() { return persistentClass().save(*this); }
Value PersistentObject::delete_() { return persistentClass().delete_(*this); }

// --- Iterators ---

TablePtr RowIterator::next() {
    // The finished state is kept here because stepping a completed SQLite statement again after a
    // reset would run the query from the start.
    if (!statement_ || done_) return nullptr;
    DbResult result = statement_->step();
    if (result.code == sqlite_code::Row) return statement_->row();
    // Set before the error is raised, so an iterator that failed answers null on later calls
    // instead of stepping again.
    done_ = true;
    if (result.code != sqlite_code::Done) execFailed(result);
    // Reset only frees the statement; it repeats the error of the last step, handled just above.
    static_cast<void>(statement_->reset());
    return nullptr;
}

// Collects what is left, not the whole result: after two calls of next on five rows it answers
// three, and a second call of all answers an empty list.
std::vector<TablePtr> RowIterator::all() {
    std::vector<TablePtr> rows;
    while (TablePtr row = next()) rows.push_back(row);
    return rows;
}

PersistentObjectPtr ObjectIterator::next() {
    if (!cls_) return nullptr;
    TablePtr row = rows_.next();
    if (!row) return nullptr;
    PersistentObjectPtr object = cls_->make(row);
    // Without this mark a later save of the loaded object would insert a second row instead of
    // updating the one it came from.
    object->markInDatabase();
    return object;
}

std::vector<PersistentObjectPtr> ObjectIterator::all() {
    std::vector<PersistentObjectPtr> objects;
    while (PersistentObjectPtr o = next()) objects.push_back(o);
    return objects;
}

// --- Options ---

PersistentOptions PersistentOptions::fromValue(const Value& options) {
    PersistentOptions out;
    if (options.isNil()) return out;
    if (!options.isTable()) throw badArgumentType(2, "persistent", "table", options);
    const TablePtr& t = options.asTable();
    // An option that is absent or not a string is passed over, and the member keeps its default.
    if (Value v = t->get("primary_key"); v.isString()) out.primaryKey = v.asString();
    if (Value v = t->get("primary_key_type"); v.isString()) out.primaryKeyType = v.asString();
    if (Value v = t->get("table_name"); v.isString()) out.tableName = v.asString();
    return out;
}

// --- Class ---

PersistentClass::PersistentClass(std::string name, const PersistentOptions& options)
    : ClassInfo(std::move(name)), primaryKey_(options.primaryKey), primaryKeyType_(options.primaryKeyType) {
    std::string table = options.tableName;
    // Without a table_name the class name is used with dots replaced, so App.User is stored in
    // app_user. A given table_name is lowered too, but its dots stay.
    if (table.empty()) {
        table = this->name();
        std::replace(table.begin(), table.end(), '.', '_');
    }
    tableName_ = lowerCase(table);
    // The key is listed and declared like other fields, so save writes it when the object has a
    // value for it.
    persistentFields_.push_back(primaryKey_);
    objects::FieldSpec key;
    key.name = primaryKey_;
    key.is = "rw";
    key.isa = primaryKeyType_;
    declareField(std::move(key));
}

PersistentClassPtr PersistentClass::persistent(const std::string& name, const PersistentOptions& options) {
    if (name.empty()) throw Error(badArgument(1, "persistent", "string expected, got no value"));
    // The class must be owned by a shared pointer before dynamicTable runs, because self relies on
    // shared_from_this. That is why publishing happens here and not in the constructor.
    auto cls = std::make_shared<PersistentClass>(name, options);
    objects::registerClass(cls);
    // The class refers to its dynamic table only weakly, so this global is what keeps the table
    // alive. Without an engine the class is registered but gets no table.
    if (Engine::exists()) QKGlobals::set(name, Value(cls->dynamicTable()));
    return cls;
}

PersistentClassPtr PersistentClass::named(std::string_view name) {
    // Null both for an unknown name and for a registered class that is not persistent.
    return std::dynamic_pointer_cast<PersistentClass>(objects::findClass(name));
}

std::shared_ptr<PersistentClass> PersistentClass::self() {
    return std::static_pointer_cast<PersistentClass>(shared_from_this());
}

std::shared_ptr<objects::Instance> PersistentClass::allocate() const {
    return std::make_shared<PersistentObject>(std::static_pointer_cast<const objects::ClassInfo>(shared_from_this()));
}

PersistentObjectPtr PersistentClass::make(const TablePtr& record) const {
    // The downcast holds because allocate creates every instance of this class as a
    // PersistentObject.
    return std::static_pointer_cast<PersistentObject>(ClassInfo::make(record));
}

// An empty driver means the default one. The answered reference belongs to the connection map and
// is good only until that path is closed. A failed open raises before the path and flags of the
// class are touched, so they keep their former values.
Database& PersistentClass::establish_connection(const std::string& driver, const std::string& path) {
    if (!driver.empty() && driver != kDriver)
        throw Error(
            formatArgs("Failed to establish_connection: Code: %s, Message: %s", "", "unknown driver '" + driver + "'"));
    std::shared_ptr<Connections> open = openConnections();
    if (!open) throw Error(formatArgs("Failed to establish_connection: Code: %s, Message: %s", "", "no engine runs"));
    auto& map = open->byPath;
    // The path is compared as written, so "a.db" and "./a.db" get two connections, while classes
    // that pass an empty path all share the one stored under "". An entry that is no longer open
    // is not reused but replaced below.
    if (auto it = map.find(path); it != map.end() && it->second->isOpen()) {
        path_ = path;
        connected_ = true;
        recorded_ = true;
        return *it->second;
    }
    auto db = std::make_shared<Database>();
    if (DbResult opened = db->open(path.empty() ? std::string(Database::kMemory) : path); !opened)
        throw DatabaseError(formatArgs("Failed to establish_connection: Code: %s, Message: %s",
                                       std::to_string(opened.code), opened.message),
                            opened.code);
    map[path] = db;
    path_ = path;
    connected_ = true;
    recorded_ = true;
    return *db;
}

// Closes the connection for every class on the same path. The others still count as connected, but
// find no entry in the map and reopen on their next statement. Having nothing to close counts as
// success.
int PersistentClass::close_connection() {
    if (!connected_) return sqlite_code::Ok;
    // Cleared first, so this class is disconnected even when the close reports an error. The
    // recorded path stays, and the next statement opens it again.
    connected_ = false;
    std::shared_ptr<Connections> open = openConnections();
    if (!open) return sqlite_code::Ok;
    auto& map = open->byPath;
    auto it = map.find(path_);
    if (it == map.end()) return sqlite_code::Ok;
    // The local pointer keeps the database alive after its map entry is erased, so that close can
    // still run and give its result.
    std::shared_ptr<Database> db = it->second;
    map.erase(it);
    return db->close().code;
}

// The database is looked up on every call and no pointer is kept, since another class may close or
// replace it, and a new run starts with an empty map while connected_ still holds its value from
// the run before.
Database* PersistentClass::connection() const {
    if (!connected_) return nullptr;
    std::shared_ptr<Connections> open = openConnections();
    if (!open) return nullptr;
    auto& map = open->byPath;
    auto it = map.find(path_);
    return it != map.end() && it->second->isOpen() ? it->second.get() : nullptr;
}

// Raises only for a class that never connected. Statement methods call this before they prepare
// anything.
Database& PersistentClass::requireConnection() {
    if (Database* db = connection()) return *db;
    // A connection closed by another class on the same file, or by `close_connection`, reopens on the
    // path this class last used.
    if (recorded_) return establish_connection(kDriver, path_);
    throw Error("No connection for class " + name());
}

int PersistentClass::execute(const std::string& sql) {
    Database& db = requireConnection();
    DbResult result = db.execute(sql);
    if (!result) execFailed(result);
    return sqlite_code::Ok;
}

RowIterator PersistentClass::nrows(const std::string& sql) {
    // The text comes complete from the caller, so there are no values to bind.
    return RowIterator(prepared(requireConnection(), {sql, {}}));
}

ObjectIterator PersistentClass::objectsOf(Statement statement) {
    return ObjectIterator(self(), RowIterator(std::move(statement)));
}

ObjectIterator PersistentClass::find_by_sql(const std::string& sql) {
    return objectsOf(prepared(requireConnection(), {sql, {}}));
}

// The key is read in three ways: nil selects all rows, a value of the key's type selects by key,
// and other text serves as the where condition. With a number key called id, find(7) runs "select
// * from user where id=?" with 7 bound, and find("age > 3") runs "select * from user where age >
// 3". With a string key a text is taken as a key, so a condition has to go through find_by_sql.
ObjectIterator PersistentClass::find(const Value& key) {
    Database& db = requireConnection();
    if (key.isNil()) return objectsOf(prepared(db, {SQLBuilder::select("*", tableName_), {}}));
    if (objects::checkType(primaryKeyType_, key) && !objects::isNullValue(key))
        return objectsOf(prepared(db, {SQLBuilder::select("*", tableName_, primaryKey_ + "=?"), {storedForm(key)}}));
    if (key.isString()) return objectsOf(prepared(db, {SQLBuilder::select("*", tableName_, key.asString()), {}}));
    throw badArgumentType(2, "find", "number or string", key);
}

long long PersistentClass::getNumberOfRow(const std::string& condition) {
    // An empty condition drops the where clause and counts the whole table. The alias n is the
    // field name under which the count is read below.
    RowIterator rows = nrows(SQLBuilder::select("count(*) as n", tableName_, condition));
    TablePtr row = rows.next();
    if (!row) return 0;
    return clampToInt(row->get("n").numberOr(0));
}

// Gives the form in which a value reaches a column. Queries by field or key use it as well as
// save, so a search compares with what was written: a true flag is stored as the text "true", not
// 1, and find_by with true binds that same text. Tables become JSON text; functions and objects
// raise.
Value PersistentClass::storedForm(const Value& value) {
    if (objects::isNullValue(value)) return Value();
    switch (value.type()) {
        case Value::Type::Boolean: return Value(value.asBool() ? "true" : "false");
        case Value::Type::Table: return Value(json::encode(value));
        case Value::Type::Function:
        case Value::Type::Object:
            throw Error("cannot store a " + std::string(value.typeName()) + " value in a persistent field");
        default: return value;
    }
}

Value PersistentClass::save(PersistentObject& object) {
    Database& db = requireConnection();
    SQLBuilder::Record record;
    for (const std::string& field : persistentFields_) {
        Value value = object.field(field);
        // An unset field stays out of the statement: an insert leaves the column to its default
        // and an update leaves the stored value alone. To clear a column, the field must hold
        // nullValue, which is not nil and passes this test.
        if (value.isNil()) continue;
        record.emplace_back(field, storedForm(value));
    }
    const Value key = object.field(primaryKey_);
    if (object.existsInDatabase()) {
        // The key appears twice, once in the record and once in the condition, whose value is
        // bound last.
        run(db, SQLBuilder::update(tableName_, record, {primaryKey_ + "=?", {storedForm(key)}}));
    } else {
        run(db, SQLBuilder::insert(tableName_, record));
        // In SQLite an integer primary key is the row id, so this hands the object the key the
        // database generated. For other key types the object keeps the key it was given.
        if (primaryKeyType_ == "number") object.setField(primaryKey_, Value(db.lastInsertRowId()));
        // Marked before the pending objects are saved, so a save that leads back to this object
        // updates its row instead of inserting it again.
        object.markInDatabase();
    }
    std::vector<PersistentObject::Pending> pending;
    // Taking the list out first empties the object's own queue, so neither a later save nor one
    // reached through a sub-object handles the same entries twice.
    pending.swap(object.pending());
    // A list given to an object that had no key yet gave its elements no link back; now that the
    // object has its key, each element refers to it again before it is saved.
    auto self = std::static_pointer_cast<PersistentObject>(object.shared_from_this());
    for (const PersistentObject::Pending& sub : pending) {
        setBackReference(*sub.object, sub.backReference, self);
        // The owner's row has to exist first, because the back link copies the owner's key into
        // the sub-object. This save also handles whatever the sub-object has pending itself.
        sub.object->save();
    }
    return object.field(primaryKey_);
}

Value PersistentClass::delete_(PersistentObject& object) {
    Database& db = requireConnection();
    // A key that matches no row also counts as success; only a failing statement raises.
    run(db, SQLBuilder::delete_(tableName_, {primaryKey_ + "=?", {storedForm(object.field(primaryKey_))}}));
    return Value(sqlite_code::Ok);
}

PersistentObjectPtr PersistentClass::create(const TablePtr& record) {
    // A null record gives an object with no values passed in, which is saved like others.
    PersistentObjectPtr object = make(record ? record : Table::make());
    save(*object);
    return object;
}

std::vector<PersistentObjectPtr> PersistentClass::createList(const TablePtr& records) {
    std::vector<PersistentObjectPtr> out;
    if (!records) return out;
    // Elements are created and saved one by one, so when one raises, those before it have already
    // been saved. An element that is not a table still creates an object, from an empty record.
    for (const Value& r : records->listValues()) out.push_back(create(r.isTable() ? r.asTable() : Table::make()));
    return out;
}

ObjectIterator PersistentClass::find_by(const std::string& field, const Value& value) {
    // In SQL a comparison with NULL is never true, so a search with a missing value would quietly
    // find nothing; it raises instead.
    if (value.isNil()) throw Error("Cannot find without a value");
    Database& db = requireConnection();
    return objectsOf(prepared(db, {SQLBuilder::select("*", tableName_, field + "=?"), {storedForm(value)}}));
}

void PersistentClass::has_p(const std::string& name, const Value& options) {
    checkName(Value(name), "has_p");
    TablePtr opts = optionsTable(options, "has_p");
    // Parsed before the field list changes, so if the options raise, the class keeps the columns
    // it had.
    objects::FieldSpec spec = objects::FieldSpec::fromValue(name, Value(opts));
    // Declaring a field again replaces its specification but must not list it twice, or insert
    // would name the same column two times.
    if (std::find(persistentFields_.begin(), persistentFields_.end(), name) == persistentFields_.end())
        persistentFields_.push_back(name);
    declareField(std::move(spec));
    // Only a dynamic table that already exists needs the new finder; one built later adds finders
    // for all fields listed by then.
    if (TablePtr t = dynamic_.lock()) addFindBy(*t, name);
}

PersistentClassPtr PersistentClass::relatedClass(const std::string& declaration, const std::string& name,
                                                 const TablePtr& options) const {
    (void)declaration;
    // The declared name doubles as the class name unless class_name is given: declaring "User"
    // looks up User, while "owner" with class_name "User" looks up User under another name.
    const Value className = options->get("class_name");
    const std::string related = className.isString() ? className.asString() : name;
    objects::ClassPtr cls = objects::findClass(related);
    // The related class must be registered before the declaration. Two classes that refer to each
    // other therefore both have to be created first and given their relations afterwards.
    if (!cls) throw Error("Unknown class " + related);
    auto persistentCls = std::dynamic_pointer_cast<PersistentClass>(cls);
    if (!persistentCls || persistentCls->primaryKey().empty())
        throw Error("The class " + related + " has not a primary key.");
    return persistentCls;
}

// Keeps the link as a foreign key in this class's own table. For a related table user with key id,
// the column is user_id and the accessor is user; with class_name the accessor takes the declared
// name instead, and foreign_key replaces the column name.
void PersistentClass::has_one(const std::string& name, const Value& options) {
    checkName(Value(name), "has_one");
    TablePtr opts = optionsTable(options, "has_one");
    PersistentClassPtr related = relatedClass("has_one", name, opts);
    const Value foreign = opts->get("foreign_key");
    const std::string foreignKey =
        foreign.isString() ? foreign.asString() : related->tableName() + "_" + related->primaryKey();
    // As an ordinary persistent field the foreign key is written by save and can be searched with
    // find_by.
    has_p(foreignKey,
          Value(Table::make(
              {{"is", "rw"}, {"isa", related->primaryKeyType().empty() ? "number" : related->primaryKeyType()}})));
    const std::string accessor = opts->get("class_name").isString() ? name : related->tableName();
    // The accessors are kept by this class, so a strong pointer would make classes that refer to
    // each other, or a class that refers to itself, keep one another alive for good.
    std::weak_ptr<PersistentClass> weakRelated = related;
    defineAccessor(
        accessor,
        [weakRelated, foreignKey](objects::Instance& self) -> Value {
            // Runs a query on each read and keeps nothing, so two reads give two separate objects.
            // No key, no matching row or a vanished class all give nil.
            const Value key = self.field(foreignKey);
            PersistentClassPtr cls = weakRelated.lock();
            if (key.isNil() || objects::isNullValue(key) || !cls) return {};
            PersistentObjectPtr found = cls->find(key).next();
            return found ? Value(std::static_pointer_cast<Object>(found)) : Value();
        },
        [weakRelated, foreignKey](objects::Instance& self, const Value& value) -> Value {
            auto other = value.as<PersistentObject>();
            PersistentClassPtr cls = weakRelated.lock();
            // The isa test lets objects of derived classes through as well.
            if (!other || !cls || !other->classInfo().isa(*cls))
                throw Error("Not an object of class " + (cls ? cls->name() : std::string("?")) + " (got " +
                            std::string(value.typeName()) + ")");
            // Only the key is copied, not the object. An object that has no key yet leaves the
            // foreign key empty, which is why save sets the back link again once the owner has its
            // key.
            self.setField(foreignKey, other->field(cls->primaryKey()));
            return value;
        });
    // The list setter of has_many reads this when a list is assigned, not when it is declared, so
    // the related class may declare its has_one after the owner's has_many.
    hasOneAccessor_ = accessor;
}

// Keeps nothing in this class's own table. For an owner table user with key id and a related table
// post, the accessor is posts and finds the rows of post whose user_id equals the owner's key.
void PersistentClass::has_many(const std::string& name, const Value& options) {
    checkName(Value(name), "has_many");
    TablePtr opts = optionsTable(options, "has_many");
    PersistentClassPtr related = relatedClass("has_many", name, opts);
    const std::string accessor = opts->get("class_name").isString() ? name : related->tableName() + "s";
    // Built the same way as the default foreign key of has_one, so the related class has to keep
    // that default name for its rows to be found.
    const std::string backField = tableName_ + "_" + primaryKey_;
    const std::string backName = tableName_;
    std::weak_ptr<PersistentClass> weakRelated = related;
    std::weak_ptr<PersistentClass> weakSelf = self();
    defineAccessor(
        accessor,
        [weakRelated, backField, weakSelf](objects::Instance& self) -> Value {
            PersistentClassPtr cls = weakRelated.lock();
            PersistentClassPtr own = weakSelf.lock();
            TablePtr list = Table::make();
            if (!cls || !own) return Value(list);
            const Value key = self.field(own->primaryKey());
            // An owner without a key can have no stored elements, and find_by would raise on nil.
            if (key.isNil()) return Value(list);
            // The list is built anew on each read, so appending to it links nothing; a list has to
            // be assigned to take effect.
            for (const PersistentObjectPtr& o : cls->find_by(backField, key).all())
                list->append(Value(std::static_pointer_cast<Object>(o)));
            return Value(list);
        },
        [weakRelated, backName](objects::Instance& self, const Value& value) -> Value {
            // Assigning only links and queues the elements; rows are written when the owner is
            // saved. Rows linked earlier and absent from the new list stay linked.
            PersistentClassPtr cls = weakRelated.lock();
            if (!value.isTable() || !cls) throw Error("Not an array of object");
            auto* parent = dynamic_cast<PersistentObject*>(&self);
            auto parentPtr = std::static_pointer_cast<PersistentObject>(parent->shared_from_this());
            // All elements are checked before the first one is linked, so a wrong element raises
            // and leaves the others and the queue unchanged.
            std::vector<PersistentObjectPtr> elements;
            for (const Value& element : value.asTable()->listValues()) {
                auto o = element.as<PersistentObject>();
                if (!o || !o->classInfo().isa(*cls))
                    throw Error("Not an object of class " + cls->name() + " (got " + std::string(element.typeName()) +
                                ")");
                elements.push_back(o);
            }
            const std::string back = cls->hasOneAccessor().empty() ? backName : cls->hasOneAccessor();
            for (const PersistentObjectPtr& o : elements) {
                setBackReference(*o, back, parentPtr);
                // The link just set may still lack a key when the owner is new, so the accessor
                // name is queued with the element for save to repeat the step.
                parent->pending().push_back({o, back});
            }
            return value;
        });
}

// --- Dynamic face ---

namespace {

Value objectValue(const PersistentObjectPtr& o) { return o ? Value(std::static_pointer_cast<Object>(o)) : Value(); }

// An iterator as the dynamic interface walks one: a function answering the next element, nil at the end.
Function iteratorFunction(ObjectIterator it) {
    // Held through a shared pointer so that copies of the function continue one common walk
    // instead of each having a position of its own.
    auto shared = std::make_shared<ObjectIterator>(std::move(it));
    return Function::fromValue([shared](const Values&) { return objectValue(shared->next()); });
}

// A declaration table: assigning an options table to a name declares it.
class DeclarationTable : public TableBehaviour {
public:
    DeclarationTable(std::weak_ptr<PersistentClass> cls, std::string kind)
        : cls_(std::move(cls)), kind_(std::move(kind)) {}
    Value get(const Table& self, const Value& key) override { return self.rawGet(key); }
    void set(Table& self, const Value& key, Value value) override {
        PersistentClassPtr cls = cls_.lock();
        // Once the class is gone an assignment is ignored without an error, and nothing is stored.
        if (!cls) return;
        checkName(key, kind_);
        if (kind_ == "has_p") cls->has_p(key.asString(), value);
        else if (kind_ == "has_one") cls->has_one(key.asString(), value);
        else cls->has_many(key.asString(), value);
        // Recorded only after the declaration succeeded, so a rejected one does not show up when
        // the table is walked. Nil is a valid way to declare without options and is kept as an
        // empty table, since a nil entry would vanish.
        self.rawSet(key, value.isNil() ? Value(Table::make()) : value);
    }
    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        return self.rawNext(key);
    }
    std::size_t length(const Table& self) override { return self.rawLength(); }

private:
    std::weak_ptr<PersistentClass> cls_;
    std::string kind_;
};

}  // namespace

void PersistentClass::addFindBy(Table& table, const std::string& field) {
    // The finder can outlive the class, so it holds a weak pointer and raises when called after
    // the class is gone. The value searched for is the second argument, as the class table comes
    // first.
    std::weak_ptr<PersistentClass> weak = self();
    table.set("find_by_" + field, Function([weak, field](const Values& a) -> Values {
                  PersistentClassPtr cls = weak.lock();
                  if (!cls) throw Error("the persistent class is gone");
                  return {iteratorFunction(cls->find_by(field, arg(a, 1)))};
              }));
}

TablePtr PersistentClass::dynamicTable() {
    // The same table is answered for as long as someone holds it; once it is dropped, the next
    // call builds a new one from the fields declared by then.
    if (TablePtr existing = dynamic_.lock()) return existing;
    std::weak_ptr<PersistentClass> weak = self();
    TablePtr t = Table::make();
    // Wraps a method body so that the class is locked for the whole call and cannot go away while
    // the body runs. The arguments are passed on unchanged, so bodies start reading at index 1,
    // after the class table.
    auto with = [weak](auto body) {
        return Function([weak, body](const Values& args) -> Values {
            PersistentClassPtr cls = weak.lock();
            if (!cls) throw Error("the persistent class is gone");
            return body(*cls, args);
        });
    };
    // The object of save, delete, get and set (the class comes first).
    auto objectArg = [](const Values& args, const char* function) {
        auto o = arg(args, 1).as<PersistentObject>();
        // Indexes count from 0 but argument numbers in messages from 1, so the object at index 1
        // is reported as argument 2.
        if (!o) throw badArgumentType(2, function, "persistent object", arg(args, 1));
        return o;
    };
    t->set("name", Value(name()));
    t->set("table_name", Value(tableName_));
    t->set("primary_key", Value(primaryKey_));
    t->set("establish_connection", with([](PersistentClass& c, const Values& a) -> Values {
               c.establish_connection(arg(a, 1).stringOr(kDriver), arg(a, 2).stringOr(""));
               return {true};
           }));
    t->set("close_connection",
           with([](PersistentClass& c, const Values&) -> Values { return {c.close_connection()}; }));
    t->set("execute",
           with([](PersistentClass& c, const Values& a) -> Values { return {c.execute(arg(a, 1).stringOr(""))}; }));
    t->set("nrows", with([](PersistentClass& c, const Values& a) -> Values {
               auto rows = std::make_shared<RowIterator>(c.nrows(arg(a, 1).stringOr("")));
               return {Function::fromValue([rows](const Values&) {
                   TablePtr row = rows->next();
                   return row ? Value(row) : Value();
               })};
           }));
    t->set("find_by_sql", with([](PersistentClass& c, const Values& a) -> Values {
               return {iteratorFunction(c.find_by_sql(arg(a, 1).stringOr("")))};
           }));
    t->set("find",
           with([](PersistentClass& c, const Values& a) -> Values { return {iteratorFunction(c.find(arg(a, 1)))}; }));
    t->set("getNumberOfRow", with([](PersistentClass& c, const Values& a) -> Values {
               return {Value(c.getNumberOfRow(arg(a, 1).stringOr("")))};
           }));
    t->set("save", with([objectArg](PersistentClass& c, const Values& a) -> Values {
               return {c.save(*objectArg(a, "save"))};
           }));
    t->set("delete", with([objectArg](PersistentClass& c, const Values& a) -> Values {
               return {c.delete_(*objectArg(a, "delete"))};
           }));
    t->set("create", with([](PersistentClass& c, const Values& a) -> Values {
               const Value& r = arg(a, 1);
               TablePtr record = r.isTable() ? r.asTable() : Table::make();
               // A table with a list part is taken as several records: two tables in a list create
               // two objects and answer a list of them. A table with only named fields has length
               // 0 and creates a single object, as does an empty table or a missing argument.
               if (record->length() >= 1) {
                   TablePtr list = Table::make();
                   for (const PersistentObjectPtr& o : c.createList(record)) list->append(objectValue(o));
                   return {Value(list)};
               }
               return {objectValue(c.create(record))};
           }));
    t->set("new", with([](PersistentClass& c, const Values& a) -> Values {
               // Builds the object without touching the database; its first save inserts the row.
               return {objectValue(c.make(arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr))};
           }));
    // Field access on objects: get(class, object, name), set(class, object, name, value).
    t->set("get", with([objectArg](PersistentClass&, const Values& a) -> Values {
               return {objectArg(a, "get")->get(arg(a, 2).stringOr(""))};
           }));
    t->set("set", with([objectArg](PersistentClass&, const Values& a) -> Values {
               return {objectArg(a, "set")->set(arg(a, 2).stringOr(""), arg(a, 3))};
           }));
    for (const char* kind : {"has_p", "has_one", "has_many"})
        t->set(kind, Value(Table::withBehaviour(std::make_shared<DeclarationTable>(weak, kind))));
    dynamic_ = t;
    // find_by_<field> for every field declared so far, and for those declared later through the
    // declaration table (looked up by name at call time).
    for (const std::string& field : persistentFields_)
        if (field != primaryKey_) addFindBy(*t, field);
    return t;
}

namespace SQLitePersistent {

Value makeModule() {
    TablePtr m = Table::make();
    // Scripts assign this marker to a field to clear its column, because save skips fields that
    // are nil.
    m->set("nullValue", objects::nullValue());
    m->set("persistent", Function([](const Values& args) -> Values {
               const Value& name = arg(args, 0);
               if (!name.isString()) throw badArgumentType(1, "persistent", "string", name);
               // Nothing is returned to the script; it reaches the new class through the global
               // variable that persistent sets under the class name.
               PersistentClass::persistent(name.asString(), PersistentOptions::fromValue(arg(args, 1)));
               return {};
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace SQLitePersistent

}  // namespace qk
