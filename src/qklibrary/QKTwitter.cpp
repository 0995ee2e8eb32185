/*
 * Posts a tweet in one of two ways, chosen by the iOS flag. `tweet` checks the request and records
 * the social hit, then either hands the parts to the store redirector's "social" popup, whose
 * listener reports the outcome later, or builds a web address with `tweetPageAddress`, opens it
 * and reports at once. Only the popup route can tell whether the tweet was sent, which is what
 * `canTraceTweet` and the `traceable` field say.
 */
#include "qklibrary/QKTwitter.hpp"

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/net/Url.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"

namespace qk::QKTwitter {

namespace {

void callBack(const Value& callback, const TablePtr& event) {
    if (callback.isFunction()) callback.asFunction()({Value(event)});
}

}  // namespace

bool canTraceTweet() { return QKGlobals::platform().ios; }

// Parts keep the order text, url, hashtags, and a missing one leaves no separator: message "hi"
// with tags a and b ends in "?text=hi&hashtags=a,b". The comma between tags is added after
// escaping, so it stays literal.
std::string tweetPageAddress(const Value& p) {
    const auto settings = QKBuildSettingsInfo::get();
    std::string base = settings && settings->table ? settings->table->get(kTweetPageSetting).stringOr("") : "";
    while (!base.empty() && base.back() == '/') base.pop_back();
    std::vector<std::string> parts;
    if (p["message"].isString()) parts.push_back("text=" + urlEscape(p["message"].asString()));
    if (p["url"].isString()) parts.push_back("url=" + urlEscape(p["url"].asString()));
    if (p["hashtags"].isTable() && p["hashtags"].asTable()->length() > 0) {
        std::string tags;
        const TablePtr list = p["hashtags"].asTable();
        for (std::size_t i = 1; i <= list->length(); ++i)
            tags += (i > 1 ? "," : "") + urlEscape(list->get(static_cast<double>(i)).toString());
        parts.push_back("hashtags=" + tags);
    }
    std::string query;
    for (const auto& part : parts) query += (query.empty() ? "" : "&") + part;
    return base + "/intent/tweet" + (query.empty() ? "" : "?" + query);
}

void tweet(const Value& request) {
    const Value params = request.isTable() ? request["requestParams"] : Value();
    // Raised before the hit is sent, so a malformed request is never counted.
    if (!params.isTable()) throw Error("QKTwitter.tweet: `requestParams` must be a table, got " + params.toString());
    const Value callback = request["callback"];
    QKAnalytics::sendSocialHit(Value("Twitter"), Value("QK-Post Tweet"));
    if (QKGlobals::platform().ios) {
        auto options = Table::make({{"service", "twitter"},
                                    {"message", params["message"]},
                                    {"url", params["url"]},
                                    {"hashtags", params["hashtags"]}});
        // The callback is captured by value because the popup may close after `tweet` has
        // returned. Any action other than "sent", a missing one included, counts as an error.
        options->set("listener", Function::fromVoid([callback](const Values& a) {
                         callBack(callback, Table::make({{"isError", arg(a, 0)["action"] != Value("sent")},
                                                         {"traceable", true}}));
                     }));
        static_cast<void>(QKStoreRedirector::showPopup("social", Value(options)));
        return;
    }
    const std::string address = tweetPageAddress(params);
    // Without the page's address in the build settings there is nothing to open.
    if (address.rfind("/intent/tweet", 0) == 0) logWarning("QKTwitter: the build settings name no `tweetPageURL`");
    else static_cast<void>(QKStoreRedirector::openURL(address));
    // Runs straight away, even when no page was opened.
    callBack(callback, Table::make({{"traceable", false}}));
}

Value makeModule() {
    return Value(Table::make({
        {"canTraceTweet", Function::fromValue([](const Values&) { return Value(canTraceTweet()); })},
        {"tweet", Function::fromVoid([](const Values& a) { tweet(arg(a, 0)); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTwitter
