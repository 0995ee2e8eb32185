#include "qklibrary/QKTableToDisk.hpp"

#include <algorithm>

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
using QKTableToDiskCommon::TableBackend;
using QKTableToDiskCommon::TableRead;

void report(const std::string& message, const std::string& trace = {}) {
    QKErrorAnalytics::sendErrorMessage(message, trace);
}

// A backend module that the configuration names and the library does not link, reached through its
// module table: `read` (name, directory name) answering a table, or false (false and a reason text
// when the table is stored but could not be read now), and `write` (table, name, directory name)
// answering false when it did not store the table.
class ModuleBackend final : public TableBackend {
public:
    explicit ModuleBackend(Value module) : module_(std::move(module)) {}
    const Value& module() const { return module_; }

    TableRead read(const std::string& name, BaseDirectory directory,
                   const std::optional<TableLocation>& defaultTable) override {
        const Value read = field("read");
        if (!read.isFunction()) return TableRead::absent();
        Values args{Value(name), directoryToValue(directory)};
        if (defaultTable)
            args.push_back(Value(Table::make(
                {{"fileName", Value(defaultTable->name)}, {"directory", directoryToValue(defaultTable->directory)}})));
        Values answer = read.asFunction()(args);
        if (arg(answer, 0).isTable()) return TableRead::found(arg(answer, 0).asTable());
        if (arg(answer, 0) == Value(false) && arg(answer, 1).isString())
            return TableRead::unreadable(arg(answer, 1).asString());
        return TableRead::absent();
    }
    bool write(const TablePtr& table, const std::string& name, BaseDirectory directory) override {
        if (!table) throw Error("ERROR : QKTableToDisk : write - table to write is nil!");
        const Value write = field("write");
        if (!write.isFunction()) return false;
        // The system's backends that answer nothing are taken at their word.
        return arg(write.asFunction()({Value(table), Value(name), directoryToValue(directory)}), 0) != Value(false);
    }
    std::string getFilenameInDiskFor(const std::string& name) override {
        const Value get = field("getFilenameInDiskFor");
        return get.isFunction() ? arg(get.asFunction()({Value(name)}), 0).stringOr("") : std::string();
    }

private:
    Value field(const char* name) const { return module_.isTable() ? module_.asTable()->get(name) : Value(); }
    Value module_;
};

struct Backend {
    std::string identifier;
    std::shared_ptr<TableBackend> store;
};

// The facade of one run: configured when first used, with the module loader of that run.
struct State {
    explicit State(Loop&) {}
    bool configured = false;
    Backend primary;
    std::vector<Backend> fallbacks;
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
        c->sql_create =
            std::string("CREATE TABLE IF NOT EXISTS ") + kMetadataTableName +
            " (id INTEGER PRIMARY KEY AUTOINCREMENT, filename TEXT NOT NULL UNIQUE, usedModulePath TEXT NOT NULL)";
        return c;
    }();
    return *cls;
}

bool isFacade(const State& s, const Value& module) {
    if (!module.isTable()) return false;
    for (const auto& weak : s.facades)
        if (weak.lock() == module.asTable()) return true;
    return false;
}

bool hasFunction(const Value& module, const char* name) {
    return module.isTable() && module.asTable()->get(name).isFunction();
}

// The library's own stores by their identifiers: the typed backends, which need no module loaded.
std::shared_ptr<TableBackend> libraryStore(const std::string& identifier) {
    const std::string libPath = QKGlobals::libPath();
    if (identifier == libPath + QKTableToDB::kModuleName) return QKTableToDB::backend();
    if (identifier == libPath + QKTableToFile::kModuleName) return QKTableToFile::backend();
    return nullptr;
}

// The backends configured so far, the primary first.
std::vector<const Backend*> configuredBackends(const State& s) {
    std::vector<const Backend*> all;
    if (s.primary.store) all.push_back(&s.primary);
    for (const Backend& fallback : s.fallbacks) all.push_back(&fallback);
    return all;
}

// The backend an identifier of the configuration names: one of the library's stores, or else the
// module of that name through the module loader behind an adapter. Nothing when that module is no
// table store: it cannot read, cannot write when `mustWrite`, or it is the facade itself, which as
// its own backend would read and write itself until the stack ran out.
std::shared_ptr<TableBackend> configuredBackend(const State& s, const std::string& identifier, bool mustWrite) {
    if (auto store = libraryStore(identifier)) return store;
    for (const Backend* known : configuredBackends(s))
        if (known->identifier == identifier) return known->store;
    QKPersistence::defineModules(QKGlobals::libPath());
    Value module = QKRequire::require(identifier);
    if (!hasFunction(module, "read") || (mustWrite && !hasFunction(module, "write")) || isFacade(s, module))
        return nullptr;
    // One module named twice is one backend, asked once.
    for (const Backend* known : configuredBackends(s)) {
        auto adapter = std::dynamic_pointer_cast<ModuleBackend>(known->store);
        if (adapter && adapter->module().asTable() == module.asTable()) return known->store;
    }
    return std::make_shared<ModuleBackend>(module);
}

