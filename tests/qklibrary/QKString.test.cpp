#include "qklibrary/QKString.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qk {
namespace {

using Strings = std::vector<std::string>;

struct SplitCase {
    const char* text;
    const char* separator;
    Strings pieces;
};

TEST(QKString, SplitCutsAtEachSeparatorMatch) {
    const std::vector<SplitCase> cases = {
        // a separator at the start gives no empty first piece, two in a row elsewhere give one, a
        // separator at the end gives no empty last piece
        {",a,,b,", ",", {"a", "", "b"}},
        {"", ",", {}},
        {"a", ",", {"a"}},
        {"a,b", ",", {"a", "b"}},
        {",", ",", {}},
        {",,", ",", {""}},
        {"a,,", ",", {"a", ""}},
        // the separator is a pattern
        {"a  b c", "%s+", {"a", "b", "c"}},
        {"k=v;x=y", "[=;]", {"k", "v", "x", "y"}},
        {"1.2.3", "%.", {"1", "2", "3"}},
        {"a::b:c", "::?", {"a", "b", "c"}},
        {"a^b", "^", {"a", "b"}},  // "^" anchors only at the very start of a pattern
        {"one, two,three", ",%s*", {"one", "two", "three"}},
        {"axab", "x%1", {"a", "b"}},  // "%1" repeats the piece itself: "a" then "x" then "a" again
        {"k1v22w", "%d+", {"k", "v", "w"}},
        {"x, y", "%f[,], ", {"x", "y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QKString::split(c.text, c.separator), c.pieces) << '"' << c.text << "\" at \"" << c.separator << '"';
    }
    const TablePtr list = QKString::splitToList(",a,,b,", ",");
    EXPECT_TRUE(deepEqual(Value(list), Value(Table::list({"a", "", "b"}))));
}

// Cut from every byte in turn, a text without a separator cost a walk of the rest of the text per
// byte: 32 KB took seconds, and these take hours that way. Found once, they take milliseconds.
TEST(QKString, SplitWalksALongTextOnce) {
    const std::string plain(1 << 20, 'a');
    EXPECT_EQ(QKString::split(plain, ","), Strings{plain});
    EXPECT_EQ(QKString::split(plain, "%s*;%s*"), Strings{plain});
    std::string rows;
    for (int i = 0; i < 100000; ++i) rows += "row" + std::to_string(i) + "\n";
    const Strings pieces = QKString::split(rows, "\n");
    ASSERT_EQ(pieces.size(), 100000u);
    EXPECT_EQ(pieces.front(), "row0");
    EXPECT_EQ(pieces.back(), "row99999");
}

TEST(QKString, SplitRefusesSeparatorsThatCannotMoveOn) {
    // A separator matching the empty text where a piece starts would cut nothing for ever.
    for (const char* separator : {"", "x*", "%s*", "%f[%w]", "$"}) {
        EXPECT_THROW(QKString::split("a b", separator), Error) << separator;
    }
    EXPECT_THROW(QKString::split("a(b", "("), Error);  // a malformed pattern
}

struct AffixCase {
    const char* text;
    const char* affix;
    bool starts;
    bool ends;
};

TEST(QKString, StartsWithAndEndsWith) {
    const std::vector<AffixCase> cases = {
        {"asdf", "", true, true},     {"", "", true, true},        {"", "asdf", false, false},
        {"asdf", "asdf", true, true}, {"asdf", "f", false, true},  {"asdf", "a", true, false},
        {"asdF", "F", false, true},   {"asdF", "f", false, false}, {"asdf", "asdfg", false, false},
        {"Asdf", "a", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QKString::startsWith(c.text, c.affix), c.starts) << c.text << " / " << c.affix;
        EXPECT_EQ(QKString::endsWith(c.text, c.affix), c.ends) << c.text << " / " << c.affix;
    }
}

TEST(QKString, ExtremesCutsOutTheMiddle) {
    const std::string letters = "abcdefghijklmnopqrstuvxwyz";
    const std::vector<std::tuple<std::string, std::size_t, std::string>> cases = {
        {letters, 4, "abyz"},
        {letters, 10, "abcdevxwyz"},
        {letters, 5, "abcyz"},
        {letters, 7, "abcdwyz"},
        {letters, 1, "a"},
        {letters, 0, ""},
        {letters, 26, letters},
        {letters, 25, letters.substr(0, 13) + letters.substr(14)},
        {"abcdefgh", 30, "abcdefgh"},
        {"abcdefgh", 8, "abcdefgh"},
        {"", 5, ""},
        {"", 0, ""},
    };
    for (const auto& [text, length, expected] : cases) {
        EXPECT_EQ(QKString::extremes(text, length), expected) << text << " at " << length;
    }
}

}  // namespace
}  // namespace qk
