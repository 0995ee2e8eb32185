// A bounded fuzz run of the image loader: damaged, cut and re-checksummed variants of small PNGs,
// from a fixed seed. Every input must come back at once, as a bitmap within the pixel budget or as
// null with a message, never as a crash or a decoder that does not return.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Log.hpp"
#include "platform/display/ImageTestSupport.hpp"
#include "platform/graphics/Bitmap.hpp"
#include "support/FuzzInput.hpp"

namespace qk {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xffffffffu;
}

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Changes the data of one whole chunk and writes its CRC again, so that the damage gets past the
// chunk check and reaches the decoder itself.
std::string damageInsideAChunk(std::string png, test::FuzzInput& in) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = bigEndian(png, at);
        if (length > png.size() - at - 12) break;
        starts.push_back(at);
        at += 12 + length;
    }
    if (starts.empty()) return png;
    const std::size_t at = starts[in.below(starts.size())];
    const std::uint32_t length = bigEndian(png, at);
    for (std::size_t edits = 1 + in.below(3); edits > 0 && length > 0; --edits)
        png[at + 8 + in.below(length)] = in.byte();
    putBigEndian(png, at + 8 + length, crc32(png.substr(at + 4, length + 4)));
    return png;
}

TEST(PngFuzz, GeneratedInputsAnswerAtOnceWithoutCrashing) {
    test::ScratchResources files;
    Bitmap picture(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) picture.setPixel(x, y, Color{x / 4.0, y / 3.0, 0.5, (x + y) / 7.0});
    files.write("seed.png", picture);
    const std::array<std::string, 2> seeds = {readFile((files.dir() / "seed.png").string()),
                                              readFile(std::string(QK_FIXTURE_DIR) + "/images/grey-1x1.png")};
    ASSERT_FALSE(seeds[0].empty());
    ASSERT_FALSE(seeds[1].empty());

    test::FuzzInput in(0x9e3779b9);
    int decoded = 0;
    ScopedLogCapture log;
    // What the decoder itself says about the damage it meets is not this test's business.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3000; ++i) {
        const std::string& seed = seeds[in.below(seeds.size())];
        const std::string input = in.chance(50) ? damageInsideAChunk(seed, in) : in.mutate(seed);
        std::string error;
        const BitmapPtr bitmap = Bitmap::decode(input, "input " + std::to_string(i), &error);
        if (bitmap) {
            ++decoded;
            EXPECT_GT(bitmap->width(), 0);
            EXPECT_GT(bitmap->height(), 0);
            EXPECT_LE(static_cast<long long>(bitmap->width()) * bitmap->height(), Bitmap::kMaxPixels);
        } else {
            EXPECT_NE(error.find("input " + std::to_string(i)), std::string::npos) << error;
        }
    }
    testing::internal::GetCapturedStderr();
    // The run reaches both answers, or it tests less than it seems to.
    EXPECT_GT(decoded, 0);
    EXPECT_LT(decoded, 3000);
}

}  // namespace
}  // namespace qk
