#include "qklibrary/QKSettingsFile.hpp"

#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"

namespace qk::QKSettingsFile {
namespace {

// The store of one run. The hub is the run's too and ends with it, so nothing is taken off it; the
// listeners hold the state weakly and do nothing once it is gone.
struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    TablePtr table;
    Function systemListener;
    Function commitListener;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

State& loadedState() {
    auto s = state();
    if (s->loaded) return *s;
    s->loaded = true;
    s->table = QKTableToDisk::read(kFileName);
    if (!s->table) s->table = Table::make();
    std::weak_ptr<State> weak = s;
    s->systemListener = Function([weak](const Values& args) -> Values {
        const Value type = arg(args, 0)["type"];
        if (type == Value("applicationSuspend") || type == Value("applicationExit"))
            if (weak.lock()) save();
        return {};
    });
    kernel::runtime().addEventListener("system", s->systemListener);
    s->commitListener = Function([weak](const Values&) -> Values {
        if (weak.lock()) save();
        return {};
    });
    QKNotification::shared()->register_(Value(kCommitSignal), Value(s->commitListener));
    return *s;
}

Value configuredDefault(std::string_view key) {
    Value config = QKRequire::require(QKGlobals::libConfigPath() + kConfigModule);
    return config.isTable() ? config.asTable()->get(Value(key)) : Value();
}

}  // namespace

void load() { loadedState(); }
bool isLoaded() { return state()->loaded; }

TablePtr get() { return loadedState().table; }

Value read(std::string_view key, const Value& defaultValue) {
    Value stored = loadedState().table->get(Value(key));
    if (!stored.isNil()) return stored;
    if (!defaultValue.isNil()) return defaultValue;
    return configuredDefault(key);
}

void write(std::string_view key, Value value, bool noSave) {
    loadedState().table->set(Value(key), std::move(value));
    if (!noSave) save();
}

bool save() { return QKTableToDisk::write(loadedState().table, kFileName); }

Value makeModule() {
    load();
    TablePtr m = Table::make();
    auto keyOf = [](const Value& key) -> std::string {
        if (key.isString()) return key.asString();
        if (key.isNumber()) return key.toString();
        throw Error("QKSettingsFile: a key must be a string, got " + std::string(key.typeName()));
    };
    m->set("get", Function([](const Values&) -> Values { return {Value(get())}; }));
    m->set("read", Function([keyOf](const Values& args) -> Values { return {read(keyOf(arg(args, 0)), arg(args, 1))}; }));
    m->set("write", Function::fromVoid([keyOf](const Values& args) { write(keyOf(arg(args, 0)), arg(args, 1), arg(args, 2).truthy()); }));
    m->set("save", Function::fromVoid([](const Values&) { save(); }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKSettingsFile
