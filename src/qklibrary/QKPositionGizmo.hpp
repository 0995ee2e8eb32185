#pragma once

// A debug crosshair: a horizontal and a vertical line through the screen and a coordinates text at
// their crossing. While enabled, the mouse with its secondary button down moves the cross, the arrow
// keys step it (0.25 units a key event, 8 with shift), and "h" pressed hides or shows it and prints
// the coordinates. The coordinates are the content position of the cross, or its position in the
// local units of a relative object; a target object is moved along to them. Target and relative
// object are held weakly and forgotten when they are removed from the display.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/TextObject.hpp"

namespace qk::QKPositionGizmo {

inline constexpr const char* kModuleName = "QKPositionGizmo";
inline constexpr double kStep = 0.25;
inline constexpr double kShiftStep = 8;

class Gizmo : public std::enable_shared_from_this<Gizmo> {
public:
    // Hidden and disabled; its group is on the stage.
    static std::shared_ptr<Gizmo> make();
    ~Gizmo();

    void setVisible(bool visible);
    void toggleVisibility() { setVisible(!visibility_); }
    void enableGizmo();
    void disableGizmo();
    // Disables the gizmo and makes a fresh listener, which waits for `enableGizmo`.
    void updateGizmo();
    void setTarget(const DisplayObjectPtr& target, const DisplayObjectPtr& relative);
    void setRelative(const DisplayObjectPtr& relative);

    bool isShown() const { return visibility_; }
    bool isEnabled() const { return enabled_; }
    // The cross in content units, and the coordinates it shows.
    Point cross() const;
    Point coordinates() const;
    const GroupPtr& group() const { return group_; }
    const std::shared_ptr<TextObject>& text() const { return text_; }
    DisplayObjectPtr target() const { return target_.lock(); }

    // A global key or mouse event (the listener's work); never consumed.
    void handle(const TablePtr& event);

private:
    Gizmo() = default;
    void build();
    void follow();

    GroupPtr group_;
    std::shared_ptr<TextObject> text_;
    std::shared_ptr<TextObject> shadow_;
    std::shared_ptr<Line> horizontal_;
    std::shared_ptr<Line> vertical_;
    std::weak_ptr<DisplayObject> target_;
    std::weak_ptr<DisplayObject> relative_;
    Subscription targetGone_;
    Subscription relativeGone_;
    Function listener_;
    bool visibility_ = false;
    bool enabled_ = false;
};

// The module table {new}; a gizmo's table has the operations above.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKPositionGizmo
