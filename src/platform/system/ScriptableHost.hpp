#pragma once

// A stand-in for a host application that the app talks to through named global events (the
// Windows Phone host): it listens to the names it is told, records every call it hears, answers
// each with what its script says (a fixed value or a function of the call), and sends its own
// events back to the app. None is made by the engine; a test or a tool makes one over the runtime.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk {

class Runtime;

class ScriptableHost {
public:
    using Answer = std::function<Value(const TablePtr& call)>;

    // The runtime must outlive it; it stops listening when it goes.
    explicit ScriptableHost(Runtime& runtime);
    ~ScriptableHost();
    ScriptableHost(const ScriptableHost&) = delete;
    ScriptableHost& operator=(const ScriptableHost&) = delete;

    // Listens to `name` and answers every call of it with `answer` (nil: no answer, as a host that
    // only takes note).
    void answer(const std::string& name, Value answer = {});
    void answer(const std::string& name, Answer answer);

    // The calls heard, in order (the event tables as sent).
    const std::vector<TablePtr>& calls() const { return *calls_; }
    std::vector<std::string> callNames() const;
    void clear() { calls_->clear(); }

    // Sends the host's own event {name, fields ...}; answers whether the app handled it.
    bool send(const std::string& name, const TablePtr& fields = nullptr);

private:
    Runtime& runtime_;
    std::map<std::string, Function> listeners_;
    // Shared with the listeners, which the host removes when it goes.
    std::shared_ptr<std::vector<TablePtr>> calls_ = std::make_shared<std::vector<TablePtr>>();
};

}  // namespace qk
