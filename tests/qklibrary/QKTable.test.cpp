/*
 * Checks the table helpers: filling defaults, copying, merging, comparing, searching, shuffling,
 * joining, sorting and weak tables. Tables are shared by reference, so many checks compare
 * identity as well as content, to fix which calls work in place, which share a nested table and
 * which copy it. Self-containing tables are fed to the recursive helpers to show that they
 * terminate. Random tests use fixed seeds, so a run repeats exactly.
 */
#include "qklibrary/QKTable.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/system/Random.hpp"
#include "qklibrary/QKTableProxy.hpp"
#include "support/CycleBreaker.hpp"

namespace qk {
namespace {

using QKTable::equals;

// Both helpers give a Value rather than a TablePtr, so they can be nested in one another and
// stored in the case structs.
Value list(std::initializer_list<Value> elements) { return Table::list(elements); }
Value table(std::initializer_list<std::pair<Value, Value>> entries) { return Table::make(entries); }

struct DefaultsCase {
    const char* name;
    // A nil Value in target or defaults stands for a missing table and becomes a null pointer in
    // the test.
    Value target;
    Value defaults;
    bool overwrite;
    Value expected;
};

TEST(QKTable, InsertDefaultKeysFillsOnlyWhatIsMissing) {
    // A key is missing only when its value is nil, so false is kept. Without overwrite, a nested
    // table is entered only where both sides hold tables; text stays text. With overwrite, {w=1,
    // h=2} given {w=5} becomes {w=5, h=2}: nested tables are still merged, so h survives.
    const std::vector<DefaultsCase> cases = {
        {"false counts as present", table({{"a", false}}), table({{"a", 1}, {"b", table({{"c", 2}})}}), false,
         table({{"a", false}, {"b", table({{"c", 2}})}})},
        {"nested tables are completed key by key", table({{"b", table({{"d", 1}})}}), table({{"b", table({{"c", 2}})}}),
         false, table({{"b", table({{"d", 1}, {"c", 2}})}})},
        {"overwrite replaces", table({{"a", 1}}), table({{"a", 2}}), true, table({{"a", 2}})},
        {"a value of another kind stays", table({{"a", "text"}}), table({{"a", table({{"x", 1}})}}), false,
         table({{"a", "text"}})},
        {"with overwrite it is replaced", table({{"a", "text"}}), table({{"a", table({{"x", 1}})}}), true,
         table({{"a", table({{"x", 1}})}})},
        {"overwrite reaches nested values", table({{"s", table({{"w", 1}, {"h", 2}})}}),
         table({{"s", table({{"w", 5}})}}), true, table({{"s", table({{"w", 5}, {"h", 2}})}})},
        {"no target makes one", Value(), table({{"a", 1}}), false, table({{"a", 1}})},
        {"no defaults add nothing", table({{"a", 1}}), Value(), false, table({{"a", 1}})},
    };
    for (const auto& c : cases) {
        const TablePtr target = c.target.isTable() ? c.target.asTable() : nullptr;
        const TablePtr defaults = c.defaults.isTable() ? c.defaults.asTable() : nullptr;
        const TablePtr out = QKTable::insertDefaultKeys(target, defaults, c.overwrite);
        EXPECT_TRUE(deepEqual(Value(out), c.expected)) << c.name;
        // A given target must come back as the same table, because callers may hold other
        // references to it.
        if (target) {
            EXPECT_EQ(out, target) << c.name << ": completed in place";
        }
    }
}

TEST(QKTable, InsertDefaultKeysSharesDefaultTables) {
    const TablePtr nested = Table::make({{"c", 2}});
    const TablePtr defaults = Table::make({{"a", 1}, {"b", nested}});
    const TablePtr target = QKTable::insertDefaultKeys(Table::make({{"a", false}}), defaults);
    EXPECT_EQ(target->get("b").asTable(), nested);
    // The target now holds the defaults' own nested table, so a write through the target changes
    // the defaults for everyone who uses them.
    target->get("b").asTable()->set("c", 3);
    EXPECT_EQ(nested->get("c"), Value(3));

    // Shared and self-containing tables are done once: this terminates.
    const TablePtr loop = Table::make({{"x", 1}});
    loop->set("self", loop);
    const TablePtr other = Table::make();
    other->set("self", other);
    // Both tables have a self key, so completing other.self from loop.self leads back to the pair
    // being worked on. Without a record of what was visited this would recurse for ever.
    QKTable::insertDefaultKeys(other, loop);
    EXPECT_EQ(other->get("x"), Value(1));
    QKTable::insertDefaultKeys(loop, loop);
    test::CycleBreaker cycles;
    // A table that holds itself keeps its own reference count up and would never be freed, so the
    // cyclic tables are handed over here.
    cycles.add({loop, other});
}

TEST(QKTable, CopyCopiesEveryTableValueAndKeepsCycles) {
    const TablePtr shared = Table::make({{"v", 1}});
    const TablePtr key = Table::make();
    // The same table stands under two keys and another table serves as a key, to tell copied
    // values from kept keys.
    const TablePtr original = Table::make({{"a", shared}, {"b", shared}, {key, "by table"}});
    original->set("self", original);
    const TablePtr inner = Table::make({{"n", 2}});
    inner->set("up", original);
    original->set("inner", inner);

    const TablePtr copy = QKTable::copy(original);
    test::CycleBreaker cycles;
    // The copies form cycles of their own: copy leads to its inner table, whose up leads back to
    // copy.
    cycles.add({original, copy, copy->get("inner").asTable()});
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, original);
    EXPECT_NE(copy->get("a").asTable(), shared);
    EXPECT_NE(copy->get("b").asTable(), shared);
    // Each value is copied where it stands: a table met twice gives two separate copies.
    EXPECT_NE(copy->get("a").asTable(), copy->get("b").asTable());
    EXPECT_EQ(copy->get("b")["v"], Value(1));
    // A table met inside itself refers to its copy instead of looping.
    EXPECT_EQ(copy->get("self").asTable(), copy);
    EXPECT_EQ(copy->get("inner")["up"].asTable(), copy);
    EXPECT_NE(copy->get("inner").asTable(), inner);
    EXPECT_EQ(copy->get(key), Value("by table"));  // keys are not copied
    EXPECT_EQ(QKTable::deepcopy(nullptr), nullptr);

