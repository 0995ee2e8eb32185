/*
 * Drives the game's entry module by name, as the start-up does, against the fixture's fake ad
 * plug-in. Loading the module binds the shared globals, createInstance turns the idle timer off,
 * and start initialises the ads and brings up the game scene. The fake keeps the listener that
 * start hands to init, so a test can send ad events back into the entry and read the resulting
 * requests from adCalls. Tests that send such events must therefore call start first.
 */
#include "game/GameMain.hpp"

#include <gtest/gtest.h>

#include "game/Constants.hpp"
#include "game/GameSceneTestSupport.hpp"
#include "game/QKConfig/BuildAccounts.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "platform/scene/SceneManager.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game {
namespace {

class GameMainTest : public testing_support::GameSceneTest {
protected:
    Value gameMain() { return QKRequire::globalRequire(GameMain::kModuleName); }
    // Calls a method with the entry itself put in front of the arguments, as the receiver:
    // call("start") runs the entry's start function with the one argument entry.
    Values call(const char* method, Values args = {}) {
        const Value entry = gameMain();
        args.insert(args.begin(), entry);
        return fieldOf(entry, method).asFunction()(args);
    }
    // Plays an event of the ad plug-in into the listener recorded by its init, so it needs an
    // earlier call("start"); until then adListener is nil.
    void phase(const char* name, bool isError = false) {
        adListener.asFunction()({Value(Table::make({{"name", "appodeal"}, {"phase", name}, {"isError", isError}}))});
    }
};

TEST_F(GameMainTest, LoadingBindsTheSharedServicesTheSoundsAndThePaths) {
    // Must come before the first gameMain(), whose require runs the module and binds the globals.
    EXPECT_TRUE(QKGlobals::get("QKSettings").isNil());
    ASSERT_TRUE(gameMain().isTable());

    // Each global is the module of its name; a module this build lacks leaves its global unset.
    const struct {
        const char* global;
        const char* module;
    } cases[] = {
        {"QKAnalytics", "qklibrary.QKAnalytics"},
        {"QKSettings", "qklibrary.QKSettingsFile"},
        {"QKStyle", "qklibrary.QKStyle"},
        {"QKCache", "qklibrary.QKCache"},
        {"QKStateMachine", "qklibrary.QKStateMachine"},
        {"QKBackKeyListeners", "qklibrary.QKBackKeyListeners"},
        {"QKAudio", "qklibrary.QKAudio"},
        {"QKRating", "qklibrary.QKRating"},
        {"QKNotification", "qklibrary.QKNotification"},
        {"QKTransitionImproved", "qklibrary.QKTransitionImproved"},
        {"QKAudioConfig", "QKConfig.QKAudioConfig"},
        {"textStyle", "Screens.TextStyle"},
        {"generalStyle", "Screens.GeneralStyleSheet"},
        {"Ribbon", "Screens.ScreenGame.Ribbon"},
    };
    // This comparison can also hold with nil on both sides, so the loop below asks for a real
    // value in eleven of the fourteen; textStyle, generalStyle and Ribbon are left out of it.
    for (const auto& c : cases) EXPECT_EQ(QKGlobals::get(c.global), QKRequire::globalRequire(c.module)) << c.global;
    for (const char* present :
         {"QKSettings", "QKAnalytics", "QKStyle", "QKAudio", "QKAudioConfig", "QKCache", "QKRating", "QKStateMachine",
          "QKBackKeyListeners", "QKNotification", "QKTransitionImproved"})
        EXPECT_FALSE(QKGlobals::get(present).isNil()) << present;
    EXPECT_TRUE(QKGlobals::get("QKAudioConfig")["sounds"].isTable());
    EXPECT_EQ(QKGlobals::get("gameScreenQuillFile"), Value(Constants::kGameScreenQuillFile));
}

TEST_F(GameMainTest, CreatingTheInstanceKeepsTheScreenOnAndSuspendResumeDoNothing) {
    // Shows that the timer starts out on, so that the false after createInstance is the work of
    // that call.
    ASSERT_TRUE(engine().native().idleTimer());
    call("createInstance", {Value(Table::make({{"displayGroup", Value()}}))});
    EXPECT_FALSE(engine().native().idleTimer());
    call("applicationSuspend", {Value(Table::make({{"type", "applicationSuspend"}}))});
    call("applicationResume", {Value(Table::make({{"type", "applicationResume"}}))});
    // The fake records each init and show, so an empty list means that neither creating the
    // instance nor suspend and resume touched the ads.
    EXPECT_TRUE(adCalls.empty());
}

TEST_F(GameMainTest, StartInitialisesTheAdsAndGoesToTheGameSceneAtOnce) {
    call("start");
    // The scene's first game asks for its interstitial as soon as it is made.
    EXPECT_EQ(adCalls, (std::vector<std::string>{"init", "show interstitial"}));
    EXPECT_TRUE(adListener.isFunction());
    EXPECT_EQ(adInitParams["appKey"], Value(BuildAccounts::kAppodealAppKey));
    EXPECT_TRUE(engine().scenes().purgeOnSceneChange());
    // Without an effect the scene is on screen within the call.
    EXPECT_EQ(engine().scenes().currentSceneName(), Constants::kGameScreenQuillFile);
    // The cast gives null for a scene of another class, so this checks the scene's type where the
    // line above checks only its name.
    EXPECT_TRUE(std::dynamic_pointer_cast<ScreenGame>(engine().scenes().currentScene()));
    EXPECT_FALSE(engine().scenes().isChanging());
}

TEST_F(GameMainTest, StartMakesTheOverlayScenesKnownByTheirModuleNames) {
    call("start");
    SceneManager& scenes = engine().scenes();
    for (const std::string& name : GameMain::overlayScenes()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(scenes.showOverlay(name, SceneOptions{.isModal = true}));
        EXPECT_EQ(scenes.overlaySceneName(), name);
        // The scene is the module's value.
        EXPECT_EQ(Value(scenes.overlay()), QKRequire::globalRequire(name));
        scenes.hideOverlay();
        // The loop runs between hiding one overlay and showing the next; 20 ms is longer than one
        // frame at 60 a second (about 16.7 ms).
        run(20);
    }
    EXPECT_EQ(scenes.currentSceneName(), Constants::kGameScreenQuillFile);
}

TEST_F(GameMainTest, ABannerIsAskedForOnlyAfterAnAdWasHiddenClosedOrPlayed) {
    call("start");
    // Drops the "init" and "show interstitial" that start has recorded.
    adCalls.clear();
    const struct {
        const char* phase;
        bool isError;
        bool banner;
        // Null means that the log is not checked for that row, not that it must be empty.
        const char* logged;
    } cases[] = {
        {"init", false, false, "GameMain: the ad plug-in is initialised"},
        {"init", true, false, "GameMain: the ad plug-in failed to initialise"},
        {"loaded", false, false, nullptr},
        {"shown", false, false, nullptr},
        {"hidden", false, true, nullptr},
        {"closed", false, true, nullptr},
        {"playbackEnded", false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        ScopedLogCapture log;
        // Clearing here and making the log capture anew in each round keep a row from passing on
        // what an earlier one left. For "closed" the fake joins "show ", the kind "banner" and the
        // yAlign "bottom" into "show banner bottom"; for "loaded" the list must stay empty.
        adCalls.clear();
        phase(c.phase, c.isError);
        EXPECT_EQ(adCalls, c.banner ? std::vector<std::string>{"show banner bottom"} : std::vector<std::string>{});
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST_F(GameMainTest, WithoutTheAdPluginTheGameStillStarts) {
    // Replaces the fake bound by the fixture with nil, and has to be done before start.
    QKGlobals::set(GameMain::kAdPluginGlobal, Value());
    ScopedLogCapture log;
    call("start");
    EXPECT_EQ(engine().scenes().currentSceneName(), Constants::kGameScreenQuillFile);
    // Only lines of the level Error fail the test; a warning about the absent plug-in would be
    // accepted.
    for (const auto& line : log.lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace qk::game
