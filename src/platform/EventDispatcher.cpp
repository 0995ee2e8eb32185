/*
 * Holds an ordered list of listeners for each event name, where a listener is a function or a
 * table whose method is looked up by that name, and calls them in turn until one gives a truthy
 * answer. The lists are copied before a change if a dispatch is walking them, while the entries
 * inside are shared by both copies, so removal, resting and waking reach a walk already under way.
 * Each dispatch also records its position, from which waking a resting listener tells whether the
 * current event has already gone past it.
 */
#include "platform/EventDispatcher.hpp"

#include <algorithm>

#include "platform/UnhandledError.hpp"

namespace qk {

// Call this before every change to a list. A dispatch's snapshot raises the use count above one,
// so the change goes to a copy and the walk's iterators stay valid. The null case serves a name
// just created by `listeners_[name]`.
EventDispatcher::List& EventDispatcher::writable(ListPtr& list) {
    if (!list) {
        list = std::make_shared<List>();
    } else if (list.use_count() > 1) {
        list = std::make_shared<List>(*list);
    }
    return *list;
}

bool EventDispatcher::addEventListener(const std::string& name, const Function& listener) {
    if (!listener) throw Error("addEventListener: listener cannot be nil");
    // A duplicate is refused and the first registration keeps its place in the calling order.
    if (hasEventListener(name, listener)) return false;
    writable(listeners_[name]).push_back(std::make_shared<Entry>(Entry{listener, nullptr}));
    return true;
}

bool EventDispatcher::addEventListener(const std::string& name, const TablePtr& listener) {
    if (!listener) throw Error("addEventListener: listener cannot be nil");
    if (hasEventListener(name, listener)) return false;
    writable(listeners_[name]).push_back(std::make_shared<Entry>(Entry{Function(), listener}));
    return true;
}

Subscription EventDispatcher::listen(const std::string& name, const Function& listener) {
    // A listener that was already there yields an empty subscription, so dropping the result
    // cannot remove somebody else's registration.
    if (!addEventListener(name, listener)) return {};
    return subscriptionOf(name);
}

Subscription EventDispatcher::listen(const std::string& name, const TablePtr& listener) {
    if (!addEventListener(name, listener)) return {};
    return subscriptionOf(name);
}

// The entry just added, the last of its list. The subscription removes that entry only: once it has
// been removed by hand, the same listener added again is an entry of its own.
Subscription EventDispatcher::subscriptionOf(const std::string& name) {
    // Held weakly, so a subscription does not keep a removed listener alive.
    const std::weak_ptr<Entry> entry = listeners_.at(name)->back();
    return Subscription(lifetime_.weakRef(this), [name, entry](EventDispatcher& dispatcher) {
        const auto mine = entry.lock();
        // The lock can still succeed after removal while a dispatch's snapshot holds the entry,
        // hence the flag.
        if (!mine || mine->removed) return;
        dispatcher.removeEntry(name, [&mine](const Entry& e) { return &e == mine.get(); });
    });
}

bool EventDispatcher::removeEventListener(const std::string& name, const Function& listener) {
    return removeEntry(name, [&](const Entry& e) { return !e.table && e.listener == listener; });
}

bool EventDispatcher::removeEventListener(const std::string& name, const TablePtr& listener) {
    // Function entries have a null table, so without the first test a null `listener` would match
    // one of them.
    return removeEntry(name, [&](const Entry& e) { return e.table && e.table == listener; });
}

bool EventDispatcher::removeEntry(const std::string& name, const std::function<bool(const Entry&)>& matches) {
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return false;
    const List& current = *found->second;
    auto at = std::find_if(current.begin(), current.end(), [&](const auto& e) { return matches(*e); });
    if (at == current.end()) return false;
    // A dispatch in progress holds the entry through its snapshot and must see that it is gone.
    (*at)->removed = true;
    // Taken as an index because `writable` may put a copy in place of the list that `at` points
    // into. Removing the second of three during a dispatch gives offset 1: the copy loses that
    // element, while the snapshot keeps all three with the second marked removed.
    const auto offset = at - current.begin();
    List& list = writable(found->second);
    list.erase(list.begin() + offset);
    // No empty list stays in the map; `hasEventListeners` relies on this by testing the key alone.
    if (list.empty()) listeners_.erase(found);
    return true;
}

bool EventDispatcher::hasEventListener(const std::string& name, const Function& listener) const {
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return false;
    return std::any_of(found->second->begin(), found->second->end(),
                       [&](const auto& e) { return !e->table && e->listener == listener; });
}

bool EventDispatcher::hasEventListener(const std::string& name, const TablePtr& listener) const {
    auto found = listeners_.find(name);
    if (found == listeners_.end() || !listener) return false;
    return std::any_of(found->second->begin(), found->second->end(),
                       [&](const auto& e) { return e->table == listener; });
}

std::vector<TablePtr> EventDispatcher::eventListenerTables(const std::string& name) const {
    std::vector<TablePtr> out;
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return out;
    for (const auto& e : *found->second) {
        if (e->table) out.push_back(e->table);
    }
    return out;
}

bool EventDispatcher::hasEventListeners(const std::string& name) const { return listeners_.count(name) != 0; }

std::vector<Function> EventDispatcher::eventListeners(const std::string& name) const {
    std::vector<Function> out;
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return out;
    for (const auto& e : *found->second) {
        if (!e->table) out.push_back(e->listener);
    }
    return out;
}

void EventDispatcher::removeAllEventListeners() {
    for (auto& [name, list] : listeners_) {
        // Walks in progress keep their snapshots after the clear, and only this flag makes them
        // skip the remaining entries.
        for (auto& e : *list) e->removed = true;
    }
    listeners_.clear();
}

bool EventDispatcher::dispatchEvent(const TablePtr& event) { return dispatchEventForAnswer(event).truthy(); }

// The result is that of the last listener that answered, or the first truthy one, which ends the
// walk. With answers false, true and a third listener waiting, it returns true and the third is
// not called.
Value EventDispatcher::dispatchEventForAnswer(const TablePtr& event) {
    if (!event) throw Error("dispatchEvent: event must be a table");
    Value name = event->get("name");
    if (!name.isString()) throw Error("dispatchEvent: event.name must be a string");
    auto found = listeners_.find(name.asString());
    if (found == listeners_.end()) return Value();
    // Listeners added during the walk go into a copy and first hear the next dispatch of this
    // name.
    const ListPtr snapshot = found->second;
    Value answer;
    const Value eventValue(event);
    // One argument list for every function listener: they take it by const reference.
    const Values args{eventValue};
    // Where the walk stands, for a listener woken meanwhile to know whether it has been passed. A
    // listener may suspend a coroutine in the middle of a walk, so walks do not always end in the
    // order they began: each takes out its own entry.
    Walk walk{&name.asString(), snapshot.get(), 0, event};
    walks_.push_back(&walk);
    // `walks_` holds the address of a local, so it must be taken out on every exit, including the
    // early return and an exception.
    struct Done {
        std::vector<Walk*>& walks;
        Walk* mine;
        ~Done() { walks.erase(std::find(walks.begin(), walks.end(), mine)); }
    } done{walks_, &walk};
    for (const auto& entry : *snapshot) {
        if (entry->removed) {
            ++walk.at;
            continue;
        }
        if (entry->resting) {
            // Without a predicate the entry sleeps until woken by hand. One that reports work ends
            // the rest before the call, so the listener may put itself to rest again from inside
            // it.
            if (!entry->hasWork || !entry->hasWork()) {
                ++walk.at;
                continue;
            }
            entry->resting = false;
            entry->hasWork = nullptr;
        }
        bool stop = false;
        runGuarded([&] {
            Values result;
            if (entry->table) {
                const Value method = entry->table->get(name);
                // A table lacking the method is passed over and leaves the earlier answer
                // standing.
                if (!method.isFunction()) return;
                result = method.asFunction()(Values{Value(entry->table), eventValue});
            } else {
                result = entry->listener(args);
            }
            answer = result.empty() ? Value() : result.front();
            stop = answer.truthy();
        });
        if (stop) return answer;
        // Advanced only after the call, so `at` is the index of the entry being called while its
        // listener runs.
        ++walk.at;
    }
    return answer;
}

std::shared_ptr<EventDispatcher::Entry> EventDispatcher::findFunction(const std::string& name,
                                                                      const Function& listener) const {
    auto found = listeners_.find(name);
    if (found == listeners_.end() || !listener) return nullptr;
    for (const auto& e : *found->second) {
        if (!e->table && e->listener == listener) return e;
    }
    return nullptr;
}

// The entry keeps its place in the order while it rests. Resting again replaces the earlier
// predicate. Only function listeners can rest, as `findFunction` passes over tables.
bool EventDispatcher::restEventListener(const std::string& name, const Function& listener,
                                        std::function<bool()> hasWork) {
    const std::shared_ptr<Entry> entry = findFunction(name, listener);
    if (!entry) return false;
    entry->resting = true;
    entry->hasWork = std::move(hasWork);
    return true;
}

EventDispatcher::Woken EventDispatcher::wakeEventListener(const std::string& name, const Function& listener) {
    Woken woken;
    const std::shared_ptr<Entry> entry = findFunction(name, listener);
    if (!entry || !entry->resting) return woken;
    entry->resting = false;
    entry->hasWork = nullptr;
    woken.wasResting = true;
    // The innermost walk of the name that holds the entry: passed when its place is behind the one
    // being called.
    for (auto it = walks_.rbegin(); it != walks_.rend(); ++it) {
        const Walk& walk = **it;
        if (*walk.name != name) continue;
        const auto place = std::find(walk.list->begin(), walk.list->end(), entry);
        // That walk's snapshot lacks the entry, so an outer walk of the same name is tried.
        if (place == walk.list->end()) continue;
        // With the walk at index 3, an entry at index 1 has been passed and the caller receives
        // the event it missed; one at index 4 will still be reached, now awake.
        if (static_cast<std::size_t>(place - walk.list->begin()) < walk.at) woken.missed = walk.event;
        break;
    }
    return woken;
}

bool EventDispatcher::isEventListenerResting(const std::string& name, const Function& listener) const {
    const std::shared_ptr<Entry> entry = findFunction(name, listener);
    return entry && entry->resting;
}

// Asks the predicates as a dispatch would, but wakes nobody. A table counts even if it has no
// method of that name.
bool EventDispatcher::wouldCallListeners(const std::string& name) const {
    auto found = listeners_.find(name);
    if (found == listeners_.end()) return false;
    return std::any_of(found->second->begin(), found->second->end(),
                       [](const auto& e) { return !e->resting || (e->hasWork && e->hasWork()); });
}

}  // namespace qk
