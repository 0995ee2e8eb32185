/*
 * Walks, measures and copies tables, preferring an operation stored in the table itself over the
 * plain one. generalPairs and generalIpairs answer an (iterator, state, start key) triple, walk()
 * drives that triple for forEachPair and forEachIndex, and generalTableCopy recurses through
 * forEachPair, so a view is copied as it presents itself.
 */
#include "qklibrary/QKNonStandardTableUtil.hpp"

#include <algorithm>
#include <unordered_map>

#include "platform/OptionReader.hpp"
#include "qklibrary/QKTableProxy.hpp"

namespace qk::QKNonStandardTableUtil {

namespace {

// Only a function counts: a table that holds ordinary data under the same name gets the plain
// operation.
Value ownOperation(const TablePtr& table, const char* name) {
    Value op = table->get(Value(name));
    return op.isFunction() ? op : Value();
}

void walk(const Values& triple, const std::function<bool(const Value&, const Value&)>& visitor) {
    const Value& iterator = arg(triple, 0);
    // A table's own operation may answer anything, so the iterator is checked before the first
    // call.
    if (!iterator.isFunction()) throw Error("attempt to call a " + std::string(iterator.typeName()) + " value");
    const Value& state = arg(triple, 1);
    Value key = arg(triple, 2);
    for (;;) {
        Values entry = iterator.asFunction()(values(state, key));
        if (entry.empty() || entry[0].isNil()) return;
        if (!visitor(entry[0], arg(entry, 1))) return;
        // The key just yielded is the input of the next step, so a custom iterator must be able to
        // continue from it.
        key = entry[0];
    }
}

TablePtr copyRec(const TablePtr& table, std::unordered_map<const void*, TablePtr>& copies) {
    auto out = Table::make();
    // Entered before the contents are walked, so a table that contains itself finds this
    // unfinished copy instead of recursing without end.
    copies.emplace(tableIdentity(*table), out);
    forEachPair(table, [&](const Value& key, const Value& value) {
        if (value.isTable()) {
            // If two fields hold the same table, the first copies it and the second finds that
            // copy, so both fields of the result share one table. Keys are not copied, even when
            // they are tables.
            auto it = copies.find(tableIdentity(*value.asTable()));
            out->set(key, Value(it != copies.end() ? it->second : copyRec(value.asTable(), copies)));
        } else {
            out->set(key, value);
        }
        return true;
    });
    return out;
}

}  // namespace

Values generalNext(const TablePtr& table, const Value& key) {
    if (Value op = ownOperation(table, QKTableProxy::kNext); !op.isNil()) return op.asFunction()(values(table, key));
    auto entry = table->next(key);
    if (!entry) return {};
    return {entry->first, entry->second};
}

Values generalPairs(const TablePtr& table) {
    if (Value op = ownOperation(table, QKTableProxy::kPairs); !op.isNil()) return op.asFunction()(values(table));
    Function next([](const Values& args) -> Values {
        auto entry = arg(args, 0).asTable()->next(arg(args, 1));
        if (!entry) return {};
        return {entry->first, entry->second};
    });
    return {Value(next), Value(table), Value()};
}

Values generalIpairs(const TablePtr& table) {
    if (Value op = ownOperation(table, QKTableProxy::kIpairs); !op.isNil()) return op.asFunction()(values(table));
    Function iterator([](const Values& args) -> Values {
        // Starts from 0 and stops at the first nil: with values at 1, 2 and 4, it yields 1 and 2.
        const double i = arg(args, 1).asNumber() + 1;
        Value value = arg(args, 0).asTable()->get(Value(i));
        if (value.isNil()) return {};
        return {Value(i), value};
    });
    return {Value(iterator), Value(table), Value(0)};
}

std::size_t generalLen(const TablePtr& table) {
    if (Value op = ownOperation(table, QKTableProxy::kLen); !op.isNil()) {
        Values answer = op.asFunction()(values(table));
        // The answer is the table's own: a negative, NaN or huge one must not become an undefined
        // conversion, so it is clamped to 0 .. INT_MAX like every dynamic number made an int.
        return static_cast<std::size_t>(std::max(0, clampToInt(arg(answer, 0).numberOr(0))));
    }
    return table->length();
}

TablePtr generalTableCopy(const TablePtr& table) {
    if (!table) return nullptr;
    // The map lasts for one call, so sharing is kept within a copy but not between separate
    // copies.
    std::unordered_map<const void*, TablePtr> copies;
    return copyRec(table, copies);
}

void forEachPair(const TablePtr& table, const std::function<bool(const Value&, const Value&)>& visitor) {
    walk(generalPairs(table), visitor);
}

void forEachIndex(const TablePtr& table, const std::function<bool(const Value&, const Value&)>& visitor) {
    walk(generalIpairs(table), visitor);
}

}  // namespace qk::QKNonStandardTableUtil
