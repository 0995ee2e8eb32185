/*
 * Runs the QKFBV2 client against a scripted social library and a clock that moves only when a test
 * moves it. A test calls an operation, then plays the library's part by feeding session, request,
 * dialog or error events. What the client asks of the library and what its callbacks receive land
 * in one shared trace, so an exact comparison checks the order of calls as well as their content.
 * An answer has to be fed after the step that asks for it, because the client's queue moves on
 * from one answer to the next. Further tests look at the log, the count of analytics hits and the
 * source of the configuration.
 */
#include "qklibrary/old/QKFB-v2.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "LegacySocialTestSupport.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using Trace = std::vector<std::string>;
using testing_support::describe;

// The trace, the scripted library, the configuration and the clock steps come from the base
// fixture. The callbacks made here write to the same trace as the library calls.
class QKFBV2Test : public testing_support::LegacySocialTest {
public:
    // A callback that traces "cb <name> <result>".
    Value result(const std::string& name) {
        // The lambda captures this, so a callback may run only while the fixture lives. Just the
        // first argument is described: result("a") called with false leaves "cb a false".
        return Value(Function::fromVoid(
            [this, name](const Values& a) { trace.push_back("cb " + name + " " + describe(arg(a, 0))); }));
    }
    // Logs in the way a first request does: the implicit login, then the permissions it grants.
    void logIn(const std::string& grantedJson) {
        // The session event has to come first, because the client asks for its permissions only
        // after the login. The argument is one JSON object without its wrapper: {"basic_info":1}
        // is sent as {"data":[{"basic_info":1}]}. The token given here is the one that later shows
        // up in the expected request paths.
        library.session("login", "TOKEN");
        library.request(R"({"data":[)" + grantedJson + "]}");
    }
};

// Each case plays a whole conversation and compares the complete trace, so an extra request, a
// missing callback or a swapped pair fails the case.
TEST_F(QKFBV2Test, TheQueueOnAHandSteppedClock) {
    // The script takes the fixture as a parameter, which lets the lambdas in the table use the
    // trace and the library without capturing them.
    struct Case {
        const char* label;
        std::function<void(QKFBV2Test&)> play;
        Trace expected;
    };
    // Needed to build a full address for a next page. The expected trace shows that page's path
    // without this base.
    const std::string base = testing_support::kGraphBase;
    const std::vector<Case> cases = {
        {"the first getScore sends the implicit login, the permissions request and the score request, in order",
         [](QKFBV2Test& t) {
             // A score can be read with the basic permission, so a single login is enough and the
             // waiting request follows straight after the permissions answer.
             QKFBV2::getScore(Value(Table::make({{"callback", t.result("score")}})));
             t.logIn(R"({"basic_info":1})");
             t.library.request(R"({"data":[{"score":5}]})");
         },
         {R"(library login app ["basic_info"])", "library request me/permissions GET", "library request me/scores GET",
          R"(cb score [{"score":5}])"}},
        {"an explicit login while logged out runs the implicit login first, then its own",
         [](QKFBV2Test& t) {
             // Two logins need two answers. The first asks for basic_info alone, the second for
             // the client's longer list, and the callback receives the permissions of the second.
             QKFBV2::login(Value(Table::make({{"callback", t.result("login")}})));
             t.logIn(R"({"basic_info":1})");
             t.logIn(R"({"basic_info":1,"publish_actions":1})");
         },
         {R"(library login app ["basic_info"])", "library request me/permissions GET",
          R"(library login app ["basic_info","user_likes","friends_likes","publish_stream","publish_actions"])",
          "library request me/permissions GET", R"(cb login [{"basic_info":1,"publish_actions":1}])"}},
        {"friends without fields: a query that begins with \"?\" and holds the token",
         [](QKFBV2Test& t) {
             QKFBV2::getUserFriends(Value(Table::make({{"callback", t.result("friends")}})));
             t.logIn(R"({"basic_info":1,"user_friends":1})");
             // The first answer already grants user_friends, yet the operation still runs its own
             // login with that permission, so a second answer is needed before the friends request
             // goes out.
             t.logIn(R"({"basic_info":1,"user_friends":1})");
             t.library.request(R"({"data":[{"id":"1"}]})");
         },
         {R"(library login app ["basic_info"])", "library request me/permissions GET",
          R"(library login app ["basic_info","user_friends"])", "library request me/permissions GET",
          "library request me/friends?access_token=TOKEN& GET", R"(cb friends [{"id":"1"}])"}},
        {"friends with the app: later pages join the list after the earlier ones",
         [base](QKFBV2Test& t) {
             // The user id holds an ampersand, so it must reach the path as a%26b and not break
             // the address apart.
             Value options(Table::make({{"callback", t.result("friends")}, {"userId", "a&b"}}));
             QKFBV2::getUserFriendsWithApp(options);
             t.logIn(R"({"basic_info":1,"user_friends":1})");
             t.logIn(R"({"basic_info":1,"user_friends":1})");
             // The first page mixes a friend with the app and one without. Friend 2 has no
             // installed mark and is dropped, the next link leads to another request, and friend 3
             // joins behind friend 1. The callback runs once, after the last page.
             t.library.request(R"({"data":[{"id":"1","installed":true},{"id":"2"}],"paging":{"next":")" + base +
                               R"(a%26b/friends?after=A"}})");
             t.library.request(R"({"data":[{"id":"3","installed":true}]})");
         },
         {R"(library login app ["basic_info"])", "library request me/permissions GET",
          R"(library login app ["basic_info","user_friends"])", "library request me/permissions GET",
          "library request a%26b/friends?fields=name,installed&access_token=TOKEN& GET",
          "library request a%26b/friends?after=A& GET",
          R"(cb friends [{"id":"1","installed":true},{"id":"3","installed":true}])"}},
        {"a refused permission ends a login-first operation without a request",
         [](QKFBV2Test& t) {
             QKFBV2::setScore(Value(Table::make({{"score", 10}, {"callback", t.result("score")}})));
             t.logIn(R"({"basic_info":1})");
             // The second login comes back without publish_actions. The operation stops there: its
             // callback gets an error table and no score request appears in the trace.
             t.logIn(R"({"basic_info":1})");
         },
         {R"(library login app ["basic_info"])", "library request me/permissions GET",
          R"(library login app ["basic_info","publish_actions"])", "library request me/permissions GET",
          R"(cb score {"isError":true})"}},
        {"a granted score goes out with the token in its path and the score escaped",
         [](QKFBV2Test& t) {
             // The ampersand in the score becomes %26, so "1&2" travels as 1%262. Unescaped, it
             // would end the score parameter after the 1.
             QKFBV2::setScore(Value(Table::make({{"score", "1&2"}, {"callback", t.result("score")}})));
             t.logIn(R"({"basic_info":1,"publish_actions":1})");
             t.logIn(R"({"basic_info":1,"publish_actions":1})");
             // This answer is not a JSON table, so the callback receives the event itself with its
             // response text instead of a decoded list.
             t.library.request("true");
         },
         {R"(library login app ["basic_info"])", "library request me/permissions GET",
          R"(library login app ["basic_info","publish_actions"])", "library request me/permissions GET",
          "library request me/scores?score=1%262&access_token=TOKEN& POST",
          R"(cb score {"type":"request","response":"true"})"}},
        {"a cancelled login fails every waiting request",
         [](QKFBV2Test& t) {
             // Both requests wait on the same implicit login, which is why the trace holds one
             // login line for two calls.
             QKFBV2::getScore(Value(Table::make({{"callback", t.result("a")}})));
             QKFBV2::getScore(Value(Table::make({{"callback", t.result("b")}})));
             // The cancellation reaches the request added last first: b fails before a. The busy
             // line is traced afterwards to show that nothing is left in the queue.
             t.library.session("loginCancelled");
             t.trace.push_back(std::string("busy ") + (QKFBV2::isBusy() ? "yes" : "no"));
         },
         {R"(library login app ["basic_info"])", "cb b false", "cb a false", "busy no"}},
        {"a dialog the user cancelled reaches its callback as an error",
         [](QKFBV2Test& t) {
             // The dialog needs only the implicit login, after which it opens without a login of
             // its own.
             QKFBV2::showDialog(Value(Table::make({{"callback", t.result("feed")}})));
             t.logIn(R"({"basic_info":1,"publish_stream":1})");
             t.library.dialog("fbconnect://cancel");
         },
         {R"(library login app ["basic_info"])", "library request me/permissions GET", "library dialog feed",
          R"(cb feed {"type":"dialog","response":"User cancelled","isError":true})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from a fresh run and an empty trace, so a login left by the case
        // before cannot spare this one its implicit login.
        freshRun();
        trace.clear();
        c.play(*this);
        EXPECT_EQ(trace, c.expected);
    }
}

// A time-out is a failure: a request waiting on a login that timed out fails once, and no login
// follows it. The login's late answer answers nothing.
TEST_F(QKFBV2Test, ATimedOutImplicitLoginFailsItsRequestOnce) {
    // The two kinds of operation report the same time-out differently: a plain request hands its
    // callback false, a login-first operation hands it an error table.
    struct Case {
        const char* label;
        std::function<void(const Value& callback)> start;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"a request that needs no permission",
         [](const Value& cb) {
             QKFBV2::getScore(Value(Table::make({{"callback", cb}})));
         },
         "false"},
        {"a login-first operation",
         [](const Value& cb) {
             QKFBV2::getUserFriends(Value(Table::make({{"callback", cb}})));
         },
         R"({"isError":true})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        freshRun();
        trace.clear();
        c.start(result("r"));
        // The steps close in on the limit from both sides. Ten milliseconds before it only the
        // login has been traced; 20 ms later, ten past the limit, the failure must be there.
        run(QKFBV2::kDefaultTimeoutMs - 10);
        EXPECT_EQ(trace, (Trace{R"(library login app ["basic_info"])"}));
        run(20);
        EXPECT_EQ(trace, (Trace{R"(library login app ["basic_info"])", "cb r " + c.failure}));
        // Two more full time-outs pass, which would bring out a second failure or a repeated
        // login. Then the late login arrives, and it must neither add to the two trace lines nor
        // leave the client logged in.
        run(2 * QKFBV2::kDefaultTimeoutMs);
        library.session("login", "LATE");
        EXPECT_EQ(trace.size(), 2u);
        EXPECT_FALSE(QKFBV2::isBusy());
        EXPECT_FALSE(QKFBV2::isLoggedIn());
    }
}

// The setting is made before the fresh run, so the run starts with it in place. With a limit of
// 1000 ms, a step of 1010 ms is enough to see the request fail.
TEST_F(QKFBV2Test, TheTimeOutComesFromTheConfiguration) {
    config->set("timeoutTime", 1000);
    freshRun();
    QKFBV2::getScore(Value(Table::make({{"callback", result("r")}})));
    run(1010);
    EXPECT_EQ(trace.back(), "cb r false");
}

