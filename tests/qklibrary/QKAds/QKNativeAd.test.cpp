/*
 * Drives the native ad and more-games facades against fake networks whose calls are recorded as
 * text lines in `calls`. The native tests register a network and a screen, step the loop so the
 * screen loads, answer the pending preparation and then look at what createNative gives back.
 * Order matters: a preparation can be answered once the screen has begun loading, and the view has
 * to be in place before createNative asks for it.
 */
#include "qklibrary/QKAds/QKNativeAd.hpp"

#include <gtest/gtest.h>

#include "../KernelTestSupport.hpp"
#include "AdsTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKAds/QKAdsMoreGames.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {
namespace {

using testing_support::AdsTest;
using testing_support::FakeNetwork;

// The native network "pubnative" whose preparations the test answers.
class NativeAdTest : public AdsTest {
protected:
    std::shared_ptr<FakeNetwork> pubnative = fake("pubnative", {});

    // Registers the network before the screen that names it, then steps the loop so the preload
    // goes out. One preparation is pending afterwards.
    void setUpScreen() {
        QKNativeAd::addNetwork(entry({{"name", "pubnative"}, {"nativeWeight", 1}}));
        QKNativeAd::addScreensInfo(
            Value(Table::make({{"menu", Table::make({{"networks", Table::list({"pubnative"})}})}})));
        run(20);
    }
    // The info is handed over as a function, so it is built when asked for and not when the view
    // is set.
    void giveView() {
        auto view = std::make_shared<Group>();
        pubnative->nativeView = NativeAdView{view, [] { return Table::make({{"kAdTitle", "Solitaire"}}); }};
    }
    // Matches the whole recorded line, so other calls of the network or other screens don't count.
    std::size_t prepares() const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "pubnative prepareNative menu"));
    }
};

TEST_F(NativeAdTest, AReadyAdBuildsOneViewAndTheScreenLoadsAgain) {
    EXPECT_EQ(pubnative->getConfigurationField("native", std::nullopt, NetworkField::backfillPriority), std::nullopt);
    setUpScreen();
    EXPECT_EQ(pubnative->getConfigurationField("native", std::nullopt, NetworkField::backfillPriority), 1)
        << "a native network back fills by default";
    EXPECT_EQ(prepares(), 1u) << "preloaded when set up";
    EXPECT_FALSE(QKNativeAd::createNative("menu", Value())) << "nothing ready yet; a load already runs";
    EXPECT_EQ(prepares(), 1u);
    pubnative->answerPrepare(true, Table::make({{"screen", "menu"}}));
    giveView();
    const auto first = QKNativeAd::createNative("menu", Value());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->info);
    EXPECT_EQ(first->info->get("kAdTitle"), Value("Solitaire"));
    EXPECT_EQ(first->view->getProperty("info"), Value(first->info));
    // The first call used up the one prepared ad.
    EXPECT_FALSE(QKNativeAd::createNative("menu", Value())) << "the second call answers nothing";
    // Two calls came since the answer, one with a view and one without, yet the count goes from 1
    // to 2.
    run(20);
    EXPECT_EQ(prepares(), 2u) << "one reload, not one per call";
    EXPECT_EQ(countEvents("qk_ads_cache_completed"), 0u) << "native loads log no event";
}

TEST_F(NativeAdTest, ANetworkThatBuildsNothingIsAFailedBuild) {
    setUpScreen();
    struct Case {
        const char* label;
        bool raise;
        std::size_t errors;
    };
    for (const Case& c : {Case{"no view, no raise", false, 0}, Case{"a raise", true, 1}}) {
        SCOPED_TRACE(c.label);
        testing_support::ErrorCatcher errors;
        pubnative->answerPrepare(true, Table::make({{"screen", "menu"}}));
        // Clears the view of the pass before, whose info function refers to a variable that is
        // gone by now.
        pubnative->nativeView.reset();
        pubnative->raiseInDisplay = c.raise;
        bool infoAsked = false;
        // A null view with a working info function shows that the view is checked before the info
        // is asked for.
        if (!c.raise)
            pubnative->nativeView = NativeAdView{nullptr, [&] {
                                                     infoAsked = true;
                                                     return Table::make();
                                                 }};
        EXPECT_FALSE(QKNativeAd::createNative("menu", Value()));
        EXPECT_FALSE(infoAsked) << "getInfo is never called on nothing";
        EXPECT_EQ(errors.messages.size(), c.errors);
        run(20);
        // The second pass also depends on this: its answerPrepare answers the preparation
        // requested here.
        EXPECT_FALSE(pubnative->prepared.empty()) << "the screen loads again";
    }
}

TEST_F(NativeAdTest, AScreenWithoutNetworksWarns) {
    ScopedLogCapture log;
    QKNativeAd::addScreensInfo(Value(Table::make({{"empty", Table::make()}})));
    EXPECT_TRUE(log.contains("QKAds - QKNativeAd :: WARNING :: No networks configured for empty"));
    EXPECT_FALSE(QKNativeAd::createNative("elsewhere", Value()));
    EXPECT_TRUE(log.contains("QKAds - QKNativeAd :: WARNING :: Unknown screen elsewhere"));
}

TEST_F(NativeAdTest, MoreGamesNetworksWeighOneAndCacheAfterTheDelay) {
    EXPECT_FALSE(QKAdsMoreGames::hasMoreGamesNetwork());
    QKAdsMoreGames::showMoreGames();
    EXPECT_TRUE(calls.empty()) << "no network: nothing";

    auto chartboost = fake("chartboost", {});
    QKAdsMoreGames::addNetwork(entry({{"name", "chartboost"}, {"weight", 0}}));
    EXPECT_TRUE(QKAdsMoreGames::hasMoreGamesNetwork()) << "weight 1 whatever `weight` says";
    QKAdsMoreGames::setConfiguration(Value(Table::make({{"cache", true}, {"delayCacheFor", 2000}})));
    // Cancelling the QKTimer timers must not lose the delayed caching, which is still expected
    // below.
    QKTimer::load(loop())->cancelAll();
    // 1990 falls just short of the delay of 2000, and the next 20 bring the total to 2010.
    run(1990);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "chartboost enableMoreGamesCache"), 0);
    run(20);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "chartboost enableMoreGamesCache"), 1);
    QKAdsMoreGames::showMoreGames();
    EXPECT_EQ(calls.back(), "chartboost showMoreGames");

    std::vector<std::string> titles;
    // Answers each alert with button 1, so the failure path below can run to its end without a
    // user.
    engine().native().alerts().setScript([&](const Alert& alert) -> std::optional<AlertAnswer> {
        titles.push_back(alert.title());
        return AlertAnswer::clicked(1);
    });
    int closed = 0;
    auto listener = Function::fromVoid([&](const Values&) { ++closed; });
    QKNotification::shared()->register_(Value(AdConstants::kMoreGamesClosedNotification), Value(listener));
    chartboost->callbacks["moreGames"].close();
    EXPECT_EQ(closed, 1);
    // A failure also ends in the closed notification, here after the error alert, so the count
    // goes from 1 to 2.
    chartboost->callbacks["moreGames"].fail();
    run(20);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(titles, std::vector<std::string>{"QKMoreGames Title"}) << "the scripted error alert";
}

}  // namespace
}  // namespace qk
