#pragma once

// Lazy tables: tables (of their own kind, TableBehaviour) whose entries may be computed only when
// first read. A thunk {forceEvaluation = function, isThunk = true} written at a key waits there; the
// first read of the key forces it (and any thunk it answers, until a plain value comes out) and
// stores the result as a write would. The table itself stays empty, so every read and write goes
// through these rules; it carries the four iteration operations of QKTableProxy.
//
// Length: a whole-number key of 1 or more written above the length raises it to that key; writing
// nothing at the key equal to the length lowers it to the highest index below that still holds a
// value or a thunk.
//
// Walks: `pairs` (and forEach) walks a snapshot taken at its start, the evaluated keys with their
// values, then the pending keys with their values as read (which forces them), each key once, and
// never an entry added during the walk; `next` walks the
// evaluated keys, then the pending ones, forcing each pending entry it reaches (that key then counts
// among the evaluated ones, so the walk goes on with the next pending key); `ipairs` runs from 1 to
// the length taken at its start and stops at the first index without a value.

#include "platform/Value.hpp"

namespace qk::QKLazyTable {

// `new` ().
TablePtr new_();
// `thunk` (function): a thunk of that function; any value that is not a function comes back
// unchanged.
Value thunk(const Value& function);
Value thunk(std::function<Value()> function);
bool isThunk(const Value& value);
bool isLazyTable(const TablePtr& table);
// Entries waiting to be forced (for diagnostics and tests).
std::size_t pendingCount(const TablePtr& lazyTable);

}  // namespace qk::QKLazyTable
