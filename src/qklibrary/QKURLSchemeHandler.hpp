#pragma once

// App links between the maker's apps:
//     scheme "://" authority "/data;" urlEscape(JSON of the signed payload)
// The authority is `appLinkAuthority` of the build settings, one word shared by the maker's apps.
//
// Loading the module listens to the application's open events: the URL that opened the app is
// parsed, its parameters part (after the semicolon) unescaped and decoded as JSON (strictly: no
// text after the document, nesting bounded), and "kApplicationOpenedFromURL" is signalled on the
// shared hub with the decoded table (no table when it did not decode). `params` keeps the last
// decoded table (an empty table when it did not decode). Nothing here verifies the signature: a
// listener that trusts the payload calls QKDataAuth.authenticateData on it.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKURLSchemeHandler {

inline constexpr const char* kModuleName = "QKURLSchemeHandler";
inline constexpr const char* kAuthoritySetting = "appLinkAuthority";
inline constexpr const char* kOpenedSignal = "kApplicationOpenedFromURL";
inline constexpr const char* kPath = "/data";

void load();
std::string authority();
// The link for `scheme` with `data` (nil: an empty table) as its payload; a payload JSON cannot
// hold ends the address at "/data".
std::string buildURL(const std::string& scheme, const Value& data = {});
// The payload of a link: nothing when the URL does not parse or has no parameters part, or the part
// does not decode to a table.
std::optional<TablePtr> decodePayload(const std::string& url);
// The listener of the application's events.
void systemEvent(const Value& event);
Value params();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKURLSchemeHandler
