/*
 * Checks how referrer queries, a Search Ads answer and push tokens turn into data-layer values,
 * tracked events and an HTTP request. Plug-ins and analytics modules are doubles that record their
 * calls, and token registration talks to a local test server. A restart stands for the next run of
 * the app: tables on disk survive it, while the doubles have to be supplied again. Which server
 * address is used follows from the simulator and debug options and the endpoints in the build
 * settings and tag file.
 */
#include "qklibrary/QKInstallReferrer.hpp"

#include <gtest/gtest.h>

#include "ServicesTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/net/Http.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKFacebookAppEvents.hpp"
#include "qklibrary/QKNativeInfo.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTagsManager.hpp"
#include "qklibrary/QKUserId.hpp"
#include "platform/net/Url.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using testing_support::ServicesOptions;
using testing_support::ServicesTest;

TEST(QKInstallReferrerQuery, ParsesLikeTheReferrerSourcesWriteIt) {
    using Pairs = std::map<std::string, std::string>;
    struct Case {
        const char* query;
        Pairs pairs;
    };
    // A repeated key keeps its last value, a key without "=" gets an empty text, and only the
    // first "=" of a pair splits it. Pairs without a key are dropped: "&&=x&k=v" falls into "",
    // "", "=x" and "k=v", and only the last one counts.
    for (const Case& c : {
             Case{"", {}},
             Case{"a=b", {{"a", "b"}}},
             Case{"a=b&q=w&z=x", {{"a", "b"}, {"q", "w"}, {"z", "x"}}},
             Case{"a=b&a=w", {{"a", "w"}}},
             Case{"a=b%20c", {{"a", "b c"}}},
             Case{"a%20z=b", {{"a z", "b"}}},
             Case{"a=b&", {{"a", "b"}}},
             Case{"a=&q=x", {{"a", ""}, {"q", "x"}}},
             Case{"a&q=x", {{"a", ""}, {"q", "x"}}},
             Case{"a=b=c", {{"a", "b=c"}}},
             // Escaped whole: the separators count once unescaped.
             Case{"utm_source%3Dnews%26utm_medium%3Dmail", {{"utm_source", "news"}, {"utm_medium", "mail"}}},
             Case{"&&=x&k=v", {{"k", "v"}}},
         }) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(QKInstallReferrer::parseQuery(c.query), c.pairs);
    }
}

// A run with recording doubles of the Search Ads plug-in, the social network's app-events plug-in
// and two analytics modules.
class InstallReferrerTest : public ServicesTest {
protected:
    // Takes options so that a derived fixture can vary the run, and adds the doubles before a test
    // body can call init.
    explicit InstallReferrerTest(ServicesOptions o = {}) : ServicesTest(std::move(o)) { addDoubles(); }

    void addDoubles() {
        defineModule("QKConfig.QKTagsManagerConfig", Value(Table::make()));
        auto searchAds = Table::make();
        searchAds->set("init", Value(Function::fromVoid([this](const Values& a) {
                           calls.push_back("searchads init");
                           // Kept rather than called, so that a test can give the answer itself,
                           // at the moment and with the content it chooses.
                           searchAdsHandler = arg(a, 0).asFunction();
                       })));
        searchAds->set("fetchSearchAdsInfo",
                       Value(Function::fromVoid([this](const Values&) { calls.push_back("searchads fetch"); })));
        engine().plugins().add(QKSearchAdsAttribution::kPluginName, Value(searchAds));
        auto appEvents = Table::make();
        appEvents->set("fetchDeferredAppLink",
                       Value(Function::fromVoid([this](const Values&) { calls.push_back("deferred link"); })));
        engine().plugins().add(QKFacebookAppEvents::kPluginName, Value(appEvents));
        for (const char* name : {"firebase", "other"}) {
            // Two modules are registered so that a test can tell an event sent to one module from
            // an event sent to both. The closure copies the name because it runs long after the
            // loop has ended.
            QKAnalytics::addModule(Value(
                Table::make({{"name", name}, {"track", Function::fromVoid([this, name](const Values& a) {
                                                  // Called as a method or as a function: the event name is the first
                                                  // text.
                                                  for (const Value& v : a) {
                                                      if (v.isString()) {
                                                          tracked.push_back(std::string(name) + " " + v.asString());
                                                          break;
                                                      }
                                                  }
                                              })}})));
        }
    }

    Value layer(const char* key) { return QKTagsManager::persistentDataLayer()->get(key); }
    // Sends the event through the runtime as the platform would. The query is a Value, not a
    // string, so that tests can also pass something that is no text.
    void referrer(Value query) {
        runtime().dispatchEvent(Table::make({{"name", "QKInstallReferrer"}, {"query", std::move(query)}}));
    }

    std::vector<std::string> calls;
    std::vector<std::string> tracked;
    // Empty until init hands the plug-in its handler.
    Function searchAdsHandler;
};

TEST_F(InstallReferrerTest, TheFirstRunAsksTheOneTimeSourcesAndLaterRunsOnlyListen) {
    QKInstallReferrer::init();
    EXPECT_EQ(calls, (std::vector<std::string>{"searchads init", "searchads fetch", "deferred link"}));
    // This flag on disk outlives the run and tells the next one that the one-time sources have
    // been asked.
    EXPECT_TRUE(QKTableToDisk::read(QKInstallReferrer::kInfoFile)->get("tracked").truthy());
    QKInstallReferrer::init();
    EXPECT_EQ(calls.size(), 3u) << "a second init in the run does nothing";

    restart();
    calls.clear();
    // The restarted engine needs its plug-ins again. With the doubles in place, an empty call list
    // means that init chose not to ask, not that there was nobody to ask.
    addDoubles();
    QKInstallReferrer::init();
    EXPECT_TRUE(calls.empty());
    // utm_source and utm_medium become qk_source and qk_medium. The query has no utm_campaign, so
    // that entry stays nil.
    referrer("utm_source=news&utm_medium=mail&x=1");
    EXPECT_EQ(layer("qk_source"), Value("news"));
    EXPECT_EQ(layer("qk_medium"), Value("mail"));
    EXPECT_TRUE(layer("qk_campaign").isNil());
    // A query that is no text changes nothing.
    referrer(42);
    EXPECT_EQ(layer("qk_source"), Value("news"));
}

TEST_F(InstallReferrerTest, ASearchAdsAnswerFeedsTheDataLayerAndOnlyFirebase) {
    QKInstallReferrer::init();
    ASSERT_TRUE(searchAdsHandler);
    // Nil, text that is not JSON, and JSON that is a list without named fields: each must pass
    // without an entry or an event.
    for (Value ignored : {Value(), Value("not json"), Value("[1, 2]")}) searchAdsHandler({ignored});
    EXPECT_TRUE(layer("qk_source").isNil());
    EXPECT_TRUE(tracked.empty());

    // The source is a fixed text and the medium is the keyword. The organisation's name does not
    // become the campaign.
    searchAdsHandler({R"({"iad-keyword": "cards", "iad-org-name": "x"})"});
    EXPECT_EQ(layer("qk_source"), Value("iad_search_ads"));
    EXPECT_EQ(layer("qk_medium"), Value("cards"));
    EXPECT_TRUE(layer("qk_campaign").isNil());
    // Both modules are registered, yet only one entry appears, because the attribution event is
    // sent to a single module.
    EXPECT_EQ(tracked, (std::vector<std::string>{"firebase qk_attribution"}));
}

// A port nothing listens on: bound, then closed again.
int refusedPort() {
    int port = 0;
    {
        // The port is released when this inner scope ends, so the number must be copied out before
        // then.
        test::TestServer gone;
        port = gone.port();
    }
    return port;
}

// A base class rather than a member: bases are constructed in order and before members, so the
// server already has its port when ServicesTest is given options that contain it.
struct ServerHolder {
    test::TestServer server;
};

// Token registration against a test server standing for the development endpoint (made before the
// run, which reads its port).
class UserIdTest : protected ServerHolder, public ServicesTest {
protected:
    // The endpoint is pasted into the JSON text as it is, so it must hold no quotes or
    // backslashes.
    static ServicesOptions options(bool simulator, bool debug, const std::string& endpoint) {
        ServicesOptions o;
        o.simulator = simulator;
        o.debug = debug;
        o.buildSettings = R"({"appName": "Corvenna", "version": "1.0", "versionCode": 5, "usesFeatures": [],
            "firebaseProjectId": "corvenna-freecell", "cloudMessagingEndpoint": "messaging.example.test",
            "cloudMessagingDevelopmentEndpoint": ")" +
                          endpoint + R"("})";
        // Names a different production host from the build settings, so a test can see which of
        // the two was taken.
        o.tagFiles = {
            {"DefaultTagsData/GTMData.json",
             R"({"MinimumVersionCode": 0, "QKCloudMessagingProductionEndpoint": "remote.example.test:8443"})"}};
        return o;
    }
    // Port 0 means the port of the fixture's own server; another number replaces it in the
    // endpoint.
    explicit UserIdTest(bool simulator = true, bool debug = true, int port = 0)
        : ServicesTest(options(simulator, debug, "127.0.0.1:" + std::to_string(port ? port : server.port()))) {
        // The tag file is read only if the configuration lists it.
        defineModule("QKConfig.QKTagsManagerConfig",
                     Value(Table::make({{"fileList", Value(Table::list({"DefaultTagsData/GTMData.json"}))}})));
    }

    // An installation id: the native device id behind the Firebase instance id. Given before the run
    // first asks for it.
    void giveInstallationId() {
        engine().plugins().add(
            QKNativeInfo::kNativeModuleName,
            Value(
                Table::make({{"getDeviceId", Function::fromValue([](const Values&) { return Value("device-1"); })}})));
        defineModule(
            "qklibrary.QKFirebaseAnalytics",
            Value(Table::make({{"getInstanceId", Function::fromValue([](const Values&) { return Value("fb-"); })}})));
    }

    // Steps the loop until the request has been answered.
    void awaitAnswers() {
        // Waiting and stepping alternate until no request is pending. The bound of 200 rounds lets
        // a test whose answer never comes go on to its checks instead of looping for ever.
        for (int i = 0; i < 200 && engine().http().pendingCount() > 0; ++i) {
            engine().http().waitForAnswer(std::chrono::seconds(5));
            loop().step();
        }
    }
};

TEST_F(UserIdTest, TheAnonymousIdIsStoredOnlyOnceThereIsAnInstallationId) {
    EXPECT_TRUE(QKUserId::getAnonymousUserId().isNil());
    // Asking without an installation id must store nothing, or the missing id would be kept for
    // later runs.
    EXPECT_FALSE(QKTableToDisk::read(QKUserId::kIdsFile));
    // The native module is looked for once a run: the next run has it.
    restart();
    giveInstallationId();
    // The instance id "fb-" comes first and the device id "device-1" follows.
    EXPECT_EQ(QKUserId::getAnonymousUserId(), Value("fb-device-1"));
    restart();
    // The doubles are not supplied again after this restart, so the id can only have come from
    // disk.
    EXPECT_EQ(QKUserId::getAnonymousUserId(), Value("fb-device-1")) << "kept for good";
}

