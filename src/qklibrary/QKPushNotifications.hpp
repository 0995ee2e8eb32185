#pragma once

// Registration for remote (push) notifications. `register` requires the build feature "push"
// (else it raises "QKPushNotifications requires 'push' to be added to 'usesFeatures' in
// 'QKBuildSettings.json'"), then, outside the task manager's coroutine: with the feature "firebase"
// it loads and initialises the cloud-messaging plug-in ("plugin.firebaseMessaging", `init`); on iOS
// it asks the notifications plug-in ("plugin.notifications") and on Android the maker's
// "plugin.qknpushnotifications" (its absence only printed) to `registerForPushNotifications`; off
// the desktop simulator the analytics user id becomes the anonymous user id of QKUserId; last,
// QKUserId's `onRegister` listens to the notification events and posts the token when one comes.
// Each call adds another token listener.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKPushNotifications {

inline constexpr const char* kModuleName = "QKPushNotifications";
inline constexpr const char* kFirebaseMessagingPlugin = "plugin.firebaseMessaging";
inline constexpr const char* kNotificationsPlugin = "plugin.notifications";
inline constexpr const char* kAndroidPlugin = "plugin.qknpushnotifications";
inline constexpr const char* kMissingPushFeature =
    "QKPushNotifications requires 'push' to be added to 'usesFeatures' in 'QKBuildSettings.json'";

void register_();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKPushNotifications
