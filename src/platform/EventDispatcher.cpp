#include "platform/EventDispatcher.hpp"

#include <algorithm>

#include "platform/UnhandledError.hpp"

namespace qk {

bool EventDispatcher::addEventListener(const std::string& name, const Function& listener) {
    if (!listener) throw Error("addEventListener: listener cannot be nil");
    if (hasEventListener(name, listener)) return false;
    listeners_[name].push_back(std::make_shared<Entry>(Entry{listener, nullptr}));
    return true;
}

bool EventDispatcher::addEventListener(const std::string& name, const TablePtr& listener) {
    if (!listener) throw Error("addEventListener: listener cannot be nil");
    if (hasEventListener(name, listener)) return false;
    listeners_[name].push_back(std::make_shared<Entry>(Entry{Function(), listener}));
    return true;
}

bool EventDispatcher::removeEventListener(const std::string& name, const Function& listener) {
    return removeEntry(name, [&](const Entry& e) { return !e.table && e.listener == listener; });
}

bool EventDispatcher::removeEventListener(const std::string& name, const TablePtr& listener) {
    return removeEntry(name, [&](const Entry& e) { return e.table && e.table == listener; });
}

bool EventDispatcher::removeEntry(const std::string& name, const std::function<bool(const Entry&)>& matches) {
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return false;
    auto& list = found->second;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return matches(*e); });
    if (it == list.end()) return false;
    // A dispatch in progress holds the entry through its snapshot and must see that it is gone.
    (*it)->removed = true;
    list.erase(it);
    if (list.empty()) listeners_.erase(found);
    return true;
}

bool EventDispatcher::hasEventListener(const std::string& name, const Function& listener) const {
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return false;
    return std::any_of(found->second.begin(), found->second.end(),
                       [&](const auto& e) { return !e->table && e->listener == listener; });
}

bool EventDispatcher::hasEventListener(const std::string& name, const TablePtr& listener) const {
    auto found = listeners_.find(name);
    if (found == listeners_.end() || !listener) return false;
    return std::any_of(found->second.begin(), found->second.end(), [&](const auto& e) { return e->table == listener; });
}

std::vector<TablePtr> EventDispatcher::eventListenerTables(const std::string& name) const {
    std::vector<TablePtr> out;
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return out;
    for (const auto& e : found->second) {
        if (e->table) out.push_back(e->table);
    }
    return out;
}

bool EventDispatcher::hasEventListeners(const std::string& name) const { return listeners_.count(name) != 0; }

std::vector<Function> EventDispatcher::eventListeners(const std::string& name) const {
    std::vector<Function> out;
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return out;
    for (const auto& e : found->second) {
        if (!e->table) out.push_back(e->listener);
    }
    return out;
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& [name, list] : listeners_) {
        for (auto& e : list) e->removed = true;
    }
    listeners_.clear();
}

bool EventDispatcher::dispatchEvent(const TablePtr& event) {
    if (!event) throw Error("dispatchEvent: event must be a table");
    Value name = event->get("name");
    if (!name.isString()) throw Error("dispatchEvent: event.name must be a string");
    auto found = listeners_.find(name.asString());
    if (found == listeners_.end()) return false;
    const List snapshot = found->second;
    const Value eventValue(event);
    for (const auto& entry : snapshot) {
        if (entry->removed) continue;
        bool stop = false;
        runGuarded([&] {
            Values result;
            if (entry->table) {
                const Value method = entry->table->get(name);
                if (!method.isFunction()) return;
                result = method.asFunction()(Values{Value(entry->table), eventValue});
            } else {
                result = entry->listener(Values{eventValue});
            }
            stop = !result.empty() && result.front().truthy();
        });
        if (stop) return true;
    }
    return false;
}

}  // namespace qk
