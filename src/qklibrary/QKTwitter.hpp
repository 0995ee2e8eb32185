#pragma once

// Tweets. `tweet` ({requestParams = {message, url, hashtags}, callback}) sends the social hit
// ("Twitter", "QK-Post Tweet"), then on iOS opens the platform's tweet composer and calls back
// {isError = not sent, traceable = true} when it closes; elsewhere it opens the social network's
// web tweet page (`tweetPageURL` of the build settings, path "/intent/tweet") outside the app with
// the query text=, url=, hashtags= of the parts present (each value escaped, the tags joined by
// ",") and calls back {traceable = false}. A request without `requestParams` raises.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKTwitter {

inline constexpr const char* kModuleName = "QKTwitter";
inline constexpr const char* kTweetPageSetting = "tweetPageURL";

bool canTraceTweet();
void tweet(const Value& request);
// The web tweet page's address for the parameters.
std::string tweetPageAddress(const Value& requestParams);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKTwitter
