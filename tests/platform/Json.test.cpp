/*
 * Checks the JSON writer and reader against each other and against exact texts. One table type
 * stands for both arrays and objects: keys running from 1 without a gap become an array, other
 * non-empty tables an object, and an empty one "[]". Two parameterised suites cover the round trip
 * and the values that encode refuses; the single tests around them cover reading, error positions,
 * prefixes, writing and keys. The common rule is that what is written must read back equal, so a
 * value that would come back changed raises an error.
 */
#include "platform/Json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace qk {
namespace {

struct RoundTrip {
    const char* name;
    std::function<Value()> make;
    std::string json;  // the compact text expected from encode
};

// GoogleTest finds this by argument lookup and prints the case's name; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class JsonRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(JsonRoundTrip, EncodesAsExpectedAndReadsBackEqual) {
    const RoundTrip& c = GetParam();
    Value original = c.make();
    std::string text = json::encode(original);
    EXPECT_EQ(text, c.json);
    std::string error;
    std::optional<Value> back = json::decode(text, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_TRUE(deepEqual(*back, original)) << text << " read back as " << json::encode(*back);
    // The pretty form reads back the same.
    std::optional<Value> pretty = json::decode(json::encode(original, true));
    ASSERT_TRUE(pretty.has_value());
    EXPECT_TRUE(deepEqual(*pretty, original));
    // And so does the path through nlohmann documents.
    EXPECT_TRUE(deepEqual(json::fromJson(json::toJson(original)), original));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRoundTrip,
    ::testing::Values(
        RoundTrip{"scalars",
                  [] {
                      return Value(Table::list({true, false, 3, -2.5, "s"}));
                  },
                  R"([true,false,3,-2.5,"s"])"},
        RoundTrip{"emptyTable", [] { return Value(Table::make()); }, "[]"},
        RoundTrip{"emptyTablesNested",
                  [] {
                      // An empty table does not tell whether it was meant as a list or an object,
                      // so it is written as an array, nested or not.
                      return Value(Table::make({{"a", Table::make()}, {"b", Table::list({Table::make()})}}));
                  },
                  R"({"a":[],"b":[[]]})"},
        RoundTrip{"nestedKeepsOrder",
                  [] {
                      return Value(Table::make(
                          {{"z", 1}, {"a", Table::make({{"list", Table::list({1, 2, 3})}, {"name", "x"}})}}));
                  },
                  R"({"z":1,"a":{"list":[1,2,3],"name":"x"}})"},
        RoundTrip{"wholeNumberKeys",
                  [] {
                      // Not a list, so the whole-number keys turn into quoted names; reading turns
                      // them back into numbers, while "name" stays a string.
                      return Value(Table::make({{2, "two"}, {-3, "minus three"}, {0, "zero"}, {"name", "n"}}));
                  },
                  R"({"2":"two","-3":"minus three","0":"zero","name":"n"})"},
        RoundTrip{"sparseList",
                  [] {
                      // Key 2 is absent, so this becomes an object with "1" and "3" and not an
                      // array with a null.
                      return Value(Table::make({{1, "a"}, {3, "c"}}));
                  },
                  R"({"1":"a","3":"c"})"},
        RoundTrip{"listNotStartingAtOne",
                  [] {
                      return Value(Table::make({{2, "b"}, {3, "c"}}));
                  },
                  R"({"2":"b","3":"c"})"},
        RoundTrip{"listInAnyOrder",
                  [] {
                      // Insertion order does not matter for a list: keys 2 and 1 fill the range
                      // from 1 to 2 and come out by index.
                      return Value(Table::make({{2, "b"}, {1, "a"}}));
                  },
                  R"(["a","b"])"},
        RoundTrip{"unicode",
                  [] {
                      // Text outside ASCII is written as plain UTF-8; the quote, the backslash and
                      // the newline are escaped.
                      return Value(
                          Table::list({"héllo wörld", "日本語", "emoji \xF0\x9F\x83\x8F", "quote \" and \\ and \n"}));
                  },
                  "[\"héllo wörld\",\"日本語\",\"emoji \xF0\x9F\x83\x8F\",\"quote \\\" and \\\\ and \\n\"]"},
        RoundTrip{"bigIntegers",
                  [] {
                      // The first two are 2^53 and its negative, up to which a double holds each
                      // integer exactly; they are written in full, the larger ones with an
                      // exponent.
                      return Value(Table::list({9007199254740992.0, -9007199254740992.0, 1e20, 1e300}));
                  },
                  "[9007199254740992,-9007199254740992,1e+20,1e+300]"},
        RoundTrip{"fractions",
                  [] {
                      // Numbers are written with just enough digits to read back as the same
                      // double: 16 for a third, one for 5e-324, the smallest positive double.
                      return Value(Table::list({0.1, 1.0 / 3, 5e-324, -1.5e-10}));
                  },
                  "[0.1,0.3333333333333333,5e-324,-1.5e-10]"},
        RoundTrip{"hugeWholeKey",
                  [] {
                      // As a value 1e20 is written with an exponent, but as a key in full digits,
                      // since a name with an exponent, such as "1e3", reads back as a string key.
                      return Value(Table::make({{1e20, "big"}}));
                  },
                  R"({"100000000000000000000":"big"})"},
        RoundTrip{"topLevelScalar", [] { return Value("just text"); }, R"("just text")"},
        RoundTrip{"falseIsKept",
                  [] {
                      return Value(Table::make({{"off", false}}));
                  },
                  R"({"off":false})"}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(JsonNumbers, NegativeZeroKeepsItsSignAndWholeNumbersHaveNoFraction) {
    std::string text = json::encode(Value(-0.0));
    std::optional<Value> back = json::decode(text);
    ASSERT_TRUE(back && back->isNumber());
    // For doubles -0.0 == 0.0 holds, so a comparison would miss a lost sign; signbit sees it.
    EXPECT_TRUE(std::signbit(back->asNumber()));
    EXPECT_EQ(json::encode(Value(3.0)), "3");
    EXPECT_EQ(json::encode(Value(-7)), "-7");
}

TEST(JsonRead, NullsAreGapsInArraysAndAbsentInObjects) {
    // The nulls at 2 and 4 leave no entry. That gives size 2 for the keys 1 and 3, length 3 for
    // the highest index and a first gap at 2; the trailing null leaves no trace.
    std::optional<Value> v = json::decode(R"({"list":[1,null,3,null],"gone":null,"kept":0})");
    ASSERT_TRUE(v.has_value());
    TablePtr t = v->asTable();
    EXPECT_EQ(t->size(), 2u);
    EXPECT_FALSE(t->has("gone"));
    TablePtr list = t->get("list").asTable();
    EXPECT_EQ(list->size(), 2u);
    EXPECT_TRUE(list->get(2).isNil());
    EXPECT_EQ(list->get(3), Value(3));
    EXPECT_EQ(list->length(), 3u);
    EXPECT_EQ(list->firstGap(), 2u);
}

TEST(JsonRead, EmptyObjectIsAnEmptyTableAndNamesBecomeNumberKeysOnlyWhenCanonical) {
    // A name becomes a number key only if writing that number gives the same name again. "02",
    // "+4" and "1.0" would come back in another form, and "9007199254740993" is 2^53 + 1, which a
    // double cannot hold.
    std::optional<Value> v = json::decode(
        R"({"e":{},"2":"a","-3":"b","0":"c","02":"d","+4":"e","-0":"f","1.0":"g","9007199254740993":"h","1e3":"i"})");
    ASSERT_TRUE(v.has_value());
    TablePtr t = v->asTable();
    EXPECT_TRUE(t->get("e").isTable());
    EXPECT_TRUE(t->get("e").asTable()->empty());
    EXPECT_EQ(t->get(2), Value("a"));
    EXPECT_EQ(t->get(-3), Value("b"));
    EXPECT_EQ(t->get(0), Value("c"));
    for (const char* name : {"02", "+4", "-0", "1.0", "9007199254740993", "1e3"})
        EXPECT_TRUE(t->has(name)) << name << " should stay a string key";
    EXPECT_FALSE(t->has("2"));
}

TEST(JsonRead, DuplicateMembersLastWins) {
    // The later null counts as the last value of "b", so it removes the 1 set before it.
    std::optional<Value> v = json::decode(R"({"a":1,"a":2,"b":1,"b":null})");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->asTable()->get("a"), Value(2));
    EXPECT_FALSE(v->asTable()->has("b"));
}

TEST(JsonRead, TopLevelNullIsANilValue) {
    // A decoded null is an optional that holds nil; an empty optional means failure. Callers have
    // to keep the two apart.
    std::optional<Value> v = json::decode(" null ");
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->isNil());
}

TEST(JsonRead, MalformedTextGivesAnErrorNotACrash) {
    // So many open brackets would exhaust the stack of a reader that recurses without a limit; the
    // error must speak of nesting instead.
    const std::string deep(100000, '[');
    const char* cases[] = {
        "",
        "   ",
        "{",
        "[1,2",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "[1,]",
        "nul",
        "01",
        "1e400",
        "\"unterminated",
        "\"bad \\x escape\"",
        "\"\xff\xfe not utf-8\"",
        "{} trailing",
        "[1] [2]",
        "{1:2}",
        "\"\\ud800\"",
    };
    for (const char* text : cases) {
        std::string error;
        EXPECT_FALSE(json::decode(text, &error).has_value()) << text;
        EXPECT_EQ(error.rfind("malformed JSON", 0), 0u) << text << ": " << error;
    }
    std::string error;
    EXPECT_FALSE(json::decode(deep, &error).has_value());
    EXPECT_NE(error.find("nesting"), std::string::npos) << error;
    EXPECT_FALSE(json::decode("[1,2").has_value());  // no error out-parameter
}

TEST(JsonRead, ErrorNamesThePosition) {
    std::string error;
    // On the second line the spaces, the name, the colon and the 1 take columns 1 to 8, the first
    // comma column 9 and the surplus one column 10.
    EXPECT_FALSE(json::decode("{\n  \"a\": 1,,\n}", &error).has_value());
    EXPECT_NE(error.find("line 2, column 10"), std::string::npos) << error;
    EXPECT_FALSE(json::decode("[1e400]", &error).has_value());
    EXPECT_NE(error.find("1e400"), std::string::npos) << error;
}

TEST(JsonRead, NestingUpToTheLimitIsAccepted) {
    std::string text = std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']');
    EXPECT_TRUE(json::decode(text).has_value());
    std::string over = "[" + text + "]";
    EXPECT_FALSE(json::decode(over).has_value());
}

