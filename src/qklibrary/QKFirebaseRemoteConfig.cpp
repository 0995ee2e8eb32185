/*
 * Reads remote configuration values through a plug-in and remembers whether any data has been
 * loaded. The constructor loads the plug-in, and the getters then call it by operation name,
 * answering nil when an operation is missing. A substitute plug-in makes fetch and apply answer
 * failure without calling it. Pushed values take another path, through the analytics module.
 */
#include "qklibrary/QKFirebaseRemoteConfig.hpp"

#include "platform/Json.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKFirebaseAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"

namespace qk {

QKFirebaseRemoteConfig::QKFirebaseRemoteConfig() {
    // pushValue hands its values to this module, so it is loaded together with the backend.
    QKFirebaseAnalytics::load();
    QKNativePluginLoader::PluginRequest request;
    request.pluginName = kPluginName;
    request.functions = {"init",       "setDeveloperMode", "fetch",    "activateFetched",
                         "getBoolean", "getNumber",        "getString"};
    auto loaded = QKNativePluginLoader::loadPlugin(request);
    plugin_ = loaded.plugin;
    substitute_ = loaded.isSubstitute;
}

// Keeps only the first result and turns an empty answer into nil, which counts as false where the
// result is tested with truthy().
Value QKFirebaseRemoteConfig::callPlugin(const char* operation, const Values& args) {
    Value op = fieldOf(plugin_, operation);
    if (!op.isFunction()) return {};
    Values answer = op.asFunction()(args);
    return answer.empty() ? Value() : answer[0];
}

void QKFirebaseRemoteConfig::initGTM() {
    // Developer mode is set before `init`, and only in debug builds.
    if (QKGlobals::debug()) callPlugin("setDeveloperMode", {});
    hasData_ = callPlugin("init", {}).truthy();
}

void QKFirebaseRemoteConfig::fetch(FetchCallback callback) {
    if (substitute_) {
        // Going through the loop means the callback does not run inside fetch, so a caller can
        // finish its own setup first. The callback may be empty.
        kernel::loop().performWithDelay(0, Function::fromVoid([callback](const Values&) {
                                            if (callback) callback(false);
                                        }));
        return;
    }
    callPlugin(
        "fetch", {Value(Function::fromVoid([callback](const Values& a) {
            if (!callback) return;
            // The plug-in answers with its success flag, or an event that carries it.
            const Value& answer = arg(a, 0);
            // An error flag outweighs success: {success = true, isError = true} gives false,
            // {success = true} gives true, and a plain answer counts by its own truth.
            callback(answer.isTable() ? !answer["isError"].truthy() && answer["success"].truthy() : answer.truthy());
        }))});
}

Value QKFirebaseRemoteConfig::apply() {
    if (substitute_) return Value(false);
    hasData_ = hasData_ || callPlugin("activateFetched", {}).truthy();
    return Value(Table::make({{"hadData", hasData_}, {"hasDeltaness", false}}));
}

Value QKFirebaseRemoteConfig::getString(const std::string& key) { return callPlugin("getString", {Value(key)}); }
Value QKFirebaseRemoteConfig::getBoolean(const std::string& key) { return callPlugin("getBoolean", {Value(key)}); }
Value QKFirebaseRemoteConfig::getNumber(const std::string& key) { return callPlugin("getNumber", {Value(key)}); }

// The value travels as JSON text. Broken JSON, or JSON that is no table, such as 12, gives nil;
// each call decodes afresh and so answers a new table.
Value QKFirebaseRemoteConfig::getTable(const std::string& key) {
    Value text = callPlugin("getString", {Value(key)});
    if (!text.isString()) return {};
    auto decoded = json::decode(text.asString());
    if (!decoded || !decoded->isTable()) return {};
    return *decoded;
}

void QKFirebaseRemoteConfig::pushValue(const std::string& key, const Value& value) {
    // The limits of setUserProperty apply: a flag or table raises an error, and a long text is
    // cut.
    QKFirebaseAnalytics::setUserProperty(key, value);
}

}  // namespace qk
