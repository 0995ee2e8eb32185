#pragma once

// An on-screen directional pad: four image buttons (left, up, right, down) around an optional centre
// image, hit-tested as four triangular sectors of one rectangle, for several fingers at once, with an
// optional auto-repeat while a button is held. Presses, slides and releases go out as "dPad" events
// {name, phase = "pressed" | "moved" | "released", target = the pad (the pressed button for a
// repeat), button = the button's id} on the global dispatcher.
//
// Sectors share the apex at the pad's local origin and are tried up, right, down, left, edges
// included: the centre and the diagonal between up and right select up, the one between right and
// down right, the one between down and left down. A touch on the margin `padding` around the buttons
// still selects its sector; a touch that slides off every sector keeps its button pressed until it
// lifts. The pad's listener lets every touch through to what lies beneath it.
//
// A pressed button holds its touch's focus and has no listener of its own: the platform hands the
// touch's later phases on to the pad, its nearest listening ancestor.
//
// Hold and repeat: every press restarts the hold delay (`holdDelayTime` ms, none: no repeat at all)
// and stops the repeat; when the delay runs out the newest pressed button is sent as "pressed" every
// `holdRefreshTime` ms (75). Releasing the newest button stops both; releasing another while some
// stay pressed restarts the delay. The timers are the pad's keyed pausable timers
// ("holdDelayTimerID", "holdRefreshTimerID").
//
// Options (filled into the given table, `buttons` and each description too): `x`, `y` (`centerX` -
// 160, `centerY` + 75 of the screen when the module was first used in the run), `padding` (0),
// `holdDelayTime`, `holdRefreshTime`, `referencePoint` or `anchorX`, `anchorY` (0.5), and `buttons`
// {left, up, right, down, center}: a direction set to false has no button; any other needs
// `imageSheet`, `sheetInfo`, `defaultImageName` and `overImageName` (otherwise "ERROR : QKUtil :
// imageFromImageSheet - missing input " is raised), with `id` (the direction's constant),
// `xButtonOffset`, `yButtonOffset` and `referencePoint` or `anchorX`, `anchorY`; `center` is an image
// style for QKStyle's `newImage`, drawn under the buttons.
//
// The owner stops the pad: `releaseAllButtons`, then it removes the pad from the display.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

inline constexpr const char* kDPadEvent = "dPad";
inline constexpr const char* kDPadLeft = "kDPadLeft";
inline constexpr const char* kDPadUp = "kDPadUp";
inline constexpr const char* kDPadRight = "kDPadRight";
inline constexpr const char* kDPadDown = "kDPadDown";

class QKDPadButton : public Group {
public:
    QKDPadButton(Value id, DisplayObjectPtr defaultImage, DisplayObjectPtr overImage);

    const Value& id() const { return id_; }
    bool isPressed() const { return pressed_; }
    // Shows the over image while pressed, the default image otherwise.
    void setPressed(bool pressed);

    Value getProperty(std::string_view name) const override;

private:
    Value id_;
    bool pressed_ = false;
    DisplayObjectPtr default_;
    DisplayObjectPtr over_;
};
using QKDPadButtonPtr = std::shared_ptr<QKDPadButton>;

class QKDPad : public Group {
public:
    static constexpr const char* kModuleName = "QKDPad";
    static constexpr const char* kHoldDelayTimerID = "holdDelayTimerID";
    static constexpr const char* kHoldRefreshTimerID = "holdRefreshTimerID";

    // `new` (options): the pad on the current stage, listening to its touches.
    static std::shared_ptr<QKDPad> new_(const Value& options = {});
    // Registers {new} and defines the globals kDPadEvent, kDPadLeft, kDPadUp, kDPadRight, kDPadDown.
    static void defineModule(const std::string& libPath);

    // By direction constant; null for a direction without a button.
    QKDPadButtonPtr button(const std::string& direction) const;
    const std::map<double, QKDPadButtonPtr>& focusedTouches() const { return focused_; }
    const std::vector<QKDPadButtonPtr>& pressedButtons() const { return pressed_; }
    std::optional<double> holdDelayTime() const { return holdDelayTime_; }
    std::optional<double> holdRefreshTime() const { return holdRefreshTime_; }

    // The button under a content point, or null.
    QKDPadButtonPtr buttonAt(double x, double y) const;
    // Answers true (the closure that listens answers false: the touch goes on beneath).
    bool onButtonTouch(const TablePtr& event);
    // Answers false when that touch presses that button already.
    bool pressButton(const QKDPadButtonPtr& button, double touchId);
    void releaseButton(double touchId);
    void releaseAllButtons();
    void startHoldDelay();
    void stopHoldDelay();
    void resetHoldDelay();
    void startHoldRefresh();
    void stopHoldRefresh();
    void refresh();

private:
    void dispatch(const char* phase, const QKDPadButtonPtr& button, bool fromButton = false);
    std::shared_ptr<QKDPad> shared() { return std::static_pointer_cast<QKDPad>(shared_from_this()); }

    std::map<std::string, QKDPadButtonPtr> buttons_;
    std::map<double, QKDPadButtonPtr> focused_;
    std::vector<QKDPadButtonPtr> pressed_;
    std::optional<double> holdDelayTime_;
    std::optional<double> holdRefreshTime_;
    Subscription touches_;
};
using QKDPadPtr = std::shared_ptr<QKDPad>;

}  // namespace qk
