#include "game/Screens/ScreenGame/ScreenGame.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/GameSceneTestSupport.hpp"
#include "game/Screens/ScreenGame/Game.hpp"
#include "game/Screens/ScreenGame/Hud.hpp"
#include "platform/Log.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/native/Native.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::game {
namespace {

// The scene on its own in the scene manager, beside a blank scene to leave it for; scenes are
// purged on every change, as the game entry has them.
class ScreenGameTest : public testing_support::GameSceneTest {
protected:
    ScreenGameTest() {
        scenes().setPurgeOnSceneChange(true);
        scenes().registerScene(ScreenGame::kModuleName, [this] { return scene = ScreenGame::create(); });
        scenes().registerScene("Blank", [] { return std::make_shared<Scene>(); });
    }

    SceneManager& scenes() { return engine().scenes(); }
    Alerts& alerts() { return engine().native().alerts(); }

    void enter() {
        ASSERT_TRUE(scenes().gotoScene(ScreenGame::kModuleName));
        run(20);
        ASSERT_EQ(scenes().currentSceneName(), ScreenGame::kModuleName);
    }
    void leave() {
        ASSERT_TRUE(scenes().gotoScene("Blank"));
        run(20);
    }

    static Value games() { return QKSettingsFile::read(ScreenGame::kNumberOfGamesKey); }
    static std::size_t listeners(const Value& signal) { return QKNotification::shared()->listenerCount(signal); }
    static bool homeBackKeyListenerIsOn() {
        const auto& stack = QKBackKeyListeners::getSharedInstance()->stack();
        return std::find(stack.begin(), stack.end(), QKBackKeyListeners::exitConfirmation()) != stack.end();
    }
    // A given-up game's result; the scene does not read it.
    static TablePtr result() { return Table::make({{"win", false}, {"score", 0}, {"time", 12.5}, {"moves", 3}}); }
    static Value stopGamePath() { return Value(Table::list({"kStopGame", "finish"})); }

    std::shared_ptr<ScreenGame> scene;
};

TEST_F(ScreenGameTest, EnteringBuildsAndStartsAGameUnderItsHud) {
    QKAnalytics::decideCollecting(true);
    ScopedLogCapture log;
    QKSettingsFile::write(ScreenGame::kFirstPlayKey, true);
    enter();

    EXPECT_EQ(QKAnalytics::currentScreenName(), Value("Game"));
    // The stored default mode is not a known mode: the game gets the default configuration.
    EXPECT_EQ(scene->game()->config()->get("gameMode"), Value("kGameModeClassic"));
    // Category, no action, the stored mode from its eleventh character on, no value.
    EXPECT_TRUE(log.contains("Sending event hit - StartedMatch  Classic_FaceUp "));
    EXPECT_EQ(games(), Value(1));
    EXPECT_EQ(QKSettingsFile::read(ScreenGame::kFirstPlayKey), Value(false));

    const GroupPtr& view = scene->view();
    ASSERT_EQ(view->numChildren(), 2);
    EXPECT_EQ(view->children()[0], scene->game()->group());
    EXPECT_EQ(view->children()[1], scene->hud()->group());

    EXPECT_TRUE(homeBackKeyListenerIsOn());
    for (const Value& signal : {stopGamePath(), Value("kShowRestartGamePopup"), Value("kRestartGame"),
                                Value("kChangedHighlightCardsEnabled")})
        EXPECT_EQ(listeners(signal), 1u) << signal.toString();
    // No banner before an ad has been hidden, closed or played; the scene's own interstitial waits
    // for the end of the game.
    EXPECT_EQ(countAdCalls("show banner bottom"), 0u);
    EXPECT_EQ(countAdCalls("init"), 0u);
}

TEST_F(ScreenGameTest, NewDuringAGameAsksFirstAndOnlyYesDealsAgain) {
    const struct {
        const char* label;
        bool yes;
        bool cancel;
    } cases[] = {{"NO keeps the game", false, false},
                 {"the back key keeps the game", false, true},
                 {"YES deals a new game", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        enter();
        const auto before = scene->game();
        const Value gamesBefore = games();
        QKNotification::shared()->notify("kShowRestartGamePopup");

        const AlertPtr alert = alerts().top();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Restart Game");
        EXPECT_EQ(alert->message(), "Do you want to restart the game?");
        EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"NO", "YES"}));
        EXPECT_EQ(scene->game(), before);  // nothing happens before the answer

        if (c.cancel) alerts().cancel(alert);
        else alerts().answer(alert, c.yes ? 2 : 1);
        run(20);
        EXPECT_EQ(scene->game() != before, c.yes);
        EXPECT_EQ(games(), Value(gamesBefore.asNumber() + (c.yes ? 1 : 0)));
        // The new game hangs where the old one did, and the table stays registered once.
        EXPECT_EQ(scene->view()->numChildren(), 2);
        EXPECT_EQ(scene->view()->children()[0], scene->game()->group());
        EXPECT_EQ(listeners("kRestartGame"), 1u);
        EXPECT_TRUE(homeBackKeyListenerIsOn());
        leave();
    }
}

TEST_F(ScreenGameTest, EveryEndOfAGameAsksForAnInterstitialWithoutABanner) {
    enter();
    adCalls.clear();  // what the game asked for when it was made
    QKNotification::shared()->notify(stopGamePath(), {Value(result())});
    EXPECT_EQ(adCalls, (std::vector<std::string>{"show interstitial"}));
    // The game is over but the scene keeps it on the table.
    EXPECT_EQ(scene->view()->numChildren(), 2);
}

TEST_F(ScreenGameTest, NewAfterTheEndRestartsAtOnce) {
    enter();
    QKNotification::shared()->notify(stopGamePath(), {Value(result())});
    if (!scene->hud()->hasCongratulations()) GTEST_SKIP() << "this HUD has no end-of-game form yet";
    const auto before = scene->game();
    QKNotification::shared()->notify("kShowRestartGamePopup");
    EXPECT_FALSE(alerts().top());
    EXPECT_NE(scene->game(), before);
    EXPECT_FALSE(scene->hud()->hasCongratulations());
    EXPECT_EQ(games(), Value(2));
    EXPECT_EQ(listeners("kRestartGame"), 1u);
}

TEST_F(ScreenGameTest, SuspendAndExitPauseTheGameWhileTheSceneIsShown) {
    int pauses = 0;
    const Function counter = Function::fromVoid([&pauses](const Values&) { ++pauses; });
    QKNotification::shared()->register_("kPauseGame", counter);
    enter();
    const struct {
        const char* event;
        int pauses;
    } cases[] = {{"applicationSuspend", 1}, {"applicationResume", 0}, {"applicationExit", 1}};
    for (const auto& c : cases) {
        pauses = 0;
        engine().runtime().dispatchSystemEvent(c.event);
        EXPECT_EQ(pauses, c.pauses) << c.event;
    }
    leave();
    pauses = 0;
    engine().runtime().dispatchSystemEvent("applicationSuspend");
    EXPECT_EQ(pauses, 0);
    QKNotification::shared()->deregister("kPauseGame", counter);
}

TEST_F(ScreenGameTest, LeavingTakesEverythingOffAndAPurgeForgetsTheGame) {
    enter();
    const std::weak_ptr<Game> game = scene->game();
    scenes().setPurgeOnSceneChange(false);
    leave();
    EXPECT_EQ(scene->view()->numChildren(), 0);
    EXPECT_FALSE(homeBackKeyListenerIsOn());
    EXPECT_EQ(listeners("kRestartGame"), 0u);
    EXPECT_EQ(listeners(stopGamePath()), 0u);
    // Signals for a scene that is not shown change nothing.
    QKNotification::shared()->notify("kRestartGame");
    QKNotification::shared()->notify("kShowRestartGamePopup");
    EXPECT_FALSE(alerts().top());
    EXPECT_EQ(scene->game(), game.lock());
    EXPECT_EQ(games(), Value(1));

    scenes().purgeScene(ScreenGame::kModuleName);
    EXPECT_FALSE(scene->game());
    EXPECT_FALSE(scene->hud());
    EXPECT_TRUE(game.expired());

    // Coming back builds the scene afresh: a new first game of the session.
    enter();
    EXPECT_TRUE(scene->game());
    EXPECT_EQ(games(), Value(1));
}

}  // namespace
}  // namespace qk::game
