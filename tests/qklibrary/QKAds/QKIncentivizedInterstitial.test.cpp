/*
 * Exercises rewarded videos from setup to the watched result, with one fake network whose answers
 * the test supplies. After setup the loader asks the network to prepare, offer() hands over an ad,
 * a show request puts it on screen, and the network's closed callback carries the result back to
 * the requester. Loaded and unavailable notifications are collected in `signals`, and network
 * calls in the shared `calls` list. Refills and some refusals go through timers, so run(...) is
 * needed before they can be seen.
 */
#include "qklibrary/QKAds/QKIncentivizedInterstitial.hpp"

#include <gtest/gtest.h>

#include "AdsTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/QKInterstitial.hpp"
#include "qklibrary/QKNotification.hpp"

namespace qk {
namespace {

using testing_support::AdsTest;
using testing_support::FakeNetwork;

// One rewarded network ("vungle") whose preparations the test answers through `available`.
class RewardedTest : public AdsTest {
protected:
    std::shared_ptr<FakeNetwork> vungle = fake("vungle", {});
    std::vector<std::string> signals;
    Function loaded = Function::fromVoid([this](const Values&) { signals.push_back("loaded"); });
    Function unavailable = Function::fromVoid([this](const Values&) { signals.push_back("unavailable"); });

    // The listeners are registered before the network, so no signal can be missed. setup() is left
    // to the tests, because one of them checks what happens without it.
    RewardedTest() {
        QKNotification::shared()->register_(Value(AdConstants::kQKAdsIncentivizedInterstitialLoaded), Value(loaded));
        QKNotification::shared()->register_(Value(AdConstants::kQKAdsIncentivizedInterstitialUnavailable),
                                            Value(unavailable));
        QKIncentivizedInterstitial::addNetwork(entry({{"name", "vungle"}, {"incentivizedInterstitialWeight", 1}}));
    }
    // Needs an open preparation, so setup() and a short run come first. The same table is
    // announced as available and given as the preparation's answer, and it is returned so that a
    // test can later invalidate that very ad.
    TablePtr offer() {
        auto ad = Table::make();
        vungle->callbacks["incentivizedInterstitial"].available(ad);
        vungle->answerPrepare(true, ad);
        return ad;
    }
    std::size_t prepares() const {
        return static_cast<std::size_t>(
            std::count(calls.begin(), calls.end(), "vungle prepareIncentivizedInterstitial"));
    }
};

TEST_F(RewardedTest, NothingBeforeSetupThenOneLoadedSignalPerFilling) {
    ScopedLogCapture log;
    bool called = false;
    QKIncentivizedInterstitial::showIncentivizedInterstitial([&](bool) { called = true; });
    // Long enough for a delayed refusal, which takes 10 ms in a later test, so silence here means
    // that no answer was scheduled within that time.
    run(100);
    EXPECT_FALSE(called) << "silence before setup";
    EXPECT_TRUE(log.contains("QKAds :: WARNING :: Incentivized interstitial not configured, ignoring call"));
    EXPECT_FALSE(QKIncentivizedInterstitial::hasOfferAvailable());

    QKIncentivizedInterstitial::setup();
    run(20);
    EXPECT_EQ(prepares(), 1u);
    const auto first = offer();
    auto second = Table::make();
    vungle->callbacks["incentivizedInterstitial"].available(second);
    EXPECT_EQ(signals, std::vector<std::string>{"loaded"}) << "one signal for the first ad only";
    EXPECT_TRUE(QKIncentivizedInterstitial::hasOfferAvailable());

    // Two ads are held by now. Dropping both produces a single "unavailable", just as adding both
    // produced a single "loaded".
    vungle->callbacks["incentivizedInterstitial"].invalidate(first);
    vungle->callbacks["incentivizedInterstitial"].invalidate(second);
    EXPECT_EQ(signals, (std::vector<std::string>{"loaded", "unavailable"}));
    // The count is still 1 straight after the ads are gone, because the refill waits for the loop
    // even with a delay of 0 ms.
    EXPECT_EQ(prepares(), 1u);
    run(20);
    EXPECT_EQ(prepares(), 2u) << "the refill starts 0 ms later";
}

TEST_F(RewardedTest, AShownVideoReportsWatchedAndRefillsAfterwards) {
    QKIncentivizedInterstitial::setup();
    run(20);
    offer();
    std::vector<bool> results;
    QKIncentivizedInterstitial::showIncentivizedInterstitial([&](bool watched) { results.push_back(watched); });
    EXPECT_TRUE(QKIncentivizedInterstitial::isOnScreen());
    const auto* impression = lastEvent("qk_ads_impression");
    ASSERT_TRUE(impression);
    EXPECT_EQ(impression->params->get("qk_ad_session_order"), Value(1));
    EXPECT_EQ(impression->params->get("qk_ad_type"), Value("incentivizedInterstitial"));

    // Refusals while it plays come 10 ms later.
    std::vector<bool> refused;
    QKIncentivizedInterstitial::showIncentivizedInterstitial([&](bool watched) { refused.push_back(watched); });
    // 9 ms and then 1 ms bracket the 10 ms delay, so a refusal given too early or too late fails
    // the test.
    run(9);
    EXPECT_TRUE(refused.empty());
    run(1);
    EXPECT_EQ(refused, std::vector<bool>{false});

    ASSERT_EQ(vungle->closed.size(), 1u);
    // Plays the network reporting the end of the video. The value true travels to the requester as
    // `watched` and into the completed event as `complete`.
    vungle->closed[0](true);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(QKIncentivizedInterstitial::isOnScreen());
    const auto* completed = lastEvent("qk_ads_impression_completed");
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->params->get("complete"), Value(true));

    // Away for 31 minutes: a new session.
    run(20);
    offer();
    runtime().dispatchSystemEvent("applicationSuspend");
    // The wall clock takes seconds, so this is 1860 s. The order is 1 again for the second
    // impression because the count restarts with the session.
    engine().wallClock().advance(31 * 60);
    runtime().dispatchSystemEvent("applicationResume");
    QKIncentivizedInterstitial::showIncentivizedInterstitial([](bool) {});
    EXPECT_EQ(lastEvent("qk_ads_impression")->params->get("qk_ad_session_order"), Value(1));
}

TEST_F(RewardedTest, WithNothingReadyTheRequestIsAnsweredFalseAtOnce) {
    QKIncentivizedInterstitial::setup();
    std::vector<bool> results;
    // No time has run since setup(), so no ad can be ready. This refusal comes within the call,
    // unlike the one given while a video plays.
    QKIncentivizedInterstitial::showIncentivizedInterstitial([&](bool watched) { results.push_back(watched); });
    EXPECT_EQ(results, std::vector<bool>{false});
}

TEST_F(RewardedTest, DebugModeRegistersOnlyTheDebugNetworkWithWeight100) {
    auto dummy = fake("dummyIncentivizedInterstitial", {});
    QKIncentivizedInterstitial::setDebugMode(true);
    // The entry names "applovin" with weight 1, yet the dummy is what gets registered, with weight
    // 100 instead of the entry's own.
    QKIncentivizedInterstitial::addNetwork(entry({{"name", "applovin"}, {"incentivizedInterstitialWeight", 1}}));
    EXPECT_EQ(dummy->getConfigurationField("incentivizedInterstitial", std::nullopt, NetworkField::weight), 100);
    EXPECT_FALSE(NetworkLoader::isInitializedForType("applovin", "incentivizedInterstitial"));
}

}  // namespace
}  // namespace qk
