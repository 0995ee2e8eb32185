/*
 * Checks the hex and raw forms of the SHA-1 digest against known values, from empty input up to a
 * million bytes.
 */
#include "platform/net/Sha1.hpp"

#include <gtest/gtest.h>

namespace qk {
namespace {

TEST(Sha1, KnownDigests) {
    // The third text is 56 bytes long, so its padding no longer fits in the first 64-byte block
    // and a second block is hashed.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"The quick brown fox jumps over the lazy dog", "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    };
    for (const auto& [input, digest] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(sha1Hex(input), digest);
    }
    EXPECT_EQ(sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, RawBytesMatchTheHexText) {
    const std::string raw = sha1Bytes("abc");
    ASSERT_EQ(raw.size(), 20u);
    // The cast matters where char is signed: 0xa9 would otherwise read as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0xa9);
    EXPECT_EQ(static_cast<unsigned char>(raw[19]), 0x9d);
    // Bytes past a zero byte count.
    EXPECT_NE(sha1Hex(std::string("a\0b", 3)), sha1Hex("a"));
}

}  // namespace
}  // namespace qk
