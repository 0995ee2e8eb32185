/*
 * Runs the network module loaded as "adcolony" against a scripted fake plug-in. The fixture
 * initialises two ad types and clears the plug-in's call record before a test body starts. One
 * test follows prepares through the event loop to their callbacks, the other follows plug-in video
 * events to QKNotification subscribers.
 */
#include "qklibrary/QKNatives/QKAdcolony.hpp"

#include <gtest/gtest.h>

#include "AdapterTestSupport.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKNotification.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;

class AdcolonyTest : public AdapterTest {
protected:
    AdcolonyTest() {
        network = load("adcolony");
        EXPECT_TRUE(network->init(Value(), callbacksOf("interstitial")));
        EXPECT_TRUE(network->init(Value(), callbacksOf("incentivizedInterstitial")));
        plugin->calls.clear();
    }
    // Members are built before the constructor body runs, so the fake is in place when load() is
    // called.
    test::ScopedFakeAdPlugin plugin{"QKNAdcolony"};
    NetworkModulePtr network;
};

TEST_F(AdcolonyTest, ARewardedPrepareSucceedsAfterZeroMsEvenWithoutAVideo) {
    // The same "not ready" answer applies to both prepares: the rewarded one still reports true,
    // the interstitial one false.
    plugin->answers["hasInterstitialReady"] = Value(false);
    Answers rewarded, interstitial;
    network->prepareIncentivizedInterstitial(rewarded.callback());
    network->prepareInterstitial("menu", interstitial.callback());
    EXPECT_TRUE(rewarded.got.empty() && interstitial.got.empty()) << "answers follow the request";
    run(1);
    ASSERT_EQ(rewarded.got.size(), 1u);
    EXPECT_TRUE(rewarded.got[0].first);
    EXPECT_EQ(heard, std::vector<std::string>{"incentivizedInterstitial available"});
    ASSERT_EQ(interstitial.got.size(), 1u);
    EXPECT_FALSE(interstitial.got[0].first) << "the interstitial follows the plug-in's readiness";
    EXPECT_EQ(plugin->requests(), std::vector<std::string>{"hasInterstitialReady"}) << "no cache request";
}

TEST_F(AdcolonyTest, TheVideoSignalsReachTheHub) {
    std::vector<std::string> signals;
    const Function start = Function::fromVoid([&](const Values&) { signals.push_back("start"); });
    const Function stop = Function::fromVoid([&](const Values&) { signals.push_back("stop"); });
    auto s1 = QKNotification::shared()->subscribe(std::string(AdConstants::kQKAdsWillStartVideo), start);
    auto s2 = QKNotification::shared()->subscribe(std::string(AdConstants::kQKAdsDidStopVideo), stop);
    // The argument selects the signal: 0 reaches the start subscriber and 1 the stop subscriber.
    plugin->fire("registerVideoCallbacks", {}, 0);
    plugin->fire("registerVideoCallbacks", {}, 1);
    EXPECT_EQ(signals, (std::vector<std::string>{"start", "stop"}));
}

}  // namespace
}  // namespace qk
