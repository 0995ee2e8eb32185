/*
 * Signs HTTP requests in the OAuth 1.0a manner and passes their answers to callbacks. The three
 * public operations of the client differ only in the credentials, parameters and method they give
 * `send`, which takes a fresh stamp, has the signature computed and hands the request to the HTTP
 * service. The signature comes from a normalised text of method, address and parameters, so what
 * is signed must match what is then sent. The client and its waiting listeners share one state
 * object: listeners hold it weakly, and find it gone once the client is destroyed.
 */
#include "platform/net/OAuth.hpp"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "platform/Error.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/Http.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/WallClock.hpp"

namespace qk::oauth {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes above 127 have where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Form decoding: "+" is a blank, then "%XX" becomes its byte.
std::string decodeComponent(std::string_view text) {
    // Blanks must be put in before the unescaping, or an escaped plus would become a blank too:
    // "a%2Bb+c" gives "a+b c".
    std::string plus(text);
    std::replace(plus.begin(), plus.end(), '+', ' ');
    return urlUnescape(plus);
}

// The address without its fragment, split at the first "?".
std::pair<std::string_view, std::string_view> splitQuery(std::string_view url) {
    const auto hash = url.find('#');
    if (hash != std::string_view::npos) url = url.substr(0, hash);
    const auto q = url.find('?');
    if (q == std::string_view::npos) return {url, {}};
    return {url.substr(0, q), url.substr(q + 1)};
}

// Scheme and host in lower case, the port only when it is not the scheme's default, and the path
// ("/" when empty).
std::string baseAddress(std::string_view url) {
    const auto [address, query] = splitQuery(url);
    static_cast<void>(query);
    const auto schemeEnd = address.find("://");
    // An address without a scheme is taken as it stands, with neither case nor port normalised.
    if (schemeEnd == std::string_view::npos) return std::string(address);
    const std::string scheme = lower(address.substr(0, schemeEnd));
    std::string_view rest = address.substr(schemeEnd + 3);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    // User information before the last "@" is not part of the host and stays out of the signed
    // address.
    const auto at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string host = lower(authority);
    const auto colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        const std::string port = host.substr(colon + 1);
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) host.resize(colon);
    }
    return scheme + "://" + host + std::string(path);
}

// Answers 32 lower-case hexadecimal digits for 16 random bytes, the high half of each byte first:
// 0xA7 gives "a7". On failure it throws, and since `send` takes its stamp before calling the HTTP
// service, no request is started.
std::string randomNonce() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw Error("OAuth: the system's random generator failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

// Keeps the order of `params`; the signature sorts its own copy, so the order sent does not affect
// it.
std::string joinForm(const Params& params) {
    std::string out;
    for (const Param& p : params) {
        if (!out.empty()) out += '&';
        out += encode(p.key) + "=" + encode(p.value);
    }
    return out;
}

}  // namespace

std::string encode(std::string_view text) { return percentEncode(text); }

Params decodeForm(std::string_view text) {
    Params out;
    while (!text.empty()) {
        const auto amp = text.find('&');
        // When no "&" is left, `amp` is npos and the part is the whole remaining text; the next
        // line then empties `text`, which ends the loop.
        const std::string_view part = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (part.empty()) continue;
        // Only the first "=" separates, so "a=1&&b&c=x=y" gives a = "1", b = "" and c = "x=y"; the
        // empty part between the two "&" is skipped.
        const auto eq = part.find('=');
        if (eq == std::string_view::npos) out.push_back({decodeComponent(part), ""});
        else out.push_back({decodeComponent(part.substr(0, eq)), decodeComponent(part.substr(eq + 1))});
    }
    return out;
}

std::string signatureBaseString(std::string_view method, std::string_view url, const Params& params) {
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const Param& p : decodeForm(splitQuery(url).second)) encoded.emplace_back(encode(p.key), encode(p.value));
    for (const Param& p : params) encoded.emplace_back(encode(p.key), encode(p.value));
    // Sorting comes after encoding because the order is that of the encoded bytes. Duplicate names
    // are kept and ordered by value.
    std::sort(encoded.begin(), encoded.end());
    std::string normalised;
    for (const auto& [k, v] : encoded) {
        if (!normalised.empty()) normalised += '&';
        normalised += k + "=" + v;
    }
    std::string verb(method);
    for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return verb + "&" + encode(baseAddress(url)) + "&" + encode(normalised);
}

std::string hmacSha1Signature(std::string_view text, std::string_view consumerSecret, std::string_view tokenSecret) {
    // The "&" stays even when the token secret is empty, as in the request-token step: "abc" alone
    // gives the key "abc&".
    const std::string key = encode(consumerSecret) + "&" + encode(tokenSecret);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
              text.size(), digest, &length)) {
        throw Error("OAuth: HMAC-SHA1 failed");
    }
    // The raw digest bytes are encoded, not their hexadecimal form: 20 bytes give 28 characters.
    return base64Encode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

Params signedProtocolParams(std::string_view method, std::string_view url, const Params& params,
                            const Credentials& credentials, const Params& extra, const Stamp& stamp) {
    Params protocol = {{"oauth_consumer_key", credentials.consumerKey},
                       {"oauth_nonce", stamp.nonce},
                       {"oauth_signature_method", "HMAC-SHA1"},
                       {"oauth_timestamp", stamp.timestamp}};
    if (!credentials.token.empty()) protocol.push_back({"oauth_token", credentials.token});
    protocol.insert(protocol.end(), extra.begin(), extra.end());
    // The request's own parameters join only this copy, so they are signed but not returned, and
    // do not end up in the Authorization header.
    Params all = protocol;
    all.insert(all.end(), params.begin(), params.end());
    const std::string base = signatureBaseString(method, url, all);
    // Added only after the base string is built, since the signature cannot cover itself.
    protocol.push_back(
        {"oauth_signature", hmacSha1Signature(base, credentials.consumerSecret, credentials.tokenSecret)});
    return protocol;
}

