/*
 * Exercises the network module loaded as "supersonic" over a fake plug-in. A rewarded video object
 * comes into being either through a readiness check during a prepare or through an availability
 * report, and it is held until a report says the video is gone, so showing it does not withdraw
 * it. Interstitials go through a cache request for a screen and a loaded callback.
 */
#include "qklibrary/QKNatives/QKSupersonic.hpp"

#include <gtest/gtest.h>

#include "AdapterTestSupport.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;

class SupersonicTest : public AdapterTest {
protected:
    SupersonicTest() {
        network = load("supersonic");
        const auto params = Value(Table::make({{"appKey", "k1"}}));
        EXPECT_TRUE(network->init(params, callbacksOf("interstitial")));
        EXPECT_TRUE(network->init(params, callbacksOf("incentivizedInterstitial")));
        plugin->calls.clear();
    }

    test::ScopedNativeInfo nativeInfo{Value("ad-1")};
    test::ScopedFakeAdPlugin plugin{"plugin.supersonic"};
    NetworkModulePtr network;
};

TEST_F(SupersonicTest, AReadinessCheckThatFindsAVideoHandsItToAvailableFirst) {
    // The plug-in already has a video, yet the answer still waits for the event loop; only a
    // prepare that finds a held object answers inside the call.
    plugin->answers["hasIncentivizedInterstitialReady"] = Value(true);
    Answers first;
    network->prepareIncentivizedInterstitial(first.callback());
    EXPECT_TRUE(first.got.empty());
    run(1);
    EXPECT_EQ(heard, std::vector<std::string>{"incentivizedInterstitial available"});
    ASSERT_EQ(first.got.size(), 1u);
    EXPECT_EQ(first.got[0].second, objects[0]);

    Answers second;
    network->prepareIncentivizedInterstitial(second.callback());
    ASSERT_EQ(second.got.size(), 1u) << "a held object answers at once";
    EXPECT_EQ(second.got[0].second, objects[0]);
}

TEST_F(SupersonicTest, AfterAShowTheObjectStaysUntilThePluginReportsTheVideoGone) {
    // A positive report creates the object without any prepare and hands it to the available
    // callback.
    plugin->fire("registerIncentivizedInterstitialAvailabilityChangedCallback", {true});
    ASSERT_EQ(objects.size(), 1u);
    const TablePtr ad = objects[0];
    std::vector<bool> watched;
    network->showIncentivizedInterstitial(ad, [&](bool w) { watched.push_back(w); });
    EXPECT_EQ(plugin->requests(), std::vector<std::string>{"showIncentivizedInterstitial"});
    EXPECT_EQ(heard, std::vector<std::string>{"incentivizedInterstitial available"}) << "no invalidate at show";
    // The closing flag becomes the watched result. It says nothing about availability, so the
    // object remains held.
    plugin->fire("registerIncentivizedInterstitialClosedCallback", {false});
    EXPECT_EQ(watched, std::vector<bool>{false});

    Answers again;
    network->prepareIncentivizedInterstitial(again.callback());
    ASSERT_EQ(again.got.size(), 1u);
    EXPECT_EQ(again.got[0].second, ad) << "still held";

    plugin->fire("registerIncentivizedInterstitialAvailabilityChangedCallback", {false});
    EXPECT_EQ(heard.back(), "incentivizedInterstitial invalidate");
    EXPECT_EQ(objects.back(), ad);
    plugin->fire("registerIncentivizedInterstitialAvailabilityChangedCallback", {false});
    // The two entries are the object from available and the same object from invalidate; the
    // second negative report adds none.
    EXPECT_EQ(objects.size(), 2u) << "nothing held, nothing withdrawn";
}

TEST_F(SupersonicTest, InterstitialsAreCachedForTheScreen) {
    Answers answers;
    network->prepareInterstitial("menu", answers.callback());
    EXPECT_EQ(plugin->requests(), std::vector<std::string>{"cacheInterstitial menu"});
    // The report carries just the success flag; the screen was named in the cache request.
    plugin->fire("registerInterstitialLoadedCallback", {true});
    ASSERT_EQ(answers.got.size(), 1u);
    network->displayInterstitial(answers.got[0].second, "menu");
    plugin->fire("registerInterstitialClosedCallback");
    EXPECT_EQ(heard, std::vector<std::string>{"interstitial close"});
}

}  // namespace
}  // namespace qk
