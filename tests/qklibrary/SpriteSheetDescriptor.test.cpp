/*
 * Checks sprite sheet descriptors against real sheets: looking up frames by name, sharing one
 * sheet object per image, and the sizes a trimmed frame reports. The fixture loads the card
 * descriptor through QKRequire, which must hand back a table already carrying its operations, and
 * builds image sheets through QKUtil from the image path and the same module path. Frames are
 * looked up both through the descriptor's own table functions and through the C++ helpers. Frame
 * indexes count from 1, so the last of the 61 cards has index 61.
 */
#include "qklibrary/SpriteSheetDescriptor.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// The shipped card sheet, loaded by its module path from the app's resources: 500 x 370 with 61
// frames, the cards 44 x 60 drawn of a 43 x 60 picture.
class CardSheetTest : public EngineTest {
protected:
    static constexpr const char* kModule = "assets.ScreenGame.Cards-sheet";
    static constexpr const char* kImage = "assets/ScreenGame/Cards-sheet.png";

    TablePtr descriptor() { return QKRequire::oldRequire(kModule).asTable(); }
    // Nothing is kept in the fixture: the caller gets the only reference it hands out, which the
    // lifetime test relies on.
    ImageSheetPtr sheet() { return QKUtil::newImageSheet(kImage, kModule).first; }
};

TEST_F(CardSheetTest, TheLoaderGivesTheDescriptorItsOperations) {
    const TablePtr d = descriptor();
    ASSERT_TRUE(SpriteSheetDescriptor::isDescriptor(Value(d)));
    // The descriptor is passed as the first argument, since its functions take the table they work
    // on as a parameter.
    const Value sheet = d->get("getSheet").asFunction()(Values{d})[0];
    ASSERT_TRUE(sheet.isTable());
    EXPECT_EQ(sheet, d->get("sheet"));
    EXPECT_EQ(sheet["sheetContentWidth"], Value(500));
    EXPECT_EQ(sheet["sheetContentHeight"], Value(370));
    EXPECT_EQ(sheet["frames"].asTable()->length(), 61u);

    const Function getFrameIndex = d->get("getFrameIndex").asFunction();
    EXPECT_EQ(getFrameIndex(values(d, "back01"))[0], Value(1));
    EXPECT_EQ(getFrameIndex(values(d, "clubs_10"))[0], Value(3));
    EXPECT_EQ(getFrameIndex(values(d, "spades_9"))[0], Value(61));
    // An unknown name gives nil here rather than raising; the C++ helper answers std::nullopt for
    // a name it cannot use.
    EXPECT_TRUE(getFrameIndex(values(d, "jokers_1"))[0].isNil());
    EXPECT_EQ(SpriteSheetDescriptor::getFrameIndex(d, "hearts_1"), 28);
    EXPECT_EQ(SpriteSheetDescriptor::getFrameIndex(d, Value()), std::nullopt);

    // An index that is no whole number within range names no frame.
    const TablePtr odd = Table::make({{"frameIndex", Table::make({{"big", 1e20}, {"half", 1.5}, {"text", "1"}})}});
    // 1e20 is a whole number far beyond any frame range, 1.5 has a fraction, and "1" is text: none
    // of them may be rounded, cut or converted into an index.
    for (const char* name : {"big", "half", "text"})
        EXPECT_EQ(SpriteSheetDescriptor::getFrameIndex(odd, name), std::nullopt) << name;

    // Only descriptors are given operations.
    const TablePtr other = Table::make({{"frames", Table::make()}});
    // The call must leave a table that is no descriptor untouched and must not raise, as the
    // loader may meet any kind of module result.
    SpriteSheetDescriptor::supplyOperations(Value(other));
    EXPECT_TRUE(other->get("getSheet").isNil());
}

TEST_F(CardSheetTest, OneSheetPerImagePathWhileItIsHeld) {
    ImageSheetPtr first = sheet();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frameCount(), 61);
    // The second request happens while the first sheet is still held, so it must return the same
    // object and not an equal copy.
    EXPECT_EQ(sheet(), first);
    // A weak pointer watches the sheet without owning it. Whatever remembers sheets by path may
    // not own them either, or the sheet would outlive its last user and the check after the reset
    // would fail.
    const std::weak_ptr<ImageSheet> weak = first;
    first.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(CardSheetTest, ACardFrameReportsItsUntrimmedSize) {
    const ImageSheetPtr s = sheet();
    const auto card = QKUtil::imageFromImageSheet(Value(s), kModule, "hearts_12");
    ASSERT_TRUE(card);
    // Only the width tells the two sizes apart: the untrimmed picture is 43 wide while 44 is
    // drawn, and the height is 60.
    EXPECT_EQ(card->getProperty("width"), Value(43));
    EXPECT_EQ(card->getProperty("trimWidth"), Value(44));
    EXPECT_EQ(card->getProperty("height"), Value(60));
    // The last argument asks for the drawn size instead, so the width becomes 44.
    const auto drawnSize = QKUtil::imageFromImageSheet(Value(s), kModule, "hearts_12", true);
    EXPECT_EQ(drawnSize->getProperty("width"), Value(44));

    // Turned by 90 degrees on a centred anchor, the content width is the untrimmed height times yScale.
    card->setRotation(90);
    // The quarter turn swaps the axes: the content width is 60 * 1.5 = 90 and the content height
    // stays 43 * 1 = 43. The comparison allows a tiny difference because rotation goes through
    // floating point.
    card->setYScale(1.5);
    EXPECT_NEAR(card->getProperty("contentWidth").asNumber(), 60 * 1.5, 1e-9);
    EXPECT_NEAR(card->getProperty("contentHeight").asNumber(), 43, 1e-9);
}

}  // namespace
}  // namespace qk

namespace qk {
namespace {

// The standard contents' sheets load by their module paths under the library path with the same
// operations; the base feedback sheet is 444 x 184 with its seven untrimmed frames.
TEST_F(CardSheetTest, TheStandardContentsSheetsLoadWithTheirOperations) {
    const TablePtr feedback =
        QKRequire::oldRequire("qklibrary.QKAssets.QKContentFeedback.QKContentFeedback-sheet").asTable();
    ASSERT_TRUE(SpriteSheetDescriptor::isDescriptor(Value(feedback)));
    const Value sheet = feedback->get("sheet");
    EXPECT_EQ(sheet["sheetContentWidth"], Value(444));
    EXPECT_EQ(sheet["sheetContentHeight"], Value(184));
    ASSERT_EQ(sheet["frames"].asTable()->length(), 7u);
    for (const char* frame :
         {"box_rating", "bt_qorviklong_notpressed", "bt_qorviklong_pressed", "bt_qorvikshort_notpressed",
          "bt_qorvikshort_pressed", "ratingstar_off", "ratingstar_on"}) {
        const auto index = SpriteSheetDescriptor::getFrameIndex(feedback, frame);
        // Stops the test on a missing name, because the index is dereferenced on the next line.
        ASSERT_TRUE(index) << frame;
        EXPECT_TRUE(sheet["frames"][*index]["sourceWidth"].isNil()) << frame << " is untrimmed";
    }
    // These sheets are only checked for loading as descriptors; their sizes and frame names are
    // not pinned here.
    for (const char* module : {"qklibrary.QKAssets.QKContentLoading.QKContentLoading-sheet",
                               "qklibrary.QKAssets.QKContentParentalGate.QKContentParentalGate-sheet",
                               "qklibrary.QKAssets.QKContentParentalGate.QKContentParentalGateTiles-sheet",
                               "qklibrary.QKAssets.QKContentRating.QKContentRatingTiles-sheet",
                               "qklibrary.QKAssets.QKContentYearPicker.QKContentYearPicker-sheet"}) {
        EXPECT_TRUE(SpriteSheetDescriptor::isDescriptor(QKRequire::oldRequire(module))) << module;
    }
}

}  // namespace
}  // namespace qk
