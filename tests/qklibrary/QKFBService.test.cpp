/*
 * Runs the picture fetch of QKFB against a local HTTP server and the data service QKFBService
 * against a fake plug-in. The picture tests block in `picture` until the callback has fired, then
 * check three traces of the same fetch: the answer, the requests the server saw and the file in
 * the temporary directory. The service tests compare `trace`, one ordered list that holds both the
 * calls made to the plug-in and the signals sent to listeners, so the order between a request, a
 * stored value and a logout is tested too. There the test plays the network by hand: a service
 * call goes out, then `fake.session` or `fake.request` delivers its answer. The last fixture joins
 * both halves, with the service fetching pictures from the server.
 */
#include "qklibrary/QKFBService.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "SocialTestSupport.hpp"
#include "platform/display/Screen.hpp"
#include "platform/net/Sha1.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using Trace = std::vector<std::string>;
using testing_support::describe;
using testing_support::SocialTest;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Pictures against the test server standing in for the graph API and the picture host.
class QKFBPictureTest : public SocialTest {
public:
    QKFBPictureTest() {
        config->set("graphBaseAddress", server.url("/"));
        // One byte below the 65 of "/pics/big.jpg", so that picture is the smallest that breaks
        // the bound, while the texts of the other routes fit.
        config->set("maxPictureBytes", 64);
        fresh();
        server.route("/v2.5/me/picture", link("/pics/picture.jpg"));
        // The same last path part as for "me" but another address. A file name taken from
        // "picture.jpg" alone would make the two users share one file.
        server.route("/v2.5/other/picture", link("/pics/picture.jpg", "/other"));
        server.route("/pics/picture.jpg", test::TestAnswer{200, "picture bytes", "image/jpeg"});
        server.route("/other/pics/picture.jpg", test::TestAnswer{200, "another user's picture", "image/jpeg"});
        // The download of "/pics/.." is served by the "/" route below, as the dots are resolved on
        // the way to the server. The link itself still carries them.
        server.route("/v2.5/dots/picture", link("/pics/.."));
        server.route("/", test::TestAnswer{200, "what the server put at its root", "image/jpeg"});
        server.route("/v2.5/big/picture", link("/pics/big.jpg"));
        server.route("/pics/big.jpg", test::TestAnswer{200, std::string(65, 'x'), "image/jpeg"});
        // The route is written in escaped form, so it matches only if the id "a/b?c" has been
        // encoded as one path segment.
        server.route("/v2.5/a%2Fb%3Fc/picture", link("/pics/picture.jpg"));
    }

    // The graph API's answer to a link request: JSON whose data.url is an absolute address on this
    // same server. `prefix` goes in front of the path, so "/other" and "/pics/picture.jpg" give
    // ".../other/pics/picture.jpg".
    test::TestAnswer link(const std::string& path, const std::string& prefix = "") {
        return test::TestAnswer{200, R"({"data":{"url":")" + server.url(prefix + path) + R"(","is_silhouette":false}})",
                                "application/json"};
    }

    // getPicture and the frames until it answers; the answer, or "none" when it gave nothing.
    Value picture(const Value& userId, const TablePtr& params) {
        // Kept apart from `result` because a failed fetch also calls back, with nil. Without the
        // flag, "answered with nothing" could not be told from "not answered yet". The callback
        // holds both locals by reference, so the frames are pumped before returning.
        bool answered = false;
        Value result;
        QKFB::getPicture(Value(Table::make({{"userId", userId},
                                            {"requestParams", Value(params)},
                                            {"callback", Value(Function::fromVoid([&](const Values& a) {
                                                 answered = true;
                                                 result = arg(a, 0);
                                             }))}})));
        EXPECT_TRUE(pump([&] { return answered; }));
        return result;
    }

    // Path and query of the requests so far. The list grows over a whole test, so the counts
    // checked in it are running totals.
    std::vector<std::string> targets() {
        std::vector<std::string> out;
        for (const auto& r : server.requests()) out.push_back(r.target);
        return out;
    }

    std::filesystem::path temporary(const std::string& name) {
        return engine().files().directory(BaseDirectory::Temporary) / name;
    }

