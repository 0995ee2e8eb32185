/*
 * Tests the network module loaded as "vungle", where one token stands for the plug-in's video and
 * serves both interstitials and rewarded videos. Prepares, readiness questions and plug-in reports
 * can produce the token, while shows, reports and cache validation withdraw it. The tests follow
 * which ad type is told of each change, since a show of one type affects the other. A derived
 * fixture repeats the setup with a plug-in lacking two optional callbacks.
 */
#include "qklibrary/QKNatives/QKVungle.hpp"

#include <gtest/gtest.h>

#include "AdapterTestSupport.hpp"
#include "qklibrary/QKNotification.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;

class VungleTest : public AdapterTest {
protected:
    // The absent callback names go to the fake in the initialiser list because it must lack them
    // before the module is loaded and initialised.
    explicit VungleTest(std::set<std::string> absent = {}) : plugin("QKNVungle", std::move(absent)) {
        network = load("vungle");
        const auto params = Value(Table::make({{"appId", "a1"}}));
        EXPECT_TRUE(network->init(params, callbacksOf("interstitial")));
        EXPECT_TRUE(network->init(params, callbacksOf("incentivizedInterstitial")));
        plugin->calls.clear();
    }
    // Rewarded prepares are driven by this interstitial answer too, as both types share the one
    // video.
    void videoReady(bool ready) { plugin->answers["hasInterstitialReady"] = Value(ready); }

    test::ScopedFakeAdPlugin plugin;
    NetworkModulePtr network;
};

TEST_F(VungleTest, OneTokenServesBothTypesAndEachShowWithdrawsItFromTheRewardedStore) {
    videoReady(true);
    Answers interstitial;
    network->prepareInterstitial("menu", interstitial.callback());
    EXPECT_TRUE(interstitial.got.empty()) << "the answer follows after 0 ms";
    run(1);
    ASSERT_EQ(interstitial.got.size(), 1u);
    const TablePtr token = interstitial.got[0].second;
    ASSERT_TRUE(token);
    EXPECT_EQ(heard, std::vector<std::string>{"incentivizedInterstitial available"})
        << "preparing an interstitial also hands the token to the rewarded store";
    EXPECT_EQ(objects[0], token);

    Answers rewarded;
    network->prepareIncentivizedInterstitial(rewarded.callback());
    run(1);
    ASSERT_EQ(rewarded.got.size(), 1u);
    EXPECT_EQ(rewarded.got[0].second, token) << "one token for both types";
    // The token was prepared for "menu" but is returned for "game" as well: it is not tied to a
    // screen.
    EXPECT_EQ(network->getPreparedInterstitial("game"), token);

    // Shown as an interstitial: only the rewarded store lets go of it.
    heard.clear();
    // The interstitial type gets no invalidate for its own show, so the rewarded one is the single
    // event heard.
    network->displayInterstitial(token, "menu");
    EXPECT_EQ(plugin->callsOf("showInterstitial"), std::vector<std::string>{"showInterstitial menu"});
    EXPECT_EQ(heard, std::vector<std::string>{"incentivizedInterstitial invalidate"});

    // Shown as a rewarded video: both types let go of it, the screen is taken over.
    int blocked = 0;
    const Function onBlock = Function::fromVoid([&](const Values&) { ++blocked; });
    auto subscription = QKNotification::shared()->subscribe(std::string(kQKWillBlockUI), onBlock);
    Answers next;
    // The plug-in still answers ready, so a new prepare obtains a token again after the display.
    network->prepareIncentivizedInterstitial(next.callback());
    run(1);
    heard.clear();
    std::vector<bool> watched;
    network->showIncentivizedInterstitial(next.got[0].second, [&](bool w) { watched.push_back(w); });
    // The interstitial type is told first, then the rewarded one; the comparison fixes that order.
    EXPECT_EQ(heard, (std::vector<std::string>{"interstitial invalidate", "incentivizedInterstitial invalidate"}));
    EXPECT_EQ(blocked, 1);
    plugin->fire("registerIncentivizedInterstitialClosedCallback", {true});
    EXPECT_EQ(watched, std::vector<bool>{true});
}

TEST_F(VungleTest, StaleObjectsAreAnsweredSoTheAdTypesDoNotWait) {
    videoReady(false);
    // A new table is not the held token, so it stands for an ad that has expired.
    network->displayInterstitial(Table::make(), "menu");
    EXPECT_EQ(heard, std::vector<std::string>{"interstitial close"}) << "close at once";
    EXPECT_TRUE(plugin->requests().empty());

    std::vector<bool> watched;
    network->showIncentivizedInterstitial(Table::make(), [&](bool w) { watched.push_back(w); });
    // The two runs bracket the 10 ms delay: nothing at 9 ms, and the answer by 11 ms.
    run(9);
    EXPECT_TRUE(watched.empty());
    run(2);
    EXPECT_EQ(watched, std::vector<bool>{false}) << "not watched after 10 ms";
    EXPECT_TRUE(plugin->callsOf("showIncentivizedInterstitial").empty());
}

TEST_F(VungleTest, ATokenGoneBeforeThePrepareAnswersIsNoOffer) {
    videoReady(true);
    Answers rewarded;
    network->prepareIncentivizedInterstitial(rewarded.callback());
    // Between the request and its answer the plug-in loses the video.
    plugin->fire("registerIncentivizedInterstitialAvailabilityChangedCallback", {false});
    // Events caused by the withdrawal itself are dropped, so anything heard later could come only
    // from the delayed answer.
    heard.clear();
    run(1);
    ASSERT_EQ(rewarded.got.size(), 1u);
    EXPECT_FALSE(rewarded.got[0].first);
    EXPECT_FALSE(rewarded.got[0].second);
    EXPECT_TRUE(heard.empty()) << "the invalidated token never reaches available";
}

TEST_F(VungleTest, ThePluginsReportsMakeAndWithdrawTheToken) {
    videoReady(false);
    // The report alone is enough to make a token, even though the readiness question would still
    // be answered with false.
    plugin->fire("registerIncentivizedInterstitialAvailabilityChangedCallback", {true});
    ASSERT_EQ(heard, std::vector<std::string>{"incentivizedInterstitial available"});
    const TablePtr token = objects[0];
    plugin->fire("registerIncentivizedInterstitialAvailabilityChangedCallback", {true});
    EXPECT_EQ(objects[1], token) << "the held token is passed again, no new one";

    heard.clear();
    plugin->fire("registerInterstitialInvalidatedCallback");
    EXPECT_EQ(heard, (std::vector<std::string>{"interstitial invalidate", "incentivizedInterstitial invalidate"}));
    EXPECT_FALSE(network->getPreparedInterstitial("menu"));

    // validateCache drops a token the plug-in no longer has, without callbacks.
    videoReady(true);
    // The report above withdrew the token, so this call obtains one by itself once the plug-in
    // answers ready.
    EXPECT_TRUE(network->getPreparedInterstitial("menu"));
    videoReady(false);
    heard.clear();
    // The first call finds a held token without a video behind it, drops it and returns false. The
    // second finds nothing held and returns true, although the same table is passed.
    EXPECT_FALSE(network->validateCache(objects[0]));
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(network->validateCache(objects[0])) << "nothing held: true";
}

// The plug-in offers neither the interstitial invalidated nor the rewarded availability callback,
// so init has to succeed without them.
class VungleWithoutOptionalCallbacksTest : public VungleTest {
protected:
    VungleWithoutOptionalCallbacksTest()
        : VungleTest({"registerInterstitialInvalidatedCallback",
                      "registerIncentivizedInterstitialAvailabilityChangedCallback"}) {}
};

TEST_F(VungleWithoutOptionalCallbacksTest, ReadinessIsAskedAtEachPrepare) {
    EXPECT_FALSE(plugin->hasRegistered("registerInterstitialInvalidatedCallback"));
    videoReady(true);
    Answers answers;
    // With no report to rely on, the true result comes from the readiness answer set just before.
    network->prepareInterstitial("menu", answers.callback());
    run(1);
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_TRUE(answers.got[0].first);
}

}  // namespace
}  // namespace qk
