#pragma once

// The table extensions: completing options with defaults, copies, merges, deep comparison, list
// helpers (search, shuffle, concatenation, quicksort) and weak tables.
//
// A list is a table with elements at 1, 2, ... up to its length (Table::length); "up to the first
// gap" stops at the first missing element (Table::firstGap).

#include <cstddef>
#include <functional>
#include <optional>

#include "platform/Value.hpp"

namespace qk {
class Random;
}

namespace qk::QKTable {

// Fills in `target` from `defaults` and answers it (a new table for a null target):
// - a key the target lacks takes the default value itself (a default table is shared, not copied);
// - when both values are tables, the same is done to the pair, so nested options are completed key
//   by key;
// - otherwise the target's value stays, false included, unless `overwrite` is set.
// Null defaults add nothing. Tables met again on the way (cycles, shared tables) are done once.
TablePtr insertDefaultKeys(TablePtr target, const TablePtr& defaults, bool overwrite = false);

// `copy` (the module's `deepcopy`): a new table with the same keys whose table values are copied
// the same way, each where it stands (the copy of {a = t, b = t} holds two tables); keys are not
// copied. A table met inside itself is not walked again: the copy refers to the copy of it being
// made, so a table that contains itself gives a copy that contains itself. Null answers null.
TablePtr copy(const TablePtr& table);
inline TablePtr deepcopy(const TablePtr& table) { return copy(table); }
// A new table with the same keys and values. Null answers null.
TablePtr shallowcopy(const TablePtr& table);

// For each key of b: when both values are tables, b's is merged into a's the same way; otherwise a
// takes b's value (b's own table when a's value was not one). Answers a; a null b changes nothing,
// a null a raises qk::Error.
TablePtr merge(const TablePtr& a, const TablePtr& b);

// True when every key of b holds in a: a's value is present and equal to b's (raw equality); for a
// table value of b, a's value is a table too and `compare` holds for the pair with the sides
// exchanged (b's, a's), the sides changing places at each level of nesting.
bool compare(const TablePtr& a, const TablePtr& b);
// compare(a, b) and compare(b, a): deep equality of keys and values, false values included.
bool equals(const TablePtr& a, const TablePtr& b);

// The first key, in the table's order, whose value equals `value` (raw); nil when none.
Value search(const TablePtr& table, const Value& value);
// How many elements from 1 to the length equal `value`.
std::size_t instances(const TablePtr& list, const Value& value);
// The first index from 1 to the length whose element equals `value`.
std::optional<std::size_t> indexOf(const TablePtr& list, const Value& value);

// Shuffles in place: for i from the length down to 2, exchanges element i with a uniformly drawn
// element 1..i. Raises qk::Error "table.shuffle() expected a table, got nil" for a null list. The
// generator is the engine's shared one unless one is given.
void shuffle(const TablePtr& list);
void shuffle(const TablePtr& list, Random& random);
// A uniformly drawn element; nil for an empty list.
Value sortElem(const TablePtr& list);
Value sortElem(const TablePtr& list, Random& random);

void swap(const TablePtr& list, std::size_t i, std::size_t j);
// Appends b's elements, up to b's first gap, after a's last.
void concatArray(const TablePtr& a, const TablePtr& b);
// A new list of a's elements followed by b's, each up to its first gap.
TablePtr concatArrayCopy(const TablePtr& a, const TablePtr& b);
// Appends to a each element of b (up to b's length) that a does not hold yet.
void unionArray(const TablePtr& a, const TablePtr& b);

// An order: true when the first value goes before the second.
using Less = std::function<bool(const Value&, const Value&)>;
// The system's `<`: numbers by value, strings by bytes; any other pair raises qk::Error
// ("attempt to compare number with string", "attempt to compare two table values").
bool lessThan(const Value& a, const Value& b);
// An order from a function of the system's code (its first result, truthy or not).
Less lessFrom(const Function& less);

// One partition step of `quicksort` around the element at `pivotIndex`; answers the pivot's final
// index.
std::size_t partition(const TablePtr& list, std::size_t low, std::size_t high, std::size_t pivotIndex,
                      const Less& less = lessThan);
// Sorts elements low..high in place (not stable); by default the whole list in ascending order.
void quicksort(const TablePtr& list, const Less& less = lessThan);
void quicksort(const TablePtr& list, std::size_t low, std::size_t high, const Less& less = lessThan);

// A table whose keys are held weakly; one whose values are.
TablePtr newWeakDictionary();
TablePtr newWeakTable();

}  // namespace qk::QKTable
