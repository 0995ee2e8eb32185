#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"

namespace qk {

// Listeners by event name. An event is a table with at least `name`; a listener is a Function called
// with the event table. Dispatch walks a snapshot of the listeners of that name in the order they
// were added, so a listener may add or remove listeners (itself included) while it runs: one removed
// during a dispatch that has not been reached yet is skipped, one added is not called until the next
// dispatch. A listener whose first result is truthy stops the walk, and `dispatch` answers true.
// An exception escaping a listener is reported as an unhandled error and the walk goes on.
//
// A listener may also be a table (a listener table): it is called through its field named after the
// event, as (table, event), in the same walk and order as the functions; a table without such a
// function is passed over. Functions and tables are kept apart: asking about one never finds the
// other. The dispatcher holds its listeners strongly.
//
// `listen` is the typed face: it adds a listener as addEventListener does and answers the
// Subscription that removes that entry (the dispatcher is held weakly: one that has gone first is
// forgotten). The add and remove pairs stay beside it for the dynamic interface.
//
// A listener function with nothing to do may rest in its place (`restEventListener`): a dispatch
// then asks its `hasWork` test where the listener stands, passes over it while the test answers
// false, and wakes it and calls it in that same walk once the test answers true. It stays a listener
// of its name for every question below but `wouldCallListeners`, so the order of the walk is the one
// it would have had without resting. Whoever rests a listener states that calling it would change
// nothing while its test answers false (frame listeners rest so that a still program steps no frames).
class EventDispatcher {
public:
    // Adds the listener and answers the subscription of its entry. A listener that is there already
    // keeps its entry, which the answer (empty) does not own. Raises for a nil listener.
    Subscription listen(const std::string& name, const Function& listener);
    Subscription listen(const std::string& name, const TablePtr& listener);

    // Adding the same function twice for one name keeps one entry. Answers false when it was there.
    bool addEventListener(const std::string& name, const Function& listener);
    // Answers whether the listener was there.
    bool removeEventListener(const std::string& name, const Function& listener);
    bool hasEventListener(const std::string& name, const Function& listener) const;
    bool hasEventListeners(const std::string& name) const;
    // The listeners of one name in call order (a copy).
    std::vector<Function> eventListeners(const std::string& name) const;
    void removeAllEventListeners();

    // Listener tables, as the functions above.
    bool addEventListener(const std::string& name, const TablePtr& listener);
    bool removeEventListener(const std::string& name, const TablePtr& listener);
    bool hasEventListener(const std::string& name, const TablePtr& listener) const;
    std::vector<TablePtr> eventListenerTables(const std::string& name) const;

    // Requires `event.name` to be a string; raises qk::Error otherwise.
    bool dispatchEvent(const TablePtr& event);
    // The same walk, answering what the listeners answered, as a host that replies to a call does:
    // the truthy first result that stopped the walk, else the first result of the last listener
    // that ran (false or nil), else nil when no listener ran.
    Value dispatchEventForAnswer(const TablePtr& event);

    // Puts a listener function of the name to rest until `hasWork` answers true at its place in a
    // walk, or it is woken. `hasWork` is asked during dispatches and by `wouldCallListeners`; it must
    // not throw, and must not change the listeners. Answers false when the listener is not there; a
    // listener at rest already takes the new test.
    bool restEventListener(const std::string& name, const Function& listener, std::function<bool()> hasWork);
    struct Woken {
        bool wasResting = false;
        // The event of a dispatch of that name in progress whose walk had passed the listener's place
        // while it rested: the one event it did not get. Null when there is none.
        TablePtr missed;
    };
    // Wakes a resting listener: from now on dispatches call it again, a walk in progress that has not
    // reached it yet included.
    Woken wakeEventListener(const std::string& name, const Function& listener);
    bool isEventListenerResting(const std::string& name, const Function& listener) const;
    // Whether a dispatch of the name now would call a listener: one that is awake (a function or a
    // table), or one at rest whose test says it has work.
    bool wouldCallListeners(const std::string& name) const;

private:
    struct Entry {
        Function listener;  // empty for a listener table
        TablePtr table;
        bool removed = false;
        // While resting: the test that wakes it.
        std::function<bool()> hasWork;
        bool resting = false;
    };
    // A dispatch in progress: the list it walks and the place it has reached.
    struct Walk {
        const std::string* name;
        const std::vector<std::shared_ptr<Entry>>* list;
        std::size_t at;
        TablePtr event;
    };
    std::shared_ptr<Entry> findFunction(const std::string& name, const Function& listener) const;
    bool removeEntry(const std::string& name, const std::function<bool(const Entry&)>& matches);
    Subscription subscriptionOf(const std::string& name);
    using List = std::vector<std::shared_ptr<Entry>>;
    // A dispatch holds the list it walks as its snapshot; a change made meanwhile copies the list
    // first, so a dispatch with no change in between copies nothing.
    using ListPtr = std::shared_ptr<List>;
    List& writable(ListPtr& list);
    std::unordered_map<std::string, ListPtr> listeners_;
    // Innermost last.
    std::vector<Walk*> walks_;
    // Last, so that it goes first.
    Lifetime lifetime_;
};

}  // namespace qk
