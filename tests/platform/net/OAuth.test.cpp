/*
 * Checks OAuth 1.0 request signing, first as pure functions against the worked examples of RFC
 * 5849 and then through a client that talks to a local test server. The signing tests use fixed
 * time stamps and nonces, because a signature can be compared with a published one only if every
 * input is the same. In the client tests a request passes from `Client` through `Http` to the
 * server, and its answer returns to the callback when the loop is stepped. The fixture then
 * rebuilds the signature from what the server recorded and compares it with the one that was sent.
 */
#include "platform/net/OAuth.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Log.hpp"
#include "platform/net/Http.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/WallClock.hpp"
#include "support/TestServer.hpp"

namespace qk::oauth {
namespace {

using test::TestAnswer;
using test::TestRequest;
using test::TestServer;

// An answer of the test server.
TestAnswer reply(int status, std::string body, std::string contentType = "text/plain") {
    TestAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

// Gives the first value stored under the key. The marker for a missing key differs from an empty
// string, so a parameter that was left out can be told from one sent empty.
std::string param(const Params& params, const std::string& key) {
    for (const Param& p : params) {
        if (p.key == key) return p.value;
    }
    return "<absent>";
}

// The client credentials and tokens of RFC 5849's worked example (the printer and photo-sharing
// sites): each step's signature is the one the RFC shows.
TEST(OAuthSigning, SignsEachStepOfTheRfcExampleAsPublished) {
    // `params` are the request's own parameters, `extra` the protocol parameters of one step, such
    // as the callback or the verifier, and `stamp` the time stamp and nonce.
    struct Case {
        const char* label;
        const char* method;
        const char* url;
        Params params;
        Credentials credentials;
        Params extra;
        Stamp stamp;
        const char* signature;
    };
    const std::vector<Case> cases = {
        {"temporary credentials",
         "POST",
         "https://photos.example.net/initiate",
         {},
         {"dpf43f3p2l4k3l03", "kd94hf93k423kf44", "", ""},
         {{"oauth_callback", "http://printer.example.com/ready"}},
         {"137131200", "wIjqoS"},
         "74KNZJeDHnMBp0EMJ9ZHt/XKycU="},
        {"token credentials",
         "POST",
         "https://photos.example.net/token",
         {},
         {"dpf43f3p2l4k3l03", "kd94hf93k423kf44", "hh5s93j4hdidpola", "hdhd0244k9j7ao03"},
         {{"oauth_verifier", "hfdp7dh39dks9884"}},
         {"137131201", "walatlh"},
         "gKgrFCywp7rO0OXSjdot/IHF7IU="},
        {"a protected resource, parameters in the query",
         "GET",
         "http://photos.example.net/photos?file=vacation.jpg&size=original",
         {},
         {"dpf43f3p2l4k3l03", "kd94hf93k423kf44", "nnch734d00sl2jdk", "pfkkdhi9sl3r4s00"},
         {},
         {"137131202", "chapoH"},
         "MdpQcU8iPSUjWoN/UDMsK2sui9I="},
        {"the same resource, parameters given apart and the host in capitals on its default port",
         "get",
         "http://Photos.Example.NET:80/photos",
         {{"size", "original"}, {"file", "vacation.jpg"}},
         {"dpf43f3p2l4k3l03", "kd94hf93k423kf44", "nnch734d00sl2jdk", "pfkkdhi9sl3r4s00"},
         {},
         {"137131202", "chapoH"},
         "MdpQcU8iPSUjWoN/UDMsK2sui9I="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The last two cases must give the same signature: the method is raised to capitals, the
        // host lowered, port 80 dropped for http, and `file` sorted before `size` although it was
        // given second.
        const Params signedParams = signedProtocolParams(c.method, c.url, c.params, c.credentials, c.extra, c.stamp);
        ASSERT_FALSE(signedParams.empty());
        // The signature covers the other parameters, so it is computed last and stands at the end
        // of the list.
        EXPECT_EQ(signedParams.back(), (Param{"oauth_signature", c.signature}));
        EXPECT_EQ(param(signedParams, "oauth_signature_method"), "HMAC-SHA1");
        for (const Param& p : signedParams) {
            EXPECT_EQ(p.value.find(c.credentials.consumerSecret), std::string::npos) << p.key;
            // The first step has no token secret yet, and searching for an empty string succeeds
            // at position 0, which would fail the check for each parameter.
            if (!c.credentials.tokenSecret.empty()) {
                EXPECT_EQ(p.value.find(c.credentials.tokenSecret), std::string::npos) << p.key;
            }
        }
    }
}

TEST(OAuthSigning, NormalisesParametersAsTheRfcShows) {
    // RFC 5849's request of its base-string section: query and form parameters decoded, then encoded
    // again and sorted by name and value.
    const Params params = {{"oauth_consumer_key", "9djdj82h48djs9d2"},
                           {"oauth_token", "kkg2d1bg8f75shh5"},
                           {"oauth_signature_method", "HMAC-SHA1"},
                           {"oauth_timestamp", "137131201"},
                           {"oauth_nonce", "7d8f3e4a"},
                           {"c2", ""},
                           {"a3", "2 q"}};
    // The value of `b5` shows the layers: `%3D%253D` decodes to `=%3D`, is encoded again to
    // `%3D%253D`, and becomes `%253D%25253D` when the whole parameter string is encoded into the
    // base string. `a3` occurs twice, once from the query and once from the list, and "2 q" sorts
    // before "a".
    EXPECT_EQ(signatureBaseString("POST", "http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b", params),
              "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%"
              "2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_"
              "method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
    // A name without an equals sign gets an empty value, and a plus sign reads as a blank.
    EXPECT_EQ(decodeForm("c2&a3=2+q"), (Params{{"c2", ""}, {"a3", "2 q"}}));
}

TEST(OAuthSigning, KeepsTheUnreservedCharactersAndEncodesEveryOtherByte) {
    struct Case {
        const char* label;
        const char* text;
        const char* encoded;
    };
    for (const Case& c :
         {Case{"tilde, dash, dot and underscore stay; a blank is %20", "a~b-c.d_e f", "a~b-c.d_e%20f"},
          Case{"reserved characters", "a&b=c/d?e+f*g'h", "a%26b%3Dc%2Fd%3Fe%2Bf%2Ag%27h"},
          Case{"bytes of UTF-8 in capitals", "\xC3\xA9", "%C3%A9"}, Case{"a percent sign", "100%", "100%25"}}) {
        SCOPED_TRACE(c.label);
        // Encoding works byte by byte: the two bytes C3 A9 of one UTF-8 character become two
        // escapes.
        EXPECT_EQ(encode(c.text), c.encoded);
    }
    const std::string header = authorizationHeader({{"oauth_callback", "http://x.example/~me-now ok"}});
    EXPECT_EQ(header, "OAuth oauth_callback=\"http%3A%2F%2Fx.example%2F~me-now%20ok\"");
}

// The client over a real HTTP exchange: the test server checks each request's signature with the
// secrets that only the two ends know.
class OAuthClientTest : public ::testing::Test {
protected:
    // Replaces the client's source of stamps: the time stays fixed and the nonces count up as
    // nonce1, nonce2 and so on, so requests differ from each other but repeat from run to run.
    OAuthClientTest()
        : client(http, clock, [this] {
              return Stamp{"1700000000", "nonce" + std::to_string(++count)};
          }) {}

    // `done` is needed besides `failure`, because an empty `failure` alone could mean either
    // success or no answer so far.
    struct Answer {
        std::optional<Failure> failure;
        std::string body;
        bool done = false;
    };
    // The callback keeps a reference, so the `Answer` must outlive the request it is passed to.
    Callback into(Answer& a) {
        return [&a](const std::optional<Failure>& failure, const std::string& body) {
            a.failure = failure;
            a.body = body;
            a.done = true;
        };
    }
    void await(const Answer& a) {
        for (int i = 0; i < 200 && !a.done; ++i) {
            http.waitForAnswer(std::chrono::seconds(5));
            loop.step();
        }
        ASSERT_TRUE(a.done) << "no answer came";
    }

    // The protocol parameters of an Authorization header.
    static Params protocolOf(const TestRequest& r) {
        Params out;
        // Looked up in lower case, so this relies on the test server storing header names that
        // way.
        auto it = r.headers.find("authorization");
        // `rfind` with position 0 tests only the start of the text. A header that is absent or of
        // another scheme gives an empty list, which `signedWith` then treats as unsigned.
        if (it == r.headers.end() || it->second.rfind("OAuth ", 0) != 0) return out;
        std::string rest = it->second.substr(6);
        while (!rest.empty()) {
            // Each round takes one `key="value"` pair. If no further pair is found, `eq + 2` wraps
            // round to a small number, but the check below leaves the loop before either position
            // is used.
            const auto eq = rest.find("=\"");
            const auto close = rest.find('"', eq + 2);
            if (eq == std::string::npos || close == std::string::npos) break;
            std::string key = rest.substr(0, eq);
            // After the first pair the rest starts with the separator, as in `,
            // oauth_nonce="..."`, so leading commas and blanks are cut from the key.
            key.erase(0, key.find_first_not_of(", "));
            // `decodeForm` serves here to undo the percent escapes: a key alone comes back as a
            // name, and the `v=` in front of the value makes it a complete pair. An encoded plus
            // sign arrives as `%2B`, so it is not confused with a blank.
            out.push_back(
                {decodeForm(key).at(0).key, decodeForm("v=" + rest.substr(eq + 2, close - eq - 2)).at(0).value});
            rest = rest.substr(close + 1);
        }
        return out;
    }

    // Whether the request is signed with these secrets.
    bool signedWith(const TestRequest& r, const std::string& consumerSecret, const std::string& tokenSecret) const {
        Params all = protocolOf(r);
        std::string signature;
        Params rest;
        for (const Param& p : all) {
            // The signature cannot be part of the text it signs, so it is set aside while the
            // other parameters are gathered.
            if (p.key == "oauth_signature") signature = p.value;
            else rest.push_back(p);
        }
        for (const Param& p : decodeForm(r.body)) rest.push_back(p);
        // Parameters in the query are not added to `rest`; `signatureBaseString` takes them from
        // the address, and adding them here would count them twice.
        const std::string base = signatureBaseString(r.method, server.url(r.target), rest);
        return !signature.empty() && hmacSha1Signature(base, consumerSecret, tokenSecret) == signature;
    }

    // `client` uses `http` and `clock`, and `http` uses `loop`, so each is declared after what it
    // depends on and destroyed before it.
    TestServer server;
    Loop loop;
    Http http{loop};
    WallClock clock;
    int count = 0;
    Client client;
};

TEST_F(OAuthClientTest, TheThreeStepsSendSignedRequestsAndNeverASecret) {
    server.route("/oauth/request_token", reply(200, "oauth_token=rt&oauth_token_secret=rts"));
    server.route("/oauth/access_token", reply(200, "oauth_token=at&oauth_token_secret=ats"));
    server.route("/1.1/statuses/update.json", reply(200, "{\"id\":1}", "application/json"));
    server.route("/1.1/account/verify_credentials.json", reply(200, "{}", "application/json"));

    Answer first, second, third, fourth;
    // Each step is awaited before the next begins, so the server records the requests in this
    // order and the indices below match the steps. The argument order differs between the calls:
    // here the consumer secret follows the address, in `accessToken` the token's own values come
    // first.
    client.requestToken("ck", "https://app.example/cb", server.url("/oauth/request_token"), "cs", into(first));
    await(first);
    client.accessToken("rt", "ver", "rts", "ck", "cs", server.url("/oauth/access_token"), into(second));
    await(second);
    client.signedRequest(server.url("/1.1/statuses/update.json"), {{"status", "Hi ~ there - 100%"}}, "ck", "at", "cs",
                         "ats", "POST", into(third));
    await(third);
    client.signedRequest(server.url("/1.1/account/verify_credentials.json"), {{"skip_status", "true"}}, "ck", "at",
                         "cs", "ats", "GET", into(fourth));
    await(fourth);

    EXPECT_FALSE(first.failure);
    EXPECT_EQ(first.body, "oauth_token=rt&oauth_token_secret=rts");
    EXPECT_FALSE(second.failure);
    EXPECT_EQ(third.body, "{\"id\":1}");
    EXPECT_EQ(client.pendingCount(), 0u);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(param(protocolOf(requests[0]), "oauth_callback"), "https://app.example/cb");
    // No token exists in the first step, and the parameter is left out rather than sent empty; the
    // signature is then made with an empty token secret.
    EXPECT_EQ(param(protocolOf(requests[0]), "oauth_token"), "<absent>");
    EXPECT_TRUE(signedWith(requests[0], "cs", ""));
    EXPECT_EQ(param(protocolOf(requests[1]), "oauth_token"), "rt");
    EXPECT_EQ(param(protocolOf(requests[1]), "oauth_verifier"), "ver");
    EXPECT_TRUE(signedWith(requests[1], "cs", "rts"));
    // Blanks in the body become `%20` and not a plus sign, and the tilde stays, the same encoding
    // the signature uses.
    EXPECT_EQ(requests[2].body, "status=Hi%20~%20there%20-%20100%25");
    EXPECT_TRUE(signedWith(requests[2], "cs", "ats"));
    EXPECT_FALSE(signedWith(requests[2], "cs", "rts")) << "a wrong secret does not verify";
    EXPECT_EQ(requests[3].method, "GET");
    // A GET carries its parameters in the query, where the POST above put them in the body.
    EXPECT_EQ(requests[3].query, "skip_status=true");
    EXPECT_TRUE(signedWith(requests[3], "cs", "ats"));
    for (const TestRequest& r : requests) {
        std::string everything = r.target + "\n" + r.body;
        for (const auto& [name, value] : r.headers) everything += "\n" + name + ": " + value;
        for (const char* secret : {"cs", "rts", "ats"}) {
            // The secrets are so short that a bare search could hit by chance, for instance inside
            // a Base64 signature. They are looked for as a quoted header value and as a form value
            // followed by `&`.
            EXPECT_EQ(everything.find(std::string("=\"") + secret + "\""), std::string::npos) << r.target;
            EXPECT_EQ(everything.find(std::string("=") + secret + "&"), std::string::npos) << r.target;
        }
    }
}

TEST_F(OAuthClientTest, FailuresCarryTheStatusAndTheBody) {
    server.route("/denied", reply(401, "{\"errors\":[{\"code\":32}]}", "application/json"));
    TestAnswer big;
    // One byte over the client's own limit, the smallest body that must fail.
    big.body = std::string(Client::kDefaultMaxAnswerBytes + 1, 'x');
    server.route("/big", big);

    ScopedLogCapture log;  // the refused address is logged
    Answer denied, tooBig, refused;
    client.signedRequest(server.url("/denied"), {}, "ck", "at", "cs", "ats", "GET", into(denied));
    await(denied);
    client.signedRequest(server.url("/big"), {}, "ck", "at", "cs", "ats", "GET", into(tooBig));
    await(tooBig);
    client.requestToken("ck", "https://app.example/cb", "notanaddress", "cs", into(refused));
    await(refused);

    // Fatal, because the next line reads through the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(denied.failure);
    // Here a 401 counts as a failure, unlike in `Http`, where an error status is an ordinary
    // answer. The body is passed along so that the caller can read the service's reason.
    EXPECT_EQ(denied.failure->status, 401);
    EXPECT_EQ(denied.body, "{\"errors\":[{\"code\":32}]}");
    ASSERT_TRUE(tooBig.failure);
    // The transfer was broken off, so neither the server's status nor any part of the body reaches
    // the callback. An address that cannot be sent to gives -1 as well.
    EXPECT_EQ(tooBig.failure->status, -1);
    EXPECT_EQ(tooBig.body, "");
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->status, -1);
}

TEST_F(OAuthClientTest, ADestroyedClientLeavesItsCallbacksUnheard) {
    bool heard = false;
    {
        // Shares the fixture's `http`, which outlives it; the inner block destroys the client
        // while its request is still pending.
        Client gone(http, clock);
        gone.requestToken("ck", "cb", server.url("/text"), "cs",
                          [&](const std::optional<Failure>&, const std::string&) { heard = true; });
        EXPECT_EQ(gone.pendingCount(), 1u);
    }
    // The answer still comes, and finds nobody.
    for (int i = 0; i < 200 && http.pendingCount() > 0; ++i) {
        http.waitForAnswer(std::chrono::seconds(5));
        loop.step();
    }
    EXPECT_EQ(http.pendingCount(), 0u);
    EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace qk::oauth
