/*
 * Drives the older Twitter service from sign-in to posted tweet, with real HTTP requests to a
 * local test server and no outside network. The fixture sets up routes for a successful sign-in, a
 * configuration pointing at the server and an in-memory store. A test then starts an operation,
 * calls settle() to let requests and their follow-ups finish, steers the popup or an alert by
 * hand, and compares the shared trace. Since the trace mixes callbacks, alerts and error hits in
 * one sequence, an equality check also proves that nothing else happened. Tests that loop over
 * cases clear it between passes.
 */
#include "qklibrary/old/QKTwitter-v1.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../PlatformServicesTestSupport.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/backend/HeadlessBackend.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/OAuth.hpp"
#include "platform/system/SecureStore.hpp"
#include "qklibrary/QKRequire.hpp"
#include "support/Snapshot.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using test::TestAnswer;
using test::TestRequest;
using test::TestServer;
using testing_support::PlatformServicesTest;
using Trace = std::vector<std::string>;

constexpr const char* kCallback = "https://app.example/twitter/callback";
// The secret values are distinctive texts, so a plain search through the log lines finds one
// wherever it turns up.
constexpr const char* kConsumerSecret = "CS-CONSUMER-SECRET";
constexpr const char* kRequestSecret = "RTS-REQUEST-SECRET";
constexpr const char* kAccessSecret = "ATS-ACCESS-SECRET";
// Compared as exact text with what a sign-in leaves in the store, so key order and spacing count.
// It also seeds the store in tests that start with a valid pair: its token AT is the one the
// verify route accepts.
constexpr const char* kStoredPair = R"({"token":"AT","secret":"ATS-ACCESS-SECRET"})";

