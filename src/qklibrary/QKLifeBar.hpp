#pragma once

// A value shown as a row of fill images each worth `barValue` (hearts, segments), in a group under
// a mask. `setValue` fills images in order, each starting when the one before has arrived, and
// drains from the last image down; `value` keeps the number asked for, uncapped (a value past the
// last image shows every image full).
//
// Options (filled in place): `backgroundImage`, `foregroundImage` (image styles at (0, 0), under
// and over the fill), `fillImages` (image styles, at least one), `mask` (a mask image file; false
// for none; by default "assets/General/mask_life_bar" with ".png" added when the name has no
// extension), `maskOffset`, `maskScale`, `initialValue` 0, `barValue` 0, `totalValue`, `x`, `y` 0,
// `fillInset` {left, top, right, bottom} 0, `fillOffset` {x, y} 0, `fillScale` {x, y} 1,
// `fillAnchorX`, `fillAnchorY` 0.5 (a legacy `fillReferencePoint` wins), `speed` 1 (units a ms; 0
// means fixed time), `isFixedTime`, `animationTime` (the tween engine's default time, 500 ms),
// `orientation` {x 1, y 0}, `initialAngle`, `finalAngle` 0, `animation` "kLifeBarAnimationMove",
// `transition` "linear".
//
// Errors: "ERROR : QKLifeBar : new - fillImages needs at least one image" and, for the scale-mask
// animation without a mask, "ERROR : QKLifeBar : new - kLifeBarAnimationScaleMask needs a mask".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class ImprovedTransitionSlots;

enum class LifeBarAnimation { Move, MoveMask, ScaleFill, ScaleMask, Rotate };

// Dynamic callers reach `setValue` (value, animated, completion), `stop`, `pause` and `resume` by
// name, called as bar:operation(...); the labelled bar's `setValue` takes no completion.
class LifeBar : public Group {
public:
    std::string typeName() const override { return "GroupObject"; }

    const std::vector<DisplayObjectPtr>& fillImages() const { return fillImages_; }
    const std::shared_ptr<Group>& fillGroup() const { return fillGroup_; }
    double value() const { return value_.value_or(0); }
    double barValue() const { return barValue_; }
    double initialX() const { return initialX_; }
    double finalX() const { return finalX_; }
    double initialY() const { return initialY_; }
    double finalY() const { return finalY_; }

    // Brings the images to the value; the completion runs when the last step has arrived.
    void setValue(double value, bool animated = false, Function completion = {});
    void stop();
    void pause();
    void resume();

    const std::shared_ptr<ImprovedTransitionSlots>& transitions() const { return slots_; }
    Value getProperty(std::string_view name) const override;

protected:
    std::optional<double> previousValue() const { return value_; }
    std::optional<double> speedValue() const { return speed_; }

private:
    friend struct LifeBarBuilder;
    // One step: image `index` (from 0) to `fraction`, at once or tweened, then `done`.
    void animate(std::size_t index, double fraction, bool animated, std::function<void()> done);
    double timeFor(double distance) const;

    std::vector<DisplayObjectPtr> fillImages_;
    std::shared_ptr<Group> fillGroup_;
    std::optional<double> value_;
    double barValue_ = 0;
    Value totalValue_;
    double initialX_ = 0, finalX_ = 0, initialY_ = 0, finalY_ = 0;
    double initialAngle_ = 0, finalAngle_ = 0;
    double fillXScale_ = 1, fillYScale_ = 1;
    double maskScaleX_ = 1, maskScaleY_ = 1;
    double orientationX_ = 1, orientationY_ = 0;
    std::optional<double> speed_;
    bool isFixedTime_ = false;
    std::optional<double> animationTime_;
    LifeBarAnimation animation_ = LifeBarAnimation::Move;
    std::string transition_ = "linear";
    std::shared_ptr<ImprovedTransitionSlots> slots_;
};
using LifeBarPtr = std::shared_ptr<LifeBar>;

// A life bar with a counting label of value and total ("%d/10" with the default formats and a total
// of 10), drawn over everything.
class LabeledLifeBar : public LifeBar {
public:
    const DisplayObjectPtr& label() const { return label_; }
    const std::string& labelFormat() const { return labelFormat_; }
    // Counts the label to the value (animated: in 20 ms steps over the fill's distance at 1.5 x the
    // speed, or 200 ms without a speed), then sets the bar's value without a completion.
    void setValue(double value, bool animated = false);
    void stop();
    void pause();
    void resume();
    Value getProperty(std::string_view name) const override;

private:
    friend struct LifeBarBuilder;
    DisplayObjectPtr label_;
    std::string labelFormat_ = "%s/%s";
};
using LabeledLifeBarPtr = std::shared_ptr<LabeledLifeBar>;

namespace QKLifeBar {

inline constexpr const char* kModuleName = "QKLifeBar";

LifeBarPtr new_(const TablePtr& options);
// The labelled life bar: the defaults `mask` "assets/General/mask_loading_bar", `animationTime` 200,
// `totalValue` 0, `labelStyle` 1, `labelOffset` {0, 0}, `labelFormat` "%s/%s", `valueLabelFormat`
// and `totalLabelFormat` "%d", `anchorX`, `anchorY` 0.5 (or a `labelReferencePoint`) first.
LabeledLifeBarPtr newLabeled(const TablePtr& options);
// Registers the module table ({`new`} and the animation names) under libPath .. "QKLifeBar".
void defineModule(const std::string& libPath);

}  // namespace QKLifeBar
}  // namespace qk
