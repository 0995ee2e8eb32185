/*
 * Puts the MediaBrix adapter through its network interface while a fake plug-in records the calls
 * it receives and the test fires the events a real one would send. A typical case runs set-up,
 * set-up report, prepare, loaded, show, displayed and closed, then compares the plug-in calls, the
 * answers to the prepare callbacks, and the ad callbacks noted in `heard` with their ads in
 * `objects`. The adapter carries state between these steps, namely the screen being loaded and the
 * records of loaded ads, so the order of the events matters. Placements are named per platform,
 * and the rewarded type uses the Rescue one.
 */
#include "qklibrary/QKAds/Modules/QKMediaBrix.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../../QKNatives/AdapterTestSupport.hpp"
#include "platform/Log.hpp"

namespace qk {
namespace {

using testing_support::AdapterTest;

// The MediaBrix adapter over a fake "plugin.mediaBrix" whose events the test fires through the one
// listener, on an iOS phone unless a case says otherwise.
class MediaBrixTest : public AdapterTest {
protected:
    // Registers the adapter under the library prefix before a test body calls `load`.
    MediaBrixTest() { QKMediaBrix::defineModule("qklibrary."); }

    static Value params(const TablePtr& screens) { return Value(Table::make({{"appId", "m1"}, {"screens", screens}})); }
    // One screen, "menu", tied to one placement. The default suits the fixture's iOS phone; an
    // Android case has to pass its own name, because a request for another platform's placement is
    // refused as misconfigured.
    static TablePtr menuScreens(const char* placement = "IOS_Rally") {
        return Table::make({{"menu", Table::make({{"placement", placement}})}});
    }

    // Loads the adapter, sets it up for both types and lets the plug-in report its set-up.
    NetworkModulePtr ready(const TablePtr& screens = menuScreens()) {
        // Both types are set up before the report is fired, and both calls already answer true.
        // The report must come before this returns: until it arrives, a prepare request fails at
        // once and other events are ignored.
        auto network = load("mediabrix");
        EXPECT_TRUE(network->init(params(screens), callbacksOf("interstitial")));
        EXPECT_TRUE(network->init(params(screens), callbacksOf("incentivizedInterstitial")));
        event("init");
        return network;
    }

    // Builds the event table and hands it to the adapter's listener. Without a placement the key
    // is left out altogether, as in the set-up report. The tests check results right after the
    // call, so the adapter has to react inside `fire`, not on a later loop step.
    void event(const char* phase, std::optional<const char*> placement = std::nullopt) {
        auto e = Table::make({{"phase", phase}});
        if (placement) e->set("placementId", *placement);
        plugin->fire("listener", {Value(e)});
    }

    ScopedLogCapture quiet;  // the adapter's trace lines
    // `answers` sets what a call such as isLoaded returns, `calls` and `args` keep what the
    // adapter sent, and `fire` delivers an event to it.
    test::ScopedFakeAdPlugin plugin{"plugin.mediaBrix"};
};

// One adapter instance goes through the whole table, so the order of the cases counts: the refused
// ones come first, then two accepted ones, and the set-up report is held back until the loop is
// over.
TEST_F(MediaBrixTest, SetUpNeedsADeviceRunningIOSOrAndroidWithAppIdAndScreens) {
    const auto network = load("mediabrix");
    struct Case {
        const char* label;
        const char* platform;  // "ios", "android" or another
        bool simulator;
        Value params;
        bool ready;
    };
    for (const Case& c : {
             Case{"in the simulator", "ios", true, params(menuScreens()), false},
             Case{"on another platform", "winphone", false, params(menuScreens()), false},
             Case{"without appId", "ios", false, Value(Table::make({{"screens", menuScreens()}})), false},
             Case{"without screens", "android", false, Value(Table::make({{"appId", "m1"}})), false},
             Case{"not a table", "android", false, Value("m1"), false},
             Case{"on an Android device", "android", false, params(menuScreens("Android_Rally")), true},
             Case{"again on an iOS device, before the plug-in reported", "ios", false, params(menuScreens()), true},
         }) {
        SCOPED_TRACE(c.label);
        // Fresh flags for each case, so nothing carries over from the one before; for "winphone"
        // both the iOS and the Android flag end up false.
        QKGlobals::PlatformFlags flags;
        flags.ios = std::string(c.platform) == "ios";
        flags.android = std::string(c.platform) == "android";
        flags.winphone = std::string(c.platform) == "winphone";
        flags.simulator = c.simulator;
        QKGlobals::setPlatform(flags);
        // Makes the count below belong to this case. Without it the last case would find two init
        // calls, the Android one and its own.
        plugin->calls.clear();
        EXPECT_EQ(network->init(c.params, callbacksOf("interstitial")), c.ready);
        EXPECT_EQ(plugin->callsOf("init").size(), c.ready ? 1u : 0u)
            << "the plug-in is set up each time until it reports";
    }
    // The latest recorded call is the second accepted set-up; the table at index 1 of its
    // arguments carries the appId taken from the params.
    EXPECT_EQ(plugin->args.back()[1]["appId"], Value("m1"));
    event("init");
    plugin->calls.clear();
    // Once the report is in, a further ad type can join with empty params, which were refused
    // before it, and the plug-in is not called again.
    EXPECT_TRUE(network->init(Value(), callbacksOf("incentivizedInterstitial"))) << "ready from the report on";
    EXPECT_TRUE(plugin->calls.empty());
}

// Registers the adapter but no fake plug-in, so looking for "plugin.mediaBrix" finds nothing.
class MediaBrixWithoutPluginTest : public AdapterTest {
protected:
    MediaBrixWithoutPluginTest() { QKMediaBrix::defineModule("qklibrary."); }
    ScopedLogCapture quiet;
};

TEST_F(MediaBrixWithoutPluginTest, ItLoadsSilentlyAndIsNeverReady) {
    // Opened before the load, since a complaint about the plug-in would be logged there.
    ScopedLogCapture log;
    const auto network = load("mediabrix");
    ASSERT_TRUE(network);
    EXPECT_FALSE(log.contains("missing"));
    EXPECT_FALSE(network->isAvailable());
    const auto screens = Table::make({{"menu", Table::make({{"placement", "IOS_Rally"}})}});
    EXPECT_FALSE(
        network->init(Value(Table::make({{"appId", "m1"}, {"screens", screens}})), callbacksOf("interstitial")));
    // A request is still answered, with false and before the call returns, so the caller is not
    // left waiting for a network that cannot work.
    Answers answers;
    network->prepareInterstitial("menu", answers.callback());
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_FALSE(answers.got[0].first);
}

// Follows one ad through its whole life. The table handed to the prepare callback is the one the
// adapter returns again later and the one it takes for display.
TEST_F(MediaBrixTest, AnInterstitialIsLoadedShownAndClosedOnItsPlacement) {
    const auto network = ready();
    EXPECT_TRUE(network->isAvailable());
    Answers answers;
    network->prepareInterstitial("menu", answers.callback());
    // The plug-in is asked by placement, not by screen: "menu" has become IOS_Rally. No answer may
    // come yet, because the outcome is known only with the loaded event.
    EXPECT_EQ(plugin->callsOf("load"), std::vector<std::string>{"load IOS_Rally"});
    EXPECT_TRUE(answers.got.empty());
    event("loaded", "IOS_Rally");
    ASSERT_EQ(answers.got.size(), 1u);
    ASSERT_TRUE(answers.got[0].first);
    const TablePtr ad = answers.got[0].second;
    EXPECT_EQ(ad->get("screen"), Value("menu"));
    EXPECT_EQ(ad->get("placement"), Value("IOS_Rally"));

    // From here on the adapter asks the plug-in whether the placement still has an ad; a false
    // answer would make it drop the record instead of returning or showing the ad.
    plugin->answers["isLoaded"] = Value(true);
    EXPECT_EQ(network->getPreparedInterstitial("menu"), ad);
    EXPECT_TRUE(network->validateCache(ad));
    network->displayInterstitial(ad, "menu");
    EXPECT_EQ(plugin->callsOf("show"), std::vector<std::string>{"show IOS_Rally"});
    event("displayed", "IOS_Rally");
    event("closed", "IOS_Rally");
    EXPECT_EQ(heard, std::vector<std::string>{"interstitial close"});
    EXPECT_FALSE(network->getPreparedInterstitial("menu")) << "the shown ad's record is gone";
}

// The adapter holds a record of a loaded ad while the plug-in says there is none. Display,
// validation and lookup must each drop the record, but they differ in what they log and report.
// Every case loads a new ad, since the act before it has used up the old record.
TEST_F(MediaBrixTest, APlacementWithoutALoadedAdIsInvalidated) {
    const auto network = ready();
    enum class Act { display, validate, prepared };
    struct Case {
        const char* label;
        Act act;
        const char* warning;
        bool reported;  // the ad reaches `invalidate`; a failed validation tells the caller by its answer
    };
    for (const Case& c : {
             Case{"display", Act::display,
                  "WARNING : QKAds : QKMediaBrix : displayInterstitial : placement IOS_Rally has no loaded ads!", true},
             Case{"validate", Act::validate, "", false},
             Case{"prepared", Act::prepared, "", true},
         }) {
        SCOPED_TRACE(c.label);
        Answers answers;
        network->prepareInterstitial("menu", answers.callback());
        event("loaded", "IOS_Rally");
        ASSERT_EQ(answers.got.size(), 1u);
        const TablePtr ad = answers.got[0].second;
        // Forgets what the preparation noted, so the comparisons below see just what the act
        // caused.
        heard.clear();
        objects.clear();
        // Switched after the loaded event, so that the record exists and the plug-in alone denies
        // the ad.
        plugin->answers["isLoaded"] = Value(false);
        ScopedLogCapture log;
        switch (c.act) {
            case Act::display: network->displayInterstitial(ad, "menu"); break;
            case Act::validate: EXPECT_FALSE(network->validateCache(ad)); break;
            case Act::prepared: EXPECT_FALSE(network->getPreparedInterstitial("menu")); break;
        }
        if (*c.warning) {
            EXPECT_TRUE(log.contains(c.warning));
        }
        EXPECT_EQ(heard, c.reported ? std::vector<std::string>{"interstitial invalidate"} : std::vector<std::string>{});
        EXPECT_EQ(objects, c.reported ? std::vector<TablePtr>{ad} : std::vector<TablePtr>{});
        EXPECT_TRUE(plugin->callsOf("show").empty());
        // With the plug-in saying yes again, a kept record would be returned here. Getting nothing
        // therefore proves that the record was removed, not merely turned down by isLoaded.
        plugin->answers["isLoaded"] = Value(true);
        EXPECT_FALSE(network->getPreparedInterstitial("menu")) << "the record is gone";
    }
}

// Two rewarded ads are prepared on the same placement and the first is shown. The pass with a
// reward runs first, so the second pass also proves that a reward does not carry over into the
// next video.
TEST_F(MediaBrixTest, ARewardedVideoIsWatchedOnlyWhenTheRewardCameBeforeItClosed) {
    const auto network = ready();
    plugin->answers["isLoaded"] = Value(true);
    for (const bool rewarded : {true, false}) {
        SCOPED_TRACE(rewarded ? "reward then closed" : "closed alone");
        heard.clear();
        objects.clear();
        Answers first, second;
        // Each request gets its loaded event before the next one is made, so the two answers can
        // be told apart.
        network->prepareIncentivizedInterstitial(first.callback());
        event("loaded", "IOS_Rescue");
        network->prepareIncentivizedInterstitial(second.callback());
        event("loaded", "IOS_Rescue");
        ASSERT_EQ(first.got.size(), 1u);
        ASSERT_EQ(second.got.size(), 1u);
        // The request names no screen and the set-up lists only "menu"; the adapter supplies
        // "Rescue" itself.
        EXPECT_EQ(first.got[0].second->get("screen"), Value("Rescue"));
        EXPECT_NE(first.got[0].second, second.got[0].second) << "the second load answers the second request";
        EXPECT_EQ(heard, (std::vector<std::string>{"incentivizedInterstitial available",
                                                   "incentivizedInterstitial available"}))
            << "each ad reaches the store before its answer";

        std::vector<bool> watched;
        heard.clear();
        objects.clear();
        network->showIncentivizedInterstitial(first.got[0].second, [&](bool w) { watched.push_back(w); });
        EXPECT_EQ(heard, std::vector<std::string>{"incentivizedInterstitial invalidate"}) << "at once, on the show";
        EXPECT_EQ(plugin->callsOf("show").back(), "show IOS_Rescue");
        event("displayed", "IOS_Rescue");
        // The reward event on its own calls nothing back. It is remembered until the close, which
        // passes it on: reward then closed gives true, closed alone gives false.
        if (rewarded) event("reward", "IOS_Rescue");
        EXPECT_TRUE(watched.empty());
        event("closed", "IOS_Rescue");
        EXPECT_EQ(watched, std::vector<bool>{rewarded});
        EXPECT_EQ(heard, (std::vector<std::string>{"incentivizedInterstitial invalidate",
                                                   "incentivizedInterstitial invalidate"}))
            << "the close withdraws the placement's other ad; no close callback for the rewarded type";
        // The order shows the two moments: the shown ad is withdrawn by the show, the other one by
        // the close.
        EXPECT_EQ(objects, (std::vector<TablePtr>{first.got[0].second, second.got[0].second}));
    }
}

// `ready` expects set-up to succeed even with a foreign placement, so the mistake comes to light
// at the request. Unlike a network that is not initialized, a misconfigured screen gets a warning
// and no answer at all.
TEST_F(MediaBrixTest, AScreenOfAnotherPlatformsPlacementIsNeverAnswered) {
    test::setPlatformFlags(true);
    const auto network = ready(Table::make({{"menu", Table::make({{"placement", "IOS_Rally"}})}}));
    struct Case {
        const char* screen;
        const char* warning;
    };
    for (const Case& c : {
             Case{"menu",
                  "WARNING : QKAds : QKMediaBrix : prepareInterstitial : screen menu is misconfigured.\nPlacement is "
                  "IOS_Rally, expected one of (Android_Rally, Android_Rescue)."},
             Case{"pause", "WARNING : QKAds : QKMediaBrix : prepareInterstitial : screen pause is not configured."},
         }) {
        SCOPED_TRACE(c.screen);
        ScopedLogCapture log;
        Answers answers;
        network->prepareInterstitial(c.screen, answers.callback());
        // Lets enough time pass for a delayed answer or a timeout to show up before the absence of
        // an answer is checked.
        run(20000);
        EXPECT_TRUE(log.contains(c.warning));
        EXPECT_TRUE(answers.got.empty()) << "never answered";
    }
    EXPECT_TRUE(plugin->callsOf("load").empty());
}

// Both screens share one placement, so an event's placement cannot tell which request it belongs
// to. The adapter remembers a single current screen and matches an event against that screen and
// its placement together.
TEST_F(MediaBrixTest, LoadEventsAreMatchedToTheOneScreenBeingLoaded) {
    const auto network = ready(Table::make(
        {{"menu", Table::make({{"placement", "IOS_Rally"}})}, {"pause", Table::make({{"placement", "IOS_Rally"}})}}));
    ScopedLogCapture log;
    event("loaded", "IOS_Rally");
    EXPECT_TRUE(
        log.contains("WARNING : QKAds : QKMediaBrix : moveLoadScreenFromLocalStorage : currentLoadScreen is missing!"))
        << "a load nobody asked for is ignored";

    Answers menu, pause;
    // The second request replaces the first while it is still loading, and the failure below
    // therefore answers "pause" while "menu" gets nothing.
    network->prepareInterstitial("menu", menu.callback());
    network->prepareInterstitial("pause", pause.callback());
    EXPECT_TRUE(
        log.contains("WARNING : QKAds : QKMediaBrix : moveLoadScreenToLocalStorage : overwriting currentLoadScreen "
                     "menu with pause!"));
    event("failed", "IOS_Rally");
    EXPECT_TRUE(menu.got.empty()) << "the event goes to the newer screen";
    ASSERT_EQ(pause.got.size(), 1u);
    EXPECT_FALSE(pause.got[0].first);

    // The failure ended the previous load, so a new request is needed for the next event to be
    // compared with. The count stays at 1 because the failure's answer is still in the list.
    network->prepareInterstitial("pause", pause.callback());
    log.clear();
    event("loaded", "Android_Rally");
    EXPECT_TRUE(
        log.contains("WARNING : QKMediaBrix : listener type Android_Rally phase loaded : could not find a "
                     "loadInfo with placement Android_Rally and screen pause!"));
    EXPECT_EQ(pause.got.size(), 1u) << "an event for another placement answers nothing";
}

// The set-up is accepted but its report is left out on purpose, which keeps the adapter in the
// state between the two.
TEST_F(MediaBrixTest, BeforeThePluginReportsItsSetUpRequestsFailAndEventsAreIgnored) {
    const auto network = load("mediabrix");
    ASSERT_TRUE(network->init(params(menuScreens()), callbacksOf("interstitial")));
    ScopedLogCapture log;
    Answers answers;
    network->prepareInterstitial("menu", answers.callback());
    ASSERT_EQ(answers.got.size(), 1u);
    EXPECT_FALSE(answers.got[0].first);
    EXPECT_TRUE(log.contains("WARNING : QKAds : QKMediaBrix : prepareInterstitial : mediaBrix is not initialized."));
    // The ad table is made by hand, because no ad can be loaded in this state.
    EXPECT_FALSE(network->validateCache(Table::make({{"placement", "IOS_Rally"}})));
    event("closed", "IOS_Rally");
    EXPECT_TRUE(heard.empty()) << "only the set-up report counts before it";
    EXPECT_TRUE(plugin->callsOf("load").empty());
}

// Auto-caching starts the first load itself. The second comes with the displayed event and not
// with the close, so the next video is already loading while the first one plays.
TEST_F(MediaBrixTest, AnAutoCachedRewardedTypePreparesTheNextVideoWhenOneIsDisplayed) {
    const auto network = ready();
    network->simulateAutoCache("incentivizedInterstitial");
    EXPECT_EQ(plugin->callsOf("load"), std::vector<std::string>{"load IOS_Rescue"});
    event("loaded", "IOS_Rescue");
    event("displayed", "IOS_Rescue");
    EXPECT_EQ(plugin->callsOf("load").size(), 2u);
}

}  // namespace
}  // namespace qk
