#pragma once

// The child-mode flag, "kChildMode" of the settings store (absent until first set), set from the
// player's age: 13 or less is a child. A change is written at once and signalled on the shared hub
// as "kChildModeNotification" with the new flag.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKChildMode {

inline constexpr const char* kModuleName = "QKChildMode";
inline constexpr const char* kFlagKey = "kChildMode";
inline constexpr const char* kSignal = "kChildModeNotification";
inline constexpr double kAgeLimit = 13;

// Nothing without an age (nil); raises for an age that is no number.
void updateChildMode(const Value& age);
void setChildModeState(bool child);
// The stored flag; nothing while it was never set.
std::optional<bool> isChildModeEnabled();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKChildMode
