/*
 * Maps names to plug-ins, each held as a ready value or as a maker that `find` runs and then swaps
 * for its result. `require` is `find` with an error for nil, and ScopedPlugin uses the same calls
 * to swap an entry for a while. The current registry is a plain pointer, not owned, that the
 * destructor clears.
 */
#include "platform/plugins/Plugins.hpp"

#include "platform/Error.hpp"

namespace qk {

namespace {
Plugins* gCurrent = nullptr;
}

Plugins::~Plugins() {
    if (gCurrent == this) gCurrent = nullptr;
}

Plugins* Plugins::current() { return gCurrent; }
void Plugins::setCurrent(Plugins* plugins) { gCurrent = plugins; }

void Plugins::add(const std::string& name, Value plugin) {
    if (name.empty()) throw Error("plug-in name expected");
    if (plugin.isNil()) throw Error("plug-in '" + name + "' expected a value, got nil");
    entries_[name] = Entry{std::move(plugin), nullptr};
}

void Plugins::addMaker(const std::string& name, Maker maker) {
    if (name.empty()) throw Error("plug-in name expected");
    if (!maker) throw Error("plug-in '" + name + "' expected a maker");
    entries_[name] = Entry{Value(), std::move(maker)};
}

bool Plugins::remove(const std::string& name) { return entries_.erase(name) > 0; }

bool Plugins::has(const std::string& name) const { return entries_.count(name) > 0; }

Value Plugins::find(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return Value();
    if (it->second.plugin.isNil() && it->second.maker) {
        // Copy: the maker may register other plug-ins (and so move the map's nodes around it).
        Maker maker = it->second.maker;
        Value made = maker();
        // Looked up again because the maker may have removed its own name; then the result is
        // returned but not stored.
        it = entries_.find(name);
        if (it == entries_.end()) return made;
        it->second.plugin = made;
        // A nil result keeps the maker, so the next `find` runs it again.
        if (!made.isNil()) it->second.maker = nullptr;
    }
    return it->second.plugin;
}

Value Plugins::require(const std::string& name) {
    Value plugin = find(name);
    if (plugin.isNil()) throw Error("module '" + name + "' not found");
    return plugin;
}

std::vector<std::string> Plugins::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) out.push_back(name);
    return out;
}

ScopedPlugin::ScopedPlugin(Plugins& plugins, std::string name, Value plugin)
    : plugins_(plugins), name_(std::move(name)) {
    hadPrevious_ = plugins_.has(name_);
    // This runs a pending maker, so the destructor puts back the finished value, not the maker.
    if (hadPrevious_) previous_ = plugins_.find(name_);
    plugins_.add(name_, std::move(plugin));
}

ScopedPlugin::~ScopedPlugin() {
    // `add` raises on nil, so a nil previous value means removing the name.
    if (hadPrevious_ && !previous_.isNil()) plugins_.add(name_, previous_);
    else plugins_.remove(name_);
}

}  // namespace qk
