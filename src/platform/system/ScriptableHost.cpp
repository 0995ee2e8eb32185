/*
 * Registers one listener per event name on the runtime; each appends the event to the shared call
 * list and then returns the scripted answer. Events sent by the host pass through the same
 * dispatcher.
 */
#include "platform/system/ScriptableHost.hpp"

#include "platform/system/Runtime.hpp"

namespace qk {

ScriptableHost::ScriptableHost(Runtime& runtime) : runtime_(runtime) {}

ScriptableHost::~ScriptableHost() {
    for (const auto& [name, listener] : listeners_) runtime_.removeEventListener(name, listener);
}

void ScriptableHost::answer(const std::string& name, Value value) {
    answer(name, [value](const TablePtr&) { return value; });
}

void ScriptableHost::answer(const std::string& name, Answer answer) {
    // Scripting a name again replaces its listener; with both registered, one event could be
    // recorded twice.
    if (auto it = listeners_.find(name); it != listeners_.end()) runtime_.removeEventListener(name, it->second);
    Function listener([calls = calls_, answer = std::move(answer)](const Values& a) {
        const Value& event = arg(a, 0);
        // An event that is not a table is still recorded, as an empty one.
        calls->push_back(event.isTable() ? event.asTable() : Table::make());
        return Values{answer(calls->back())};
    });
    listeners_[name] = listener;
    runtime_.addEventListener(name, listener);
}

std::vector<std::string> ScriptableHost::callNames() const {
    std::vector<std::string> names;
    for (const auto& c : *calls_) names.push_back(c->get("name").stringOr(""));
    return names;
}

bool ScriptableHost::send(const std::string& name, const TablePtr& fields) {
    const TablePtr event = fields ? fields : Table::make();
    // This writes into the caller's own table when one was passed.
    event->set("name", name);
    return runtime_.dispatchEvent(event);
}

}  // namespace qk