TEST(JsonRead, APrefixIsTheValueAtTheStartAndTheOffsetAfterIt) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string value;  // the value written back, "" for a refusal
        std::size_t end;
    };
    // The length is given because the bytes begin with a zero, at which a plain C string would
    // end. They also hold a complete object, which the reader must not take for part of the first
    // value.
    const std::string binary("\0\xff{\"x\":1}\x01", 10);
    const Case cases[] = {
        {"a header and binary data", R"({"order":["a"],"sizes":{"a":3}})" + binary,
         R"({"order":["a"],"sizes":{"a":3}})", 31},
        {"brackets and quotes inside strings", R"({"a":"}]\"{"}xyz)", R"({"a":"}]\"{"})", 13},
        {"leading white space counts", " \n[1,[2]]]", "[1,[2]]", 9},
        {"a whole document", "[]", "[]", 2},
        {"a scalar", "12 34", "12", 2},
        {"a string", R"("a\\"b)", R"("a\\")", 5},
        {"nothing after the value", "true", "true", 4},
        {"cut short in a string", R"({"a":"bc)", "", 0},
        {"cut short in an object", R"({"a":[1,2])", "", 0},
        {"no value", "  ", "", 0},
        {"empty", "", "", 0},
        {"not JSON", "{a}", "", 0},
        {"brackets that do not match", "{]", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        const auto prefix = json::decodePrefix(c.bytes, &error);
        if (c.value.empty()) {
            EXPECT_FALSE(prefix.has_value());
            EXPECT_EQ(error.rfind("malformed JSON", 0), 0u) << error;
            continue;
        }
        ASSERT_TRUE(prefix.has_value()) << error;
        EXPECT_EQ(json::encode(prefix->value), c.value);
        // The end counts bytes from the start of the input, leading white space included: two
        // bytes of white space and the seven of [1,[2]] make 9, and the surplus bracket stays
        // unread.
        EXPECT_EQ(prefix->end, c.end);
    }
    const std::string deep = std::string(json::kMaxDepth + 1, '[') + std::string(json::kMaxDepth + 1, ']') + "tail";
    EXPECT_FALSE(json::decodePrefix(deep).has_value()) << "nesting is bounded as in a whole document";
}