TEST_F(QKFBV2Test, ErrorHitsAndPrintedErrorsShowNoToken) {
    ScopedLogCapture capture;
    // The callback raises an error whose own text carries a token, so the log line written for a
    // failing callback has to be masked as well.
    QKFBV2::getScore(Value(Table::make({{"callback", Value(Function::fromVoid([](const Values&) {
                                             throw Error("callback failed on access_token=CALLBACKSECRET");
                                         }))}})));
    logIn(R"({"basic_info":1})");
    // The library's error text holds a token in the middle of an address. The expected line keeps
    // the address, the parameter name and the x=1 behind it; only the value is replaced.
    library.error("request", "invalid token in https://graph.test/me/scores?access_token=HITSECRET&x=1");
    // All captured lines are joined, so the searches below cover the whole log and not one chosen
    // line.
    std::string all;
    for (const auto& line : capture.lines()) all += line.text + "\n";
    EXPECT_NE(all.find("FB-Error: invalid token in https://graph.test/me/scores?access_token=<hidden>&x=1"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("Failed on request callback: "), std::string::npos);
    // The search respects case, so the parameter name access_token, which stays in the log, does
    // not count as a find of the upper-case login token.
    for (const char* secret : {"TOKEN", "HITSECRET", "CALLBACKSECRET"}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(all.find(secret), std::string::npos);
    }
    // The queue went on after the callback raised.
    EXPECT_FALSE(QKFBV2::isBusy());
}

TEST_F(QKFBV2Test, APictureLinkIsARecordAndItsParametersAreEscaped) {
    // The type value tries to bring in a parameter of its own. It must arrive as large%26x%3D1,
    // one value, with no separate x parameter in the query.
    QKFBV2::getPicture(Value(Table::make({{"userId", "7"},
                                          {"requestParams", Value(Table::make({{"type", "large&x=1"}}))},
                                          {"callback", result("picture")}})));
    logIn(R"({"basic_info":1})");
    library.request(R"({"data":{"url":"","is_silhouette":true}})");
    EXPECT_EQ(trace, (Trace{R"(library login app ["basic_info"])", "library request me/permissions GET",
                            "library request 7/picture?redirect=false&type=large%26x%3D1& GET", "cb picture nil"}));
}

// The hit goes out when the call is made (hits wait for the collecting decision, so they are
// counted in the queue), whatever becomes of the request.
TEST_F(QKFBV2Test, SocialHitsGoOutWhenTheCallIsMade) {
    // The operations are plain function pointers with the same signature, so one loop can call
    // them all with the same options.
    struct Case {
        const char* label;
        void (*operation)(const Value&);
    };
    const std::vector<Case> cases = {
        {"postToWall", &QKFBV2::postToWall},
        {"postPhotoToUserAlbum", &QKFBV2::postPhotoToUserAlbum},
        {"showRequestDialog", &QKFBV2::showRequestDialog},
        {"showDialog", &QKFBV2::showDialog},
        {"showMessageDialog", &QKFBV2::showMessageDialog},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        freshRun();
        // The count is taken anew for each case, since the test needs only the difference made by
        // this one call and not the total.
        const std::size_t before = QKAnalytics::queuedHitCount();
        c.operation(Value(Table::make({{"callback", result("r")}})));
        // No login has been answered at this point, so the extra hit can come only from the call
        // itself.
        EXPECT_EQ(QKAnalytics::queuedHitCount(), before + 1);
        // The login is cancelled: the request fails, and no hit is taken back or added.
        library.session("loginCancelled");
        EXPECT_EQ(QKAnalytics::queuedHitCount(), before + 1);
    }
    // A call that sends no hit.
    const std::size_t before = QKAnalytics::queuedHitCount();
    // Called without options or a callback, which the client must accept too.
    QKFBV2::getScore();
    EXPECT_EQ(QKAnalytics::queuedHitCount(), before);
}

TEST_F(QKFBV2Test, ConfigurationFallsBackToTheGlobalTable) {
    // No configuration module: the global table configures the client.
    QKRequire::ScopedModule absent("QKConfig.QKFBConfig", [](const std::string&) { return Value(); });
    // Both values are set after the fixture is built and still have to take effect: the app id
    // shows in the login line, and the request fails within 510 ms because the limit is now 500.
    QKGlobals::set("configQKFB", Value(Table::make({{"appId", "global-app"}, {"timeoutTime", 500}})));
    QKFBV2::getScore(Value(Table::make({{"callback", result("r")}})));
    run(510);
    EXPECT_EQ(trace, (Trace{R"(library login global-app ["basic_info"])", "cb r false"}));
}

}  // namespace
}  // namespace qk
