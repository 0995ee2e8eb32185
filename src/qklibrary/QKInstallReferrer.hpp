#pragma once

// Install attribution. `init` (once at start, by an app that wants it) listens for the rest of the
// run to the global event "QKInstallReferrer" {query, source}, which the Android install-referrer
// plug-in and the social network's deferred app link post; each referrer query's utm_source,
// utm_medium and utm_campaign become the persistent data-layer values "qk_source", "qk_medium" and
// "qk_campaign" of the remote configuration. On the first run of an install it also asks the
// one-time sources (Apple Search Ads on the Apple store, the deferred app link everywhere) and marks
// "QKInstallInfo.json" {tracked = true}, so later runs only listen.
//
// `QKSearchAdsAttribution` wraps the Search Ads plug-in; its answer (a JSON object of attribution
// details) feeds the same data-layer keys and is logged as "qk_attribution" to the Firebase analytics
// module alone.

#include <map>
#include <string>
#include <string_view>

#include "platform/Value.hpp"

namespace qk::QKInstallReferrer {

inline constexpr const char* kModuleName = "QKInstallReferrer";
inline constexpr const char* kEventName = "QKInstallReferrer";
inline constexpr const char* kInfoFile = "QKInstallInfo.json";
inline constexpr const char* kPluginName = "plugin.qkninstallreferrer";

// The referrer query as key -> value: the whole query is URL-unescaped first (a referrer may come
// encoded whole, so an escaped "&" or "=" then separates), split at "&" (empty pieces skipped); a
// key is the first run of characters other than "=", one "=" after it is skipped, the rest is the
// value. A key met again replaces the earlier value.
std::map<std::string, std::string> parseQuery(std::string_view query);

// Listens to referrers and, on the first run of the install, requests attribution. A second call in
// one run does nothing.
void init();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInstallReferrer

namespace qk::QKSearchAdsAttribution {

inline constexpr const char* kModuleName = "QKSearchAdsAttribution";
inline constexpr const char* kPluginName = "plugin.searchads.attribution";

// The plug-in's `init` with the answer handler.
void init();
// The plug-in's `fetchSearchAdsInfo`, when it offers it.
void fetchSearchAdsInfo();
// What the handler does with an answer: nothing for no text or one that is no JSON object.
void handleAnswer(const Value& answer);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKSearchAdsAttribution
