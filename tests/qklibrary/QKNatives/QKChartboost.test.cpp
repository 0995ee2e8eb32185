/*
 * Drives the network module loaded as "chartboost" by calling its prepare, show and validate
 * methods and firing the callbacks it registered with a fake plug-in. Prepared interstitials are
 * kept per screen, while one pending callback serves the latest prepare, and the tests pin down
 * how these two interact. They also cover who receives the back key while an ad or page is up,
 * auto-cache after a rewarded video, and a listener that throws. Requests are compared as "method
 * screen" strings.
 */
#include "qklibrary/QKNatives/QKChartboost.hpp"

#include <gtest/gtest.h>

#include "AdapterTestSupport.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;

// Chartboost set up for all three of its types over a fake plug-in.
class ChartboostTest : public AdapterTest {
protected:
    // One module is initialised once per ad type with the same parameters. Clearing the calls
    // afterwards lets the tests compare the whole request list, since nothing from init remains in
    // it.
    ChartboostTest() {
        network = load("chartboost");
        const auto params = Value(Table::make({{"appId", "a1"}, {"appSignature", "s1"}}));
        for (const char* type : {"interstitial", "incentivizedInterstitial", "moreGames"})
            EXPECT_TRUE(network->init(params, callbacksOf(type)));
        plugin->calls.clear();
    }

    // The back key pressed and released.
    void pressBack() {
        // A press is two events. The tests expect one count per press, so a listener reacting to
        // both phases would show up as 2.
        for (const char* phase : {"down", "up"})
            QKBackKeyListeners::getSharedInstance()->backKeyListener(
                Value(Table::make({{"keyName", "back"}, {"phase", phase}})));
    }
    bool backKeyOnStack() const { return !QKBackKeyListeners::getSharedInstance()->stack().empty(); }

    test::ScopedFakeAdPlugin plugin{"QKNChartboost"};
    NetworkModulePtr network;
};

TEST_F(ChartboostTest, TwoScreensBeforeEitherLoadsAnswerTheLastRequestWithEachScreensObject) {
    Answers menu, game;
    network->prepareInterstitial("menu", menu.callback());
    network->prepareInterstitial("game", game.callback());
    // Replacing the callback does not cancel the first request: both screens are still asked for,
    // in call order.
    EXPECT_EQ(plugin->requests(), (std::vector<std::string>{"cacheInterstitial menu", "cacheInterstitial game"}));

    // The arguments are the success flag and the screen. The object goes into the slot of the
    // reported screen, not the slot of the latest request, so "menu" is filled and "game" stays
    // empty.
    plugin->fire("registerInterstitialLoadedCallback", {true, "menu"});
    EXPECT_TRUE(menu.got.empty()) << "the second request's callback replaced the first";
    ASSERT_EQ(game.got.size(), 1u);
    EXPECT_TRUE(game.got[0].first);
    EXPECT_EQ(game.got[0].second->get("screen"), Value("menu")) << "the caller ignores another screen's object";
    EXPECT_EQ(network->getPreparedInterstitial("menu"), game.got[0].second);
    EXPECT_FALSE(network->getPreparedInterstitial("game"));

    plugin->fire("registerInterstitialLoadedCallback", {true, "game"});
    ASSERT_EQ(game.got.size(), 2u) << "the pending callback stays registered after its answer";
    EXPECT_EQ(network->getPreparedInterstitial("game"), game.got[1].second);

    // A failed report leaves the slots and answers (false).
    plugin->fire("registerInterstitialLoadedCallback", {false, "menu"});
    // The same callback has now answered three times: true for "menu", true for "game", and false
    // without an object for the failure.
    ASSERT_EQ(game.got.size(), 3u);
    EXPECT_FALSE(game.got[2].first);
    EXPECT_FALSE(game.got[2].second);
    EXPECT_TRUE(network->getPreparedInterstitial("menu"));

    // A held screen answers at once without a request.
    Answers again;
    // Emptied so that the check for no requests covers just the prepare that follows.
    plugin->calls.clear();
    network->prepareInterstitial("menu", again.callback());
    ASSERT_EQ(again.got.size(), 1u);
    EXPECT_EQ(again.got[0].second, network->getPreparedInterstitial("menu"));
    EXPECT_TRUE(plugin->requests().empty());
}

TEST_F(ChartboostTest, TheBackKeyReachesThePluginWhileItsAdShowsAndTheAppAfter) {
    int appBackKeys = 0;
    // The app's listener is added before the ad is shown, so the presses below tell whether the
    // adapter's listener takes the key ahead of it.
    QKBackKeyListeners::Module::addBackKeyListener(Function::fromVoid([&](const Values&) { ++appBackKeys; }));
    Answers answers;
    network->prepareInterstitial("menu", answers.callback());
    plugin->fire("registerInterstitialLoadedCallback", {true, "menu"});
    network->displayInterstitial(answers.got[0].second, "menu");
    EXPECT_EQ(plugin->callsOf("showInterstitial"), std::vector<std::string>{"showInterstitial menu"});
    EXPECT_FALSE(network->getPreparedInterstitial("menu")) << "the slot is emptied by the display";

    pressBack();
    EXPECT_EQ(plugin->callsOf("backKeyPressed").size(), 1u);
    EXPECT_EQ(appBackKeys, 0);

    // The closed event takes the adapter's listener off the stack. The next press therefore leaves
    // the plug-in's count at 1 and raises the app's from 0 to 1.
    plugin->fire("registerInterstitialClosedCallback");
    EXPECT_EQ(heard, std::vector<std::string>{"interstitial close"});
    pressBack();
    EXPECT_EQ(plugin->callsOf("backKeyPressed").size(), 1u);
    EXPECT_EQ(appBackKeys, 1) << "after the close the app's own listener has the key";

    // A display of an object the adapter no longer holds does nothing.
    plugin->calls.clear();
    // The first display emptied the "menu" slot, so this object matches nothing held and the
    // plug-in is not called, not even for a repeated show.
    network->displayInterstitial(answers.got[0].second, "menu");
    EXPECT_TRUE(plugin->calls.empty());
}

TEST_F(ChartboostTest, ALateMoreGamesFailureCallsNoFail) {
    network->showMoreGames();
    EXPECT_EQ(plugin->requests(), std::vector<std::string>{"showMoreGames"});
    EXPECT_TRUE(backKeyOnStack());
    plugin->fire("registerMoreGamesClosedCallback");
    EXPECT_FALSE(backKeyOnStack());
    // The closed event has ended this showing, so the failure that follows adds no event to the
    // one already heard.
    plugin->fire("registerMoreGamesFailCallback");
    EXPECT_EQ(heard, std::vector<std::string>{"moreGames close"}) << "the page had already closed";

    // Here the failure arrives while the page is still up, so it is passed on, and it must also
    // release the back key as a close would.
    network->showMoreGames();
    plugin->fire("registerMoreGamesFailCallback");
    EXPECT_EQ(heard, (std::vector<std::string>{"moreGames close", "moreGames fail"}));
    EXPECT_FALSE(backKeyOnStack());

    network->enableMoreGamesCache();
    EXPECT_EQ(plugin->callsOf("enableMoreGamesCache").size(), 1u);
}

TEST_F(ChartboostTest, ARewardedVideoGoesToAvailableBeforeItsAnswerAndAutoCachesAfterClosing) {
    // Auto-cache sends its own cache request before any caller has prepared; the load fired below
    // then answers the prepare made in between.
    network->simulateAutoCache("incentivizedInterstitial");
    EXPECT_EQ(plugin->requests(), std::vector<std::string>{"cacheIncentivizedInterstitial"});
    Answers answers;
    network->prepareIncentivizedInterstitial(answers.callback());
    plugin->fire("registerIncentivizedInterstitialLoadedCallback", {true});
    EXPECT_EQ(heard, std::vector<std::string>{"incentivizedInterstitial available"});
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_EQ(answers.got[0].second, objects[0]);

    std::vector<bool> watched;
    // Cleared here so that the list compared at the end starts with the show and includes the
    // request made by the close.
    plugin->calls.clear();
    network->showIncentivizedInterstitial(answers.got[0].second, [&](bool w) { watched.push_back(w); });
    // Showing withdraws the video from its listeners at once, before the closed event arrives.
    EXPECT_EQ(heard.back(), "incentivizedInterstitial invalidate");
    EXPECT_EQ(objects.back(), objects.front()) << "the same object is withdrawn";
    EXPECT_TRUE(backKeyOnStack());
    // The flag passed with the closed event is what the show's callback receives as its watched
    // result.
    plugin->fire("registerIncentivizedInterstitialClosedCallback", {true});
    EXPECT_EQ(watched, std::vector<bool>{true});
    EXPECT_FALSE(backKeyOnStack());
    EXPECT_EQ(plugin->requests(),
              (std::vector<std::string>{"showIncentivizedInterstitial", "cacheIncentivizedInterstitial"}))
        << "auto-cache prepares again after the close";
}

TEST_F(ChartboostTest, ValidateCacheAsksThePluginForTheObjectsScreen) {
    Answers answers;
    network->prepareInterstitial("menu", answers.callback());
    plugin->fire("registerInterstitialLoadedCallback", {true, "menu"});
    plugin->answers["hasInterstitialReady"] = Value(true);
    EXPECT_TRUE(network->validateCache(answers.got[0].second));
    // A negative answer also empties the slot, which the last expectation checks: the caller
    // cannot get the expired object again.
    plugin->answers["hasInterstitialReady"] = Value(false);
    EXPECT_FALSE(network->validateCache(answers.got[0].second));
    EXPECT_EQ(plugin->callsOf("hasInterstitialReady").back(), "hasInterstitialReady menu");
    EXPECT_FALSE(network->getPreparedInterstitial("menu"));
}

TEST_F(ChartboostTest, AFailingListenerBecomesAnUnhandledErrorAndTheAdapterGoesOn) {
    // The throw happens inside the plug-in's event. It must end up in the error handler instead of
    // passing through fire().
    network->prepareInterstitial("menu", [](bool, const TablePtr&) { throw Error("listener failed"); });
    plugin->fire("registerInterstitialLoadedCallback", {true, "menu"});
    ASSERT_EQ(errors.messages.size(), 1u);
    EXPECT_NE(errors.messages[0].find("listener failed"), std::string::npos);
    EXPECT_TRUE(network->getPreparedInterstitial("menu")) << "the state was updated first";
}

}  // namespace
}  // namespace qk
