#pragma once

// The older generation of the library's analytics, reached only by the name "QKAnalytics-v1"
// (found under "qklibrary.old."). Loading it prints "Using old analytics !!!", starts the platform's
// analytics library ("plugin.flurry.analytics" on iOS and Android; elsewhere nothing) with the key
// of the current store from QKAnalyticsConfig (`android` for Google, `iOS` for Apple, `amazon` for
// Amazon), and logs every "unhandledError" event as "vantorError" {error, stackTrace}.
//
// Logging never raises. Debug builds print the event name and its parameters (printTable) and send
// nothing. Release builds send through the library's own logging; a failure there is reported by one
// "analyticsError" {event} event, whose own failure is dropped.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKAnalyticsV1 {

inline constexpr const char* kModuleName = "old.QKAnalytics-v1";  // under libPath
inline constexpr const char* kLibrary = "plugin.flurry.analytics";

// category-action[-label][-value]: a label or value counts unless nil or false.
std::string hitEventName(const Value& category, const Value& action, const Value& label = {}, const Value& value = {});

void load();
void logEvent(const std::string& name, const TablePtr& parameters = nullptr);
void sendEventHit(const Value& category, const Value& action, const Value& label = {}, const Value& value = {});
void sendSocialHit(const Value& network, const Value& action, const Value& target = {});

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKAnalyticsV1
