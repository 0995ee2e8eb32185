/*
 * Checks the dynamic value type and the ordered table built on it, both at compile time and at run
 * time. The compile-time part fixes which C++ types may turn into a value. The run-time tests then
 * go from single values and functions to table keys, iteration order, list length, weak
 * references, copying, deep equality and the revision counter. Most tests build a table, change it
 * through its own calls, and compare the order, size or length that results. Each test makes its
 * own tables, so tests can run alone or in any order, but the steps within a test depend on those
 * before them.
 */
#include "platform/Value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace qk {
namespace {

// Collects the keys in the order forEach visits them, so comparing the result with a vector checks
// order as well as content. The visitor returns true to go on; returning false would stop the
// walk.
std::vector<Value> keysOf(const Table& t) {
    std::vector<Value> out;
    t.forEach([&](const Value& k, const Value&) {
        out.push_back(k);
        return true;
    });
    return out;
}

// The smallest host object the tests can store. Its name shows up in toString(), while
// Value::typeName() still reports the general "userdata".
struct Probe : Object {
    std::string typeName() const override { return "Probe"; }
};

// A slip must not compile into a different value: a raw pointer would become `true`, a character its
// code, an enumerator its ordinal. What a value is made of still converts.
enum Suit { Hearts };
enum class Rank { Ace };
// is_constructible_v also counts explicit constructors, so these checks rule out Value(p) as well
// as a silent conversion. A breach stops the build instead of failing a test.
static_assert(!std::is_constructible_v<Value, Probe*>);
static_assert(!std::is_constructible_v<Value, const Object*>);
static_assert(!std::is_constructible_v<Value, Table*>);
static_assert(!std::is_constructible_v<Value, void*>);
static_assert(!std::is_constructible_v<Value, void (*)()>);
// A pointer to member converts to bool by a standard conversion just as object and function
// pointers do, so it needs its own check.
static_assert(!std::is_constructible_v<Value, std::string (Probe::*)() const>);
static_assert(!std::is_constructible_v<Value, char>);
static_assert(!std::is_constructible_v<Value, char16_t>);
static_assert(!std::is_constructible_v<Value, Suit>);
static_assert(!std::is_constructible_v<Value, Rank>);
static_assert(std::is_constructible_v<Value, const char*>);
// A mutable char* has to be accepted separately from const char*: a rule that turns away pointers
// to non-const types would catch it.
static_assert(std::is_constructible_v<Value, char*>);
static_assert(std::is_constructible_v<Value, std::nullptr_t>);
static_assert(std::is_constructible_v<Value, std::shared_ptr<Probe>>);
static_assert(std::is_constructible_v<Value, bool>);
static_assert(std::is_constructible_v<Value, int>);
// std::uint8_t is normally unsigned char, a type distinct from char, so it counts as a number
// although plain char is refused.
static_assert(std::is_constructible_v<Value, std::uint8_t>);

// ---------------------------------------------------------------------------------------------
// Values

TEST(ValueBasics, NilAndFalseAreDifferentAndBothFalsy) {
    Value nil;
    Value no(false);
    EXPECT_TRUE(nil.isNil());
    EXPECT_FALSE(no.isNil());
    EXPECT_NE(nil, no);
    EXPECT_FALSE(nil.truthy());
    EXPECT_FALSE(no.truthy());
    // Zero and the empty string are truthy, unlike zero in a C++ condition. Code that wants to
    // test for zero has to compare explicitly.
    EXPECT_TRUE(Value(0).truthy());
    EXPECT_TRUE(Value("").truthy());
}

// An empty handle turns into nil instead of a table, function or object value with nothing behind
// it, so one isNil() check covers both cases.
TEST(ValueBasics, NullHandlesAreNil) {
    EXPECT_TRUE(Value(TablePtr()).isNil());
    EXPECT_TRUE(Value(Function()).isNil());
    EXPECT_TRUE(Value(ObjectPtr()).isNil());
    EXPECT_TRUE(Value(std::shared_ptr<Probe>()).isNil());
}

TEST(ValueBasics, EqualityByContentOrIdentity) {
    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_EQ(Value(0.0), Value(-0.0));
    // NaN differs even from another NaN, as in IEEE arithmetic, which is also why it can't serve
    // as a table key.
    EXPECT_NE(Value(std::nan("")), Value(std::nan("")));
    EXPECT_EQ(Value("abc"), Value(std::string("abc")));
    EXPECT_NE(Value("1"), Value(1));
    auto a = Table::make();
    auto b = Table::make();
    EXPECT_EQ(Value(a), Value(a));
    EXPECT_NE(Value(a), Value(b));
    Function f([](const Values&) { return Values{}; });
    // A copy of a Function keeps the identity of its source, while g has the same body but was
    // made separately and so compares unequal.
    Function sameF = f;
    Function g([](const Values&) { return Values{}; });
    EXPECT_EQ(Value(f), Value(sameF));
    EXPECT_NE(Value(f), Value(g));
    // Equal values must hash alike or a lookup could miss its entry. 0.0 and -0.0 have different
    // bit patterns, so hashing the raw bits of the double would break this.
    EXPECT_EQ(Value(1).hash(), Value(1.0).hash());
    EXPECT_EQ(Value(0.0).hash(), Value(-0.0).hash());
}

TEST(ValueBasics, StrictAccessorsRaiseWithTypeNames) {
    // The try block is used in place of EXPECT_THROW because the message is checked too. FAIL()
    // records a failure and leaves the test if nothing is thrown.
    try {
        Value().asNumber();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "number expected, got nil");
    }
    EXPECT_THROW(Value("x").asTable(), Error);
    EXPECT_THROW(Value(1).asString(), Error);
    // Conversion cuts toward zero: rounding down would give -3.
    EXPECT_EQ(Value(-2.7).asInteger(), -2);
    // Values beyond the integer range stop at its limit. A bare cast of 1e300 to long long would
    // be undefined behaviour.
    EXPECT_EQ(Value(1e300).asInteger(), std::numeric_limits<long long>::max());
    EXPECT_EQ(Value(5).numberOr(1), 5);
    // A string is not parsed as a number, so "5" yields the fallback 1.
    EXPECT_EQ(Value("5").numberOr(1), 1);
    EXPECT_EQ(Value(std::make_shared<Probe>()).typeName(), "userdata");
    EXPECT_NE(Value(std::make_shared<Probe>()).as<Probe>(), nullptr);
    // as<T>() answers null on a mismatch, while asTable(), asString() and asNumber() raise an
    // Error.
    EXPECT_EQ(Value(1).as<Probe>(), nullptr);
}

