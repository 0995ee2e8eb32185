#pragma once

// A display group for physics bodies: its position is applied to its children instead of to itself.
// Reading `x` or `y` answers a virtual position (0 at creation); writing it moves every direct child
// on that axis by the new value minus the previous virtual one and records the new value, while the
// group's own frame stays where it is (bodies of the physics world follow their objects' moves).
// Children inserted after a write are not moved by earlier writes. Everything else is an ordinary
// display group.

#include <memory>
#include <string>
#include <string_view>

#include "platform/display/DisplayObject.hpp"

namespace qk {

class QKPhysicsGroup : public Group {
public:
    static constexpr const char* kModuleName = "QKPhysicsGroup";

    // `newGroup` (): a physics group on the current stage.
    static std::shared_ptr<QKPhysicsGroup> newGroup();
    // Registers {newGroup} unless the name has a definition.
    static void defineModule(const std::string& libPath);

    double virtualX() const { return virtualX_; }
    double virtualY() const { return virtualY_; }
    void setVirtualX(double x);
    void setVirtualY(double y);

    // `x` and `y` are the virtual position.
    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

private:
    double virtualX_ = 0;
    double virtualY_ = 0;
};

}  // namespace qk
