/*
 * Each operation loads the stored table, takes or builds the record of one category, and writes
 * the whole table back when it has changed something. The store is either a named table or one
 * settings key, and readStore and writeStore make that choice by the same test so that they stay
 * on the same place. The configuration is the state held in memory; its gaps are filled as
 * categories are asked for. Adding a score touches both lists of a record, and only the best list
 * is sorted. Scripts reach the same methods through a table of functions that also holds the
 * manager.
 */
#include "qklibrary/QKHighScoresManager.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/Log.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk {
namespace {

// Answers the list itself and not a copy, so what the caller appends lands in the record. A field
// that is missing or is not a table is replaced by an empty list first, which lets a damaged
// record take new scores.
TablePtr listOf(const TablePtr& record, const char* field) {
    Value v = record->get(field);
    if (v.isTable()) return v.asTable();
    TablePtr list = Table::make();
    record->set(field, Value(list));
    return list;
}

// Drops entries from the end, so the list must already have its least wanted entries last: the
// oldest in the latest scores, the worst in a sorted best list. A size of 0 empties it.
void cut(const TablePtr& list, std::size_t size) {
    while (list->length() > size) list->removeLast();
}

// A score the named orders can place: a number that compares with every other (NaN compares with
// none and would leave the sort without an order).
bool isOrderedScore(const Value& v) { return v.isNumber() && !std::isnan(v.asNumber()); }

// The comparison is strict in both directions: two equal scores answer false either way, as the
// sort requires, and therefore keep their order in the list.
bool numberBefore(const Value& a, const Value& b, bool descending) {
    return descending ? a.asNumber() > b.asNumber() : a.asNumber() < b.asNumber();
}

}  // namespace

// Keeps the table it is given without copying it; `new_` makes the copy.
QKHighScoresManager::QKHighScoresManager(TablePtr config) : config_(std::move(config)) {}

// The copy matters because getConfigForCategory writes defaults into the configuration, which
// would otherwise show up in the caller's table. Without a configuration the manager starts from
// an empty table and each category gets the defaults.
std::shared_ptr<QKHighScoresManager> QKHighScoresManager::new_(const TablePtr& config) {
    return std::make_shared<QKHighScoresManager>(config ? config->deepcopy() : Table::make());
}

// Missing parts are created inside the manager's configuration and the live entry is answered, so
// a change made to it is seen by the next operation on that category. Only nil fields are filled:
// a value of the wrong type stays and is dealt with where it is used, in sizeOf, sortScores and
// newRecord.
TablePtr QKHighScoresManager::getConfigForCategory(const std::string& category) {
    Value categories = config_->get("categories");
    if (!categories.isTable()) {
        categories = Value(Table::make());
        config_->set("categories", categories);
    }
    Value entry = categories.asTable()->get(Value(category));
    if (!entry.isTable()) {
        entry = Value(Table::make());
        categories.asTable()->set(Value(category), entry);
    }
    const TablePtr& c = entry.asTable();
    if (c->get("size").isNil()) c->set("size", kDefaultSize);
    if (c->get("sort").isNil()) c->set("sort", kSortDescending);
    if (c->get("initialScores").isNil()) c->set("initialScores", Value(Table::make()));
    return c;
}

// Makes a configured size fit for a list length: the fraction is cut off, so 2.7 gives 2, a
// negative or non-finite size gives 0, and 5e9 is held to 1000000. The checks come before the
// cast, because casting a double that the integer type cannot hold is undefined behaviour.
std::size_t QKHighScoresManager::sizeOf(const TablePtr& categoryConfig) {
    const double size = categoryConfig->get("size").numberOr(kDefaultSize);
    if (!std::isfinite(size) || size < 0) return 0;
    return static_cast<std::size_t>(std::min(size, 1e6));
}

// Picks a comparison from the `sort` setting, sorts a copy of the entries, then refills the same
// list. With a comparison function no entry is dropped, since scores may then be tables or
// anything else the function understands.
void QKHighScoresManager::sortScores(const TablePtr& list, const TablePtr& categoryConfig,
                                     const std::string& category) {
    const Value sort = categoryConfig->get("sort");
    std::function<bool(const Value&, const Value&)> before;
    const bool named = sort == Value(kSortDescending) || sort == Value(kSortAscending);
    if (sort == Value(kSortDescending)) {
        before = [](const Value& a, const Value& b) { return numberBefore(a, b, true); };
    } else if (sort == Value(kSortAscending)) {
        before = [](const Value& a, const Value& b) { return numberBefore(a, b, false); };
    } else if (sort.isFunction()) {
        Function f = sort.asFunction();
        // Only the first answer of the function counts, and it must be truthy when `a` belongs
        // before `b`.
        before = [f](const Value& a, const Value& b) { return arg(f({a, b}), 0).truthy(); };
    } else {
        // Raised before the list is touched. A string that names neither order is reported as
        // "nil", other values by their type name.
        throw Error("ERROR : QKHighScoresManager : sortScore - function expected got " +
                    std::string(sort.isString() ? "nil" : sort.typeName()) + " instead");
    }
    Values values = list->listValues();
    if (named) {
        // The lists come from the store, which the player's device keeps: an entry that is not a
        // number (an edited or damaged save) cannot be placed, and would stop every later score of
        // the category. It is dropped, the rest is kept.
        const auto kept = std::stable_partition(values.begin(), values.end(), isOrderedScore);
        if (const auto dropped = std::distance(kept, values.end()); dropped > 0) {
            logWarning("WARNING : QKHighScoresManager : sortScore - dropped " + std::to_string(dropped) +
                       " score(s) of category '" + category + "' that are not numbers");
            values.erase(kept, values.end());
        }
    }
    // A merge sort stays within the list whatever a comparison function answers.
    std::stable_sort(values.begin(), values.end(), before);
    // The list is refilled in place because callers go on using the same table, which is already
    // part of the record.
    list->clear();
    for (Value& v : values) list->append(std::move(v));
}

// Builds a record without storing it. Score tables are copied one by one, and the best list is a
// further deep copy, so sorting it leaves the latest scores in their configured order and neither
// list shares a table with the configuration.
TablePtr QKHighScoresManager::newRecord(const std::string& category) {
    TablePtr c = getConfigForCategory(category);
    Value initial = c->get("initialScores");
    TablePtr scores = Table::make();
    if (initial.isTable())
        for (const Value& v : initial.asTable()->listValues())
            scores->append(v.isTable() ? Value(v.asTable()->deepcopy()) : v);
    TablePtr best = scores->deepcopy();
    sortScores(best, c, category);
    return Table::make({{"scores", Value(scores)}, {"highScores", Value(best)}});
}

// A string `filename` wins over `settingsKey`. A store that is absent or not a table reads as an
// empty one, which makes every category look new.
TablePtr QKHighScoresManager::readStore() {
    Value filename = config_->get("filename");
    if (filename.isString()) {
        TablePtr t = QKTableToDisk::read(filename.asString());
        return t ? t : Table::make();
    }
    Value key = config_->get("settingsKey");
    Value stored = QKSettingsFile::read(key.isString() ? key.asString() : std::string(kDefaultSettingsKey));
    return stored.isTable() ? stored.asTable() : Table::make();
}

void QKHighScoresManager::writeStore(const TablePtr& store) {
    Value filename = config_->get("filename");
    if (filename.isString()) {
        // A failed write is reported by the table store; the scores stay in memory for this run.
        static_cast<void>(QKTableToDisk::write(store, filename.asString()));
        return;
    }
    Value key = config_->get("settingsKey");
    QKSettingsFile::write(key.isString() ? key.asString() : std::string(kDefaultSettingsKey), Value(store));
}

// A plain read can therefore write: the first question about an unknown category stores its new
// record, so the next one finds it. The lists in an existing record are not checked here; the two
// getters below answer an empty list for a field that is not a table.
TablePtr QKHighScoresManager::getInfoForCategory(const std::string& category) {
    TablePtr store = readStore();
    Value record = store->get(Value(category));
    if (record.isTable()) return record.asTable();
    TablePtr created = newRecord(category);
    store->set(Value(category), Value(created));
    writeStore(store);
    return created;
}

TablePtr QKHighScoresManager::getScoresForCategory(const std::string& category) {
    Value v = getInfoForCategory(category)->get("scores");
    return v.isTable() ? v.asTable() : Table::make();
}

TablePtr QKHighScoresManager::getHighScoresForCategory(const std::string& category) {
    Value v = getInfoForCategory(category)->get("highScores");
    return v.isTable() ? v.asTable() : Table::make();
}

// Posts to the network first, if the category has a leaderboard, then updates both lists and
// stores the record.
void QKHighScoresManager::addScoreToCategory(const std::string& category, const Value& score) {
    TablePtr c = getConfigForCategory(category);
    TablePtr record = getInfoForCategory(category);
    const Value board = c->get("leaderboard");
    Value id, posted = score;
    if (board.isString()) id = board;
    else if (board.isTable()) {
        id = board.asTable()->get("id");
        Value key = board.asTable()->get("key");
        // A leaderboard table posts one field of the score, the one named by its `key`; if the
        // score is no table or there is no key, nil is posted. A leaderboard given as a string
        // posts the score as it is.
        posted = score.isTable() && !key.isNil() ? score.asTable()->get(key) : Value();
    }
    if (!id.isNil()) {
        Value network = QKRequire::require(QKGlobals::libPath() + "QKGameNetwork");
        if (network.isTable())
            if (Value post = network.asTable()->get("postHighScore"); post.isFunction())
                post.asFunction()({id, posted});
    }
    const std::size_t size = sizeOf(c);
    TablePtr scores = listOf(record, "scores");
    scores->insert(1, score);
    cut(scores, size);
    // The new score goes last, is sorted into place, and only then is the list cut. With size 3
    // and descending order, adding 80 to 90, 70, 50 gives 90, 80, 70, 50 and then 90, 80, 70.
    // Cutting before sorting would throw away the new score instead of the worst one.
    TablePtr best = listOf(record, "highScores");
    best->append(score);
    sortScores(best, c, category);
    cut(best, size);
    // The record alone came back from getInfoForCategory, so the full table is read again; writing
    // it whole keeps the other categories.
    TablePtr store = readStore();
    store->set(Value(category), Value(record));
    writeStore(store);
}

// Replaces the stored record by one built from the initial scores, whether or not the category was
// stored before.
void QKHighScoresManager::resetCategory(const std::string& category) {
    TablePtr record = newRecord(category);
    TablePtr store = readStore();
    store->set(Value(category), Value(record));
    writeStore(store);
}

// Needs a manager owned by a shared pointer, as `new_` makes it, because it calls
// shared_from_this.
TablePtr QKHighScoresManager::dynamicTable() {
    std::weak_ptr<QKHighScoresManager> weak = std::static_pointer_cast<QKHighScoresManager>(shared_from_this());
    TablePtr t = Table::make();
    // Wraps a body with the checks common to the operations. The function holds the manager
    // weakly, so one kept after the table and the manager are gone raises an error instead of
    // using a dead object.
    auto op = [weak](auto body) {
        return Function([weak, body](const Values& args) -> Values {
            auto self = weak.lock();
            if (!self) throw Error("QKHighScoresManager: the manager is gone");
            // Index 0 is the manager table of a method call, so the category is the second
            // argument and a score the third.
            const Value& category = arg(args, 1);
            if (!category.isString()) throw Error("QKHighScoresManager: a category name must be a string");
            return body(*self, category.asString(), args);
        });
    };
    // This is the manager's own table, so a script that edits it changes later operations.
    t->set("config", Value(config_));
    t->set("getConfigForCategory", op([](QKHighScoresManager& m, const std::string& c, const Values&) -> Values {
               return {Value(m.getConfigForCategory(c))};
           }));
    t->set("getInfoForCategory", op([](QKHighScoresManager& m, const std::string& c, const Values&) -> Values {
               return {Value(m.getInfoForCategory(c))};
           }));
    t->set("getScoresForCategory", op([](QKHighScoresManager& m, const std::string& c, const Values&) -> Values {
               return {Value(m.getScoresForCategory(c))};
           }));
    t->set("getHighScoresForCategory", op([](QKHighScoresManager& m, const std::string& c, const Values&) -> Values {
               return {Value(m.getHighScoresForCategory(c))};
           }));
    t->set("addScoreToCategory", op([](QKHighScoresManager& m, const std::string& c, const Values& a) -> Values {
               m.addScoreToCategory(c, arg(a, 2));
               return {};
           }));
    t->set("resetCategory", op([](QKHighScoresManager& m, const std::string& c, const Values&) -> Values {
               m.resetCategory(c);
               return {};
           }));
    // The table keeps its manager alive, as the system's manager table is the manager.
    t->set("__manager", Value(std::static_pointer_cast<Object>(shared_from_this())));
    return t;
}

Value QKHighScoresManager::makeModule() {
    TablePtr m = Table::make();
    m->set("new", Function([](const Values& args) -> Values {
               // Called as a method (module first) or as a function.
               const Value& config = arg(args, 0).isTable() && arg(args, 0).asTable()->get("new").isFunction()
                                         ? arg(args, 1)
                                         : arg(args, 0);
               // A configuration that is not a table counts as none, and the manager then runs on
               // defaults.
               auto manager = new_(config.isTable() ? config.asTable() : nullptr);
               return {Value(manager->dynamicTable())};
           }));
    return Value(m);
}

void QKHighScoresManager::defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
