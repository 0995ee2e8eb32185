/*
 * Runs a three-step OAuth 1 sign-in and sends signed REST requests. A sign-in fetches a request
 * token, shows the service's page in a web popup, judges each address the popup asks about, and
 * trades the returned verifier for an access token. One shared flow object carries the tokens and
 * callbacks through these steps and lets a single verdict through. Response text quoted in error
 * messages first passes through the masking of secrets. The last part wraps both operations for
 * dynamic callers, reading tables into the typed structures.
 */
#include "qklibrary/old/ExternalLibraries/Twitter-v1.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <utility>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/OptionReader.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/OAuth.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::TwitterV1 {

namespace {

constexpr const char* kDefaultApi = "https://api.twitter.com";
constexpr const char* kHidden = "<hidden>";

// One client per loop, reached through state(). It takes the HTTP service and the wall clock from
// the current engine; OAuth 1 signatures carry a timestamp, hence the clock.
struct State {
    explicit State(Loop&) : client(Engine::current().http(), Engine::current().wallClock()) {}
    oauth::Client client;
};
std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

std::string apiOf(const std::string& apiURL) {
    // Trailing slashes go because callers append paths that begin with one: a base ending in "//"
    // loses both, and the joined address has a single slash there.
    std::string api = apiURL.empty() ? std::string(kDefaultApi) : apiURL;
    while (!api.empty() && api.back() == '/') api.pop_back();
    return api;
}

void indicator(bool shown) {
    // Without an engine this does nothing, so the check must come before current().
    if (Engine::exists()) Engine::current().native().setActivityIndicator(shown);
}

// The text after `name` up to the next "&", or nothing when the text does not hold `name`.
std::optional<std::string> valueAfter(const std::string& text, const std::string& name) {
    const auto at = text.find(name);
    if (at == std::string::npos) return std::nullopt;
    // The search text includes the "=", which keeps similar names apart: "oauth_token=" does not
    // match inside "oauth_token_secret=abc", since "_" follows "oauth_token" there.
    const auto from = at + name.size();
    const auto amp = text.find('&', from);
    return text.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Scheme, host and port (the scheme's default when none is written), compared without case.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> originOf(const Url& url) {
    // A URL without scheme or host has no origin. Comparing that empty result with a real origin
    // gives false, so a callback URL of this kind matches no address.
    if (!url.scheme || !url.host || url.host->empty()) return std::nullopt;
    Origin o{lower(*url.scheme), lower(*url.host), url.port.value_or("")};
    // Filling in the default lets an https address without a port equal the same host written with
    // port 443. Other schemes keep an empty port.
    if (o.port.empty()) o.port = o.scheme == "https" ? "443" : o.scheme == "http" ? "80" : "";
    return o;
}

std::string pathOf(const Url& url) {
    const std::string path = url.path.value_or("");
    // An address that stops after the host and one that ends in "/" name the same place, so both
    // compare as "/".
    return path.empty() ? "/" : path;
}

std::string statusText(const std::optional<oauth::Failure>& failure) {
    return std::to_string(failure ? failure->status : -1);
}

// Every callback of one sign-in runs at most once, whichever verdict comes first.
struct Flow {
    // A copy, since the flow outlives the reference handed to login: the request callbacks and the
    // popup keep using it.
    Config config;
    LoginCallbacks callbacks;
    std::string requestToken;
    std::string requestTokenSecret;
    bool finished = false;

    // Usable before the request token arrives, because an empty secret is skipped by the masking.
    std::string shown(const std::string& body) const { return hideSecrets(body, {requestTokenSecret, config.secret}); }
    void succeed(const TablePtr& pairs) {
        // The flag is set before the callback runs, so a callback that leads back into the flow
        // finds it finished and gets no second verdict.
        if (std::exchange(finished, true)) return;
        if (callbacks.onSuccess) callbacks.onSuccess(pairs);
    }
    void fail(const std::string& message) {
        if (std::exchange(finished, true)) return;
        if (callbacks.onError) callbacks.onError(message);
    }
    void cancel() {
        if (std::exchange(finished, true)) return;
        if (callbacks.onCancel) callbacks.onCancel();
    }
};

void askForAccessToken(const std::shared_ptr<Flow>& flow, const std::string& verifier) {
    const std::string api = apiOf(flow->config.apiURL);
    // The callback captures the shared pointer, which keeps the flow alive until the answer comes,
    // even if the popup has let go of it.
    state()->client.accessToken(
        flow->requestToken, verifier, flow->requestTokenSecret, flow->config.key, flow->config.secret,
        api + "/oauth/access_token", [flow](const std::optional<oauth::Failure>& failure, const std::string& body) {
            if (failure) {
                flow->fail("Network error getting Access Token. Status: " + statusText(failure) +
                           ", Content: " + (body.empty() ? std::string("nil") : flow->shown(body)));
                return;
            }
            TablePtr pairs = readPairs(body);
            // A body without any "=" yields no pairs, so an empty or non-form answer counts as a
            // failure even when the request itself succeeded.
            if (!pairs->empty()) flow->succeed(pairs);
            else flow->fail("Request -> Access Token conversion response in unexpect format: " + flow->shown(body));
        });
}

void openPopup(const std::shared_ptr<Flow>& flow) {
    const std::string api = apiOf(flow->config.apiURL);
    const QKGlobals::ScreenMetrics screen = QKGlobals::screenMetrics();
    WebPopupOptions options;
    options.x = screen.screenLeft;
    options.y = screen.screenTop;
    options.width = screen.screenWidth;
    options.height = screen.screenHeight;
    // The popup holds the flow while it shows; the verdict closes it.
    options.urlRequest = Function([flow, api](const Values& a) {
        const std::string address = arg(a, 0)["url"].stringOr("");
        // Once a verdict has been given, a late address is refused without being judged.
        if (flow->finished) return Values{Value(false)};
        switch (judgeAddress(address, flow->config.webURL, api, flow->requestToken)) {
            case Verdict::Load: return Values{Value(true)};
            case Verdict::Exchange: {
                const auto url = Url::parse(address);
                // The verifier is read from the callback address's query; a missing query or field
                // becomes an empty string and the exchange is still attempted.
                const Value verifier = readPairs(url && url->query ? *url->query : "")->get("oauth_verifier");
                askForAccessToken(flow, verifier.stringOr(""));
                return Values{Value(false)};
            }
            // A callback with another token belongs to a different sign-in, so it ends as an
            // error, whereas declining or leaving counts as a cancel.
            case Verdict::TokenMismatch: flow->fail(kMismatchMessage); return Values{Value(false)};
            case Verdict::Declined:
            case Verdict::LeftSignIn: flow->cancel(); return Values{Value(false)};
        }
        return Values{Value(false)};
    });
    static_cast<void>(Engine::current().native().webPopup().show(
        api + "/oauth/authenticate?oauth_token=" + oauth::encode(flow->requestToken), std::move(options)));
}

}  // namespace

// Splits at the first "=" and then at the next "&". For "a=1&b=2" the first round stores a as "1"
// and leaves "b=2"; the second stores b as "2", finds no "&" and stops. A value may hold "="
// itself: "a=b=c" stores "b=c". Values are kept as written, without percent-decoding, and a
// repeated name keeps its last value.
TablePtr readPairs(std::string_view text) {
    TablePtr pairs = Table::make();
    std::string_view rest = text;
    while (true) {
        const auto eq = rest.find('=');
        if (eq == std::string_view::npos) break;
        const std::string name(rest.substr(0, eq));
        const std::string_view after = rest.substr(eq + 1);
        const auto amp = after.find('&');
        pairs->set(Value(name), Value(std::string(after.substr(0, amp))));
        if (amp == std::string_view::npos) break;
        rest = after.substr(amp + 1);
    }
    return pairs;
}

Verdict judgeAddress(std::string_view address, std::string_view webURL, std::string_view apiURL,
                     std::string_view requestToken) {
    const auto url = Url::parse(address);
    if (!url) return Verdict::LeftSignIn;
    const auto origin = originOf(*url);
    if (!origin) return Verdict::LeftSignIn;

    // The callback is tested before the API pages, so a callback address under the API's own
    // origin is still recognised. The query takes no part in the match.
    const auto callback = Url::parse(webURL);
    if (callback && originOf(*callback) == origin && pathOf(*callback) == pathOf(*url)) {
        const Value token = readPairs(url->query.value_or(""))->get("oauth_token");
        // The callback was reached without a token, which is how a refusal shows itself here.
        if (!token.isString()) return Verdict::Declined;
        return token.asString() == requestToken ? Verdict::Exchange : Verdict::TokenMismatch;
    }

    const auto api = Url::parse(apiURL);
    const std::string path = pathOf(*url);
    // The slash in the prefix matters: "/oauth/authenticate" passes, while "/oauthx" does not.
    const bool underOAuth = path == "/oauth" || path.rfind("/oauth/", 0) == 0;
    if (!api || originOf(*api) != origin || !underOAuth) return Verdict::LeftSignIn;
    return Verdict::Load;
}

// Masks in two passes: first the secrets the caller knows, wherever they stand, then whatever
// follows the secret's field name, which also covers a value the caller has not stored yet.
std::string hideSecrets(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        // An empty search text matches at every position, so it must be skipped.
        if (secret.empty()) continue;
        // The step of 8 is the length of the mask. Resuming behind it keeps the loop from matching
        // inside its own replacement, which would not end for a secret such as "hid".
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 8)) {
            text.replace(at, secret.size(), kHidden);
        }
    }
    // The value after the name, in a form body ("name=value") or a JSON object ("name": "value").
    const std::string name = "oauth_token_secret";
    // For "oauth_token_secret=abc&x=1" the name covers 0 to 17, the "=" stands at 18, and the
    // value runs from 19 up to the "&" at 22, giving "oauth_token_secret=<hidden>&x=1".
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + name.size())) {
        std::size_t i = at + name.size();
        // In JSON this is the quote that closes the field name; a form body has none.
        if (i < text.size() && text[i] == '"') ++i;
        while (i < text.size() && text[i] == ' ') ++i;
        // The name without "=" or ":" behind it is plain text with no value to mask.
        if (i >= text.size() || (text[i] != '=' && text[i] != ':')) continue;
        ++i;
        while (i < text.size() && text[i] == ' ') ++i;
        const bool quoted = i < text.size() && text[i] == '"';
        if (quoted) ++i;
        std::size_t end = i;
        while (end < text.size() && text[end] != '&' && text[end] != '"' && text[end] != ',' && text[end] != '}' &&
               !std::isspace(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        // A value masked by the first pass is left as it is. An empty value differs from the mask,
        // so the mask is inserted there too.
        if (text.compare(i, end - i, kHidden) != 0) text.replace(i, end - i, kHidden);
    }
    return text;
}

void login(const Config& config, LoginCallbacks callbacks) {
    auto flow = std::make_shared<Flow>();
    flow->config = config;
    flow->callbacks = std::move(callbacks);
    if (config.key.empty() || config.secret.empty()) {
        // Reported through onError before login returns, with no request sent and the activity
        // indicator untouched.
        flow->fail("Missing API keys");
        return;
    }
    indicator(true);
    state()->client.requestToken(
        config.key, config.webURL, apiOf(config.apiURL) + "/oauth/request_token", config.secret,
        [flow](const std::optional<oauth::Failure>& failure, const std::string& body) {
            // Switched off ahead of all the checks, so each way out of this callback leaves it
            // off.
            indicator(false);
            const std::optional<std::string> secret = valueAfter(body, "oauth_token_secret=");
            // Stored before the failure check so that the error messages below can mask it.
            flow->requestTokenSecret = secret.value_or("");
            if (failure) {
                flow->fail("Network error getting Request Token. Status: " + statusText(failure) +
                           ", Content: " + (body.empty() ? std::string("nil") : flow->shown(body)));
                return;
            }
            const std::optional<std::string> token = valueAfter(body, "oauth_token=");
            if (!token || token->empty()) {
                flow->fail("Missing request token in oAuth request. Got: " + flow->shown(body));
                return;
            }
            flow->requestToken = *token;
            openPopup(flow);
        });
}

void sendRequest(Request request) {
    oauth::Params params;
    for (auto& [name, value] : request.params) params.push_back({name, value});
    // The resource is appended directly to the base path, so the caller supplies it in the form
    // that fits there.
    const std::string url = apiOf(request.apiURL) + kRestBase + request.resource;
    // The callback outlives `request`, so it captures copies of the two secrets it needs for
    // masking.
    const std::string tokenSecret = request.accessTokenSecret;
    const std::string consumerSecret = request.secret;
    state()->client.signedRequest(
        url, params, request.key, request.accessToken, request.secret, request.accessTokenSecret, request.method,
        [callback = std::move(request.callback), tokenSecret, consumerSecret](
            const std::optional<oauth::Failure>& failure, const std::string& body) {
            if (!callback) return;
            const std::optional<Value> decoded = body.empty() ? std::nullopt : json::decode(body);
            if (!decoded) {
                // An empty or undecodable body is reported as an error whatever the status: an
                // empty table, true, and the raw text with secrets masked.
                callback(Value(Table::make()), true, hideSecrets(body, {tokenSecret, consumerSecret}));
                return;
            }
            // A decodable body is handed over even when the request failed; the flag tells the two
            // cases apart.
            callback(*decoded, failure.has_value(), std::nullopt);
        });
}

// --- The dynamic face ---

namespace {

// Accepts strings and numbers. Anything else reads as empty, which makes a missing key fail the
// login check and a missing `apiURL` select the default.
std::string textField(const Value& table, const char* field) {
    const Value v = table.isTable() ? table.asTable()->get(field) : Value();
    return v.isString() || v.isNumber() ? v.toString() : std::string();
}

Config configOf(const Value& table) {
    return Config{textField(table, "key"), textField(table, "secret"), textField(table, "webURL"),
                  textField(table, "apiURL")};
}

void call(const Value& callback, Values arguments) {
    if (callback.isFunction()) callback.asFunction()(arguments);
}

}  // namespace

Value makeModule() {
    return Value(Table::make({
        {"login", Function::fromVoid([](const Values& a) {
             const Value callbacks = arg(a, 1);
             const Value onSuccess = callbacks.isTable() ? callbacks["onSuccess"] : Value();
             const Value onError = callbacks.isTable() ? callbacks["onError"] : Value();
             const Value onCancel = callbacks.isTable() ? callbacks["onCancel"] : Value();
             // The wrappers are always set; a callback the caller left out is nil inside them and
             // call() ignores it.
             login(configOf(arg(a, 0)),
                   LoginCallbacks{[onSuccess](const TablePtr& pairs) { call(onSuccess, {Value(pairs)}); },
                                  [onError](const std::string& message) { call(onError, {Value(message)}); },
                                  [onCancel] { call(onCancel, {}); }});
         })},
        {"send_request", Function::fromVoid([](const Values& a) {
             const Value p = arg(a, 0);
             if (!p.isTable()) throw badArgumentType(1, "send_request", "table", p);
             Request r;
             r.key = textField(p, "key");
             r.secret = textField(p, "secret");
             r.accessToken = textField(p, "access_token");
             r.accessTokenSecret = textField(p, "access_token_secret");
             r.apiURL = textField(p, "apiURL");
             const Value values = p["values"];
             if (values.isTable()) {
                 // `values` is read by position: {x, "a/b", "POST", {"k", "v"}} gives resource
                 // "a/b", method "POST" and one parameter k with value v. Position 1 is not read,
                 // a missing method means GET, and entries from 4 on that are no tables are
                 // skipped.
                 const TablePtr list = values.asTable();
                 r.resource = list->get(2).isNil() ? std::string() : list->get(2).toString();
                 r.method = list->get(3).isNil() ? std::string("GET") : list->get(3).toString();
                 for (std::size_t i = 4; i <= list->length(); ++i) {
                     const Value pair = list->get(static_cast<double>(i));
                     if (pair.isTable()) r.params.emplace_back(pair[1].toString(), pair[2].toString());
                 }
             }
             const Value callback = p["callback"];
             r.callback = [callback](const Value& answer, bool isError, const std::optional<std::string>& text) {
                 Values out{answer, Value(isError)};
                 // Dynamic callers get a third argument just when there is raw text to show,
                 // otherwise two.
                 if (text) out.push_back(Value(*text));
                 call(callback, out);
             };
             sendRequest(std::move(r));
         })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::TwitterV1
