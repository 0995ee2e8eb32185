#include "qklibrary/QKTableToDisk.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKPersistence.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDB.hpp"
#include "qklibrary/QKTableToFile.hpp"

namespace qk::QKTableToDisk {
namespace {

using QKTableToDiskCommon::close_connection_with_log;
using QKTableToDiskCommon::directoryToValue;
using QKTableToDiskCommon::getDefaultParams;
using QKTableToDiskCommon::open_connection_with_directory;
using QKTableToDiskCommon::TableRead;

void report(const std::string& message, const std::string& trace = {}) { QKErrorAnalytics::sendErrorMessage(message, trace); }

struct Backend {
    std::string identifier;
    Value module;
};

// The facade of one run: configured when first used, with the module loader of that run.
struct State {
    explicit State(Loop&) {}
    bool configured = false;
    Backend primary;
    std::vector<Backend> fallbacks;
    // Which identifier each loaded backend was loaded by; weak, so a backend unloaded is forgotten.
    std::vector<std::pair<std::weak_ptr<Table>, std::string>> names;
    // The facade's own module tables of this run, which are never a backend.
    std::vector<std::weak_ptr<Table>> facades;
    bool ignoringWrites = false;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

PersistentClass& metadata() {
    static const PersistentClassPtr cls = [] {
        auto c = std::make_shared<PersistentClass>(kMetadataClassName, PersistentOptions{});
        objects::registerClass(c);
        c->has_p("filename", Value(Table::make({{"is", "rw"}, {"isa", "string"}})));
        c->has_p("usedModulePath", Value(Table::make({{"is", "rw"}, {"isa", "string"}})));
        c->dbFilename = kMetadataDatabaseFileName;
        c->sql_create = std::string("CREATE TABLE IF NOT EXISTS ") + kMetadataTableName +
                        " (id INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT NOT NULL UNIQUE, usedModulePath TEXT NOT NULL)";
        return c;
    }();
    return *cls;
}

Value loadBackend(State& s, const std::string& identifier) {
    QKPersistence::defineModules(QKGlobals::libPath());
    Value module = QKRequire::require(identifier);
    if (module.isTable()) {
        bool known = false;
        for (auto& [weak, name] : s.names) known = known || weak.lock() == module.asTable();
        if (!known) s.names.emplace_back(module.asTable(), identifier);
    }
    return module;
}

std::string nameOf(State& s, const Value& module) {
    if (module.isTable())
        for (auto& [weak, name] : s.names)
            if (weak.lock() == module.asTable()) return name;
    return kUnknownModuleName;
}

bool hasFunction(const Value& module, const char* name) { return module.isTable() && module.asTable()->get(name).isFunction(); }

bool isFacade(const State& s, const Value& module) {
    if (!module.isTable()) return false;
    for (const auto& weak : s.facades)
        if (weak.lock() == module.asTable()) return true;
    return false;
}

bool sameModule(const Value& a, const Value& b) { return a.isTable() && b.isTable() && a.asTable() == b.asTable(); }

State& configured() {
    auto s = state();
    if (s->configured) return *s;
    s->configured = true;
    const std::string libPath = QKGlobals::libPath();
    std::string primary = libPath + (QKGlobals::platform().simulator ? QKTableToFile::kModuleName : QKTableToDB::kModuleName);
    std::vector<std::string> fallbacks;
    bool fallbackGiven = false;
    Value config = QKRequire::require(QKGlobals::libConfigPath() + kConfigModule);
    if (config.isTable()) {
        if (Value p = config.asTable()->get("primary"); p.isString()) primary = p.asString();
        if (Value f = config.asTable()->get("fallback"); f.isTable()) {
            fallbackGiven = true;
            for (const Value& id : f.asTable()->listValues())
                if (id.isString()) fallbacks.push_back(id.asString());
        }
    }
    if (!fallbackGiven) fallbacks.push_back(libPath + QKTableToFile::kModuleName);
    s->primary = {primary, loadBackend(*s, primary)};
    // The facade as its own backend would read and write itself until the stack ran out.
    for (const std::string& id : fallbacks) {
        Value module = loadBackend(*s, id);
        if (isFacade(*s, module)) report(formatArgs("QKTableToDisk: invalid fallback module '%s'", id));
        else s->fallbacks.push_back({id, module});
    }
    if (!hasFunction(s->primary.module, "read") || !hasFunction(s->primary.module, "write") ||
        isFacade(*s, s->primary.module)) {
        s->configured = false;
        s->fallbacks.clear();
        throw Error("QKTableToDisk: invalid primary module");
    }
    return *s;
}

// A backend's `read` answers a table, or false; false and a reason text when the table is stored
// but could not be read now.
TableRead backendRead(const Value& module, const std::string& name, BaseDirectory directory) {
    if (!hasFunction(module, "read")) return TableRead::absent();
    Values answer = module.asTable()->get("read").asFunction()({Value(name), directoryToValue(directory)});
    if (arg(answer, 0).isTable()) return TableRead::found(arg(answer, 0).asTable());
    if (arg(answer, 0) == Value(false) && arg(answer, 1).isString())
        return TableRead::unreadable(arg(answer, 1).asString());
    return TableRead::absent();
}

// The backend the metadata of the directory names for the name, or nothing. Only a backend of this
// run or one of the library's two stores is taken: a row may name any module, and one that is no
// table store (the facade itself, the settings store, a game module with a `read`) would be loaded
// and asked to read, recursing into the facade or into a store that is still loading. Such a row is
// reported and the name is read as unrecorded.
std::optional<Backend> recordedBackend(State& s, const std::string& name, BaseDirectory directory) {
    PersistentClass& cls = metadata();
    if (!open_connection_with_directory(cls, directory)) return std::nullopt;
    Value identifier;
    try {
        if (PersistentObjectPtr row = cls.find_by("filename", Value(name)).next()) identifier = row->field("usedModulePath");
    } catch (const Error& e) {
        report(formatArgs("QKTableToDiskMetadata: Failed to read '%s': %s", name, e.message()), e.stackTrace());
    }
    close_connection_with_log(cls);
    if (identifier.isNil()) return std::nullopt;
    Value module;
    if (identifier.isString()) {
        const std::string& id = identifier.asString();
        const std::string libPath = QKGlobals::libPath();
        if (id == s.primary.identifier) module = s.primary.module;
        for (const Backend& fallback : s.fallbacks)
            if (module.isNil() && id == fallback.identifier) module = fallback.module;
        if (module.isNil() && (id == libPath + QKTableToDB::kModuleName || id == libPath + QKTableToFile::kModuleName))
            module = loadBackend(s, id);
    }
    if (!hasFunction(module, "read") || isFacade(s, module)) {
        report(formatArgs("QKTableToDiskMetadata: Invalid module for '%s': %s", name, identifier.toString()));
        return std::nullopt;
    }
    return Backend{identifier.asString(), module};
}

void recordPrimary(State& s, const std::string& name, BaseDirectory directory) {
    PersistentClass& cls = metadata();
    // A metadata database damaged below its header, or whose table is no longer the store's, fails
    // only here: it is moved aside once and a new one records the name. Reads lose nothing by it,
    // since an unrecorded name is asked of the primary.
    for (bool retried = false;; retried = true) {
        if (!open_connection_with_directory(cls, directory)) return;
        try {
            PersistentObjectPtr row = cls.find_by("filename", Value(name)).next();
            if (!row) row = cls.make(Table::make({{"filename", Value(name)}}));
            if (row->field("usedModulePath") != Value(s.primary.identifier)) {
                row->setField("usedModulePath", Value(s.primary.identifier));
                row->save();
            }
        } catch (const Error& e) {
            if (!retried && QKTableToDiskCommon::isDamagedStore(e) &&
                QKTableToDiskCommon::moveDamagedDatabaseAside(cls, directory, e.message()))
                continue;
            report(formatArgs("QKTableToDiskMetadata: Failed to write to '%s': %s", name, e.message()), e.stackTrace());
        }
        close_connection_with_log(cls);
        return;
    }
}

}  // namespace

TableRead readResult(std::string_view name, BaseDirectory directory, const std::optional<TableLocation>& defaultTable) {
    State& s = configured();
    const auto [file, base] = getDefaultParams(name, directory);
    // The backends to ask, in order: the recorded one, then the primary (every write goes there, so
    // a name whose record is lost or unusable is found again), then the fallbacks. The resource
    // directory has no records and no primary: the JSON-file store reads it.
    std::optional<Backend> chosen;
    std::vector<Backend> order;
    if (base == BaseDirectory::Resource) {
        const std::string id = QKGlobals::libPath() + QKTableToFile::kModuleName;
        chosen = Backend{id, loadBackend(s, id)};
    } else {
        chosen = recordedBackend(s, file, base);
    }
    if (chosen) order.push_back(*chosen);
    if (base != BaseDirectory::Resource) order.push_back(s.primary);
    order.insert(order.end(), s.fallbacks.begin(), s.fallbacks.end());
    std::vector<Value> asked;
    for (const Backend& backend : order) {
        bool again = false;
        for (const Value& m : asked) again = again || sameModule(m, backend.module);
        if (again) continue;
        asked.push_back(backend.module);
        TableRead found = backendRead(backend.module, file, base);
        if (found.isFound()) return found;
        // What the later backends hold is older than what this one could not read; a default copied
        // in would replace it.
        if (found.isUnreadable()) {
            report(formatArgs("QKTableToDisk: '%s' could not be read with module '%s': %s", file,
                              nameOf(s, backend.module), found.reason));
            return found;
        }
        if (chosen && sameModule(backend.module, chosen->module))
            report(formatArgs("QKTableToDisk: read for '%s' failed with saved module '%s'", file,
                              nameOf(s, backend.module)));
    }
    if (defaultTable) {
        TableRead copied = readResult(defaultTable->name, defaultTable->directory);
        if (copied.isFound()) write(copied.table, file, base);
        return copied;
    }
    return TableRead::absent();
}

TablePtr read(std::string_view name, BaseDirectory directory, const std::optional<TableLocation>& defaultTable) {
    return readResult(name, directory, defaultTable).table;
}

bool write(const TablePtr& table, std::string_view name, BaseDirectory directory) {
    if (directory == BaseDirectory::Resource) throw Error("Can't write to ResourceDirectory");
    State& s = configured();
    const auto [file, base] = getDefaultParams(name, directory);
    if (s.ignoringWrites) {
        logInfo(formatArgs("QKTableToDisk: Write for '%s' ignored", file));
        return false;
    }
    if (!table) throw Error("ERROR : QKTableToDisk : write - table to write is nil!");
    // Names become file names in the simulator and may become one again when the configuration moves,
    // so a name that would leave its directory is refused whatever the primary is.
    if (FileResult<std::filesystem::path> where = Engine::current().files().path(file, base); !where) {
        report(formatArgs("QKTableToDisk: Write for '%s' refused: %s", file, where.message));
        return false;
    }
    Value answer = arg(s.primary.module.asTable()->get("write").asFunction()({Value(table), Value(file), directoryToValue(base)}), 0);
    // A backend answers false when it did not store the table; the system's backends that answer
    // nothing are taken at their word.
    if (answer == Value(false)) return false;
    recordPrimary(s, file, base);
    return true;
}

void setIgnoringWrites(bool flag) { state()->ignoringWrites = flag; }
bool isIgnoringWrites() { return state()->ignoringWrites; }

std::string getMetadataDatabaseFilename() { return kMetadataDatabaseFileName; }

std::optional<std::vector<MetadataEntry>> getAllMetadata(BaseDirectory directory) {
    PersistentClass& cls = metadata();
    if (!open_connection_with_directory(cls, directory)) return std::nullopt;
    std::vector<MetadataEntry> entries;
    try {
        for (const PersistentObjectPtr& row : cls.find().all())
            entries.push_back({row->field("filename").stringOr(""), row->field("usedModulePath").stringOr("")});
    } catch (const Error& e) {
        report(formatArgs("QKTableToDiskMetadata: Failed to read '%s': %s", "*", e.message()), e.stackTrace());
    }
    close_connection_with_log(cls);
    return entries;
}

std::string primaryModulePath() { return configured().primary.identifier; }

std::vector<std::string> fallbackModulePaths() {
    std::vector<std::string> out;
    for (const Backend& b : configured().fallbacks) out.push_back(b.identifier);
    return out;
}

Value makeModule() {
    State& s = configured();
    TablePtr m = Table::make();
    s.facades.push_back(m);
    m->set("read", Function([](const Values& args) -> Values {
        auto where = QKTableToDiskCommon::locationFromValues(arg(args, 0), arg(args, 1), "QKTableToDisk");
        if (!where) return {};
        TablePtr t = read(where->name, where->directory, QKTableToDiskCommon::defaultFromValue(arg(args, 2), true));
        return t ? Values{Value(t)} : Values{};
    }));
    m->set("write", Function([](const Values& args) -> Values {
        const Value& table = arg(args, 0);
        auto where = QKTableToDiskCommon::locationFromValues(arg(args, 1), arg(args, 2), "QKTableToDisk");
        if (!where) return {false};
        if (where->directory == BaseDirectory::Resource) throw Error("Can't write to ResourceDirectory");
        if (!table.isTable()) throw Error("ERROR : QKTableToDisk : write - table to write is nil!");
        return {write(table.asTable(), where->name, where->directory)};
    }));
    m->set("setIgnoringWrites", Function::fromVoid([](const Values& args) { setIgnoringWrites(arg(args, 0).truthy()); }));
    m->set("getMetadataDatabaseFilename", Function([](const Values&) -> Values { return {Value(kMetadataDatabaseFileName)}; }));
    m->set("getAllMetadata", Function([](const Values& args) -> Values {
        auto base = QKTableToDiskCommon::directoryFromValue(arg(args, 0));
        if (!base) return {};
        auto entries = getAllMetadata(*base);
        if (!entries) return {};
        TablePtr list = Table::make();
        for (const MetadataEntry& e : *entries)
            list->append(Value(Table::make({{"filename", Value(e.filename)}, {"usedModulePath", Value(e.usedModulePath)}})));
        return {Value(list)};
    }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTableToDisk
