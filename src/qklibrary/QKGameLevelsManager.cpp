/*
 * Keeps a game's level list in step with what was saved about it, and moves the current level
 * within that list. `initWithParams` must run first, as `new_` does, because the other operations
 * read the three tables it sets up. The definitions, the saved infos and the name map are shared
 * state: the getters write into the definitions, while the operations that change the current
 * level or a lock write the saved infos and end in `commit`. Names are turned into 1-based
 * indexes, and all further work is done by index.
 */
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameLevelsManager.hpp"

#include <cmath>

#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk {
namespace {

constexpr const char* kWhere = "ERROR : QKGameLevelsManager";

// Lets an operation be called with or without the face as first argument: face.setLevel(face, 2)
// and face.setLevel(2) both leave just 2. The test is for the very same table, so another table
// given as a real argument stays.
Values rest(const Values& args, const TablePtr& self) {
    if (!args.empty() && args[0].isTable() && self && args[0].asTable() == self)
        return Values(args.begin() + 1, args.end());
    return args;
}

}  // namespace

std::shared_ptr<QKGameLevelsManager> QKGameLevelsManager::new_(const TablePtr& config) {
    auto manager = std::make_shared<QKGameLevelsManager>();
    manager->initWithParams(config ? config : Table::make());
    return manager;
}

// Rebuilds the whole state from the configuration and the store, so it can also be run again on a
// living manager through the face.
void QKGameLevelsManager::initWithParams(const TablePtr& config) {
    const OptionReader read("QKGameLevelsManager : new", Value(config));
    key_ = read.fillValue("key", kDefaultKey).stringOr(kDefaultKey);
    const Value filename = config->get("saveFilename");
    // Anything but a string counts as no file name, which selects the settings store here and in
    // `commit` alike.
    saveFilename_ = filename.isString() ? std::optional<std::string>(filename.asString()) : std::nullopt;
    const Value initialLevel = read.fillValue("initialLevel", 1);
    const Value levels = read.fillValue("levels", Value(Table::make()));
    levels_ = levels.isTable() ? levels.asTable() : Table::make();
    names_ = Table::make();

    TablePtr stored;
    if (saveFilename_) {
        stored = QKTableToDisk::read(*saveFilename_);
    } else {
        const Value v = QKSettingsFile::read(key_);
        if (v.isTable()) stored = v.asTable();
    }
    savedInfos_ = stored ? stored : Table::make();
    // `initialLevel` counts only while no usable current level is stored: with 4 stored and
    // `initialLevel` 1, the level stays 4. An `initialLevel` that is no finite number falls back
    // to 1.
    if (!numberIn(savedInfos_->get("currentLevel"), Finite::Required))
        savedInfos_->set("currentLevel", numberIn(initialLevel, Finite::Required) ? initialLevel : Value(1));
    TablePtr saved = savedLevels();
    for (std::size_t i = 1; i <= levels_->length(); ++i) {
        const Value definition = levels_->get(Value(i));
        // A skipped entry still uses up its index, so the levels behind it keep their numbers and
        // their saved infos.
        if (!definition.isTable()) continue;
        const TablePtr& d = definition.asTable();
        Value entry = saved->get(Value(i));
        if (!entry.isTable()) {
            // The definition's own `savedInfos` table becomes the saved entry itself, not a copy,
            // so the game's starting values are stored with the first commit.
            entry = d->get("savedInfos").isTable() ? d->get("savedInfos") : Value(Table::make());
            saved->set(Value(i), entry);
        }
        const TablePtr& info = entry.asTable();
        // Only a stored boolean is kept. Otherwise the definition decides, and a missing `locked`
        // becomes false, so every entry handled here ends with a real boolean.
        if (!info->get("locked").isBool()) info->set("locked", d->get("locked").truthy());
        d->set("locked", info->get("locked"));
        // Nil and NaN cannot be table keys, so such levels can be reached by index only. When two
        // levels share a name, the later index replaces the earlier one.
        if (const Value name = d->get("name"); !name.isNil() && !(name.isNumber() && std::isnan(name.asNumber())))
            names_->set(name, Value(i));
    }
    commit();
}

// Although const, this may add an empty `levels` list to the saved infos. The answer is the live
// list, so entries set in it are part of the next commit.
TablePtr QKGameLevelsManager::savedLevels() const {
    Value levels = savedInfos_->get("levels");
    if (!levels.isTable()) {
        levels = Value(Table::make());
        savedInfos_->set("levels", levels);
    }
    return levels.asTable();
}

// Null means that nothing is saved for this index. Otherwise the caller gets the live entry, and
// changes to it need a `commit` to be stored.
TablePtr QKGameLevelsManager::savedInfoOf(double index) const {
    const Value info = savedLevels()->get(Value(index));
    return info.isTable() ? info.asTable() : nullptr;
}

void QKGameLevelsManager::commit() {
    if (saveFilename_) {
        // A failed write is reported by the table store; the saved infos stay in memory.
        static_cast<void>(QKTableToDisk::write(savedInfos_, *saveFilename_));
        return;
    }
    QKSettingsFile::write(key_, Value(savedInfos_));
}

std::optional<double> QKGameLevelsManager::levelIndexByName(const Value& name) const {
    // The same keys that are never entered into the name map are turned away before the lookup.
    if (name.isNil() || (name.isNumber() && std::isnan(name.asNumber()))) return std::nullopt;
    return numberIn(names_->get(name));
}

bool QKGameLevelsManager::setLevel(const Value& indexOrName) {
    Value index = indexOrName;
    // Only strings are looked up as names. A number is always taken as an index, even if some
    // level has that number as its name. An unknown name becomes nil and is then refused by the
    // number test below.
    if (index.isString()) {
        const auto found = levelIndexByName(index);
        index = found ? Value(*found) : Value();
    }
    if (!index.isNumber())
        throw Error(std::string(kWhere) + " : setLevel - number expected got " + std::string(index.typeName()) +
                    " instead.");
    if (!std::isfinite(index.asNumber()))
        throw Error(std::string(kWhere) + " : setLevel - finite number expected got " + index.toString() + " instead.");
    // An index without a definition is stored as well; `getLevel` then answers null until another
    // level is set.
    savedInfos_->set("currentLevel", index);
    commit();
    return true;
}

// Writes the navigation fields into the definition and returns that same table, so a later call
// for the same index updates what an earlier caller still holds.
TablePtr QKGameLevelsManager::getLevelForIndex(const Value& indexValue) {
    const auto index = numberIn(indexValue, Finite::Required);
    if (!index) return nullptr;
    const Value definition = levels_->get(Value(*index));
    if (!definition.isTable()) return nullptr;
    const TablePtr& d = definition.asTable();
    const double count = static_cast<double>(levels_->length());
    d->set("index", *index);
    // Nil marks the ends of the list. With 3 levels, index 1 gets no `previousIndex` and
    // `nextIndex` 2, while index 3 gets `previousIndex` 2 and no `nextIndex`.
    d->set("previousIndex", *index - 1 > 0 ? Value(*index - 1) : Value());
    d->set("nextIndex", *index + 1 <= count ? Value(*index + 1) : Value());
    if (const TablePtr info = savedInfoOf(*index)) {
        d->set("locked", info->get("locked"));
        d->set("savedInfos", Value(info));
    }
    return d;
}

TablePtr QKGameLevelsManager::getLevelForName(const Value& name) {
    const auto index = levelIndexByName(name);
    return index ? getLevelForIndex(Value(*index)) : nullptr;
}

TablePtr QKGameLevelsManager::getLevel() { return getLevelForIndex(savedInfos_->get("currentLevel")); }

// Moves by `delta` and answers false, with nothing changed, when there is no such level or it is
// locked and `unlock` is not given. With 3 levels and the current one 3, a delta of 1 gives 4,
// which is past the end.
bool QKGameLevelsManager::go(double delta, bool unlock) {
    const auto current = numberIn(savedInfos_->get("currentLevel"), Finite::Required);
    if (!current) return false;
    const double target = *current + delta;
    if (target < 1 || target > static_cast<double>(levels_->length())) return false;
    const TablePtr info = savedInfoOf(target);
    // A level without saved info counts as open.
    if (info && info->get("locked").truthy()) {
        if (!unlock) return false;
        // Unlocking commits on its own before `setLevel` commits again, so this path writes the
        // store twice.
        setLevelLockedByIndex(Value(target), false);
    }
    return setLevel(Value(target));
}

bool QKGameLevelsManager::goToNextLevel(bool unlock) { return go(1, unlock); }
bool QKGameLevelsManager::goToPreviousLevel(bool unlock) { return go(-1, unlock); }

void QKGameLevelsManager::setLevelLockedByIndex(const Value& indexValue, bool locked) {
    const auto index = numberIn(indexValue, Finite::Required);
    if (!index) return;
    // The lock state is held in the saved info and in the definition. Both are set so that a
    // definition the game already holds shows the new state without another getter call.
    if (const TablePtr info = savedInfoOf(*index)) info->set("locked", locked);
    if (const Value d = levels_->get(Value(*index)); d.isTable()) d.asTable()->set("locked", locked);
    commit();
}

void QKGameLevelsManager::setLevelLockedByName(const Value& name, bool locked) {
    if (const auto index = levelIndexByName(name)) setLevelLockedByIndex(Value(*index), locked);
}

// Builds a new face at each call. The manager must already be owned by a shared pointer, since
// `shared_from_this` is used here.
TablePtr QKGameLevelsManager::dynamicTable() {
    std::weak_ptr<QKGameLevelsManager> weak = std::static_pointer_cast<QKGameLevelsManager>(shared_from_this());
    TablePtr t = Table::make();
    std::weak_ptr<Table> weakTable = t;
    // The operations hold the manager and the face weakly. A strong hold on the face would form a
    // cycle, as the face holds the operations.
    auto op = [weak, weakTable](auto body) {
        return Function([weak, weakTable, body](const Values& args) -> Values {
            auto self = weak.lock();
            if (!self) throw Error(std::string(kWhere) + " : the manager is gone");
            return body(*self, rest(args, weakTable.lock()));
        });
    };
    auto level = [](const TablePtr& l) { return l ? Value(l) : Value(); };
    t->set("key", Value(key_));
    if (saveFilename_) t->set("saveFilename", Value(*saveFilename_));
    // These are the manager's own tables, not copies, so fields the game writes into `savedInfos`
    // are stored by the next `commit`.
    t->set("levels", Value(levels_));
    t->set("savedInfos", Value(savedInfos_));
    t->set("names", Value(names_));
    t->set("initWithParams", op([](QKGameLevelsManager& m, const Values& a) -> Values {
               m.initWithParams(arg(a, 0).isTable() ? arg(a, 0).asTable() : Table::make());
               return {};
           }));
    t->set("setLevel", op([](QKGameLevelsManager& m, const Values& a) -> Values { return {m.setLevel(arg(a, 0))}; }));
    t->set("getLevel", op([level](QKGameLevelsManager& m, const Values&) -> Values { return {level(m.getLevel())}; }));
    t->set("getLevelForIndex", op([level](QKGameLevelsManager& m, const Values& a) -> Values {
               return {level(m.getLevelForIndex(arg(a, 0)))};
           }));
    t->set("getLevelForName", op([level](QKGameLevelsManager& m, const Values& a) -> Values {
               return {level(m.getLevelForName(arg(a, 0)))};
           }));
    t->set("levelIndexByName", op([](QKGameLevelsManager& m, const Values& a) -> Values {
               const auto index = m.levelIndexByName(arg(a, 0));
               return {index ? Value(*index) : Value()};
           }));
    t->set("goToNextLevel",
           op([](QKGameLevelsManager& m, const Values& a) -> Values { return {m.goToNextLevel(arg(a, 0).truthy())}; }));
    t->set("goToPreviousLevel", op([](QKGameLevelsManager& m, const Values& a) -> Values {
               return {m.goToPreviousLevel(arg(a, 0).truthy())};
           }));
    t->set("setLevelLockedByIndex", op([](QKGameLevelsManager& m, const Values& a) -> Values {
               m.setLevelLockedByIndex(arg(a, 0), arg(a, 1).truthy());
               return {};
           }));
    t->set("setLevelLockedByName", op([](QKGameLevelsManager& m, const Values& a) -> Values {
               m.setLevelLockedByName(arg(a, 0), arg(a, 1).truthy());
               return {};
           }));
    t->set("commit", op([](QKGameLevelsManager& m, const Values&) -> Values {
               m.commit();
               return {};
           }));
    // This strong reference is what keeps the manager alive for as long as the face is.
    t->set("__manager", Value(std::static_pointer_cast<Object>(shared_from_this())));
    return t;
}

Value QKGameLevelsManager::makeModule() { return Value(moduleWithNew<QKGameLevelsManager>()); }

void QKGameLevelsManager::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk
