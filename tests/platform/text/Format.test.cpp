#include "platform/text/Format.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qk {
namespace {

struct FormatCase {
    const char* format;
    Values args;
    std::string expected;
};

TEST(Format, FormatsTheSystemsConversions) {
    const std::vector<FormatCase> cases = {
        {"%s has %d cards", {"Ann", 52}, "Ann has 52 cards"},
        {"T: %.02f MiB", {3.14159}, "T: 3.14 MiB"},
        {"%5.1f|", {2.25}, "  2.2|"},
        {"%x %X %#x %o", {255, 255, 255, 8}, "ff FF 0xff 10"},
        {"%d%%", {50}, "50%"},
        {"%%s", {}, "%s"},
        {"%5d|%-5d|%05d|%+d|% d", {42, 42, 42, 42, 42}, "   42|42   |00042|+42| 42"},
        {"%i", {-7}, "-7"},
        {"%c%c", {72, 105}, "Hi"},
        {"%e", {12345.678}, "1.234568e+04"},
        {"%g %g", {0.0001, 1e20}, "0.0001 1e+20"},
        {"%.3s|%-6s|%6s", {"abcdef", "ab", "ab"}, "abc|ab    |    ab"},
        // %s writes any value as the system's tostring does
        {"%s %s %s %s", {Value(), true, 3, 0.5}, "nil true 3 0.5"},
        // a fraction is cut off toward zero for whole-number conversions
        {"%d %d", {2.9, -2.9}, "2 -2"},
        // negative numbers in unsigned conversions: their 64-bit two's complement
        {"%x", {-1}, "ffffffffffffffff"},
        // numeric strings are numbers
        {"%d + %.1f", {"12", " 0x10 "}, "12 + 16.0"},
        // extra arguments are ignored
        {"%s", {"a", "b"}, "a"},
        {"%q", {"say \"hi\"\n\\"}, "\"say \\\"hi\\\"\\\n\\\\\""},
        {"%q %q %q", {7, Value(), false}, "7 nil false"},
        {"no conversions", {}, "no conversions"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatString(c.format, c.args), c.expected) << c.format;
    }
    EXPECT_EQ(formatString(std::string_view("a\0%s", 4), {"b"}), std::string("a\0b", 3));
    EXPECT_EQ(formatArgs("%s:%d: ", "tag", 3), "tag:3: ");
}

TEST(Format, BadFormatsAndArgumentsRaiseClearErrors) {
    const std::vector<std::pair<FormatCase, std::string>> cases = {
        {{"%d", {}, ""}, "bad argument #2 to 'format' (no value)"},
        {{"%s %s", {"a"}, ""}, "bad argument #3 to 'format' (no value)"},
        {{"%d", {"ten"}, ""}, "bad argument #2 to 'format' (number expected, got string)"},
        {{"%f", {Table::make()}, ""}, "bad argument #2 to 'format' (number expected, got table)"},
        {{"%d", {Value()}, ""}, "bad argument #2 to 'format' (number expected, got nil)"},
        {{"%d", {"inf"}, ""}, "bad argument #2 to 'format' (number expected, got string)"},
        {{"%d", {1e300}, ""}, "bad argument #2 to 'format' (number has no integer representation)"},
        {{"%x", {0.0 / 0.0}, ""}, "bad argument #2 to 'format' (number has no integer representation)"},
        {{"%y", {1}, ""}, "invalid conversion '%y' to 'format'"},
        {{"%ld", {1}, ""}, "invalid conversion '%l' to 'format'"},
        {{"%*d", {1, 2}, ""}, "invalid conversion '%*' to 'format'"},
        {{"%1$s", {"a"}, ""}, "invalid conversion '%1$' to 'format'"},
        {{"%n", {1}, ""}, "invalid conversion '%n' to 'format'"},
        {{"abc%", {}, ""}, "invalid conversion '%' to 'format'"},
        {{"%5%", {}, ""}, "invalid conversion '%5%' to 'format'"},
        {{"%100d", {1}, ""}, "invalid format (width or precision too long)"},
        {{"%.100f", {1}, ""}, "invalid format (width or precision too long)"},
        {{"%------d", {1}, ""}, "invalid format (repeated flags)"},
        {{"%5q", {"a"}, ""}, "specifier '%q' cannot have modifiers"},
        {{"%q", {Table::make()}, ""}, "bad argument #2 to 'format' (value has no literal form)"},
    };
    for (const auto& [c, message] : cases) {
        try {
            const std::string out = formatString(c.format, c.args);
            ADD_FAILURE() << c.format << " gave " << out;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), message) << c.format;
        }
    }
}

TEST(Format, NumbersFromText) {
    EXPECT_EQ(numberFromText("42"), 42.0);
    EXPECT_EQ(numberFromText("  -1.5e2 "), -150.0);
    EXPECT_EQ(numberFromText("0xff"), 255.0);
    EXPECT_EQ(numberFromText("-0X10"), -16.0);
    EXPECT_EQ(numberFromText("+3"), 3.0);
    for (const char* bad : {"", " ", "12a", "nan", "inf", "--1", "0x", "1 2", "+-1"}) {
        EXPECT_FALSE(numberFromText(bad)) << bad;
    }
}

}  // namespace
}  // namespace qk
