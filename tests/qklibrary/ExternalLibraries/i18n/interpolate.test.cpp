#include "qklibrary/ExternalLibraries/i18n/interpolate.hpp"

#include <gtest/gtest.h>

#include <random>

namespace qk::i18n {
namespace {

TEST(I18nInterpolate, FillsNamedAndPositionalValues) {
    struct Case {
        const char* label;
        const char* pattern;
        TablePtr values;
        const char* expected;
    };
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

// Generated patterns and values from a fixed seed: interpolation answers for every one of them.
TEST(I18nInterpolate, NoPatternOrValueRaises) {
    std::mt19937 random(20261229);
    const std::string alphabet = "%{}<>.sdqxXfgc0-+ #5 a";
    auto text = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int i = 0; i < 2000; ++i) {
        const TablePtr values = Table::make({{"a", text(4)}, {1, text(3)}, {2, static_cast<double>(random() % 100)}});
        const std::string pattern = text(random() % 24);
        EXPECT_NO_THROW(interpolate(pattern, values)) << pattern;
    }
}

}  // namespace
}  // namespace qk::i18n
