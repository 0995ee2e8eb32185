/*
 * Keeps a table of fields in memory, announces changes through the shared notification object, and
 * copies the table to or from a file when asked. A write flows from `writeLocalData` through
 * `sendDataNotification`, which gets the names from `namesOf`, to `notifyWithPrefix`, which sends
 * them. The configuration is a live table also reachable by script code, so it is read again at
 * each use. Scripts work on the table built by `dynamicTable`, whose functions forward to the
 * object.
 */
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKAsyncData.hpp"

#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTableProxy.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk {
namespace {

constexpr const char* kWhere = "QKAsyncData";

// Makes fresh inner tables on each call, because `namesOf` writes into `dataNotifications` and two
// data objects must not share one.
TablePtr defaults() {
    return Table::make({{"filename", QKAsyncData::kDefaultFilename},
                        {"dataNotifications", Value(Table::make())},
                        {"notificationsPrefix", Value(Table::make())},
                        {"shouldNotifyNils", true},
                        {"staticFields", false}});
}

// A list of names from one name or a list; null for anything else.
TablePtr asNames(const Value& names) {
    if (names.isTable()) return names.asTable();
    if (names.isString() || names.isNumber()) return Table::list({names});
    return nullptr;
}

// Nil and NaN cannot be table keys. The getters treat nil as a request for the whole table before
// they ask this.
bool isUsableKey(const Value& field) { return !field.isNil() && !(field.isNumber() && std::isnan(field.asNumber())); }

// An unreadable file counts as an empty table, so callers can index or walk the result without a
// null check.
TablePtr savedTable(const std::string& filename) {
    TablePtr saved = QKTableToDisk::read(filename);
    return saved ? saved : Table::make();
}

}  // namespace

// The caller's table is copied before the defaults are filled in, so names recorded later do not
// appear in it. A prefix given as one string is turned into a list, "game" becoming {"game"};
// wrong types raise an error.
std::shared_ptr<QKAsyncData> QKAsyncData::new_(const TablePtr& config) {
    TablePtr completed = QKTable::insertDefaultKeys(config ? QKTable::deepcopy(config) : Table::make(), defaults());
    OptionReader read(kWhere, Value(completed));
    // Called for its type check; the result is dropped because `filename()` reads the entry when
    // it is needed.
    static_cast<void>(read.optionalString("filename"));
    const Value notifications = completed->get("dataNotifications");
    if (!notifications.isTable())
        throw Error(optionWording({kWhere, "dataNotifications", "a table", notifications, Misuse::Fault::Type, false}));
    const Value prefix = completed->get("notificationsPrefix");
    if (prefix.isString()) completed->set("notificationsPrefix", Value(Table::list({prefix})));
    else if (!prefix.isTable())
        throw Error(
            optionWording({kWhere, "notificationsPrefix", "a table or a string", prefix, Misuse::Fault::Type, false}));
    return std::make_shared<QKAsyncData>(std::move(completed));
}

QKAsyncData::QKAsyncData(TablePtr config) : config_(std::move(config)), data_(Table::make()) {}

std::string QKAsyncData::filename() const { return config_->get("filename").stringOr(kDefaultFilename); }

// Reads the file on each call and leaves the data in memory alone.
Value QKAsyncData::peekDataFile(const Value& field, const std::string& filename) {
    TablePtr saved = savedTable(filename);
    if (field.isNil()) return Value(saved);
    return isUsableKey(field) ? saved->get(field) : Value();
}

// A read-only view, so that changes have to go through `writeLocalData`, which notifies.
TablePtr QKAsyncData::getLocalData() const { return QKTableProxy::newReadOnly(data_); }

Value QKAsyncData::getLocalData(const Value& field) const {
    if (field.isNil()) return Value(getLocalData());
    return isUsableKey(field) ? data_->get(field) : Value();
}

void QKAsyncData::writeLocalData(const Value& field, const Value& value) {
    if (!isUsableKey(field))
        throw Error("QKAsyncData: writeLocalData - the field must be a value other than nil or NaN");
    const Value stored = data_->get(field);
    // Writing 5 over 5 sends nothing, and neither does nil over an absent field. A stored table
    // always counts as changed, since its contents may have been altered in place while it still
    // compares equal to itself.
    if (stored == value && !stored.isTable()) return;
    data_->set(field, value);
    sendDataNotification(field);
}

// The entry `true` means the field's own name, and a string, number or list gives the names
// directly. Anything else yields null with `staticFields`; otherwise the field is recorded under
// its own name. Writing "coins" with no entry thus stores {"coins"}, and from then on
// `notifyAllCurrentData` covers that field too.
TablePtr QKAsyncData::namesOf(const Value& field) {
    Value notifications = config_->get("dataNotifications");
    if (!notifications.isTable()) {
        // An owner replaced it with something else; start again from an empty table.
        notifications = Value(Table::make());
        config_->set("dataNotifications", notifications);
    }
    const Value entry = notifications.asTable()->get(field);
    if (entry.isBool() && entry.asBool()) return Table::list({field});
    if (TablePtr names = asNames(entry)) return names;
    if (config_->get("staticFields").truthy()) return nullptr;
    TablePtr names = Table::list({field});
    notifications.asTable()->set(field, Value(names));
    return names;
}

void QKAsyncData::sendDataNotification(const Value& field) {
    if (!isUsableKey(field)) return;
    TablePtr names = namesOf(field);
    if (!names) return;
    // Read from the table rather than passed in, so the new value must be stored before this is
    // called.
    const Value value = data_->get(field);
    if (!value.isNil() || config_->get("shouldNotifyNils").truthy()) notifyWithPrefix(Value(names), value, field);
}

// Joins prefix and names into one path and sends a single notification: prefix {"game"} with names
// {"coins"} gives {"game", "coins"}. Listeners receive the value first, then the field.
void QKAsyncData::notifyWithPrefix(const Value& names, const Value& value, const Value& field) {
    TablePtr path = Table::make();
    if (TablePtr prefix = asNames(config_->get("notificationsPrefix")))
        for (const Value& name : prefix->listValues()) path->append(name);
    if (TablePtr list = asNames(names))
        for (const Value& name : list->listValues()) path->append(name);
    if (path->length() == 0) return;
    QKNotification::shared()->notify(Value(path), {value, field});
}

// Walks the configured fields, not the stored data: a field without a value is announced as nil if
// nils are notified, and a stored field without an entry is passed over.
void QKAsyncData::notifyAllCurrentData() {
    const Value notifications = config_->get("dataNotifications");
    if (!notifications.isTable()) return;
    // A listener may add names while this walks; the fields of the walk are the ones there now.
    std::vector<Value> fields;
    notifications.asTable()->forEach([&fields](const Value& key, const Value&) {
        fields.push_back(key);
        return true;
    });
    for (const Value& field : fields) sendDataNotification(field);
}

void QKAsyncData::clearLocalData() {
    data_->clear();
    // Comes after the clearing, so listeners are told nil for the known fields, or nothing when
    // `shouldNotifyNils` is off.
    notifyAllCurrentData();
}

bool QKAsyncData::overwriteSavedData() { return QKTableToDisk::write(data_, filename()); }

// Listeners may hear of a field twice: nil from the clearing, then its saved value. Without a
// saved table the memory simply stays empty.
void QKAsyncData::restoreLocalData() {
    clearLocalData();
    TablePtr saved = savedTable(filename());
    for (const auto& [field, value] : saved->entries()) writeLocalData(field, value);
}

bool QKAsyncData::hibernateData() {
    // Saved before clearing, or the emptied table would be written. The memory is cleared whatever
    // the write returns.
    const bool saved = overwriteSavedData();
    clearLocalData();
    return saved;
}

bool QKAsyncData::writeLocalDataAndSave(const Value& field, const Value& value) {
    writeLocalData(field, value);
    return overwriteSavedData();
}

bool QKAsyncData::clearLocalDataAndSave() {
    // The reverse order of `hibernateData`: here the cleared table is what should reach the file.
    clearLocalData();
    return overwriteSavedData();
}

// Each call builds a new table around the same object. The object must already be owned by a
// shared pointer, as `new_` arranges.
TablePtr QKAsyncData::dynamicTable() {
    std::weak_ptr<QKAsyncData> weak = std::static_pointer_cast<QKAsyncData>(shared_from_this());
    TablePtr t = Table::make();
    // The operations are called on the object (object first); the table keeps the object, so the
    // weak capture only breaks the cycle table -> function -> object -> table.
    auto op = [weak](auto body) {
        return Function([weak, body](const Values& args) -> Values {
            auto self = weak.lock();
            if (!self) throw Error("QKAsyncData: the data object is gone");
            // The arguments are passed on with the object still at index 0, so the operations read
            // their own from index 1.
            return body(*self, args);
        });
    };
    // The live table, not a copy: an entry changed by a script takes effect at the next use.
    t->set("config", Value(config_));
    t->set("getLocalData", op([](QKAsyncData& d, const Values& a) -> Values { return {d.getLocalData(arg(a, 1))}; }));
    t->set("writeLocalData", op([](QKAsyncData& d, const Values& a) -> Values {
               d.writeLocalData(arg(a, 1), arg(a, 2));
               return {};
           }));
    t->set("sendDataNotification", op([](QKAsyncData& d, const Values& a) -> Values {
               d.sendDataNotification(arg(a, 1));
               return {};
           }));
    t->set("notifyWithPrefix", op([](QKAsyncData& d, const Values& a) -> Values {
               d.notifyWithPrefix(arg(a, 1), arg(a, 2), arg(a, 3));
               return {};
           }));
    t->set("notifyAllCurrentData", op([](QKAsyncData& d, const Values&) -> Values {
               d.notifyAllCurrentData();
               return {};
           }));
    t->set("clearLocalData", op([](QKAsyncData& d, const Values&) -> Values {
               d.clearLocalData();
               return {};
           }));
    t->set("overwriteSavedData",
           op([](QKAsyncData& d, const Values&) -> Values { return {Value(d.overwriteSavedData())}; }));
    t->set("restoreLocalData", op([](QKAsyncData& d, const Values&) -> Values {
               d.restoreLocalData();
               return {};
           }));
    t->set("hibernateData", op([](QKAsyncData& d, const Values&) -> Values { return {Value(d.hibernateData())}; }));
    t->set("writeLocalDataAndSave", op([](QKAsyncData& d, const Values& a) -> Values {
               return {Value(d.writeLocalDataAndSave(arg(a, 1), arg(a, 2)))};
           }));
    t->set("clearLocalDataAndSave",
           op([](QKAsyncData& d, const Values&) -> Values { return {Value(d.clearLocalDataAndSave())}; }));
    // The functions hold the object weakly, so this entry is what keeps it alive for a script;
    // without it they would raise the error above.
    t->set("__object", Value(std::static_pointer_cast<Object>(shared_from_this())));
    return t;
}

Value QKAsyncData::makeModule() {
    TablePtr m = Table::make();
    // Weak because the module stores functions that capture it; a strong reference would form a
    // cycle.
    std::weak_ptr<Table> self = m;
    // Called on the module (module first) or as plain functions.
    auto rest = [self](const Values& args) { return withoutModule(self, args); };
    m->set("new", Function([rest](const Values& args) -> Values {
               const Value config = arg(rest(args), 0);
               if (!config.isNil() && !config.isTable()) throw badArgumentType(1, "new", "table", config);
               return {Value(new_(config.isTable() ? config.asTable() : nullptr)->dynamicTable())};
           }));
    m->set("peekDataFile", Function([rest](const Values& args) -> Values {
               const Values a = rest(args);
               const Value filename = arg(a, 1);
               if (!filename.isNil() && !filename.isString())
                   throw badArgumentType(2, "peekDataFile", "string", filename);
               return {peekDataFile(arg(a, 0), filename.stringOr(kDefaultFilename))};
           }));
    return Value(m);
}

void QKAsyncData::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
