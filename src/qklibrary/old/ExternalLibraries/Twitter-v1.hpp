#pragma once

// The older Twitter sign-in and signed REST requests, reached only by the name
// "old.ExternalLibraries.Twitter-v1" (under libPath), over the platform's OAuth 1.0a client.
//
// `login` signs the player in inside the app's web popup:
// 1. Without a consumer key or secret: onError "Missing API keys".
// 2. The activity indicator shows while a request token is asked for, with `webURL` as the
//    callback address. On the answer it hides. A failed answer: onError "Network error getting
//    Request Token. Status: %d, Content: %s" (the body, or "nil" when none came); an answer without
//    "oauth_token=": onError "Missing request token in oAuth request. Got: " and the body.
// 3. The web popup opens over the whole visible screen on the API host's "/oauth/authenticate"
//    page with the request token. Each address the popup is about to load is judged (`judgeAddress`):
//    - the callback page (scheme, host and path those of `webURL`) with an `oauth_token` in its
//      query: when the token is the request token, the access token is asked for with its
//      `oauth_verifier`; any other token is onError "Request token mismatch in oAuth callback.";
//    - the callback page without one: the player declined, onCancel;
//    - any page that is not on the API host (same scheme, host and port) under "/oauth": the player
//      left the sign-in pages, onCancel;
//    - otherwise the page loads.
//    The popup closes on every verdict but the last.
// 4. The access answer: failed, onError "Network error getting Access Token. Status: %d, Content:
//    %s"; else its body read as name-value pairs: at least one, onSuccess (the pairs: oauth_token,
//    oauth_token_secret, user_id, screen_name); none, onError "Request -> Access Token conversion
//    response in unexpect format: " and the body.
// Texts that carry an answer body show every value of `oauth_token_secret` (and the request
// token's secret, wherever it appears) as "<hidden>". The consumer secret only signs.
//
// `sendRequest` sends one signed request under the REST base "/1.1/" of the API host; the callback
// gets (decoded answer, false), or (the decoded answer, true) when the request failed with a JSON
// answer, or ({}, true, the answer text) when the answer is not JSON (none at all included).
//
// The flow holds its callbacks until they are answered; each callback runs at most once.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"

namespace qk::TwitterV1 {

inline constexpr const char* kModuleName = "old.ExternalLibraries.Twitter-v1";  // under libPath
inline constexpr const char* kRestBase = "/1.1/";
inline constexpr const char* kMismatchMessage = "Request token mismatch in oAuth callback.";

struct Config {
    std::string key;
    std::string secret;
    std::string webURL;
    // The API host's address ("https://api.twitter.com").
    std::string apiURL;
};

struct LoginCallbacks {
    std::function<void(const TablePtr& pairs)> onSuccess;
    std::function<void(const std::string& message)> onError;
    std::function<void()> onCancel;
};

void login(const Config& config, LoginCallbacks callbacks);

struct Request {
    std::string key;
    std::string secret;
    std::string accessToken;
    std::string accessTokenSecret;
    std::string apiURL;
    // The resource path under the REST base ("statuses/update.json").
    std::string resource;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> params;
    // (decoded answer, isError, the answer text when it was not JSON).
    std::function<void(const Value& answer, bool isError, const std::optional<std::string>& text)> callback;
};

void sendRequest(Request request);

// The name-value pairs of a text, in their order: while the text holds an "=", the name is the text
// before it and the value runs to the next "&" (reading goes on after it) or to the end. Values are
// taken as they stand. A name given twice keeps its last value.
TablePtr readPairs(std::string_view text);

enum class Verdict { Load, Exchange, TokenMismatch, Declined, LeftSignIn };
Verdict judgeAddress(std::string_view address, std::string_view webURL, std::string_view apiURL,
                     std::string_view requestToken);

// `text` with the value of every `oauth_token_secret` and every occurrence of `secrets` shown as
// "<hidden>".
std::string hideSecrets(std::string text, const std::vector<std::string>& secrets = {});

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::TwitterV1
