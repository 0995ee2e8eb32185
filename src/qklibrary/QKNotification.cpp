/*
 * Keeps listeners in a tree of named nodes and calls them synchronously. The argument forms are
 * first reduced to one definition table, which a recursive walk then registers or deregisters, so
 * a single signal and a nested table take the same path. Listeners may change the tree while a
 * delivery runs; notify copes by holding the nodes and entries it is using, walking slots downward
 * and recording what it has called. The hub class is a thin front over a shared tree, which
 * operation functions hold strongly and subscriptions only weakly.
 */
#include "qklibrary/QKNotification.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace notification {

namespace {

// `pair` decides which fields count: `function` for a plain entry, `observer` and `method` for a
// pair. Entries are shared so that a delivery can keep one alive during its call and a
// subscription can recognise its own.
struct Entry {
    bool pair = false;
    Function function;  // a plain entry's listener
    WeakRef observer;   // a pair's members
    WeakRef method;
};
using EntryPtr = std::shared_ptr<Entry>;

// A node may have listeners and children at once. Slot n is `entries[n - 1]`.
struct Node {
    std::vector<EntryPtr> entries;  // slots 1..n
    std::unordered_map<std::string, std::shared_ptr<Node>> children;
};
using NodePtr = std::shared_ptr<Node>;

// Keys of a definition table and elements of a path become texts the way the system's tostring
// writes them, so 7 and "7" are one signal.
std::string signalText(const Value& key) { return key.isString() ? key.asString() : key.toString(); }

bool isMethod(const Value& value) { return value.isFunction() || value.isString(); }

// Removing always moves the last entry into the freed slot.
void removeAt(std::vector<EntryPtr>& entries, std::size_t index) {
    // The test avoids moving the last entry onto itself. Order is not kept: removing B from A, B,
    // C, D leaves A, D, C. Loops that remove while walking must therefore go from the last slot
    // down, so that the entry moved in is one they have already passed.
    if (index + 1 != entries.size()) entries[index] = std::move(entries.back());
    entries.pop_back();
}

// The entries called at one level of one delivery: a plain function by its identity (so a function
// registered twice runs once), a pair by its entry.
class CalledRecord {
public:
    explicit CalledRecord(std::size_t expected) {
        if (expected > kLinearLimit) set_.reserve(expected);
    }
    // Answers false when `id` was already recorded.
    bool insert(const void* id) {
        // Up to 24 ids are kept in the list and searched one by one, which needs no hashing. The
        // insert after that copies them into the set, and from then on only the set is used; a
        // non-empty set marks that state.
        if (!set_.empty() || list_.size() >= kLinearLimit) {
            if (set_.empty()) set_.insert(list_.begin(), list_.end());
            return set_.insert(id).second;
        }
        if (std::find(list_.begin(), list_.end(), id) != list_.end()) return false;
        list_.push_back(id);
        return true;
    }

private:
    static constexpr std::size_t kLinearLimit = 24;
    std::vector<const void*> list_;
    std::unordered_set<const void*> set_;
};

// An entry a subscription added: the path of its node from the root, and the entry itself.
struct Added {
    // Includes the node's own name, so its length is the depth of the node below the root.
    std::vector<std::string> path;
    // Weak, so a subscription does not keep a listener alive once its entry has left the tree.
    std::weak_ptr<Entry> entry;
};

// With `signalAlone` set only `signal` is filled; otherwise `definition` and `observer` are.
struct Parsed {
    bool signalAlone = false;
    std::string signal;
    TablePtr definition;
    Value observer;
};

Parsed parseArguments(Value first, const Value& second, const Value& third) {
    // A number becomes its text here, so it follows the string branch below.
    if (first.isNumber()) first = Value(first.toString());
    Parsed parsed;
    if (first.isString()) {
        Value observer;
        Value method;
        // With two arguments a function is the listener, not an observer. In the three-argument
        // form a nil observer leads to a plain entry later on.
        if (third.isNil() && second.isFunction()) {
            method = second;
        } else {
            observer = second;
            method = third;
        }
        // A signal without a method is no error at this point, since the callers treat it
        // differently: registering ignores it, or throws in debug, while deregistering drops the
        // whole signal.
        if (method.isNil()) {
            if (kernel::isDebug()) {
                kernel::warnWithTrace(
                    "QKNotification :: Warning :: registration or deregistration parameters without a callable method");
            }
            parsed.signalAlone = true;
            parsed.signal = first.asString();
            return parsed;
        }
        // Wrapping the pair in a one-entry table lets the definition walks handle both forms.
        parsed.definition = Table::make({{first, method}});
        parsed.observer = observer;
        return parsed;
    }
    if (first.isTable()) {
        parsed.definition = first.asTable();
        parsed.observer = second;
        return parsed;
    }
    throw Error(
        "QKNotification :: register / deregister :: Error :: second parameter must be either a signal string or a "
        "listener definition table.");
}

}  // namespace

class SignalTree {
public:
    // Registers as `register` does; the entries made are appended to `added` when it is given.
    void registerArguments(const Value& first, const Value& second, const Value& third,
                           std::vector<Added>* added = nullptr) {
        Parsed parsed = parseArguments(first, second, third);
        if (parsed.signalAlone) {
            if (kernel::isDebug()) {
                throw Error("QKNotification :: Error :: Trying to register without a signal nor listener definition.");
            }
            return;
        }
        std::vector<std::string> path;
        registerDefinition(*root_, parsed.definition, parsed.observer, added, path);
    }

    // Takes off the entries a subscription added, each from the node it was added to if that node is
    // still in the tree. The walk at each node is deregister's: from the last slot down, removing the
    // entry and the pairs whose method has gone, and a node left empty leaves the tree.
    void removeAdded(const std::vector<Added>& added) {
        for (const Added& item : added) {
            const EntryPtr mine = item.entry.lock();
            if (!mine) continue;
            // The chain of nodes from the root down: `nodes[k]` is reached by `path[k - 1]`.
            // Holding them all lets the pruning below erase a node from its parent while still
            // using it.
            std::vector<NodePtr> nodes{root_};
            for (const std::string& name : item.path) {
                auto found = nodes.back()->children.find(name);
                if (found == nodes.back()->children.end()) break;
                nodes.push_back(found->second);
            }
            // The walk stopped early, so the node has already left the tree and there is nothing
            // to take off.
            if (nodes.size() != item.path.size() + 1) continue;
            std::vector<EntryPtr>& entries = nodes.back()->entries;
            // The path may lead to a newer node of the same name, made after a `deregisterAll`,
            // while a running delivery still holds the old node and this entry. The newer node is
            // then left untouched.
            if (std::find(entries.begin(), entries.end(), mine) == entries.end()) continue;
            for (std::size_t i = entries.size(); i >= 1; --i) {
                if (i > entries.size()) continue;
                const Entry& entry = *entries[i - 1];
                if (entries[i - 1] == mine || (entry.pair && entry.method.expired())) removeAt(entries, i - 1);
            }
            // Prunes upward until a node still has entries or children. For path a, b an empty b
            // is erased from a, and then a from the root if that emptied it. The root itself is
            // never erased, as the loop ends at level 1.
            for (std::size_t level = item.path.size(); level >= 1; --level) {
                const NodePtr& node = nodes[level];
                if (!node->entries.empty() || !node->children.empty()) break;
                nodes[level - 1]->children.erase(item.path[level - 1]);
            }
        }
    }

    void deregisterArguments(const Value& first, const Value& second, const Value& third) {
        Parsed parsed = parseArguments(first, second, third);
        if (parsed.signalAlone) {
            if (kernel::isDebug()) {
                const std::string& s = parsed.signal;
                kernel::warnWithTrace("QKNotification :: Warning :: You are deregistering all listeners of signal " +
                                      s + " via a call to :deregister(" + s +
                                      "). This is deprecated. Use :deregisterAll(" + s + ") instead.");
            }
            // Takes the whole top-level node, including listeners registered on paths below it.
            root_->children.erase(parsed.signal);
            return;
        }
        deregisterDefinition(*root_, parsed.definition, parsed.observer);
    }

    void deregisterAll(const Value& signal) {
        if (signal.isNil()) return;
        root_->children.erase(signalText(signal));
    }

    Values notify(const Value& hub, const Value& signalOrPath, const Values& payload) {
        Values results;
        Value pathValue;
        std::vector<std::string> path;
        if (signalOrPath.isString() || signalOrPath.isNumber()) {
            path.push_back(signalText(signalOrPath));
        } else if (signalOrPath.isTable()) {
            for (const Value& element : signalOrPath.asTable()->listValues()) {
                if (element.isNil()) break;
                path.push_back(signalText(element));
            }
        } else {
            return results;
        }

        // Built once, since each level gets the same arguments: for payload (7) a plain listener
        // receives (hub, 7), and a pair gets its observer in front of that.
        Values plainArgs;
        plainArgs.reserve(payload.size() + 1);
        plainArgs.push_back(hub);
        plainArgs.insert(plainArgs.end(), payload.begin(), payload.end());

        NodePtr node = root_;
        // Listeners on the way down are called too: path a, b runs those of a, then those of b.
        for (std::size_t level = 1; level <= path.size(); ++level) {
            auto found = node->children.find(path[level - 1]);
            // A missing node ends the delivery, but the results of the levels above are still
            // answered.
            if (found == node->children.end()) return results;
            // Held for the whole level: a listener may detach it from the tree.
            NodePtr child = found->second;
            // Fixed before any listener runs. With three entries, a fourth that a listener adds
            // lands in slot 4 and waits for the next delivery.
            const std::size_t bound = child->entries.size();
            CalledRecord called(bound);
            for (std::size_t slot = bound; slot >= 1; --slot) {
                // Happens when listeners removed more than one entry, so the list is now shorter
                // than the slot. The walk goes on downward to the slots that remain.
                if (slot > child->entries.size()) {
                    if (kernel::isDebug()) {
                        kernel::warn(
                            "QKNotification :: Warning :: notify tried to call a listener that does not exist. This "
                            "probably means the following signal is order-dependent at index \t" +
                            std::to_string(level));
                        QKUtil::printTable(printedPath(signalOrPath, path));
                    }
                    continue;
                }
                // A copy, not a reference: the listener may deregister itself, or add entries and
                // make the vector reallocate.
                EntryPtr entry = child->entries[slot - 1];
                const void* id = entry->pair ? static_cast<const void*>(entry.get()) : entry->function.identity();
                // Guards against entries moved by a removal. With slots A, B, C, if C removes A,
                // then C moves into slot 1; the walk calls B in slot 2 and meets C again in slot
                // 1, where this test skips it.
                if (!called.insert(id)) {
                    if (kernel::isDebug()) {
                        kernel::warn(
                            "QKNotification :: Warning :: notify tried to call a listener twice in the same loop. This "
                            "probably means the following signal is order-dependent at index " +
                            std::to_string(level));
                        QKUtil::printTable(printedPath(signalOrPath, path));
                    }
                    continue;
                }
                Values answer;
                if (!entry->pair) {
                    // Called directly: nothing here catches an error, so one thrown by a plain
                    // listener ends the delivery. Pairs go through the protected call instead.
                    answer = entry->function(plainArgs);
                } else {
                    // The locked values keep observer and method alive until the call is over,
                    // even if the listener drops the last other holder.
                    Value observer = entry->observer.lock();
                    Value method = entry->method.lock();
                    if (observer.isNil() || method.isNil()) {
                        // No listener has run since the slot was read, so it still holds this
                        // entry. The entry moved in comes from a higher slot, already passed. The
                        // node stays in the tree even if this empties it.
                        removeAt(child->entries, slot - 1);
                        continue;
                    }
                    answer = kernel::protectedCall([&]() -> Values {
                        // Looking up the name and checking the result happen inside the protected
                        // call, so a missing method is treated like any error of the listener.
                        Value callee = method.isFunction() ? method : fieldOf(observer, method.asString());
                        if (!callee.isFunction()) {
                            throw Error("attempt to call a " + std::string(callee.typeName()) + " value (method '" +
                                        method.toString() + "')");
                        }
                        Values args;
                        args.reserve(plainArgs.size() + 1);
                        args.push_back(observer);
                        args.insert(args.end(), plainArgs.begin(), plainArgs.end());
                        return callee.asFunction()(args);
                    });
                }
                if (!answer.empty() && !answer.front().isNil()) results.push_back(answer.front());
            }
            // Continues from the node just delivered to, even if a listener has detached it from
            // the tree meanwhile.
            node = child;
        }
        return results;
    }

    std::size_t listenerCount(const Value& signalOrPath) const {
        std::vector<std::string> path;
        if (signalOrPath.isTable()) {
            for (const Value& element : signalOrPath.asTable()->listValues()) path.push_back(signalText(element));
        } else {
            path.push_back(signalText(signalOrPath));
        }
        const Node* node = root_.get();
        for (const auto& name : path) {
            auto found = node->children.find(name);
            if (found == node->children.end()) return 0;
            node = found->second.get();
        }
        // Counts the last node alone, not those above or below it. Dead pairs are included until a
        // delivery or a deregistration removes them.
        return node->entries.size();
    }

private:
    // The path as notify was given it: the table itself, or the one-element path of a signal.
    static Value printedPath(const Value& original, const std::vector<std::string>& path) {
        if (original.isTable()) return original;
        auto list = Table::make();
        for (const auto& name : path) list->append(Value(name));
        return Value(list);
    }

    // Each key names a child of `node`: a method value adds an entry there, a table value recurses
    // into it, and the one observer applies throughout. {kDealing = {kStarted = f}} makes a node
    // kDealing without entries and puts f on its child kStarted. `path` holds the names down to
    // `node` and must be the same again on return, hence the paired push and pop.
    void registerDefinition(Node& node, const TablePtr& definition, const Value& observer, std::vector<Added>* added,
                            std::vector<std::string>& path) {
        for (const auto& [key, value] : definition->entries()) {
            const std::string name = signalText(key);
            NodePtr& slot = node.children[name];
            if (!slot) slot = std::make_shared<Node>();
            NodePtr child = slot;
            if (isMethod(value)) {
                auto entry = std::make_shared<Entry>();
                if (!observer.isNil()) {
                    entry->pair = true;
                    entry->observer = WeakRef(observer);
                    entry->method = WeakRef(value);
                } else if (value.isFunction()) {
                    entry->function = value.asFunction();
                } else {
                    if (kernel::isDebug()) {
                        kernel::warnWithTrace(
                            "QKNotification :: Warning :: When registering without an observer, method has to be a "
                            "function");
                    }
                    return;
                }
                if (added) {
                    path.push_back(name);
                    // The name is pushed just for this copy, because the recorded path has to end
                    // at the child that holds the entry.
                    added->push_back(Added{path, entry});
                    path.pop_back();
                }
                // Appending gives the newest entry the highest slot, which is why it is called
                // first.
                child->entries.push_back(std::move(entry));
            } else if (value.isTable()) {
                path.push_back(name);
                registerDefinition(*child, value.asTable(), observer, added, path);
                path.pop_back();
            } else {
                kernel::warnWithTrace("QKNotification :: register :: Warning :: Invalid listener definition table.");
            }
        }
    }

    static bool matches(const Entry& entry, const Value& method, const Value& observer) {
        // A plain entry is matched by its function alone; an observer passed along is not looked
        // at.
        if (!entry.pair) return method.isFunction() && entry.function == method.asFunction();
        // A pair whose method has gone matches any method, so each deregistration at a node also
        // clears out its dead pairs.
        if (entry.method.expired()) return true;
        // The nil test matters because a gone observer locks to nil, and a nil argument would
        // otherwise compare equal to it.
        return entry.method.lock() == method && !observer.isNil() && entry.observer.lock() == observer;
    }

    void deregisterDefinition(Node& node, const TablePtr& definition, const Value& observer) {
        for (const auto& [key, value] : definition->entries()) {
            const std::string name = signalText(key);
            auto found = node.children.find(name);
            if (found == node.children.end()) continue;
            NodePtr child = found->second;
            if (isMethod(value)) {
                // Removes all matching entries, not just the first, so a listener registered twice
                // is gone after one call.
                for (std::size_t i = child->entries.size(); i >= 1; --i) {
                    if (i <= child->entries.size() && matches(*child->entries[i - 1], value, observer)) {
                        removeAt(child->entries, i - 1);
                    }
                }
            } else if (value.isTable()) {
                deregisterDefinition(*child, value.asTable(), observer);
            } else {
                kernel::warnWithTrace("QKNotification :: deregister :: Warning :: Invalid listener definition table.");
            }
            // Runs after the recursion, so emptied nodes disappear from the bottom up. The name is
            // looked up again and compared, so that only this very node is erased and not another
            // that took its place.
            if (child->entries.empty() && child->children.empty()) {
                auto again = node.children.find(name);
                if (again != node.children.end() && again->second == child) node.children.erase(again);
            }
        }
    }

    // Never replaced and never given entries of its own, as registration always goes to a child;
    // clearing signals only erases children.
    NodePtr root_ = std::make_shared<Node>();
};

}  // namespace notification

QKNotification::QKNotification() : tree_(std::make_shared<notification::SignalTree>()) {}

namespace {
struct ModuleHub {
    explicit ModuleHub(Loop&) {}
    // Must be owned by a shared_ptr, since `notify` obtains the hub value for its listeners from
    // the object's weak self reference.
    std::shared_ptr<QKNotification> hub = std::make_shared<QKNotification>();
};
}  // namespace

std::shared_ptr<QKNotification> QKNotification::shared() { return kernel::perLoop<ModuleHub>(kernel::loop())->hub; }

std::shared_ptr<QKNotification> QKNotification::new_() { return std::make_shared<QKNotification>(); }

namespace {
// Each function holds the tree strongly, so the tree lives as long as any of them, even after the
// hub it came from. Argument 0 is the hub, so the forms of the methods start at argument 1.
QKNotification::Operations operationsOver(const std::shared_ptr<notification::SignalTree>& tree) {
    QKNotification::Operations ops;
    ops.register_ = Function([tree](const Values& args) {
        tree->registerArguments(arg(args, 1), arg(args, 2), arg(args, 3));
        return Values{};
    });
    ops.deregister = Function([tree](const Values& args) {
        tree->deregisterArguments(arg(args, 1), arg(args, 2), arg(args, 3));
        return Values{};
    });
    ops.notify = Function([tree](const Values& args) {
        // With no more than two arguments both iterators are the end, which gives an empty
        // payload. (hub, "s", 7) gives the payload (7).
        Values payload(args.size() > 2 ? args.begin() + 2 : args.end(), args.end());
        return tree->notify(arg(args, 0), arg(args, 1), payload);
    });
    ops.deregisterAll = Function([tree](const Values& args) {
        tree->deregisterAll(arg(args, 1));
        return Values{};
    });
    return ops;
}
}  // namespace

QKNotification::Operations QKNotification::create() {
    // No hub object is made: listeners receive as hub whatever the caller passes first to the
    // notify function.
    return operationsOver(std::make_shared<notification::SignalTree>());
}

// Works on the same tree as the methods, so a listener registered either way is reached by both.
QKNotification::Operations QKNotification::operations() { return operationsOver(tree_); }

Function QKNotification::signal(const Value& hub, const Function& operation, const Value& name) {
    // Captures copies, so the result can outlive the caller's variables. Made with the notify
    // operation and the name "s", a call with (7) runs operation(hub, "s", 7).
    return Function([hub, operation, name](const Values& args) {
        Values full;
        full.reserve(args.size() + 2);
        full.push_back(hub);
        full.push_back(name);
        full.insert(full.end(), args.begin(), args.end());
        return operation(full);
    });
}

void QKNotification::warnOfDeadPair(const Value& first, const Value& second, const Value& third) const {
    // The argument is the function's only holder: it goes when the caller's expression ends, and the
    // pair, which holds it weakly, goes with it before it is ever called.
    if (kernel::isDebug() && !second.isNil() && third.isFunction() && third.asFunction().holders() == 1) {
        kernel::warnWithTrace("QKNotification :: Warning :: the observer pair of signal " + first.toString() +
                              " has a method function that nothing else holds: it is dead at once and never called."
                              " Keep the function alive, or register a method name or a member's method.");
    }
}

void QKNotification::register_(const Value& first, const Value& second, const Value& third) {
    warnOfDeadPair(first, second, third);
    tree_->registerArguments(first, second, third);
}

Subscription QKNotification::subscribe(const Value& first, const Value& second, const Value& third) {
    warnOfDeadPair(first, second, third);
    std::vector<notification::Added> added;
    tree_->registerArguments(first, second, third, &added);
    if (added.empty()) return {};
    // The tree is held weakly, so a subscription does not prolong its life. The recorded entries
    // move into the closure, which hands them to `removeAdded`.
    return Subscription(std::weak_ptr<notification::SignalTree>(tree_),
                        [added = std::move(added)](notification::SignalTree& tree) { tree.removeAdded(added); });
}

Subscription QKNotification::subscribe(const std::string& signal, const Function& listener) {
    // Reaches the two-argument form, so the entry is plain and the caller need not keep `listener`
    // alive.
    return subscribe(Value(signal), Value(listener));
}

void QKNotification::deregister(const Value& first, const Value& second, const Value& third) {
    tree_->deregisterArguments(first, second, third);
}

Values QKNotification::notify(const Value& signalOrPath, const Values& payload) {
    Value hub;
    // A hub not owned by a shared_ptr has no self reference to lock; its listeners then get nil as
    // the hub.
    if (auto self = weak_from_this().lock()) hub = Value(self);
    return tree_->notify(hub, signalOrPath, payload);
}

void QKNotification::deregisterAll(const Value& signal) { tree_->deregisterAll(signal); }

std::size_t QKNotification::listenerCount(const Value& signalOrPath) const {
    return tree_->listenerCount(signalOrPath);
}

}  // namespace qk
