/*
 * Forwards events, user properties and the user id to the Firebase plug-in after fitting them to
 * its length limits. The state is built on first use by whichever function asks for it, and that
 * first call also loads the plug-in and registers the module. Later calls reuse the same state and
 * check its active flag before sending. Calls reach the plug-in by looking the operation up by
 * name, so an operation it lacks is skipped.
 */
#include "qklibrary/QKFirebaseAnalytics.hpp"

#include "platform/Log.hpp"
#include "platform/system/Loop.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKString.hpp"

namespace qk::QKFirebaseAnalytics {

namespace {

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    bool active = false;
    Value plugin;
    TablePtr module;
};

Value buildModuleTable();

std::shared_ptr<State> state() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->loaded) {
        // The flag must be set before the rest, because the steps below come back here: setUserId
        // calls state() again and would otherwise start a second load.
        s->loaded = true;
        // The table is built even without the feature, so makeModule has a table to answer in
        // either case.
        s->module = buildModuleTable().asTable();
        auto settings = QKBuildSettingsInfo::get();
        if (settings && settings->usesFeature("firebase")) {
            QKNativePluginLoader::PluginRequest request;
            request.pluginName = kPluginName;
            request.functions = {"init", "logEvent", "setUserProperty", "setUserId", "getInstanceId"};
            request.silent = true;
            s->plugin = QKNativePluginLoader::loadPlugin(request).plugin;
            // Must precede the setUserId call below, which returns early while the state is
            // inactive.
            s->active = true;
            // The plug-in's `init` runs before the facade learns of the module, so no event can
            // arrive from there ahead of it.
            Value init = fieldOf(s->plugin, "init");
            if (init.isFunction()) init.asFunction()({});
            QKAnalytics::addModule(Value(s->module));
            if (QKGlobals::debug()) setUserId(Value("test-user"));
        }
    }
    return s;
}

void warn(const std::string& message) { logInfo("QKFirebaseAnalytics : WARNING : " + message); }

// Answers an empty list when the plug-in has no such function, so callers must not count on a
// first result.
Values callPlugin(const char* operation, const Values& args) {
    Value op = fieldOf(state()->plugin, operation);
    if (!op.isFunction()) return {};
    return op.asFunction()(args);
}

// Touches the key only at its start and at most once per call; a key without the prefix comes back
// unchanged.
std::string shortenOnce(const std::string& key, const char* prefix, const char* replacement) {
    return QKString::startsWith(key, prefix) ? replacement + key.substr(std::string_view(prefix).size()) : key;
}

}  // namespace

void load() { state(); }
bool isActive() { return state()->active; }

// Each step works on the result of the one before, so steps can chain: "qk_ad_x" becomes "qad_x"
// and then "qadx". In "qk_current_level" only the first applies, giving "qcurrent_level", since
// "current_" is no longer at the start.
std::string shortenKey(const std::string& key) {
    std::string out = shortenOnce(key, "qk_", "q");
    out = shortenOnce(out, "qad_", "qad");
    out = shortenOnce(out, "current_", "c_");
    return shortenOnce(out, "delta_", "d_");
}

void track(const std::string& eventName, const TablePtr& parameters) {
    if (!state()->active) return;
    std::string name = eventName;
    // The size counts bytes, so a text with multi-byte characters reaches the limit with fewer
    // characters than the warning suggests. The same holds for keys and values.
    if (name.size() > kEventNameLimit) {
        warn(formatArgs("Event name %s is too long (> 32 characters), removing middle of string", name));
        name = QKString::extremes(name, kEventNameLimit);
    }
    Value shortened;
    if (parameters) {
        // The shortened parameters go into a new table, so the caller's table stays as it was.
        auto out = Table::make();
        for (const auto& [rawKey, value] : parameters->entries()) {
            std::string key = shortenKey(rawKey.isString() ? rawKey.asString() : rawKey.toString());
            // The limit applies after the prefixes are shortened: a 26-byte key starting with
            // "current_" drops to 20 and is kept whole.
            if (key.size() > kKeyLimit) {
                warn(formatArgs("Event %s, key name %s is too long (> 24 characters), removing middle of string", name,
                                key));
                key = QKString::extremes(key, kKeyLimit);
            }
            Value v = value;
            // Only texts are cut; numbers, flags and other values pass through unchanged.
            if (v.isString() && v.asString().size() > kValueLimit) {
                warn(formatArgs("Event %s, key %s has too long value %s (> 36 characters), removing middle of string",
                                name, key, v.asString()));
                v = Value(QKString::extremes(v.asString(), kValueLimit));
            }
            out->set(Value(key), v);
        }
        shortened = Value(out);
    }
    // Without parameters the second argument is nil, not an empty table.
    callPlugin("logEvent", {Value(name), shortened});
}

void setUserProperty(const std::string& name, const Value& value) {
    // The type check comes before the active check, so a wrong type raises in builds without the
    // feature too. Nil is accepted and passed on.
    if (!value.isNil() && !value.isString() && !value.isNumber())
        throw Error("Trying to push an invalid value type to Firebase");
    Value v = value;
    if (v.isString() && v.asString().size() > kValueLimit) {
        warn(formatArgs("User property %s has too long value %s (> 36 characters), removing middle of string", name,
                        v.asString()));
        v = Value(QKString::extremes(v.asString(), kValueLimit));
    }
    if (!state()->active) return;
    callPlugin("setUserProperty", {Value(name), v});
}

// As with user properties, a bad id raises even when the module is inactive.
void setUserId(const Value& id) {
    if (!id.isString()) throw Error("Firebase userId must be a string");
    if (!state()->active) return;
    callPlugin("setUserId", {id});
}

std::string getInstanceId() {
    auto s = state();
    if (!s->active) return {};
    Value op = fieldOf(s->plugin, "getInstanceId");
    // A missing function is reported as an error here, unlike in callPlugin, which would hide it;
    // the caller gets an empty text.
    if (!op.isFunction()) {
        QKErrorAnalytics::sendErrorMessage("Could not get Firebase Instance ID.");
        logInfo("Firebase analytics plugin does not implement getInstanceId");
        return {};
    }
    // The function was already copied out into `op`, so the call does not need this reference to
    // the state.
    s.reset();
    Values answer = op.asFunction()({});
    return !answer.empty() && answer[0].isString() ? answer[0].asString() : std::string();
}

namespace {

// The functions capture nothing and look the state up when called, which is why the table can be
// built before the plug-in is loaded.
Value buildModuleTable() {
    auto m = Table::make();
    m->set("name", kName);
    m->set("track", Value(Function([](const Values& a) {
               // A second argument that is no table counts as no parameters.
               track(arg(a, 0).toString(), arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr);
               return Values{};
           })));
    m->set("setUserProperty", Value(Function([](const Values& a) {
               setUserProperty(arg(a, 0).toString(), arg(a, 1));
               return Values{};
           })));
    m->set("setUserId", Value(Function([](const Values& a) {
               setUserId(arg(a, 0));
               return Values{};
           })));
    m->set("getInstanceId", Value(Function([](const Values&) { return Values{Value(getInstanceId())}; })));
    return Value(m);
}

}  // namespace

Value makeModule() { return Value(state()->module); }

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKFirebaseAnalytics
