#pragma once

// An endless strip of images travelling along one axis. Images are made as they come into view,
// placed edge to edge with optional random gaps and side offsets, and removed once they have left the
// screen. The owner moves the strip one step at a time with `moveBackground` (on every frame, say):
// the strip has no listener of its own.
//
// Options of `new_`:
// - `images`: the caller's list of image descriptions, used in cyclic order; the initial fill
//   lengthens it in place. A description is {file, width, height} (an image file at that size),
//   {imageSheet, sheetInfo, imageName} (a sheet frame) or {newImage = function(description) answering
//   a display object}; optional `offsetX`, `offsetY` are a number or a range {min, max} drawn anew
//   each time the image is made (the gap and side offset after it). Made images are anchored at their
//   centre (those of `newImage` are left as made) and keep the drawn `offsetX`, `offsetY` as fields.
// - `sense`: the direction, exactly one component non-zero; normalised in place, and given `norm` and
//   `normalize` operations.
// - `velocity`: the distance of one step along `sense`.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKMovingBackground : public Group {
public:
    // Raises "list of images is empty" and "Sense must be either vertical or horizontal".
    static std::shared_ptr<QKMovingBackground> new_(const TablePtr& options);

    static constexpr const char* kModuleName = "QKMovingBackground";
    // Registers the module {new (options)} under libPath .. "QKMovingBackground" unless the name has
    // a definition. Loading it also publishes it as the global QKMovingBackground of the run. `new`
    // raises "bad argument #1 to 'new' (table expected, got ...)" without options.
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKMovingBackground"; }

    const TablePtr& images() const { return images_; }
    const TablePtr& sense() const { return sense_; }
    double velocity() const { return velocity_; }
    // +1 while the strip spawns toward growing coordinates, -1 the other way.
    int direction() const { return direction_; }
    bool vertical() const { return vertical_; }
    // The live image of a description index (from 1), or null.
    DisplayObjectPtr liveImage(std::size_t index) const;

    // The initial fill, run by `new_`.
    void initialize();
    // Makes and places the image of one description index; answers whether it is off screen.
    bool infoToImage(std::size_t index);
    // One step: images made against their entered neighbour, off-screen ones removed, live ones moved.
    void moveBackground(std::optional<double> velocity = std::nullopt);
    // Opposite signs reverse the spawn direction; a change from or to 0 reverses nothing.
    void setVelocity(double velocity);

private:
    QKMovingBackground() = default;
    DisplayObjectPtr makeImage(const Value& description);
    bool isOffScreen(const DisplayObject& image) const;
    bool hasEntered(const DisplayObject& image) const;
    static double halfWidth(const DisplayObject& image);
    static double halfHeight(const DisplayObject& image);

    TablePtr images_;
    TablePtr sense_;
    double velocity_ = 0;
    int direction_ = 1;
    bool vertical_ = false;
    std::map<std::size_t, DisplayObjectPtr> live_;
    std::size_t fillStart_ = 0;  // the index of the first image of the initial fill
};

using QKMovingBackgroundPtr = std::shared_ptr<QKMovingBackground>;

}  // namespace qk
