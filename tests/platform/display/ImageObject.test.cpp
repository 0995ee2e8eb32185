/*
 * Checks how images are made from files and from sheet frames, how large they appear, and what
 * they hand to a canvas. Tests that load files paint them through the fixture's scratch folder
 * and, where the pixel scale matters, put up a stage whose scale drives the choice of file
 * variant. The other tests build bitmaps and sheets in memory and construct the image objects
 * directly, so neither folder contents nor stage play a part. Results are read back from the
 * image's bounds and bitmap, from a recording canvas or from captured log lines.
 */
#include "platform/display/ImageObject.hpp"

#include <gtest/gtest.h>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/ImageTestSupport.hpp"
#include "platform/display/Images.hpp"

namespace qk {
namespace {

using test::expectBounds;

// GoogleTest builds a fresh fixture for each test, so files painted by one test are not seen by
// the next. A stage declared in a test body is destroyed before the fixture, and so before the
// folder is removed.
class ImageObjectTest : public ::testing::Test {
protected:
    test::ScratchResources files;
};

TEST_F(ImageObjectTest, NewImageShowsTheNamedFileAtOneUnitPerPixel) {
    files.png("art/photo.png", 7, 5, Color{1, 0, 0, 1});
    files.png("art/photo-ipadhd.png", 28, 20, Color{0, 0, 1, 1});
    // At scale 4 the "-ipadhd" file would suit the screen, yet newImage must still load exactly
    // the named file: the bitmap stays 7 pixels wide, not 28.
    test::ScaledStage stage(4);
    const auto image = display::newImage(nullptr, "art/photo.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->parent(), &stage.stage());
    EXPECT_DOUBLE_EQ(image->width(), 7);
    EXPECT_DOUBLE_EQ(image->height(), 5);
    EXPECT_EQ(image->bitmap()->width(), 7);
    EXPECT_EQ(image->filename(), "art/photo.png");
    // The default anchor is the centre and the default position the origin, so 7 x 5 units spread
    // to 3.5 and 2.5 on either side.
    expectBounds(image->contentBounds(), Bounds{-3.5, -2.5, 3.5, 2.5});
}

TEST_F(ImageObjectTest, NewImageRectPicksTheVariantOfTheScreenScale) {
    files.png("button.png", 10, 10, Color{1, 0, 0, 1});
    files.png("button-ipad.png", 20, 20, Color{0, 1, 0, 1});
    files.png("button-ipadhd.png", 40, 40, Color{0, 0, 1, 1});
    files.png("plain.png", 10, 10, Color{1, 1, 0, 1});  // no variants at all
    struct Case {
        double scale;
        int buttonPixels;
    };
    // The values sit around the switching points: 1.25 still takes the base file, 1.5 already
    // takes "-ipad", and "-ipadhd" needs a full 4. For 3.99 the window is cut to 1276 x 1915 whole
    // pixels, which also stays below 4.
    for (const Case& c :
         {Case{1, 10}, Case{1.25, 10}, Case{1.5, 20}, Case{2, 20}, Case{3.99, 20}, Case{4, 40}, Case{6, 40}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        test::ScaledStage stage(c.scale);
        const auto button = display::newImageRect(nullptr, "button.png", 30, 15);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->bitmap()->width(), c.buttonPixels);
        // The requested size holds whichever variant is loaded; more pixels only make the source
        // rectangle larger.
        EXPECT_DOUBLE_EQ(button->width(), 30);
        EXPECT_DOUBLE_EQ(button->height(), 15);
        expectBounds(button->sourceRect(), Bounds{0, 0, double(c.buttonPixels), double(c.buttonPixels)});
        const auto plain = display::newImageRect(nullptr, "plain.png", 30, 15);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->bitmap()->width(), 10);
    }
}

TEST_F(ImageObjectTest, VariantOfAParentOnAnotherStageFollowsThatStage) {
    files.png("b.png", 10, 10, Color{1, 0, 0, 1});
    files.png("b-ipadhd.png", 40, 40, Color{0, 0, 1, 1});
    test::ScaledStage hd(4);
    // Declared last, so this scale 1 stage is the current one. Getting 40 pixels therefore proves
    // that the parent's stage, not the current one, picked the variant.
    test::ScaledStage current(1);
    const auto image = display::newImageRect(&hd.stage(), "b.png", 10, 10);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap()->width(), 40);
}

TEST_F(ImageObjectTest, MissingCorruptOrEscapingFilesGiveNoImageAndAWarning) {
    // The explicit length is needed because the text contains zero bytes; without it the string
    // would end at the first of them, after 8 bytes.
    files.bytes("corrupt.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 24));
    test::ScaledStage stage(1);
    struct Case {
        const char* name;
        bool rect;
    };
    for (const Case& c : {Case{"nowhere.png", false}, Case{"nowhere.png", true}, Case{"corrupt.png", false},
                          Case{"corrupt.png", true}, Case{"../outside.png", false}, Case{"/etc/hostname", false}}) {
        SCOPED_TRACE(c.name);
        // Captured anew in each round, so the count of exactly one line belongs to this case
        // alone.
        ScopedLogCapture log;
        const auto image = c.rect ? display::newImageRect(nullptr, c.name, 10, 10) : display::newImage(nullptr, c.name);
        EXPECT_EQ(image, nullptr);
        // The stage is shared by the cases, so a half-made image left behind by a failed load
        // would show up here.
        EXPECT_EQ(stage.stage().numChildren(), 0);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        EXPECT_TRUE(log.contains(c.name)) << log.lines()[0].text;
    }
}

TEST_F(ImageObjectTest, OneDecodedBitmapIsSharedWhileInUse) {
    files.png("shared.png", 3, 3, Color{1, 1, 1, 1});
    const auto a = display::newImage(nullptr, "shared.png");
    const auto b = display::newImage(nullptr, "shared.png");
    ASSERT_TRUE(a && b);
    // Compares pointers, not pixels. Both images are still held here, so the bitmap is in use when
    // the second one asks for it.
    EXPECT_EQ(a->bitmap(), b->bitmap());
}

TEST_F(ImageObjectTest, DrawsItsSourceOntoItsBoxTintedByTheFill) {
    auto bitmap = std::make_shared<Bitmap>(4, 2);
    auto image = std::make_shared<ImageObject>(bitmap, 40, 20);
    image->setPosition(100, 100);
    image->setAnchorX(0);
    image->setFillColor(1, 0.5, 0, 0.25);
    test::BitmapCanvas canvas;
    image->draw(canvas, DrawState{});
    ASSERT_EQ(canvas.draws.size(), 1u);
    expectBounds(canvas.draws[0].source, Bounds{0, 0, 4, 2});
    // Anchor x 0 puts the left edge on 100, giving 100 to 140; anchor y keeps its default 0.5, so
    // a height of 20 gives 90 to 110.
    expectBounds(canvas.draws[0].dest, Bounds{100, 90, 140, 110});
    EXPECT_EQ(canvas.draws[0].tint, (Color{1, 0.5, 0, 0.25}));

    // A width of zero is accepted and merely draws nothing, whereas a width that is not a number
    // is refused with an error.
    image->setWidth(0);
    canvas.draws.clear();
    image->draw(canvas, DrawState{});
    EXPECT_TRUE(canvas.draws.empty());
    EXPECT_THROW(image->setWidth(std::nan("")), Error);
}

// A trimmed frame: 8 x 6 pixels lying at (2, 1) inside a 10 x 10 picture.
ImageSheetPtr trimmedSheet() {
    ImageSheetOptions o;
    o.frames = {SheetFrame::trim(0, 0, 8, 6, 2, 1, 10, 10), SheetFrame::rect(8, 0, 4, 4)};
    // The content size equals the bitmap's 12 x 6 pixels, so frame units and pixels agree and the
    // expected numbers need no factor.
    o.sheetContentWidth = 12;
    o.sheetContentHeight = 6;
    return std::make_shared<ImageSheet>(std::make_shared<Bitmap>(12, 6), o, "trim.png");
}

TEST_F(ImageObjectTest, TrimmedFramesAnchorOnTheirUntrimmedPicture) {
    struct Case {
        double anchorX, anchorY;
        Bounds expected;  // content bounds of the drawn pixels with the image at (50, 50)
    };
    // Picture top-left = position - anchor * picture size; pixels at +(2, 1), 8 x 6.
    for (const Case& c : {Case{0.5, 0.5, {47, 46, 55, 52}}, Case{0, 0, {52, 51, 60, 57}}, Case{1, 1, {42, 41, 50, 47}},
                          Case{0, 1, {52, 41, 60, 47}}}) {
        auto image = std::make_shared<ImageObject>(trimmedSheet(), 1);
        image->setPosition(50, 50);
        image->setAnchorX(c.anchorX);
        image->setAnchorY(c.anchorY);
        // For anchor (0.5, 0.5): 50 - 5 + 2 = 47 and 50 - 5 + 1 = 46, then 8 x 6 more gives 55 and
        // 52.
        expectBounds(image->contentBounds(), c.expected);
    }
}

TEST_F(ImageObjectTest, ResizingATrimmedFrameScalesItsPicture) {
    auto image = std::make_shared<ImageObject>(trimmedSheet(), 1);
    // Width means the trimmed pixels. Going from 8 to 16 doubles everything horizontal, so the
    // picture grows from 10 to 20 and the trim offset from 2 to 4, while the vertical values stay.
    image->setWidth(16);
    EXPECT_DOUBLE_EQ(image->width(), 16);
    EXPECT_DOUBLE_EQ(image->sourceWidth(), 20);
    EXPECT_DOUBLE_EQ(image->sourceX(), 4);
    EXPECT_DOUBLE_EQ(image->height(), 6);
    expectBounds(image->localBounds(), Bounds{-10 + 4, -5 + 1, -10 + 4 + 16, -5 + 1 + 6});

    // newImageRect of a frame sizes the untrimmed picture.
    const auto rect = display::newImageRect(nullptr, trimmedSheet(), 1, 20, 30);
    EXPECT_DOUBLE_EQ(rect->sourceWidth(), 20);
    EXPECT_DOUBLE_EQ(rect->sourceHeight(), 30);
    // A 20 x 30 picture is 2 and 3 times the original 10 x 10, so the trimmed part becomes 8 * 2 =
    // 16 by 6 * 3 = 18.
    EXPECT_DOUBLE_EQ(rect->width(), 16);
    EXPECT_DOUBLE_EQ(rect->height(), 18);
    // Frame 2 is untrimmed, so the requested size applies to the frame itself and its source
    // rectangle is unaffected.
    const auto plain = display::newImageRect(nullptr, trimmedSheet(), 2, 8, 2);
    EXPECT_DOUBLE_EQ(plain->width(), 8);
    EXPECT_DOUBLE_EQ(plain->height(), 2);
    expectBounds(plain->sourceRect(), Bounds{8, 0, 12, 4});
}

TEST_F(ImageObjectTest, TheSheetLivesWhileItsImagesDo) {
    std::weak_ptr<ImageSheet> weak;
    ImageObjectPtr image;
    {
        auto sheet = trimmedSheet();
        weak = sheet;
        image = std::make_shared<ImageObject>(sheet, 2);
    }
    // The local pointer is gone by now, so only the image's own share keeps the sheet alive.
    EXPECT_FALSE(weak.expired());
    image.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ImageObjectTest, VariantNamesGoBeforeTheExtension) {
    EXPECT_EQ(display::variantName("a/b/Cards-sheet.png", "-ipad"), "a/b/Cards-sheet-ipad.png");
    EXPECT_EQ(display::variantName("noext", "-ipadhd"), "noext-ipadhd");
    // The dot belongs to a folder name, so it must not be taken for the start of an extension.
    EXPECT_EQ(display::variantName("dir.v2/file", "-ipad"), "dir.v2/file-ipad");
    // Suffixes run from the largest suitable variant down to the base, which is the order of
    // fallback when a file is missing.
    EXPECT_EQ(display::imageVariantSuffixes(1), (std::vector<std::string>{""}));
    EXPECT_EQ(display::imageVariantSuffixes(2), (std::vector<std::string>{"-ipad", ""}));
    EXPECT_EQ(display::imageVariantSuffixes(4), (std::vector<std::string>{"-ipadhd", "-ipad", ""}));
}

}  // namespace
}  // namespace qk