struct Refusal {
    const char* name;
    std::function<Value()> make;
    std::string message;  // a part of the error text
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class JsonRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(JsonRefusal, EncodeRaisesAndTryEncodeReports) {
    const Refusal& c = GetParam();
    Value v = c.make();
    try {
        json::encode(v);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
    }
    // A failed tryEncode must not leave half-written text in out, which this marker would show.
    std::string out = "untouched";
    std::string error;
    EXPECT_FALSE(json::tryEncode(v, out, &error));
    EXPECT_EQ(out, "untouched");
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_THROW(json::toJson(v), Error);
    if (v.isTable() && v["inner"].isTable()) v["inner"].asTable()->clear();  // break the cycle
}

// The outer table holds inner and inner holds the outer one, so neither would be freed by itself;
// the test clears inner when it is done. The error names the path to the repeat, inner.up.
TablePtr selfContaining() {
    auto t = Table::make({{"a", 1}});
    auto inner = Table::make();
    inner->set("up", t);
    t->set("inner", inner);
    return t;
}

TablePtr tooDeep() {
    auto root = Table::make();
    auto t = root;
    for (int i = 0; i < json::kMaxDepth + 1; ++i) {
        auto next = Table::make();
        t->set("n", next);
        t = next;
    }
    return root;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonRefusal,
    ::testing::Values(
        Refusal{"function",
                [] {
                    return Value(Table::make({{"cb", Function::fromVoid([](const Values&) {})}}));
                },
                "JSON cannot hold a function (at cb)"},
        Refusal{"object",
                [] {
                    // List positions in the error path count from one, so the second element is
                    // [2]; named keys are joined with dots, as in x.y.
                    return Value(Table::list({1, std::make_shared<Object>()}));
                },
                "an object (object) (at [2])"},
        Refusal{"infinity",
                [] {
                    return Value(Table::make({{"x", Table::make({{"y", std::numeric_limits<double>::infinity()}})}}));
                },
                "the number inf (at x.y)"},
        Refusal{"nan", [] { return Value(std::nan("")); }, "the number nan"},
        Refusal{"cycle", [] { return Value(selfContaining()); }, "a table that contains itself (at inner.up)"},
        Refusal{"booleanKey",
                [] {
                    return Value(Table::make({{true, 1}}));
                },
                "a boolean key"},
        Refusal{"fractionKey",
                [] {
                    return Value(Table::make({{1.5, 1}}));
                },
                "the non-integer number key 1.5"},
        Refusal{"tableKey",
                [] {
                    return Value(Table::make({{Table::make(), 1}}));
                },
                "a table key"},
        Refusal{"numberAndStringKey",
                [] {
                    // Both keys would be written as "2", and on reading the last would win and the
                    // other be lost.
                    return Value(Table::make({{2, "n"}, {"2", "s"}}));
                },
                "both the number key 2 and the string key \"2\""},
        Refusal{"numericStringKey",
                [] {
                    return Value(Table::make({{"10", "s"}}));
                },
                "would read back as the number key 10"},
        Refusal{"invalidUtf8", [] { return Value(Table::list({"\xff"})); }, "not valid UTF-8 (at [1])"},
        Refusal{"tooDeep", [] { return Value(tooDeep()); }, "nesting deeper than"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(JsonWrite, SharedSubTablesAreWrittenTwice) {
    auto shared = Table::list({1});
    // A table met twice side by side is no cycle; the check must refuse only a table found inside
    // itself.
    Value v(Table::make({{"a", shared}, {"b", shared}}));
    EXPECT_EQ(json::encode(v), R"({"a":[1],"b":[1]})");
}

// 200,000 members: written member by member with a search of those already written, this took
// about a minute; written in one pass it takes a fraction of a second (bench_value measures it).
TEST(JsonWrite, AWideObjectKeepsItsOrderAndReadsBackEqual) {
    constexpr int kMembers = 200000;
    auto wide = Table::make();
    // Counting down makes the insertion order differ from a sorted one; even members hold their
    // number, odd ones true.
    for (int i = kMembers; i > 0; --i) wide->set("k" + std::to_string(i), i % 2 == 0 ? Value(i) : Value(true));
    wide->set(7, "a number key among them");
    const std::string text = json::encode(Value(wide));
    EXPECT_EQ(text.substr(0, 32), R"({"k200000":200000,"k199999":true)");
    EXPECT_NE(text.find(R"("k1":true,"7":"a number key among them"})"), std::string::npos);
    const auto back = json::decode(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(deepEqual(*back, Value(wide)));
    // Calling next with nil gives the first entry, so reading has kept the order as well.
    EXPECT_EQ(back->asTable()->next(Value())->first, Value("k200000"));
}

TEST(JsonWrite, PrettyIsIndented) {
    EXPECT_EQ(json::encode(Value(Table::make({{"a", Table::list({1})}})), true), "{\n  \"a\": [\n    1\n  ]\n}");
}

TEST(JsonConvert, FromNlohmannDocuments) {
    nlohmann::json j = nlohmann::json::parse(R"({"b":[1,{"3":true}],"a":null})");
    Value v = json::fromJson(j);
    // Index 2 is the second element, and "3" has become the number key 3.
    EXPECT_EQ(v["b"][2][3], Value(true));
    EXPECT_FALSE(v.asTable()->has("a"));
    // By default nlohmann::json sorts member names; the ordered form keeps z before a.
    EXPECT_EQ(json::toOrderedJson(Value(Table::make({{"z", 1}, {"a", 2}}))).dump(), R"({"z":1,"a":2})");
}

TEST(JsonKeys, KeyTextAndNumberKeyAgree) {
    for (double d : {0.0, 7.0, -3.0, 9007199254740992.0, 1e20, -1e300}) {
        std::string text = json::keyText(d);
        std::optional<double> back = json::numberKey(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, d) << text;
    }
    // The sign of zero is dropped in a key, which is why the name "-0" stays a string key on
    // reading.
    EXPECT_EQ(json::keyText(-0.0), "0");
    EXPECT_FALSE(json::numberKey("").has_value());
    EXPECT_FALSE(json::numberKey("-").has_value());
    EXPECT_FALSE(json::numberKey("1a").has_value());
}

}  // namespace
}  // namespace qk
