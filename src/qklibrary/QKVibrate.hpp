#pragma once

// Vibration, unless the player switched it off: the switch is "kQKVibrateEnabled" of the settings
// store (absent reads as on), read once when the module loads and changed only through `setEnabled`.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKVibrate {

inline constexpr const char* kModuleName = "QKVibrate";
inline constexpr const char* kEnabledKey = "kQKVibrateEnabled";

void init();
void vibrate();
bool getEnabled();
// Writes the switch (saved at once) when it differs or `force` is set.
void setEnabled(bool enabled, bool force = false);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKVibrate
