#pragma once

// The older tweet sharing, reached only by the name "QKTwitter-v1" (found under "qklibrary.old."):
// restores a saved Twitter sign-in, signs in through the web popup (Twitter-v1), signs out, and
// posts a tweet after the player confirms it.
//
// The game's configuration module QKTwitterConfig (under libConfigPath) holds `key` and `secret`
// (the app's consumer key and secret, settings of the game, required), `webURL` (the callback
// address registered with Twitter) and, optionally, `apiURL` (the API host, "https://api.twitter.com"
// when absent). Every operation that talks to Twitter checks it first and raises
// "ERRROR - Invalid QKTwitterConfig." without the module, its key or its secret. The consumer
// secret only signs requests: it is never printed, logged or sent.
//
// The signed-in user's token pair {token, secret} lives only in the platform's secure credential
// store, as JSON under the entry "qktwitter-token.json": written at sign-in, read by a restore,
// replaced by an empty pair at sign-out. A pair an earlier version kept elsewhere is not looked for.
// The user {screen_name, id} is learnt again each run by verifying the pair.
//
// Operations (every callback optional, each result a table with `isError`):
// - `restoreSavedAccessToken` {callback, backgroundRequest}: the activity indicator shows (unless
//   `backgroundRequest`) while the stored pair is verified with "account/verify_credentials.json"
//   (skip_status "true"); a missing or empty pair fails after a 0 ms delay without a request. An
//   answer that is not JSON sends the error hit "QKTwitter - send_request failed: " and the text;
//   a failed request or a non-empty `errors` list fails. On success the pair becomes current.
// - `login` {callback, skipRestore}: the restore (unless `skipRestore`), then, when it failed, the
//   sign-in through the popup; the first success or the sign-in's failure is answered. The sign-in
//   answers {} on success; {isError, message} after an error (also sent as the error hit
//   "QKTwitter - requestAccessToken onError: " and the message); {isError, message = "User
//   cancelled login."} when the player declined or left the sign-in pages.
// - `logout` {callback}: forgets the pair and the user, stores an empty pair, answers {}.
// - `isLoggedIn`, `getScreenName`.
// - `tweet` {requestParams = {message}, callback}: signs in first when signed out (its failure is
//   answered); then an alert "Twitter" asks "The following message will be posted to %s's
//   timeline:\n%s" with "Cancel" and "Tweet!". "Cancel" answers {isError, message = "User refused
//   Tweet."}; a dismissal answers nothing; "Tweet!" sends the social hit ("Twitter", "QK-Send
//   Tweet") and posts "statuses/update.json" with `status` under the activity indicator. The
//   answer's `errors` are taken in order: the first with a known code (64, 88, 130, 187) shows an
//   alert "Twitter" with "Failed to post message: " and the code's text and answers {isError,
//   message = the text, expected = true}; any other code sends the error hit "Twitter-Error: %d --
//   %s" and the post fails. Otherwise {isError = the request failed}.
//
// Each flow holds its request and callbacks until it is answered.

#include <functional>
#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "qklibrary/old/ExternalLibraries/Twitter-v1.hpp"

namespace qk::QKTwitterV1 {

inline constexpr const char* kModuleName = "old.QKTwitter-v1";  // under libPath
inline constexpr const char* kTokenEntry = "qktwitter-token.json";
inline constexpr const char* kInvalidConfig = "ERRROR - Invalid QKTwitterConfig.";

using Callback = std::function<void(const TablePtr& result)>;

// QKTwitterConfig, checked; raises kInvalidConfig.
TwitterV1::Config config();

// The text shown after "Failed to post message: " for a known error code.
std::optional<std::string> errorText(double code);

void restoreSavedAccessToken(Callback callback = {}, bool backgroundRequest = false);
void login(Callback callback = {}, bool skipRestore = false);
void logout(Callback callback = {});
bool isLoggedIn();
std::optional<std::string> getScreenName();
void tweet(const std::string& message, Callback callback = {});

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTwitterV1
