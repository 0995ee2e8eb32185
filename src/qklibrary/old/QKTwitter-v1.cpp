/*
 * Signs a user in to Twitter, keeps the token pair in the secure store, and posts messages after
 * asking the user. login() first tries the saved pair through restoreSavedAccessToken() and
 * verifyToken(), and falls back to requestAccessToken() when that fails; tweet() signs in when
 * needed, shows an alert, and hands over to post(). The per-loop State is the one place that says
 * who is signed in, so each successful path fills it before it answers its callback. Results are
 * tables in which a truthy `isError` means failure, and a missing one means success.
 */
#include "qklibrary/old/QKTwitter-v1.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/SecureStore.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKTwitterV1 {

namespace {

// Both texts empty stands for an entry that exists but holds no usable pair; verifyToken() treats
// it like no pair at all.
struct Pair {
    std::string token;
    std::string secret;
};

// Lives in memory only. The three fields are set together by a successful restore or login and
// cleared together by logout().
struct State {
    explicit State(Loop&) {}
    std::optional<Pair> pair;  // absent: signed out
    Value screenName;
    Value id;
};
std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Does nothing while no engine exists, so the sign-in paths can call it without a check of their
// own.
void indicator(bool shown) {
    if (Engine::exists()) Engine::current().native().setActivityIndicator(shown);
}

TablePtr result(bool isError) { return Table::make({{"isError", isError}}); }

// An empty callback is allowed throughout: callers that do not care for the outcome pass none.
void answer(const Callback& callback, const TablePtr& r) {
    if (callback) callback(r);
}

std::optional<Pair> storedPair() {
    const std::optional<std::string> text = SecureStore::lookup(kTokenEntry);
    if (!text) return std::nullopt;
    const std::optional<Value> decoded = json::decode(*text);
    // Text that does not decode to a table counts as no entry, so a damaged one leads to a new
    // login rather than an error.
    if (!decoded || !decoded->isTable()) return std::nullopt;
    const Value token = (*decoded)["token"];
    const Value secret = (*decoded)["secret"];
    // This is the case after logout(): the stored "{}" decodes to a table without the two fields
    // and gives an empty pair.
    if (!token.isString() || !secret.isString()) return Pair{};
    return Pair{token.asString(), secret.asString()};
}

void storePair(const Pair& pair) {
    TablePtr t = Table::make();
    if (!pair.token.empty()) t->set("token", pair.token);
    if (!pair.secret.empty()) t->set("secret", pair.secret);
    // An empty pair is written as an empty object (an empty table would encode as a list).
    const std::string text = t->empty() ? std::string("{}") : json::encode(Value(t));
    // A failed write is only logged; after a login the pair in State still serves for this run,
    // but cannot be counted on at the next start.
    if (!SecureStore::store(kTokenEntry, text))
        logWarning("QKTwitter-v1 : the secure store did not keep the Twitter sign-in");
}

// The service can report a failure in the body of a reply that otherwise arrived; an `errors`
// field that is absent, not a table or empty is no failure.
bool hasErrors(const Value& answer) {
    const Value errors = answer.isTable() ? answer["errors"] : Value();
    return errors.isTable() && !errors.asTable()->empty();
}

// {isError, screen_name, id} of the pair's verification.
void verifyToken(const std::optional<Pair>& pair, Callback callback) {
    if (!pair || pair->token.empty() || pair->secret.empty()) {
        // Answers through the loop instead of from inside this call. This branch comes before
        // config() is read, so having no saved pair never raises a configuration error.
        kernel::loop().performWithDelay(
            0, Function::fromVoid([callback](const Values&) { answer(callback, result(true)); }));
        return;
    }
    const TwitterV1::Config c = config();
    TwitterV1::Request request;
    request.key = c.key;
    request.secret = c.secret;
    request.accessToken = pair->token;
    request.accessTokenSecret = pair->secret;
    request.apiURL = c.apiURL;
    request.resource = "account/verify_credentials.json";
    request.method = "GET";
    request.params = {{"skip_status", "true"}};
    request.callback = [callback](const Value& reply, bool failed, const std::optional<std::string>& text) {
        if (text) QKAnalytics::sendErrorHit("QKTwitter - send_request failed: " + *text);
        TablePtr r = result(failed || hasErrors(reply));
        // Copied even when the reply is a failure; restoreSavedAccessToken() takes them over only
        // when `isError` is false.
        if (reply.isTable()) {
            r->set("screen_name", reply["screen_name"]);
            r->set("id", reply["id"]);
        }
        answer(callback, r);
    };
    TwitterV1::sendRequest(std::move(request));
}

void requestAccessToken(Callback callback) {
    const TwitterV1::Config c = config();
    TwitterV1::LoginCallbacks callbacks;
    callbacks.onSuccess = [callback](const TablePtr& pairs) {
        const Value token = pairs->get("oauth_token");
        const Value secret = pairs->get("oauth_token_secret");
        // An answer without the pair signs nobody in.
        if (!token.isString() || token.asString().empty() || !secret.isString() || secret.asString().empty()) {
            const std::string message = "Missing access token in oAuth response.";
            QKAnalytics::sendErrorHit("QKTwitter - requestAccessToken onError: " + message);
            answer(callback, Table::make({{"isError", true}, {"message", message}}));
            return;
        }
        auto s = state();
        // State has to be filled before the callback runs: tweet() calls itself again from there,
        // and without a pair it would start another login.
        s->pair = Pair{token.asString(), secret.asString()};
        s->id = pairs->get("user_id");
        s->screenName = pairs->get("screen_name");
        storePair(*s->pair);
        // An empty table is the success answer here, while a restore answers `isError` false;
        // callers therefore test the field for truth, not for its presence.
        answer(callback, Table::make());
    };
    callbacks.onError = [callback](const std::string& message) {
        QKAnalytics::sendErrorHit("QKTwitter - requestAccessToken onError: " + message);
        answer(callback, Table::make({{"isError", true}, {"message", message}}));
    };
    callbacks.onCancel = [callback] {
        answer(callback, Table::make({{"isError", true}, {"message", "User cancelled login."}}));
    };
    TwitterV1::login(c, std::move(callbacks));
}

std::string codeText(const Value& code) {
    // Prints a numeric code without decimals, 187 as "187", and clamps it first because converting
    // an out-of-range double to int is undefined.
    if (code.isNumber()) return std::to_string(clampToInt(code.asNumber()));
    return code.toString();
}

void post(const std::string& message, Callback callback) {
    // Read before the indicator is shown, so a configuration error raised here does not leave it
    // spinning.
    const TwitterV1::Config c = config();
    const auto pair = state()->pair;
    QKAnalytics::sendSocialHit(Value("Twitter"), Value("QK-Send Tweet"));
    indicator(true);
    TwitterV1::Request request;
    request.key = c.key;
    request.secret = c.secret;
    request.accessToken = pair ? pair->token : std::string();
    request.accessTokenSecret = pair ? pair->secret : std::string();
    request.apiURL = c.apiURL;
    request.resource = "statuses/update.json";
    request.method = "POST";
    request.params = {{"status", message}};
    request.callback = [callback](const Value& reply, bool failed, const std::optional<std::string>& text) {
        // Comes first because the known-error path below returns early; every outcome must turn
        // the indicator off.
        indicator(false);
        if (text) QKAnalytics::sendErrorHit("QKTwitter - send_request failed: " + *text);
        const Value errors = reply.isTable() ? reply["errors"] : Value();
        if (errors.isTable()) {
            const TablePtr list = errors.asTable();
            for (std::size_t i = 1; i <= list->length(); ++i) {
                const Value entry = list->get(Value(static_cast<double>(i)));
                const Value code = entry.isTable() ? entry["code"] : Value();
                const std::optional<std::string> known = code.isNumber() ? errorText(code.asNumber()) : std::nullopt;
                // The first known code ends the loop, so the callback is answered once. With codes
                // 50 and 187 in the list, 50 is sent to analytics and marks the post as failed,
                // then 187 shows its text and answers with `expected` true.
                if (known) {
                    Engine::current().native().alerts().show("Twitter", "Failed to post message: " + *known, {"Ok"},
                                                             [](const AlertAnswer&) {});
                    answer(callback, Table::make({{"isError", true}, {"message", *known}, {"expected", true}}));
                    return;
                }
                const Value text = entry.isTable() ? entry["message"] : Value();
                QKAnalytics::sendErrorHit("Twitter-Error: " + codeText(code) + " -- " + text.toString());
                // The loop goes on, since a later entry may still hold a known code; if none does,
                // the plain failure is answered after it.
                failed = true;
            }
        }
        answer(callback, result(failed));
    };
    TwitterV1::sendRequest(std::move(request));
}

std::string textOf(const Value& v) { return v.isString() || v.isNumber() ? v.toString() : std::string(); }

}  // namespace

// Looks the configuration up on every call and raises unless both key and secret are non-empty
// strings. The two URLs are optional and are passed on as empty text when missing.
TwitterV1::Config config() {
    const Value module = QKRequire::optionalRequire(QKGlobals::libConfigPath() + "QKTwitterConfig");
    if (!module.isTable()) throw Error(kInvalidConfig);
    const Value key = module["key"];
    const Value secret = module["secret"];
    if (!key.isString() || key.asString().empty() || !secret.isString() || secret.asString().empty())
        throw Error(kInvalidConfig);
    return TwitterV1::Config{key.asString(), secret.asString(), textOf(module["webURL"]), textOf(module["apiURL"])};
}

// The codes whose text is fit to show the user. For any other code post() reports to analytics
// instead of showing an alert.
std::optional<std::string> errorText(double code) {
    if (code == 64) return "Your Twitter account is suspended and is not permitted to access this feature.";
    if (code == 88) return "Rate limit exceeded. Try again later.";
    if (code == 130) return "Twitter is over capacity. Try again later.";
    if (code == 187) return "You've already recently shared this message.";
    return std::nullopt;
}

void restoreSavedAccessToken(Callback callback, bool backgroundRequest) {
    const std::optional<Pair> pair = storedPair();
    // A pair that will be sent needs the configuration: a bad one raises before the indicator shows.
    if (pair && !pair->token.empty() && !pair->secret.empty()) static_cast<void>(config());
    if (!backgroundRequest) indicator(true);
    // The pair is captured by value, so what enters State is exactly what was verified, even if
    // the store is rewritten meanwhile. On failure State is left as it was.
    verifyToken(pair, [callback, backgroundRequest, pair](const TablePtr& r) {
        if (!backgroundRequest) indicator(false);
        const bool failed = r->get("isError").truthy();
        if (!failed) {
            auto s = state();
            s->pair = pair;
            s->screenName = r->get("screen_name");
            s->id = r->get("id");
        }
        answer(callback, result(failed));
    });
}

