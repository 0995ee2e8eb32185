/*
 * Feeds UTF-8 byte strings to the decoder and compares code, byte position, length and
 * completeness with tables, then checks counting, masking and encoding. Valid text and broken text
 * have separate tests, and utf8IsValid must agree with what the decoder reported in both. The
 * strings are written as byte escapes, so the checks do not depend on the encoding of the source.
 */
#include "platform/text/Utf8.hpp"

#include <gtest/gtest.h>

namespace qk {
namespace {

TEST(Utf8, ReadsCodePointsWithTheirPositions) {
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x82\xA1";  // A, é, €, playing card
    auto chars = utf8Characters(text);
    ASSERT_EQ(chars.size(), 4u);
    const char32_t codes[] = {0x41, 0xE9, 0x20AC, 0x1F0A1};
    // A position is the sum of the lengths before it, in bytes: 0, then 1, 1 + 2 = 3 and 3 + 3 =
    // 6.
    const std::size_t positions[] = {0, 1, 3, 6};
    const std::size_t lengths[] = {1, 2, 3, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chars[i].code, codes[i]);
        EXPECT_EQ(chars[i].position, positions[i]);
        EXPECT_EQ(chars[i].length, lengths[i]);
        EXPECT_TRUE(chars[i].complete);
    }
    EXPECT_TRUE(utf8IsValid(text));
}

TEST(Utf8, BrokenSequencesCountAsOneCharacterOfCodeZero) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<char32_t, std::size_t>> expected;  // code, length
    };
    // Some literals are split because a hex escape swallows all hex digits after it: "\xC3b" would
    // be one escape, not a byte and a letter.
    const std::vector<Case> cases = {
        {"lead cut short at the end", "a\xE2\x82", {{'a', 1}, {0, 2}}},
        {"lead cut short by ASCII",
         "\xC3"
         "b",
         {{0, 1}, {'b', 1}}},
        {"stray continuation",
         "\x80"
         "c",
         {{0, 1}, {'c', 1}}},
        {"overlong slash", "\xC0\xAF", {{0, 2}}},
        {"overlong three bytes", "\xE0\x80\xAF", {{0, 3}}},
        {"surrogate", "\xED\xA0\x80", {{0, 3}}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {{0, 4}}},
        {"invalid lead",
         "\xFF"
         "d",
         {{0, 1}, {'d', 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chars = utf8Characters(c.text);
        ASSERT_EQ(chars.size(), c.expected.size());
        std::size_t total = 0;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            EXPECT_EQ(chars[i].code, c.expected[i].first);
            EXPECT_EQ(chars[i].length, c.expected[i].second);
            EXPECT_EQ(chars[i].complete, c.expected[i].first != 0);
            total += chars[i].length;
        }
        EXPECT_EQ(total, c.text.size());  // every byte belongs to exactly one character
        EXPECT_FALSE(utf8IsValid(c.text));
    }
}

TEST(Utf8, LengthMaskAndEncode) {
    EXPECT_EQ(utf8Length(""), 0u);
    // Five bytes but four characters, since C3 A4 counts once; the mask is therefore four stars
    // long.
    EXPECT_EQ(utf8Length("p\xC3\xA4ss"), 4u);
    EXPECT_EQ(utf8Mask("p\xC3\xA4ss"), "****");
    EXPECT_EQ(utf8Mask("ab", "\xE2\x80\xA2"), "\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(utf8Encode(0x41), "A");
    EXPECT_EQ(utf8Encode(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(utf8Encode(0x1F0A1), "\xF0\x9F\x82\xA1");
    // A surrogate and a number past 0x10FFFF have no UTF-8 form; both come out as U+FFFD, the
    // replacement character.
    EXPECT_EQ(utf8Encode(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8Encode(0x110000), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qk
