/*
 * Drives the social client's request queue through a scripted fake plug-in and checks the exact
 * order of what happens. A test grants permissions, queues operations, then hands the queue its
 * answers through `fake` or moves the clock with `run()`; callbacks and plug-in calls append lines
 * to the shared `trace`, which is compared as a whole. The queue runs one entry at a time, so an
 * answer is meant for the current entry and what it releases shows up in the next trace lines.
 * Tests that call `listenToQueue()` also see the began and finished signals, whose number is the
 * kind of entry: 1 login, 2 logout, 3 request, 4 dialog. The last fixture runs without the fake,
 * where calls fail by themselves.
 */
#include "qklibrary/QKFB.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "SocialTestSupport.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using Trace = std::vector<std::string>;
using testing_support::SocialTest;

// Builds the options of a plain graph request. The entries of `more` are set after the three basic
// ones, so a test can add options such as `permissions` or replace a basic one under the same key.
TablePtr graphRequest(const std::string& path, const Value& callback,
                      std::initializer_list<std::pair<Value, Value>> more = {}) {
    TablePtr r = Table::make({{"type", QKFB::FB_REQUEST}, {"path", path}, {"callback", callback}});
    for (const auto& [k, v] : more) r->set(k, v);
    return r;
}

class QKFBQueueTest : public SocialTest {};

TEST_F(QKFBQueueTest, EdgeCasesOnAHandSteppedClock) {
    struct Case {
        const char* label;
        // The play gets the fixture as an argument and the loop below passes `*this`, so the table
        // can be built before any case has prepared its state.
        std::function<void(QKFBQueueTest&)> play;
        Trace expected;
    };
    // Copied into a local string so that the paging case can capture it by value and join it into
    // raw JSON literals.
    const std::string base = testing_support::kGraphBase;
    const std::vector<Case> cases = {
        {"plain requests queued behind a login go out in the order they were queued",
         [](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             // The explicit login starts although the grant already provides a token, which keeps
             // a, b and c waiting until the session answer arrives.
             QKFB::login(Value(Table::make({{"callback", t.traced("L")}})));
             for (const char* name : {"a", "b", "c"}) QKFB::queueRequest(Value(graphRequest(name, t.traced(name))));
             t.fake.session("login");
             // One answer per request: each ends the current entry, and only then does the next
             // one begin. The expected trace therefore has "finished 3" before each following
             // "began 3".
             t.fake.request("{}");
             t.fake.request("{}");
             t.fake.request("{}");
         },
         {"began 1", "plugin login [\"public_profile\"]", "cb L ok", "finished 1", "began 3", "plugin request a",
          "cb a ok", "finished 3", "began 3", "plugin request b", "cb b ok", "finished 3", "began 3",
          "plugin request c", "cb c ok", "finished 3"}},
        {"a logout queued after three waiting requests goes first and fails all three",
         [](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             QKFB::login(Value(Table::make({{"callback", t.traced("L")}})));
             for (const char* name : {"a", "b", "c"}) QKFB::queueRequest(Value(graphRequest(name, t.traced(name))));
             // Queued last but run next. The running login is not interrupted: its callback and
             // "finished 1" come first, then a, b and c fail in queue order, and only after that
             // does the logout begin.
             QKFB::logout(Value(Table::make({{"callback", t.traced("out")}})));
             t.fake.session("login");
             t.fake.session("logout");
             t.trace.push_back("didLogin " + std::string(QKFB::didLogin() ? "true" : "false"));
         },
         {"began 1", "plugin login [\"public_profile\"]", "cb L ok", "finished 1", "cb a error", "cb b error",
          "cb c error", "began 2", "plugin logout", "cb out ok", "finished 2", "didLogin false"}},
        {"a request without a token logs in first: signals 1 then 3",
         [](QKFBQueueTest& t) {
             // The request has to be queued before the grant. With a token already there it would
             // start directly with "began 3" and the implicit login would not be exercised.
             QKFB::queueRequest(Value(graphRequest("me", t.traced("me"))));
             t.fake.grant({"public_profile"});
             t.fake.session("login");
             t.fake.request("{\"id\":\"7\"}");
         },
         {"began 1", "plugin login [\"public_profile\"]", "finished 1", "began 3", "plugin request me", "cb me ok",
          "finished 3"}},
        {"a cancelled implicit login fails the request, which never begins",
         [](QKFBQueueTest& t) {
             QKFB::queueRequest(Value(graphRequest("me", t.traced("me"))));
             // The request fails while the login is still the current entry, so its error stands
             // between "began 1" and "finished 1", and no "began 3" follows.
             t.fake.session("loginCancelled");
             t.trace.push_back("busy " + std::string(QKFB::isBusy() ? "yes" : "no"));
         },
         {"began 1", "plugin login [\"public_profile\"]", "cb me error", "finished 1", "busy no"}},
        {"missing permissions run one permission login, and the request goes out even if still missing",
         [](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             // The token holds `public_profile` but not `publish_actions`, so a login for both is
             // put in front of the request.
             QKFB::queueRequest(
                 Value(graphRequest("me/photos", t.traced("photo"),
                                    {{"permissions", Value(Table::list({"public_profile", "publish_actions"}))}})));
             // The grant is unchanged, so `publish_actions` is still missing after this login. The
             // request goes out all the same, and a second login would show as another "began 1";
             // this is what keeps the queue from looping on a refused permission.
             t.fake.session("login");
             t.fake.request("{}");
         },
         {"began 1", "plugin login [\"public_profile\",\"publish_actions\"]", "finished 1", "began 3",
          "plugin request me/photos", "cb photo ok", "finished 3"}},
        {"a dialog never times out",
         [](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             QKFB::queueRequest(Value(
                 Table::make({{"type", QKFB::FB_SHOW_DIALOG}, {"action", "feed"}, {"callback", t.traced("feed")}})));
             // Four times the 30000 ms after which a graph request fails. A dialog waits for the
             // user, so the queue has to stay busy on it.
             t.run(120000);
             t.trace.push_back("busy " + std::string(QKFB::isBusy() ? "yes" : "no"));
         },
         {"began 4", "plugin dialog feed", "busy yes"}},
        {"a blocking request times out after 30000 ms and leaves no busy indicator",
         [](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             QKFB::queueRequest(Value(graphRequest("me", t.traced("me"), {{"blockInterface", true}})));
             auto& indicator = t.engine().native().activityIndicator();
             t.trace.push_back(std::string("indicator ") + (indicator.isVisible() ? "shown" : "hidden"));
             // Stops 10 ms short of the limit; the next step of 20 ms ends at 30010 ms, just past
             // it. The two checks together pin the timeout between those points.
             t.run(29990);
             t.trace.push_back("at 29990 ms: " + std::string(QKFB::isBusy() ? "busy" : "idle"));
             t.run(20);
             // The timeout path has to hide the indicator itself, since no answer arrives that
             // could do it.
             t.trace.push_back(std::string("indicator ") + (indicator.isVisible() ? "shown" : "hidden"));
         },
         {"began 3", "plugin request me", "indicator shown", "at 29990 ms: busy", "cb me error", "finished 3",
          "indicator hidden"}},
        {"three pages with a filter give the matching items of all three in page order",
         [base](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             // Records only the items, because the callback is expected once, after the last page,
             // with the lists of all three pages joined.
             Value callback(Function::fromVoid([&t](const Values& a) {
                 t.trace.push_back("data " + testing_support::describe(arg(a, 0)["response"]["data"]));
             }));
             // The filter keeps items whose `app` equals true: 1, 3 and 5 stay, 2 is dropped for
             // holding false and 4 for having no such field.
             QKFB::queueRequest(Value(graphRequest("me/friends", callback,
                                                   {{"cleanbuffer", true},
                                                    {"processResponse", QKFB::makeModule()["processPagedResponse"]},
                                                    {"processResponseParams", Value(Table::make({{"app", true}}))}})));
             // The next address becomes a plug-in path by cutting off the base address and the
             // version: the base plus "v2.5/me/friends?after=A" is asked for as
             // "me/friends?after=A&". The second page's address has no version and has to work
             // too.
             t.fake.request(R"({"data":[{"id":1,"app":true},{"id":2,"app":false}],"paging":{"next":")" + base +
                            R"(v2.5/me/friends?after=A"}})");
             t.fake.request(R"({"data":[{"id":3,"app":true}],"paging":{"next":")" + base + R"(me/friends?after=B"}})");
             // Without `paging` the walk ends here. Each page gave its own "began 3", but the
             // whole walk gives a single "finished 3".
             t.fake.request(R"({"data":[{"id":4},{"id":5,"app":true}]})");
         },
         {"began 3", "plugin request me/friends", "began 3", "plugin request me/friends?after=A&", "began 3",
          "plugin request me/friends?after=B&", R"(data [{"id":1,"app":true},{"id":3,"app":true},{"id":5,"app":true}])",
          "finished 3"}},
        {"didLogin is false on a fresh install and keeps its value over a restart",
         [](QKFBQueueTest& t) {
             t.trace.push_back(std::string("fresh ") + (QKFB::didLogin() ? "true" : "false"));
             QKFB::login();
             t.fake.session("login");
             // The login flag has to come from stored data after this, since the restart takes
             // place between the answer and the second reading.
             t.restart();
             t.trace.push_back(std::string("after restart ") + (QKFB::didLogin() ? "true" : "false"));
         },
         {"fresh false", "began 1", "plugin login [\"public_profile\"]", "finished 1", "after restart true"}},
    };
    // The trace is cleared after `fresh()` and before the listeners are attached, so a case
    // compares only what its own play produced. The label tells which case failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fresh();
        trace.clear();
        listenToQueue();
        c.play(*this);
        EXPECT_EQ(trace, c.expected);
    }
}

// A late answer pays its request's debt and finishes nothing; a lost answer costs one more failure.
TEST_F(QKFBQueueTest, ALateAnswerReachesNobody) {
    // Answers carry nothing that names their request, so the client counts how many it is still
    // owed by requests that timed out and swallows that many. Passing true to `traced` adds the
    // answer's text to the line, which shows whose answer a callback received.
    fake.grant({"public_profile"});
    QKFB::queueRequest(Value(graphRequest("a", traced("a", true))));
    QKFB::queueRequest(Value(graphRequest("b", traced("b", true))));
    // Past the 30000 ms limit of a, so a fails and b is sent. The next answer belongs to a: it
    // must neither reach b's callback nor end b, which is why the queue is still busy afterwards.
    run(30010);
    fake.request("\"late answer of a\"");
    EXPECT_TRUE(QKFB::isBusy());
    fake.request("\"answer of b\"");
    EXPECT_EQ(trace, (Trace{"plugin request a", "cb a error", "plugin request b", "cb b ok \"answer of b\""}));

    // A late answer while nothing runs is dropped too, and the next request gets its own answer.
    trace.clear();
    // Here nothing waits behind c, so its late answer meets an idle queue. If it left the debt
    // standing, the answer of d would be swallowed in its place.
    QKFB::queueRequest(Value(graphRequest("c", traced("c", true))));
    run(30010);
    fake.request("\"late answer of c\"");
    QKFB::queueRequest(Value(graphRequest("d", traced("d", true))));
    fake.request("\"answer of d\"");
    EXPECT_EQ(trace, (Trace{"plugin request c", "cb c error", "plugin request d", "cb d ok \"answer of d\""}));

    // The plug-in lost e's answer: f's answer pays the debt, f times out without owing, g is served.
    trace.clear();
    QKFB::queueRequest(Value(graphRequest("e", traced("e", true))));
    QKFB::queueRequest(Value(graphRequest("f", traced("f", true))));
    QKFB::queueRequest(Value(graphRequest("g", traced("g", true))));
    // Only e times out here; f then starts with its own full limit, and one answer is owed.
    run(30010);
    fake.request("\"answer of f\"");
    // f has been current since e failed, so this second wait times it out. If f also left a debt,
    // the answer of g would be swallowed and g would fail as well.
    run(30010);
    fake.request("\"answer of g\"");
    EXPECT_EQ(trace, (Trace{"plugin request e", "cb e error", "plugin request f", "cb f error", "plugin request g",
                            "cb g ok \"answer of g\""}));
}

// Guards ownership: the queue has to keep the record and its callback alive by itself until the
// answer comes. `profile` is declared outside the inner scope because the callback writes to it by
// reference later.
TEST_F(QKFBQueueTest, ARequestWhoseCallerKeepsNothingStillGetsItsCallback) {
    fake.grant({"public_profile"});
    Value profile;
    {
        // Nothing but the queue holds the options, the record or the callback after this scope.
        QKFB::getUserInfo(Value(Table::make(
            {{"callback", Value(Function::fromVoid([&profile](const Values& a) { profile = arg(a, 0); }))}})));
    }
    // Lets the clock move on well below the 30000 ms limit, so the answer arrives in a later step
    // than the call that queued the request.
    run(100);
    fake.request(R"({"id":"42","name":"Ada"})");
    ASSERT_TRUE(profile.isTable());
    EXPECT_EQ(profile["name"], Value("Ada"));
}

TEST_F(QKFBQueueTest, MisuseAndFaultsOfThePlugInAndTheCallbacks) {
    fake.grant({"public_profile"});
    // An event of the wrong kind raises in debug builds and leaves the request current.
    QKFB::queueRequest(Value(graphRequest("me", traced("me"))));
    // The inner catch checks the message and throws again, so that `EXPECT_THROW` still sees the
    // error and checks its type.
    EXPECT_THROW(
        {
            try {
                fake.dialog("x");
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), "Unexpected response type. Expecting request, got dialog");
                throw;
            }
        },
        Error);
    EXPECT_TRUE(QKFB::isBusy());
    // An answer of the right kind still ends the request that the wrong event left current;
    // without it the entries queued below would have to wait.
    fake.request("{}");

    // A callback that raises is contained and printed; the queue goes on.
    ScopedLogCapture log;
    // The callback raises while the queue is handling an answer. The error must not leave
    // `fake.request()`, or the entry queued after it would not get its turn.
    QKFB::queueRequest(
        Value(graphRequest("boom", Value(Function::fromVoid([](const Values&) { throw Error("callback broke"); })))));
    QKFB::queueRequest(Value(graphRequest("after", traced("after"))));
    fake.request("{}");
    EXPECT_TRUE(log.contains("Failed on request callback: callback broke"));
    EXPECT_TRUE(log.contains("Requested started at: "));
    fake.request("{}");
    EXPECT_EQ(trace.back(), "cb after ok");

    // Calls with incomplete arguments raise at the caller: a wall post with only a name, a picture
    // without options, and a score sync switch without a callback. The count afterwards shows that
    // none of them left an entry waiting.
    EXPECT_THROW(QKFB::postToWall(Value(Table::make({{"requestParams", Value(Table::make({{"name", "n"}}))}}))), Error);
    EXPECT_THROW(QKFB::getPicture(Value()), Error);
    EXPECT_THROW(QKFB::setEnableScoreSync(Value(true), Value()), Error);
    EXPECT_EQ(QKFB::waitingCount(), 0u);
}

