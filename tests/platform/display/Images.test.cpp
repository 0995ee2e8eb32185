/*
 * Pins down how the default texture wrap modes reach a repeating image fill: the fill takes the
 * modes in force when it is made, and a scoped guard replaces them only for its own block.
 */
#include "platform/display/Images.hpp"

#include <gtest/gtest.h>

namespace qk {
namespace {

TEST(TextureWrapDefaults, RepeatingFillsTakeTheDefaultsOfTheMomentAndAGuardPutsThemBack) {
    const auto before = display::textureWrapDefaults();
    EXPECT_EQ(before.x, TextureWrap::ClampToEdge);
    EXPECT_EQ(before.y, TextureWrap::ClampToEdge);
    auto bitmap = std::make_shared<Bitmap>(4, 4);
    {
        // The guard has to be a named local, because the defaults come back when it is destroyed
        // at the closing brace.
        display::ScopedTextureWrap repeat({TextureWrap::Repeat, TextureWrap::MirroredRepeat});
        const Paint fill = display::repeatingImageFill(bitmap, Bounds::of(0, 0, 2, 2), 10, 20);
        EXPECT_EQ(fill.kind, Paint::Kind::Image);
        EXPECT_TRUE(fill.image.repeat);
        EXPECT_EQ(fill.image.tileWidth, 10);
        EXPECT_EQ(fill.image.tileHeight, 20);
        EXPECT_EQ(fill.image.wrapX, TextureWrap::Repeat);
        EXPECT_EQ(fill.image.wrapY, TextureWrap::MirroredRepeat);
        EXPECT_EQ(fill.image.rotation, 0);
    }
    EXPECT_EQ(display::textureWrapDefaults().x, TextureWrap::ClampToEdge);
    const Paint clamped = display::repeatingImageFill(bitmap, Bounds(), 8, 8);
    EXPECT_EQ(clamped.image.wrapX, TextureWrap::ClampToEdge);
    // The two name conversions must stay inverses of each other for these three modes.
    for (TextureWrap wrap : {TextureWrap::Repeat, TextureWrap::ClampToEdge, TextureWrap::MirroredRepeat}) {
        EXPECT_EQ(textureWrapFromName(textureWrapName(wrap)), wrap);
    }
}

}  // namespace
}  // namespace qk
