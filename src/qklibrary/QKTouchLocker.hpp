#pragma once

// Touch locks: invisible, hit-testable rectangles that take every touch and tap landing on them, so
// that nothing beneath reacts while a modal screen, popup or transition shows. A lock covers the
// visible screen or the content bounds of an owner group, grown by a margin on every side (a
// negative margin shrinks it). The one lock an owner holds is recorded on the owner as `touchLock`;
// the rectangles of `new_`, `newLocalLocker` and `newGlobalLocker` are the caller's and never
// recorded.
//
// Geometry is in the owner's local units: the lock of (width, height, x, y) spans
// (width + 2 margin) by (height + 2 margin) from (round(x) - margin, round(y) - margin), where round
// takes halves up, and values within 0.00001 below a half too.

#include <memory>
#include <string>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"

namespace qk::QKTouchLocker {

using Lock = std::shared_ptr<Rect>;

// floor(v + 0.50001).
double round(double v);

// Removes the owner's recorded lock, if any.
void unlockTouch(const GroupPtr& owner);
// A lock over the owner's content bounds (measured before the previous lock goes), inserted on top
// of the owner and recorded.
Lock lockLocalTouch(const GroupPtr& owner, double margin = 0);
// A lock over the visible screen (the screen metrics used as the owner's local units), inserted on
// top of the owner and recorded.
Lock lockGlobalTouch(const GroupPtr& owner, double margin = 0);
// A lock of the given size with its top-left corner at (x, y), not inserted anywhere.
Lock new_(double margin, double width, double height, double x = 0, double y = 0);
Lock newLocalLocker(const GroupPtr& owner, double margin = 0);
Lock newGlobalLocker(const GroupPtr& owner, double margin = 0);

// The lock the owner holds, or null.
Lock touchLock(const GroupPtr& owner);

inline constexpr const char* kModuleName = "QKTouchLocker";
// Registers the module under libPath .. "QKTouchLocker" unless the name has a definition: the six
// functions in the system's argument order, `new` being (owner, margin, width, height, x, y) with the
// owner unused. A margin, x or y that is not a number counts as 0. `lockLocalTouch`,
// `lockGlobalTouch` and `newLocalLocker` raise "bad argument #1 to '<name>' (group expected, got
// ...)" without a display group; `new` raises for a width or height that is not a number.
void defineModule(const std::string& libPath);

}  // namespace qk::QKTouchLocker
