#pragma once

// A progress bar whose fill images move or scale with a value between a minimum and a maximum.
//
// Options (filled in place): `initialValue` 0, `minValue` 0, `maxValue` 100, `x` centerX, `y`
// screenTop, `fillOffsetX`, `fillOffsetY` 0, `fillInsetLeft`, `fillInsetTop`, `fillInsetRight`,
// `fillInsetBottom` 0, `maxXScale` 1, `minXScale` 0.001, `maxYScale` 1, `minYScale` 0.001,
// `backgroundImage`, `foregroundImage`, `fillImages` (required: entries {image, speed, and optional
// insets, scales and animation}), `fillAnchorX`, `fillAnchorY` 0.5, `mask`, `maskProperties`,
// `speed` 1, `orientation` {x 1, y 0}, `animation` "kLoadingBarAnimationMove", `transition` "linear".
//
// The value is not clamped: the fraction shown is |value - min| / |max - min|, so a value below
// the minimum shows the fraction of its distance below it (-20 of 0 to 100 gives 0.2) and a value
// above the maximum a fraction above 1. A bar whose minimum equals its maximum holds value 0. An
// animated step of an entry without a `speed` (or 0) takes the tween engine's default time.
//
// Errors: "ERROR : QKLoadingBar : new - fillImages is required" and, for a mask file that cannot be
// loaded, "ERROR : QKLoadingBar : new - cant find the mask <file>".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class ImprovedTransitionSlots;

enum class LoadingBarAnimation { Move, Scale, Unknown };

struct LoadingBarFill {
    DisplayObjectPtr image;
    double initialX = 0, finalX = 0, initialY = 0, finalY = 0;
    double initialXScale = 1, finalXScale = 1, initialYScale = 1, finalYScale = 1;
    double speed = 0;
    LoadingBarAnimation animation = LoadingBarAnimation::Move;
};

// Dynamic callers reach `setValue` and `setPercent` (number, animated, completion), `stop`, `pause`
// and `resume` by name, called as bar:operation(...).
class LoadingBar : public Group {
public:
    std::string typeName() const override { return "GroupObject"; }

    const std::vector<LoadingBarFill>& fills() const { return fills_; }
    const DisplayObjectPtr& background() const { return background_; }
    const DisplayObjectPtr& foreground() const { return foreground_; }
    double value() const { return value_; }
    double percent() const { return percent_; }

    void setValue(double value, bool animated = false, Function completion = {});
    // Runs every fill image's animation with the fraction; the completion runs once, when every
    // image has arrived.
    void setPercent(double fraction, bool animated = false, Function completion = {});
    void stop();
    void pause();
    void resume();

    const std::shared_ptr<ImprovedTransitionSlots>& transitions() const { return slots_; }
    Value getProperty(std::string_view name) const override;

private:
    friend struct LoadingBarBuilder;
    void animate(const LoadingBarFill& fill, double fraction, bool animated, std::function<void()> done);

    std::vector<LoadingBarFill> fills_;
    DisplayObjectPtr background_, foreground_;
    double minValue_ = 0, maxValue_ = 100;
    double value_ = 0, percent_ = 0;
    double speed_ = 1;
    std::string transition_ = "linear";
    std::shared_ptr<ImprovedTransitionSlots> slots_;
};
using LoadingBarPtr = std::shared_ptr<LoadingBar>;

namespace QKLoadingBar {

inline constexpr const char* kModuleName = "QKLoadingBar";

LoadingBarPtr new_(const TablePtr& options);
// Registers the module table ({`new`} and the animation names) under libPath .. "QKLoadingBar".
void defineModule(const std::string& libPath);

}  // namespace QKLoadingBar
}  // namespace qk
