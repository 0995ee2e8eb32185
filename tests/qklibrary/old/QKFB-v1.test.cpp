/*
 * Drives the old Facebook client through a scripted library and compares one trace that holds both
 * the library calls and the callbacks, so their order is checked as well. Requests made while
 * logged out start a login and wait in a queue; each event a test sends finishes the current step
 * and lets the next one begin. The scripted library never answers by itself, so events must be
 * sent in the order in which the requests come due. Scores and achievements take another road,
 * posting over HTTP to a test server once the user id is known.
 */
#include "qklibrary/old/QKFB-v1.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "LegacySocialTestSupport.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using Trace = std::vector<std::string>;
using testing_support::describe;

// The helpers are public because the queue cases reach them through a reference to this class,
// which protected members would not allow from inside a test body.
class QKFBV1Test : public testing_support::LegacySocialTest {
public:
    // A callback that traces "cb <name> <result>".
    Value result(const std::string& name) {
        // The name is copied into the callback, which may run long after result() has returned.
        // Only the first argument is traced.
        return Value(Function::fromVoid(
            [this, name](const Values& a) { trace.push_back("cb " + name + " " + describe(arg(a, 0))); }));
    }
    std::vector<std::string> alertTitles() {
        std::vector<std::string> out;
        for (const auto& alert : engine().native().alerts().openAlerts()) out.push_back(alert->title());
        return out;
    }
};

// The permissions a login asks for when the caller names none, written as describe() prints them
// to close the expected login line.
const std::string kDefaultPermissions =
    R"(["basic_info","publish_stream","user_likes","friends_likes","publish_actions"])";

TEST_F(QKFBV1Test, TheQueueOnAHandSteppedClock) {
    struct Case {
        const char* label;
        // Takes the running test as a parameter, so a case can send library events and add its own
        // closing lines to the trace.
        std::function<void(QKFBV1Test&)> play;
        Trace expected;
    };
    // The next-page address must start with this base; the client drops the base and passes the
    // rest to the library.
    const std::string base = testing_support::kGraphBase;
    const std::vector<Case> cases = {
        {"three requests made before the login go out after it, oldest first, each with its own buffer",
         [](QKFBV1Test& t) {
             // Only the login is traced at first, as the three requests wait. Each answer then
             // gives a callback line before the next request line. The space in "page 1" is
             // escaped to "page%201", and the bare answer "true" adds nothing to the buffer, so
             // the like callback gets "[]" and not the friends read before it.
             QKFBV1::getUserInfo(t.result("profile"));
             QKFBV1::getUserFriends(t.result("friends"));
             QKFBV1::likeObject(Value("page 1"), t.result("like"));
             t.library.session("login", "USERTOKEN");
             t.library.request(R"({"id":"42","name":"Ada"})");
             t.library.request(R"({"data":[{"id":"7"}]})");
             t.library.request("true");
             t.trace.push_back("user id " + QKFBV1::userId());
         },
         {"library login app " + kDefaultPermissions, "library request me", R"(cb profile {"id":"42","name":"Ada"})",
          "library request me/friends", R"(cb friends [{"id":"7"}])", "library request page%201/likes POST",
          "cb like []", "user id 42"}},
        {"the friends with the app over two pages: installed ones only, both pages in order",
         [base](QKFBV1Test& t) {
             // Friend 2 has no installed field and friend 3 has it false, so only 1 and 4 remain.
             // The callback runs once, after the second page, with the results of both.
             QKFBV1::getUserFriendsWithApp(t.result("friends"));
             t.library.session("login");
             t.library.request(R"({"data":[{"id":"1","installed":true},{"id":"2"}],"paging":{"next":")" + base +
                               R"(me/friends?fields=name,installed&after=A"}})");
             t.library.request(R"({"data":[{"id":"3","installed":false},{"id":"4","installed":true}]})");
         },
         {"library login app " + kDefaultPermissions, "library request me/friends?fields=name,installed",
          "library request me/friends?fields=name,installed&after=A",
          R"(cb friends [{"id":"1","installed":true},{"id":"4","installed":true}])"}},
        {"a next page on another server is not followed",
         [](QKFBV1Test& t) {
             // The foreign address ends the paging without an error: the callback gets the first
             // page's friend and no further request is made.
             QKFBV1::getUserFriends(t.result("friends"));
             t.library.session("login");
             t.library.request(R"({"data":[{"id":"1"}],"paging":{"next":"https://elsewhere.test/me/friends"}})");
         },
         {"library login app " + kDefaultPermissions, "library request me/friends", R"(cb friends [{"id":"1"}])"}},
        {"a logout while logged out logs in first",
         [](QKFBV1Test& t) {
             // The logout waits in the queue like any other request, so a login comes first; its
             // callback runs only on the logout event.
             QKFBV1::logout(t.result("out"));
             t.library.session("login");
             t.library.session("logout");
             t.trace.push_back(std::string("didLogin ") + (QKFBV1::didLogin() ? "true" : "false"));
         },
         {"library login app " + kDefaultPermissions, "library logout", "cb out []", "didLogin false"}},
        {"a cancelled login drops the waiting requests without calling them; its own callback gets the buffer",
         [](QKFBV1Test& t) {
             // The login names its own permission, which replaces the default list in the trace.
             // After the cancel the expected trace has no "cb friends" line, so a caller cannot
             // count on its callback always running.
             QKFBV1::login(t.result("login"), Value(Table::list({"basic_info"})));
             QKFBV1::getUserFriends(t.result("friends"));
             t.library.session("loginCancelled");
             t.trace.push_back("waiting " + std::to_string(QKFBV1::waitingCount()) + ", busy " +
                               (QKFBV1::isBusy() ? "yes" : "no"));
         },
         {R"(library login app ["basic_info"])", "cb login []", "waiting 0, busy no"}},
        {"a dialog finishes on its event; an event while nothing is current is ignored",
         [](QKFBV1Test& t) {
             // The second dialog event arrives with nothing current and must neither raise nor
             // make the client busy.
             QKFBV1::showDialog();
             t.library.session("login");
             t.library.dialog("done");
             t.library.dialog("stray");
             t.trace.push_back(std::string("busy ") + (QKFBV1::isBusy() ? "yes" : "no"));
         },
         {"library login app " + kDefaultPermissions, "library dialog stream.publish", "busy no"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The client's functions take no object, so its queue and login state would carry over
        // from one case to the next; each case therefore gets a new run, and the trace starts
        // empty.
        freshRun();
        trace.clear();
        c.play(*this);
        EXPECT_EQ(trace, c.expected);
    }
}

// The library's events name no request: an error event answers the current request and the waiting
// ones once each, and the queue goes on.
TEST_F(QKFBV1Test, AnErrorEventAnswersEveryRequestOnceAndTheQueueGoesOn) {
    // The profile request is current, waiting on its login, while the friends request and the
    // explicit login stand behind it.
    QKFBV1::getUserInfo(result("profile"));
    QKFBV1::getUserFriends(result("friends"));
    QKFBV1::login(result("login"));
    library.error("session", "session expired");
    // Three callbacks get the error, but the player sees a single alert.
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"FB-Error"}));
    EXPECT_EQ(engine().native().alerts().top()->message(), "session expired");
    const std::string error = R"({"type":"session","isError":true,"response":"session expired"})";
    EXPECT_EQ(trace, (Trace{"library login app " + kDefaultPermissions, "cb profile " + error, "cb friends " + error,
                            "cb login " + error}));
    EXPECT_FALSE(QKFBV1::isBusy());
    EXPECT_EQ(QKFBV1::waitingCount(), 0u);

    // Nothing answers twice, and the next request is served.
    trace.clear();
    // A late error must not reach the callbacks already answered, which is why the trace below
    // holds nothing from before. The new request begins with another login, because the earlier
    // one never succeeded.
    library.error("request", "late");
    QKFBV1::getUserInfo(result("again"));
    library.session("login");
    library.request(R"({"id":"5"})");
    EXPECT_EQ(trace,
              (Trace{"library login app " + kDefaultPermissions, "library request me", R"(cb again {"id":"5"})"}));
}

