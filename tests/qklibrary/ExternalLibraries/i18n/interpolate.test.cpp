/*
 * Tests how a translation's directives are filled from a table of named and positional values.
 * Hand-written cases fix the exact output, including what happens to absent values and malformed
 * directives. Long repeated patterns then exercise the search for a directive's end, and generated
 * ones check only that no exception comes out. Together they hold the rule that text which cannot
 * be filled stays as written.
 */
#include "qklibrary/ExternalLibraries/i18n/interpolate.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>

namespace qk::i18n {
namespace {

TEST(I18nInterpolate, FillsNamedAndPositionalValues) {
    struct Case {
        const char* label;
        const char* pattern;
        TablePtr values;
        const char* expected;
    };
    // The dot after a formatted name is only a separator: "%<x>.f" formats 0.5 as 0.500000,
    // whereas keeping the dot as a precision would print no decimals. A name ends at a ">" that a
    // dot and conversion follow, so "%<a>x>.d" reads the name "a>x". Named and positional values
    // can share one table, with positions as number keys from 1.
    const Case cases[] = {
        {"named", "Hello %{name}!", Table::make({{"name", "Ann"}}), "Hello Ann!"},
        {"blanks around the name", "Hello %{ name }!", Table::make({{"name", "Ann"}}), "Hello Ann!"},
        {"absent name", "Hello %{ name }!", nullptr, "Hello nil!"},
        {"number as text", "%{n} cards", Table::make({{"n", 3}}), "3 cards"},
        {"formatted name", "%<score>.d points", Table::make({{"score", 12}}), "12 points"},
        {"formatted float", "%<x>.f", Table::make({{"x", 0.5}}), "0.500000"},
        {"quoted", "%<who>.q", Table::make({{"who", "a\"b"}}), "\"a\\\"b\""},
        {"formatted absent", "%<score>.s", nullptr, "nil"},
        {"numeric conversion of an absent value", "%<score>.d points", nullptr, "nil points"},
        {"positional", "%s of %s", Table::list({3, 7}), "3 of 7"},
        {"positional with width", "[%5.2f]", Table::list({3.14159}), "[ 3.14]"},
        {"positional %d", "%d left", Table::list({4}), "4 left"},
        {"escaped percent", "50%%", nullptr, "50%"},
        {"escaped braces", "%%{x} and %%<y>.d", Table::make({{"x", 1}, {"y", 2}}), "%{x} and %<y>.d"},
        {"mixed", "%{who} has %d of %d", Table::make({{"who", "Bo"}, {1, 2}, {2, 5}}), "Bo has 2 of 5"},
        {"no directives", "plain text", nullptr, "plain text"},
        {"unclosed brace", "%{name", nullptr, "%{name"},
        {"a \">\" without a conversion inside a name", "%<a>x>.d", Table::make({{"a>x", 9}}), "9"},
    };
    for (const Case& c : cases) EXPECT_EQ(interpolate(c.pattern, c.values), c.expected) << c.label;
}

// Only the translation's own text is read for directives: a filled-in value comes through as it
// stands, and no pattern raises.
TEST(I18nInterpolate, FilledInValuesAreNeverReadAsDirectives) {
    struct Case {
        const char* label;
        const char* pattern;
        TablePtr values;
        const char* expected;
    };
    // A missing positional value leaves its directive in place, unlike a missing named value,
    // which becomes "nil". In "%{name}: %d" the filled-in "%d" must not use up the 7; that belongs
    // to the pattern's own directive.
    const Case cases[] = {
        {"percent in a name", "Well done, %{name}!", Table::make({{"name", "100%"}}), "Well done, 100%!"},
        {"directive in a name", "Hi %{name}", Table::make({{"name", "%s%d%n%x"}}), "Hi %s%d%n%x"},
        {"name then positional", "%{name}: %d", Table::make({{"name", "%d"}, {1, 7}}), "%d: 7"},
        {"named directive in a name", "%{a}", Table::make({{"a", "%<b>.d"}, {"b", 1}}), "%<b>.d"},
        {"braces in a name", "%{a}", Table::make({{"a", "%{b}"}, {"b", "no"}}), "%{b}"},
        {"formatted value with percent", "%<p>.s done", Table::make({{"p", "5%"}}), "5% done"},
        {"missing positional value", "%s of %s", Table::list({3}), "3 of %s"},
        {"unknown conversion", "50% off %y", nullptr, "50% off %y"},
        {"trailing percent", "50%", nullptr, "50%"},
        {"unsuitable value", "%d", Table::list({Table::make()}), "%d"},
        {"width too long", "%123d", Table::list({1}), "%123d"},
    };
    for (const Case& c : cases) EXPECT_EQ(interpolate(c.pattern, c.values), c.expected) << c.label;
}

// Reserves the full length first, so the long patterns are built without repeated reallocation.
std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Long patterns full of "%<" and "%{" that nothing closes, as a damaged or hostile translation may
// hold: each directive that finds no end stays as written, and one that does still takes its value.
TEST(I18nInterpolate, UnfinishedDirectivesInALongPatternComeThroughAsWritten) {
    constexpr std::size_t kTimes = 32 * 1024;  // patterns of 64 KB and more
    const TablePtr values = Table::make({{"b", 1}, {"a", "A"}});
    struct Case {
        std::string label;
        std::string pattern;
        std::string expected;
    };
    // An unfinished opening swallows the next directive into its name. Two copies of "%<b>.d %<"
    // read as the name b, then the absent name "%<b", then a bare "%<", giving "1 nil %<". The
    // first copy alone finds its value, hence one "1" or "A" followed by kTimes - 1 times "nil".
    const Case cases[] = {
        {"bare %<", repeated("%<", kTimes), repeated("%<", kTimes)},
        {"%< and a name", repeated("%<a", kTimes), repeated("%<a", kTimes)},
        {"%< and a name closed by > without a conversion", repeated("%<a>", kTimes), repeated("%<a>", kTimes)},
        {"bare %{", repeated("%{", kTimes), repeated("%{", kTimes)},
        {"%{ and a name", repeated("%{a ", kTimes), repeated("%{a ", kTimes)},
        {"one end for all: the first %< names everything up to it", repeated("%<a", kTimes) + ">.d", "nil"},
        {"an unfinished %< before each directive takes that directive's end", repeated("%<b>.d %<", kTimes),
         "1" + repeated(" nil", kTimes - 1) + " %<"},
        {"an unfinished %{ before each name takes that name's end", repeated("%{a} %{", kTimes),
         "A" + repeated(" nil", kTimes - 1) + " %{"},
        {"escaped %< among them", repeated("%%<a>", kTimes) + "%<b>.d", repeated("%<a>", kTimes) + "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string got = interpolate(c.pattern, values);
        EXPECT_EQ(got.size(), c.expected.size());
        // Compares to a plain bool so that a failure prints the first differing position and not
        // two very long strings. The mismatch call takes both ends, so strings of different length
        // are handled.
        EXPECT_TRUE(got == c.expected)
            << "differs from position "
            << std::distance(got.begin(),
                             std::mismatch(got.begin(), got.end(), c.expected.begin(), c.expected.end()).first);
    }
}

// Generated patterns and values from a fixed seed: interpolation answers for every one of them.
TEST(I18nInterpolate, NoPatternOrValueRaises) {
    // This generator's sequence is fixed by the C++ standard, and the values are reduced with a
    // plain remainder, not a library distribution, so the same patterns come up on every platform.
    std::mt19937 random(20261229);
    // Mostly characters that mean something in a directive, so random text often forms whole or
    // broken ones. The letter a is included because it is the one name that has a value.
    const std::string alphabet = "%{}<>.sdqxXfgc0-+ #5 a";
    auto text = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 2000; ++i) {
        // The entries stand in a braced list, which is evaluated left to right, so the order of
        // the random draws is fixed.
        const TablePtr values = Table::make({{"a", text(4)}, {1, text(3)}, {2, static_cast<double>(random() % 100)}});
        // Lengths run from 0 to 23, so the empty pattern is covered too.
        const std::string pattern = text(random() % 24);
        EXPECT_NO_THROW(interpolate(pattern, values)) << pattern;
    }
}

}  // namespace
}  // namespace qk::i18n
