#pragma once

// A parallax background: layers stacked in one display group, each a tiled grid controller whose
// group moves at its own fraction (`velocityFactor`) of every move of the parallax. It moves when its
// owner calls `move` or `setPosition`, or by itself on every frame between `start` and `stop`.
//
// Options of `new_`: `layers` (required: one grid-controller option table per layer, plus
// `layerXOffset` 0, `layerYOffset` 0, `velocityFactor` 1 (a number, or {x, y}) and `zIndex` 1, all
// filled in place), `velocity` 1 (distance per frame) and `orientation` {x = -1, y = 0}, both also
// filled into the options when absent (a given orientation is read as it is, a missing component as 0).

#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKGridController.hpp"

namespace qk {

class QKParallax : public Group {
public:
    static std::shared_ptr<QKParallax> new_(const TablePtr& options);

    static constexpr const char* kModuleName = "QKParallax";
    // Registers the module {new (options)} under libPath .. "QKParallax" unless the name has a
    // definition; `new` raises "bad argument #1 to 'new' (table expected, got ...)" without options.
    static void defineModule(const std::string& libPath);
    ~QKParallax() override;

    std::string typeName() const override { return "QKParallax"; }

    double velocity() const { return velocity_; }
    void setVelocity(double velocity) { velocity_ = velocity; }
    Point orientation() const { return orientation_; }
    void setOrientation(Point orientation) { orientation_ = orientation; }
    // The grid controllers, in option order.
    const std::vector<QKGridControllerPtr>& layers() const { return layers_; }
    // A layer's horizontal and vertical factors.
    static Point velocityFactor(const QKGridController& layer);

    // Every layer's group moves by (dx, dy) times its factors, and its grid is updated.
    void move(double dx, double dy);
    // The parallax group goes to (x, y); each layer's group moves back within it by the share of the
    // change it does not follow, so on screen every layer moves by its factor times the change.
    void setPosition(double x, double y);
    // Empties every layer and loads its grid window at (x, y); the cells come at the next update.
    void loadPosition(double x, double y);
    // Moves by `velocity` x `orientation` on every frame between the two.
    void start();
    void stop();
    void enterFrame();
    bool isRunning() const { return static_cast<bool>(frameListener_); }

private:
    QKParallax() = default;

    double velocity_ = 1;
    Point orientation_{-1, 0};
    std::vector<QKGridControllerPtr> layers_;
    Function frameListener_;
};

using QKParallaxPtr = std::shared_ptr<QKParallax>;

}  // namespace qk