    // Already built when the constructor body runs, which needs its address for graphBaseAddress
    // and for the links.
    test::TestServer server;
};

// Follows the running request total: 2 after the first fetch (link and download), still 2 after
// the cached one, 3 once the file was deleted, because the link is remembered and only the
// download is repeated.
TEST_F(QKFBPictureTest, OneLinkRequestAndOneDownloadUntilTheFileIsGone) {
    TablePtr params = Table::make({{"width", 40}, {"height", 40}});
    const Value first = picture(Value("me"), params);
    ASSERT_TRUE(first.isTable());
    const std::string address = server.url("/pics/picture.jpg");
    // The name is the SHA-1 of the whole address, so it is a plain hex string whatever characters
    // the address has.
    EXPECT_EQ(first["filename"], Value(sha1Hex(address)));
    EXPECT_EQ(first["baseDirectory"], Value("TemporaryDirectory"));
    EXPECT_EQ(readFile(temporary(sha1Hex(address))), "picture bytes");
    const Screen& screen = engine().screen();
    // The link request asks for device pixels: the size is divided by the content scale and
    // rounded. At a scale of 0.5, a width of 40 is requested as 80.
    const std::string w = std::to_string(std::lround(40 / screen.contentScaleX()));
    const std::string h = std::to_string(std::lround(40 / screen.contentScaleY()));
    EXPECT_EQ(targets(),
              (Trace{"/v2.5/me/picture?redirect=false&width=" + w + "&height=" + h + "&", "/pics/picture.jpg"}));

    // Cached: answered at once, nothing sent, the caller's parameters untouched.
    bool atOnce = false;
    // No userId is given, yet the entry cached for "me" answers, so an absent id counts as "me".
    // No frames are pumped either: `atOnce` can only be true if the callback ran inside the call.
    QKFB::getPicture(Value(
        Table::make({{"requestParams", Value(params)}, {"callback", Value(Function::fromVoid([&](const Values& a) {
                                                            atOnce = arg(a, 0)["filename"] == first["filename"];
                                                        }))}})));
    EXPECT_TRUE(atOnce);
    EXPECT_EQ(server.requests().size(), 2u);
    // The table is shared with the caller. If the scaled size were written back into it, the next
    // call would scale it a second time and ask for another picture.
    EXPECT_EQ(params->get("width"), Value(40));
    EXPECT_EQ(params->get("height"), Value(40));

    // The file has gone: downloaded again without a new link request.
    std::filesystem::remove(temporary(sha1Hex(address)));
    EXPECT_TRUE(picture(Value("me"), params).isTable());
    EXPECT_EQ(targets().size(), 3u);
    EXPECT_EQ(targets().back(), "/pics/picture.jpg");
    EXPECT_TRUE(std::filesystem::exists(temporary(sha1Hex(address))));

    // Two users' "picture.jpg" are two files.
    const Value other = picture(Value("other"), params);
    ASSERT_TRUE(other.isTable());
    EXPECT_NE(other["filename"], first["filename"]);
    // The second download must leave the first user's file as it was, which a shared name would
    // not.
    EXPECT_EQ(readFile(temporary(sha1Hex(address))), "picture bytes");
    EXPECT_EQ(readFile(temporary(other["filename"].asString())), "another user's picture");
}

TEST_F(QKFBPictureTest, HostileAddressesAndAnswers) {
    // An address ending in "..": the file is still named by the address, inside the temporary
    // directory.
    const Value dots = picture(Value("dots"), Table::make());
    ASSERT_TRUE(dots.isTable());
    EXPECT_EQ(dots["filename"], Value(sha1Hex(server.url("/pics/.."))));
    EXPECT_EQ(readFile(temporary(dots["filename"].asString())), "what the server put at its root");

    // A picture past the answer bound gives nothing and leaves no file.
    EXPECT_TRUE(picture(Value("big"), Table::make()).isNil());
    // Looks for the exact name a completed download would have had, so a partly written file would
    // be noticed as well.
    EXPECT_FALSE(std::filesystem::exists(temporary(sha1Hex(server.url("/pics/big.jpg")))));

    // A user id is escaped where it joins the address.
    EXPECT_TRUE(picture(Value("a/b?c"), Table::make({{"type", "large"}})).isTable());
    EXPECT_EQ(targets().back(), "/pics/picture.jpg");
    // The link request is followed by the download and so isn't the last target, hence the search.
    // An unescaped "a/b?c" would add a path segment and start the query at "c".
    bool found = false;
    for (const auto& t : targets()) found = found || t == "/v2.5/a%2Fb%3Fc/picture?redirect=false&type=large&";
    EXPECT_TRUE(found);

    // No link: a missing user, and malformed graph JSON.
    EXPECT_TRUE(picture(Value("nobody"), Table::make()).isNil());
    // The JSON breaks off right after the url key, whereas "nobody" above has no route at all.
    // Both have to reach the callback as nil, or `picture` would report that no answer came.
    server.route("/v2.5/broken/picture", test::TestAnswer{200, "{\"data\": {\"url\": ", "application/json"});
    EXPECT_TRUE(picture(Value("broken"), Table::make()).isNil());
}

// The data service over the fake plug-in, its signals traced.
class QKFBServiceTest : public SocialTest {
public:
    // Subscribes before a test makes its service, so the signals sent during start() are in the
    // trace.
    QKFBServiceTest() { listenToService(); }

    // Adds one handler per data key, which writes the key and the new value, the signal's second
    // argument, as one trace line. `key` is captured as a pointer, which is fine for string
    // literals as they last as long as the program.
    void listenToService() {
        auto hub = QKNotification::shared();
        TablePtr keys = Table::make();
        for (const char* key : {"userInfo", "inboundRequests", "pictures", "friendsList", "loggedIn"}) {
            keys->set(key, Value(Function::fromVoid([this, key](const Values& a) {
                          trace.push_back(std::string(key) + " " + describe(arg(a, 1)));
                      })));
        }
        // Storing the subscription in the member keeps it for the length of the test and replaces
        // the one from before a restart.
        serviceSubscription_ = hub->subscribe(Value(Table::make({{"kFacebookService", Value(keys)}})));
    }
    // The order matters: listenToService asks for the shared hub again, so it has to run once the
    // restart is over.
    void restartListening() {
        restart();
        listenToService();
    }

    Subscription serviceSubscription_;
};

// A start signals the four emptied keys, then what it restored from disk, and only then logs in.
// Listeners thus have the saved user before the network answers.
TEST_F(QKFBServiceTest, StartRestoresTheSavedDataAndReconnects) {
    ASSERT_TRUE(
        QKTableToDisk::write(Table::make({{"userInfo", Value(Table::make({{"id", "7"}}))}}), "qkfbservice.json"));
    // This saved flag of an earlier login is what makes start() log in again by itself.
    QKSettingsFile::write(QKFB::kDidLoginKey, true);
    auto service = QKFBService::new_();
    service->start();
    EXPECT_EQ(trace, (Trace{"userInfo nil", "inboundRequests nil", "pictures nil", "friendsList nil",
                            R"(userInfo {"id":"7"})", R"(plugin login ["public_profile"])"}));

    trace.clear();
    service->stop();
    EXPECT_FALSE(service->isListening());
    // The second start restores the data as before but, with this set, ends without a "plugin
    // login" line.
    config->set("dontReconnectOnStart", true);
    restartListening();
    auto again = QKFBService::new_();
    // The trace was cleared before stop(), so it holds four nil signals from the stop and four
    // from this start, followed by the restored user.
    again->start();
    // The stop emptied the store in memory; the next run restores what it saved.
    EXPECT_EQ(trace, (Trace{"userInfo nil", "inboundRequests nil", "pictures nil", "friendsList nil", "userInfo nil",
                            "inboundRequests nil", "pictures nil", "friendsList nil", R"(userInfo {"id":"7"})"}));
}

TEST_F(QKFBServiceTest, ALogoutWipesTheDataAndSignalsLoggedOut) {
    ASSERT_TRUE(
        QKTableToDisk::write(Table::make({{"userInfo", Value(Table::make({{"id", "7"}}))}}), "qkfbservice.json"));
    auto service = QKFBService::new_();
    service->start();
    trace.clear();
    // The data is wiped and "loggedIn false" is signalled before the plug-in is told, so listeners
    // don't wait for its answer.
    service->disconnect();
    EXPECT_EQ(trace, (Trace{"userInfo nil", "inboundRequests nil", "pictures nil", "friendsList nil", "loggedIn false",
                            "plugin logout"}));
    // The file stays but holds an empty table. Otherwise the next start would bring back the data
    // of a user who has logged out.
    TablePtr saved = QKTableToDisk::read("qkfbservice.json");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->empty());
}

// If the second start() added another listener for the login, "loggedIn true" and the profile
// request would each appear twice below.
TEST_F(QKFBServiceTest, ADoubledStartHandlesOneLoginOnce) {
    auto service = QKFBService::new_();
    service->start();
    service->start();
    trace.clear();
    fake.grant({"public_profile"});
    // Only the login request goes out here. The session answer causes "loggedIn true" and the
    // profile request, and the request answer causes the userInfo signal.
    service->connect();
    fake.session("login");
    fake.request(R"({"id":"7","name":"Ada"})");
    EXPECT_EQ(trace, (Trace{R"(plugin login ["public_profile"])", "loggedIn true",
                            R"(plugin request me GET {"fields":"name,first_name,last_name,age_range,gender"})",
                            R"(userInfo {"id":"7","name":"Ada"})"}));

    // A failed profile fetch stores false and logs out.
    trace.clear();
    service->fetchUserInfo(true);
    fake.answer(Table::make({{"type", "request"}, {"isError", true}}));
    // Guards the indexes below. Entry 0 is the profile request, entry 1 the stored false, which
    // differs from the nil of "no data", and the last is the logout. The signals between them are
    // left open.
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[1], "userInfo false");
    EXPECT_EQ(trace.back(), "plugin logout");

    // A service nobody holds hears nothing.
    trace.clear();
    // Drops the only owner. The login below goes through QKFB directly and its session answer must
    // bring no "loggedIn" line, so the service's listener has gone with it.
    service.reset();
    QKFB::login();
    fake.session("login");
    EXPECT_EQ(trace, (Trace{R"(plugin login ["public_profile"])"}));
}

// Two requests are duplicates when sender and decoded data agree. r2 repeats r1 with its JSON keys
// in another order, r3 has the same data from another sender and stays, and r4 is dropped for
// having no data. The filtered list is signalled first, then r2 and r4 are deleted on the server.
TEST_F(QKFBServiceTest, DuplicateFilterAndCleanupOfInboundRequests) {
    auto service = QKFBService::new_();
    service->start();
    fake.grant({"public_profile"});
    trace.clear();
    service->fetchInboundRequests(true);
    fake.request(R"({"data":[
        {"id":"r1","from":{"id":"s"},"data":"{\"a\":1,\"b\":[2,3]}"},
        {"id":"r2","from":{"id":"s"},"data":"{\"b\":[2,3],\"a\":1}"},
        {"id":"r3","from":{"id":"t"},"data":"{\"a\":1,\"b\":[2,3]}"},
        {"id":"r4","from":{"id":"s"}}]})");
    // One answer for each of the two deletes, r2 and r4.
    fake.request("true");
    fake.request("true");
    EXPECT_EQ(trace, (Trace{"plugin request me/apprequests GET",
                            R"(inboundRequests [{"id":"r1","from":{"id":"s"},"data":"{\"a\":1,\"b\":[2,3]}"},)"
                            R"({"id":"r3","from":{"id":"t"},"data":"{\"a\":1,\"b\":[2,3]}"}])",
                            R"(plugin request r2 POST {"method":"delete"})",
                            R"(plugin request r4 POST {"method":"delete"})"}));

    trace.clear();
    // The stored list is emptied after the delete of r1 has been sent and before that of r3, so
    // listeners see an empty list while the server is still being cleaned up.
    service->deleteAllInboundRequests();
    fake.request("true");
    fake.request("true");
    EXPECT_EQ(trace, (Trace{R"(plugin request r1 POST {"method":"delete"})", "inboundRequests []",
                            R"(plugin request r3 POST {"method":"delete"})"}));

    // A malformed answer leaves the stored list as it was.
    trace.clear();
    service->fetchInboundRequests(true);
    fake.request("{\"data\": [");
    EXPECT_EQ(trace, (Trace{"plugin request me/apprequests GET"}));
}

