#pragma once

// The logical screen: 320 x 480 content units, "letterbox" scaled (the whole content area shows, as
// large as the window allows) and centred in the window. Around it lies the part of the window outside
// the content area, which content coordinates still reach: the screen origin is negative there.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/Geometry.hpp"

namespace qk {

class Screen {
public:
    static constexpr double kContentWidth = 320;
    static constexpr double kContentHeight = 480;

    // Window size in pixels; raises qk::Error when a side is not positive.
    Screen(int pixelWidth, int pixelHeight);
    void resize(int pixelWidth, int pixelHeight);

    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // The logical content area (320 x 480, or what an override says).
    double contentWidth() const { return widthOverride_.value_or(kContentWidth); }
    double contentHeight() const { return heightOverride_.value_or(kContentHeight); }
    double contentCenterX() const { return contentWidth() / 2; }
    double contentCenterY() const { return contentHeight() / 2; }
    // Overrides the content width or height (a simulated system bar eating into the screen) until
    // dropped with nullopt; the letterbox is laid out again over the new area. Raises qk::Error for a
    // side that is not a positive finite number. The caller then dispatches "resize".
    void overrideContentWidth(std::optional<double> width);
    void overrideContentHeight(std::optional<double> height);
    // The part of the content area that shows; with letterboxing all of it.
    double viewableContentWidth() const;
    double viewableContentHeight() const;
    // The whole window in content units.
    double actualContentWidth() const { return pixelWidth_ / scale_; }
    double actualContentHeight() const { return pixelHeight_ / scale_; }
    // Content units between the content area and the window's left (top) edge: the content coordinate
    // of the window's top-left corner, negative when the window is wider (taller) than the content.
    double screenOriginX() const;
    double screenOriginY() const;
    // Content units per pixel (the same on both axes).
    double contentScaleX() const { return 1 / scale_; }
    double contentScaleY() const { return 1 / scale_; }
    // Pixels per content unit, which picks the image variant.
    double imageScale() const { return scale_; }
    // "" below 1.5, "-ipad" from 1.5, "-ipadhd" from 4.
    std::string imageSuffix() const;
    // How much larger the variant's images are than the base ones: 1, 2 ("-ipad") or 4 ("-ipadhd").
    double imageFactor() const;

    Point pixelsToContent(Point pixel) const;
    Point contentToPixel(Point content) const;
    // Content units to window pixels, for the renderer.
    Affine contentToPixels() const;

    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }

    // Bumped by every resize that changed the size.
    std::uint64_t revision() const { return revision_; }

private:
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    void layOut();

    double scale_ = 1;
    std::optional<double> widthOverride_;
    std::optional<double> heightOverride_;
    bool statusBarHidden_ = false;
    std::uint64_t revision_ = 0;
};

}  // namespace qk
