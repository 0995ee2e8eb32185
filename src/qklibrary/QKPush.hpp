#pragma once

// The older push client. Loading it listens to the notification events:
// - a remote registration with a `token`: the token is registered with the push service, an HTTP
//   PUT to `serviceURL` of the game's QKPushConfig followed by "/api/device_tokens/" and the
//   escaped token, with Basic authentication of `appKey` and `appSecret`. The credentials go only
//   to an "https" address: to any other (or without both credentials, or without an address)
//   nothing is sent. Neither the credentials nor the token are ever printed or logged;
// - a remote notification: `receivedNotification`.
//
// `receivedNotification`: while the app is active an alert "Push Alert" with the push text and the
// buttons "Close" and "View" (the second opens the link); otherwise the link opens at once. The
// link of a push text: its first "http://" address (up to white space) when it parses as an http
// address with a host; else the first capture of `linkRegex` (a regular expression; by default a
// "try " in any letter case and what follows it up to the first punctuation), lower-cased with
// white space turned into "-", appended to `linkBaseURL` (default: `pushLinkBaseURL` of the build
// settings). Texts longer than kMaxSearchedText are searched only in their first kMaxSearchedText
// bytes.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKPush {

inline constexpr const char* kModuleName = "QKPush";
inline constexpr const char* kConfigModule = "QKPushConfig";  // under libConfigPath
inline constexpr const char* kTokenPath = "/api/device_tokens/";
inline constexpr const char* kLinkBaseSetting = "pushLinkBaseURL";
inline constexpr std::size_t kMaxSearchedText = 4096;

void init();
void notificationEvent(const Value& event);
void receivedNotification(const Value& event);
// The address a push text opens, or nothing.
std::optional<std::string> linkOf(const std::string& text);
// The token's PUT, when it may be sent: the address and the Authorization header.
struct TokenRequest {
    std::string url;
    std::string authorization;
};
std::optional<TokenRequest> tokenRequest(const std::string& token);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKPush
