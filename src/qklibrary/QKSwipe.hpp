#pragma once

// Swipes on any display object: a touch listener that turns a drag into "swipe" events dispatched on
// the touched object, {name = "swipe", direction = "left" | "right" | "up" | "down"} over a shallow
// copy of the touch event's fields.
//
// A moving touch swipes as soon as it passes `xLimit` (or `yLimit`) from where it began; a touch that
// ends swipes on each axis whose speed from the touch's start time reached `speedSensitivity` units a
// second (an end in the start's own millisecond counts any displacement on an axis as a swipe on it:
// the division is IEEE's, |d| / 0 is infinite and 0 / 0 no number). Horizontal first, then vertical, so
// one step may send two. After a swipe the object's two-state machine ("kSwipeStateBegan",
// "kSwipeStateEnded") ignores the rest of the drag until the next touch begins. A cancelled touch
// changes nothing.
//
// One state machine and one start time per object, shared by every touch on it. The listener answers
// false: the touch goes on to what lies beneath. A swipe releases the touch's focus.
//
// Options (filled into the given table): `speedSensitivity` 100, `xLimit` and `yLimit` infinite.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk::QKSwipe {

inline constexpr const char* kModuleName = "QKSwipe";
inline constexpr const char* kSwipeEvent = "swipe";
inline constexpr const char* kSwipeStateBegan = "kSwipeStateBegan";
inline constexpr const char* kSwipeStateEnded = "kSwipeStateEnded";
inline constexpr const char* kSwipeInputBegin = "kSwipeInputBegin";
inline constexpr const char* kSwipeInputEnd = "kSwipeInputEnd";

// Does nothing when the object has a swipe listener already (its field `swipeEventListener`).
void addSwipeEventListener(const DisplayObjectPtr& object, const Value& options = {});
// Does nothing when it has none.
void removeSwipeEventListener(const DisplayObjectPtr& object);
// The state of the object's swipe machine, or nil without a listener.
Value swipeState(const DisplayObjectPtr& object);

// Registers {addSwipeEventListener, removeSwipeEventListener}.
void defineModule(const std::string& libPath);

}  // namespace qk::QKSwipe
