#include "qklibrary/QKNonStandardTableUtil.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qk {
namespace {

TEST(NonStandardTableUtil, PlainTablesWalkPlainly) {
    auto table = Table::list({"a", "b"});
    table->set("k", "v");
    EXPECT_EQ(QKNonStandardTableUtil::generalLen(table), 2u);
    EXPECT_EQ(QKNonStandardTableUtil::generalNext(table, Value()), values(1, "a"));
    EXPECT_TRUE(QKNonStandardTableUtil::generalNext(table, Value("k")).empty());
    std::vector<Value> keys;
    QKNonStandardTableUtil::forEachPair(table, [&](const Value& k, const Value&) {
        keys.push_back(k);
        return true;
    });
    EXPECT_EQ(keys, (std::vector<Value>{Value(1), Value(2), Value("k")}));
    TablePtr copy = QKNonStandardTableUtil::generalTableCopy(table);
    EXPECT_NE(copy, table);
    EXPECT_TRUE(deepEqual(Value(copy), Value(table)));
}

TEST(NonStandardTableUtil, ATableThatCarriesItsOwnOperationIsWalkedThroughIt) {
    // A table whose `len` and `pairs` are its own: a two-entry stand-in for a bigger table.
    auto table = Table::make();
    table->set("len", Value(Function([](const Values&) { return values(42); })));
    table->set("pairs", Value(Function([](const Values& args) {
                   Function iterator([](const Values& a) -> Values {
                       const double i = arg(a, 1).isNil() ? 1 : arg(a, 1).asNumber() + 1;
                       if (i > 2) return {};
                       return {Value(i), Value(i * 10)};
                   });
                   return values(iterator, arg(args, 0), Value());
               })));
    EXPECT_EQ(QKNonStandardTableUtil::generalLen(table), 42u);
    std::vector<std::pair<Value, Value>> walked;
    QKNonStandardTableUtil::forEachPair(table, [&](const Value& k, const Value& v) {
        walked.emplace_back(k, v);
        return true;
    });
    const std::vector<std::pair<Value, Value>> expected = {{Value(1), Value(10)}, {Value(2), Value(20)}};
    EXPECT_EQ(walked, expected);
    TablePtr copy = QKNonStandardTableUtil::generalTableCopy(table);
    EXPECT_EQ(copy->size(), 2u);
    EXPECT_EQ(copy->get(2), Value(20));
}

TEST(NonStandardTableUtil, AnOwnLengthAnswerIsReadAsACount) {
    // The table's own `len` answers whatever it likes; the length it gives stays a count.
    const struct {
        const char* label;
        Value answer;
        std::size_t length;
    } cases[] = {
        {"negative", Value(-1), 0},
        {"not a number", Value(std::nan("")), 0},
        {"huge", Value(1e300), static_cast<std::size_t>(std::numeric_limits<int>::max())},
        {"a fraction", Value(2.5), 2},
        {"a text", Value("7"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto table = Table::make();
        const Value answer = c.answer;
        table->set("len", Value(Function([answer](const Values&) { return values(answer); })));
        EXPECT_EQ(QKNonStandardTableUtil::generalLen(table), c.length);
    }
}

}  // namespace
}  // namespace qk
