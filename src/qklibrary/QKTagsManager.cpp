/*
 * Answers configuration values by asking the remote backends in list order and then the default
 * files, and passes data-layer values to the backends. Everything hangs on one state object per
 * loop: the first call that needs it builds the backends, initialises them and pushes the pairs
 * stored on disk again. A remote update runs as `fetch`, then `apply`, then
 * `logFetchApplyAnalytics`, which reads the result tables of the other two. The end of the file
 * wraps the same functions and the single backends as module tables for scripts.
 */
#include "qklibrary/QKTagsManager.hpp"

#include <cmath>

#include "platform/Log.hpp"
#include "platform/system/Loop.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKFirebaseRemoteConfig.hpp"
#include "qklibrary/QKGTM.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTableProxy.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTableToFile.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk::QKTagsManager {

namespace {

std::string defaultTypeError(const std::string& key, const char* expected, const Value& found) {
    return formatArgs("Default value for '%s' with wrong type. Expected '%s', got '%s'", key, expected,
                      std::string(found.typeName()));
}

// The backend "default": the default tag files of QKTagsManagerConfig, merged in list order the
// first time a default is looked up.
class DefaultBackend : public RemoteConfigBackend {
public:
    // `config` may be null when the configuration module is missing; the defaults are then an
    // empty table.
    explicit DefaultBackend(TablePtr config) : config_(std::move(config)) {}

    std::string name() const override { return "default"; }
    // Keeps `readValue` from skipping the defaults, whatever state the remote backends are in.
    bool hasLoadedData() const override { return true; }
    void fetch(FetchCallback callback) override {
        if (callback) callback(true);
    }
    // Nil means there is nothing to report; `apply` below leaves nil answers out of its results.
    Value apply() override { return {}; }
    Value getString(const std::string& key) override { return typed(key, Value::Type::String, "string"); }
    Value getBoolean(const std::string& key) override { return typed(key, Value::Type::Boolean, "boolean"); }
    Value getNumber(const std::string& key) override { return typed(key, Value::Type::Number, "number"); }
    Value getTable(const std::string& key) override { return typed(key, Value::Type::Table, "table"); }
    void pushValue(const std::string&, const Value&) override {}

    // Builds the table on the first call and hands out that same table afterwards, so a caller
    // that writes to it changes the defaults for everyone. Without a `fileList` table it stays
    // empty; entries that are not strings and files that give no table are passed over.
    const TablePtr& defaults() {
        if (!merged_) {
            merged_ = Table::make();
            Value fileList = config_ ? config_->get("fileList") : Value();
            if (fileList.isTable()) {
                for (const Value& path : fileList.asTable()->listValues()) {
                    if (!path.isString()) continue;
                    if (TablePtr file = QKTableToFile::read(path.asString(), BaseDirectory::Resource))
                        QKTable::merge(merged_, file);
                }
            }
        }
        return merged_;
    }

private:
    // A missing key reads as nil, whose type matches none of the four getters, so it raises just
    // as a wrong type does. Looking up a key without a default is therefore an error, not a nil
    // answer.
    Value typed(const std::string& key, Value::Type type, const char* typeName) {
        Value value = defaults()->get(Value(key));
        if (value.type() != type) throw Error(defaultTypeError(key, typeName, value));
        return value;
    }

    TablePtr config_;
    TablePtr merged_;
};

struct State {
    explicit State(Loop&) {}
    // Set before the loading work starts, see `state`.
    bool loaded = false;
    TablePtr config;
    // The order is the priority: the first backend with a value wins.
    std::vector<std::shared_ptr<RemoteConfigBackend>> remote;
    std::shared_ptr<DefaultBackend> defaults;
    // Pairs keep their original key here; only the pushed name is turned into text.
    TablePtr persistent = Table::make();
    // Matters only for fields that the remote table lacks; a remote field of the wrong type is
    // reported either way.
    bool displayErrors = false;
};

// Fills a new state without initialising the backends. A missing configuration is reported but
// does not stop loading: both the defaults and QKGTM then get a null table.
void loadState(State& s) {
    Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
    if (config.isTable()) {
        s.config = config.asTable();
    } else {
        QKErrorAnalytics::sendErrorMessage(std::string("QKTagsManager: the configuration module '") + kConfigModule +
                                           "' is missing; remote configuration has no defaults");
    }
    s.defaults = std::make_shared<DefaultBackend>(s.config);
    auto settings = QKBuildSettingsInfo::get();
    // Added before QKGTM, so a Firebase value takes priority over a GTM value for the same key.
    // Without build settings only QKGTM is used.
    if (settings && settings->usesFeature("firebase")) s.remote.push_back(std::make_shared<QKFirebaseRemoteConfig>());
    s.remote.push_back(std::make_shared<QKGTM>(s.config));
}

// Every access to the shared data goes through here, so whichever public function is called first
// triggers the loading. Later calls only return the object.
std::shared_ptr<State> state() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->loaded) {
        // Must come before `loadState`: anything called during loading that comes back into this
        // module then gets the state as it is, instead of loading again and adding the backends
        // twice.
        s->loaded = true;
        loadState(*s);
        // `init`: the backends prepare, then the data layer stored in earlier runs is pushed again.
        for (const auto& backend : s->remote) backend->initGTM();
        if (TablePtr stored = QKTableToDisk::read(kPersistentDataLayerFileName)) s->persistent = stored;
        // The loops run over copies, so a backend that changes the data layer or the backend list
        // while taking a value does not disturb them.
        const auto pairs = s->persistent->entries();
        const auto remote = s->remote;
        // A stored pair that a backend refuses (a file changed by hand, say) is reported and skipped:
        // it must not keep the remote configuration from loading in every later run.
        for (const auto& [key, value] : pairs) {
            const std::string name = key.isString() ? key.asString() : key.toString();
            for (const auto& backend : remote) {
                // The try block sits inside the inner loop, so when one backend refuses a pair the
                // others still receive it.
                try {
                    backend->pushValue(name, value);
                } catch (const Error& e) {
                    QKErrorAnalytics::sendErrorMessage("QKTagsManager: the stored data-layer value '" + name +
                                                       "' was not pushed: " + e.message());
                }
            }
        }
    }
    return s;
}

// Calls the chosen getter on each source that has data and stops at the first answer that is not
// nil. False counts as an answer: a remote false wins over a default of true. When all remote
// backends answer nil, the defaults decide, and they raise if the key is missing or has another
// type.
Value readValue(const std::string& key, Value (RemoteConfigBackend::*getter)(const std::string&)) {
    for (const auto& source : valueSources()) {
        if (!source->hasLoadedData()) continue;
        Value value = ((*source).*getter)(key);
        if (!value.isNil()) return value;
    }
    return {};
}

// Leaves the defaults out, so a key without a default gives nil here where `getString` would
// raise.
Value remoteString(const std::string& key) {
    for (const auto& backend : remoteBackends()) {
        if (!backend->hasLoadedData()) continue;
        Value value = backend->getString(key);
        if (!value.isNil()) return value;
    }
    return {};
}

// Lets scripts pass keys that are not strings, since the backends take only text.
std::string keyText(const Value& key) { return key.isString() ? key.asString() : key.toString(); }

// What `fetch` keeps while the backends answer. The time-out's timer holds it; it lets the timer go
// once it has finished, so nothing outlives the fetch.
struct PendingFetch {
    // Holds the same entry tables as `entries`, under the backend names, so filling an entry also
    // fills what `onFinish` receives.
    TablePtr results = Table::make();
    std::function<void(const TablePtr&)> onFinish;
    // `entries`, `startTimes` and `answered` run in parallel, indexed by the backend's position in
    // the list taken at the start of the fetch.
    std::vector<TablePtr> entries;
    std::vector<double> startTimes;
    std::vector<bool> answered;
    std::size_t answers = 0;
    // True while `fetch` is still going through the backends; an answer given meanwhile must not
    // finish the fetch.
    bool callingBackends = true;
    bool finished = false;
    // Nil while no time-out is waiting, which tells `finish` that there is nothing to cancel.
    Value timeoutTimer;
};

// Reached from the last answer, the next-frame timer or the time-out; the flag lets only the first
// of them through. It is set before `onFinish` runs, so an answer arriving during that callback
// cannot run it a second time.
void finish(const std::shared_ptr<PendingFetch>& pending) {
    if (pending->finished) return;
    pending->finished = true;
    if (!pending->timeoutTimer.isNil()) {
        QKTimer::load(kernel::loop())->cancel(pending->timeoutTimer);
        pending->timeoutTimer = Value();
    }
    // Moved into a local so that whatever the callback holds is released when this call ends, even
    // if a backend still keeps `pending` alive.
    auto onFinish = std::move(pending->onFinish);
    if (onFinish) onFinish(pending->results);
}

}  // namespace

void load() { state(); }

Value getString(const std::string& key) { return readValue(key, &RemoteConfigBackend::getString); }
Value getBoolean(const std::string& key) { return readValue(key, &RemoteConfigBackend::getBoolean); }
Value getNumber(const std::string& key) { return readValue(key, &RemoteConfigBackend::getNumber); }

// Answers null when no loaded backend has a table for the key; values of other types are passed
// over.
TablePtr getTableWithoutDefault(const std::string& key) {
    for (const auto& backend : remoteBackends()) {
        if (!backend->hasLoadedData()) continue;
        Value table = backend->getTable(key);
        if (table.isTable()) return table.asTable();
    }
    return nullptr;
}

// Needs a default table even when a remote one exists, because the default's field types are what
// remote fields are checked against. The remote table is not merged as a whole; each field is
// settled when it is read. With defaults {a = 1, b = "x"} and remote {a = "2"}, `a` gives 1 and is
// reported, and `b` gives "x".
TablePtr getTable(const std::string& key) {
    const TablePtr defaultsTable = defaults();
    const Value fallback = defaultsTable->get(Value(key));
    if (!fallback.isTable()) throw Error(defaultTypeError(key, "table", fallback));
    const TablePtr fallbackTable = fallback.asTable();
    TablePtr source = getTableWithoutDefault(key);
    if (!source) source = fallbackTable;
    // Holds both tables chosen now; a view obtained earlier does not switch to another source
    // table, so call `getTable` again after new values are applied.
    auto read = [key, source, fallbackTable](const TablePtr&, const Value& field) -> Value {
        Value remote = source->get(field);
        Value fallbackValue = fallbackTable->get(field);
        // A default of nil or false sets no type, so the remote value passes unchanged, even when
        // it is nil.
        if (fallbackValue.isNil() || fallbackValue == Value(false) || remote.type() == fallbackValue.type())
            return remote;
        // A field that is simply absent remotely is normal and stays quiet unless error display is
        // on.
        if (!remote.isNil() || state()->displayErrors) {
            QKErrorAnalytics::sendErrorMessage(
                "QKTagsManager: " +
                formatArgs("GTM table '%s' has value with wrong type in key '%s'. Expected '%s' got '%s'", key, field,
                           std::string(fallbackValue.typeName()), std::string(remote.typeName())));
        }
        return fallbackValue;
    };
    return QKTableProxy::newProxy(fallbackTable, read, QKTableProxy::readOnlyNewIndex);
}

// Lists only the fields present remotely, but takes their values from the checked view, so a field
// of the wrong type appears with its default. Without a remote table the list is empty and the
// default is not looked at.
std::vector<std::pair<Value, Value>> remotePairs(const std::string& key) {
    std::vector<std::pair<Value, Value>> pairs;
    TablePtr remote = getTableWithoutDefault(key);
    if (!remote) return pairs;
    TablePtr view = getTable(key);
    for (const auto& [field, value] : remote->entries()) pairs.emplace_back(field, view->get(field));
    return pairs;
}

TablePtr defaults() { return state()->defaults->defaults(); }

// An error raised by a backend goes to the caller, and the backends after it do not get the value.
void pushValue(const std::string& key, const Value& value) {
    for (const auto& backend : remoteBackends()) backend->pushValue(key, value);
}

// Nil and false are turned away with a log line in debug runs and silently otherwise; nothing is
// pushed or stored then.
void pushPersistentValue(const Value& key, const Value& value) {
    if (key.isNil() || value.isNil() || value == Value(false)) {
        if (QKGlobals::debug())
            logInfo(
                formatArgs("QKTagsManager :: WARNING :: Trying to push with invalid key or value to data layer "
                           "(key type = %s, value type = %s)",
                           std::string(key.typeName()), std::string(value.typeName())));
        return;
    }
    // Pushed before it is stored: if a backend raises, the value reaches neither the table nor the
    // disk.
    pushValue(keyText(key), value);
    auto s = state();
    s->persistent->set(key, value);
    const TablePtr table = s->persistent;
    s.reset();
    // A failed write is reported by the table store; the value is pushed for this run all the same.
    static_cast<void>(QKTableToDisk::write(table, kPersistentDataLayerFileName));
}

// A missing or non-numeric value counts as 0, so the first call gives 1 and a stored 4 becomes 5.
// The key is checked first, before anything changes.
double incrementAndPushPersistentValue(const Value& key) {
    if (!key.isString()) throw Error("Key must be string");
    const double next = persistentDataLayer()->get(key).numberOr(0) + 1;
    pushPersistentValue(key, Value(next));
    return next;
}

// The live table, not a copy: a direct change is not pushed, and reaches the disk only with the
// next `pushPersistentValue`.
TablePtr persistentDataLayer() { return state()->persistent; }

FetchOptions FetchOptions::fromValue(const Value& options) {
    FetchOptions out;
    Value onFinish = options["onFinish"];
    if (onFinish.isFunction()) {
        Function f = onFinish.asFunction();
        out.onFinish = [f](const TablePtr& results) { f({Value(results)}); };
    }
    Value timeout = options["fetchTimeout"];
    // Zero, negative, infinite and NaN values are ignored, which leaves the default time-out of
    // `FetchOptions` in place.
    if (timeout.isNumber() && std::isfinite(timeout.asNumber()) && timeout.asNumber() > 0)
        out.fetchTimeout = timeout.asNumber();
    return out;
}

// Starts all backends and calls `onFinish` once, when all have answered or the time-out passes.
// The callback never runs inside this call.
void fetch(FetchOptions options) {
    const auto backends = remoteBackends();
    auto pending = std::make_shared<PendingFetch>();
    pending->onFinish = std::move(options.onFinish);
    const std::size_t expected = backends.size();
    // All entries are prepared before any backend is called, since a backend may answer inside its
    // own `fetch` and the callback needs its slot and the full count.
    for (std::size_t i = 0; i < expected; ++i) {
        // Starts as false, so a backend that never answers reads as failed.
        auto entry = Table::make({{"success", false}});
        pending->results->set(Value(backends[i]->name()), Value(entry));
        pending->entries.push_back(entry);
        pending->startTimes.push_back(kernel::now());
        pending->answered.push_back(false);
    }
    for (std::size_t i = 0; i < expected; ++i) {
        // An answer that arrives after the time-out still updates its entry, and so the table
        // `onFinish` was given, but `finish` then returns at once. `expected` is captured by value
        // because the callback can outlive this call.
        backends[i]->fetch([pending, i, expected](bool success) {
            // A backend answers once; a second answer changes nothing.
            if (pending->answered[i]) return;
            pending->answered[i] = true;
            pending->entries[i]->set("success", success);
            pending->entries[i]->set("downloadTime", kernel::now() - pending->startTimes[i]);
            ++pending->answers;
            // An answer inside the backend's own `fetch` waits for the others; `fetch` decides below.
            if (pending->answers == expected && !pending->callingBackends) finish(pending);
        });
    }
    pending->callingBackends = false;

    auto timers = QKTimer::load(kernel::loop());
    // Also true for an empty backend list, 0 of 0, so `onFinish` still comes.
    if (pending->answers == expected) {
        // Everyone has answered already: onFinish still runs outside this call, on the next frame, so
        // that a caller waiting for it (the start-up's wait handle) is waiting when it comes.
        timers->performWithDelay(0, Value(Function::fromVoid([pending](const Values&) { finish(pending); })),
                                 Value(false));
        return;
    }
    const double timeout = options.fetchTimeout;
    pending->timeoutTimer = Value(timers->performWithDelay(
        timeout, Value(Function::fromVoid([pending](const Values&) {
            if (pending->finished) return;
            // Dropped first, so that `finish` does not cancel the timer that is just firing.
            pending->timeoutTimer = Value();
            for (std::size_t i = 0; i < pending->entries.size(); ++i) {
                // A download time is set only by an answer, so its absence marks the backends
                // still waiting. With a time-out of 5000 and one answer after 300, that entry
                // keeps 300 while the other gets `timedOut` and about 5000.
                if (!pending->entries[i]->get("downloadTime").isNil()) continue;
                pending->entries[i]->set("timedOut", true);
                pending->entries[i]->set("downloadTime", kernel::now() - pending->startTimes[i]);
            }
            finish(pending);
        })),
        Value(false)));
}

// The experiment keys are read only after every backend has applied its data, so the pushed values
// are the new ones. A key without a remote value is pushed as nil.
TablePtr apply() {
    auto results = Table::make();
    for (const auto& backend : remoteBackends()) {
        Value answer = backend->apply();
        if (!answer.isNil()) results->set(Value(backend->name()), answer);
    }
    for (int i = 1; i <= 4; ++i) {
        const std::string key = "experiment_" + std::to_string(i);
        pushValue(key, remoteString(key));
    }
    return results;
}

// Logs one event per current backend, matching results by backend name; either table may be null.
// A backend without an apply answer has the status "default". One that cannot tell changes gives
// just "fresh" or "old". Otherwise a second word follows: a successful fetch with changed values
// gives "fresh new", a failed one "old from cache".
void logFetchApplyAnalytics(const TablePtr& fetchResults, const TablePtr& applyResults) {
    for (const auto& backend : remoteBackends()) {
        const Value name(backend->name());
        const Value f = fetchResults ? fetchResults->get(name) : Value();
        const Value a = applyResults ? applyResults->get(name) : Value();
        const std::string freshness = f["success"].truthy() ? "fresh" : "old";
        std::string status;
        if (!a.truthy()) {
            status = "default";
        } else if (a["hasDeltaness"].truthy()) {
            // Both conditions are needed: without earlier data the values count as new even when
            // no change is flagged.
            const bool unchanged = a["hadData"].truthy() && !a["valuesChanged"].truthy();
            const std::string word = unchanged ? "unchanged" : (freshness == "old" ? "from cache" : "new");
            status = freshness + " " + word;
        } else {
            status = freshness;
        }
        // Scaled by 0.001 for the event, so 1500 is logged as 1.5; it stays nil when there was no
        // fetch result.
        const Value downloadTime = f["downloadTime"];
        auto parameters = Table::make({{"qk_remote_config_fetch", f["success"]},
                                       {"qk_remote_config_status", status},
                                       {"qk_remote_config_is_timeout", f["timedOut"]},
                                       {"qk_remote_config_download_time",
                                        downloadTime.isNumber() ? Value(downloadTime.asNumber() * 0.001) : Value()}});
        QKAnalytics::logEvent(kFetchEventName, parameters, backend->name());
    }
}

void setDisplayErrorMessages(bool flag) { state()->displayErrors = flag; }

// Returns a copy of the list, so callers can loop over it while `replaceRemoteBackends` swaps the
// stored one.
std::vector<std::shared_ptr<RemoteConfigBackend>> remoteBackends() { return state()->remote; }

// The usual loading runs first if it has not yet. The new backends are not initialised here and do
// not receive the stored pairs; the defaults stay as they are.
void replaceRemoteBackends(std::vector<std::shared_ptr<RemoteConfigBackend>> backends) {
    state()->remote = std::move(backends);
}

// The defaults go last, so they answer only when no remote backend has a value. They are added to
// a copy and never become part of the remote list.
std::vector<std::shared_ptr<RemoteConfigBackend>> valueSources() {
    auto s = state();
    auto sources = s->remote;
    sources.push_back(s->defaults);
    return sources;
}

namespace {

// A backend as a module table, called with a dot.
TablePtr backendTable(const std::shared_ptr<RemoteConfigBackend>& backend) {
    // Each function holds the backend, so the table keeps working on the same object even after
    // the backend list is replaced.
    auto t = Table::make();
    t->set("name", backend->name());
    auto fn = [&](const char* name, std::function<Values(RemoteConfigBackend&, const Values&)> body) {
        t->set(name, Value(Function([backend, body](const Values& a) { return body(*backend, a); })));
    };
    fn("initGTM", [](RemoteConfigBackend& b, const Values&) {
        b.initGTM();
        return Values{};
    });
    fn("hasLoadedData", [](RemoteConfigBackend& b, const Values&) { return Values{Value(b.hasLoadedData())}; });
    fn("fetch", [](RemoteConfigBackend& b, const Values& a) {
        Value callback = arg(a, 0);
        b.fetch([callback](bool success) {
            if (callback.isFunction()) callback.asFunction()({Value(success)});
        });
        return Values{};
    });
    fn("apply", [](RemoteConfigBackend& b, const Values&) { return Values{b.apply()}; });
    fn("getString", [](RemoteConfigBackend& b, const Values& a) { return Values{b.getString(keyText(arg(a, 0)))}; });
    fn("getBoolean", [](RemoteConfigBackend& b, const Values& a) { return Values{b.getBoolean(keyText(arg(a, 0)))}; });
    fn("getNumber", [](RemoteConfigBackend& b, const Values& a) { return Values{b.getNumber(keyText(arg(a, 0)))}; });
    fn("getTable", [](RemoteConfigBackend& b, const Values& a) { return Values{b.getTable(keyText(arg(a, 0)))}; });
    fn("pushValue", [](RemoteConfigBackend& b, const Values& a) {
        b.pushValue(keyText(arg(a, 0)), arg(a, 1));
        return Values{};
    });
    return t;
}

// The backend of this run with the name, or one made for the caller.
Value backendModule(const std::string& name, const std::function<std::shared_ptr<RemoteConfigBackend>()>& make) {
    // A backend in use is shared, so calls through the module act on the one the manager reads.
    // One made by `make` is not added to the list: the manager neither initialises it nor pushes
    // values to it.
    for (const auto& backend : remoteBackends())
        if (backend->name() == name) return Value(backendTable(backend));
    return Value(backendTable(make()));
}

}  // namespace

Value makeModule() {
    auto m = Table::make();
    auto fn = [&](const char* name, std::function<Values(const Values&)> body) {
        m->set(name, Value(Function(std::move(body))));
    };
    fn("getString", [](const Values& a) { return Values{getString(keyText(arg(a, 0)))}; });
    fn("getBoolean", [](const Values& a) { return Values{getBoolean(keyText(arg(a, 0)))}; });
    fn("getNumber", [](const Values& a) { return Values{getNumber(keyText(arg(a, 0)))}; });
    fn("getTableWithoutDefault",
       [](const Values& a) { return Values{Value(getTableWithoutDefault(keyText(arg(a, 0))))}; });
    fn("getTable", [](const Values& a) { return Values{Value(getTable(keyText(arg(a, 0))))}; });
    // The pairs are collected up front, so later remote changes do not affect a running loop.
    fn("remotePairs", [](const Values& a) {
        // An iterator: each call answers the next pair, nothing at the end.
        auto pairs = std::make_shared<std::vector<std::pair<Value, Value>>>(remotePairs(keyText(arg(a, 0))));
        // Shared, so that copies of the iterator function advance the same position.
        auto position = std::make_shared<std::size_t>(0);
        return Values{Value(Function([pairs, position](const Values&) -> Values {
            if (*position >= pairs->size()) return {};
            const auto& [key, value] = (*pairs)[(*position)++];
            return {key, value};
        }))};
    });
    fn("pushValue", [](const Values& a) {
        pushValue(keyText(arg(a, 0)), arg(a, 1));
        return Values{};
    });
    fn("pushPersistentValue", [](const Values& a) {
        pushPersistentValue(arg(a, 0), arg(a, 1));
        return Values{};
    });
    fn("incrementAndPushPersistentValue",
       [](const Values& a) { return Values{Value(incrementAndPushPersistentValue(arg(a, 0)))}; });
    fn("fetch", [](const Values& a) {
        fetch(FetchOptions::fromValue(arg(a, 0)));
        return Values{};
    });
    fn("apply", [](const Values&) { return Values{Value(apply())}; });
    fn("logFetchApplyAnalytics", [](const Values& a) {
        // Anything that is not a table becomes null, which the function treats as no results.
        logFetchApplyAnalytics(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr,
                               arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr);
        return Values{};
    });
    fn("setDisplayErrorMessages", [](const Values& a) {
        setDisplayErrorMessages(arg(a, 0).truthy());
        return Values{};
    });
    // Harmless to repeat: the work is done only once per loop.
    fn("init", [](const Values&) {
        load();
        return Values{};
    });
    return Value(m);
}

void defineModule(const std::string& libPath) {
    // Requiring the module already loads the state, so a script need not call `init`.
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        load();
        return makeModule();
    });
    QKRequire::define(libPath + QKGTM::kModuleName, [](const std::string&) {
        // Used only when no backend with this name is in the list, for example after it was
        // replaced.
        return backendModule(QKGTM::kName, [] {
            Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
            return std::make_shared<QKGTM>(config.isTable() ? config.asTable() : nullptr);
        });
    });
    QKRequire::define(libPath + QKFirebaseRemoteConfig::kModuleName, [](const std::string&) {
        // The list lacks this backend when the build settings do not use the "firebase" feature;
        // the caller then gets a separate object.
        return backendModule(QKFirebaseRemoteConfig::kName, [] { return std::make_shared<QKFirebaseRemoteConfig>(); });
    });
}

}  // namespace qk::QKTagsManager
