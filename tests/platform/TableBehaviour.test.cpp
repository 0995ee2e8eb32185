// Tables of a kind: a behaviour serves a table's reads, writes and walks (Value.hpp).

#include <gtest/gtest.h>

#include <map>

#include "platform/Json.hpp"
#include "platform/Value.hpp"
#include "support/CycleBreaker.hpp"

namespace qk {
namespace {

// Serves the entries of another table with every text value in upper case, and counts writes
// (keeping them in its own entries).
class Shouting : public TableBehaviour {
public:
    explicit Shouting(TablePtr source) : source_(std::move(source)) {}
    // The table's own entries come first, so a written value hides the one from the source and is
    // served as written: "x" stays "x". The read must be raw, because `self.get` would come back
    // to this method without end.
    Value get(const Table& self, const Value& key) override {
        Value own = self.rawGet(key);
        if (!own.isNil()) return own;
        Value v = source_->get(key);
        if (!v.isString()) return v;
        std::string s = v.asString();
        // `toupper` is defined only for values that fit in an unsigned char (and EOF), and a plain
        // char can be negative, hence the cast.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return Value(s);
    }
    // Stores with a raw write, since an ordinary one would end up here again. The source is left
    // untouched.
    void set(Table& self, const Value& key, Value value) override {
        ++writes;
        self.rawSet(key, std::move(value));
    }
    // Walks the keys of the source only, and takes each value through `get`, so that a walk and a
    // single read agree.
    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        auto entry = source_->next(key);
        if (!entry) return std::nullopt;
        return std::make_pair(entry->first, get(self, entry->first));
    }
    std::size_t length(const Table&) override { return source_->length(); }
    const void* identity(const Table&) const override { return tableIdentity(*source_); }
    int writes = 0;

private:
    TablePtr source_;
};

TEST(TableBehaviour, EveryOperationOfATableOfAKindGoesToItsBehaviour) {
    auto source = Table::list({"a", "b", "c"});
    source->set("name", "list");
    auto behaviour = std::make_shared<Shouting>(source);
    TablePtr t = Table::withBehaviour(behaviour);

    EXPECT_EQ(t->get(1), Value("A"));
    EXPECT_EQ(Value(t)["name"], Value("LIST"));
    EXPECT_TRUE(t->has(2));
    EXPECT_EQ(t->length(), 3u);
    // Three list entries and "name".
    EXPECT_EQ(t->size(), 4u);
    EXPECT_EQ(t->firstGap(), 4u);
    EXPECT_EQ(t->listValues(), values("A", "B", "C"));
    auto next = t->next(Value());
    ASSERT_TRUE(next);
    EXPECT_EQ(next->second, Value("A"));
    std::vector<Value> walked;
    t->forEach([&](const Value&, const Value& v) {
        walked.push_back(v);
        return true;
    });
    EXPECT_EQ(walked, (std::vector<Value>{Value("A"), Value("B"), Value("C"), Value("LIST")}));
    EXPECT_EQ(t->entries().size(), 4u);

    t->set("extra", "x");
    t->append("d");
    EXPECT_EQ(behaviour->writes, 2);
    EXPECT_EQ(t->rawGet("extra"), Value("x"));
    EXPECT_EQ(t->rawGet(4), Value("d")) << "the append went through the behaviour, at its length + 1";
    EXPECT_TRUE(source->get("extra").isNil());

    // Copies, comparisons and JSON see what the behaviour serves; copies are plain tables.
    TablePtr deep = t->deepcopy();
    TablePtr shallow = t->shallowcopy();
    for (const TablePtr& copy : {deep, shallow}) {
        EXPECT_FALSE(copy->behaviour());
        EXPECT_EQ(copy->get(1), Value("A"));
        // Still 3 after the append at 4, because the copies are made from a walk over the source's
        // keys.
        EXPECT_EQ(copy->length(), 3u);
    }
    // Lacks "extra" and entry 4 on purpose: the walk does not visit the two values written above,
    // so neither the comparison nor the JSON shows them.
    auto expected = Table::list({"A", "B", "C"});
    expected->set("name", "LIST");
    EXPECT_TRUE(deepEqual(Value(t), Value(expected)));
    EXPECT_EQ(json::encode(Value(t)), json::encode(Value(expected)));
}

TEST(TableBehaviour, WalksRecogniseATableMetAgainThroughTheIdentityItStandsFor) {
    auto source = Table::make({{"k", "v"}});
    // The table now contains itself, so a walk that did not recognise it would never end.
    source->set("self", Value(source));
    // A behaviour that serves nested tables as new tables of its kind on every read.
    class Wrapping : public TableBehaviour {
    public:
        explicit Wrapping(TablePtr s) : s_(std::move(s)) {}
        Value get(const Table&, const Value& key) override {
            Value v = s_->get(key);
            return v.isTable() ? Value(Table::withBehaviour(std::make_shared<Wrapping>(v.asTable()))) : v;
        }
        void set(Table&, const Value&, Value) override {}
        std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
            auto e = s_->next(key);
            if (!e) return std::nullopt;
            return std::make_pair(e->first, get(self, e->first));
        }
        std::size_t length(const Table&) override { return 0; }
        // Every wrapper reached through "self" is a new table, so their own addresses never
        // repeat. They share this source, and its address is what lets a walk see that it has been
        // here before.
        const void* identity(const Table&) const override { return s_.get(); }

    private:
        TablePtr s_;
    };
    TablePtr t = Table::withBehaviour(std::make_shared<Wrapping>(source));
    TablePtr copy = t->deepcopy();
    test::CycleBreaker cycles;
    // Both tables hold a reference to themselves, which reference counting alone cannot free, so
    // they are handed over here.
    cycles.add({source, copy});
    // The loop is rebuilt inside the copy: its "self" is the copy, not the source or a wrapper.
    EXPECT_EQ(copy->get("self"), Value(copy));
    EXPECT_TRUE(deepEqual(Value(t), Value(source)));
    EXPECT_THROW(Table::withBehaviour(nullptr), Error);
}

TEST(TableBehaviour, PlainTablesHaveNoneAndRawOperationsAreTheirOwn) {
    auto plain = Table::list({1, 2});
    EXPECT_FALSE(plain->behaviour());
    plain->rawSet(3, 3);
    EXPECT_EQ(plain->rawLength(), 3u);
    EXPECT_EQ(plain->get(3), plain->rawGet(3));
    // Starting from nil gives the first entry, whose key is 1.
    EXPECT_EQ(plain->rawNext(Value())->first, Value(1));
}

}  // namespace
}  // namespace qk
