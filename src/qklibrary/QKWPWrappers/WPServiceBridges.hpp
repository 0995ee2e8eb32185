#pragma once

// The service bridges of the Windows Phone host, each a module under libPath:
// - "QKWPWrappers.RateWrapper": `rate` sends "WP8-rateApp" and answers the host's answer (true when
//   the rate page opened);
// - "QKWPWrappers.SystemInfoWrapper": `getAnonId` sends "WP8-getAnonId" and answers the anonymous id;
// - "QKWPWrappers.WPLocalNotifications": `scheduleNotification` (when, options) sends
//   "WP8-scheduleNotification" {coordinatedUniversalTime = when (a date table) or secondsFromNow =
//   when (a number), alert, title = the build's app name} and answers the host's id; any other when
//   raises "Invalid first argument to WPLocalNotifications.scheduleNotification: expected either
//   number or table, got <type>". `cancelNotification` (id) sends "WP8-cancelNotification"
//   {notificationId};
// - "QKWPWrappers.WPShareWrapper": `share` (kind, {message, url, image}) sends "WP8-QKShare"
//   {message, url, filename = the image's filename or ""};
// - "QKWPWrappers.WPFacebookWrapper": the social plug-in's interface: `setFBConnectListener`
//   keeps the listener, which every host event "WP8-WPFacebookWrapper.listener" reaches unchanged;
//   `login` (permissions) {appId of QKFBConfig, permissions}, `logout`, `request` (path, httpMethod,
//   params), `showDialog` (action, params) send "WP8-WPFacebookWrapper." + operation and answer the
//   host's answer; `getCurrentAccessToken` answers {token, expirationDate, grantedPermissions} when
//   the host answers a table with a token, else nothing.

#include <string>

#include "platform/Value.hpp"

namespace qk::WPServiceBridges {

inline constexpr const char* kRateModule = "QKWPWrappers.RateWrapper";
inline constexpr const char* kSystemInfoModule = "QKWPWrappers.SystemInfoWrapper";
inline constexpr const char* kLocalNotificationsModule = "QKWPWrappers.WPLocalNotifications";
inline constexpr const char* kShareModule = "QKWPWrappers.WPShareWrapper";
inline constexpr const char* kFacebookModule = "QKWPWrappers.WPFacebookWrapper";

Value rate();
Value getAnonId();
Value scheduleNotification(const Value& when, const Value& options);
Value cancelNotification(const Value& id);
void share(const Value& kind, const Value& request);

Value makeFacebookBridge();

void defineModules(const std::string& libPath);

}  // namespace qk::WPServiceBridges