TEST_F(QKFBQueueTest, ProcessorsOnMalformedAndHostileAnswers) {
    struct Case {
        const char* label;
        // A processor gets the answer event and the processor parameters and rewrites the event in
        // place; `expected` describes that event and not the returned bool.
        bool (*processor)(const TablePtr&, const Value&);
        std::string response;
        std::string expected;  // the event afterwards
    };
    const std::string base = testing_support::kGraphBase;
    // An empty PostID and the text "(null)" both count as cancelled, although the address itself
    // says success. In the paging cases the foreign `next` address stays in the result as data,
    // but it is not followed.
    const std::vector<Case> cases = {
        {"malformed graph JSON decodes to nothing", &QKFB::processJSONResponse, "{\"id\": ", "[]"},
        {"a dialog cancelled by the user", &QKFB::processDialogResponse, "The dialog was cancelled by user",
         R"({"response":"User cancelled","isError":true})"},
        {"the success address with an empty PostID", &QKFB::processDialogResponse,
         "fbconnect://success?PostID=", R"({"response":"User cancelled","isError":true})"},
        {"the success address with a (null) PostID", &QKFB::processDialogResponse, "fbconnect://success?PostID=(null)",
         R"({"response":"User cancelled","isError":true})"},
        {"a dialog answer in JSON", &QKFB::processDialogResponse, R"({"post_id":"9"})",
         R"({"response":{"post_id":"9"}})"},
        {"an undecodable page counts as empty", &QKFB::processPagedResponse, "<html>", R"({"response":{"data":[]}})"},
        {"a next page on another host ends the walk with the items so far", &QKFB::processPagedResponse,
         R"({"data":[{"id":1}],"paging":{"next":"http://127.0.0.2/v2.5/me/friends?after=A"}})",
         R"({"response":{"data":[{"id":1}],"paging":{"next":"http://127.0.0.2/v2.5/me/friends?after=A"}}})"},
        {"a next address that only begins like the base address", &QKFB::processPagedResponse,
         R"({"data":[{"id":2}],"paging":{"next":")" + base.substr(0, base.size() - 1) + R"(.example/x"}})",
         R"({"response":{"data":[{"id":2}],"paging":{"next":")" + base.substr(0, base.size() - 1) +
             R"(.example/x"}}})"},
    };
    fake.grant({"public_profile"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each processor runs on the answer of a current request, as the queue runs it.
        TablePtr seen;
        // The processor is wrapped in a `Function` because a queue entry holds it as a value:
        // argument 0 is the event, argument 1 the parameters, and the bool goes back to the queue
        // as the single result.
        QKFB::queueRequest(Value(
            graphRequest("me", Value(Function::fromVoid([&seen](const Values& a) { seen = arg(a, 0).asTable(); })),
                         {{"cleanbuffer", true}, {"processResponse", Value(Function([p = c.processor](const Values& a) {
                                                      return Values{Value(p(arg(a, 0).asTable(), arg(a, 1)))};
                                                  }))}})));
        fake.request(c.response);
        // Stops here if the callback did not run or got no table, because the next line uses the
        // pointer.
        ASSERT_TRUE(seen);
        // Setting a key to nil removes it, so the expected strings can leave out `type`. That is
        // also why malformed JSON ends as "[]": nothing else is left in the event.
        seen->set("type", Value());
        EXPECT_EQ(testing_support::describe(Value(seen)), c.expected);
        // For the cases with a `next` address this is the proof that the walk ended, since a
        // followed page would keep the queue busy waiting for its answer.
        EXPECT_FALSE(QKFB::isBusy());
    }
}

TEST_F(QKFBQueueTest, CompleteAchievementPostsOnlyWithPublishActionsAndTakes3501AsDone) {
    // Collects the four results in call order: false for the missing permission, true for success,
    // true for code 3501 and false for code 100.
    std::vector<Value> results;
    Value collect(Function::fromVoid([&results](const Values& a) { results.push_back(arg(a, 0)); }));
    fake.grant({"public_profile"});
    QKFB::completeAchievement(Value("https://example.test/achievement/1"), collect);
    EXPECT_EQ(trace, Trace{});  // no login, no request
    fake.grant({"public_profile", "publish_actions"});
    QKFB::completeAchievement(Value("https://example.test/achievement/1"), collect);
    fake.request("{\"success\":true}");
    // The same achievement is posted again, so the client does not remember the earlier success;
    // the server's error 3501 is what says it was already completed, and it counts as done.
    QKFB::completeAchievement(Value("https://example.test/achievement/1"), collect);
    fake.answer(Table::make({{"type", "request"},
                             {"isError", true},
                             {"response", R"({"error":{"code":3501,"message":"already completed"}})"}}));
    QKFB::completeAchievement(Value("https://example.test/achievement/2"), collect);
    // Any other error code must stay a failure; 100 stands for that group here.
    fake.answer(Table::make({{"type", "request"}, {"isError", true}, {"response", R"({"error":{"code":100}})"}}));
    EXPECT_EQ(trace,
              (Trace{R"(plugin request me/achievements POST {"achievement":"https://example.test/achievement/1"})",
                     R"(plugin request me/achievements POST {"achievement":"https://example.test/achievement/1"})",
                     R"(plugin request me/achievements POST {"achievement":"https://example.test/achievement/2"})"}));
    EXPECT_EQ(results, (std::vector<Value>{Value(false), Value(true), Value(true), Value(false)}));
}

TEST_F(QKFBQueueTest, OperationsBuildTheirRecords) {
    fake.grant({"public_profile", "user_friends"});
    // The field list is joined with commas into the path here, whereas the friends request below
    // sends it as a parameter. The expected trace fixes both forms.
    QKFB::getReceivedRequests(Value(Table::make({{"fields", Value(Table::list({"id", "data"}))}})));
    fake.request(R"({"data":[]})");
    QKFB::getUserFriends(Value(Table::make({{"fields", Value(Table::list({"name"}))}})));
    fake.request(R"({"data":[]})");
    // The id is percent-encoded, dots included, so "12/../me?x=1" stays one path segment and can
    // neither climb to another path nor add a query. The deletion itself is a POST with `method`
    // set to delete.
    QKFB::deleteRequest(Value(Table::make({{"request", Value(Table::make({{"id", "12/../me?x=1"}}))}})));
    fake.request("true");
    bool answered = false;
    // A request table without an id has nothing to delete: the callback gets nil within the call,
    // and the trace below shows no fourth plug-in line.
    QKFB::deleteRequest(Value(Table::make(
        {{"request", Value(Table::make())},
         {"callback", Value(Function::fromVoid([&](const Values& a) { answered = arg(a, 0).isNil(); }))}})));
    EXPECT_TRUE(answered);  // at once, with nothing
    EXPECT_EQ(trace, (Trace{"plugin request me/apprequests?fields=id,data GET",
                            R"(plugin request me/friends GET {"fields":"name"})",
                            R"(plugin request 12%2F%2E%2E%2Fme%3Fx%3D1 POST {"method":"delete"})"}));
}

TEST_F(QKFBQueueTest, OperationsEdgeCases) {
    struct Case {
        const char* label;
        std::function<void(QKFBQueueTest&)> play;
        Trace expected;
    };
    // Makes a callback that writes its name and a description of its first argument, for cases
    // where the content of the answer matters and not just ok or error.
    auto note = [](QKFBQueueTest& t, const std::string& name) {
        return Value(Function::fromVoid([&t, name](const Values& a) {
            const Value& v = arg(a, 0);
            std::string text = name + " " + testing_support::describe(v);
            t.trace.push_back(text);
        }));
    };
    const std::vector<Case> cases = {
        {"getPermissions answers from its cache before returning; invalidateCache asks again",
         [note](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             // This first round only fills the cache, so its lines are cleared from the trace
             // before the part that is checked.
             QKFB::getPermissions(Value(Table::make({{"callback", note(t, "first")}})));
             t.fake.request(R"({"data":[{"permission":"public_profile","status":"granted"}]})");
             t.trace.clear();
             // "cached" has to come before "returned": with a filled cache the callback runs
             // inside the call and no plug-in request is made.
             QKFB::getPermissions(Value(Table::make(
                 {{"callback", Value(Function::fromVoid([&t](const Values&) { t.trace.push_back("cached"); }))}})));
             t.trace.push_back("returned");
             QKFB::getPermissions(Value(Table::make({{"invalidateCache", true}})));
         },
         {"cached", "returned", "plugin request me/permissions GET"}},
        {"getUserFriends without user_friends logs in for it; refused, no graph request is sent",
         [note](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             QKFB::getUserFriends(Value(Table::make({{"callback", note(t, "friends")}})));
             // The grant still lacks `user_friends`, so the login ends without it. Unlike a plain
             // queued request with missing permissions, this operation then gives up and reports
             // an error.
             t.fake.session("login");
         },
         {R"(plugin login ["public_profile","user_friends"])", R"(friends {"isError":true})"}},
        {"setEnableScoreSync(false) answers after the call has returned and wins over the token",
         [](QKFBQueueTest& t) {
             t.fake.grant({"public_profile", "publish_actions"});
             // The answer is put off even though nothing has to be asked, so "returned" comes
             // first and the callback runs during the 17 ms step.
             QKFB::setEnableScoreSync(Value(false), Value(Function::fromVoid([&t](const Values& a) {
                                          t.trace.push_back("sync " + arg(a, 0).toString());
                                      })));
             t.trace.push_back("returned");
             t.run(17);
             t.trace.push_back(std::string("enabled ") + (QKFB::getEnableScoreSync() ? "true" : "false"));
             // Leaves no line in the expected trace: with the sync switched off no score is sent,
             // although the token has `publish_actions`.
             QKFB::setScore(Value(Table::make({{"score", 5}})));
         },
         {"returned", "sync false", "enabled false"}},
        {"the invite dialog turns error_code=4201 into a cancelled flow",
         [note](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             QKFB::showInviteFriendsWithoutAppDialog(Value(Table::make({{"callback", note(t, "invite")}})));
             // The code is read from the address and turned into an `error` table with the
             // client's own message, not the `error_message` text. The original response string is
             // kept beside it.
             t.fake.dialog("fbconnect://success?error_code=4201&error_message=cancelled");
         },
         {"plugin dialog requests",
          R"(invite {"type":"dialog","response":"fbconnect://success?error_code=4201&error_message=cancelled",)"
          R"("isError":true,"error":{"code":4201,"message":"User cancelled the Dialog flow"}})"}},
        {"postToWall localises its texts and blocks by default",
         [](QKFBQueueTest& t) {
             t.fake.grant({"public_profile"});
             // No `blockInterface` is passed, so the visible indicator checked below comes from
             // the operation's own default.
             QKFB::postToWall(Value(Table::make(
                 {{"requestParams",
                   Value(Table::make({{"name", "N"}, {"caption", "C"}, {"description", "D"}, {"link", "L"}}))}})));
             t.trace.push_back(std::string("indicator ") +
                               (t.engine().native().activityIndicator().isVisible() ? "shown" : "hidden"));
         },
         {"plugin dialog feed", "indicator shown"}},
    };
    // No queue listeners are attached in this loop, so the expected traces hold plug-in calls and
    // callbacks but no began or finished lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fresh();
        trace.clear();
        c.play(*this);
        EXPECT_EQ(trace, c.expected);
    }
}

TEST_F(QKFBQueueTest, UserListPicturesAnswerAfterOneDelayPerUserInListOrder) {
    // The server knows no user: no picture, and each user still takes one 0 ms delay, in order.
    test::TestServer server;
    // Set before `fresh()`, so that the client starts with the address of the local server.
    config->set("graphBaseAddress", server.url("/"));
    fresh();
    Value result;
    QKFB::getUserListPictures(Value(Table::make(
        {{"userList", Value(Table::list({Value(Table::make({{"id", "1"}})), Value(Table::make({{"id", "2"}}))}))},
         {"callback", Value(Function::fromVoid([&](const Values& a) { result = arg(a, 0); }))}})));
    // The lookups go to a real local server, so the test waits for the callback here instead of
    // feeding an answer through `fake`.
    ASSERT_TRUE(pump([&] { return !result.isNil(); }));
    ASSERT_TRUE(result.isTable());
    ASSERT_EQ(result.asTable()->length(), 2u);
    // Lists are indexed from 1. Both users appear in the order given, and a user without a picture
    // keeps an entry whose `picture` is nil.
    EXPECT_EQ(result[1]["user"]["id"], Value("1"));
    EXPECT_EQ(result[2]["user"]["id"], Value("2"));
    EXPECT_TRUE(result[1]["picture"].isNil());

    // Reset so that the next check cannot pass on the first call's result. There is no `pump()`
    // after the second call because a missing list has to be answered before it returns.
    result = Value();
    QKFB::getUserListPictures(
        Value(Table::make({{"callback", Value(Function::fromVoid([&](const Values& a) { result = arg(a, 0); }))}})));
    ASSERT_TRUE(result.isTable());  // an empty list answers at once
    EXPECT_TRUE(result.asTable()->empty());
}

TEST_F(QKFBQueueTest, WithoutAGraphAddressNoPictureIsLookedUpAndNoPageFollowed) {
    // With no base address there is nothing to build a picture address from, and nothing to
    // compare a next page with.
    config->set("graphBaseAddress", Value());
    fresh();
    bool answered = false;
    QKFB::getPicture(Value(Table::make(
        {{"callback", Value(Function::fromVoid([&](const Values& a) { answered = arg(a, 0).isNil(); }))}})));
    // The callback has already run with nil, and the count below shows that no HTTP request was
    // started.
    EXPECT_TRUE(answered);
    EXPECT_EQ(engine().http().pendingCount(), 0u);

    fake.grant({"public_profile"});
    Value data;
    QKFB::getScore(
        Value(Table::make({{"callback", Value(Function::fromVoid([&](const Values& a) { data = arg(a, 0); }))}})));
    // The `next` address is relative here. It must not be followed, so the walk ends at once with
    // the one item of the first page.
    fake.request(R"({"data":[{"score":1}],"paging":{"next":"v2.5/me/scores?after=A"}})");
    EXPECT_FALSE(QKFB::isBusy());
    EXPECT_EQ(testing_support::describe(data), R"([{"score":1}])");
}

// Outside the simulator without a plug-in of its own, the desktop's stand-in fails every call a
// frame later.
class QKFBStandInTest : public SocialTest {
protected:
    QKFBStandInTest() : SocialTest({.fakePlugin = false}) {}
};

TEST_F(QKFBStandInTest, EveryCallFailsAFrameLater) {
    listenToQueue();
    QKFB::login(Value(Table::make({{"callback", traced("login")}})));
    QKFB::queueRequest(Value(graphRequest("me", traced("me"))));
    // Only the start is visible yet: the failure is not delivered inside `login()`, so callers can
    // finish their own work before a callback runs.
    EXPECT_EQ(trace, (Trace{"began 1"}));
    // One frame is enough for both entries. The failed login takes the waiting request with it,
    // whose error comes before the login's own callback, and the request neither begins nor starts
    // another login.
    run(17);
    EXPECT_EQ(trace, (Trace{"began 1", "cb me error", "cb login error", "finished 1"}));
    EXPECT_FALSE(QKFB::didLogin());
    EXPECT_FALSE(QKFB::isBusy());
    EXPECT_TRUE(QKFB::getAccessToken().isNil());
}

}  // namespace
}  // namespace qk
