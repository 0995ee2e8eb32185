#pragma once

// Reports how the user came back: through a local or a remote notification, or through a link of
// another of the maker's apps. `init` listens to the global "notification" and "system" events (a
// second `init` listens twice, and every return is reported twice).
//
// - A local or remote notification opened: the event "qk_notifications_clicked" {is_local (1 or 0),
//   notification_id (whole seconds, "-", a random fraction), notification_type (the template name,
//   `custom.pretty`, when there is one)} and the hit "QK-Notifications" / "Opened app via : <name>"
//   (without a name "Unknown" for a local, "Push Notification" for a remote one), labelled
//   "Days Away: %02d" when the days since "kLastClosedAppTime" are 0 or more.
// - The app suspended or exited: "kLastClosedAppTime" (whole seconds) is written when absent.
// - The app opened through a URL: 100 ms later "kLastClosedAppTime" is removed. A URL with a
//   parameters part sends the hit "QK-Cross Promotion" / "Opened app via : <app>", naming the sending
//   app (`contents.data.appName`) only when QKDataAuth finds the payload's signature valid, else
//   "Unknown".

#include <string>

#include "platform/Value.hpp"

namespace qk::QKNotificationAnalytics {

inline constexpr const char* kModuleName = "QKNotificationAnalytics";
inline constexpr const char* kLastClosedKey = "kLastClosedAppTime";
inline constexpr const char* kClickedEvent = "qk_notifications_clicked";
inline constexpr const char* kNotificationsCategory = "QK-Notifications";
inline constexpr const char* kCrossPromotionCategory = "QK-Cross Promotion";
inline constexpr double kForgetDelayMs = 100;

void init();
void notificationEvent(const Value& event);
void systemEvent(const Value& event);
// Whole days since the stored close time, fractions dropped; -1 without one.
int daysAway();
// The sending app a link's payload names, or "Unknown".
std::string senderOf(const std::string& url);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKNotificationAnalytics
