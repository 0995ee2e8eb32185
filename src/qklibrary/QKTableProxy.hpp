#pragma once

// Views over a table: tables of their own kind (TableBehaviour) that hold nothing but the four
// iteration operations, `next`, `pairs`, `ipairs` and `len`, and serve every other read through a
// read rule. The library's walkers (QKNonStandardTableUtil, printTable) go through those operations,
// and so does everything that walks a qk::Table, since the view's behaviour serves them.
//
// - `next` yields the wrapped table's keys in its order, each with the value read from the view
//   itself, so the view's read rule decides the values; `pairs` is (next, view, nil).
// - `len` is the wrapped table's length; `ipairs` runs from 1 to that length, taken when the walk
//   starts, and yields every index with the value read from the view, absent values included.
// - The four operation names hide the wrapped table's own keys of the same names.
//
// A read-only view (`newReadOnly`) reads the wrapped table, wrapping a table value in a new
// read-only view on every read, and drops every write (`readOnlyNewIndex`). Remote configuration
// and observable data hand out their tables this way.

#include <functional>

#include "platform/Value.hpp"

namespace qk::QKTableProxy {

// The rules a view's user gives it. A read rule answers the value of a key (the view's own
// operations are answered before it is asked); a write rule takes a write. Without a read rule a
// view answers nothing beyond its operations; without a write rule it keeps the write in itself.
using ReadRule = std::function<Value(const TablePtr& view, const Value& key)>;
using WriteRule = std::function<void(const TablePtr& view, const Value& key, const Value& value)>;

// `new` (table): a view of the table with the given rules.
TablePtr newProxy(const TablePtr& table, ReadRule read = {}, WriteRule write = {});
// `newReadOnly` (table).
TablePtr newReadOnly(const TablePtr& table);
// `readOnlyNewIndex` (view, key, value): the write rule of read-only views, also used by others'
// views. Debug builds print "WARNING : QKTableProxy : trying to modify a read-only table at key",
// a tab, the key, a tab and "."; release builds say nothing. Nothing is stored.
void readOnlyNewIndex(const TablePtr& view, const Value& key, const Value& value);

// The table a view wraps; null for anything that is no view.
TablePtr wrapped(const TablePtr& view);
bool isView(const TablePtr& table);
bool isReadOnly(const TablePtr& table);

// The four iteration operations, shared by every view and every lazy table. Each takes the table as
// its first argument and walks it through its own behaviour.
const Function& nextOperation();
const Function& pairsOperation();
const Function& ipairsOperation();
const Function& lenOperation();
// The names under which tables carry them ("next", "pairs", "ipairs", "len").
inline constexpr const char* kNext = "next";
inline constexpr const char* kPairs = "pairs";
inline constexpr const char* kIpairs = "ipairs";
inline constexpr const char* kLen = "len";
// The operation a key names, or nil.
Value operationNamed(const Value& key);

}  // namespace qk::QKTableProxy
