/*
 * Follows interstitials through loading, display, closing and time spent away, with one fake
 * network answering the preparations. A request with nothing ready starts a load and is
 * remembered, and the ad is displayed when the load succeeds; closing lets the loader fetch the
 * next one. Tests watch the network's `calls` and `displayed` lists, the analytics events and the
 * log. Loop time and wall clock are moved separately: run(...) drives timers and the loader, while
 * away() simulates a suspended app. The screens must be set up through addScreensInfo before
 * requests are accepted.
 */
#include "qklibrary/QKAds/QKInterstitial.hpp"

#include <gtest/gtest.h>

#include "../KernelTestSupport.hpp"
#include "AdsTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::AdsTest;
using testing_support::FakeNetwork;
using Op = NetworkModule::Operation;

// One interstitial network ("vungle") whose preparations the test answers, and a screen "menu" that
// is not preloaded unless the test says so.
class InterstitialTest : public AdsTest {
protected:
    std::shared_ptr<FakeNetwork> vungle;

    InterstitialTest() { makeNetwork(); }

    // Kept apart from the constructor because a test that restarts the run has to register the
    // network again. The listed operations are the ones this fake offers to the loader.
    void makeNetwork() {
        vungle = fake("vungle", {Op::prepareInterstitial, Op::displayInterstitial, Op::validateCache});
        QKInterstitial::addNetwork(entry({{"name", "vungle"}, {"interstitialWeight", 1}}));
    }
    // The priority of -1 keeps "menu" from being preloaded, so the first preparation a test counts
    // comes from its own request. A caller's `menu` table replaces this one whole, including the
    // -1.
    void configure(Value config, Value menu = Value(Table::make({{"initialLoadPriority", -1}}))) {
        QKInterstitial::setConfiguration(config);
        QKInterstitial::addScreensInfo(Value(Table::make({{"menu", menu}})));
    }
    // Answers the open preparation with a fresh ad for the screen and lets the loader resume.
    TablePtr answer(const char* screen = "menu") {
        // A new table each time gives every ad its own identity, so tests can tell by pointer
        // which ad was displayed or is still cached.
        auto ad = Table::make({{"screen", screen}});
        vungle->answerPrepare(true, ad);
        run(20);
        return ad;
    }
    void close() {
        // The network reports the closing, and the run afterwards gives the loader time to start
        // the next preparation.
        vungle->callbacks["interstitial"].close();
        run(20);
    }
    // Moves the wall clock alone between suspend and resume, so loop timers do not elapse for the
    // time away. Just the last 20 ms are loop time, for what the resume sets going.
    void away(double seconds) {
        runtime().dispatchSystemEvent("applicationSuspend");
        engine().wallClock().advance(seconds);
        runtime().dispatchSystemEvent("applicationResume");
        run(20);
    }
    std::size_t prepares() const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "vungle prepareInterstitial menu"));
    }
};

TEST_F(InterstitialTest, TheFirstRequestsOfAnInstallationAreSkippedAcrossARestart) {
    ScopedLogCapture log;
    // With 2, requests one and two are refused and the third goes through. Refused requests count
    // as well, so the file holds 3 at the end.
    configure(Value(Table::make({{"showAfterCalls", 2}})));
    EXPECT_FALSE(QKInterstitial::showInterstitial("menu"));
    EXPECT_FALSE(QKInterstitial::showInterstitial("menu"));
    EXPECT_TRUE(log.contains("QKAds :: WARNING :: Still skipping calls"));
    EXPECT_EQ(prepares(), 0u);

    // The new run needs its network and configuration again, but the count is not passed in: it
    // has to come from the info file on disk.
    restartRun();
    makeNetwork();
    configure(Value(Table::make({{"showAfterCalls", 2}})));
    // Removes the warnings of the first run, which would otherwise make the check for their
    // absence fail.
    log.clear();
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu")) << "the third request of the installation proceeds";
    EXPECT_FALSE(log.contains("Still skipping calls"));
    EXPECT_EQ(QKTableToDisk::read(QKInterstitial::kInfoFile)->get("showCount"), Value(3));
}

TEST_F(InterstitialTest, ARequestWithNothingReadyQueuesOneLoadAndShowsWhenItSucceeds) {
    configure(Value(Table::make()));
    // True means that the request was accepted, not that something is on screen; the ad appears
    // once answer() has completed the load.
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu"));
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu")) << "the second callback replaces the first";
    run(20);
    EXPECT_EQ(prepares(), 1u) << "one load";
    const auto ad = answer();
    ASSERT_EQ(vungle->displayed.size(), 1u) << "shown once, not once per request";
    EXPECT_EQ(vungle->displayed[0], ad);
    EXPECT_EQ(QKInterstitial::isOnScreen(), vungle);
    const auto* impression = lastEvent("qk_ads_impression");
    ASSERT_TRUE(impression);
    EXPECT_EQ(impression->params->get("qk_ad_location"), Value("menu"));
    EXPECT_EQ(impression->params->get("qk_ad_network_order"), Value(1));
    EXPECT_EQ(impression->params->get("qk_ad_user_order"), Value(1));
    // The id in the event is also the one stored, so the two can be matched later.
    EXPECT_EQ(stored["impressionUniqueId"], impression->params->get("qk_impression_id"));
    EXPECT_EQ(prepares(), 1u) << "the loader stops while an interstitial is on screen";
    close();
    EXPECT_FALSE(QKInterstitial::isOnScreen());
    EXPECT_EQ(prepares(), 2u) << "closing restarts the loader";
}

TEST_F(InterstitialTest, AFailedLoadIsALostImpressionAndIgnoringPendingKeepsTheAd) {
    configure(Value(Table::make()));
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu"));
    run(20);
    // The failure ends the pending request as a lost impression, so the test has to ask again
    // before it can check the ignoring.
    vungle->answerPrepare(false, nullptr);
    run(20);
    const auto* lost = lastEvent("qk_ads_lost_impression");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->params->get("qk_ad_location"), Value("menu"));

    ScopedLogCapture log;
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu"));
    run(20);
    // Called while the load is still open. It withdraws the wish to display but not the load, so
    // the answer that follows fills the cache and `displayed` stays empty.
    QKInterstitial::ignorePendingInterstitial();
    const auto ad = answer();
    EXPECT_TRUE(log.contains("QKAds :: WARNING :: Display aborted due to ignore pending"));
    EXPECT_TRUE(vungle->displayed.empty());
    EXPECT_EQ(QKInterstitial::hasInterstitialReady("menu"), ad) << "the ad object stays cached";
}

TEST_F(InterstitialTest, TheCutOffHoldsBackRequestsUntilItsSecondsHavePassed) {
    configure(Value(Table::make({{"cutOffTimer", 60}})));
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu"));
    run(20);
    answer();
    ASSERT_EQ(vungle->displayed.size(), 1u);
    // Read before close() and answer(), which both use up loop time. The wait below subtracts what
    // they used: with 20 ms each it runs 58960 ms and lands 59 s after this moment, one second
    // short of the cut-off.
    const double shownAt = now();
    close();
    answer();  // the reload after the display
    // Capturing starts only after the reload, so the log covers the refused request and the wait
    // before it.
    ScopedLogCapture log;
    run(shownAt + 59000 - now());
    EXPECT_FALSE(QKInterstitial::showInterstitial("menu"));
    EXPECT_TRUE(log.lines().empty()) << "held back without a message";
    run(1000);
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu"));
    EXPECT_EQ(vungle->displayed.size(), 2u);
}

TEST_F(InterstitialTest, ScreensTheDocumentDoesNotListAndScreensOfProbabilityZero) {
    // "menu" of probability 0, preloaded first; "game" preloaded after it.
    QKInterstitial::addScreensInfo(Value(
        Table::make({{"menu", Table::make({{"prob", 0}, {"initialLoadPriority", 0}})}, {"game", Table::make()}})));
    run(20);
    EXPECT_EQ(prepares(), 0u) << "a screen of probability 0 never starts a preparation";
    EXPECT_EQ(calls, (std::vector<std::string>{"vungle init interstitial", "vungle prepareInterstitial game"}))
        << "the default screen is never preloaded";
    answer("game");

    // An unlisted screen is the default screen: an ad ready for it is shown with probability 0.3.
    EXPECT_TRUE(QKInterstitial::showInterstitial("somewhere"));
    run(20);
    answer(QKInterstitial::kDefaultScreen);
    // Whether the load above ended in a display is left open. Either way the loop starts from the
    // same state: nothing on screen and one ad ready.
    if (QKInterstitial::isOnScreen()) {
        close();
        answer(QKInterstitial::kDefaultScreen);
    }
    int shown = 0;
    // With probability 0.3, 60 requests show 18 ads on average, and the bounds accept 9 to 29. A
    // display uses up the ad, so it is closed and replaced; a declined request leaves the ad in
    // place, which the first assertion checks on the next pass.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(QKInterstitial::hasInterstitialReady("somewhere"));
        if (QKInterstitial::showInterstitial("somewhere")) {
            ASSERT_TRUE(QKInterstitial::isOnScreen());
            ++shown;
            close();
            answer(QKInterstitial::kDefaultScreen);
        }
    }
    EXPECT_GT(shown, 8);
    EXPECT_LT(shown, 30);
    const auto* impression = lastEvent("qk_ads_impression");
    ASSERT_TRUE(impression);
    EXPECT_EQ(impression->params->get("qk_ad_location"), Value(QKInterstitial::kDefaultScreen));
}