TEST_F(QKFBServiceTest, FriendsAndPicturesFollowTheStoreRule) {
    std::vector<std::string> events;
    // A spy analytics module that notes each event as its name and parameters, to show when a
    // fetch is logged.
    QKAnalytics::addModule(Value(Table::make({{"name", "spy"}, {"track", Value(Function::fromVoid([&](const Values& a) {
                                                                    events.push_back(arg(a, 0).toString() + " " +
                                                                                     describe(arg(a, 1)));
                                                                }))}})));
    auto service = QKFBService::new_();
    service->start();
    fake.grant({"public_profile", "user_friends"});
    trace.clear();
    service->fetchUserFriendsList(Value(Table::make()));
    // An empty friends list is still a successful answer: it is stored as [] and logged with a
    // count of 0.
    fake.request(R"({"data":[]})");
    EXPECT_EQ(trace, (Trace{"plugin request me/friends GET", "friendsList []"}));
    EXPECT_EQ(events, (std::vector<std::string>{R"(qk_fb_friends {"qk_number_of_friends":0})"}));

    // A refused permission: no request, nothing logged or stored.
    fake.grant({"public_profile"});
    // Without user_friends in the grant, the fetch first asks for a login with both permissions
    // instead of sending its request.
    trace.clear();
    events.clear();
    service->fetchUserFriendsList(Value(Table::make()));
    // The login comes back with the grant unchanged, so the friends request is given up and no
    // "me/friends" line follows.
    fake.session("login");
    // The login itself succeeded, so the service fetches the profile as after any login.
    EXPECT_EQ(trace, (Trace{R"(plugin login ["public_profile","user_friends"])", "loggedIn true",
                            R"(plugin request me GET {"fields":"name,first_name,last_name,age_range,gender"})"}));
    EXPECT_TRUE(events.empty());
    EXPECT_THROW(service->fetchPicture(Value()), Error);
}

// Listens to the pictures key alone, so signals for the other keys stay out of the trace and
// `pump` can wait for the first line.
class QKFBServicePictureTest : public QKFBPictureTest {
public:
    QKFBServicePictureTest() {
        serviceSubscription_ = QKNotification::shared()->subscribe(Value(Table::make(
            {{"kFacebookService", Value(Table::make({{"pictures", Value(Function::fromVoid([this](const Values& a) {
                                                          trace.push_back("pictures " + describe(arg(a, 1)));
                                                      }))}}))}})));
    }
    Subscription serviceSubscription_;
};

TEST_F(QKFBServicePictureTest, OneFetchPerUserAndRunAndBroadcastDropsGoneFiles) {
    auto service = QKFBService::new_();
    service->start();
    trace.clear();
    service->fetchPicture(Value(Table::make({{"userId", "me"}})));
    ASSERT_TRUE(pump([&] { return !trace.empty(); }));
    const std::string name = sha1Hex(server.url("/pics/picture.jpg"));
    // The stored record is keyed by user id and calls the directory "directory", where
    // getPicture's answer says "baseDirectory". The size is 40 by 40 although the call names none.
    const std::string record =
        R"({"me":{"filename":")" + name + R"(","directory":"TemporaryDirectory","width":40,"height":40}})";
    EXPECT_EQ(trace, (Trace{"pictures " + record}));

    // A second fetch in the same run signals the stored record again without asking the server:
    // the total stays at 2, the link and the download of the first fetch.
    trace.clear();
    service->fetchPicture(Value(Table::make({{"userId", "me"}})));
    EXPECT_TRUE(trace.empty());  // signalled only after the call has returned
    run(17);
    EXPECT_EQ(trace, (Trace{"pictures " + record}));
    EXPECT_EQ(server.requests().size(), 2u);

    trace.clear();
    // Deletes the file behind the service's back. The broadcast has to notice, and both signals it
    // causes already come without the record.
    std::filesystem::remove(temporary(name));
    service->broadcastCurrentState();
    EXPECT_EQ(trace, (Trace{"pictures []", "pictures []"}));
}

}  // namespace
}  // namespace qk