    const TablePtr shallow = QKTable::shallowcopy(original);
    EXPECT_NE(shallow, original);
    // Only the outer table is new in a shallow copy; the nested ones are still the original's.
    EXPECT_EQ(shallow->get("a").asTable(), shared);
}

TEST(QKTable, MergeMergesNestedTables) {
    const TablePtr inner = Table::make({{"c", 2}});
    const TablePtr a = Table::make({{"a", table({{"b", 1}})}, {"n", 5}});
    const TablePtr b = Table::make({{"a", inner}, {"d", 3}, {"n", table({{"z", 1}})}});
    // The first table is changed in place and returned.
    EXPECT_EQ(QKTable::merge(a, b), a);
    // Where both sides hold tables, they are joined: {b=1} and {c=2} give {b=1, c=2}. Where only
    // the second does, its table replaces the first's value, so 5 under n is lost.
    EXPECT_TRUE(deepEqual(Value(a), table({{"a", table({{"b", 1}, {"c", 2}})}, {"n", table({{"z", 1}})}, {"d", 3}})));
    EXPECT_EQ(a->get("n").asTable(), b->get("n").asTable());  // b's own table where a had none
    // The joined table is still a's own, so later writes to it do not reach inner.
    EXPECT_NE(a->get("a").asTable(), inner);

    a->set("self", a);
    test::CycleBreaker cycles;
    cycles.add({a});
    QKTable::merge(a, a);  // terminates, changes nothing
    EXPECT_EQ(a->get("d"), Value(3));
}

struct EqualsCase {
    const char* name;
    Value a;
    Value b;
    bool equal;
};

TEST(QKTable, EqualsIsDeepEqualityFalseValuesIncluded) {
    const std::vector<EqualsCase> cases = {
        {"order does not matter", table({{"x", 1}, {"y", table({{"z", 2}})}}),
         table({{"y", table({{"z", 2}})}, {"x", 1}}), true},
        {"an extra key", table({{"x", 1}}), table({{"x", 1}, {"y", 2}}), false},
        {"false equals false", table({{"f", false}}), table({{"f", false}}), true},
        {"nested false", table({{"t", table({{"f", false}})}}), table({{"t", table({{"f", false}})}}), true},
        {"false against absent", table({{"f", false}}), table({}), false},
        {"false against true", table({{"f", false}}), table({{"f", true}}), false},
        {"different values", table({{"x", 1}}), table({{"x", "1"}}), false},
        {"table against value", table({{"x", table({})}}), table({{"x", 1}}), false},
        {"lists", list({1, 2, 3}), list({1, 2, 3}), true},
        {"empty tables", table({}), table({}), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equals(c.a.asTable(), c.b.asTable()), c.equal) << c.name;
        // Equality must not depend on the side. An extra key is found from one side only if the
        // keys of both tables are checked.
        EXPECT_EQ(equals(c.b.asTable(), c.a.asTable()), c.equal) << c.name << " (swapped)";
    }

    // Cycles end.
    const TablePtr a = Table::make({{"v", 1}});
    a->set("self", a);
    const TablePtr b = Table::make({{"v", 1}});
    b->set("self", b);
    test::CycleBreaker cycles;
    cycles.add({a, b});
    EXPECT_TRUE(equals(a, b));
    // A read-only view makes a new view of `self` on every read; the walk still ends.
    EXPECT_TRUE(equals(QKTableProxy::newReadOnly(a), b));
    b->set("v", 2);
    // The differing v must be found although self leads back to the pair already being compared.
    EXPECT_FALSE(equals(a, b));
    EXPECT_FALSE(equals(QKTableProxy::newReadOnly(a), b));
}

// At the top level an extra key in the first table passes and one in the second fails. One level
// down it is the other way round, so compare is neither symmetric nor full equality; equals is the
// call for that.
TEST(QKTable, CompareChecksTheKeysOfTheSecondAndSwapsSidesWhenNesting) {
    EXPECT_TRUE(QKTable::compare(Table::make({{"x", 1}, {"y", 2}}), Table::make({{"x", 1}})));
    EXPECT_FALSE(QKTable::compare(Table::make({{"x", 1}}), Table::make({{"x", 1}, {"y", 2}})));
    // One level down the first table's keys are the ones that must hold in the second.
    EXPECT_TRUE(
        QKTable::compare(Table::make({{"n", table({{"a", 1}})}}), Table::make({{"n", table({{"a", 1}, {"b", 2}})}})));
    EXPECT_FALSE(
        QKTable::compare(Table::make({{"n", table({{"a", 1}, {"b", 2}})}}), Table::make({{"n", table({{"a", 1}})}})));
}

TEST(QKTable, ListSearches) {
    // The value "a" stands at 1 and 3: search gives the first place, instances counts both.
    const TablePtr t = Table::list({"a", "b", "a", 3});
    EXPECT_EQ(QKTable::search(t, "a"), Value(1));
    EXPECT_EQ(QKTable::search(t, 3), Value(4));
    EXPECT_TRUE(QKTable::search(t, "z").isNil());
    // With a table that is no list, the key under which the value is found comes back.
    EXPECT_EQ(QKTable::search(Table::make({{"k", "v"}}), "v"), Value("k"));
    EXPECT_EQ(QKTable::instances(t, "a"), 2u);
    EXPECT_EQ(QKTable::instances(t, "q"), 0u);
    EXPECT_EQ(QKTable::indexOf(t, "b"), 2u);
    // A value that is not there gives an empty result, which tests as false.
    EXPECT_FALSE(QKTable::indexOf(t, "z"));
}

TEST(QKTable, ShuffleDrawsEveryPermutation) {
    Random random(7);
    std::map<std::string, int> seen;
    // Six orders share 600 rounds, so about 100 of each are expected. The spread is roughly 9,
    // which puts the bounds of 60 and 140 more than four spreads away; a biased shuffle would fall
    // outside.
    for (int round = 0; round < 600; ++round) {
        const TablePtr t = Table::list({"a", "b", "c"});
        QKTable::shuffle(t, random);
        std::string order;
        for (const Value& v : t->listValues()) order += v.asString();
        ++seen[order];
    }
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        EXPECT_GT(count, 60) << order;
        EXPECT_LT(count, 140) << order;
    }
    try {
        QKTable::shuffle(nullptr, random);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "table.shuffle() expected a table, got nil");
    }
    const TablePtr one = Table::list({"only"});
    QKTable::shuffle(one, random);
    EXPECT_EQ(one->get(1), Value("only"));
    // One element leaves no choice, so the answer is certain whatever the generator draws; an
    // empty table gives nil.
    EXPECT_EQ(QKTable::sortElem(one, random), Value("only"));
    EXPECT_TRUE(QKTable::sortElem(Table::make(), random).isNil());
}

TEST(QKTable, ConcatenationsStopAtTheFirstGap) {
    const TablePtr a = Table::list({1, 2});
    const TablePtr b = Table::list({3, 4, 5});
    // The list is now 3, nil, 5, and the 5 behind the gap is not reached.
    b->set(2, Value());  // a gap: only 3 is taken
    QKTable::concatArray(a, b);
    EXPECT_TRUE(deepEqual(Value(a), list({1, 2, 3})));

    const TablePtr c = QKTable::concatArrayCopy(Table::list({1}), Table::list({2, 3}));
    EXPECT_TRUE(deepEqual(Value(c), list({1, 2, 3})));

    const TablePtr self = Table::list({1, 2});
    // The table grows while it is being read, so its end has to be fixed before the first append.
    QKTable::concatArray(self, self);  // appended once, not for ever
    EXPECT_TRUE(deepEqual(Value(self), list({1, 2, 1, 2})));

    const TablePtr u = Table::list({1, 2});
    // Values already in the first list are skipped: 2 and 1 are there, so only 3 and 4 are
    // appended, in their order.
    QKTable::unionArray(u, Table::list({2, 3, 1, 4}));
    EXPECT_TRUE(deepEqual(Value(u), list({1, 2, 3, 4})));

    const TablePtr s = Table::list({"x", "y"});
    QKTable::swap(s, 1, 2);
    EXPECT_TRUE(deepEqual(Value(s), list({"y", "x"})));
}

struct SortCase {
    const char* name;
    Value input;
    Value expected;
    // True when the first value must come before the second.
    QKTable::Less less;
};

TEST(QKTable, QuicksortSortsInPlace) {
    const QKTable::Less descending = [](const Value& a, const Value& b) { return a.asNumber() > b.asNumber(); };
    // Bytes decide the order of strings, so capital "B" (66) sorts before "a" (97) and "b" (98).
    const std::vector<SortCase> cases = {
        {"ascending", list({3, 1, 2}), list({1, 2, 3}), QKTable::lessThan},
        {"with a less function", list({3, 1, 2}), list({3, 2, 1}), descending},
        {"empty", list({}), list({}), QKTable::lessThan},
        {"one element", list({5}), list({5}), QKTable::lessThan},
        {"duplicates", list({2, 1, 2, 1, 2}), list({1, 1, 2, 2, 2}), QKTable::lessThan},
        {"sorted", list({1, 2, 3, 4}), list({1, 2, 3, 4}), QKTable::lessThan},
        {"reversed", list({4, 3, 2, 1}), list({1, 2, 3, 4}), QKTable::lessThan},
        {"strings by bytes", list({"b", "B", "a"}), list({"B", "a", "b"}), QKTable::lessThan},
    };
    for (const auto& c : cases) {
        const TablePtr t = c.input.asTable();
        QKTable::quicksort(t, c.less);
        EXPECT_TRUE(deepEqual(Value(t), c.expected)) << c.name;
    }

    // A function of the system's code as the order.
    const Function greater([](const Values& a) { return Values{a.at(0).asNumber() > a.at(1).asNumber()}; });
    const TablePtr t = Table::list({1, 3, 2});
    QKTable::quicksort(t, QKTable::lessFrom(greater));
    EXPECT_TRUE(deepEqual(Value(t), list({3, 2, 1})));

    // A range only.
    const TablePtr range = Table::list({9, 5, 4, 3, 0});
    // Both bounds count from 1 and are included: places 2 to 4 hold 5, 4, 3 and are sorted, while
    // 9 and 0 outside stay put.
    QKTable::quicksort(range, 2, 4);
    EXPECT_TRUE(deepEqual(Value(range), list({9, 3, 4, 5, 0})));

    // Many elements, sorted or not, without deep recursion.
    Random random(3);
    const TablePtr big = Table::make();
    // Whole numbers from so small a range repeat many times among 5000 elements, which is hard on
    // a quicksort that splits equal values badly.
    for (int i = 0; i < 5000; ++i) big->append(static_cast<double>(random.integer(0, 100)));
    QKTable::quicksort(big);
    // ASSERT stops at the first pair out of order instead of reporting thousands.
    for (std::size_t i = 2; i <= big->length(); ++i) ASSERT_LE(big->get(i - 1).asNumber(), big->get(i).asNumber());

    try {
        // A number and a string have no order between them, so the default comparison raises an
        // error, which must come out of the sort.
        QKTable::quicksort(Table::list({1, "a"}));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("attempt to compare"), std::string::npos) << e.message();
    }
}

TEST(QKTable, PartitionPlacesThePivot) {
    const TablePtr t = Table::list({5, 1, 4, 2, 3});
    // The arguments are the first place, the last place and the place of the pivot. Place 3 holds
    // 4; the three smaller values 1, 2 and 3 go before it, so it ends at place 4 with 5 behind it.
    // The order within the smaller part is not fixed, hence the loop.
    const std::size_t p = QKTable::partition(t, 1, 5, 3, QKTable::lessThan);  // pivot 4
    EXPECT_EQ(p, 4u);
    EXPECT_EQ(t->get(4), Value(4));
    for (std::size_t i = 1; i < p; ++i) EXPECT_LT(t->get(i).asNumber(), 4);
    EXPECT_GT(t->get(5).asNumber(), 4);
}

TEST(QKTable, WeakTablesLetGoOfTheirTables) {
    const TablePtr values = QKTable::newWeakTable();
    const TablePtr keys = QKTable::newWeakDictionary();
    {
        // This is the only strong reference. The first table holds it weakly as a value, the
        // second weakly as a key, so both entries go when the block ends. The sizes of 1 inside
        // the block show that they were there.
        const TablePtr held = Table::make();
        values->set("v", held);
        keys->set(held, "k");
        EXPECT_EQ(values->size(), 1u);
        EXPECT_EQ(keys->size(), 1u);
    }
    EXPECT_EQ(values->size(), 0u);
    EXPECT_EQ(keys->size(), 0u);
}

}  // namespace
}  // namespace qk
