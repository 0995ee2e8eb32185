/*
 * Makes tables whose reads, writes and walks are answered by a behaviour object wrapped around
 * another table. A read tries the iteration operations, then what the view itself stores, then the
 * read rule; keys and length come from the wrapped table. The operations are plain functions that
 * take the table as an argument, so one object of each serves every view. Read-only views are the
 * same behaviour with a fixed pair of rules.
 */
#include "qklibrary/QKTableProxy.hpp"

#include "platform/Log.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk::QKTableProxy {

namespace {

// Shares ownership of the wrapped table, so the table lives at least as long as the view.
class ProxyBehaviour : public TableBehaviour {
public:
    ProxyBehaviour(TablePtr table, ReadRule read, WriteRule write, bool readOnly)
        : table_(std::move(table)), read_(std::move(read)), write_(std::move(write)), readOnly_(readOnly) {}

    Value get(const Table& self, const Value& key) override {
        Value operation = operationNamed(key);
        if (!operation.isNil()) return operation;
        // The raw read looks only at the view's own storage and does not come back into this
        // method. A value kept there by a write without a rule takes precedence over the read rule
        // from then on.
        Value own = self.rawGet(key);
        if (!own.isNil() || !read_) return own;
        return read_(viewOf(self), key);
    }

    void set(Table& self, const Value& key, Value value) override {
        if (write_) return write_(viewOf(self), key, value);
        self.rawSet(key, std::move(value));
    }

    // The wrapped table supplies only the key. Keys that exist solely in the view's own storage
    // are therefore readable but do not turn up in a walk.
    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        auto entry = table_->next(key);
        if (!entry) return std::nullopt;
        return std::make_pair(entry->first, self.get(entry->first));
    }

    std::size_t length(const Table&) override { return table_->length(); }

    // Views over one table share its identity, which lets the visited sets in QKTable recognise a
    // nested table although each read wraps it in a new view.
    const void* identity(const Table&) const override { return tableIdentity(*table_); }

    const TablePtr& table() const { return table_; }
    bool readOnly() const { return readOnly_; }

private:
    // The rules take a shared pointer to the view. shared_from_this needs the table to be owned by
    // one already, which is why views are handed out as TablePtr.
    static TablePtr viewOf(const Table& self) { return std::const_pointer_cast<Table>(self.shared_from_this()); }

    TablePtr table_;
    ReadRule read_;
    WriteRule write_;
    bool readOnly_;
};

// Null for a null table, for a table without a behaviour and for one with a behaviour of another
// kind.
ProxyBehaviour* proxyOf(const TablePtr& table) {
    return table ? dynamic_cast<ProxyBehaviour*>(table->behaviour().get()) : nullptr;
}

// The end of the walk becomes an empty result list.
Values first(std::optional<std::pair<Value, Value>> entry) {
    if (!entry) return {};
    return {entry->first, entry->second};
}

}  // namespace

const Function& nextOperation() {
    static const Function op(
        [](const Values& args) -> Values { return first(arg(args, 0).asTable()->next(arg(args, 1))); });
    return op;
}

const Function& pairsOperation() {
    static const Function op([](const Values& args) -> Values {
        // The nil in third place is the key that makes next start from the beginning.
        return {Value(nextOperation()), arg(args, 0), Value()};
    });
    return op;
}

const Function& ipairsOperation() {
    static const Function op([](const Values& args) -> Values {
        const TablePtr& table = arg(args, 0).asTable();
        const std::size_t n = table->length();
        // The iterator captures only the length and gets the table as an argument, so it does not
        // keep the table alive. With length 2 the control value goes 0, 1, 2, and the call that
        // reaches 3 returns nothing.
        Function iterator([n](const Values& a) -> Values {
            const double i = arg(a, 1).asNumber() + 1;
            if (i > static_cast<double>(n)) return {};
            return {Value(i), arg(a, 0).asTable()->get(Value(i))};
        });
        return {Value(iterator), arg(args, 0), Value(0)};
    });
    return op;
}

const Function& lenOperation() {
    static const Function op(
        [](const Values& args) -> Values { return {Value(static_cast<double>(arg(args, 0).asTable()->length()))}; });
    return op;
}

Value operationNamed(const Value& key) {
    if (!key.isString()) return {};
    const std::string& name = key.asString();
    if (name == kNext) return Value(nextOperation());
    if (name == kPairs) return Value(pairsOperation());
    if (name == kIpairs) return Value(ipairsOperation());
    if (name == kLen) return Value(lenOperation());
    return {};
}

TablePtr newProxy(const TablePtr& table, ReadRule read, WriteRule write) {
    if (!table) throw Error("QKTableProxy.new: table expected");
    return Table::withBehaviour(std::make_shared<ProxyBehaviour>(table, std::move(read), std::move(write), false));
}

TablePtr newReadOnly(const TablePtr& table) {
    if (!table) throw Error("QKTableProxy.newReadOnly: table expected");
    // The rule reads through get, so a behaviour of the wrapped table still applies. Nested tables
    // are wrapped on the way out, which makes writes at any depth end in readOnlyNewIndex.
    ReadRule read = [table](const TablePtr&, const Value& key) -> Value {
        Value value = table->get(key);
        if (value.isTable()) return Value(newReadOnly(value.asTable()));
        return value;
    };
    return Table::withBehaviour(std::make_shared<ProxyBehaviour>(table, std::move(read), readOnlyNewIndex, true));
}

void readOnlyNewIndex(const TablePtr&, const Value& key, const Value&) {
    if (kernel::isDebug())
        logWarning("WARNING : QKTableProxy : trying to modify a read-only table at key\t" + key.toString() + "\t.");
}

// Removes one layer only: for a view of a view the answer is the inner view.
TablePtr wrapped(const TablePtr& view) {
    ProxyBehaviour* proxy = proxyOf(view);
    return proxy ? proxy->table() : nullptr;
}

bool isView(const TablePtr& table) { return proxyOf(table) != nullptr; }

bool isReadOnly(const TablePtr& table) {
    ProxyBehaviour* proxy = proxyOf(table);
    // The flag is set by newReadOnly alone, so a view from newProxy that uses readOnlyNewIndex as
    // its write rule answers false here.
    return proxy && proxy->readOnly();
}

}  // namespace qk::QKTableProxy
