#pragma once

// The plug-in registry: the outside services and the maker's native modules, found by name
// ("plugin.appodeal", "plugin.crashlytics", "QKNNativeInfo", ...). On the desktop none of the
// outside services exists, so most names are simply absent and the library's do-nothing substitutes
// run, exactly as for a build without the plug-in; the desktop registers its own stand-ins for the
// few that must answer (the Appodeal stand-in), and tests register fakes to reach the paths where a
// plug-in is present.
//
// A plug-in is a Value: a table of operations (called with a dot: `init (listener, options)`) or an
// object. It can be registered ready-made or as a maker that runs on the first `require`.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

class Plugins {
public:
    using Maker = std::function<Value()>;

    Plugins() = default;
    ~Plugins();
    Plugins(const Plugins&) = delete;
    Plugins& operator=(const Plugins&) = delete;

    // The registry the program's code reaches (set by whoever makes the engine).
    static Plugins* current();
    static void setCurrent(Plugins* plugins);

    // Registers (or replaces) a plug-in. Raises qk::Error for an empty name or a nil plug-in.
    void add(const std::string& name, Value plugin);
    // Registers a maker; the plug-in is made on the first `require` or `find` and kept.
    void addMaker(const std::string& name, Maker maker);
    // Answers whether the name was registered.
    bool remove(const std::string& name);

    bool has(const std::string& name) const;
    // The plug-in, or nil when none is registered (or its maker answered nil).
    Value find(const std::string& name);
    // The plug-in; raises qk::Error "module '<name>' not found" when absent, as the platform's own
    // loader does for a missing plug-in. A maker that raises propagates its error and stays
    // registered (the next require tries again).
    Value require(const std::string& name);
    std::vector<std::string> names() const;

private:
    struct Entry {
        Value plugin;
        Maker maker;
    };
    std::map<std::string, Entry> entries_;
};

// Registers a plug-in for the life of the scope and puts back what was there before. For tests.
class ScopedPlugin {
public:
    ScopedPlugin(Plugins& plugins, std::string name, Value plugin);
    ~ScopedPlugin();
    ScopedPlugin(const ScopedPlugin&) = delete;
    ScopedPlugin& operator=(const ScopedPlugin&) = delete;

private:
    Plugins& plugins_;
    std::string name_;
    bool hadPrevious_ = false;
    Value previous_;
};

}  // namespace qk
