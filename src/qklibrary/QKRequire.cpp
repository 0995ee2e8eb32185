#include "qklibrary/QKRequire.hpp"

#include <map>
#include <unordered_map>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKString.hpp"
#include "qklibrary/SpriteSheetDescriptor.hpp"

namespace qk::QKRequire {

namespace {

std::map<std::string, Body>& definitions() {
    static std::map<std::string, Body> defs;
    return defs;
}

// What one run has loaded, and what the memoising loader remembers.
struct RunState {
    explicit RunState(Loop&) {}

    enum class Slot { Loading, Failed, Loaded };
    struct Entry {
        Slot slot = Slot::Loading;
        Value value;
    };
    std::unordered_map<std::string, Entry> loaded;
    // The memo of the global loader: held weakly, so an entry lives only while something else
    // holds the module.
    TablePtr memo = Table::makeWeak(Table::Weakness::Values);
    std::unordered_map<std::string, std::string> firstFailures;
    bool installed = false;
};

std::shared_ptr<RunState> run() { return kernel::perLoop<RunState>(kernel::loop()); }

// A data-only module: the JSON file at the module's path under the resources.
std::optional<Value> loadDataModule(const std::string& name) {
    if (name.empty() || !Engine::exists()) return std::nullopt;
    std::string path = name;
    for (char& c : path)
        if (c == '.') c = '/';
    path += ".json";
    const Files& files = Engine::current().files();
    auto bytes = files.read(path, BaseDirectory::Resource);
    if (!bytes) {
        if (bytes.notFound) return std::nullopt;
        throw Error("error loading module '" + name + "' from file '" + path + "':\n\t" + bytes.message);
    }
    std::string error;
    auto value = json::decode(*bytes, &error);
    if (!value) throw Error("error loading module '" + name + "' from file '" + path + "':\n\t" + error);
    // A sprite-sheet descriptor carries its operations, which the data file cannot hold.
    SpriteSheetDescriptor::supplyOperations(*value);
    return value;
}

struct Failure {
    std::string message;
    // The error as raised; its stack is turned into text (which reads the program's debug
    // information) only when the failure is reported, never for a module that is simply missing.
    std::optional<Error> raised;
    bool missing = false;       // the name itself has no definition and no data file
    bool failedBefore = false;  // the platform's "loop or previous error"
};

// `oldRequire` in a protected call: the value, or how it failed.
std::optional<Value> tryOldRequire(const std::string& name, Failure& failure) {
    try {
        return oldRequire(name);
    } catch (const ModuleNotFound& e) {
        // Only the name asked for counts as missing: a module that exists but fails because one of
        // its own imports is missing has failed, whatever its message says.
        failure = {e.what(), e, e.moduleName() == name, false};
    } catch (const ModuleFailedBefore& e) {
        failure = {e.what(), e, false, e.moduleName() == name};
    } catch (const Error& e) {
        failure = {e.what(), e, false, false};
    } catch (const std::exception& e) {
        failure = {e.what(), {}, false, false};
    }
    return std::nullopt;
}

void reportFailure(const std::string& name, const Failure& failure) {
    if (failure.missing) return;
    auto state = run();
    auto [first, isNew] = state->firstFailures.emplace(name, failure.message);
    std::string message = failure.message;
    if (failure.failedBefore) message = "(loop or previous error) " + first->second;
    QKErrorAnalytics::sendErrorMessage(formatArgs("QKRequire: require for '%s' failed with message: %s", name, message),
                                       failure.raised ? failure.raised->stackTrace() : std::string());
}

Value aliasOf(const std::string& base) {
    if (const TablePtr config = QKGlobals::QKRequireConfig()) {
        Value alias = config->get(Value(base));
        if (alias.isString()) return alias;
    }
    if (base == kSceneManagerModule) return Value(QKGlobals::libPath() + "ExternalLibraries." + kSceneManagerModule);
    return {};
}

}  // namespace

// --- Definitions ---

void define(const std::string& name, Body body) {
    if (name.empty()) throw Error("QKRequire: a module needs a name");
    if (!body) throw Error("QKRequire: module '" + name + "' needs a body");
    definitions()[name] = std::move(body);
}

bool defineUnlessDefined(const std::string& name, Body body) {
    if (isDefined(name)) return false;
    define(name, std::move(body));
    return true;
}

void defineValue(const std::string& name, Value value) {
    define(name, [value = std::move(value)](const std::string&) { return value; });
}

bool undefine(const std::string& name) { return definitions().erase(name) > 0; }

bool isDefined(const std::string& name) { return definitions().count(name) > 0; }

ScopedModule::ScopedModule(std::string name, Body body) : name_(std::move(name)) {
    auto it = definitions().find(name_);
    if (it != definitions().end()) previous_ = it->second;
    define(name_, std::move(body));
}

ScopedModule::ScopedModule(std::string name, Value value)
    : ScopedModule(std::move(name), [value = std::move(value)](const std::string&) { return value; }) {}

ScopedModule::~ScopedModule() {
    if (previous_) {
        definitions()[name_] = std::move(*previous_);
    } else {
        definitions().erase(name_);
    }
    if (Engine::exists()) {
        auto state = run();
        state->loaded.erase(name_);
        state->memo->set(Value(name_), Value());
    }
}

// --- The platform's loader ---

ModuleNotFound::ModuleNotFound(std::string name) : Error("module '" + name + "' not found"), name_(std::move(name)) {}

ModuleFailedBefore::ModuleFailedBefore(std::string name)
    : Error("loop or previous error loading module '" + name + "'"), name_(std::move(name)) {}

Value oldRequire(const std::string& name) {
    auto state = run();
    if (auto it = state->loaded.find(name); it != state->loaded.end()) {
        if (it->second.slot != RunState::Slot::Loaded) throw ModuleFailedBefore(name);
        return it->second.value;
    }
    Body body;
    if (auto def = definitions().find(name); def != definitions().end()) body = def->second;
    std::optional<Value> data;
    if (!body) {
        data = loadDataModule(name);
        if (!data) throw ModuleNotFound(name);
    }
    // The entry says "loading" while the body runs: a module that asks for itself, or one asked for
    // again after its body raised, is the platform's "loop or previous error".
    state->loaded[name] = RunState::Entry{};
    Value value = body ? body(name) : std::move(*data);
    if (value.isNil()) value = Value(true);
    auto& entry = state->loaded[name];
    entry.slot = RunState::Slot::Loaded;
    entry.value = value;
    return value;
}

void preload(const std::string& name, Value value) {
    if (value.isNil()) value = Value(true);
    run()->loaded[name] = RunState::Entry{RunState::Slot::Loaded, std::move(value)};
}

bool isLoaded(const std::string& name) {
    auto state = run();
    auto it = state->loaded.find(name);
    return it != state->loaded.end() && it->second.slot == RunState::Slot::Loaded;
}

// --- The lookup ---

ModuleName splitName(std::string_view name) {
    ModuleName out;
    const auto dot = name.rfind('.');
    std::string_view last = name;
    if (dot != std::string_view::npos) {
        out.folder = std::string(name.substr(0, dot + 1));
        last = name.substr(dot + 1);
    }
    const auto dash = last.find('-');
    if (dash == std::string_view::npos) {
        out.base = std::string(last);
    } else {
        out.base = std::string(last.substr(0, dash));
        out.tag = std::string(last.substr(dash + 1));
    }
    return out;
}

Value require(const std::string& requested) {
    std::string name = requested;
    ModuleName parts = splitName(name);
    if (parts.tag.empty()) {
        Value alias = aliasOf(parts.base);
        if (alias.isString()) {
            ModuleName target = splitName(alias.asString());
            if (!target.folder.empty()) parts.folder = target.folder;
            parts.base = target.base;
            name = parts.folder + parts.base;
        }
    } else {
        Failure ignored;
        if (auto old = tryOldRequire(kOldFolder + parts.base + "-" + parts.tag, ignored)) return *old;
    }
    const std::string plain = parts.folder + parts.base;
    if (name != plain) {
        Failure failure;
        if (auto full = tryOldRequire(name, failure)) return *full;
        reportFailure(name, failure);
    }
    Failure failure;
    if (auto module = tryOldRequire(plain, failure)) return *module;
    reportFailure(plain, failure);
    return {};
}

Value optionalRequire(const std::string& name) { return require(name); }

void load() { run()->installed = true; }

bool isInstalled() { return run()->installed; }

Value globalRequire(const std::string& name) {
    auto state = run();
    if (!state->installed) return oldRequire(name);
    Value remembered = state->memo->get(Value(name));
    if (!remembered.isNil()) return remembered;
    Value module = require(name);
    if (!module.isNil()) state->memo->set(Value(name), module);
    return module;
}

std::optional<std::string> firstFailure(const std::string& name) {
    auto state = run();
    auto it = state->firstFailures.find(name);
    if (it == state->firstFailures.end()) return std::nullopt;
    return it->second;
}

TablePtr stringSplit(std::string_view text, std::string_view separator) {
    return QKString::splitToList(text, separator);
}

std::pair<bool, std::string> unrequire(const std::string& name) {
    run()->loaded.erase(name);
    QKGlobals::set(name, Value());
    return {true, {}};
}

}  // namespace qk::QKRequire