TEST_F(InterstitialTest, TimeAwayClosesResetsTheSessionAndRevalidates) {
    configure(Value(Table::make()));
    std::vector<std::string> closed;
    auto listener = Function::fromVoid([&](const Values&) { closed.push_back("closedInterstitial"); });
    QKNotification::shared()->register_(Value("closedInterstitial"), Value(listener));

    EXPECT_TRUE(QKInterstitial::showInterstitial("menu"));
    run(20);
    answer();
    ASSERT_TRUE(QKInterstitial::isOnScreen());
    // No close callback comes from the network here; the resume alone produces the notification
    // and frees the screen.
    away(31);
    EXPECT_EQ(closed.size(), 1u) << "back from 31 s away, the interstitial counts as closed";
    EXPECT_FALSE(QKInterstitial::isOnScreen());
    EXPECT_EQ(prepares(), 2u) << "loading resumes";
    answer();

    // 1801 s is one second over half an hour. The session count starts again at 1, while the user
    // count goes on to 2 because it spans sessions.
    away(1801);
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu"));
    const auto* impression = lastEvent("qk_ads_impression");
    ASSERT_TRUE(impression);
    EXPECT_EQ(impression->params->get("qk_ad_session_order"), Value(1)) << "a new session";
    EXPECT_EQ(impression->params->get("qk_ad_user_order"), Value(2));
    close();
    const auto cached = answer();
    ASSERT_EQ(QKInterstitial::hasInterstitialReady("menu"), cached);

    // From now on the fake denies still having the cached ad. 28801 s is one second over eight
    // hours, and the resume after it drops the ad.
    vungle->validateAnswer = false;
    away(28801);
    EXPECT_FALSE(QKInterstitial::hasInterstitialReady("menu")) << "the network no longer has it";
    // The four are the first request, the reload after the 31 s away, the reload after the second
    // display, and this one.
    EXPECT_EQ(prepares(), 4u) << "the emptied screen reloads";
}

TEST_F(InterstitialTest, ANetworkThatRaisesInDisplayHasShownNothing) {
    configure(Value(Table::make()));
    // The fake notes the ad in `displayed` and still raises, so that list has one entry although
    // nothing was shown. The catcher collects the error message for the check below.
    vungle->raiseInDisplay = true;
    testing_support::ErrorCatcher errors;
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu"));
    run(20);
    const auto ad = answer();
    ASSERT_EQ(vungle->displayed.size(), 1u);
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("display failed"), std::string::npos);
    EXPECT_FALSE(QKInterstitial::isOnScreen()) << "nothing is on screen";
    EXPECT_EQ(countEvents("qk_ads_impression"), 0u);
    EXPECT_EQ(QKInterstitial::impressionTotal(), 0);
    EXPECT_NE(QKInterstitial::hasInterstitialReady("menu"), ad) << "the ad object left the caches";
    // No close() was needed for the second load, since the failed display leaves nothing on screen
    // to wait for.
    EXPECT_EQ(prepares(), 2u) << "the screen loads again at once";

    vungle->raiseInDisplay = false;
    answer();
    // The request is granted without any loop time beyond answer(), and its impression is the
    // first one counted.
    EXPECT_TRUE(QKInterstitial::showInterstitial("menu")) << "no cut-off counts from the failed display";
    EXPECT_EQ(countEvents("qk_ads_impression"), 1u);
}

TEST_F(InterstitialTest, RequestsBeforeTheScreensAreSetUpAreRefused) {
    ScopedLogCapture log;
    // The constructor has registered the network, but neither setConfiguration nor addScreensInfo
    // has been called, so even "menu" is unknown.
    EXPECT_FALSE(QKInterstitial::showInterstitial("menu"));
    EXPECT_TRUE(log.contains("QKAds :: WARNING :: Unknown screen, QKInterstitial not configurated"));
}

}  // namespace
}  // namespace qk
