/*
 * Helpers for whole tables and for lists, each working directly on the tables it is given. Filling
 * defaults, merging and comparing handle null at the public entry, then recurse through a private
 * helper that shares one set of visited identity pairs for the whole call; copy uses its own stack
 * and an identity map instead. The list helpers count from 1 and stop at the length or before the
 * first gap. Sorting rests on partition, which rests on swap, and random picks use the engine's
 * generator unless the caller passes one.
 */
#include "qklibrary/QKTable.hpp"

#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/system/Random.hpp"

namespace qk::QKTable {

namespace {

// Tables met before are recognised by what they stand for, so that views over a table that
// contains itself (which make a new view on every read) still end.
using Pair = std::pair<const void*, const void*>;
Pair pairOf(const TablePtr& a, const TablePtr& b) { return {tableIdentity(*a), tableIdentity(*b)}; }

// With target {a = false} and defaults {a = 1, b = 2} the result is {a = false, b = 2}, or {a = 1,
// b = 2} with overwrite. Nested tables of the target are changed in place.
void fillDefaults(const TablePtr& target, const TablePtr& defaults, bool overwrite, std::set<Pair>& done) {
    const Pair pair = pairOf(target, defaults);
    // Equal identities mean both sides are the same table, so there is nothing to fill and the
    // table is not written to while it is being walked.
    if (pair.first == pair.second || !done.insert(pair).second) return;
    defaults->forEach([&](const Value& key, const Value& value) {
        const Value current = target->get(key);
        if (current.isNil()) {
            // The value is stored as it is, so when it is a table, a later fill into this key
            // writes into the defaults' own table.
            target->set(key, value);
        } else if (current.isTable() && value.isTable()) {
            fillDefaults(current.asTable(), value.asTable(), overwrite, done);
        } else if (overwrite) {
            target->set(key, value);
        }
        return true;
    });
}

// Merging {x = {q = 2}, y = 3} into {x = {p = 1}} recurses for x, where both sides are tables, and
// assigns y, giving {x = {p = 1, q = 2}, y = 3}.
void mergeInto(const TablePtr& a, const TablePtr& b, std::set<Pair>& done) {
    const Pair pair = pairOf(a, b);
    if (pair.first == pair.second || !done.insert(pair).second) return;
    b->forEach([&](const Value& key, const Value& value) {
        const Value current = a->get(key);
        if (current.isTable() && value.isTable()) {
            mergeInto(current.asTable(), value.asTable(), done);
        } else {
            a->set(key, value);
        }
        return true;
    });
}

// A pair met again while it is being compared counts as holding, so cycles end.
bool compareTables(const TablePtr& a, const TablePtr& b, std::set<Pair>& seen) {
    // Pairs are never taken out again. That is sound because the first mismatch ends the whole
    // walk, so a pair found here is either still being compared or has already held. The pair is
    // ordered: (a, b) and (b, a) are separate questions.
    if (!seen.insert(pairOf(a, b)).second) return true;
    bool holds = true;
    b->forEach([&](const Value& key, const Value& value) {
        const Value mine = a->get(key);
        if (value.isTable()) {
            // The exchange makes surplus nested keys of a count: for a = {t = {1, 2}} and b = {t =
            // {1}} the inner call walks {1, 2}, finds no element 2 in {1} and fails. At the top
            // level a surplus key of a is ignored.
            holds = mine.isTable() && compareTables(value.asTable(), mine.asTable(), seen);
        } else {
            // The nil test matters when the walk yields a key with a nil value, as a view can: two
            // absent values do not count as a match.
            holds = !mine.isNil() && mine == value;
        }
        return holds;
    });
    return holds;
}

// The engine is asked on every call, so no reference to a generator outlives the engine it belongs
// to.
Random& sharedRandom() { return Engine::current().random(); }

}  // namespace

TablePtr insertDefaultKeys(TablePtr target, const TablePtr& defaults, bool overwrite) {
    // The parameter is a copy of the caller's pointer, so a caller passing null gets the new table
    // only through the return value.
    if (!target) target = Table::make();
    if (!defaults) return target;
    std::set<Pair> done;
    fillDefaults(target, defaults, overwrite, done);
    return target;
}

TablePtr copy(const TablePtr& table) {
    if (!table) return nullptr;
    // Walked with a stack of its own, so that the depth of the nesting never reaches the call stack.
    // Only the tables on the path from the top are remembered: a table met again elsewhere is copied
    // again, and one met inside itself takes the copy being made instead of being walked for ever.
    struct Level {
        TablePtr source;
        TablePtr copy;
        std::vector<std::pair<Value, Value>> entries;
        std::size_t next = 0;
    };
    std::vector<Level> path;
    std::unordered_map<const void*, TablePtr> onPath;
    // Starts the copy of one table. It is registered in onPath before any of its entries is looked
    // at, so an entry that leads back to it finds the copy. The entries are taken as a list up
    // front and worked through by index.
    auto enter = [&](const TablePtr& source) {
        TablePtr out = Table::makeWeak(source->weakness());
        onPath.emplace(tableIdentity(*source), out);
        path.push_back(Level{source, out, source->entries()});
        return out;
    };
    const TablePtr root = enter(table);
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next == level.entries.size()) {
            // The table is finished and no longer an ancestor of what follows, so its identity
            // must leave the map together with its level.
            onPath.erase(tableIdentity(*level.source));
            path.pop_back();
            continue;
        }
        // The index moves on before any descent, so when the inner table is done this level
        // resumes at the following entry.
        const auto& [key, value] = level.entries[level.next++];
        if (!value.isTable()) {
            level.copy->set(key, value);
            continue;
        }
        const TablePtr inner = value.asTable();
        // For t = {x = {y = t}}, reaching y finds t on the path, and y in the copy is set to the
        // copy of t, which is still being filled.
        if (auto ancestor = onPath.find(tableIdentity(*inner)); ancestor != onPath.end()) {
            level.copy->set(key, Value(ancestor->second));
            continue;
        }
        // enter pushes onto path, which may reallocate and leave the reference level dangling, so
        // the parent and the key are held by value first. The inner copy is attached while still
        // empty; later rounds of the loop fill it through the same pointer.
        const TablePtr parent = level.copy;
        const Value innerKey = key;
        parent->set(innerKey, Value(enter(inner)));
    }
    return root;
}

TablePtr shallowcopy(const TablePtr& table) { return table ? table->shallowcopy() : nullptr; }

TablePtr merge(const TablePtr& a, const TablePtr& b) {
    if (!a) throw Error("QKTable : merge - a table is expected, got nil");
    if (!b) return a;
    std::set<Pair> done;
    mergeInto(a, b, done);
    return a;
}

bool compare(const TablePtr& a, const TablePtr& b) {
    // A null b asks for nothing and holds, even against a null a; a null a against a real b does
    // not. Through equals, two nulls are therefore equal, and a null never equals a table, not
    // even an empty one.
    if (!a || !b) return !b;
    std::set<Pair> seen;
    return compareTables(a, b, seen);
}

bool equals(const TablePtr& a, const TablePtr& b) { return compare(a, b) && compare(b, a); }

Value search(const TablePtr& table, const Value& value) {
    Value found;
    if (!table) return found;
    table->forEach([&](const Value& key, const Value& v) {
        if (v == value) {
            found = key;
            // Returning false ends the walk at the first match.
            return false;
        }
        return true;
    });
    return found;
}

std::size_t instances(const TablePtr& list, const Value& value) {
    std::size_t count = 0;
    if (!list) return count;
    const std::size_t n = list->length();
    for (std::size_t i = 1; i <= n; ++i) {
        if (list->get(i) == value) ++count;
    }
    return count;
}

std::optional<std::size_t> indexOf(const TablePtr& list, const Value& value) {
    if (!list) return std::nullopt;
    const std::size_t n = list->length();
    for (std::size_t i = 1; i <= n; ++i) {
        if (list->get(i) == value) return i;
    }
    return std::nullopt;
}

void shuffle(const TablePtr& list) {
    if (!list) throw Error("table.shuffle() expected a table, got nil");
    shuffle(list, sharedRandom());
}

void shuffle(const TablePtr& list, Random& random) {
    if (!list) throw Error("table.shuffle() expected a table, got nil");
    // For a length of 3, i = 3 draws j from 1..3 and i = 2 from 1..2. The range must include i
    // itself, so that an element can stay where it is; otherwise some orders could never come up.
    // Lists of length 0 or 1 skip the loop.
    for (std::size_t i = list->length(); i >= 2; --i) {
        const auto j = static_cast<std::size_t>(random.integer(1, static_cast<long long>(i)));
        swap(list, i, j);
    }
}

Value sortElem(const TablePtr& list) {
    // Tested here as well as in the overload, so a null or empty list is answered without asking
    // for the current engine.
    if (!list || list->length() == 0) return {};
    return sortElem(list, sharedRandom());
}

Value sortElem(const TablePtr& list, Random& random) {
    if (!list || list->length() == 0) return {};
    return list->get(random.integer(static_cast<long long>(list->length())));
}

void swap(const TablePtr& list, std::size_t i, std::size_t j) {
    if (i == j) return;
    const Value a = list->get(i);
    list->set(i, list->get(j));
    list->set(j, a);
}

void concatArray(const TablePtr& a, const TablePtr& b) {
    if (!b) return;
    // Read b first: when a and b are one list, its elements are appended once.
    const std::size_t n = b->firstGap() - 1;
    Values elements;
    elements.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) elements.push_back(b->get(i));
    for (auto& v : elements) a->append(std::move(v));
}

TablePtr concatArrayCopy(const TablePtr& a, const TablePtr& b) {
    const TablePtr out = Table::make();
    for (const TablePtr& list : {a, b}) {
        if (!list) continue;
        // A first gap at 3 gives n = 2, and a gap at 1 gives 0, so the loop does not run.
        const std::size_t n = list->firstGap() - 1;
        for (std::size_t i = 1; i <= n; ++i) out->append(list->get(i));
    }
    return out;
}

void unionArray(const TablePtr& a, const TablePtr& b) {
    if (!b) return;
    const Values elements = b->listValues();
    for (const Value& v : elements) {
        // The search runs against a as it grows, so repeats within b are added once: a = {1} and b
        // = {2, 2} give {1, 2}. Each element costs a scan of a.
        if (!v.isNil() && !indexOf(a, v)) a->append(v);
    }
}

bool lessThan(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) return a.asNumber() < b.asNumber();
    if (a.isString() && b.isString()) return a.asString() < b.asString();
    if (a.type() == b.type()) throw Error("attempt to compare two " + std::string(a.typeName()) + " values");
    throw Error("attempt to compare " + std::string(a.typeName()) + " with " + std::string(b.typeName()));
}

Less lessFrom(const Function& less) {
    // An empty function selects the built-in order.
    if (!less) return lessThan;
    return [less](const Value& a, const Value& b) {
        const Values r = less(Values{a, b});
        // A function that returns no results counts as "not before".
        return !r.empty() && r.front().truthy();
    };
}

// Throughout the loop, low..store-1 hold elements before the pivot and store..i-1 the others. For
// {5, 1, 4, 2, 3} with pivotIndex 3, the pivot 4 is parked at the end, giving {5, 1, 3, 2, 4}; the
// scan makes it {1, 3, 2, 5, 4} with store at 4, and the last swap gives {1, 3, 2, 4, 5} and
// answers 4.
std::size_t partition(const TablePtr& list, std::size_t low, std::size_t high, std::size_t pivotIndex,
                      const Less& less) {
    const Value pivot = list->get(pivotIndex);
    swap(list, pivotIndex, high);
    std::size_t store = low;
    for (std::size_t i = low; i < high; ++i) {
        if (less(list->get(i), pivot)) {
            swap(list, i, store);
            ++store;
        }
    }
    swap(list, high, store);
    return store;
}

void quicksort(const TablePtr& list, const Less& less) {
    if (!list) return;
    // An empty list gives the range 1..0, which the loop condition rejects.
    quicksort(list, 1, list->length(), less);
}

void quicksort(const TablePtr& list, std::size_t low, std::size_t high, const Less& less) {
    // The smaller side is sorted by recursion and the larger one by the loop, so the depth stays
    // logarithmic whatever the input.
    while (low < high) {
        // Taking the middle element splits an already sorted range evenly, and writing it as an
        // offset from low keeps the sum from overflowing.
        const std::size_t p = partition(list, low, high, low + (high - low) / 2, less);
        if (p - low < high - p) {
            // The indexes are unsigned, so p - 1 is formed only when something lies to the left of
            // the pivot.
            if (p > low) quicksort(list, low, p - 1, less);
            low = p + 1;
        } else {
            quicksort(list, p + 1, high, less);
            if (p == low) break;
            high = p - 1;
        }
    }
}

TablePtr newWeakDictionary() { return Table::makeWeak(Table::Weakness::Keys); }
TablePtr newWeakTable() { return Table::makeWeak(Table::Weakness::Values); }

}  // namespace qk::QKTable