TEST(ValueBasics, IndexingChainsAndAnswersNilOffTables) {
    auto inner = Table::make({{"b", 2}});
    Value v(Table::make({{"a", inner}}));
    EXPECT_EQ(v["a"]["b"], Value(2));
    // v["x"] is nil, and indexing nil gives nil again, so a chain of lookups needs no check at
    // each step.
    EXPECT_TRUE(v["x"]["y"].isNil());
    EXPECT_TRUE(Value(3)["a"].isNil());
}

TEST(ValueToString, LikeTheSystemsTostring) {
    struct Case {
        Value value;
        std::string text;
    };
    // Fractions are cut to 14 significant digits, as 1.0 / 3 shows, yet the 15-digit whole number
    // prints in full; plain "%.14g" would turn it into exponent form. Minus zero keeps its sign in
    // text although it equals zero.
    const Case cases[] = {
        {Value(), "nil"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(3), "3"},
        {Value(-3.0), "-3"},
        {Value(0.5), "0.5"},
        {Value(-0.0), "-0"},
        {Value(1.0 / 3), "0.33333333333333"},
        {Value(1e20), "1e+20"},
        {Value(123456789012345.0), "123456789012345"},
        {Value(std::numeric_limits<double>::infinity()), "inf"},
        {Value("text"), "text"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.toString(), c.text);
    // rfind with start position 0 can match only at the front, so a result of 0 means "begins
    // with". The address after the prefix differs from run to run and is left out.
    EXPECT_EQ(Value(Table::make()).toString().rfind("table: 0x", 0), 0u);
    EXPECT_EQ(Value(Function::fromVoid([](const Values&) {})).toString().rfind("function: 0x", 0), 0u);
    EXPECT_EQ(Value(std::make_shared<Probe>()).toString().rfind("Probe: 0x", 0), 0u);
}

TEST(FunctionValue, CallsAndMakers) {
    int calls = 0;
    // fromVoid wraps a callable that returns nothing, and its call gives an empty result list. The
    // counter adds the number of arguments, so one call with 1 and "a" brings it to 2.
    Function v = Function::fromVoid([&](const Values& args) { calls += static_cast<int>(args.size()); });
    EXPECT_TRUE(v.call(1, "a").empty());
    EXPECT_EQ(calls, 2);
    // fromValue puts the single returned value into a list of one: 21 goes in and {42} comes out.
    Function one = Function::fromValue([](const Values& args) { return Value(arg(args, 0).asNumber() * 2); });
    Values out = one.call(21);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], Value(42));
    // arg() counts from zero and answers nil past the end, so functions can read optional
    // arguments without checking the size first.
    EXPECT_TRUE(arg(out, 5).isNil());
    EXPECT_FALSE(Function());
    EXPECT_THROW(Function()({}), Error);
}

// ---------------------------------------------------------------------------------------------
// Keys

TEST(TableKeys, NilRemovesFalseIsStored) {
    auto t = Table::make();
    t->set("flag", false);
    EXPECT_TRUE(t->has("flag"));
    EXPECT_EQ(t->get("flag"), Value(false));
    EXPECT_EQ(t->size(), 1u);
    t->set("flag", Value());
    EXPECT_FALSE(t->has("flag"));
    EXPECT_EQ(t->size(), 0u);
    // Setting nil under a key that was never there adds no entry, so removal needs no has() check
    // before it.
    t->set("never", Value());
    EXPECT_EQ(t->size(), 0u);
}

TEST(TableKeys, WholeNumberDoublesAreOneSlotWithIntegers) {
    auto t = Table::make();
    t->set(1, "int");
    t->set(1.0, "double");
    t->set(-0.0, "minus zero");
    t->set(0, "zero");
    t->set(1.5, "fraction");
    // Five writes leave three entries: 1 and 1.0 share a slot, -0.0 and 0 share another, and 1.5
    // has its own. The later write wins in each shared slot.
    EXPECT_EQ(t->size(), 3u);
    EXPECT_EQ(t->get(1), Value("double"));
    EXPECT_EQ(t->get(-0.0), Value("zero"));
    EXPECT_EQ(t->get(1.5), Value("fraction"));
    EXPECT_TRUE(t->get("1").isNil());
    // Of the keys 1, 0 and 1.5 only 1 is a list position, so the length is 1 although the size is
    // 3.
    EXPECT_EQ(t->length(), 1u);
}

TEST(TableKeys, TablesAndFunctionsAreKeysByIdentity) {
    auto t = Table::make();
    // a and b have equal content on purpose: if keys were compared by content, the second write
    // would replace the first and the size would be 4.
    auto a = Table::make({{"x", 1}});
    auto b = Table::make({{"x", 1}});
    Function f = Function::fromVoid([](const Values&) {});
    Function g = Function::fromVoid([](const Values&) {});
    auto o = std::make_shared<Probe>();
    t->set(a, "a");
    t->set(b, "b");
    t->set(f, "f");
    t->set(g, "g");
    t->set(o, "o");
    EXPECT_EQ(t->size(), 5u);
    EXPECT_EQ(t->get(a), Value("a"));
    EXPECT_EQ(t->get(b), Value("b"));
    Function fCopy = f;
    EXPECT_EQ(t->get(fCopy), Value("f"));
    EXPECT_EQ(t->get(g), Value("g"));
    // The lookup goes through a base-class handle, so the match must rest on the object itself and
    // not on the static type of the handle.
    EXPECT_EQ(t->get(ObjectPtr(o)), Value("o"));
    EXPECT_TRUE(t->get(Table::make()).isNil());
}

// Writing under a nil or NaN key raises, while reading under one just answers nil. The failed
// writes must leave no entry behind, which the final size check confirms.
TEST(TableKeys, NilAndNaNKeys) {
    auto t = Table::make();
    try {
        t->set(Value(), 1);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "table index is nil");
    }
    try {
        t->set(std::nan(""), 1);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "table index is NaN");
    }
    EXPECT_TRUE(t->get(Value()).isNil());
    EXPECT_TRUE(t->get(std::nan("")).isNil());
    EXPECT_FALSE(t->has(Value()));
    EXPECT_EQ(t->size(), 0u);
}

TEST(TableKeys, ManyKeysSurviveGrowthAndRemovals) {
    auto t = Table::make();
    for (int i = 0; i < 2000; ++i) t->set("k" + std::to_string(i), i);
    for (int i = 0; i < 2000; i += 2) t->set("k" + std::to_string(i), Value());
    // Quarters are exact in binary, so the later lookup of 499.25 hits the same key, and none of
    // these keys can fall into an integer's slot.
    for (int i = 0; i < 500; ++i) t->set(i + 0.25, i);  // triggers compaction of the dead entries
    EXPECT_EQ(t->size(), 1500u);
    for (int i = 0; i < 2000; ++i) {
        Value v = t->get("k" + std::to_string(i));
        if (i % 2 == 0) EXPECT_TRUE(v.isNil()) << i;
        else EXPECT_EQ(v, Value(i)) << i;
    }
    EXPECT_EQ(t->get(499.25), Value(499));
    std::vector<Value> keys = keysOf(*t);
    ASSERT_EQ(keys.size(), 1500u);
    EXPECT_EQ(keys.front(), Value("k1"));
    // The 1000 odd-numbered keys fill places 0 to 999, k1 to k1999, and the fractional keys follow
    // from place 1000. Compaction must therefore keep the insertion order.
    EXPECT_EQ(keys[999], Value("k1999"));
    EXPECT_EQ(keys[1000], Value(0.25));
}

// ---------------------------------------------------------------------------------------------
// Order and iteration

TEST(TableOrder, InsertionOrderAndReAddGoesToTheEnd) {
    auto t = Table::make();
    t->set("b", 1);
    t->set("a", 2);
    t->set(10, 3);
    t->set("c", 4);
    t->set("a", 5);  // an update keeps its place
    t->set("b", Value());
    t->set("b", 6);  // removed and set again: at the end
    EXPECT_EQ(keysOf(*t), (std::vector<Value>{"a", 10, "c", "b"}));
    auto entries = t->entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].second, Value(5));
    EXPECT_EQ(entries[3].second, Value(6));
}

TEST(TableOrder, VisitorMayRemoveAndAssignExistingKeys) {
    auto t = Table::make();
    for (int i = 1; i <= 6; ++i) t->set("k" + std::to_string(i), i);
    std::vector<Value> seen;
    t->forEach([&](const Value& k, const Value& v) {
        seen.push_back(k);
        t->set(k, Value());                           // the current one
        // k is still read here after its entry was removed on the line above, so the reference
        // handed to the visitor must stay valid for the whole visit.
        if (k == Value("k2")) t->set("k3", Value());  // one ahead
        if (k == Value("k4")) t->set("k5", "changed");
        return true;
    });
    // k3 was removed before the walk reached it and is skipped. k5 was only assigned, which keeps
    // its place, so it is still visited.
    EXPECT_EQ(seen, (std::vector<Value>{"k1", "k2", "k4", "k5", "k6"}));
    EXPECT_TRUE(t->empty());
}

TEST(TableOrder, VisitorAddingKeysAndStoppingEarly) {
    auto t = Table::list({1, 2, 3});
    int visits = 0;
    t->forEach([&](const Value&, const Value&) {
        // Many additions force the entries to move; the walk must stay valid.
        for (int i = 0; i < 50; ++i) t->set("extra" + std::to_string(visits * 100 + i), i);
        // The third visit returns false and ends the walk. Without that stop the walk could go on
        // into the keys that the visitor keeps adding.
        return ++visits < 3;
    });
    EXPECT_EQ(visits, 3);
    // Visits 0, 1 and 2 use the name ranges 0-49, 100-149 and 200-249, so no names collide: 3 + 3
    // * 50 = 153.
    EXPECT_EQ(t->size(), 153u);
}

TEST(TableOrder, VisitorDroppingTheLastReference) {
    auto holder = Table::make();
    {
        // The inner block ends the life of this local handle, which leaves the entry in holder as
        // the owner.
        auto t = Table::make({{"a", 1}, {"b", 2}});
        holder->set("t", t);
    }
    int visits = 0;
    holder->get("t").asTable()->forEach([&](const Value&, const Value&) {
        holder->set("t", Value());  // the table being walked loses its only owner
        ++visits;
        return true;
    });
    // Both entries are visited even though the owner let go during the first visit, so the table
    // has to live until its walk is over.
    EXPECT_EQ(visits, 2);
}

TEST(TableOrder, NextWalksInOrderAndSurvivesRemovalOfTheCurrentKey) {
    auto t = Table::make({{"x", 1}, {"y", 2}, {"z", 3}});
    std::vector<Value> seen;
    // A nil key asks next() for the first entry. An empty optional marks the end, which is why an
    // empty table gives one at once.
    Value k;
    while (auto e = t->next(k)) {
        k = e->first;
        seen.push_back(k);
        // The key passed to the following next() call has just been removed, yet next() must still
        // find the place after it. This is the usual way to empty a table while walking it.
        t->set(k, Value());
    }
    EXPECT_EQ(seen, (std::vector<Value>{"x", "y", "z"}));
    EXPECT_TRUE(t->empty());
    try {
        // A key the table has never held gives no place to continue from, so it raises instead of
        // ending the walk quietly.
        t->next("nothere");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "invalid key to 'next'");
    }
    EXPECT_FALSE(Table::make()->next(Value()).has_value());
}

TEST(TableOrder, ClearDuringAWalkEndsIt) {
    auto t = Table::list({1, 2, 3, 4});
    int visits = 0;
    t->forEach([&](const Value&, const Value&) {
        ++visits;
        t->clear();
        // The visitor asks to go on, but clear() has left nothing to visit. The appended element
        // afterwards shows that the table can be used again and counts from position 1.
        return true;
    });
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(t->empty());
    EXPECT_EQ(t->length(), 0u);
    t->append("again");
    EXPECT_EQ(t->length(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Length and list operations

struct LengthCase {
    // Becomes the last part of the test name through the lambda at the end of the suite's
    // instantiation, so it must be unique and made of letters, digits or underscores.
    const char* name;
    // Receives a new, empty table and brings it into the state to be checked.
    std::function<void(Table&)> build;
    std::size_t length;
    // The lowest position from 1 up that holds no value. Without gaps it is length + 1; with a
    // hole it lies inside the list, as in {1, nil, 3}, where the length is 3 and this is 2.
    std::size_t firstGap;
    std::vector<Value> list;  // listValues()
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// LengthCase. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class TableLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(TableLength, LengthAndFirstGap) {
    const LengthCase& c = GetParam();
    auto t = Table::make();
    c.build(*t);
    EXPECT_EQ(t->length(), c.length);
    EXPECT_EQ(t->firstGap(), c.firstGap);
    EXPECT_EQ(t->listValues(), c.list);
}

// At namespace scope, the captureless lambdas below can use it both to remove elements and to
// write holes in the expected lists.
const Value nil;

INSTANTIATE_TEST_SUITE_P(Cases, TableLength,
                         ::testing::Values(LengthCase{"empty", [](Table&) {}, 0, 1, {}},
                                           LengthCase{"appended",
                                                      [](Table& t) {
                                                          for (int i = 1; i <= 4; ++i) t.append(i * 10);
                                                      },
                                                      4,
                                                      5,
                                                      {10, 20, 30, 40}},
                                           LengthCase{"middleNilKeepsLength",
                                                      [](Table& t) {
                                                          for (int i = 1; i <= 3; ++i) t.append(i);
                                                          // A hole in the middle leaves the length alone,
                                                          // because position 3 still holds a value.
                                                          t.set(2, nil);
                                                      },
                                                      3,
                                                      2,
                                                      {1, nil, 3}},
                                           LengthCase{"trailingNilShrinksOverGaps",
                                                      [](Table& t) {
                                                          for (int i = 1; i <= 4; ++i) t.append(i);
                                                          t.set(2, nil);
                                                          t.set(3, nil);
                                                          // Removing the last element moves the length down
                                                          // from 4 past the holes at 3 and 2 to 1, the nearest
                                                          // position with a value.
                                                          t.set(4, nil);
                                                      },
                                                      1,
                                                      2,
                                                      {1}},
                                           LengthCase{"fillingTheGapJoinsWhatFollows",
                                                      [](Table& t) {
                                                          t.set(1, "a");
                                                          t.set(3, "c");
                                                          t.set(4, "d");
                                                          // Until this write the list ends at 1, since 3 and 4
                                                          // lie beyond a gap. Filling 2 connects them, and the
                                                          // length jumps to 4.
                                                          t.set(2, "b");
                                                      },
                                                      4,
                                                      5,
                                                      {"a", "b", "c", "d"}},
                                           LengthCase{"elementsBeyondAGapDoNotCount",
                                                      [](Table& t) {
                                                          t.set(2, "b");
                                                          t.set(3, "c");
                                                      },
                                                      0,
                                                      1,
                                                      {}},
                                           LengthCase{"otherKeysDoNotCount",
                                                      [](Table& t) {
                                                          t.set("name", "x");
                                                          t.set(0, "zero");
                                                          t.set(1.5, "half");
                                                          // append() writes to length + 1. The keys set before
                                                          // it are not list positions, so the element lands at
                                                          // 1.
                                                          t.append("first");
                                                      },
                                                      1,
                                                      2,
                                                      {"first"}},
                                           LengthCase{"insertAtFrontAndMiddle",
                                                      [](Table& t) {
                                                          t.append("b");
                                                          t.insert(1, "a");
                                                          // With {a, b} in the table, position 3 is length +
                                                          // 1, so this insert acts as an append. The next one
                                                          // at 3 pushes "d" up to 4.
                                                          t.insert(3, "d");
                                                          t.insert(3, "c");
                                                      },
                                                      4,
                                                      5,
                                                      {"a", "b", "c", "d"}},
                                           LengthCase{"removeShiftsDown",
                                                      [](Table& t) {
                                                          for (const char* s : {"a", "b", "c", "d"}) t.append(s);
                                                          t.remove(2);
                                                          // The first removal leaves {a, c, d}, so position 1
                                                          // now holds "a" and removing it gives {c, d}.
                                                          // Positions refer to the list as it stands after
                                                          // each call.
                                                          t.remove(1);
                                                      },
                                                      2,
                                                      3,
                                                      {"c", "d"}},
                                           LengthCase{"removeLastAndFalseElements",
                                                      [](Table& t) {
                                                          // false is a real element and counts toward the
                                                          // length; only nil makes a hole.
                                                          t.append(false);
                                                          t.append(true);
                                                          t.removeLast();
                                                      },
                                                      1,
                                                      2,
                                                      {false}},
                                           LengthCase{"appendAfterMiddleNil",
                                                      [](Table& t) {
                                                          for (int i = 1; i <= 3; ++i) t.append(i);
                                                          t.set(2, nil);
                                                          // append() goes after the last element, to position
                                                          // 4, and does not fill the hole at 2.
                                                          t.append(4);
                                                      },
                                                      4,
                                                      2,
                                                      {1, nil, 3, 4}}),
                         [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST(TableList, ListConstructorCountsUpToTheLastElement) {
    // The nil keeps its position but stores no entry, so the length is 3 while the size is 2. With
    // nothing but nils there is no last element, and the length is 0.
    auto t = Table::list({1, Value(), 3});
    EXPECT_EQ(t->length(), 3u);
    EXPECT_EQ(t->firstGap(), 2u);
    EXPECT_EQ(t->size(), 2u);
    EXPECT_EQ(Table::list({Value(), Value()})->length(), 0u);
}

TEST(TableList, InsertAndRemoveBounds) {
    auto t = Table::list({"a", "b"});
    // For two elements the valid insert positions are 1 to 3, so 0 and 4 are the nearest bad ones
    // on either side.
    for (std::size_t bad : {std::size_t(0), std::size_t(4)}) {
        try {
            t->insert(bad, "x");
            FAIL() << "no error at " << bad;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), "bad argument #2 to 'insert' (position out of bounds)");
        }
    }
    EXPECT_THROW(t->remove(4), Error);
    EXPECT_TRUE(t->remove(3).isNil());  // #t + 1 is allowed and removes nothing
    EXPECT_EQ(t->remove(1), Value("a"));
    EXPECT_EQ(t->removeLast(), Value("b"));
    // Removing from an empty list answers nil and does not raise, so a loop can drain a list until
    // it gets nil.
    EXPECT_TRUE(t->removeLast().isNil());
    EXPECT_EQ(t->length(), 0u);
    t->insert(1, "only");
    EXPECT_EQ(t->listValues(), (Values{"only"}));
}

TEST(TableList, RemoveAndReinsertMovesKeysInOrder) {
    // Shifting changes values, not keys: keys 1..n stay in place, a new last key goes to the end.
    auto t = Table::list({"a", "b"});
    t->set("name", "x");
    t->insert(1, "z");
    EXPECT_EQ(keysOf(*t), (std::vector<Value>{1, 2, "name", 3}));
}

// ---------------------------------------------------------------------------------------------
// Weak tables

TEST(WeakTable, WeakKeysEntryGoesWithTheLastHolder) {
    auto weak = Table::makeWeak(Table::Weakness::Keys);
    auto key = Table::make();
    Function f = Function::fromVoid([](const Values&) {});
    weak->set(key, "table");
    weak->set(f, "function");
    // A string key has no outside holder whose end could be noticed, so a table with weak keys
    // keeps this entry until it is removed.
    weak->set("text", "strong");
    EXPECT_EQ(weak->size(), 3u);
    EXPECT_EQ(weak->get(key), Value("table"));
    key.reset();
    // Dropping the last handle takes effect at the next query, with no cleanup call: size() must
    // leave out entries whose key has died.
    EXPECT_EQ(weak->size(), 2u);
    f = Function();
    EXPECT_EQ(weak->size(), 1u);
    EXPECT_EQ(weak->entries().size(), 1u);
    EXPECT_EQ(keysOf(*weak), (std::vector<Value>{"text"}));
}

TEST(WeakTable, WeakValuesAreGoneFromLookupsIterationAndLength) {
    auto weak = Table::makeWeak(Table::Weakness::Values);
    auto kept = Table::make();
    weak->append(kept);
    weak->append(Table::make());  // held by nothing else: gone at once
    weak->set("n", 5);
    EXPECT_EQ(weak->length(), 1u);
    EXPECT_TRUE(weak->get(2).isNil());
    // The live entries are position 1 and "n". The dead element at 2 counts neither here nor in
    // the length.
    EXPECT_EQ(weak->size(), 2u);
    EXPECT_EQ(weak->get(1), Value(kept));
    kept.reset();
    EXPECT_EQ(weak->length(), 0u);
    EXPECT_EQ(keysOf(*weak), (std::vector<Value>{"n"}));
    // The first entry's value has died, so next() must pass over it and return "n" instead of a
    // dead entry.
    EXPECT_FALSE(weak->next(Value())->first.isNil());
}

TEST(WeakTable, WeakValuesDoNotKeepObjectsAlive) {
    auto weak = Table::makeWeak(Table::Weakness::Both);
    auto probe = std::make_shared<Probe>();
    std::weak_ptr<Probe> watch = probe;
    weak->set("p", probe);
    // The object is stored both as a value and as a key. One strong reference on either side would
    // keep it alive, and watch would not expire.
    weak->set(probe, true);
    probe.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(weak->empty());
}

TEST(WeakTable, ExpiredEntryNeverMatchesANewObjectAtTheSameAddress) {
    // Both objects live in one buffer, so the second has exactly the first one's address while the
    // table still holds the first one's (expired) weak reference.
    alignas(Probe) static unsigned char buffer[sizeof(Probe)];
    // The memory belongs to the static buffer, so the deleter runs only the destructor; an
    // ordinary delete would be undefined behaviour. The control block is allocated apart, so the
    // table's weak reference can outlive the object without blocking reuse of the address.
    auto makeInBuffer = [] { return std::shared_ptr<Probe>(new (buffer) Probe, [](Probe* p) { p->~Probe(); }); };
    for (auto weakness : {Table::Weakness::Keys, Table::Weakness::Both}) {
        auto weak = Table::makeWeak(weakness);
        auto first = makeInBuffer();
        weak->set(first, "old");
        first.reset();
        auto second = makeInBuffer();
        // The rest of the test means something only if the addresses really match, so this stops
        // the test and does not merely record a failure.
        ASSERT_EQ(static_cast<void*>(second.get()), static_cast<void*>(buffer));
        EXPECT_TRUE(weak->get(second).isNil());
        EXPECT_EQ(weak->size(), 0u);
        weak->set(second, "new");
        EXPECT_EQ(weak->get(second), Value("new"));
        EXPECT_EQ(weak->size(), 1u);
        second.reset();
        EXPECT_TRUE(weak->empty());
    }
}

TEST(WeakTable, DestructorReenteringTheTableIsSafe) {
    // An object whose destructor removes its own entry from a registry that held it: the release
    // happens after the table has finished its own change.
    struct Registrant : Object {
        // Weak, because the table holds the object strongly: a shared_ptr back would form a cycle,
        // and the destructor would not run when the entry goes.
        std::weak_ptr<Table> registry;
        ~Registrant() override {
            // lock() fails once the table itself is gone, and then there is nothing to update.
            if (auto r = registry.lock()) {
                r->set("other", Value());
                r->set("late", 1);
            }
        }
    };
    auto registry = Table::make();
    {
        auto r = std::make_shared<Registrant>();
        r->registry = registry;
        registry->set("r", r);
        registry->set("other", 2);
    }
    // The entry is the last owner, so the destructor runs before this statement ends and calls
    // set() on the same table twice. It removes "other" and adds "late", which leaves "late" as
    // the sole key.
    registry->set("r", Value());
    EXPECT_EQ(keysOf(*registry), (std::vector<Value>{"late"}));
}

// ---------------------------------------------------------------------------------------------
// Copies and deep equality

TEST(TableCopy, DeepcopyCopiesValuesNotKeysAndKeepsSharingAndCycles) {
    auto keyTable = Table::make();
    auto shared = Table::make({{"v", 1}});
    auto source = Table::make({{"a", shared}, {"b", shared}, {keyTable, "byKey"}});
    source->set("self", source);
    source->append("first");
    TablePtr copy = source->deepcopy();
    EXPECT_NE(copy, source);
    EXPECT_TRUE(deepEqual(copy, source));
    TablePtr a = copy->get("a").asTable();
    EXPECT_NE(a, shared);
    // The table reached through both "a" and "b" is copied once, so the copy shares it in the same
    // way. Two separate copies would still pass deepEqual against the source, so identity is
    // checked here.
    EXPECT_EQ(a, copy->get("b").asTable());
    EXPECT_EQ(copy->get("self").asTable(), copy);
    // Looking up with the original keyTable works only because keys are carried over as they are;
    // a copied key would have a new identity.
    EXPECT_EQ(copy->get(keyTable), Value("byKey"));
    a->set("v", 2);
    EXPECT_EQ(shared->get("v"), Value(1));
    EXPECT_EQ(keysOf(*copy), keysOf(*source));
    source->clear();  // break the cycles so that nothing leaks
    copy->clear();
}

TEST(TableCopy, CopiesKeepLengthAndWeakness) {
    auto source = Table::list({1, 2, 3});
    source->set(2, Value());
    // Only positions 1 and 3 hold entries. Writing them one by one into a new table would give
    // length 1, so the copy has to carry the length over.
    EXPECT_EQ(source->deepcopy()->length(), 3u);
    EXPECT_EQ(source->shallowcopy()->length(), 3u);
    auto weak = Table::makeWeak(Table::Weakness::Keys);
    EXPECT_EQ(weak->deepcopy()->weakness(), Table::Weakness::Keys);
    auto inner = Table::make();
    auto outer = Table::make({{"t", inner}});
    // Table values compare by identity, so this shows that the shallow copy shares the inner
    // table.
    EXPECT_EQ(outer->shallowcopy()->get("t"), Value(inner));
}

TEST(DeepEqual, StructuralWithCycles) {
    auto a = Table::make({{"x", 1}, {"y", Table::list({1, 2})}});
    // The same entries in another order, since deep equality ignores insertion order.
    auto b = Table::make({{"y", Table::list({1, 2})}, {"x", 1}});
    EXPECT_TRUE(deepEqual(a, b));
    b->set("z", false);
    EXPECT_FALSE(deepEqual(a, b));
    EXPECT_FALSE(deepEqual(Table::list({1}), Table::list({1, 2})));
    // The extra element is tried on each side, because a comparison that walked only the first
    // table's keys would miss extras in the second.
    EXPECT_FALSE(deepEqual(Table::list({1, 2}), Table::list({1})));
    EXPECT_FALSE(deepEqual(Value(1), Value("1")));
    EXPECT_TRUE(deepEqual(Value(), Value()));
    auto c1 = Table::make();
    c1->set("self", c1);
    auto c2 = Table::make();
    c2->set("self", c2);
    // Each table contains itself, so a comparison that simply followed "self" would not end. Pairs
    // already being compared must be recognised.
    EXPECT_TRUE(deepEqual(c1, c2));
    c2->set("extra", 1);
    EXPECT_FALSE(deepEqual(c1, c2));
    c1->clear();
    c2->clear();
}

// Tables nested far deeper than any stack of calls, one per level, could go: each is copied,
// compared and freed by walking a list, and so is a table holding a long chain as a key.
TEST(DeepTables, CopyCompareAndFreeAtAnyDepth) {
    constexpr int kDepth = 100000;
    // Builds exactly depth tables linked through "next": the root plus one for each i from 1 to
    // depth - 1. The leaf goes into the deepest one, and a nil leaf stores nothing.
    auto makeChain = [](int depth, Value leaf) {
        TablePtr root = Table::make();
        TablePtr at = root;
        for (int i = 1; i < depth; ++i) {
            TablePtr next = Table::make({{"level", i}});
            at->set("next", next);
            at = next;
        }
        at->set("leaf", std::move(leaf));
        return root;
    };
    TablePtr chain = makeChain(kDepth, "end");
    TablePtr copy = chain->deepcopy();
    EXPECT_NE(copy, chain);
    EXPECT_TRUE(deepEqual(copy, chain));
    // The two chains differ only in their deepest table, so the comparison has to go all the way
    // down to answer false.
    EXPECT_FALSE(deepEqual(chain, makeChain(kDepth, "other end")));

    // The deepest level of the copy is its own table, in the copy's own chain.
    TablePtr deepest = copy;
    int levels = 1;
    while (deepest->get("next").isTable()) {
        deepest = deepest->get("next").asTable();
        ++levels;
    }
    EXPECT_EQ(levels, kDepth);
    EXPECT_EQ(deepest->get("leaf"), Value("end"));
    // This handle would otherwise keep the deepest table alive after the copy is released below.
    deepest.reset();

    // A chain that closes on its first table copies as a chain that closes on the copy's first.
    TablePtr ring = makeChain(kDepth, Value());
    TablePtr last = ring;
    while (last->get("next").isTable()) last = last->get("next").asTable();
    // The deepest table now points back to the first, so the whole ring owns itself and reset()
    // alone would not free it.
    last->set("next", ring);
    last.reset();
    TablePtr ringCopy = ring->deepcopy();
    EXPECT_TRUE(deepEqual(ring, ringCopy));
    ring->clear();  // opens the rings, which then free themselves like chains
    ringCopy->clear();

    // A chain held as a key, and a weak table over the chain's levels, go with the rest.
    auto holder = Table::make();
    // The temporary handle ends with this statement, so the key is the only owner of the chain,
    // and releasing holder later frees all its levels.
    holder->set(makeChain(kDepth, 1), "key");
    auto watcher = Table::makeWeak(Table::Weakness::Values);
    watcher->set("first", chain);
    chain.reset();
    copy.reset();
    holder.reset();
    // The weak entry does not own the chain, so an empty watcher shows that chain.reset() really
    // freed the first table.
    EXPECT_TRUE(watcher->empty());
}

TEST(TableRevision, EveryWriteChangesItAndReadsDoNot) {
    TablePtr t = Table::make({{"a", 1}});
    t->append("x");
    // The rows run in order on one table and build on each other: "b" is added before a later row
    // removes it, and "a" is set to 3 twice so that the second write stores an equal value. That
    // write still counts, so a new revision does not prove that the content changed.
    const struct {
        const char* label;
        std::function<void(Table&)> op;
        bool writes;
    } cases[] = {
        {"get", [](Table& t) { (void)t.get("a"); }, false},
        {"length and size", [](Table& t) { (void)(t.length() + t.size()); }, false},
        {"walk", [](Table& t) { t.forEach([](const Value&, const Value&) { return true; }); }, false},
        {"next", [](Table& t) { (void)t.next(Value()); }, false},
        {"copy", [](Table& t) { (void)t.deepcopy(); }, false},
        {"set a new key", [](Table& t) { t.set("b", 2); }, true},
        {"set an existing key", [](Table& t) { t.set("a", 3); }, true},
        {"set the same value again", [](Table& t) { t.set("a", 3); }, true},
        {"remove a key", [](Table& t) { t.set("b", Value()); }, true},
        {"append", [](Table& t) { t.append("y"); }, true},
        {"insert", [](Table& t) { t.insert(1, "z"); }, true},
        {"remove", [](Table& t) { (void)t.remove(1); }, true},
        {"raw set", [](Table& t) { t.rawSet("c", 4); }, true},
        {"clear", [](Table& t) { t.clear(); }, true},
    };
    for (const auto& c : cases) {
        const std::uint64_t before = t->revision();
        c.op(*t);
        // Compares two flags, whether the revision moved and whether it should have, so one line
        // catches both a missed write and a read that counts as one.
        EXPECT_EQ(t->revision() != before, c.writes) << c.label;
    }
}

}  // namespace
}  // namespace qk
