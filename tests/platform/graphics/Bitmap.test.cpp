/*
 * Exercises Bitmap from single pixels up to PNG files and the dropping and re-reading of its pixel
 * memory. Failures are observed in two ways: through an error string handed to the call, or, when
 * none is handed over, through a ScopedLogCapture that must already be alive when the call runs.
 * The release tests depend on order: an image is loaded, told its source file, released, and then
 * read, which brings the pixels back. Image files are written to scratch or temporary folders,
 * except for the fixtures of deliberately cut or oversized PNGs.
 */
#include "platform/graphics/Bitmap.hpp"

#include <gtest/gtest.h>

#include <vector>

#include <functional>

#include <filesystem>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/ImageTestSupport.hpp"
#include "support/TempDir.hpp"

namespace qk {
namespace {

TEST(BitmapTest, StartsTransparentAndCountsEveryChange) {
    Bitmap b(3, 2);
    EXPECT_EQ(b.pixel(2, 1), (Color{0, 0, 0, 0}));
    const auto before = b.version();
    b.setPixel(2, 1, Color{1, 0.5, 0, 1});
    EXPECT_GT(b.version(), before);
    // Rows are packed without padding, four bytes to a pixel: (1 * 3 + 2) * 4 = 20, the start of
    // the last pixel in the 24 bytes of a 3 x 2 image.
    const std::uint8_t* p = b.data() + (1 * 3 + 2) * 4;
    EXPECT_EQ(p[0], 255);
    // 0.5 * 255 is 127.5, so channels are rounded to the nearest byte; cutting off the fraction
    // would give 127.
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 255);
    EXPECT_DOUBLE_EQ(b.alphaAt(2, 1), 1);
}

TEST(BitmapTest, OutsideTheBitmapReadsTransparentAndWritesNothing) {
    Bitmap b(2, 2);
    const auto before = b.version();
    // One position just past each edge. The first element spells out std::pair so that the list
    // has a type; the bare braces after it convert to that type.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        b.setPixel(x, y, Color{1, 1, 1, 1});
        EXPECT_EQ(b.pixel(x, y), (Color{0, 0, 0, 0}));
        EXPECT_EQ(b.alphaAt(x, y), 0);
    }
    // A refused write must not count as a change, or code that compares versions would redo work
    // for nothing.
    EXPECT_EQ(b.version(), before);
}

// Zero is a legal size in memory, and only a negative one throws. Such an image still cannot be
// saved, as SavingFailsCleanly shows for 0 x 5.
TEST(BitmapTest, NegativeSizeIsRefused) {
    EXPECT_THROW(Bitmap(-1, 3), Error);
    EXPECT_NO_THROW(Bitmap(0, 0));
}

TEST(BitmapTest, PngRoundTripKeepsEveryChannelInMemoryOrder) {
    test::ScratchResources files;
    // Width and height differ, so swapped axes or a wrong row length would show up in the
    // comparison below.
    Bitmap b(4, 3);
    b.setPixel(0, 0, Color{1, 0, 0, 1});
    b.setPixel(3, 0, Color{0, 1, 0, 0.5});
    b.setPixel(1, 2, Color{0, 0, 1, 20 / 255.0});
    const std::string path = (files.dir() / "round.png").string();
    std::string error;
    ASSERT_TRUE(b.savePng(path, &error)) << error;

    const BitmapPtr back = Bitmap::load(path, &error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->width(), 4);
    ASSERT_EQ(back->height(), 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* want = b.data() + (y * 4 + x) * 4;
            const std::uint8_t* got = back->data() + (y * 4 + x) * 4;
            for (int c = 0; c < 4; ++c) {
                // Fully transparent pixels may come back with any colour.
                if (want[3] == 0 && c < 3) continue;
                EXPECT_EQ(got[c], want[c]) << "pixel " << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST(BitmapTest, UnreadableFilesAnswerNullWithAMessageNamingTheFile) {
    test::ScratchResources files;
    // The text starts with the eight-byte PNG signature, so the file looks like a PNG at first and
    // has to be refused for what follows.
    files.bytes("garbage.png", "\x89PNG\r\n\x1a\n this is not an image at all");
    files.bytes("empty.png", "");
    struct Case {
        const char* name;
        const char* says;
    };
    for (const Case& c :
         {Case{"missing.png", "not found"}, Case{"garbage.png", "cannot decode"}, Case{"empty.png", "cannot decode"}}) {
        const std::string path = (files.dir() / c.name).string();
        std::string error;
        EXPECT_EQ(Bitmap::load(path, &error), nullptr) << c.name;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(BitmapTest, WithoutAnErrorSlotTheFailureIsLogged) {
    test::ScratchResources files;
    files.bytes("bad.png", "garbage");
    // The capture starts after the file is written, so the single line counted below can only come
    // from the load.
    ScopedLogCapture log;
    EXPECT_EQ(Bitmap::load((files.dir() / "bad.png").string()), nullptr);
    // ASSERT rather than EXPECT: lines()[0] below would be out of range if nothing had been
    // logged.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.contains("bad.png"));
}

// The fixtures: a 45-byte 1 x 1 grey PNG whose tEXt chunk stops after 4 of its 13 bytes, two that
// end right after a whole tRNS or iCCP chunk, with no image data and no IEND, and small files that
// declare images far larger than any texture.
TEST(BitmapTest, PngsCutShortOrTooLargeAnswerNullAtOnceWithOneWarning) {
    struct Case {
        const char* fixture;
        const char* says;
    };
    // The last two are refused for the size they declare. 65536 x 65535 is 4,294,901,760 pixels,
    // which no longer fits a signed 32-bit int, and 16384 x 16384 at four bytes a pixel would need
    // 1 GiB.
    const Case cases[] = {
        {"cut-in-text.png", "ends inside the tEXt chunk"},
        {"ends-after-trns.png", "ends inside a chunk header"},
        {"ends-after-iccp.png", "ends inside a chunk header"},
        {"declares-65536x65535.png", "declares 65536 x 65535 pixels"},
        {"declares-16384x16384.png", "declares 16384 x 16384 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = std::string(QK_FIXTURE_DIR) + "/images/" + c.fixture;
        // A new capture for each fixture, so that "one warning" is counted per file and not over
        // the whole loop.
        ScopedLogCapture log;
        // The decoder's own complaints would go to the standard error stream: none may come.
        testing::internal::CaptureStderr();
        const BitmapPtr bitmap = Bitmap::load(path);
        // The capture has to end before the next round begins another, because googletest allows
        // one stderr capture at a time. It also ends before the ASSERT below can leave the test.
        const std::string decoderOutput = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(decoderOutput, "");
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        EXPECT_TRUE(log.contains(c.fixture)) << log.lines()[0].text;
        EXPECT_TRUE(log.contains(c.says)) << log.lines()[0].text;
    }
}

TEST(BitmapTest, AWholePngWithTextDecodesFromFileAndFromMemory) {
    const std::string path = std::string(QK_FIXTURE_DIR) + "/images/grey-1x1.png";
    std::string error;
    const BitmapPtr fromFile = Bitmap::load(path, &error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(fromFile->width(), 1);
    EXPECT_EQ(fromFile->height(), 1);
    // The grey level arrives in the red byte and alpha is opaque, so a grey file is widened to the
    // same four-channel layout as the others.
    EXPECT_EQ(fromFile->data()[0], 0x80);
    EXPECT_EQ(fromFile->data()[3], 0xff);

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const BitmapPtr fromMemory = Bitmap::decode(bytes, "grey", &error);
    ASSERT_TRUE(fromMemory) << error;
    EXPECT_EQ(fromMemory->data()[0], 0x80);

    // One byte of a chunk changed without its CRC is damage, reported like a cut.
    std::string damaged = bytes;
    // Byte 50 lies beyond the signature (8 bytes) and the IHDR chunk (25 bytes). Flipping one bit
    // is enough, as CRC-32 detects any single-bit change. If the fixture is replaced, this index
    // must still hit a byte that a chunk's CRC covers.
    damaged[50] = static_cast<char>(damaged[50] ^ 0x20);
    EXPECT_EQ(Bitmap::decode(damaged, "damaged", &error), nullptr);
    EXPECT_NE(error.find("wrong CRC"), std::string::npos) << error;
}

TEST(BitmapTest, SavingFailsCleanly) {
    test::ScratchResources files;
    std::string error;
    EXPECT_FALSE(Bitmap(2, 2).savePng((files.dir() / "no" / "such" / "dir.png").string(), &error));
    EXPECT_NE(error.find("dir.png"), std::string::npos) << error;
    // Without this, text left over from the first failure could satisfy the check on the second.
    error.clear();
    EXPECT_FALSE(Bitmap(0, 5).savePng((files.dir() / "empty.png").string(), &error));
    EXPECT_NE(error.find("empty"), std::string::npos) << error;
}

// A 3 x 2 image file of known colours in the temporary folder, named for this test process (test
// programs run side by side, and a file of the same name in use by another would be replaced or
// removed under it); removed with the object.
struct ImageFile {
    std::string path;
    // On a path, += appends to the last component without a slash, so the name "gone" gives a file
    // like qk-bitmap-gone-<pid>.png; /= would have made ".png" an entry inside a folder.
    explicit ImageFile(const char* name)
        : path((qk::test::processTempDir(std::string("qk-bitmap-") + name) += ".png").string()) {
        Bitmap b(3, 2);
        b.setPixel(0, 0, Color{1, 0, 0, 1});
        b.setPixel(2, 1, Color{0, 0, 1, 0.5});
        // ASSERT macros cannot be used in a constructor, so a failed save is recorded here and the
        // test carries on to its own load.
        EXPECT_TRUE(b.savePng(path));
    }
    ~ImageFile() { std::filesystem::remove(path); }
};

TEST(BitmapRelease, AnImageFromItsFileLetsGoOfItsPixelsAndReadsThemAgain) {
    ImageFile file("again");
    auto b = Bitmap::load(file.path);
    ASSERT_TRUE(b);
    // Loading alone does not record where the image came from; without this call releasePixels()
    // refuses, as the "no file named" case below checks.
    b->setSource(file.path);
    EXPECT_TRUE(b->releasePixels());
    EXPECT_TRUE(b->pixelsReleased());
    EXPECT_EQ(b->width(), 3);
    EXPECT_EQ(b->height(), 2);
    EXPECT_EQ(b->pixel(0, 0), (Color{1, 0, 0, 1}));
    // The saved alpha of 0.5 became byte 128, which reads back as 128 / 255, about 0.50196, and
    // not as 0.5.
    EXPECT_NEAR(b->alphaAt(2, 1), 128.0 / 255, 1e-9);
    EXPECT_FALSE(b->pixelsReleased());
    EXPECT_TRUE(b->releasePixels()) << "a second time";
    EXPECT_EQ(b->pixel(0, 0), (Color{1, 0, 0, 1}));
    // Two releases succeed and the third is refused: an image that keeps being read again stays in
    // memory instead of being decoded over and over.
    EXPECT_FALSE(b->releasePixels()) << "read again after two: kept from now on";
    EXPECT_FALSE(b->pixelsReleased());
}

TEST(BitmapRelease, OnlyAnUnwrittenImageWithAFileLetsGo) {
    ImageFile file("refusals");
    const struct {
        const char* label;
        // The functions capture the ImageFile by reference and load from it when called, so they
        // must run while it is alive.
        std::function<BitmapPtr()> make;
    } cases[] = {
        {"no file named", [&] { return Bitmap::load(file.path); }},
        {"made in memory",
         [&] {
             auto b = std::make_shared<Bitmap>(3, 2);
             // A source path is not enough: these pixels never came from the file, and reading it
             // back would replace them with a different picture.
             b->setSource(file.path);
             b->setPixel(0, 0, Color{1, 1, 1, 1});
             return b;
         }},
        {"written after loading",
         [&] {
             auto b = Bitmap::load(file.path);
             b->setSource(file.path);
             b->setPixel(1, 1, Color{0, 1, 0, 1});
             return b;
         }},
        {"written through its pixels",
         [&] {
             auto b = Bitmap::load(file.path);
             b->setSource(file.path);
             // The bitmap cannot see this store, only that writable pixels were handed out, and
             // that has to be enough to keep them.
             b->data()[0] = 7;
             return b;
         }},
    };
    for (const auto& c : cases) {
        auto b = c.make();
        ASSERT_TRUE(b) << c.label;
        // Taken before the attempt, to show that a refused release leaves the contents alone.
        const Color before = b->pixel(1, 1);
        EXPECT_FALSE(b->releasePixels()) << c.label;
        EXPECT_EQ(b->pixel(1, 1), before) << c.label;
    }
}

TEST(BitmapRelease, AFileGoneMeanwhileGivesATransparentImageOfTheSameSize) {
    ScopedLogCapture log;
    BitmapPtr b;
    {
        // The inner scope ends the file's life while the bitmap, declared outside, lives on with
        // its pixels released.
        ImageFile file("gone");
        b = Bitmap::load(file.path);
        ASSERT_TRUE(b);
        b->setSource(file.path);
        ASSERT_TRUE(b->releasePixels());
    }
    // This read triggers the reload, which fails. The saved pixel was opaque red, so transparent
    // here can only be the substitute image.
    EXPECT_EQ(b->pixel(0, 0), (Color{0, 0, 0, 0}));
    EXPECT_EQ(b->width(), 3);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.contains("qk-bitmap-gone-" + std::to_string(::getpid()) + ".png"));
}

}  // namespace
}  // namespace qk