// An answer of the test server.
TestAnswer reply(int status, std::string body, std::string contentType = "text/plain") {
    TestAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

std::string describe(const TablePtr& r) {
    if (!r) return "nothing";
    // An empty table is written out here and never reaches the encoder, so a popup sign-in's
    // result reads "login {}" in the trace. A null table reads "nothing", and one that cannot be
    // encoded reads "<table>".
    if (r->empty()) return "{}";
    std::string text;
    return json::tryEncode(Value(r), text) ? text : "<table>";
}

// A run of the older Twitter service: the secure store is a memory the test owns (it survives a
// restart, as the keyring would), a fake of Twitter's OAuth and REST interface answers on the test
// server, and QKTwitterConfig points there. The trace holds, in order, the callbacks' results, the
// alerts as they open and the error hits.
class QKTwitterV1Test : public PlatformServicesTest {
protected:
    QKTwitterV1Test() {
        // These routes make up the successful path. A test that needs another answer routes the
        // same path again, and the later route takes over.
        server.route("/oauth/request_token", reply(200, std::string("oauth_token=RT&oauth_token_secret=") +
                                                            kRequestSecret + "&oauth_callback_confirmed=true"));
        server.route("/oauth/access_token", reply(200, std::string("oauth_token=AT&oauth_token_secret=") +
                                                           kAccessSecret + "&user_id=42&screen_name=corvenna"));
        // Tells a good pair from a stale one by the signed header alone: oauth_token="AT" gets the
        // account, while any other token, such as OLD, gets a 401. That 401 is what sends a login
        // on to the popup.
        server.route("/1.1/account/verify_credentials.json", [](const TestRequest& r) {
            const auto auth = r.headers.find("authorization");
            if (auth != r.headers.end() && auth->second.find("oauth_token=\"AT\"") != std::string::npos)
                return reply(200, R"({"screen_name":"corvenna","id":42})", "application/json");
            return reply(401, R"({"errors":[{"code":89,"message":"Invalid or expired token."}]})", "application/json");
        });
        // Kept as a member because each restarted run has to define the configuration module again
        // from the same table.
        config = Table::make(
            {{"key", "CK"}, {"secret", kConsumerSecret}, {"webURL", kCallback}, {"apiURL", server.url("")}});
        beginTwitterRun();
    }
    // The installed sink captures this fixture and writes to its members, so it has to be replaced
    // before they are destroyed. The destructor body runs ahead of member destruction.
    ~QKTwitterV1Test() override { setLogSink(previousSink_); }

    void beginTwitterRun() {
        defineModule("QKConfig.QKTwitterConfig", Value(config));
        // Returning no answer leaves the alert open, so a test can inspect it through topAlert()
        // and then press a button or dismiss it. The title and message are recorded at the moment
        // it opens.
        engine().native().alerts().setScript([this](const Alert& alert) -> std::optional<AlertAnswer> {
            trace.push_back("alert " + alert.title() + ": " + alert.message());
            return std::nullopt;
        });
    }
    void restartTwitterRun() {
        // The restart comes first, because the module definition and the alert script must land in
        // the new run. The server, keyring, configuration and trace belong to the fixture and
        // carry over.
        restartRun();
        beginTwitterRun();
    }

    QKTwitterV1::Callback traced(const std::string& name) {
        // The name is captured by value since the callback may run many frames after the caller's
        // string is gone. It prefixes the line, which shows whose callback answered.
        return [this, name](const TablePtr& r) { trace.push_back(name + " " + describe(r)); };
    }

    // Steps frames until no HTTP request is out, also after a delayed call or an answer has sent
    // the next one. The worker's progress is awaited, never slept.
    void settle() {
        Http& http = engine().http();
        for (int i = 0; i < 200; ++i) {
            run(20);
            // A count of zero is not enough by itself: a callback may just have scheduled the next
            // request. A second stretch of frames gives that request time to go out, and only a
            // count that is still zero ends the loop.
            if (http.pendingCount() == 0) {
                run(20);
                if (http.pendingCount() == 0) return;
            }
            // The result is ignored because the next round reads the pending count again. The five
            // seconds limit one wait, not the whole call.
            static_cast<void>(http.waitForAnswer(std::chrono::seconds(5)));
        }
        // Reached after 200 rounds without quiet. This marks the test as failed but does not stop
        // it, so the caller's later checks still run and may fail as well.
        ADD_FAILURE() << "a request was never answered";
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        // Only method and path are kept. Tests that care about the query, body or headers read
        // server.requests() directly.
        for (const TestRequest& r : server.requests()) out.push_back(r.method + " " + r.path);
        return out;
    }

    // Signs in through the popup: the request token, the sign-in pages, the callback.
    void signIn(const std::string& name = "login") {
        QKTwitterV1::login(traced(name), true);
        settle();
        ASSERT_TRUE(popup().isVisible());
        EXPECT_TRUE(popup().navigate(server.url("/oauth/authorize")));
        EXPECT_FALSE(popup().navigate(std::string(kCallback) + "?oauth_token=RT&oauth_verifier=V1"));
        settle();
    }

    WebPopup& popup() { return engine().native().webPopup(); }
    AlertPtr topAlert() { return engine().native().alerts().top(); }

    // Guards the empty trace, where back() would be undefined.
    std::string lastLine() const { return trace.empty() ? std::string() : trace.back(); }

    TestServer server;
    MemorySecrets keyring;
    // Declared after the keyring it refers to, so it is built later and destroyed earlier.
    // Swapping the two would leave the guard referring to a store that does not exist.
    SecureStore::ScopedBackend keyringGuard{keyring};
    TablePtr config;
    Trace trace;
    Trace everyLogLine;

private:
    // Error hits land in the log as errors; every line is kept to show that no secret is in it.
    LogSink previousSink_ = setLogSink([this](LogLevel level, std::string_view text) {
        // The view is copied into an owned string, as its text need not outlive the call. The sink
        // is installed by the last member initializer, so the trace and this list already exist
        // when the first line arrives.
        everyLogLine.emplace_back(text);
        if (level == LogLevel::Error) trace.push_back("hit " + std::string(text));
    });
};

TEST_F(QKTwitterV1Test, SigningInStoresThePairOnlyInTheSecureStoreAndARestartReadsItBack) {
    // Nothing stored: the restore fails without a request and the popup opens on the authenticate page.
    QKTwitterV1::login(traced("login"));
    // Even a restore with nothing to read does not answer within the login call, so callers can
    // rely on login() returning first.
    EXPECT_TRUE(trace.empty());
    settle();
    ASSERT_TRUE(popup().isVisible());
    EXPECT_EQ(popup().address(), server.url("/oauth/authenticate?oauth_token=RT"));
    EXPECT_FALSE(engine().native().activityIndicator().isVisible());
    // navigate() answers whether the popup stays on the address. True means the sign-in pages
    // continue; false means the address ended the sign-in. The popup is closed at once, before the
    // access token request has been answered.
    EXPECT_TRUE(popup().navigate(server.url("/oauth/authorize")));
    EXPECT_FALSE(popup().navigate(std::string(kCallback) + "?oauth_token=RT&oauth_verifier=V1"));
    EXPECT_FALSE(popup().isVisible());
    settle();

    // A sign-in through the popup answers an empty table, whereas a successful restore answers
    // isError false. Callers that test isError must accept its absence as success.
    EXPECT_EQ(trace, Trace{"login {}"});
    EXPECT_TRUE(QKTwitterV1::isLoggedIn());
    EXPECT_EQ(QKTwitterV1::getScreenName(), std::optional<std::string>("corvenna"));
    EXPECT_EQ(keyring.lookup(QKTwitterV1::kTokenEntry), std::optional<std::string>(kStoredPair));
    // Two requests and no verify call: the screen name was taken from the access token answer, and
    // the empty store caused no traffic.
    EXPECT_EQ(paths(), (std::vector<std::string>{"POST /oauth/request_token", "POST /oauth/access_token"}));
    const auto requests = server.requests();
    EXPECT_NE(requests[1].headers.at("authorization").find("oauth_verifier=\"V1\""), std::string::npos);

    // A restart knows nobody until the stored pair verifies.
    restartTwitterRun();
    trace.clear();
    // A pair in the store does not count as signed in. Only the verify answer changes the state,
    // so code that runs right after a start sees a signed-out player.
    EXPECT_FALSE(QKTwitterV1::isLoggedIn());
    QKTwitterV1::restoreSavedAccessToken(traced("restore"));
    // Visible at once because the second argument is omitted; passing true there makes it a
    // background request without an indicator.
    EXPECT_TRUE(engine().native().activityIndicator().isVisible());
    settle();
    EXPECT_FALSE(engine().native().activityIndicator().isVisible());
    EXPECT_EQ(trace, Trace{"restore {\"isError\":false}"});
    EXPECT_TRUE(QKTwitterV1::isLoggedIn());
    EXPECT_EQ(QKTwitterV1::getScreenName(), std::optional<std::string>("corvenna"));
    EXPECT_EQ(server.requests().back().query, "skip_status=true");

    // Signing out leaves an empty pair, which a later restore does not even send.
    QKTwitterV1::logout(traced("logout"));
    // Checked without settle(): signing out takes effect, overwrites the store and calls back
    // within the call itself. The entry stays and holds "{}", so a reader has to treat an empty
    // pair like a missing one.
    EXPECT_FALSE(QKTwitterV1::isLoggedIn());
    EXPECT_EQ(QKTwitterV1::getScreenName(), std::nullopt);
    EXPECT_EQ(keyring.lookup(QKTwitterV1::kTokenEntry), std::optional<std::string>("{}"));
    EXPECT_EQ(lastLine(), "logout {}");

    for (const std::string& line : everyLogLine) {
        for (const char* secret : {kConsumerSecret, kRequestSecret, kAccessSecret})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(QKTwitterV1Test, AStoredEmptyPairFailsAfterAZeroDelayWithoutARequest) {
    ASSERT_TRUE(keyring.store(QKTwitterV1::kTokenEntry, "{}"));
    QKTwitterV1::restoreSavedAccessToken(traced("restore"), true);
    EXPECT_TRUE(trace.empty()) << "the answer waits for the delay";
    EXPECT_FALSE(engine().native().activityIndicator().isVisible()) << "a background request shows no indicator";
    // One short step is enough for a delay of zero. The failure still arrives through the callback
    // in a later frame, as a failure from the network would.
    run(1);
    EXPECT_EQ(trace, Trace{"restore {\"isError\":true}"});
    EXPECT_EQ(server.requestsSeen(), 0);
    EXPECT_FALSE(QKTwitterV1::isLoggedIn());
}

TEST_F(QKTwitterV1Test, LoginRestoresFirstUnlessToldToSkipIt) {
    ASSERT_TRUE(keyring.store(QKTwitterV1::kTokenEntry, kStoredPair));
    QKTwitterV1::login(traced("restored"));
    settle();
    EXPECT_EQ(trace, Trace{"restored {\"isError\":false}"});
    EXPECT_FALSE(popup().isVisible());
    // The verify request is the only traffic, so a successful restore completes the login and asks
    // for no request token.
    EXPECT_EQ(paths(), std::vector<std::string>{"GET /1.1/account/verify_credentials.json"});

    QKTwitterV1::login(traced("skipped"), true);
    settle();
    EXPECT_TRUE(popup().isVisible()) << "skipRestore opens the popup although a valid pair is stored";
    EXPECT_EQ(paths().back(), "POST /oauth/request_token");

    // A pair that no longer verifies falls back to the popup.
    ASSERT_TRUE(keyring.store(QKTwitterV1::kTokenEntry, R"({"token":"OLD","secret":"OLDS"})"));
    // Closes the popup left open by the previous login, so the one seen below must come from the
    // fallback.
    popup().cancel();
    restartTwitterRun();
    trace.clear();
    QKTwitterV1::login(traced("fallback"));
    settle();
    EXPECT_TRUE(popup().isVisible());
    // Falling back is not reported: neither a callback nor an error hit appears. The login
    // callback waits until the popup ends the sign-in.
    EXPECT_TRUE(trace.empty());
}

TEST_F(QKTwitterV1Test, ThePopupEndsTheSignInOnlyOnTheRealCallbackWithTheRequestToken) {
    struct Case {
        const char* label;
        std::string address;
        std::string answer;
        bool hit;
    };
    const std::string cb = kCallback;
    // The lookalike address holds the full callback text and the right token, but only inside its
    // query. Searching for the callback anywhere in the address would accept it; it has to match
    // as the address itself. The forged case has the right address and the wrong token, so it
    // reaches the token comparison.
    const std::vector<Case> cases = {
        {"the player declined", cb + "?denied=RT", R"({"isError":true,"message":"User cancelled login."})", false},
        {"a lookalike host carrying the callback and a token",
         "https://evil.example/?go=" + cb + "&oauth_token=RT&oauth_verifier=V",
         R"({"isError":true,"message":"User cancelled login."})", false},
        {"a token that is not the request token", cb + "?oauth_token=FORGED&oauth_verifier=V",
         R"({"isError":true,"message":"Request token mismatch in oAuth callback."})", true},
        {"leaving the sign-in pages", server.url("/signup"), R"({"isError":true,"message":"User cancelled login."})",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        trace.clear();
        QKTwitterV1::login(traced("login"), true);
        settle();
        ASSERT_TRUE(popup().isVisible());
        EXPECT_FALSE(popup().navigate(c.address));
        EXPECT_FALSE(popup().isVisible());
        settle();
        Trace expected;
        // Only the token mismatch counts as an error worth a hit. The remaining cases are treated
        // as the player leaving, and just the callback hears of them.
        if (c.hit)
            expected.push_back("hit QKTwitter - requestAccessToken onError: Request token mismatch in oAuth callback.");
        expected.push_back("login " + c.answer);
        EXPECT_EQ(trace, expected);
        EXPECT_EQ(paths().back(), "POST /oauth/request_token") << "no access token was asked for";
        EXPECT_FALSE(QKTwitterV1::isLoggedIn());
    }
}

TEST_F(QKTwitterV1Test, BrokenAnswersOfTheSignInBecomeMessagesWithoutSecrets) {
    // Ten bytes past the client's limit. The answer is reported as status -1 with nil content, so
    // no part of the oversized body reaches the message.
    TestAnswer big;
    big.body = std::string(oauth::Client::kDefaultMaxAnswerBytes + 10, 'x');
    struct Case {
        const char* label;
        const char* path;
        TestAnswer answer;
        std::string message;
    };
    const std::string leak = std::string("oauth_token_secret=") + kRequestSecret;
    // Hiding works in two forms. As a named pair, the value after oauth_token_secret= is replaced
    // and the rest, such as &why=nope, survives. In "Failure for ..." the secret stands without
    // its name, so the known value itself has to be replaced.
    const std::vector<Case> cases = {
        {"a request token refused", "/oauth/request_token", reply(401, leak + "&why=nope"),
         "Network error getting Request Token. Status: 401, Content: oauth_token_secret=<hidden>&why=nope"},
        {"a request token answer without a token", "/oauth/request_token", reply(200, leak),
         "Missing request token in oAuth request. Got: oauth_token_secret=<hidden>"},
        {"a request token answer past the bound", "/oauth/request_token", big,
         "Network error getting Request Token. Status: -1, Content: nil"},
        {"an access token refused", "/oauth/access_token", reply(500, std::string("Failure for ") + kRequestSecret),
         "Network error getting Access Token. Status: 500, Content: Failure for <hidden>"},
        {"an access answer that holds no pairs", "/oauth/access_token", reply(200, "<html>busy</html>"),
         "Request -> Access Token conversion response in unexpect format: <html>busy</html>"},
    };
    const TestAnswer goodRequestToken = reply(200, std::string("oauth_token=RT&oauth_token_secret=") + kRequestSecret);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The good route is restored before the broken one is set. Otherwise a refused request
        // token from an earlier case would stop the access token cases before they reach their own
        // answer.
        server.route("/oauth/request_token", goodRequestToken);
        server.route(c.path, c.answer);
        trace.clear();
        everyLogLine.clear();
        QKTwitterV1::login(traced("login"), true);
        settle();
        // The popup opens only if the request token was accepted, which holds for the access token
        // cases. The others have already failed by now and have nothing to navigate.
        if (popup().isVisible()) {
            EXPECT_FALSE(popup().navigate(std::string(kCallback) + "?oauth_token=RT&oauth_verifier=V"));
            settle();
        }
        // Built as a table and passed through describe(), so key order and the escaping of
        // characters such as quotes match the recorded line without being spelled out here.
        TablePtr expected = Table::make({{"isError", true}, {"message", c.message}});
        EXPECT_EQ(trace,
                  (Trace{"hit QKTwitter - requestAccessToken onError: " + c.message, "login " + describe(expected)}));
        EXPECT_FALSE(engine().native().activityIndicator().isVisible());
        for (const std::string& line : everyLogLine) EXPECT_EQ(line.find(kRequestSecret), std::string::npos) << line;
    }
}

TEST_F(QKTwitterV1Test, ATweetIsConfirmedThenPostedAndKnownErrorsAreShownOnce) {
    struct Case {
        const char* label;
        TestAnswer answer;
        Trace expected;
    };
    const std::string refused = "Failed to post message: You've already recently shared this message.";
    const std::string expectedAnswer =
        R"(tweet {"isError":true,"message":"You've already recently shared this message.","expected":true})";
    // The order of the error codes matters. With 187 first, its alert ends the handling and 34 is
    // never reported; with 34 first, that code is logged as a hit before 187 shows the alert. A
    // known error carries expected true in its result, and an unknown one only isError.
    const std::vector<Case> cases = {
        {"posted", reply(200, R"({"id":1})", "application/json"), {"tweet {\"isError\":false}"}},
        {"187 then 34: only the alert",
         reply(403, R"({"errors":[{"code":187,"message":"Status is a duplicate."},{"code":34,"message":"Gone"}]})",
               "application/json"),
         {"alert Twitter: " + refused, expectedAnswer}},
        {"34 then 187: the hit, then the alert",
         reply(403, R"({"errors":[{"code":34,"message":"Gone"},{"code":187,"message":"Status is a duplicate."}]})",
               "application/json"),
         {"hit Twitter-Error: 34 -- Gone", "alert Twitter: " + refused, expectedAnswer}},
        {"an unknown code alone fails",
         reply(403, R"({"errors":[{"code":226}]})", "application/json"),
         {"hit Twitter-Error: 226 -- nil", "tweet {\"isError\":true}"}},
        {"an answer that is not JSON",
         reply(502, "<html>Bad gateway</html>"),
         {"hit QKTwitter - send_request failed: <html>Bad gateway</html>", "tweet {\"isError\":true}"}},
        {"a failed request with JSON and no errors",
         reply(500, "{}", "application/json"),
         {"tweet {\"isError\":true}"}},
    };
    // Signed out with a valid stored pair: the tweet signs in first.
    ASSERT_TRUE(keyring.store(QKTwitterV1::kTokenEntry, kStoredPair));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server.route("/1.1/statuses/update.json", c.answer);
        trace.clear();
        hits.clear();
        // The first pass has to verify the stored pair before it can ask; later passes are already
        // signed in. In either case the confirmation is the only line, so the sign-in stays
        // invisible to the tweet's caller.
        QKTwitterV1::tweet("Won in 88 moves ~ FreeCell", traced("tweet"));
        settle();
        ASSERT_EQ(trace, Trace{"alert Twitter: The following message will be posted to corvenna's timeline:\n"
                               "Won in 88 moves ~ FreeCell"});
        // This is the confirmation only because each pass ends by dismissing the alerts still
        // open, among them the error alert of a refused post.
        AlertPtr confirm = topAlert();
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->buttons(), (std::vector<std::string>{"Cancel", "Tweet!"}));
        trace.clear();
        // Buttons are counted from 1, so 2 presses "Tweet!" and 1 would press "Cancel".
        ASSERT_TRUE(engine().native().alerts().answer(confirm, 2));
        settle();
        EXPECT_EQ(trace, c.expected);
        const TestRequest posted = server.requests().back();
        EXPECT_EQ(posted.path, "/1.1/statuses/update.json");
        // Spaces travel as %20 and not as a plus sign, while the tilde stays as it is. This is the
        // percent-encoding OAuth 1.0 signatures are computed with.
        EXPECT_EQ(posted.body, "status=Won%20in%2088%20moves%20~%20FreeCell");
        // The hit is expected in every case, refused posts included, so it counts attempts and not
        // successes.
        EXPECT_NE(std::find(hits.begin(), hits.end(), "social Twitter / QK-Send Tweet"), hits.end());
        EXPECT_FALSE(engine().native().activityIndicator().isVisible());
        while (AlertPtr open = topAlert()) engine().native().alerts().cancel(open);
    }
}

TEST_F(QKTwitterV1Test, CancelRefusesTheTweetAndADismissalAnswersNothing) {
    ASSERT_TRUE(keyring.store(QKTwitterV1::kTokenEntry, kStoredPair));
    // Signing in beforehand lets the confirmations below open within the tweet() call, so they can
    // be answered without settling first.
    QKTwitterV1::restoreSavedAccessToken();
    settle();
    const std::size_t sent = server.requests().size();

    QKTwitterV1::tweet("one", traced("cancelled"));
    ASSERT_TRUE(engine().native().alerts().answer(topAlert(), 1));
    // Dismissing differs from pressing Cancel: the trace gets no "dismissed" line because the
    // callback is never called. A caller must not wait for it to release anything.
    QKTwitterV1::tweet("two", traced("dismissed"));
    ASSERT_TRUE(engine().native().alerts().cancel(topAlert()));
    settle();

    EXPECT_EQ(trace, (Trace{"alert Twitter: The following message will be posted to corvenna's timeline:\none",
                            R"(cancelled {"isError":true,"message":"User refused Tweet."})",
                            "alert Twitter: The following message will be posted to corvenna's timeline:\ntwo"}));
    EXPECT_EQ(server.requests().size(), sent) << "nothing was posted";
}

TEST_F(QKTwitterV1Test, ATweetWhileSignedOutSignsInFirstAndAFailedSignInIsItsAnswer) {
    QKTwitterV1::tweet("hello", traced("tweet"));
    settle();
    ASSERT_TRUE(popup().isVisible()) << "nothing stored: the sign-in page opens";
    EXPECT_FALSE(popup().navigate(std::string(kCallback) + "?denied=RT"));
    settle();
    EXPECT_EQ(trace, Trace{R"(tweet {"isError":true,"message":"User cancelled login."})"});
    EXPECT_FALSE(topAlert()) << "no confirmation without a sign-in";

    // The first attempt left nothing stored, so this tweet goes through the popup again. After a
    // successful sign-in the confirmation follows directly, without a callback for the sign-in.
    trace.clear();
    QKTwitterV1::tweet("hello again", traced("tweet"));
    settle();
    EXPECT_FALSE(popup().navigate(std::string(kCallback) + "?oauth_token=RT&oauth_verifier=V2"));
    settle();
    EXPECT_EQ(trace, Trace{"alert Twitter: The following message will be posted to corvenna's timeline:\nhello again"});
}

TEST_F(QKTwitterV1Test, SnapshotOfTheConfirmation) {
    ASSERT_TRUE(keyring.store(QKTwitterV1::kTokenEntry, kStoredPair));
    QKTwitterV1::tweet("Won a game of FreeCell in 88 moves!");
    settle();
    ASSERT_TRUE(topAlert());
    // The cast is to a reference, so a run on another backend throws std::bad_cast here and never
    // compares a picture.
    auto& headless = dynamic_cast<HeadlessBackend&>(engine().backend());
    test::expectMatchesSnapshot(*headless.renderToBitmap(), "QKTwitter-v1-confirmation");
}

TEST_F(QKTwitterV1Test, AnInvalidConfigurationIsRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* label;
        Value module;
    };
    const std::vector<Case> cases = {
        {"no module", Value()},
        {"no key", Value(Table::make({{"secret", kConsumerSecret}, {"webURL", kCallback}}))},
        {"an empty secret", Value(Table::make({{"key", "CK"}, {"secret", ""}}))},
        {"a key that is no text", Value(Table::make({{"key", 7}, {"secret", kConsumerSecret}}))},
    };
    // With a valid pair stored, a login that skipped the configuration check would have something
    // to send. The final count of zero therefore shows that the check comes before the restore as
    // well.
    ASSERT_TRUE(keyring.store(QKTwitterV1::kTokenEntry, kStoredPair));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        defineModule("QKConfig.QKTwitterConfig", c.module);
        // Both ways into login() must check the configuration. The error is raised inside the
        // call, so the empty callback is never needed.
        for (bool skipRestore : {true, false}) {
            try {
                QKTwitterV1::login({}, skipRestore);
                ADD_FAILURE() << "no error raised";
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), "ERRROR - Invalid QKTwitterConfig.");
            }
        }
    }
    EXPECT_EQ(server.requestsSeen(), 0);
}

TEST_F(QKTwitterV1Test, TheModulesAnswerByTheirGenerationNames) {
    const Value service = QKRequire::require("qklibrary.QKTwitter-v1");
    ASSERT_TRUE(service.isTable());
    for (const char* operation : {"restoreSavedAccessToken", "login", "logout", "isLoggedIn", "getScreenName", "tweet"})
        EXPECT_TRUE(service[operation].isFunction()) << operation;
    // Functions reached through a module table return a list of values, hence at(0). A table as
    // the message raises an error before any sign-in starts.
    EXPECT_EQ(service["isLoggedIn"].asFunction()({}).at(0), Value(false));
    EXPECT_THROW(service["tweet"].asFunction()({Value(Table::make())}), Error);

    const Value library = QKRequire::require("qklibrary.old.ExternalLibraries.Twitter-v1");
    ASSERT_TRUE(library.isTable());
    std::vector<std::string> answers;
    // This request brings its own keys, token and server address, so it works without the
    // service's configuration or stored pair. Its values entry lists a name, a path, a method and
    // the parameters; the path is given without the /1.1/ prefix, which the library adds.
    auto request = Table::make(
        {{"key", "CK"},
         {"secret", kConsumerSecret},
         {"access_token", "AT"},
         {"access_token_secret", kAccessSecret},
         {"apiURL", server.url("")},
         {"values", Value(Table::list({Value("verify"), Value("account/verify_credentials.json"), Value("GET"),
                                       Value(Table::list({Value("skip_status"), Value("true")}))}))},
         {"callback", Function::fromVoid([&](const Values& a) {
              // The second argument is the error flag, so a good answer is recorded as the screen
              // name followed by false. The list is captured by reference and must outlive the
              // request, which settle() ensures.
              answers.push_back(arg(a, 0)["screen_name"].toString() + " " + arg(a, 1).toString());
          })}});
    library["send_request"].asFunction()({Value(request)});
    settle();
    EXPECT_EQ(answers, std::vector<std::string>{"corvenna false"});
    EXPECT_EQ(server.requests().back().query, "skip_status=true");

    std::vector<std::string> errors;
    // A missing secret is reported through onError before login returns, so no settle() is needed.
    // The service's own login raises an error for bad keys instead.
    library["login"].asFunction()(
        {Value(Table::make({{"key", "CK"}})), Value(Table::make({{"onError", Function::fromVoid([&](const Values& a) {
                                                                      errors.push_back(arg(a, 0).toString());
                                                                  })}}))});
    EXPECT_EQ(errors, std::vector<std::string>{"Missing API keys"});
}

}  // namespace
}  // namespace qk
