#pragma once

// The scheduler wrapper under the local notifications: the maker's native notification module
// "QKNNativeLocalNotifications" (when the platform registry has it), else on Windows Phone the host
// bridge "WPLocalNotifications", else none ("Vantor Enterprise: QKNNativeLocalNotifications
// missing." is printed once per run). Without a module every operation does nothing and answers
// nothing; `isAvailable` is false without one, on Android true only from API level 21.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKNativeLocalNotifications {

inline constexpr const char* kModuleName = "QKNativeLocalNotifications";
inline constexpr const char* kNativeModuleName = "QKNNativeLocalNotifications";
inline constexpr int kMinimumAndroidApiLevel = 21;

// When: a delay in seconds or a UTC date table; answers the module's notification id.
Value scheduleNotification(const Value& when, const Value& options);
// An id, or nil for all.
void cancelNotification(const Value& id);
bool isAvailable();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKNativeLocalNotifications
