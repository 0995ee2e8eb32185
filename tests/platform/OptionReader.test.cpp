#include "platform/OptionReader.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qk {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return "(no error)";
}

TEST(OptionReader, EachPolicyReadsAFieldAsItsModuleStates) {
    struct Case {
        const char* label;
        Value given;    // the field's value; nil: absent
        double number;  // `number`, or NaN where it raises
        double numberOr;
        double fillNumber;
        Value leftInTable;  // the field after `fillNumber`
    };
    const std::vector<Case> cases = {
        {"absent", Value(), 7, 7, 7, 7},
        {"a number", 2.5, 2.5, 2.5, 2.5, 2.5},
        {"zero", 0, 0, 0, 0, 0},
        {"a text", "wide", kNaN, 7, 7, "wide"},
        {"false", false, kNaN, 7, 7, false},
        {"NaN", kNaN, kNaN, kNaN, kNaN, Value()},
        {"infinity", kInf, kNaN, kInf, kInf, kInf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto fresh = [&] { return Table::make({{"n", c.given}}); };
        const OptionReader strict("f", Value(fresh()));
        if (std::isnan(c.number)) {
            EXPECT_EQ(messageOf([&] { strict.number("n", 7); }), "f: `n` must be a number, got " + c.given.toString());
        } else {
            EXPECT_EQ(strict.number("n", 7), c.number);
        }
        const double lenient = OptionReader("f", Value(fresh())).numberOr("n", 7);
        if (std::isnan(c.numberOr)) EXPECT_TRUE(std::isnan(lenient));
        else EXPECT_EQ(lenient, c.numberOr);
        const TablePtr table = fresh();
        const double filled = OptionReader("f", Value(table)).fillNumber("n", 7);
        if (std::isnan(c.fillNumber)) {
            EXPECT_TRUE(std::isnan(filled));
            EXPECT_TRUE(std::isnan(table->get("n").asNumber()));
        } else {
            EXPECT_EQ(filled, c.fillNumber);
            EXPECT_TRUE(table->get("n") == c.leftInTable);
        }
    }
}

TEST(OptionReader, NilReadsAsDefaultsAndAnythingElseButATableRaises) {
    const OptionReader none("newText", Value());
    EXPECT_EQ(none.table(), nullptr);
    EXPECT_EQ(none.number("x", 3), 3);
    EXPECT_EQ(none.fillNumber("x", 4), 4);
    EXPECT_TRUE(none.flag("isModal", true));
    EXPECT_FALSE(none.stringOr("id").has_value());
    EXPECT_EQ(messageOf([] { OptionReader("newText", Value(5)); }), "newText: options table expected, got number");
}

TEST(OptionReader, FlagsAndTextsTakeTheirDefaultsOnlyWhenAbsent) {
    const TablePtr t = Table::make({{"on", 0}, {"off", false}, {"id", "list"}, {"n", 1}});
    const OptionReader read("f", Value(t));
    EXPECT_TRUE(read.flag("on", false));
    EXPECT_FALSE(read.flag("off", true));
    EXPECT_TRUE(read.flag("absent", true));
    EXPECT_EQ(read.stringOr("id"), std::optional<std::string>("list"));
    EXPECT_FALSE(read.stringOr("n").has_value());
    EXPECT_FALSE(read.fillFlag("countdown", false));
    EXPECT_TRUE(t->get("countdown") == Value(false));
}

TEST(OptionReader, AFilledValueIsWrittenItselfOnlyWhenAbsentAndAGivenOneStaysAsItIs) {
    const TablePtr fallback = Table::make({{"x", -1}, {"y", 0}});
    const TablePtr given = Table::make({{"y", 1}});
    const TablePtr t = Table::make({{"orientation", Value(given)}, {"align", false}});
    const OptionReader read("f", Value(t));
    EXPECT_EQ(read.fillValue("orientation", Value(fallback)).asTable(), given);
    EXPECT_TRUE(given->get("x").isNil()) << "a given table is not filled key by key";
    EXPECT_EQ(read.fillValue("align", Value("left")), Value(false)) << "false counts as given";
    EXPECT_EQ(read.fillValue("mode", Value(fallback)).asTable(), fallback);
    EXPECT_EQ(t->get("mode").asTable(), fallback) << "the default itself is written";
    EXPECT_EQ(OptionReader("f", Value()).fillValue("mode", Value("repeat")), Value("repeat"));
}

TEST(OptionReader, NumbersBecomeIntsRoundedTowardZeroAndClamped) {
    const std::vector<std::pair<double, int>> cases = {
        {2.9, 2},
        {-2.9, -2},
        {0, 0},
        {kNaN, 0},
        {kInf, INT_MAX},
        {-kInf, INT_MIN},
        {1e300, INT_MAX},
        {-1e300, INT_MIN},
        {2147483647.5, INT_MAX},
        {-2147483648.0, INT_MIN},
    };
    for (const auto& [number, expected] : cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(clampToInt(number), expected);
    }
    const OptionReader read("f", Value(Table::make({{"loopCount", 1e12}, {"maxDepth", "deep"}})));
    EXPECT_EQ(read.integerOr("loopCount", 0), INT_MAX);
    EXPECT_EQ(read.integerOr("maxDepth", 3), 3);
    EXPECT_EQ(read.integer("absent", -1), -1);
}

TEST(OptionReader, BadArgumentsAreWordedAsTheSystemWordsThem) {
    EXPECT_EQ(badArgument(2, "insert", "position out of bounds"),
              "bad argument #2 to 'insert' (position out of bounds)");
    EXPECT_EQ(badArgumentType(1, "request", "string", Value()).message(),
              "bad argument #1 to 'request' (string expected, got nil)");
    EXPECT_EQ(badArgumentType(3, "gsub", "string/function/table", Value(true)).message(),
              "bad argument #3 to 'gsub' (string/function/table expected, got boolean)");
}

}  // namespace
}  // namespace qk
