// The ads facade fed a document that names Chartboost and Vungle, both adapters over fake plug-ins:
// the whole path from the document to the plug-in calls and back to the app.

#include <gtest/gtest.h>

#include "AdapterTestSupport.hpp"
#include "platform/Json.hpp"
#include "platform/net/Http.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/QKAds.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKNotification.hpp"
#include "support/TestServer.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;

// The constructor takes the facade through its whole start, so each test begins with both networks
// initialised from the served document. The tests then act as the plug-ins by firing their
// callbacks.
class AdaptersEndToEndTest : public AdapterTest {
protected:
    AdaptersEndToEndTest() {
        QKAudio::load();
        auto doc = Table::make({
            {"configs", Table::make({{"debug", false}})},
            {"networks",
             Table::list({Table::make({{"name", "chartboost"},
                                       {"enabled", true},
                                       {"type", Table::list({"interstitial"})},
                                       {"weight", 1},
                                       {"networkParams", Table::make({{"appId", "a1"}, {"appSignature", "s1"}})}}),
                          Table::make({{"name", "vungle"},
                                       {"enabled", true},
                                       {"type", Table::list({"incentivizedInterstitial"})},
                                       {"weight", 1},
                                       {"networkParams", Table::make({{"appId", "v1"}})}})})},
            {"types", Table::make({{"interstitials",
                                    Table::make({{"menu", Table::make({{"prob", 1}, {"initialLoadPriority", 0}})}})}})},
        });
        test::TestAnswer answer;
        answer.body = json::encode(Value(doc));
        answer.contentType = "application/json";
        server.route("/ads", answer);
        // The address of the test server is published as the ads configuration, which must exist
        // before `init` looks for it.
        defineModule("QKConfig.QKAdsConfig", Value(Table::make({{"urliOS", server.url("/ads")}})));
        // Set before `init`, so that a video is already reported as ready when the adapter starts.
        vungle->answers["hasInterstitialReady"] = Value(true);

        QKAds::init();
        // Each round waits up to five seconds for an answer and then steps the loop to let it be
        // handled. The limit of 200 rounds keeps a request that never finishes from hanging the
        // test.
        for (int i = 0; i < 200 && engine().http().pendingCount() > 0; ++i) {
            engine().http().waitForAnswer(std::chrono::seconds(5));
            loop().step();
        }
        // Lets the loop run on after the last answer, so that work started by the document is done
        // before the test body.
        run(20);
    }

    // Members are constructed before the constructor's body runs, so both fake plug-ins and the
    // server are in place when `init` is called there.
    test::ScopedFakeAdPlugin chartboost{"QKNChartboost"};
    test::ScopedFakeAdPlugin vungle{"QKNVungle"};
    test::TestServer server;
};

TEST_F(AdaptersEndToEndTest, AnInterstitialShownAndClosedPausesTheSoundForItsVideo) {
    // The arguments come from the document's `networkParams`: "a1" is the appId and "s1" the
    // appSignature.
    EXPECT_EQ(chartboost->callsOf("init"), std::vector<std::string>{"init a1 s1"});
    ASSERT_EQ(chartboost->callsOf("cacheInterstitial"), std::vector<std::string>{"cacheInterstitial menu"})
        << "the screen is loaded at start";
    // Plays the plug-in's answer to the `cacheInterstitial` call, telling the adapter that "menu"
    // is loaded before the app asks to show it.
    chartboost->fire("registerInterstitialLoadedCallback", {true, "menu"});

    std::vector<std::string> closed;
    const Function onClosed = Function::fromVoid([&](const Values&) { closed.push_back("closed"); });
    // The lambda holds `closed` by reference. Locals are destroyed in reverse order, so the
    // subscription goes before the list it writes to.
    auto subscription = QKNotification::shared()->subscribe(std::string("closedInterstitial"), onClosed);
    EXPECT_TRUE(QKAds::showInterstitial("menu"));
    EXPECT_EQ(chartboost->callsOf("showInterstitial"), std::vector<std::string>{"showInterstitial menu"});

    // The last argument picks one of the callbacks registered together: 0 is the start of the
    // video and 1 its end. The sound returns at the end of the video, before the interstitial
    // closes.
    chartboost->fire("registerVideoCallbacks", {}, 0);
    EXPECT_TRUE(QKAudio::temporarilyDisabled()) << "the video pauses the sound";
    chartboost->fire("registerVideoCallbacks", {}, 1);
    EXPECT_FALSE(QKAudio::temporarilyDisabled());
    chartboost->fire("registerInterstitialClosedCallback");
    EXPECT_EQ(closed, std::vector<std::string>{"closed"});
}

TEST_F(AdaptersEndToEndTest, ARewardedVideoIsWatchedToItsReward) {
    EXPECT_EQ(vungle->callsOf("init"), std::vector<std::string>{"init v1"});
    ASSERT_TRUE(QKAds::hasIncentivizedOfferAvailable()) << "the plug-in's ready video reached the store";
    std::vector<bool> results;
    // The first argument tells whether the reward was earned. It is collected in a list, so a
    // second call would show as an extra entry.
    QKAds::showIncentivizedOffer(Function::fromVoid([&](const Values& a) { results.push_back(arg(a, 0).truthy()); }),
                                 Value(AdConstants::kQKAdsIncentivizedInterstitialType), Value());
    EXPECT_EQ(vungle->callsOf("showIncentivizedInterstitial").size(), 1u);
    // The `true` fired by the plug-in has to travel through the adapter and the facade to the
    // app's callback, exactly once.
    vungle->fire("registerIncentivizedInterstitialClosedCallback", {true});
    EXPECT_EQ(results, std::vector<bool>{true});
}

}  // namespace
}  // namespace qk