TEST_F(UserIdTest, ATokenArrivesWholeAndOtherEventsSendNothing) {
    giveInstallationId();
    // Counted first, so that requests the run has made on its own do not matter.
    const int before = static_cast<int>(server.requests().size());
    // One event has a token but the wrong type, the next the right type but no token; both
    // conditions are needed before anything is sent.
    QKUserId::onRegister(Value(Table::make({{"type", "remoteRegistration"}, {"token", "t"}})));
    QKUserId::onRegister(Value(Table::make({{"type", "firebaseRegistration"}})));
    EXPECT_EQ(engine().http().pendingCount(), 0u);

    ScopedLogCapture log;
    // Unencoded, the "&" would end the value after "ab" and the "#" would cut off the rest of the
    // address.
    const std::string token = "ab&c=d#e?f/g h";
    QKUserId::onRegister(Value(Table::make({{"type", "firebaseRegistration"}, {"token", token}})));
    awaitAnswers();
    const auto requests = server.requests();
    ASSERT_EQ(static_cast<int>(requests.size()), before + 1);
    const test::TestRequest& sent = requests.back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/v1/token");
    EXPECT_TRUE(sent.body.empty());
    // Each value percent-encoded: split at "&" first, unescaped after, the token comes back whole.
    std::map<std::string, std::string> decoded;
    std::size_t start = 0;
    // For "a=1&b=2", of length 7, the pieces end at 3 and 7, and start then becomes 8, which ends
    // the loop. Without the cap at the size, a failed find would give npos, and adding one would
    // wrap start round to 0.
    while (start <= sent.query.size()) {
        std::size_t end = std::min(sent.query.find('&', start), sent.query.size());
        const std::string piece = sent.query.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        decoded[piece.substr(0, eq)] = urlUnescape(piece.substr(eq + 1));
        start = end + 1;
    }
    EXPECT_EQ(decoded, (std::map<std::string, std::string>{
                           {"projectId", "corvenna-freecell"}, {"userId", "fb-device-1"}, {"firebaseToken", token}}));
    EXPECT_FALSE(log.contains(token)) << "the token is never logged";
}

class UnreachableUserIdTest : public UserIdTest {
protected:
    // The port is found before the base is constructed. The fixture's server still runs, but the
    // endpoint does not name it.
    UnreachableUserIdTest() : UserIdTest(true, true, refusedPort()) {}
};

TEST_F(UnreachableUserIdTest, AFailedRegistrationIsReportedWithoutItsAddress) {
    ScopedLogCapture log;
    QKUserId::onRegister(Value(Table::make({{"type", "firebaseRegistration"}, {"token", "secret-token"}})));
    awaitAnswers();
    EXPECT_TRUE(log.contains("Firebase Token Registration to FCM failed: "));
    // The token travels in the query of the address, so an error text that quotes the address
    // would put it in the log.
    EXPECT_FALSE(log.contains("secret-token"));
    EXPECT_FALSE(log.contains("/api/v1/token"));
}

// Neither simulator nor debug build selects the production environment.
class ReleaseUserIdTest : public UserIdTest {
protected:
    ReleaseUserIdTest() : UserIdTest(false, false) {}
};
// A debug build outside the simulator selects staging.
class StagingUserIdTest : public UserIdTest {
protected:
    StagingUserIdTest() : UserIdTest(false, true) {}
};

TEST_F(UserIdTest, EachEnvironmentHasItsAddress) {
    EXPECT_EQ(QKUserId::environment(), QKUserId::Environment::Development);
    // Only the development address uses plain http, which the local test server needs.
    EXPECT_EQ(QKUserId::serviceAddress(), "http://127.0.0.1:" + std::to_string(server.port()));
}
TEST_F(StagingUserIdTest, EachEnvironmentHasItsAddress) {
    EXPECT_EQ(QKUserId::environment(), QKUserId::Environment::Staging);
    // The tag file's endpoint is present here as well, but staging keeps to the host from the
    // build settings.
    EXPECT_EQ(QKUserId::serviceAddress(), "https://messaging.example.test");
}
TEST_F(ReleaseUserIdTest, ProductionTakesTheRemoteEndpointOnlyWhenItIsAPlainHost) {
    EXPECT_EQ(QKUserId::environment(), QKUserId::Environment::Production);
    EXPECT_EQ(QKUserId::serviceAddress(), "https://remote.example.test:8443");
    for (const char* bad : {"evil.test/x?", "user@host", "host:99999999", "a b", "", "-x.test", "h.test:"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(QKUserId::isPlainHostAndPort(bad));
    }
    for (const char* good : {"a.b.c", "h:8443", "127.0.0.1", "x-y.example"})
        EXPECT_TRUE(QKUserId::isPlainHostAndPort(good)) << good;
}

}  // namespace
}  // namespace qk
