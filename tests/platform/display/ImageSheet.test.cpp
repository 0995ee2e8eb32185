/*
 * Checks how a table of frames becomes a sheet and how its frames map onto the image file that was
 * loaded. Options are read from the table first, then the sheet checks its frames against the
 * bitmap and works out a factor from descriptor units to pixels, and images finally show single
 * frames by number. Malformed options and bad frame numbers throw an error, while a file that
 * cannot be used gives a null sheet and a log line. Tests that need files paint them into a
 * scratch folder; the rest pair an in-memory bitmap with the options.
 */
#include "platform/display/ImageSheet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/display/ImageTestSupport.hpp"
#include "platform/display/Images.hpp"

namespace qk {
namespace {

using test::expectBounds;

// The base sheet is 40 x 20 descriptor units. Frame 1 is untrimmed, frame 2 is a 8 x 6 trim of a
// 10 x 10 picture lying 2 right and 1 down inside it.
TablePtr descriptor(bool withContentSize = true) {
    // Each call builds new tables, so a test may change the result without disturbing others.
    auto frames = Table::list({
        Value(Table::make({{"x", 0}, {"y", 0}, {"width", 10}, {"height", 10}})),
        Value(Table::make({{"x", 10},
                           {"y", 0},
                           {"width", 8},
                           {"height", 6},
                           {"sourceX", 2},
                           {"sourceY", 1},
                           {"sourceWidth", 10},
                           {"sourceHeight", 10}})),
    });
    auto options = Table::make({{"frames", Value(frames)}});
    // Leaving the content size out makes the sheet rely on the scale of the chosen variant
    // instead.
    if (withContentSize) {
        options->set("sheetContentWidth", 40);
        options->set("sheetContentHeight", 20);
    }
    return options;
}

// Base, "-ipad" and "-ipadhd" images painted in different colours so a test sees which was loaded.
void writeSheets(const test::ScratchResources& files, bool withHd = true) {
    // The sizes are exactly 1, 2 and 4 times the 40 x 20 descriptor units, so the factor of each
    // file is a whole number.
    files.png("sheets/Cards-sheet.png", 40, 20, Color{1, 0, 0, 1});
    files.png("sheets/Cards-sheet-ipad.png", 80, 40, Color{0, 1, 0, 1});
    if (withHd) files.png("sheets/Cards-sheet-ipadhd.png", 160, 80, Color{0, 0, 1, 1});
}

TEST(ImageSheetTest, FramesMapOntoTheVariantOfTheScale) {
    test::ScratchResources files;
    writeSheets(files);
    struct Case {
        double scale;
        const char* loaded;
        double factor;
        Color color;
    };
    // 1.49 gives a window of 476 x 715 whole pixels, just under the 1.5 at which the "-ipad" file
    // takes over.
    for (const Case& c :
         {Case{1, "sheets/Cards-sheet.png", 1, {1, 0, 0, 1}}, Case{1.49, "sheets/Cards-sheet.png", 1, {1, 0, 0, 1}},
          Case{2, "sheets/Cards-sheet-ipad.png", 2, {0, 1, 0, 1}},
          Case{4, "sheets/Cards-sheet-ipadhd.png", 4, {0, 0, 1, 1}}}) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        test::ScaledStage stage(c.scale);
        // No scale is passed, so the current stage decides it; the stage must exist before this
        // call.
        const ImageSheetPtr sheet = display::newImageSheet("sheets/Cards-sheet.png", descriptor());
        ASSERT_TRUE(sheet);
        // The sheet keeps the name it was asked for apart from the variant actually read.
        EXPECT_EQ(sheet->filename(), "sheets/Cards-sheet.png");
        EXPECT_EQ(sheet->loadedFile(), c.loaded);
        EXPECT_EQ(sheet->bitmap()->pixel(0, 0), c.color);
        // The factor is bitmap size over content size, for example 160 / 40 = 4 for the largest
        // file.
        EXPECT_DOUBLE_EQ(sheet->factorX(), c.factor);
        EXPECT_DOUBLE_EQ(sheet->factorY(), c.factor);

        // Untrimmed: its rectangle scaled, shown at its descriptor size, centred.
        const auto plain = display::newImage(nullptr, sheet, 1);
        // Only the source rectangle grows with the factor. The size on the stage stays in
        // descriptor units, so a layout looks the same at every scale tested here.
        expectBounds(plain->sourceRect(), Bounds{0, 0, 10 * c.factor, 10 * c.factor});
        EXPECT_DOUBLE_EQ(plain->width(), 10);
        EXPECT_DOUBLE_EQ(plain->height(), 10);
        EXPECT_FALSE(plain->isTrimmed());
        expectBounds(plain->contentBounds(), Bounds{-5, -5, 5, 5});

        // Trimmed: the trimmed pixels at the trim offset inside the untrimmed picture, which is what
        // is centred on the object's position.
        const auto trimmed = display::newImage(nullptr, sheet, 2);
        trimmed->setPosition(100, 50);
        // With factor 4 the frame at x 10, 8 x 6 in size, is read from pixels 40 to 72 across and
        // 0 to 24 down.
        expectBounds(trimmed->sourceRect(), Bounds{10 * c.factor, 0, 18 * c.factor, 6 * c.factor});
        EXPECT_TRUE(trimmed->isTrimmed());
        EXPECT_DOUBLE_EQ(trimmed->width(), 8);
        EXPECT_DOUBLE_EQ(trimmed->height(), 6);
        EXPECT_DOUBLE_EQ(trimmed->sourceWidth(), 10);
        EXPECT_DOUBLE_EQ(trimmed->sourceHeight(), 10);
        // The left edge is 100 - 5 + 2 = 97 and the top 50 - 5 + 1 = 46, so the box ends at 105
        // and 52.
        expectBounds(trimmed->contentBounds(), Bounds{100 - 5 + 2, 50 - 5 + 1, 100 - 5 + 2 + 8, 50 - 5 + 1 + 6});

        test::BitmapCanvas canvas;
        stage.stage().draw(canvas, DrawState{});
        // Both images were put on the stage, the untrimmed one first, so the trimmed one is the
        // draw at index 1.
        ASSERT_EQ(canvas.draws.size(), 2u);
        EXPECT_EQ(canvas.draws[1].bitmap, sheet->bitmap());
        expectBounds(canvas.draws[1].source, trimmed->sourceRect());
        expectBounds(canvas.draws[1].dest, trimmed->contentBounds());
    }
}

TEST(ImageSheetTest, MissingVariantFallsBackToTheNextSmallerOne) {
    test::ScratchResources files;
    writeSheets(files, /*withHd=*/false);
    // The scale is passed explicitly, so no stage is needed.
    const ImageSheetPtr sheet =
        display::newImageSheet("sheets/Cards-sheet.png", descriptor(), BaseDirectory::Resource, 4.0);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->loadedFile(), "sheets/Cards-sheet-ipad.png");
    // The factor follows the file that was found, 80 / 40 = 2, not the requested scale of 4. Frame
    // 2 then spans 10 * 2 = 20 to 18 * 2 = 36 across; using 4 would read the wrong pixels.
    EXPECT_DOUBLE_EQ(sheet->factorX(), 2);
    expectBounds(sheet->sourceRect(2), Bounds{20, 0, 36, 12});
}

TEST(ImageSheetTest, ContentSizeDecidesTheFactorAndWithoutItTheVariantDoes) {
    // A variant that is not exactly twice the base: the content size maps frames onto it.
    auto bitmap = std::make_shared<Bitmap>(60, 30);
    // The last argument says 2, but the content size wins: 60 / 40 = 1.5, which moves frame 2 to
    // 10 * 1.5 = 15 through 18 * 1.5 = 27.
    ImageSheet mapped(bitmap, ImageSheetOptions::fromTable(descriptor()), "x.png", 2);
    EXPECT_DOUBLE_EQ(mapped.factorX(), 1.5);
    expectBounds(mapped.sourceRect(2), Bounds{15, 0, 27, 9});

    auto twice = std::make_shared<Bitmap>(80, 40);
    // With no content size to divide by, the variant scale of 2 is taken as the factor, and the 10
    // x 10 frame covers 20 x 20 pixels.
    ImageSheet unsized(twice, ImageSheetOptions::fromTable(descriptor(false)), "x.png", 2);
    EXPECT_DOUBLE_EQ(unsized.factorX(), 2);
    expectBounds(unsized.sourceRect(1), Bounds{0, 0, 20, 20});
}

TEST(ImageSheetTest, TrimFieldsDefaultWhenOnlySomeAreGiven) {
    auto frames =
        Table::list({Value(Table::make({{"x", 0}, {"y", 0}, {"width", 4}, {"height", 5}, {"sourceWidth", 6}}))});
    // One source field is enough to mark the frame as trimmed. Missing offsets become 0 and a
    // missing source size falls back to the frame's own, here the height of 5.
    const ImageSheetOptions o = ImageSheetOptions::fromTable(Table::make({{"frames", Value(frames)}}));
    ASSERT_EQ(o.frames.size(), 1u);
    EXPECT_TRUE(o.frames[0].trimmed);
    EXPECT_DOUBLE_EQ(o.frames[0].sourceX, 0);
    EXPECT_DOUBLE_EQ(o.frames[0].sourceY, 0);
    EXPECT_DOUBLE_EQ(o.frames[0].sourceWidth, 6);
    EXPECT_DOUBLE_EQ(o.frames[0].sourceHeight, 5);
}

TEST(ImageSheetTest, MalformedOptionsAreRefusedWithTheFrameAndField) {
    // Wraps the fields as the only frame of an options table, so that each case spells out just
    // the frame under test.
    const auto frame = [](std::initializer_list<std::pair<Value, Value>> fields) {
        return Table::make({{"frames", Value(Table::list({Value(Table::make(fields))}))}});
    };
    struct Case {
        TablePtr options;
        const char* says;
    };
    // Each case pairs options with text the error must contain. The backquotes around some field
    // names keep a stray letter elsewhere in the message from matching. Text such as "0" is not
    // converted to a number, and neither NaN nor infinity is accepted.
    const std::vector<Case> cases = {
        {Table::make(), "frames"},
        {Table::make({{"frames", 3}}), "frames"},
        {Table::make({{"frames", Value(Table::list({Value("x")}))}}), "frame 1"},
        {frame({{"x", 0}, {"y", 0}, {"width", 4}}), "height"},
        {frame({{"x", "0"}, {"y", 0}, {"width", 4}, {"height", 4}}), "`x`"},
        {frame({{"x", 0}, {"y", 0}, {"width", -4}, {"height", 4}}), "negative"},
        {frame({{"x", 0}, {"y", 0}, {"width", 4}, {"height", 4}, {"sourceX", "a"}, {"sourceWidth", 4}}), "sourceX"},
        {frame({{"x", std::nan("")}, {"y", 0}, {"width", 4}, {"height", 4}}), "`x`"},
        {frame({{"x", 0}, {"y", 0}, {"width", 4}, {"height", HUGE_VAL}}), "`height`"},
    };
    for (const Case& c : cases) {
        try {
            ImageSheetOptions::fromTable(c.options);
            // Reached only if nothing was thrown. It records the failure and lets the loop go on
            // to the remaining cases.
            ADD_FAILURE() << "accepted; expected an error saying " << c.says;
        } catch (const Error& e) {
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
    }
    auto zeroContent = descriptor();
    // The content size is a divisor of the factor, so zero must be refused when the options are
    // read.
    zeroContent->set("sheetContentWidth", 0);
    EXPECT_THROW(ImageSheetOptions::fromTable(zeroContent), Error);
}

TEST(ImageSheetTest, FramesOutsideTheImageOrABadFileGiveNoSheet) {
    test::ScratchResources files;
    files.png("small-sheet.png", 12, 12, Color{1, 1, 1, 1});  // frame 2 reaches x = 18
    files.bytes("corrupt-sheet.png", "not a png");
    ScopedLogCapture log;
    // The content size is left out on purpose. With it the factors would be 12 / 40 = 0.3 and 12 /
    // 20 = 0.6, frame 2 would end at 18 * 0.3 = 5.4, and the sheet would fit. At factor 1 it ends
    // at 18, beyond the 12 pixels.
    auto sized = descriptor(false);
    EXPECT_EQ(display::newImageSheet("small-sheet.png", sized, BaseDirectory::Resource, 1.0), nullptr);
    EXPECT_TRUE(log.contains("frame 2"));
    EXPECT_TRUE(log.contains("small-sheet.png"));
    // One capture serves all three loads and its lines add up, so each file has its own name to be
    // looked for.
    EXPECT_EQ(display::newImageSheet("corrupt-sheet.png", descriptor(), BaseDirectory::Resource, 1.0), nullptr);
    EXPECT_TRUE(log.contains("corrupt-sheet.png"));
    EXPECT_EQ(display::newImageSheet("absent-sheet.png", descriptor(), BaseDirectory::Resource, 1.0), nullptr);
    EXPECT_TRUE(log.contains("absent-sheet.png"));
}

// Frames handed over as they stand are held to the same rules as frames read from a table: a
// rectangle that is not a number once passed every comparison with the image's edges.
TEST(ImageSheetTest, FramesThatAreNotNumbersAreRefusedLikeAnyBadFrame) {
    const double nan = std::nan("");
    struct Case {
        const char* label;
        SheetFrame frame;
        const char* says;
    };
    // Infinity is reported with the same words as NaN. The rectangle of width -2 at x 4 ends at x
    // 2, inside the image, so comparing edges alone would not reveal it; the sign of the size
    // needs its own check.
    const std::vector<Case> cases = {
        {"NaN rectangle", SheetFrame::rect(nan, nan, nan, nan), "not made of numbers"},
        {"NaN width", SheetFrame::rect(0, 0, nan, 4), "not made of numbers"},
        {"infinite y", SheetFrame::rect(0, -HUGE_VAL, 4, 4), "not made of numbers"},
        {"NaN source size", SheetFrame::trim(0, 0, 4, 4, 0, 0, nan, 4), "not made of numbers"},
        {"negative size", SheetFrame::rect(4, 4, -2, 2), "negative size"},
        {"negative source size", SheetFrame::trim(0, 0, 4, 4, 0, 0, -1, 4), "negative source size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageSheetOptions options;
        // A good frame comes first, so the message has to name the failing one by its position,
        // counted from 1.
        options.frames = {SheetFrame::rect(0, 0, 2, 2), c.frame};
        try {
            // The frames skip the table reader here, so the sheet's constructor has to do the
            // checking.
            ImageSheet sheet(std::make_shared<Bitmap>(40, 20), options, "cards.png");
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_NE(e.message().find("frame 2"), std::string::npos) << e.message();
            EXPECT_NE(e.message().find(c.says), std::string::npos) << e.message();
        }
    }
}

TEST(ImageSheetTest, FrameIndexesOutOfRangeAreMisuse) {
    ImageSheet sheet(std::make_shared<Bitmap>(40, 20), ImageSheetOptions::fromTable(descriptor()), "cards.png");
    EXPECT_NO_THROW(sheet.frame(2));
    // Frame numbers start at 1, so with two frames 0 and 3 are the nearest wrong values on either
    // side.
    for (int bad : {0, 3, -1}) {
        try {
            sheet.frame(bad);
            ADD_FAILURE() << bad;
        } catch (const Error& e) {
            EXPECT_NE(e.message().find("out of range 1..2"), std::string::npos) << e.message();
        }
    }
    auto shared =
        std::make_shared<ImageSheet>(std::make_shared<Bitmap>(40, 20), ImageSheetOptions::fromTable(descriptor()));
    // A wrong frame number is passed on as an error, not turned into a null image and a warning as
    // an unusable file is.
    EXPECT_THROW(display::newImage(nullptr, shared, 3), Error);
}

}  // namespace
}  // namespace qk
