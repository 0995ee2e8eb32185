/*
 * Provides tables whose values may be thunks, functions run only when their entry is read. Writing
 * sorts an entry into one of two stores, pending or evaluated; reading a pending entry forces it
 * and moves the result to the evaluated store through the same write path. Length is tracked on
 * writing, so asking for it forces nothing. Iteration gives evaluated entries first and forces
 * pending ones as it reaches them.
 */
#include "qklibrary/QKLazyTable.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "qklibrary/QKTableProxy.hpp"

namespace qk::QKLazyTable {

namespace {

// 0 means "not a list index": 3 gives 3, while 0, -1, 2.5 and strings give 0. The upper bound is
// 2^53, up to which a double holds every whole number exactly.
std::size_t listIndex(const Value& key) {
    if (!key.isInteger()) return 0;
    const double d = key.asNumber();
    return d >= 1 && d <= 9007199254740992.0 ? static_cast<std::size_t>(d) : 0;
}

// The array iteration stops at the first index without a value.
Function lazyIpairs() {
    static const Function op([](const Values& args) -> Values {
        const TablePtr& table = arg(args, 0).asTable();
        // The length is fixed when the loop starts, so elements appended during it are not
        // visited.
        const std::size_t n = table->length();
        Function iterator([n](const Values& a) -> Values {
            const double i = arg(a, 1).asNumber() + 1;
            if (i > static_cast<double>(n)) return {};
            // Reading through the table forces one thunk per step; a loop left early keeps the
            // later ones pending.
            Value value = arg(a, 0).asTable()->get(Value(i));
            if (value.isNil()) return {};
            return {Value(i), value};
        });
        return {Value(iterator), arg(args, 0), Value(0)};
    });
    return op;
}

// Declared ahead because the class refers to it while its body needs the class's snapshot.
Function lazyPairs();

// A key has a value in at most one of the two stores, and set() is the one place that moves it
// between them.
class LazyBehaviour final : public TableBehaviour {
public:
    Value get(const Table& self, const Value& key) override {
        // The operation names are answered before any entry, so an entry stored under such a name
        // is hidden from reads.
        if (key == Value(QKTableProxy::kIpairs)) return Value(lazyIpairs());
        if (key == Value(QKTableProxy::kPairs)) return Value(lazyPairs());
        Value operation = QKTableProxy::operationNamed(key);
        if (!operation.isNil()) return operation;
        Value pending = pending_->get(key);
        if (!pending.isNil()) {
            Value result = pending;
            // A thunk may yield another thunk, so forcing goes on until a plain value is left. The
            // result then replaces the thunk, and later reads don't run the function again; a nil
            // result removes the entry.
            while (isThunk(result)) {
                Value force = result["forceEvaluation"];
                Values answer = force.isFunction() ? force.asFunction()({}) : Values{};
                result = answer.empty() ? Value() : answer[0];
            }
            set(const_cast<Table&>(self), key, result);
            return result;
        }
        return evaluated_->get(key);
    }

    void set(Table&, const Value& key, Value value) override {
        if (key.isNil()) throw Error("table index is nil");
        if (key.isNumber() && std::isnan(key.asNumber())) throw Error("table index is NaN");
        if (const std::size_t n = listIndex(key); n != 0) {
            // Clearing the last index walks down to the next one in use: with 1, 2 and 5 set,
            // clearing 5 gives length 2. The stores still hold the old value here, so the search
            // starts below n.
            if (value.isNil() && n == length_) {
                std::size_t below = n - 1;
                while (below > 0 && !holds(Value(static_cast<double>(below)))) --below;
                length_ = below;
            } else if (!value.isNil() && n > length_) {
                // Gaps are allowed: setting index 5 at length 2 makes the length 5. A pending
                // thunk counts like a value.
                length_ = n;
            }
        }
        if (isThunk(value)) {
            // Clearing the other store keeps the key from being found in both.
            evaluated_->set(key, Value());
            pending_->set(key, std::move(value));
        } else {
            pending_->set(key, Value());
            evaluated_->set(key, std::move(value));
        }
    }

    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        Value nextKey;
        if (key.isNil() || !evaluated_->get(key).isNil()) {
            if (auto entry = evaluated_->next(key)) {
                nextKey = entry->first;
            } else if (auto pendingEntry = pending_->next(Value())) {
                nextKey = pendingEntry->first;
            }
        } else if (!pending_->get(key).isNil()) {
            if (auto entry = pending_->next(key)) nextKey = entry->first;
        } else if (auto pendingEntry = pending_->next(Value())) {
            // A key that is neither (a thunk forced to nothing): the walk goes on with the entries
            // still pending.
            nextKey = pendingEntry->first;
        }
        if (nextKey.isNil()) return std::nullopt;
        // Forcing may move the key to the evaluated store, so the following step finds it there.
        // The value can be nil when the thunk yields nothing.
        Value value = get(self, nextKey);
        return std::make_pair(nextKey, value);
    }

    std::size_t length(const Table&) override { return length_; }

    void forEach(const Table& self, const std::function<bool(const Value&, const Value&)>& visitor) override {
        // Both lists are copied first, because forcing a pending key changes the stores during the
        // walk. A visitor that answers false leaves the remaining thunks unforced.
        const auto evaluated = evaluated_->entries();
        std::vector<Value> pendingKeys;
        for (const auto& [k, v] : pending_->entries()) pendingKeys.push_back(k);
        for (const auto& [k, v] : evaluated)
            if (!visitor(k, v)) return;
        for (const Value& k : pendingKeys)
            if (!visitor(k, get(self, k))) return;
    }

    std::size_t pending() const { return pending_->size(); }

    // What `pairs` walks: the evaluated entries as they are now, then the keys pending now.
    struct Snapshot {
        std::vector<std::pair<Value, Value>> evaluated;
        std::vector<Value> pendingKeys;
    };
    Snapshot snapshot() const {
        Snapshot snap{evaluated_->entries(), {}};
        for (const auto& [k, v] : pending_->entries()) snap.pendingKeys.push_back(k);
        return snap;
    }

private:
    // Looks into the stores directly, so testing a key does not force it.
    bool holds(const Value& key) const { return !evaluated_->get(key).isNil() || !pending_->get(key).isNil(); }

    TablePtr evaluated_ = Table::make();
    TablePtr pending_ = Table::make();
    // The highest list index in use, 0 when there is none.
    std::size_t length_ = 0;
};

// Null for a null pointer and for a table with another behaviour or none.
LazyBehaviour* lazyOf(const TablePtr& table) {
    return table ? dynamic_cast<LazyBehaviour*>(table->behaviour().get()) : nullptr;
}

// `pairs` walks a snapshot taken when it is called: each key once, the evaluated ones with their
// values, then the pending ones with their values as read (which forces them); entries added during
// the walk are not visited.
Function lazyPairs() {
    static const Function op([](const Values& args) -> Values {
        const Value& table = arg(args, 0);
        LazyBehaviour* lazy = table.isTable() ? lazyOf(table.asTable()) : nullptr;
        // Tables that are not lazy get the general `pairs` operation.
        if (!lazy) return QKTableProxy::operationNamed(Value(QKTableProxy::kPairs)).asFunction()(args);
        auto snap = std::make_shared<LazyBehaviour::Snapshot>(lazy->snapshot());
        auto position = std::make_shared<std::size_t>(0);
        Function iterator([snap, position](const Values& a) -> Values {
            // The shared position drives the walk, not the key passed in, so an iterator serves
            // one loop. With 2 evaluated and 1 pending entry, steps 0 and 1 use the first list,
            // step 2 the second, and step 3 ends.
            const std::size_t i = (*position)++;
            if (i < snap->evaluated.size()) return {snap->evaluated[i].first, snap->evaluated[i].second};
            const std::size_t p = i - snap->evaluated.size();
            if (p >= snap->pendingKeys.size()) return {};
            const Value& key = snap->pendingKeys[p];
            return {key, arg(a, 0).asTable()->get(key)};
        });
        return {Value(iterator), table, Value()};
    });
    return op;
}

}  // namespace

TablePtr new_() { return Table::withBehaviour(std::make_shared<LazyBehaviour>()); }

Value thunk(const Value& function) {
    // Anything but a function comes back unchanged and is thus stored as an evaluated value.
    if (!function.isFunction()) return function;
    return Value(Table::make({{"forceEvaluation", function}, {"isThunk", true}}));
}

Value thunk(std::function<Value()> function) {
    return thunk(Value(Function::fromValue([function = std::move(function)](const Values&) { return function(); })));
}

// The mark alone decides, so a table built by hand with a truthy `isThunk` is treated as a thunk
// too.
bool isThunk(const Value& value) { return value.isTable() && value["isThunk"].truthy(); }

bool isLazyTable(const TablePtr& table) { return lazyOf(table) != nullptr; }

std::size_t pendingCount(const TablePtr& lazyTable) {
    LazyBehaviour* lazy = lazyOf(lazyTable);
    return lazy ? lazy->pending() : 0;
}

}  // namespace qk::QKLazyTable
