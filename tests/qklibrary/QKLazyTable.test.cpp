/*
 * Tests a table that can hold thunks, functions whose result is worked out at the first read and
 * kept from then on. Entries live behind the table's behaviour and not in the table itself, so
 * length, walks and copies go through its own operations or QKNonStandardTableUtil. Counters
 * inside the thunks show when evaluation happens: reads and walks force a thunk, while asking for
 * the length or the pending count leaves it alone.
 */
#include "qklibrary/QKLazyTable.hpp"

#include <gtest/gtest.h>

#include "qklibrary/QKNonStandardTableUtil.hpp"

namespace qk {
namespace {

TEST(LazyTable, AThunkIsForcedOnceAtItsFirstRead) {
    int calls = 0;
    TablePtr lazy = QKLazyTable::new_();
    lazy->set(1, QKLazyTable::thunk([&] {
                  ++calls;
                  return Value("computed");
              }));
    // The length counts index 1 although its value is not yet known, and asking does not run the
    // thunk.
    EXPECT_EQ(lazy->length(), 1u);
    EXPECT_EQ(QKLazyTable::pendingCount(lazy), 1u);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(lazy->get(1), Value("computed"));
    EXPECT_EQ(lazy->get(1), Value("computed"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(QKLazyTable::pendingCount(lazy), 0u);
    // rawNext bypasses the lazy behaviour, so it finds no entry although index 1 has just been
    // read.
    EXPECT_TRUE(lazy->rawNext(Value()) == std::nullopt) << "the table itself stays empty";

    // A thunk that answers a thunk is forced until a plain value comes out.
    lazy->set("deep", QKLazyTable::thunk([] {
                  return QKLazyTable::thunk([] { return QKLazyTable::thunk([] { return Value(3); }); });
              }));
    // One read unwraps all three levels and hands back the 3.
    EXPECT_EQ(lazy->get("deep"), Value(3));
    // Anything but a function is no thunk.
    EXPECT_EQ(QKLazyTable::thunk(Value(4)), Value(4));
    // A table that merely has a forceEvaluation field is not taken for a thunk.
    EXPECT_FALSE(QKLazyTable::isThunk(Value(Table::make({{"forceEvaluation", 1}}))));
}

TEST(LazyTable, LengthFollowsWritesAboveItAndNothingWrittenAtIt) {
    // The writes are applied in order, and writing nil removes an entry. Removing the last index
    // moves the length down past holes to the next index that holds something: with 1 and 3 set,
    // removing 3 skips the empty 2 and gives 1. Removing an index below the length leaves a hole
    // and the length stays, so 1, 2, 3 without 2 still gives 3.
    struct Case {
        const char* name;
        std::vector<std::pair<int, Value>> writes;
        std::size_t length;
    };
    const Value x("x");
    const Case cases[] = {
        {"a write above the length raises it to the key", {{1, x}, {5, x}}, 5},
        {"nothing at the last index, index 2 empty, lowers it to 1", {{1, x}, {3, x}, {3, Value()}}, 1},
        {"nothing below the length leaves it", {{1, x}, {2, x}, {3, x}, {2, Value()}}, 3},
        {"a pending thunk counts as holding a value",
         {{1, QKLazyTable::thunk([] { return Value(1); })}, {2, x}, {2, Value()}},
         1},
        {"nothing anywhere gives 0", {{1, x}, {1, Value()}}, 0},
    };
    for (const Case& c : cases) {
        TablePtr lazy = QKLazyTable::new_();
        for (const auto& [key, value] : c.writes) lazy->set(key, value);
        EXPECT_EQ(lazy->length(), c.length) << c.name;
    }
}

TEST(LazyTable, WalksForceWhatTheyReach) {
    int forced = 0;
    // The counter is captured by reference so that all thunks share it, but v by value, since the
    // parameter is gone by the time a thunk runs.
    auto counting = [&](int v) {
        return QKLazyTable::thunk([&forced, v] {
            ++forced;
            return Value(v);
        });
    };
    TablePtr lazy = QKLazyTable::new_();
    lazy->set(1, "x");
    // Index 2 is left empty on purpose, so the index walk must end after 1 while the pair walk
    // still finds 3.
    lazy->set(3, "y");
    // The array iteration stops at the first index without a value.
    std::vector<Value> indexed;
    QKNonStandardTableUtil::forEachIndex(lazy, [&](const Value& i, const Value&) {
        indexed.push_back(i);
        return true;
    });
    EXPECT_EQ(indexed, (std::vector<Value>{Value(1)}));

    // pairs: the evaluated entries, then the pending ones as read, each key once.
    lazy->set("p", counting(10));
    lazy->set("q", counting(20));
    std::vector<std::pair<Value, Value>> pairs;
    QKNonStandardTableUtil::forEachPair(lazy, [&](const Value& k, const Value& v) {
        pairs.emplace_back(k, v);
        return true;
    });
    // The two plain entries come first, then p and q with their computed values. The marker
    // functions next, pairs, ipairs and len are not listed.
    const std::vector<std::pair<Value, Value>> expected = {
        {Value(1), Value("x")}, {Value(3), Value("y")}, {Value("p"), Value(10)}, {Value("q"), Value(20)}};
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(forced, 2);

    // next: evaluated keys, then pending ones, forcing each and going on after it.
    TablePtr other = QKLazyTable::new_();
    other->set("a", 1);
    other->set("b", counting(2));
    other->set("c", counting(3));
    std::vector<std::pair<Value, Value>> walked;
    // A nil key asks for the first entry; afterwards each returned key asks for the one that
    // follows.
    Value key;
    // Reading b turns it from a pending entry into an evaluated one in mid-walk. The walk must
    // still go on to c, without repeating or skipping a key.
    while (auto entry = other->next(key)) {
        walked.push_back(*entry);
        key = entry->first;
    }
    const std::vector<std::pair<Value, Value>> walkedExpected = {
        {Value("a"), Value(1)}, {Value("b"), Value(2)}, {Value("c"), Value(3)}};
    EXPECT_EQ(walked, walkedExpected);
    // The counter runs on from the pair walk: 2 from there plus b and c.
    EXPECT_EQ(forced, 4);
    EXPECT_EQ(QKLazyTable::pendingCount(other), 0u);
    // A copy is plain and forced.
    TablePtr copy = QKNonStandardTableUtil::generalTableCopy(other);
    EXPECT_FALSE(copy->behaviour());
    EXPECT_EQ(copy->get("c"), Value(3));
}

TEST(LazyTable, PairsWalksASnapshotTakenAtItsStart) {
    TablePtr lazy = QKLazyTable::new_();
    lazy->set("a", 1);
    lazy->set("b", QKLazyTable::thunk([] { return Value(2); }));
    std::vector<Value> keys;
    QKNonStandardTableUtil::forEachPair(lazy, [&](const Value& k, const Value&) {
        keys.push_back(k);
        // Adds one plain and one pending entry at the first step, so both kinds are tested against
        // the walk in progress.
        if (k == Value("a")) {
            lazy->set("added", 3);
            lazy->set("addedLater", QKLazyTable::thunk([] { return Value(4); }));
        }
        return true;
    });
    EXPECT_EQ(keys, (std::vector<Value>{Value("a"), Value("b")})) << "entries added during the walk are not visited";
    EXPECT_EQ(lazy->get("added"), Value(3));
    // The walk forced b, so the one thunk left is addedLater, which was neither visited nor read.
    EXPECT_EQ(QKLazyTable::pendingCount(lazy), 1u);
}

TEST(LazyTable, CarriesTheIterationOperations) {
    TablePtr lazy = QKLazyTable::new_();
    // These functions are found on a new table before a single write, so they come from its
    // behaviour and not from entries.
    for (const char* name : {"next", "pairs", "ipairs", "len"}) EXPECT_TRUE(lazy->get(name).isFunction()) << name;
    lazy->set(1, "a");
    lazy->set(2, "b");
    EXPECT_EQ(QKNonStandardTableUtil::generalLen(lazy), 2u);
    // The answer is a list of key and value, and the nil key again means the start.
    Values nextEntry = QKNonStandardTableUtil::generalNext(lazy, Value());
    EXPECT_EQ(nextEntry, values(1, "a"));
}

}  // namespace
}  // namespace qk
