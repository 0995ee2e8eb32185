#pragma once

// QKButton (module "QKWidget.Core.QKButton" under the library path): the touch core of the library's
// own button family. `addFeaturesTo` turns a display group into a button: an invisible touch area of
// the config's `width` x `height`, centred on the group's origin and inserted on top of its children,
// runs every touch through one handler that follows one touch id at a time, calls the config's look
// callbacks (`graphics`) and action callbacks (`action`) and locks the back key (module lock of
// QKBackKeyListeners, the record as its token) while the button is held.
//
// The config is the caller's table, kept by reference: callbacks are looked up at each call, so the
// caller may change them while the button lives. Every callback gets (button, event, extras...).
// Fallbacks: `pressing` calls the `pressed` look of the button's record config, `releasing` its
// `released` look, a missing action does nothing, a missing `onEvent` answers true.
//
// Order of the calls:
//   began inside             pressing, onPress, onEvent
//   began outside            onEvent
//   moved in, was in         onDrag, onEvent
//   moved in, was out        pressing, onCrossToInBounds, onEvent
//   moved out, was in        releasing, onCrossToOutBounds, onEvent
//   moved out, was out       onDrag, onEvent
//   ended in                 onReleaseInBounds, releasing, onEvent
//   ended out                onReleaseOutBounds, onEvent
//   cancelled in             onCancel, releasing, onEvent
//   cancelled out / no touch onCancel, onEvent
// A "moved" while no touch is followed (a finger that came down beside the button and slid on) first
// runs a "began" copy of itself. An event of another id than the followed one is ignored and answers
// nothing, so it goes on to what lies beneath. The handler's answer is `onEvent`'s.
//
// A held button whose touch area leaves the display (the button removed, or the area replaced by
// `setupInteraction`) ends its touch without callbacks: the focus goes and the back key is unlocked,
// so no screen is left with a locked back key.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"

namespace qk {

class QKButton;
using QKButtonPtr = std::shared_ptr<QKButton>;

// The feature record `qkbutton` of a button object.
class QKButton : public Object {
public:
    static constexpr const char* kModuleName = "QKWidget.Core.QKButton";

    // Resolves a callback by table ("graphics" or "action") and name; the default reads the config's
    // tables. A kind that forwards its callbacks (ButtonMultiState) installs its own.
    using Lookup = std::function<Value(std::string_view table, std::string_view name)>;

    // The object, made a button with `config` (the config must carry `width` and `height`). An object
    // that already has a `qkbutton` record is answered unchanged.
    static Value addFeaturesTo(const Value& object, const TablePtr& config, Lookup lookup = {});
    static void setDebug(bool flag);
    // {graphics = {pressing, pressed, releasing, released}, action = {onPress, ..., onEvent}}: one
    // table per run.
    static TablePtr defaults();

    // The record of a button object (null when it has none, or only a minimal table record).
    static QKButtonPtr of(const Value& object);
    // The config of the object's `qkbutton` record, full or minimal, or null.
    static TablePtr configOf(const Value& object);

    std::string typeName() const override { return "QKButton"; }

    void setupInteraction();
    void setActive(bool flag);
    bool isInBounds(double x, double y) const;
    // true, false, or nil while no touch is followed.
    Value getTouchState() const;
    // Sends a one-level copy of `event` (default {name "touch", id false}) as "cancelled" to the area.
    void cancelTouch(const Value& event = {});
    void setTouchAreaPosition(double x, double y);

    const TablePtr& config() const { return config_; }
    const std::shared_ptr<Rect>& touchArea() const { return touchArea_; }
    // The followed touch: its id, true for one without an id, nil when none.
    const Value& touchID() const { return touchID_; }
    // The object the record belongs to (nil once it has gone).
    Value object() const;

    // Calls a callback by table and name with (first, event, extras); answers its results, or the
    // fallback's.
    Values call(std::string_view table, std::string_view name, const Value& first, const Value& event,
                const Values& extras = {}) const;

private:
    QKButtonPtr self() { return std::static_pointer_cast<QKButton>(shared_from_this()); }
    Values handle(const Value& event, const Values& extras);
    void endFollowing(const Value& id);
    void unlockBackKey();

    std::weak_ptr<DisplayObject> object_;
    TablePtr config_;
    Lookup lookup_;
    std::shared_ptr<Rect> touchArea_;
    Value touchID_;
    Value touchIsInBounds_;
    bool locked_ = false;
};

namespace QKButtonModule {
Value makeModule();
void defineModule(const std::string& libPath);
}  // namespace QKButtonModule

}  // namespace qk