TEST_F(QKFBV1Test, OverTheDesktopStandInARequestEndsWithAnErrorAFrameLater) {
    // The flag is read when the run is installed, so it must be set before freshRun() or the
    // scripted library would stay in place.
    fakeLibrary = false;
    freshRun();
    Value heard;
    int calls = 0;
    QKFBV1::getUserInfo(Value(Function::fromVoid([&](const Values& a) {
        heard = arg(a, 0);
        ++calls;
    })));
    EXPECT_TRUE(QKFBV1::isBusy());
    run(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(heard["isError"], Value(true));
    EXPECT_FALSE(QKFBV1::isBusy());
}

TEST_F(QKFBV1Test, ScoresAndAchievementsGoStraightToTheGraphWithTheAppToken) {
    test::TestServer server;
    // The addresses and tokens are set before the new run starts. The "&" in the token is
    // deliberate: unescaped, it would end the parameter, so it has to arrive as "%26".
    config->set("graphBaseAddress", server.url("/"));
    config->set("appToken", "APP&TOKEN");
    freshRun();
    struct Case {
        const char* label;
        test::TestAnswer answer;
        bool didComplete;
    };
    // didComplete does not follow the HTTP status alone: a 400 with code 3501 counts as complete
    // because the achievement is already there, while code 190 and a 500 without a body do not.
    const std::vector<Case> cases = {
        {"done", {200, "true", "application/json", {}, false}, true},
        {"already done (3501)",
         {400, R"({"error":{"code":3501,"message":"already"}})", "application/json", {}, false},
         true},
        {"expired token (190)",
         {400, R"({"error":{"code":190,"message":"expired"}})", "application/json", {}, false},
         false},
        {"a server error without a body", {500, "", "text/plain", {}, false}, false},
    };
    bool profileAsked = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The path is the same in each case; only its answer changes.
        server.route("/42/achievements", c.answer);
        Value answer;
        QKFBV1::completeAchievement(Value("https://game.test/a?b=1&c=2"),
                                    Value(Function::fromVoid([&](const Values& a) { answer = arg(a, 0); })));
        // The path "/42/achievements" needs the user id, so the first call waits for a login and a
        // profile answer. Later calls reuse the id, which is why the final trace has one login and
        // one "me" request.
        if (!profileAsked) {
            // The user id is not known yet: the profile is asked for first, once.
            library.session("login");
            library.request(R"({"id":"42"})");
            profileAsked = true;
        }
        ASSERT_TRUE(pump([&] { return !answer.isNil(); }));
        EXPECT_EQ(answer["didComplete"], Value(c.didComplete));
    }
    bool scored = false;
    QKFBV1::setScore(Value("12 & more"), Value(Function::fromVoid([&](const Values& a) {
                         // A score reports no result: its callback runs without an argument or
                         // with nil.
                         EXPECT_TRUE(a.empty() || arg(a, 0).isNil());
                         scored = true;
                     })));
    ASSERT_TRUE(pump([&] { return scored; }));
    const auto requests = server.requests();
    // Four achievement posts and one score make five. The profile request does not count, as it
    // went through the library and not to this server.
    ASSERT_EQ(requests.size(), cases.size() + 1);
    EXPECT_EQ(requests.front().method, "POST");
    EXPECT_EQ(requests.front().target,
              "/42/achievements?achievement=https%3A%2F%2Fgame.test%2Fa%3Fb%3D1%26c%3D2"
              "&access_token=APP%26TOKEN");
    // Spaces are written as "%20" and "&" as "%26", so "12 & more" stays one parameter value.
    EXPECT_EQ(requests.back().target, "/42/scores?score=12%20%26%20more&access_token=APP%26TOKEN");
    EXPECT_EQ(trace, (Trace{"library login app " + kDefaultPermissions, "library request me"}));
}

TEST_F(QKFBV1Test, WithoutAUserIdAfterTheProfileNothingIsPosted) {
    bool called = false;
    QKFBV1::setScore(Value(3), Value(Function::fromVoid([&](const Values&) { called = true; })));
    library.session("login");
    // The answer is an error without an id, so there is no user to post for.
    library.request(R"({"error":{"code":100}})");
    run(100);
    // The score callback is not told about this; a caller waiting for it would wait forever.
    EXPECT_FALSE(called);
    // No request may be pending either, which shows that the post was dropped and not merely
    // delayed.
    EXPECT_EQ(engine().http().pendingCount(), 0u);
}

TEST_F(QKFBV1Test, TheConsoleShowsRequestsEventsAndResultsWithoutTokens) {
    config->set("appToken", "APPSECRET");
    freshRun();
    ScopedLogCapture capture;
    // A nil callback is accepted here, whereas getUserInfo raises on one, as the last test checks.
    QKFBV1::getUserFriends(Value());
    library.session("login", "USERSECRET");
    // Secrets sit in two different places, inside a friend's data and in the next-page address,
    // and both pass through the printed results.
    library.request(std::string(R"({"data":[{"id":"1","access_token":"ITEMSECRET"}],"paging":{"next":")") +
                    testing_support::kGraphBase + R"(me/friends?access_token=PAGESECRET&after=A"}})");
    library.request(R"({"data":[]})");
    std::string all;
    // Joins the lines so that one search covers the whole output.
    for (const auto& line : capture.lines()) all += line.text + "\n";
    for (const char* shown : {"MAKING REQUEST OLD", "FB LISTENER", "FINISH currentRequest", "<hidden>"}) {
        SCOPED_TRACE(shown);
        EXPECT_NE(all.find(shown), std::string::npos);
    }
    for (const char* secret : {"APPSECRET", "USERSECRET", "ITEMSECRET", "PAGESECRET"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(all.find(secret), std::string::npos);
    }
    // The token still goes where the library expects it.
    EXPECT_EQ(trace.back(), "library request me/friends?access_token=PAGESECRET&after=A");
}

TEST_F(QKFBV1Test, TheDefaultWallCallbackSaysThePostWentOut) {
    // No callback is given, so the client uses its own, which answers the finished post with an
    // alert.
    QKFBV1::postToWall(Value(Table::make({{"message", "hi"}})));
    library.session("login");
    library.request(R"({"id":"post 1"})");
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"Share on Facebook"}));
    EXPECT_EQ(engine().native().alerts().top()->message(), "Message posted!");
    // The post is still the last trace line, because the default callback writes nothing to the
    // trace.
    EXPECT_EQ(trace.back(), R"(library request me/feed POST {"message":"hi"})");
}

TEST_F(QKFBV1Test, MisuseAndAMissingLibrary) {
    EXPECT_THROW(QKFBV1::getUserInfo(Value()), Error);
    fakeLibrary = false;
    fresh();
    engine().plugins().remove(QKFBLegacy::kLibraryName);
    // A plain try block is used because the exact message matters, not just that an Error is
    // raised; reaching the line after load() is itself a failure.
    try {
        QKFBV1::load();
        ADD_FAILURE() << "loading without the library raises";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "module 'facebook' not found");
    }
}

}  // namespace
}  // namespace qk