void login(Callback callback, bool skipRestore) {
    if (skipRestore) {
        requestAccessToken(std::move(callback));
        return;
    }
    // Any failed restore leads to the login dialogue, whether nothing was saved or the check
    // itself could not be completed.
    restoreSavedAccessToken([callback](const TablePtr& r) {
        if (!r->get("isError").truthy()) answer(callback, r);
        else requestAccessToken(callback);
    });
}

// Works locally and sends no request: it clears State, overwrites the saved pair with an empty
// one, and answers before it returns.
void logout(Callback callback) {
    auto s = state();
    s->pair.reset();
    s->screenName = Value();
    s->id = Value();
    storePair(Pair{});
    answer(callback, Table::make());
}

// Looks at State, not at the secure store: a saved pair does not count until a restore has
// verified it.
bool isLoggedIn() { return state()->pair.has_value(); }

std::optional<std::string> getScreenName() {
    const Value name = state()->screenName;
    // The name can be missing even with a pair present, when the reply that signed the user in did
    // not carry it; tweet() then shows an empty name.
    if (name.isNil()) return std::nullopt;
    return name.toString();
}

void tweet(const std::string& message, Callback callback) {
    if (!isLoggedIn()) {
        // The message is captured by value because the login may finish long after the caller's
        // string is gone. The second call finds the pair set and goes on to the alert.
        login([message, callback](const TablePtr& r) {
            if (r->get("isError").truthy()) answer(callback, r);
            else tweet(message, callback);
        });
        return;
    }
    const std::string name = getScreenName().value_or("");
    Engine::current().native().alerts().show(
        "Twitter", "The following message will be posted to " + name + "'s timeline:\n" + message, {"Cancel", "Tweet!"},
        [message, callback](const AlertAnswer& a) {
            if (a.action != AlertAnswer::Action::Clicked) return;  // dismissed: nothing is answered
            // Buttons count from 1 in the order given, so 2 is "Tweet!" and 1 is "Cancel".
            if (a.index == 2) post(message, callback);
            else answer(callback, Table::make({{"isError", true}, {"message", "User refused Tweet."}}));
        });
}

// --- The dynamic face ---

namespace {

Callback callbackOf(const Value& options) {
    const Value f = options.isTable() ? options["callback"] : Value();
    // Options without a function give an empty callback, which answer() skips.
    if (!f.isFunction()) return {};
    Function fn = f.asFunction();
    return [fn](const TablePtr& r) { fn({Value(r)}); };
}

bool flagOf(const Value& options, const char* field) { return options.isTable() && options[field].truthy(); }

}  // namespace

Value makeModule() {
    return Value(Table::make({
        {"restoreSavedAccessToken", Function::fromVoid([](const Values& a) {
             restoreSavedAccessToken(callbackOf(arg(a, 0)), flagOf(arg(a, 0), "backgroundRequest"));
         })},
        {"login",
         Function::fromVoid([](const Values& a) { login(callbackOf(arg(a, 0)), flagOf(arg(a, 0), "skipRestore")); })},
        {"logout", Function::fromVoid([](const Values& a) { logout(callbackOf(arg(a, 0))); })},
        {"isLoggedIn", Function::fromValue([](const Values&) { return Value(isLoggedIn()); })},
        {"getScreenName", Function::fromValue([](const Values&) {
             const auto name = getScreenName();
             return name ? Value(*name) : Value();
         })},
        {"tweet", Function::fromVoid([](const Values& a) {
             const Value options = arg(a, 0);
             const Value params = options.isTable() ? options["requestParams"] : Value();
             const Value message = params.isTable() ? params["message"] : Value();
             // Checked before any login or alert, so a wrong call raises at the caller. A number
             // is accepted and turned into text.
             if (!message.isString() && !message.isNumber())
                 throw Error("QKTwitter-v1 : tweet needs requestParams.message, a text");
             tweet(message.toString(), callbackOf(options));
         })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTwitterV1
