#pragma once

// An OAuth 1.0a client (HMAC-SHA1 signatures, the protocol parameters in the Authorization header)
// over the platform's HTTP requests, with the three operations a sign-in through a web page needs:
// a request token, its exchange for an access token, and signed requests with that token.
//
// Every callback gets (failure, answer body) once, on a later frame: no failure for a 2xx answer;
// otherwise a failure carrying the HTTP status (-1 when no answer came at all: refused, timed out,
// an answer past the client's answer bound). The body is the answer's as it came (empty when none
// came). The client holds each callback until its answer arrives; destroying the client drops the
// ones still waiting unheard. A client may outlive its HTTP service and clock (a run's state goes
// after the run's services), but sends nothing once they have gone.
//
// Secrets (the consumer secret and the token secrets) only key the signature: they are never sent,
// never logged and never part of an address. Values are percent-encoded as RFC 3986 says for
// OAuth: ASCII letters, digits, "-", ".", "_" and "~" stay, every other byte is "%XX".

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qk {

class Http;
class WallClock;

namespace oauth {

struct Param {
    std::string key;
    std::string value;
    bool operator==(const Param&) const = default;
};
using Params = std::vector<Param>;

struct Credentials {
    std::string consumerKey;
    std::string consumerSecret;
    // Empty while no token is had (the request-token step).
    std::string token;
    std::string tokenSecret;
};

// The time stamp and the nonce of one request.
struct Stamp {
    std::string timestamp;
    std::string nonce;
};

// RFC 3986 percent-encoding of OAuth (see above).
std::string encode(std::string_view text);

// The signature base string: the upper-case method, the base address of `url` (scheme and host in
// lower case, a default port dropped, no query or fragment) and the normalised parameters: those of
// `url`'s query and `params`, decoded, then encoded and sorted by name and then by value.
std::string signatureBaseString(std::string_view method, std::string_view url, const Params& params);

// Base64 of HMAC-SHA1 of `text` keyed with the encoded consumer secret, "&" and the encoded token
// secret.
std::string hmacSha1Signature(std::string_view text, std::string_view consumerSecret, std::string_view tokenSecret);

// The protocol parameters of a request, `oauth_signature` last: oauth_consumer_key, oauth_nonce,
// oauth_signature_method "HMAC-SHA1", oauth_timestamp, oauth_token (when there is one), `extra`
// (oauth_callback, oauth_verifier), signed over `params` (the query or form parameters sent).
Params signedProtocolParams(std::string_view method, std::string_view url, const Params& params,
                            const Credentials& credentials, const Params& extra, const Stamp& stamp);

// `OAuth name="value", ...` with names and values encoded.
std::string authorizationHeader(const Params& protocolParams);

// Name-value pairs of a form body or a query, decoded ("+" is a blank).
Params decodeForm(std::string_view text);

struct Failure {
    int status = -1;
};
using Callback = std::function<void(const std::optional<Failure>& failure, const std::string& body)>;

class Client {
public:
    using StampSource = std::function<Stamp()>;

    // The most bytes an answer may bring; a larger one fails with status -1 and an empty body.
    static constexpr std::size_t kDefaultMaxAnswerBytes = 1024u * 1024u;

    // `http` and `clock` serve every request sent. `stamps` gives each request its time stamp and
    // nonce; none takes the time from `clock` (whole seconds) and 16 random bytes in hexadecimal from the
    // system's generator.
    Client(Http& http, WallClock& clock, StampSource stamps = {}, std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // POST to `requestTokenUrl` with oauth_callback = `callbackUrl`.
    void requestToken(const std::string& consumerKey, const std::string& callbackUrl,
                      const std::string& requestTokenUrl, const std::string& consumerSecret, Callback callback);
    // POST to `accessTokenUrl` with the request token and oauth_verifier = `verifier`.
    void accessToken(const std::string& requestToken, const std::string& verifier,
                     const std::string& requestTokenSecret, const std::string& consumerKey,
                     const std::string& consumerSecret, const std::string& accessTokenUrl, Callback callback);
    // `method` (GET, POST, ...) to `url`: a GET or DELETE carries `params` in the query, any other
    // method as a form body.
    void signedRequest(const std::string& url, const Params& params, const std::string& consumerKey,
                       const std::string& accessToken, const std::string& consumerSecret,
                       const std::string& accessTokenSecret, const std::string& method, Callback callback);

    // Requests sent and not yet answered.
    std::size_t pendingCount() const;

private:
    void send(const std::string& method, const std::string& url, const Params& params, const Credentials& credentials,
              const Params& extra, Callback callback);

    struct State;
    std::shared_ptr<State> state_;
    StampSource stamps_;
    std::size_t maxAnswerBytes_;
};

}  // namespace oauth
}  // namespace qk
