#pragma once

// A power or timing meter: a marker that bounces between the two ends of a track over a
// background and reports a value from 0 (the initial end) to 100 (the final end).
//
// Options (filled in place): `backgroundImage` and `markerImage` (image styles, both required),
// `markerInsetLeft`, `markerInsetTop`, `markerInsetRight`, `markerInsetBottom` 0, `speed` 0.25
// (units a ms), `animationTimes` 10 (legs of a run), `orientation` {x 0, y 1}. The track runs from
// the background's position plus the left and top insets to it less the right and bottom insets,
// each end pushed out by half the background's size along the orientation.
//
// A run (`start`) alternates legs, the first towards the final end; phase "start" of the global
// event "powerBar" {target, phase, value} goes out once the first leg has begun, "stop" when the run
// ends, "pause" and "resume" with those operations. Errors: "ERROR : QKPowerBar : new -
// backgroundImage is required" and "... markerImage is required".

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class ImprovedTransitionSlots;

// Dynamic callers reach every operation below by name, called as bar:operation(...); a stop count
// or a number of legs that is no whole number is never met (every leg runs).
class PowerBar : public Group {
public:
    std::string typeName() const override { return "GroupObject"; }

    const DisplayObjectPtr& marker() const { return marker_; }
    double initialX() const { return initialX_; }
    double finalX() const { return finalX_; }
    double initialY() const { return initialY_; }
    double finalY() const { return finalY_; }
    double speed() const { return speed_; }
    int animationTimes() const { return animationTimes_; }

    // Runs legs until the counter (from `animationTimes`) equals `stopCount`, then glides to
    // `value` when given and stops; without a stop count it runs every leg and stops.
    void start(std::optional<int> stopCount = {}, std::optional<double> value = {});
    // `legs` legs, then a glide to the value, then stop.
    void startWithValue(double value, int legs = 0);
    void stop();
    void pause();
    void resume();
    // Marker to the initial end, without an event.
    void reset();
    // Marker to the value's position at once, without an event.
    void setValue(double value);
    double getValue() const;
    std::pair<double, double> getMarkerPositionForValue(double value) const;
    // Tweens the marker to the point in (distance / speed) ms with the engine's default easing.
    void animateMarker(double x, double y, std::function<void()> completion);

    const std::shared_ptr<ImprovedTransitionSlots>& transitions() const { return slots_; }
    Value getProperty(std::string_view name) const override;

private:
    friend struct PowerBarBuilder;
    void leg(const std::shared_ptr<int>& counter, std::optional<int> stopCount, std::optional<double> value,
             bool towardsFinal);
    void dispatch(const char* phase);

    DisplayObjectPtr marker_;
    double initialX_ = 0, finalX_ = 0, initialY_ = 0, finalY_ = 0;
    double speed_ = 0.25;
    int animationTimes_ = 10;
    std::shared_ptr<ImprovedTransitionSlots> slots_;
};
using PowerBarPtr = std::shared_ptr<PowerBar>;

namespace QKPowerBar {

inline constexpr const char* kModuleName = "QKPowerBar";

PowerBarPtr new_(const TablePtr& options);
// Registers the module table ({`new`}) under libPath .. "QKPowerBar".
void defineModule(const std::string& libPath);

}  // namespace QKPowerBar
}  // namespace qk