State& configured() {
    auto s = state();
    if (s->configured) return *s;
    s->configured = true;
    const std::string libPath = QKGlobals::libPath();
    std::string primary =
        libPath + (QKGlobals::platform().simulator ? QKTableToFile::kModuleName : QKTableToDB::kModuleName);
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
    std::shared_ptr<TableBackend> primaryStore = configuredBackend(*s, primary, true);
    s->primary = {primary, primaryStore};
    for (const std::string& id : fallbacks) {
        if (std::shared_ptr<TableBackend> store = configuredBackend(*s, id, false)) s->fallbacks.push_back({id, store});
        else report(formatArgs("QKTableToDisk: invalid fallback module '%s'", id));
    }
    if (!primaryStore) {
        s->configured = false;
        s->primary = {};
        s->fallbacks.clear();
        throw Error("QKTableToDisk: invalid primary module");
    }
    return *s;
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
        if (PersistentObjectPtr row = cls.find_by("filename", Value(name)).next())
            identifier = row->field("usedModulePath");
    } catch (const Error& e) {
        report(formatArgs("QKTableToDiskMetadata: Failed to read '%s': %s", name, e.message()), e.stackTrace());
    }
    close_connection_with_log(cls);
    if (identifier.isNil()) return std::nullopt;
    std::shared_ptr<TableBackend> store;
    if (identifier.isString()) {
        const std::string& id = identifier.asString();
        for (const Backend* known : configuredBackends(s))
            if (!store && known->identifier == id) store = known->store;
        if (!store) store = libraryStore(id);
    }
    if (!store) {
        report(formatArgs("QKTableToDiskMetadata: Invalid module for '%s': %s", name, identifier.toString()));
        return std::nullopt;
    }
    return Backend{identifier.asString(), store};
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
        chosen = Backend{QKGlobals::libPath() + QKTableToFile::kModuleName, QKTableToFile::backend()};
    } else {
        chosen = recordedBackend(s, file, base);
    }
    if (chosen) order.push_back(*chosen);
    if (base != BaseDirectory::Resource) order.push_back(s.primary);
    order.insert(order.end(), s.fallbacks.begin(), s.fallbacks.end());
    std::vector<const TableBackend*> asked;
    for (const Backend& backend : order) {
        if (std::find(asked.begin(), asked.end(), backend.store.get()) != asked.end()) continue;
        asked.push_back(backend.store.get());
        TableRead found = backend.store->read(file, base, std::nullopt);
        if (found.isFound()) return found;
        // What the later backends hold is older than what this one could not read; a default copied
        // in would replace it.
        if (found.isUnreadable()) {
            report(formatArgs("QKTableToDisk: '%s' could not be read with module '%s': %s", file, backend.identifier,
                              found.reason));
            return found;
        }
        if (chosen && backend.store == chosen->store)
            report(formatArgs("QKTableToDisk: read for '%s' failed with saved module '%s'", file, backend.identifier));
    }
    if (defaultTable) {
        TableRead copied = readResult(defaultTable->name, defaultTable->directory);
        // A copy that could not be written is reported by the write; the default is read again next time.
        if (copied.isFound()) static_cast<void>(write(copied.table, file, base));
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
    if (!s.primary.store->write(table, file, base)) return false;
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

std::string getFilenameInDiskFor(const MetadataEntry& entry) {
    State& s = configured();
    std::shared_ptr<TableBackend> store;
    for (const Backend* known : configuredBackends(s))
        if (!store && known->identifier == entry.usedModulePath) store = known->store;
    if (!store) store = libraryStore(entry.usedModulePath);
    return store ? store->getFilenameInDiskFor(entry.filename) : std::string();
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
               TablePtr t =
                   read(where->name, where->directory, QKTableToDiskCommon::defaultFromValue(arg(args, 2), true));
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
    m->set("setIgnoringWrites",
           Function::fromVoid([](const Values& args) { setIgnoringWrites(arg(args, 0).truthy()); }));
    m->set("getMetadataDatabaseFilename",
           Function([](const Values&) -> Values { return {Value(kMetadataDatabaseFileName)}; }));
    m->set("getAllMetadata", Function([](const Values& args) -> Values {
               auto base = QKTableToDiskCommon::directoryFromValue(arg(args, 0));
               if (!base) return {};
               auto entries = getAllMetadata(*base);
               if (!entries) return {};
               TablePtr list = Table::make();
               for (const MetadataEntry& e : *entries)
                   list->append(Value(
                       Table::make({{"filename", Value(e.filename)}, {"usedModulePath", Value(e.usedModulePath)}})));
               return {Value(list)};
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTableToDisk
