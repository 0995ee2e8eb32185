#pragma once

// Loading a native plug-in that a build may lack. `loadPlugin` asks the platform's plug-in registry
// for the plug-in by name in a protected call; when it is missing (or loads as nothing) it answers a
// substitute that has exactly the operations the caller named, each doing nothing or, unless the
// request is silent, printing its call, and says so with its second result. The failure is reported
// once per load (to the error sink, or printed with `noErrorMessage`), and never on the desktop
// simulator, where missing plug-ins are the rule.

#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKNativePluginLoader {

struct PluginRequest {
    std::string pluginName;              // `plugin_name`
    std::vector<std::string> functions;  // the operations the caller uses
    bool noErrorMessage = false;         // print a load failure instead of reporting it
    bool silent = false;                 // the substitute's operations print nothing

    // From the table {plugin_name, functions, noErrorMessage, silent}. Raises qk::Error
    // "loadPlugin: plugin_name must be a string" for a request without a name.
    static PluginRequest fromTable(const TablePtr& request);
};

struct LoadedPlugin {
    Value plugin;
    bool isSubstitute = false;
};

LoadedPlugin loadPlugin(const PluginRequest& request);
// The dynamic form: (plug-in, false) or (substitute, true).
Values loadPlugin(const Value& request);

// The substitute alone: a table of the named operations.
TablePtr makeSubstitute(const PluginRequest& request);

}  // namespace qk::QKNativePluginLoader