std::string authorizationHeader(const Params& protocolParams) {
    std::string out = "OAuth ";
    bool first = true;
    for (const Param& p : protocolParams) {
        if (!first) out += ", ";
        first = false;
        out += encode(p.key) + "=\"" + encode(p.value) + "\"";
    }
    return out;
}

// Kept apart from the client so that a listener can check whether the client still exists. `http`
// is borrowed, not owned; `pending` holds the ids of requests sent and not yet answered.
struct Client::State {
    Http* http = nullptr;
    std::set<std::uint64_t> pending;
};

Client::Client(Http& http, WallClock& clock, StampSource stamps, std::size_t maxAnswerBytes)
    : state_(std::make_shared<State>()), stamps_(std::move(stamps)), maxAnswerBytes_(maxAnswerBytes) {
    state_->http = &http;
    if (!stamps_) {
        // The default source keeps a plain pointer to the clock, so the clock must be alive at
        // every send, though not when the client is destroyed.
        WallClock* wall = &clock;
        stamps_ = [wall] {
            const double now = std::floor(wall->now());
            // The time is written without decimals or exponent, and anything not above zero
            // becomes "0": 1700.9 gives "1700", -3 gives "0".
            return Stamp{fmt::format("{:.0f}", now > 0 ? now : 0.0), randomNonce()};
        };
    }
}

// The requests still out are left to the HTTP service (which may already be gone when a run ends):
// their answers find no client and are dropped.
Client::~Client() = default;

std::size_t Client::pendingCount() const { return state_->pending.size(); }

void Client::send(const std::string& method, const std::string& url, const Params& params,
                  const Credentials& credentials, const Params& extra, Callback callback) {
    std::string verb = method;
    for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Signs `url` as given, before `params` are appended to the address below; signing the
    // extended address would count them twice. The stamp is taken once, so the header carries the
    // same nonce and time that were signed.
    const Params protocol = signedProtocolParams(verb, url, params, credentials, extra, stamps_());
    const bool inQuery = verb == "GET" || verb == "DELETE" || verb == "HEAD";
    std::string address = url;
    HttpRequest request;
    request.method = verb;
    if (inQuery) {
        if (!params.empty()) address += (address.find('?') == std::string::npos ? "?" : "&") + joinForm(params);
    } else {
        request.body = joinForm(params);
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    }
    request.url = address;
    request.headers.emplace_back("Authorization", authorizationHeader(protocol));
    request.maxResponseBytes = maxAnswerBytes_;

    // A strong pointer here would keep the state alive after the client, and callbacks would still
    // be called.
    std::weak_ptr<State> weak = state_;
    const std::uint64_t id =
        state_->http->request(std::move(request), [weak, callback = std::move(callback)](const HttpResponse& answer) {
            auto state = weak.lock();
            if (!state) return;  // the client has gone: nobody waits for the answer
            // Erased before the callback runs, so `pendingCount` called from it no longer includes
            // this request. The local `state` keeps the object alive even if the callback destroys
            // the client.
            state->pending.erase(answer.requestId);
            if (!callback) return;
            if (answer.isError) {
                // Nothing usable came (an answer past the bound included): no status to speak of.
                callback(Failure{-1}, std::string());
            } else if (answer.status < 200 || answer.status > 299) {
                // The body is passed on with the failure, so the caller can read what the server
                // said about it.
                callback(Failure{answer.status}, answer.response);
            } else {
                callback(std::nullopt, answer.response);
            }
        });
    // Inserting after the call is in time because the service calls listeners on a later frame,
    // even for a refused request. A listener run within the call would erase the id too early and
    // leave it pending for good.
    state_->pending.insert(id);
}

void Client::requestToken(const std::string& consumerKey, const std::string& callbackUrl,
                          const std::string& requestTokenUrl, const std::string& consumerSecret, Callback callback) {
    // With an empty token, oauth_token is left out of the header. The callback address is an
    // `extra`, so it travels in the signed header and the form body stays empty.
    send("POST", requestTokenUrl, {}, Credentials{consumerKey, consumerSecret, "", ""},
         {{"oauth_callback", callbackUrl}}, std::move(callback));
}

void Client::accessToken(const std::string& requestToken, const std::string& verifier,
                         const std::string& requestTokenSecret, const std::string& consumerKey,
                         const std::string& consumerSecret, const std::string& accessTokenUrl, Callback callback) {
    // The request token takes the token's place here, and its secret keys the signature together
    // with the consumer secret.
    send("POST", accessTokenUrl, {}, Credentials{consumerKey, consumerSecret, requestToken, requestTokenSecret},
         {{"oauth_verifier", verifier}}, std::move(callback));
}

void Client::signedRequest(const std::string& url, const Params& params, const std::string& consumerKey,
                           const std::string& accessToken, const std::string& consumerSecret,
                           const std::string& accessTokenSecret, const std::string& method, Callback callback) {
    send(method, url, params, Credentials{consumerKey, consumerSecret, accessToken, accessTokenSecret}, {},
         std::move(callback));
}

}  // namespace qk::oauth
