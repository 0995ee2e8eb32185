/*
 * Pins down how a named reader turns the fields of an options table into numbers, flags, texts and
 * whole numbers, and how it words a misuse. Most tests walk a table of cases: a table holding one
 * field is built for the row, several reads are put to it, and each answer is compared with that
 * row's column. A special mark in a column (NaN, an empty optional or kRaises) switches the check
 * from a value to the exact error text, which messageOf captures. The fill reads also write into
 * their table, so the tests keep a pointer to it and look at the field afterwards.
 */
#include "platform/OptionReader.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <optional>
#include <limits>
#include <string>
#include <vector>

namespace qk {
namespace {

// Used both as an input and, in the first case table, as a mark in the expected columns. NaN
// compares unequal even to itself, so the tests look for it with std::isnan instead of EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs the call and answers the text of the Error it throws, so one comparison checks both that a
// read raises and how it is worded. A call that throws nothing gives "(no error)", and a missing
// error then shows as a plain text mismatch. An exception that is not an Error passes through to
// the test.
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
        // In the NaN row this is nil and is not compared: that row checks the stored field with
        // std::isnan instead.
        Value leftInTable;  // the field after `fillNumber`
    };
    // Read the text row across: `number` raises, `numberOr` answers the default 7, and
    // `fillNumber` answers 7 but leaves "wide" in the table. Only the absent row ends with a field
    // that was not given, the written 7. Infinity is refused by `number` and passed on by the
    // other two.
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
        // Each read gets a table of its own, because `fillNumber` writes into the one it is given
        // and a shared table would let one read change what another finds.
        const auto fresh = [&] { return Table::make({{"n", c.given}}); };
        const OptionReader strict("f", Value(fresh()));
        // In this column NaN means that the read raises; in the next two it means that NaN itself
        // is answered.
        if (std::isnan(c.number)) {
            EXPECT_EQ(messageOf([&] { strict.number("n", 7); }), "f: `n` must be a number, got " + c.given.toString());
        } else {
            EXPECT_EQ(strict.number("n", 7), c.number);
        }
        const double lenient = OptionReader("f", Value(fresh())).numberOr("n", 7);
        if (std::isnan(c.numberOr)) EXPECT_TRUE(std::isnan(lenient));
        else EXPECT_EQ(lenient, c.numberOr);
        // Kept in a variable because the reader is a temporary: the field is inspected through
        // this pointer after the reader has gone.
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

// Nil options act like a table without fields: the reads answer their defaults, and `fillNumber`
// answers 4 although there is no table to write it into. A number given as options raises in the
// constructor, before any field is read.
TEST(OptionReader, NilReadsAsDefaultsAndAnythingElseButATableRaises) {
    const OptionReader none("newText", Value());
    EXPECT_EQ(none.table(), nullptr);
    EXPECT_EQ(none.number("x", 3), 3);
    EXPECT_EQ(none.fillNumber("x", 4), 4);
    EXPECT_TRUE(none.flag("isModal", true));
    EXPECT_FALSE(none.stringOr("id").has_value());
    EXPECT_EQ(messageOf([] { OptionReader("newText", Value(5)); }), "newText: options table expected, got number");
}

// A present value wins over the default whatever it is: 0 under "on" reads as true against a
// default of false, and false under "off" stays false against a default of true. The reader shares
// the table with `t`, so the flag filled in at the end can be read back through `t`.
TEST(OptionReader, FlagsAndTextsTakeTheirDefaultsOnlyWhenAbsent) {
    const TablePtr t = Table::make({{"on", 0}, {"off", false}, {"id", "list"}, {"n", 1}});
    const OptionReader read("f", Value(t));
    EXPECT_TRUE(read.flag("on", false));
    EXPECT_FALSE(read.flag("off", true));
    EXPECT_TRUE(read.flag("absent", true));
    EXPECT_EQ(read.stringOr("id"), std::optional<std::string>("list"));
    // The number 1 is not turned into the text "1" here; converting numbers is left to `textOr`.
    EXPECT_FALSE(read.stringOr("n").has_value());
    EXPECT_FALSE(read.fillFlag("countdown", false));
    EXPECT_TRUE(t->get("countdown") == Value(false));
}

TEST(OptionReader, AFilledValueIsWrittenItselfOnlyWhenAbsentAndAGivenOneStaysAsItIs) {
    const TablePtr fallback = Table::make({{"x", -1}, {"y", 0}});
    const TablePtr given = Table::make({{"y", 1}});
    const TablePtr t = Table::make({{"orientation", Value(given)}, {"align", false}});
    const OptionReader read("f", Value(t));
    // Comparing the table pointers shows that the very table given comes back, not a copy with
    // equal contents.
    EXPECT_EQ(read.fillValue("orientation", Value(fallback)).asTable(), given);
    EXPECT_TRUE(given->get("x").isNil()) << "a given table is not filled key by key";
    EXPECT_EQ(read.fillValue("align", Value("left")), Value(false)) << "false counts as given";
    EXPECT_EQ(read.fillValue("mode", Value(fallback)).asTable(), fallback);
    EXPECT_EQ(t->get("mode").asTable(), fallback) << "the default itself is written";
    // Without a table there is nowhere to write, yet the default is still answered.
    EXPECT_EQ(OptionReader("f", Value()).fillValue("mode", Value("repeat")), Value("repeat"));
}

TEST(OptionReader, NumbersBecomeIntsRoundedTowardZeroAndClamped) {
    // The fraction is dropped toward zero, so 2.9 gives 2 and -2.9 gives -2. Anything past either
    // end of int becomes that end, and NaN becomes 0. In C++ a cast from a double whose whole part
    // does not fit in int is undefined, so such values have to be settled before any cast.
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
    // 1e12 is a number and is clamped to INT_MAX; "deep" is not one, so its read answers the
    // default 3.
    const OptionReader read("f", Value(Table::make({{"loopCount", 1e12}, {"maxDepth", "deep"}})));
    EXPECT_EQ(read.integerOr("loopCount", 0), INT_MAX);
    EXPECT_EQ(read.integerOr("maxDepth", 3), 3);
    EXPECT_EQ(read.integer("absent", -1), -1);
}

// The three whole-number policies side by side: what each answers for one value, or that it raises
// (in the reader's wording). `asWhole` answers the same, nothing where a read raises.
TEST(OptionReader, WholeNumbersFollowThePolicyTheModuleStates) {
    // INT_MIN itself cannot be the mark, since "the least int" expects it as a real answer.
    constexpr int kRaises = INT_MIN + 1;  // no case answers it
    struct Case {
        const char* label;
        Value given;  // nil: absent
        int limit;
        // The expected answers under Whole::Clamp, Whole::Exact and Whole::Truncate. Each read
        // passes -7 as its default, so -7 in a column means that the default was used.
        int clamp, exact, truncate;
    };
    // Clamp forgives only the range, Truncate only the fraction, Exact neither. With a limit of
    // 1000, 1500 gives 1000 under Clamp and raises under the others. 1000.5 raises even under
    // Truncate, although dropping its fraction would give 1000: the range is judged before the
    // fraction goes. A limit of 1000 also bounds the low side at -1000, while kIntLimit reaches
    // down to INT_MIN.
    const std::vector<Case> cases = {
        {"absent", Value(), kIntLimit, -7, -7, -7},
        {"whole", 3, kIntLimit, 3, 3, 3},
        {"negative whole", -12, kIntLimit, -12, -12, -12},
        {"fraction", 2.5, kIntLimit, kRaises, kRaises, 2},
        {"negative fraction", -2.5, kIntLimit, kRaises, kRaises, -2},
        {"beyond int", 1e12, kIntLimit, INT_MAX, kRaises, kRaises},
        {"below int", -1e12, kIntLimit, INT_MIN, kRaises, kRaises},
        {"the least int", static_cast<double>(INT_MIN), kIntLimit, INT_MIN, INT_MIN, INT_MIN},
        {"just beyond int", 2147483647.5, kIntLimit, kRaises, kRaises, kRaises},
        {"NaN", kNaN, kIntLimit, kRaises, kRaises, kRaises},
        {"infinity", kInf, kIntLimit, kRaises, kRaises, kRaises},
        {"a text", "3", kIntLimit, kRaises, kRaises, kRaises},
        {"false", false, kIntLimit, kRaises, kRaises, kRaises},
        {"within a limit", 1000, 1000, 1000, 1000, 1000},
        {"beyond a limit", 1500, 1000, 1000, kRaises, kRaises},
        {"below a limit", -1500, 1000, -1000, kRaises, kRaises},
        {"a fraction beyond a limit", 1000.5, 1000, kRaises, kRaises, kRaises},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const OptionReader read("f", Value(Table::make({{"n", c.given}})));
        const std::pair<Whole, int> policies[] = {
            {Whole::Clamp, c.clamp}, {Whole::Exact, c.exact}, {Whole::Truncate, c.truncate}};
        for (const auto& entry : policies) {
            const Whole policy = entry.first;
            const int expected = entry.second;
            SCOPED_TRACE(static_cast<int>(policy));
            if (expected == kRaises) {
                // The text is the same whether the type, the range or the fraction was at fault;
                // only the value shown differs.
                EXPECT_EQ(messageOf([&] { read.wholeNumber("n", -7, policy, c.limit); }),
                          "f: `n` must be a whole number, got " + c.given.toString());
                // `asWhole` takes a double, so the rows with a text, false or nil can be put to
                // the reader only.
                if (c.given.isNumber()) {
                    EXPECT_FALSE(asWhole(c.given.asNumber(), policy, c.limit).has_value());
                }
            } else {
                EXPECT_EQ(read.wholeNumber("n", -7, policy, c.limit), expected);
                if (c.given.isNumber()) {
                    EXPECT_EQ(asWhole(c.given.asNumber(), policy, c.limit), expected);
                }
            }
        }
    }
    EXPECT_EQ(OptionReader("f", Value()).wholeNumber("n", 4), 4) << "nil options read every field as absent";
}

// The optional reads: nothing for an absent field; the strict ones raise for a value of another
// kind, the lenient ones answer nothing.
TEST(OptionReader, OptionalReadsAnswerNothingForAnAbsentField) {
    const std::optional<double> none;
    const std::optional<std::string> noText;
    struct Case {
        const char* label;
        Value given;
        std::optional<double> optionalNumber;  // nothing: raises, unless absent
        std::optional<double> numberOr;
        std::optional<std::string> optionalString;  // nothing: raises, unless absent
        // `stringOr` answers only for a string, while `textOr` also words a number: 2.5 becomes
        // "2.5" and 7 becomes "7". For false and for a table both answer nothing.
        std::optional<std::string> stringOr, textOr;
    };
    const std::vector<Case> cases = {
        {"absent", Value(), none, none, noText, noText, noText},
        {"a number", 2.5, 2.5, 2.5, noText, noText, "2.5"},
        {"a whole number", 7, 7.0, 7.0, noText, noText, "7"},
        {"a text", "wide", none, none, "wide", "wide", "wide"},
        {"an empty text", "", none, none, "", "", ""},
        {"false", false, none, none, noText, noText, noText},
        {"a table", Value(Table::make()), none, none, noText, noText, noText},
        {"infinity", kInf, none, kInf, noText, noText, Value(kInf).toString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const OptionReader read("f", Value(Table::make({{"v", c.given}})));
        // An empty column has two meanings: for nil it is the expected answer, for anything else
        // it says that the read raises. The nil check tells them apart.
        if (c.optionalNumber || c.given.isNil()) {
            EXPECT_EQ(read.optionalNumber("v"), c.optionalNumber);
        } else {
            EXPECT_EQ(messageOf([&] { read.optionalNumber("v"); }),
                      "f: `v` must be a number, got " + c.given.toString());
        }
        EXPECT_EQ(read.numberOr("v"), c.numberOr);
        if (c.optionalString || c.given.isNil()) {
            EXPECT_EQ(read.optionalString("v"), c.optionalString);
        } else {
            EXPECT_EQ(messageOf([&] { read.optionalString("v"); }),
                      "f: `v` must be a string, got " + c.given.toString());
        }
        EXPECT_EQ(read.stringOr("v"), c.stringOr);
        EXPECT_EQ(read.textOr("v"), c.textOr);
    }
    // By default `optionalNumber` refuses NaN and Finite::Any lets it through. `numberIn` has it
    // the other way round: called with the value alone it passes NaN on, and it takes
    // Finite::Required to answer nothing.
    const OptionReader read("f", Value(Table::make({{"nan", kNaN}, {"inf", -kInf}})));
    EXPECT_TRUE(std::isnan(read.optionalNumber("nan", Finite::Any).value()))
        << "a module that takes any number takes NaN";
    EXPECT_EQ(read.optionalNumber("inf", Finite::Any), -kInf);
    EXPECT_EQ(messageOf([&] { read.optionalNumber("nan"); }), "f: `nan` must be a number, got nan");
    EXPECT_EQ(numberIn(Value(kNaN), Finite::Required), none);
    EXPECT_TRUE(std::isnan(numberIn(Value(kNaN)).value()));
    // A text that looks like a number is not parsed.
    EXPECT_EQ(numberIn(Value("1")), none);
}

// Joins the parts of a misuse with bars, so that one string comparison checks them all. The text
// "0" under x, read by `optionalNumber`, gives "sheet|x|a number|0|type"; the same value read by
// `requiredNumber` gets "|required" at the end.
std::string describeMisuse(const Misuse& m) {
    // Indexed by the number of the fault, so these names must stay in the order of the enum's
    // values, and a new fault needs a name here.
    const char* faults[] = {"absent", "type", "not finite", "not whole"};
    return std::string(m.where) + "|" + std::string(m.field) + "|" + std::string(m.expected) + "|" + m.got.toString() +
           "|" + faults[static_cast<int>(m.fault)] + (m.required ? "|required" : "");
}

// A module whose texts were fixed before the reader took over its reads words them itself: its
// wording is told where, which field, what was expected, what came and which check failed.
TEST(OptionReader, AModuleWordingIsToldWhatWasMisused) {
    const OptionReader read("sheet", Value(Table::make({{"x", "0"}, {"nan", kNaN}, {"half", 0.5}, {"id", 4}})),
                            &describeMisuse);
    struct Case {
        const char* label;
        // Stored as a function so that the read runs inside messageOf, where its error is caught.
        // The lambdas refer to the reader above, which must outlive the cases.
        std::function<void()> read;
        const char* says;
    };
    // The last three rows pass the value itself, with a name used only for the message. Such a
    // read counts as required, so nil is reported as absent and required instead of giving a
    // default.
    const std::vector<Case> cases = {
        {"required and absent", [&] { read.requiredNumber("width"); }, "sheet|width|a number|nil|absent|required"},
        {"required of another type", [&] { read.requiredNumber("x"); }, "sheet|x|a number|0|type|required"},
        {"optional of another type", [&] { read.optionalNumber("x"); }, "sheet|x|a number|0|type"},
        {"not finite", [&] { read.number("nan", 1); }, "sheet|nan|a number|nan|not finite"},
        {"whole of another type", [&] { read.wholeNumber("x", 1); }, "sheet|x|a whole number|0|type"},
        {"whole and not finite", [&] { read.wholeNumber("nan", 1); }, "sheet|nan|a whole number|nan|not finite"},
        {"a fraction", [&] { read.wholeNumber("half", 1); }, "sheet|half|a whole number|0.5|not whole"},
        {"a string", [&] { read.optionalString("id"); }, "sheet|id|a string|4|type"},
        {"a value in hand", [&] { read.numberOf(Value(true), "frames[2]"); },
         "sheet|frames[2]|a number|true|type|required"},
        {"nil in hand", [&] { read.wholeNumberOf(Value(), "count"); },
         "sheet|count|a whole number|nil|absent|required"},
        {"a fraction in hand", [&] { read.wholeNumberOf(Value(1.5), "count", Whole::Exact); },
         "sheet|count|a whole number|1.5|not whole|required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(messageOf(c.read), c.says);
    }
    // 2.9 passes because Truncate drops its fraction, where 1.5 raised under Exact.
    EXPECT_EQ(read.wholeNumberOf(Value(2.9), "count", Whole::Truncate), 2);
    EXPECT_EQ(read.numberOf(Value(-0.5), "offset"), -0.5);
    EXPECT_EQ(messageOf([] { OptionReader("sheet", Value(3), &describeMisuse); }),
              "sheet: options table expected, got number")
        << "the text for options that are no table stays the reader's";
}

TEST(OptionReader, BadArgumentsAreWordedAsTheSystemWordsThem) {
    // `badArgument` answers the text itself, `badArgumentType` an object whose message is read.
    // The second names the type that came, not the value: Value(true) shows as boolean.
    EXPECT_EQ(badArgument(2, "insert", "position out of bounds"),
              "bad argument #2 to 'insert' (position out of bounds)");
    EXPECT_EQ(badArgumentType(1, "request", "string", Value()).message(),
              "bad argument #1 to 'request' (string expected, got nil)");
    EXPECT_EQ(badArgumentType(3, "gsub", "string/function/table", Value(true)).message(),
              "bad argument #3 to 'gsub' (string/function/table expected, got boolean)");
}

}  // namespace
}  // namespace qk
