#include "qklibrary/QKSettingsFile.hpp"

#include "platform/system/Runtime.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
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
    // The stored settings exist but could not be read (held by another instance, an I/O error): this
    // run's table started from nothing, so saving it would replace them.
    bool storedUnreadable = false;
    Function systemListener;
    Function commitListener;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

State& loadedState() {
    auto s = state();
    if (s->loaded) return *s;
    s->loaded = true;
    QKTableToDisk::TableRead stored = QKTableToDisk::readResult(kFileName);
    s->table = stored.isFound() ? stored.table : Table::make();
    if (stored.isUnreadable()) {
        s->storedUnreadable = true;
        QKErrorAnalytics::sendErrorMessage(
            formatArgs("QKSettingsFile: '%s' could not be read (%s); the settings of this run are not saved", kFileName,
                       stored.reason));
    }
    std::weak_ptr<State> weak = s;
    s->systemListener = Function([weak](const Values& args) -> Values {
        const Value type = arg(args, 0)["type"];
        // A failed save is reported by the table store; the table stays in memory for the next one.
        if (type == Value("applicationSuspend") || type == Value("applicationExit"))
            if (weak.lock()) static_cast<void>(save());
        return {};
    });
    kernel::runtime().addEventListener("system", s->systemListener);
    s->commitListener = Function([weak](const Values&) -> Values {
        if (weak.lock()) static_cast<void>(save());  // as above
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
    // A failed save is reported by the table store; the value stays in memory and goes with the next save.
    if (!noSave) static_cast<void>(save());
}

bool save() {
    State& s = loadedState();
    if (s.storedUnreadable) return false;
    return QKTableToDisk::write(s.table, kFileName);
}

Value makeModule() {
    load();
    TablePtr m = Table::make();
    auto keyOf = [](const Value& key) -> std::string {
        if (key.isString()) return key.asString();
        if (key.isNumber()) return key.toString();
        throw Error("QKSettingsFile: a key must be a string, got " + std::string(key.typeName()));
    };
    m->set("get", Function([](const Values&) -> Values { return {Value(get())}; }));
    m->set("read",
           Function([keyOf](const Values& args) -> Values { return {read(keyOf(arg(args, 0)), arg(args, 1))}; }));
    m->set("write", Function::fromVoid([keyOf](const Values& args) {
               write(keyOf(arg(args, 0)), arg(args, 1), arg(args, 2).truthy());
           }));
    // The system's `save` answers nothing; a failure is reported by the table store.
    m->set("save", Function::fromVoid([](const Values&) { static_cast<void>(save()); }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKSettingsFile
