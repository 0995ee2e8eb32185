#include "qklibrary/QKNativePluginLoader.hpp"

#include <optional>

#include "platform/Coroutine.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk::QKNativePluginLoader {

// A null request and a missing name raise the same error. The rest is lenient: `functions` that is
// not a table leaves the list empty, and entries that are not strings are skipped.
PluginRequest PluginRequest::fromTable(const TablePtr& request) {
    if (!request || !request->get("plugin_name").isString()) throw Error("loadPlugin: plugin_name must be a string");
    PluginRequest out;
    out.pluginName = request->get("plugin_name").asString();
    Value functions = request->get("functions");
    if (functions.isTable()) {
        for (const Value& name : functions.asTable()->listValues())
            if (name.isString()) out.functions.push_back(name.asString());
    }
    out.noErrorMessage = request->get("noErrorMessage").truthy();
    out.silent = request->get("silent").truthy();
    return out;
}

TablePtr makeSubstitute(const PluginRequest& request) {
    auto substitute = Table::make();
    for (const std::string& name : request.functions) {
        if (request.silent) {
            substitute->set(name, Value(Function([](const Values&) { return Values{}; })));
            continue;
        }
        // The names are captured by value because the function can outlive the request. Calling
        // `show` of plug-in `Ads` with the strings a and b prints "Ads: Calling method 'show': a,
        // b".
        substitute->set(name, Value(Function([plugin = request.pluginName, name](const Values& args) {
                            std::string line = formatArgs("%s: Calling method '%s': ", plugin, name);
                            for (std::size_t i = 0; i < args.size(); ++i) {
                                if (i > 0) line += ", ";
                                line += args[i].toString();
                            }
                            logInfo(line);
                            return Values{};
                        })));
    }
    return substitute;
}

LoadedPlugin loadPlugin(const PluginRequest& request) {
    std::string failure;
    // Kept unsymbolised: turning a stack into text reads the program's debug information, and a
    // missing plug-in is only reported on a device build.
    std::optional<Error> raised;
    Plugins* plugins = Plugins::current();
    if (!plugins) {
        failure = "module '" + request.pluginName + "' not found";
    } else {
        try {
            Value plugin = plugins->require(request.pluginName);
            // A plug-in that loads as nothing counts as missing.
            if (!plugin.isNil() && !plugin.isBool()) return {plugin, false};
            // Reached when the registry answered nil or a boolean, true included, since neither
            // has operations to call.
            failure = "the plug-in answered nothing";
        } catch (const Error& e) {
            // Handled apart from other exceptions because the stack trace sent with the report is
            // taken from an `Error`; for other failures an empty trace is sent.
            failure = e.what();
            raised = e;
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    const QKGlobals::PlatformFlags platform = QKGlobals::platform();
    // On the simulator the failure text is dropped and only the second result tells the caller
    // that it holds a substitute.
    if (!platform.simulator) {
        std::string message = formatArgs("Error loading '%s': %s", request.pluginName, failure);
        if (platform.android && Coroutine::running()) message = "(Running on Coroutine) " + message;
        if (request.noErrorMessage) {
            logInfo(message);
        } else {
            QKErrorAnalytics::sendErrorMessage(message, raised ? raised->stackTrace() : std::string());
        }
    }
    return {Value(makeSubstitute(request)), true};
}

Values loadPlugin(const Value& request) {
    // Anything but a table is passed as null, so it raises the missing-name error.
    LoadedPlugin loaded = loadPlugin(PluginRequest::fromTable(request.isTable() ? request.asTable() : nullptr));
    return {loaded.plugin, loaded.isSubstitute};
}

}  // namespace qk::QKNativePluginLoader
