#pragma once

// Remote configuration: values that can change after release, read from the remote backends in order
// (Firebase remote config in builds with the feature "firebase", then the tag manager container) with
// the defaults shipped with the app behind them, and a data layer through which the app tells the
// remote services about the user.
//
// Defaults: the default tag files listed by `fileList` of the game's module QKTagsManagerConfig
// (which must exist), JSON objects read from the resources, merged in list order on first use. The
// default of a name fixes its type and, for a table, the fields that iteration walks:
// - `getString`, `getBoolean`, `getNumber` answer the first value of a remote backend with data
//   (whatever its type), else the default, and raise "Default value for '%s' with wrong type.
//   Expected '%s', got '%s'" when the default is missing or of another type;
// - `getTable` answers a read-only view over the remote table and the default: a field of the
//   default's type (or one the default lacks or holds false) comes from the remote table, a field of
//   another type gives the default and a report to the error sink.
//
// `fetch` asks every remote backend at once and calls `onFinish` exactly once, never inside the call:
// on the next frame when every backend answered inside its own `fetch`, as soon as the last one
// answers, or when the time-out (7000 ms, an untracked timer that the timer service's `cancelAll`
// spares) runs out, backends that had not answered then marked `timedOut`.
//
// The persistent data layer "QKPersistentDataLayer.json" (table store, documents directory) is pushed
// again when the module loads. One instance per run (per engine).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"
#include "qklibrary/QKRemoteConfigBackend.hpp"

namespace qk::QKTagsManager {

inline constexpr const char* kModuleName = "QKTagsManager";
inline constexpr const char* kConfigModule = "QKTagsManagerConfig";  // under libConfigPath
inline constexpr const char* kPersistentDataLayerFileName = "QKPersistentDataLayer.json";
inline constexpr double kDefaultFetchTimeoutMs = 7000;
inline constexpr const char* kFetchEventName = "qk_remote_config";

// Loads the remote configuration for this run when it has not loaded: the backends (and their
// native plug-ins, which must not be loaded inside a coroutine), `initGTM` of each, and the
// persistent data layer pushed again. Raises when QKTagsManagerConfig is missing.
void load();

Value getString(const std::string& key);
Value getBoolean(const std::string& key);
Value getNumber(const std::string& key);
// The first table a remote backend with data answers for the key, or null.
TablePtr getTableWithoutDefault(const std::string& key);
// Raises the "Default value" error (type "table") when the default is no table.
TablePtr getTable(const std::string& key);
// The remote table's keys in its order, each with its value read through the view.
std::vector<std::pair<Value, Value>> remotePairs(const std::string& key);
// The merged defaults (loaded on first use).
TablePtr defaults();

void pushValue(const std::string& key, const Value& value);
// Pushes and stores the value (not for nil or false: debug builds print a warning instead).
void pushPersistentValue(const Value& key, const Value& value);
// The stored count plus one, pushed and stored. Raises "Key must be string" for a key that is no text.
double incrementAndPushPersistentValue(const Value& key);
// The persistent data layer of this run.
TablePtr persistentDataLayer();

struct FetchOptions {
    // Gets the fetch results: backend name -> {success, downloadTime (ms), timedOut}.
    std::function<void(const TablePtr& results)> onFinish;
    double fetchTimeout = kDefaultFetchTimeoutMs;

    // From {onFinish, fetchTimeout}; a time-out that is no positive finite number is the default.
    static FetchOptions fromValue(const Value& options);
};
void fetch(FetchOptions options = {});
// Each remote backend's `apply` (its answer kept under its name), then "experiment_1" to
// "experiment_4" read from the remote backends only and pushed. Answers the apply results.
TablePtr apply();
// One "qk_remote_config" event per remote backend, addressed to the analytics module of its name.
void logFetchApplyAnalytics(const TablePtr& fetchResults, const TablePtr& applyResults);
void setDisplayErrorMessages(bool flag);

// The remote backends in order, and the value sources (the remote backends, then the defaults).
std::vector<std::shared_ptr<RemoteConfigBackend>> remoteBackends();
std::vector<std::shared_ptr<RemoteConfigBackend>> valueSources();
// Puts other remote backends in place of this run's, in order (they also become the push targets).
// For tests, which reach backends that answer in ways the desktop's own never do.
void replaceRemoteBackends(std::vector<std::shared_ptr<RemoteConfigBackend>> backends);

// The module table; registered under libPath .. "QKTagsManager".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTagsManager
