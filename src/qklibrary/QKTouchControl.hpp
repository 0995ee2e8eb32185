#pragma once

// A virtual pointer over one display group: it follows every touch on the group and reports the
// newest one as "touchControl" events on the global dispatcher (the platform's touch event itself,
// renamed), so that a screen can steer something without handling touches.
//
// Touches: the first touch down takes the stage's focus of every touch for the group and is sent;
// a touch that begins while others are held is not sent but becomes the current one; only the
// current touch's moves are sent; when the current touch lifts while others are held, the newest
// remaining one becomes current and the position jumps to where it began, with no event; the last
// touch to lift releases the focus and is sent. The handler consumes every touch it sees.
//
// Lifecycle: `new` (group) builds an inactive control and calls `initialize` (no position) and
// `calibrate` (nothing); `activate` listens to the group's touches, `deactivate` stops, releases the
// focus, sends an end at the last position (none when no touch was ever seen) and forgets the
// touches held. The control holds its group; the listener holds the control weakly.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

inline constexpr const char* kTouchControlEvent = "touchControl";

class QKTouchControl : public Object {
public:
    static constexpr const char* kModuleName = "QKTouchControl";

    // Raises qk::Error without a group.
    static std::shared_ptr<QKTouchControl> new_(const DisplayObjectPtr& group);
    // Registers {new ({group})} unless the name has a definition.
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKTouchControl"; }

    const DisplayObjectPtr& group() const { return group_; }
    const std::vector<double>& touchIds() const { return touchIds_; }
    // The event of a held touch as it began, or null.
    TablePtr touchRecord(double id) const;
    std::optional<double> x() const { return x_; }
    std::optional<double> y() const { return y_; }
    bool isActive() const { return listening_.isActive(); }

    void initialize();
    void calibrate() {}
    void activate();
    void deactivate();
    void setFocus(const Value& id = {});
    void removeFocus();
    // Answers true: the touch is consumed.
    bool onTouch(const TablePtr& event);

private:
    void dispatch(const TablePtr& event);

    DisplayObjectPtr group_;
    std::vector<double> touchIds_;
    std::map<double, TablePtr> touches_;
    std::optional<double> x_, y_;
    Subscription listening_;
};

}  // namespace qk
