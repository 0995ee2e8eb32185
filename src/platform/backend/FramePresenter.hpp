#pragma once

// Draws the stage on a canvas frame after frame, redrawing only the pixels that changed when it can.
//
// A frame redraws everything the first time, after `redrawEverything` (the window was exposed, its
// pixels were lost), when the canvas keeps no pixels between frames (an accelerated renderer),
// when the output's size, the screen's map to pixels or its content scale changed, after a change
// nobody reported (`untrackedDisplayRevision`), and when the stage cannot bound what changed.
// Otherwise it takes the stage's damage, merges the boxes into a few rectangles of whole pixels and
// redraws each: cleared to the background, the objects that reach it drawn clipped to it. Where
// the canvas answers that a rectangle's edge cut a stretched copy it could not draw exactly (see
// SdlCanvas), the rectangle is grown over it and drawn again; a frame whose rectangles would cover
// most of the output, or that drew a bitmap rewritten in place, is drawn whole. What is outside the
// rectangles keeps the last frame's pixels, which are the same as a whole redraw would give.
//
// One presenter draws one stage: it takes the stage's damage, which nobody else may take.

#include <cstdint>
#include <vector>

#include "platform/graphics/Geometry.hpp"

namespace qk {

class Screen;
class SdlCanvas;
class Stage;

class FramePresenter {
public:
    FramePresenter(Stage& stage, Screen& screen);

    struct Frame {
        // The whole output was drawn.
        bool everything = false;
        // What was redrawn, in output pixels; none when nothing changed.
        std::vector<PixelRect> rects;
        long long pixels() const;
    };

    // Draws what changed since the last frame; answers what it redrew (also kept as `lastFrame`).
    const Frame& draw(SdlCanvas& canvas, const Color& background);
    // The next frame redraws everything.
    void redrawEverything() { everything_ = true; }
    const Frame& lastFrame() const { return frame_; }

    // A frame redraws at most this many rectangles; more are merged.
    static constexpr std::size_t kMaxRects = 8;
    // Rectangles that would cover more than this share of the output are drawn as the whole.
    static constexpr double kWholeShare = 0.6;
    // A rectangle is grown over cut copies at most this many times before the frame is drawn whole.
    static constexpr int kMaxGrowths = 4;

private:
    Stage& stage_;
    Screen& screen_;
    bool everything_ = true;
    std::uint64_t screenRevision_ = 0;
    std::uint64_t untrackedRevision_ = 0;
    Frame frame_;
};

// Merges rectangles: any two whose union is no larger than both together become that union, then
// the pair whose union adds the least is merged until at most `most` are left. Empty ones go.
std::vector<PixelRect> mergeRects(std::vector<PixelRect> rects, std::size_t most);

}  // namespace qk
