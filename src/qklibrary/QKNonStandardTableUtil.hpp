#pragma once

// The library's generic walkers: each uses the table's own operation when the table carries one as a
// function (`next`, `pairs`, `ipairs`, `len`: the views of QKTableProxy and the lazy tables), and the
// plain operation otherwise.

#include <functional>
#include <optional>
#include <utility>

#include "platform/Value.hpp"

namespace qk::QKNonStandardTableUtil {

// (key, value) after `key`, or nothing at the end.
Values generalNext(const TablePtr& table, const Value& key);
// (iterator, table, start key): call iterator(table, key) from the start key until it yields no key.
Values generalPairs(const TablePtr& table);
// (iterator, table, 0): yields (index, value) from 1 on.
Values generalIpairs(const TablePtr& table);
std::size_t generalLen(const TablePtr& table);
// A deep copy into plain tables, made with generalPairs at every level (a table met again is copied
// once, so a table that contains itself gives a copy that contains itself).
TablePtr generalTableCopy(const TablePtr& table);

// Walks what generalPairs (generalIpairs) yields; the visitor answers false to stop.
void forEachPair(const TablePtr& table, const std::function<bool(const Value& key, const Value& value)>& visitor);
void forEachIndex(const TablePtr& table, const std::function<bool(const Value& index, const Value& value)>& visitor);

}  // namespace qk::QKNonStandardTableUtil
