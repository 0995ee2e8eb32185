/*
 * Checks Base64 in both directions: known pairs, a round trip of binary data, and which irregular
 * input the decoder accepts or refuses. Decoding returns an optional that is empty on refusal.
 */
#include "platform/net/Base64.hpp"

#include <gtest/gtest.h>

namespace qk {
namespace {

// RFC 4648 test vectors.
const std::vector<std::pair<std::string, std::string>> kVectors = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
};

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    for (const auto& [plain, encoded] : kVectors) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(base64Encode(plain), encoded);
        EXPECT_EQ(base64Decode(encoded), plain);
    }
    // "appKey:appSecret" as an Authorization header carries it.
    EXPECT_EQ(base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(Base64, RoundTripsBinaryData) {
    std::string bytes;
    // The cast keeps the low eight bits. As 7 is odd, the first 256 steps give each byte value
    // once, zero included.
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 7));
    const std::string text = base64Encode(bytes);
    // 300 bytes become 400 characters, and even at that length the encoder must not wrap the line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(base64Decode(text), bytes);
}

TEST(Base64, DecodingToleratesLineBreaksAndMissingPadding) {
    EXPECT_EQ(base64Decode("Zm9v\nYmFy\r\n"), "foobar");
    EXPECT_EQ(base64Decode("Zm9vYg"), "foob");
    EXPECT_EQ(base64Decode("Zm8"), "fo");
}

TEST(Base64, DecodingRefusesWhatIsNotBase64) {
    // A lone last character, as in "Z" or "Zm9vY", holds only six bits and can't make a byte. The
    // others have a foreign character, data after the padding, or misplaced or surplus padding.
    for (const char* bad : {"Zm9v!", "Z", "Zm9vY", "Zg==Zg==", "Zg===", "=Zg="}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(base64Decode(bad).has_value());
    }
}

}  // namespace
}  // namespace qk
