/*
 * Tests the QKAds facade as an app uses it, with the ads information document fetched over HTTP
 * from a local server. `serve` sets the answer and writes its address into the config module,
 * `QKAds::init` requests it, and the parsed document then sets up the banner, interstitial and
 * rewarded types with fake networks. The tests check the fakes' calls, log lines and results
 * handed back to the app. Modules, stored values and platform flags are read during init or after
 * it, so they have to be set beforehand.
 */
#include "qklibrary/QKAds/QKAds.hpp"

#include <gtest/gtest.h>

#include "../KernelTestSupport.hpp"
#include "AdsTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/net/Http.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/QKBanner.hpp"
#include "qklibrary/QKAds/QKIncentivizedInterstitial.hpp"
#include "qklibrary/QKAds/QKInterstitial.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using testing_support::AdsTest;
using testing_support::FakeNetwork;
using testing_support::ServicesOptions;

// The facade against a test server that serves the ads information document at "/ads".
class AdsFacadeTest : public AdsTest {
protected:
    // The options go on to AdsTest, so that a derived fixture can choose them before the base is
    // built.
    explicit AdsFacadeTest(ServicesOptions o = {}) : AdsTest(std::move(o)) {}

    test::TestServer server;

    // Call this before `QKAds::init`, which looks for the address in the config module. Calling it
    // again replaces both the answer and the config.
    void serve(test::TestAnswer answer) {
        server.route("/ads", answer);
        defineModule("QKConfig.QKAdsConfig", Value(Table::make({{"urliOS", server.url("/ads")}})));
    }
    void serveDocument(const std::string& json) { serve({200, json, "application/json"}); }
    // Starts the download and turns the loop until no request is pending, because the answer
    // reaches QKAds on a loop step. The limit of 200 rounds keeps a request that never finishes
    // from hanging the test, and the last short run lets follow-up work complete.
    void initAndAwait() {
        QKAds::init();
        for (int i = 0; i < 200 && engine().http().pendingCount() > 0; ++i) {
            engine().http().waitForAnswer(std::chrono::seconds(5));
            loop().step();
        }
        run(20);
    }
};

// A document that cannot be used must be reported and must leave the ad types in a state where
// they can still be asked.
TEST_F(AdsFacadeTest, DocumentsThatCannotBeAppliedLeaveTheMediationUnconfigured) {
    std::string deep;
    for (int i = 0; i < 600; ++i) deep += "[";
    struct Case {
        const char* label;
        test::TestAnswer answer;
        const char* message;
    };
    // There are two kinds of failure: an empty or oversized body counts as a failed download,
    // while a body that arrived but cannot be parsed counts as invalid JSON. One byte above
    // kMaxDocumentBytes is the smallest size that must be refused.
    for (const Case& c : {
             Case{"an empty body",
                  {200, "", "application/json"},
                  "QKAds :: Error ::  Download of ads information failed"},
             Case{"invalid JSON",
                  {200, "{networks:", "application/json"},
                  "QKAds :: Error :: Ad info response contained invalid json"},
             Case{"nested past the reader's depth",
                  {200, deep, "application/json"},
                  "QKAds :: Error :: Ad info response contained invalid json"},
             Case{"larger than the answer bound",
                  {200, std::string(QKAds::kMaxDocumentBytes + 1, ' '), "application/json"},
                  "QKAds :: Error ::  Download of ads information failed"},
         }) {
        SCOPED_TRACE(c.label);
        serve(c.answer);
        // Opened anew for each case and before init, so a case cannot pass on a message left by
        // the one before.
        ScopedLogCapture log;
        initAndAwait();
        EXPECT_TRUE(log.contains(c.message));
        EXPECT_FALSE(QKIncentivizedInterstitial::hasOfferAvailable());
    }
    ScopedLogCapture log;
    EXPECT_FALSE(QKAds::showInterstitial("menu"));
    EXPECT_TRUE(log.contains("Unknown screen, QKInterstitial not configurated")) << "the ad types still answer";
}

TEST_F(AdsFacadeTest, NoAddressForTheStoreIsReportedAndAnEarlierClickIsLogged) {
    ScopedLogCapture log;
    // What an earlier run left in storage: an impression and the note that it was clicked. Init
    // turns them into the click event even though no document can be fetched.
    stored["impressionUniqueId"] = Value("impression-7");
    stored["impressionClicked"] = Value(true);
    // The device's store is 'apple' and the config has just an Android address, so no address
    // applies. That is why the test does not wait for an answer.
    defineModule("QKConfig.QKAdsConfig", Value(Table::make({{"urlAndroid", "http://127.0.0.1:1/ads"}})));
    QKAds::init();
    EXPECT_TRUE(log.contains("Missing ads url for store 'apple'."));
    const auto* click = lastEvent("qk_ads_impression_clicked");
    ASSERT_TRUE(click);
    EXPECT_EQ(click->params->get("qk_impression_id"), Value("impression-7"));
}

// A document with a banner network, an interstitial network and a rewarded network, all fakes.
class AdsDocumentTest : public AdsFacadeTest {
protected:
    explicit AdsDocumentTest(ServicesOptions o = {}) : AdsFacadeTest(std::move(o)) {}

    // Created as members, so both fakes stand ready before a test body loads the document.
    std::shared_ptr<FakeNetwork> mopub = fake("mopub", {NetworkModule::Operation::prepareInterstitial});
    std::shared_ptr<FakeNetwork> vungle = fake("vungle", {});

    // The document holds some entries that must not get in the way: "sound" is no known ad type,
    // and applovin lists no types and so expects no init call.
    static std::string document(bool debug) {
        auto doc = Table::make({
            {"configs", Table::make({{"debug", debug}, {"banner", Table::make({{"cyclingPeriod", 0}})}})},
            {"networks", Table::list({Table::make({{"name", "mopub"},
                                                   {"enabled", true},
                                                   {"type", Table::list({"banner", "interstitial", "sound"})},
                                                   {"weight", 1}}),
                                      Table::make({{"name", "vungle"},
                                                   {"enabled", true},
                                                   {"type", Table::list({"incentivizedInterstitial"})},
                                                   {"weight", 1}}),
                                      Table::make({{"name", "applovin"}, {"enabled", true}})})},
            {"types",
             Table::make({{"interstitials", Table::make({{"menu", Table::make({{"initialLoadPriority", -1}})}})}})},
        });
        return json::encode(Value(doc));
    }
};

// The stored impression is read before any network is set up. mopub is initialized for banner and
// then interstitial, following its own list. The expected calls contain no prepareInterstitial, so
// the "menu" screen, with its initialLoadPriority of -1, loads nothing during set-up.
TEST_F(AdsDocumentTest, TheDocumentReachesEveryAdTypeInItsOrder) {
    serveDocument(document(false));
    ScopedLogCapture log;
    initAndAwait();
    EXPECT_TRUE(log.contains("sound network"));
    EXPECT_EQ(calls, (std::vector<std::string>{"retrieveKey impressionUniqueId", "mopub init banner",
                                               "mopub init interstitial", "vungle init incentivizedInterstitial",
                                               "vungle prepareIncentivizedInterstitial"}))
        << "networks in list order, each to the types it lists; then the rewarded setup fills its cache";
    EXPECT_FALSE(log.contains("Using Dummy Ads"));
}

TEST_F(AdsDocumentTest, AStandingBannerIsHiddenByAnInterstitialAndBySuspendAndNotShownAgain) {
    serveDocument(document(false));
    initAndAwait();
    // Drops the set-up calls, so that the exact lists below start with the first banner request.
    calls.clear();
    QKAds::setBannerAnchorPoint(QKAds::anchorNamed("bottomCenter"));
    QKAds::showBanner();
    QKAds::showBanner();
    EXPECT_EQ(calls, std::vector<std::string>{"mopub showBanner"}) << "one request";
    // The banner has to be answered before it stands; the move that follows then hides it and
    // requests it again at the new position.
    mopub->answerBanner(true);
    QKAds::setBannerPosition(160, 480);
    EXPECT_EQ(calls, (std::vector<std::string>{"mopub showBanner", "mopub hideBanner", "mopub showBanner"}))
        << "moved: hidden and requested again";
    EXPECT_EQ(mopub->lastPosition, (std::pair<double, double>{160, 480}));
    mopub->answerBanner(true);

    calls.clear();
    QKAds::showInterstitial("menu");
    // Hiding must come first, before anything the interstitial itself asks of a network.
    EXPECT_EQ(calls.front(), "mopub hideBanner");
    EXPECT_FALSE(QKAds::isShowingBanner());
    run(60000);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "mopub showBanner"), 0) << "stays hidden";

    // The interstitial took the banner away, so a new one must be standing for the suspend to have
    // something to hide.
    QKAds::showBanner();
    mopub->answerBanner(true);
    calls.clear();
    runtime().dispatchSystemEvent("applicationSuspend");
    runtime().dispatchSystemEvent("applicationResume");
    run(20);
    EXPECT_EQ(calls, std::vector<std::string>{"mopub hideBanner"}) << "hidden on suspend, not shown on resume";
}

TEST_F(AdsDocumentTest, TheRewardedResultBecomesAHitAndReachesTheApp) {
    serveDocument(document(false));
    initAndAwait();
    auto ad = Table::make();
    // The ad reaches the store through `available`; `answerPrepare` then settles the request that
    // the set-up had already sent to vungle.
    vungle->callbacks["incentivizedInterstitial"].available(ad);
    vungle->answerPrepare(true, ad);
    EXPECT_TRUE(QKAds::hasIncentivizedOfferAvailable());
    EXPECT_EQ(QKAds::getIncentivizedOfferTypesAvaible(),
              std::vector<std::string>{AdConstants::kQKAdsIncentivizedInterstitialType});
    // An empty callback and a missing type both throw. A type that is merely unknown is ignored
    // further down and does not reach the network.
    EXPECT_THROW(QKAds::showIncentivizedOffer(Function(), Value("x"), Value()), Error);
    EXPECT_THROW(QKAds::showIncentivizedOffer(Function::fromVoid([](const Values&) {}), Value(), Value()), Error);

    std::vector<bool> results;
    auto callback = Function::fromVoid([&](const Values& a) { results.push_back(arg(a, 0).truthy()); });
    QKAds::showIncentivizedOffer(callback, Value("another type"), Value());
    EXPECT_TRUE(calls.back() != "vungle showIncentivizedInterstitial") << "another type is ignored";
    QKAnalytics::decideCollecting(true);  // the debug build's printing tracker shows each hit
    ScopedLogCapture log;
    QKAds::showIncentivizedOffer(callback, Value(AdConstants::kQKAdsIncentivizedInterstitialType),
                                 Value(Table::make({{"reward", "10 coins"}})));
    // `closed` keeps the callback the network received with each show. Calling it plays the part
    // of the video ending, with true for watched and false for skipped.
    ASSERT_EQ(vungle->closed.size(), 1u);
    vungle->closed[0](true);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(log.contains("Sending event hit - QK-Ads Accepted and Watched Ad Reward : 10 coins"));

    // Without options the label says so; a skipped video is its own action.
    auto next = Table::make();
    // The first ad was used up by its show, so another has to be announced before a second offer
    // can be shown.
    vungle->callbacks["incentivizedInterstitial"].available(next);
    run(20);
    QKAds::showIncentivizedOffer(callback, Value(AdConstants::kQKAdsIncentivizedInterstitialType), Value());
    ASSERT_EQ(vungle->closed.size(), 2u);
    vungle->closed[1](false);
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_TRUE(log.contains("Sending event hit - QK-Ads Accepted and Skipped Ad Reward : Unknown"));
}

// The document asks for debug ads, but the build is switched to release before init, so the real
// networks must be set up. The dummy fakes are there for the outcome the test rules out.
TEST_F(AdsDocumentTest, DebugIsHonouredOnlyInADebugBuild) {
    auto dummyBanner = fake("dummyBanner", {});
    auto dummyInterstitial = fake("dummyInterstitial", {});
    auto dummyRewarded = fake("dummyIncentivizedInterstitial", {});
    kernel::ScopedDebug release(false);
    serveDocument(document(true));
    ScopedLogCapture log;
    initAndAwait();
    EXPECT_FALSE(log.contains("QKAds :: Warning ::  Using Dummy Ads !!!"));
    EXPECT_TRUE(NetworkLoader::isInitializedForType("mopub", "interstitial"));
}

class AdsSimulatorTest : public AdsDocumentTest {
protected:
    // `simulator` is static because it runs while the base is being initialized, before there is
    // an object to call a member on.
    AdsSimulatorTest() : AdsDocumentTest(simulator()) {}
    static ServicesOptions simulator() {
        ServicesOptions o;
        o.simulator = true;
        return o;
    }
};

// Two runs use the same document with debug on. In the first the dummy networks replace the listed
// ones; in the second disableDummyOnSimulator holds them back.
TEST_F(AdsSimulatorTest, InTheSimulatorDebugAdsFollowDisableDummyOnSimulator) {
    auto dummyBanner = fake("dummyBanner", {});
    auto dummyInterstitial = fake("dummyInterstitial", {});
    auto dummyRewarded = fake("dummyIncentivizedInterstitial", {});
    serveDocument(document(true));
    QKGlobals::PlatformFlags flags = QKGlobals::platform();
    flags.simulator = true;
    QKGlobals::setPlatform(flags);
    ScopedLogCapture log;
    initAndAwait();
    EXPECT_TRUE(log.contains("QKAds :: Warning ::  Using Dummy Ads !!!"));
    EXPECT_FALSE(NetworkLoader::isInitializedForType("mopub", "interstitial")) << "only the debug networks";
    EXPECT_TRUE(NetworkLoader::isInitializedForType("dummyInterstitial", "interstitial"));
    calls.clear();
    QKAds::showBanner();
    EXPECT_EQ(calls, std::vector<std::string>{"dummyBanner showBanner"});

    // Starts the app afresh, so the second init is not affected by networks set up in the first.
    // Platform and config are set again before it.
    restartRun();
    QKGlobals::setPlatform(flags);
    // Replaces the config that `serve` wrote. The address is unchanged and the server still holds
    // the document, so the added switch is the one difference between the configs.
    defineModule("QKConfig.QKAdsConfig",
                 Value(Table::make({{"urliOS", server.url("/ads")}, {"disableDummyOnSimulator", true}})));
    // The warning from the first run is still in the capture and would make the last check fail.
    log.clear();
    QKAds::init();
    for (int i = 0; i < 200 && engine().http().pendingCount() > 0; ++i) {
        engine().http().waitForAnswer(std::chrono::seconds(5));
        loop().step();
    }
    EXPECT_FALSE(log.contains("Using Dummy Ads"));
}

}  // namespace
}  // namespace qk
