/*
 * Checks the text formatter in three ways: against fixed expected texts, against the C library's
 * printf, and against exact error messages. The printf comparison crosses lists of formats with
 * lists of values, so a new entry in either list is tested against all of the other. Fixed texts
 * cover what C has no counterpart for, such as %q, or %s given nil or a number. The last test
 * covers the reading of numbers from text, whose rules also show when numeric strings are passed
 * to number conversions.
 */
#include "platform/text/Format.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace qk {
namespace {

// The error cases reuse this type and leave the expected text empty, since no result should come
// back.
struct FormatCase {
    const char* format;
    Values args;
    std::string expected;
};

TEST(Format, FormatsTheSystemsConversions) {
    // Some results surprise: 2.25 at one decimal gives 2.2, because 2.25 is an exact tie in binary
    // and ties go to the even digit. " 0x10 " is read as 16 despite its spaces. %q writes a
    // newline as a backslash followed by a real newline.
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
    // The length 4 is given explicitly because a view made from the bare literal would end at the
    // zero byte; the formatter must copy that byte and go on to the %s.
    EXPECT_EQ(formatString(std::string_view("a\0%s", 4), {"b"}), std::string("a\0b", 3));
    EXPECT_EQ(formatArgs("%s:%d: ", "tag", 3), "tag:3: ");
}

// What C's printf writes for one conversion; integer conversions get the "ll" length C needs for
// the 64-bit argument the formatter converts to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <class T>
std::string cPrintf(std::string format, T arg) {
    // The conversion letter is the last character, so the length goes just before it: "%05d"
    // becomes "%05lld". Other conversions pass unchanged, and the argument type must then be the
    // one C expects for the letter.
    if (std::string_view("diouxX").find(format.back()) != std::string_view::npos) {
        format.insert(format.size() - 1, "ll");
    }
    // The longest result here is 1e300 at "%.99f": 301 digits, a point and 99 decimals, 401
    // characters. A longer result would be cut while n still gave its full length, so the copy
    // below would read past the buffer.
    char buf[1024];
    const int n = std::snprintf(buf, sizeof buf, format.c_str(), arg);
    // Copies by length, so the zero byte that %c writes for code 0 stays in the result.
    return std::string(buf, static_cast<std::size_t>(n));
}
#pragma GCC diagnostic pop

TEST(Format, ConversionsWriteWhatCsPrintfWrites) {
    struct Family {
        const char* label;
        std::vector<const char*> formats;
    };
    // Each family crosses flags, widths and precisions, the places where a formatter strays from C:
    // no digits for 0 at precision 0, no sign for unsigned conversions, the alternate forms, zeros
    // after "0x", and bytes (not code points) counted by %s.
    const std::vector<Family> integers = {
        {"signed",
         {"%d", "%i", "%.0d", "%5.0d", "%-5.0d", "%+.0d", "% .0d", "%+d", "% d", "%+ d", "%05d", "%-05d", "%.3d",
          "%08.3d", "%+08d", "% 8.3d", "%#d", "%99d"}},
        {"unsigned",
         {"%u",    "%o",  "%x",  "%X",  "%+u",  "% u",   "%+x",   "% X",    "%+5o",  "%.0u",  "%.0x",   "%#.0x",
          "%#.0o", "%#o", "%#x", "%#X", "%#5x", "%#05x", "%-#8x", "%05.2x", "%#.3o", "%#08o", "%+#012X"}},
    };
    // Whole numbers a double holds exactly, the 64-bit extremes included.
    const std::vector<long long> wholeNumbers = {
        0, 1, -1, 7, 42, -42, 255, 4096, 4611686018427387904LL, std::numeric_limits<long long>::min()};
    for (const auto& family : integers) {
        for (const char* format : family.formats) {
            for (long long n : wholeNumbers) {
                SCOPED_TRACE(std::string(family.label) + " " + format + " of " + std::to_string(n));
                // The formatter receives a double and printf the integer itself, so the two agree
                // only for values a double holds exactly. 2^62 and -2^63 qualify as powers of two;
                // the largest long long, 2^63 - 1, would round up to 2^63 and no longer fit.
                EXPECT_EQ(formatString(format, {static_cast<double>(n)}), cPrintf(format, n));
            }
        }
    }

    const std::vector<const char*> floatFormats = {
        "%f",      "%.0f",     "%#.0f", "%010.3f", "%-10f",    "%+.2f", "% f",   "%F",    "%e",      "%.0e",
        "%#.0e",   "%+010.2e", "%E",    "%g",      "%G",       "%#g",   "%#.0g", "%#.3g", "%#10.4g", "%#G",
        "%.0g",    "%010g",    "%-+8g", "%.17g",   "%a",       "%A",    "%.0a",  "%#a",   "%#.0a",   "%010a",
        "%012.2a", "%-12a",    "%+a",   "% A",     "%#015.1A", "%.99f", "%99.2e"};
    // Includes ties such as 0.5 and 9.5, which "%.0f" writes as 0 and 10, negative zero, whose
    // sign must survive, and 2.5e-310, which is below the normal range of a double. NaN can stand
    // here because the texts are compared, not the numbers.
    const std::vector<double> numbers = {0.0,
                                         -0.0,
                                         1.0,
                                         -1.0,
                                         0.5,
                                         100.0,
                                         123456789.0,
                                         1e-5,
                                         0.0001,
                                         3.14159,
                                         2.5e-310,
                                         1e300,
                                         1e21,
                                         9.5,
                                         0.125,
                                         -2.75e-7,
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN()};
    for (const char* format : floatFormats) {
        for (double d : numbers) {
            // Hexadecimal notation names the value exactly, so a failure message tells 0.0 from
            // -0.0.
            SCOPED_TRACE(std::string(format) + " of " + cPrintf("%a", d));
            EXPECT_EQ(formatString(format, {d}), cPrintf(format, d));
        }
    }

    const std::vector<const char*> textFormats = {"%s",   "%5s",  "%-5s", "%.2s",   "%5.1s",
                                                  "%.0s", "%05s", "%10s", "%-10.3s"};
    // Two of the texts hold multi-byte UTF-8 characters. "%.2s" of the second-to-last-but-one
    // keeps "h" and the first byte of the accented letter, and "%5s" adds no padding to the two
    // euro signs, which take six bytes.
    const std::vector<const char*> texts = {"", "abc", "h\xc3\xa9llo", "\xe2\x82\xac\xe2\x82\xac", "x"};
    for (const char* format : textFormats) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(format) + " of " + text);
            EXPECT_EQ(formatString(format, {text}), cPrintf(format, text));
        }
    }
    for (const char* format : {"%c", "%5c", "%-5c", "%05c"}) {
        // Covers a letter, a control code, a byte above ASCII and the zero byte, which must be
        // written and counted toward the width like any other.
        for (int code : {65, 0x7f, 0xe9, 0}) {
            SCOPED_TRACE(std::string(format) + " of " + std::to_string(code));
            EXPECT_EQ(formatString(format, {code}), cPrintf(format, code));
        }
    }
}

TEST(Format, BadFormatsAndArgumentsRaiseClearErrors) {
    // Argument numbers count the format itself as #1, so the first value is #2. An invalid
    // conversion is quoted up to the character that broke it: "%ld" is reported as '%l'. Width and
    // precision may have two digits at most, so 100 is refused although 99 works above. Text such
    // as "inf" is no number here, while the number 1e300 is one but does not fit an integer.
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
            // Records the failure without leaving the test, so the remaining cases still run.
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
    // The sign comes before the hexadecimal prefix, and the prefix may be in upper case.
    EXPECT_EQ(numberFromText("-0X10"), -16.0);
    EXPECT_EQ(numberFromText("+3"), 3.0);
    // The whole text has to be one number, apart from spaces around it. C's strtod would accept
    // "nan" and "inf" and would read "12a" as 12, so its answer alone is not enough to decide.
    for (const char* bad : {"", " ", "12a", "nan", "inf", "--1", "0x", "1 2", "+-1"}) {
        EXPECT_FALSE(numberFromText(bad)) << bad;
    }
}

}  // namespace
}  // namespace qk
