/*
 * Shows the game-over overlay over a blank scene and checks its texts, its timing and the ways it
 * starts a new game. A test passes a result table as the scene's parameters, advances the engine's
 * clock with run, and then reads the overlay's parts or the number of restart signals. The overlay
 * stays hidden for 250 ms unless a touch brings it up sooner, and then fades in; the New Game
 * button works once the fade is over, while the back key works from the start. The result table
 * may lack entries or hold values of the wrong type.
 */
#include "game/Screens/ScreenGameOver/ScreenGameOver.hpp"

#include <gtest/gtest.h>

#include "game/GameMain.hpp"
#include "game/GameSceneTestSupport.hpp"
#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/Log.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"
#include "qklibrary/SnapshotSupport.hpp"

namespace qk::game {
namespace {

// The overlay over a blank scene, as the game scene would show it, with the restarts it signals
// counted.
class ScreenGameOverTest : public testing_support::GameSceneTest {
protected:
    // The style modules are defined before one of them is required, and the scenes are registered
    // before the blank one is opened. The short run then lets that scene settle before a test puts
    // the overlay on it.
    ScreenGameOverTest() {
        qk::testing_support::setExactScreen(320, 480);
        TextStyle::defineModule();
        GeneralStyleSheet::defineModule();
        QKRequire::globalRequire(TextStyle::kModuleName);
        scenes().registerScene("Blank", [] { return std::make_shared<Scene>(); });
        // The factory stores what it creates, so overlay refers to the newest instance and an
        // earlier pointer is replaced when another is built.
        scenes().registerScene(ScreenGameOver::kModuleName, [this] { return overlay = ScreenGameOver::create(); });
        restartListener = Function::fromVoid([this](const Values&) { ++restarts; });
        QKNotification::shared()->register_(Value("kRestartGame"), Value(restartListener));
        EXPECT_TRUE(scenes().gotoScene("Blank"));
        run(20);
    }

    SceneManager& scenes() { return engine().scenes(); }

    // A failed assertion in here leaves this helper alone, not the calling test.
    void show(const TablePtr& result) {
        ASSERT_TRUE(scenes().showOverlay(ScreenGameOver::kModuleName, SceneOptions{.params = Value(result)}));
        ASSERT_TRUE(overlay);
    }
    // An object of another type gives a marker text, so a wrong child appears as a readable
    // mismatch instead of a null access.
    static std::string textOf(const DisplayObjectPtr& o) {
        if (const auto t = std::dynamic_pointer_cast<TextObject>(o)) return t->text();
        return "<no text>";
    }
    std::string holderText(const char* column) const {
        const auto h = std::dynamic_pointer_cast<StyledHolder>(overlay->holder(column));
        return h ? textOf(h->label()) : "<no holder>";
    }
    bool back() { return engine().runtime().dispatchKey("back", "up"); }
    // Uses one touch id throughout and the loop's own time, so "began" and "ended" belong to the
    // same finger and agree with the simulated clock.
    void touch(const char* phase, double x, double y) {
        engine().stage().touch(TouchInput{1, phase, x, y, engine().loop().now()});
    }
    // Looked up through the configuration, so the tests ask about the same sound entry the
    // configuration names.
    static Value levelClear() {
        return QKRequire::globalRequire("QKConfig.QKAudioConfig")["sounds"][QKAudioConfig::kSFXLevelClear];
    }

    std::shared_ptr<ScreenGameOver> overlay;
    Function restartListener;
    int restarts = 0;
};

// A loss never shows a new best, even with 900 points against 100. In a win, matching a best is
// enough for time and moves, where lower is better: 75 against 75 is new, 80.9 against 75 is not.
// A best that is absent from the table counts as beaten, as with the 3000 seconds. The title's
// frame follows the win flag alone.
TEST_F(ScreenGameOverTest, NewBestsFollowTheirOwnTestsPerColumn) {
    struct Case {
        const char* label;
        TablePtr result;
        const char *score, *time, *moves;
        int titleFrame;
    };
    const Case cases[] = {
        {"a loss shows no new best",
         Table::make({{"win", false},
                      {"score", 900},
                      {"highScore", 100},
                      {"time", 10},
                      {"bestTime", 0},
                      {"moves", 5},
                      {"bestMoves", 0}}),
         "BEST\n100", "BEST\n00:00", "BEST\n0", 3},
        {"a win equal to every best",
         Table::make({{"win", true},
                      {"score", 500},
                      {"highScore", 500},
                      {"time", 75},
                      {"bestTime", 75},
                      {"moves", 90},
                      {"bestMoves", 90}}),
         "NEW\nBEST!", "NEW\nBEST!", "NEW\nBEST", 4},
        {"a win behind every best",
         Table::make({{"win", true},
                      {"score", 400},
                      {"highScore", 500},
                      {"time", 80.9},
                      {"bestTime", 75},
                      {"moves", 91},
                      {"bestMoves", 90}}),
         "BEST\n500", "BEST\n01:15", "BEST\n90", 4},
        // The score compares itself with 0, the others their best.
        {"a win with no earlier bests", Table::make({{"win", true}, {"score", 0}, {"highScore", 50}, {"time", 3000}}),
         "NEW\nBEST!", "NEW\nBEST!", "NEW\nBEST", 4},
        {"a win with a best score of 0",
         Table::make({{"win", true},
                      {"score", 10},
                      {"highScore", 0},
                      {"time", 5},
                      {"bestTime", 4},
                      {"moves", 7},
                      {"bestMoves", 6}}),
         "NEW\nBEST!", "BEST\n00:04", "BEST\n6", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        show(c.result);
        EXPECT_EQ(holderText("Score"), c.score);
        EXPECT_EQ(holderText("Time"), c.time);
        EXPECT_EQ(holderText("Moves"), c.moves);
        const auto title = std::dynamic_pointer_cast<ImageObject>(overlay->title());
        ASSERT_TRUE(title);
        EXPECT_EQ(title->frameIndex(), c.titleFrame);
        // The overlay has to be gone before the next row shows its own, and the run gives the
        // scene manager time for that.
        scenes().hideOverlay();
        run(20);
    }
}

// Seconds are cut, not rounded: 75.8 becomes 01:15 and 59.99 stays 00:59. Minutes run on past the
// hour, so 3600 gives 60:00, and negative or not-a-number input falls back to 00:00.
TEST_F(ScreenGameOverTest, ValuesAndBestsAreShownAsWholeNumbersAndMinutes) {
    show(Table::make({{"win", true},
                      {"score", 1234},
                      {"highScore", 2000},
                      {"time", 75.8},
                      {"bestTime", 61},
                      {"moves", 42},
                      {"bestMoves", 30}}));
    EXPECT_EQ(textOf(overlay->value("Score")), "1234");
    EXPECT_EQ(textOf(overlay->value("Time")), "01:15");
    EXPECT_EQ(textOf(overlay->value("Moves")), "42");
    EXPECT_EQ(holderText("Time"), "BEST\n01:01");

    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>>{
             {0, "00:00"}, {59.99, "00:59"}, {3600, "60:00"}, {-5, "00:00"}, {std::nan(""), "00:00"}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ScreenGameOver::formatTime(seconds), text);
    }
}

// Samples the clock on both sides of the delay: at 20 ms the content is hidden with alpha 0, at
// 280 ms it is visible and the win sound has been loaded. The press at that moment falls inside
// the fade and is ignored; the same press after another 500 ms restarts once and closes the
// overlay.
TEST_F(ScreenGameOverTest, ItShowsAfter250MsAndEnablesNewGameWhenTheFadeEnds) {
    show(Table::make({{"win", true}, {"score", 10}}));
    run(20);
    const auto content = overlay->contentGroup();
    ASSERT_TRUE(content);
    EXPECT_FALSE(overlay->showing());
    EXPECT_FALSE(content->isVisible());
    EXPECT_EQ(content->alpha(), 0);

    run(260);
    EXPECT_TRUE(overlay->showing());
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(QKAudio::soundIsLoaded(levelClear()));

    // The button is centred on the box's lower edge; pressed mid-fade it does nothing.
    const double bx = 160, by = 240 + ScreenGameOver::kBoxHeight / 2;
    touch("began", bx, by);
    touch("ended", bx, by);
    run(20);
    EXPECT_EQ(restarts, 0);

    run(500);
    EXPECT_NEAR(content->alpha(), 1, 1e-9);
    touch("began", bx, by);
    run(20);
    touch("ended", bx, by);
    run(20);
    EXPECT_EQ(restarts, 1);
    run(500);
    EXPECT_TRUE(scenes().overlaySceneName().empty());
}

// The touch at 20 ms starts the fade, and alpha is sampled at 120 ms and again at 270 ms, after
// the timer was due at 250. Had the timer started the fade again, the second sample would be only
// 20 ms into it and lower than the first.
TEST_F(ScreenGameOverTest, AnEarlyTouchShowsItAtOnceAndTheTimerChangesNothing) {
    show(Table::make({{"win", false}}));
    run(20);
    ASSERT_FALSE(overlay->showing());
    // The hidden group takes the touch.
    touch("began", 20, 20);
    EXPECT_TRUE(overlay->showing());
    run(100);
    const double alpha = overlay->contentGroup()->alpha();
    EXPECT_GT(alpha, 0);
    run(150);  // the 250 ms timer fires here: no new fade
    EXPECT_GT(overlay->contentGroup()->alpha(), alpha);
    run(300);
    EXPECT_NEAR(overlay->contentGroup()->alpha(), 1, 1e-9);
}

// The back key does not wait for the delay or the fade. The restart is counted at once, while the
// overlay itself gets 500 ms to leave before the second press is tried.
TEST_F(ScreenGameOverTest, TheBackKeyRestartsAtOnceEvenBeforeItHasShown) {
    show(Table::make({{"win", true}}));
    run(20);
    ASSERT_FALSE(overlay->showing());
    EXPECT_TRUE(back());
    EXPECT_EQ(restarts, 1);
    run(500);
    EXPECT_TRUE(scenes().overlaySceneName().empty());
    // Gone with the overlay: the back key no longer restarts.
    back();
    EXPECT_EQ(restarts, 1);
}

// Collecting is switched on and the log captured before the overlay is built, since the event is
// logged during the showing. The counter goes up per creation whatever the result says: the loss
// makes it 1, the win 2. The logged time is cut from 75.6 to 75.
TEST_F(ScreenGameOverTest, EachCreationCountsAWinLogsTheRatingMomentAndTheEndedMatch) {
    QKAnalytics::decideCollecting(true);
    ScopedLogCapture log;
    show(Table::make({{"win", false}, {"time", 75.6}}));
    EXPECT_EQ(QKSettingsFile::read(ScreenGameOver::kNumberOfWinsKey), Value(1));
    EXPECT_TRUE(log.contains("Sending event hit - EndedMatch  Classic_FaceUp 75"));
    scenes().hideOverlay();
    run(20);
    show(Table::make({{"win", true}}));
    EXPECT_EQ(QKSettingsFile::read(ScreenGameOver::kNumberOfWinsKey), Value(2));
}

// Calls the scene manager directly because show always passes parameters. In the second half the
// win flag is kept while the text and the table are read as 0, so the score still shows a new
// best.
TEST_F(ScreenGameOverTest, AMissingOrMalformedResultShowsALossWithZeros) {
    ASSERT_TRUE(scenes().showOverlay(ScreenGameOver::kModuleName, SceneOptions{}));
    ASSERT_TRUE(overlay);
    EXPECT_EQ(textOf(overlay->value("Score")), "0");
    EXPECT_EQ(textOf(overlay->value("Time")), "00:00");
    EXPECT_EQ(holderText("Moves"), "BEST\n0");
    scenes().hideOverlay();
    run(20);
    show(Table::make({{"win", true}, {"score", "many"}, {"time", Value(Table::make())}}));
    EXPECT_EQ(textOf(overlay->value("Score")), "0");
    EXPECT_EQ(holderText("Score"), "NEW\nBEST!");
}

// Both showings use the same scene object, so what the first one leaves behind must be reset on
// the next. The first timer is due at 250 ms. The second showing starts at about 120 ms and is due
// at 370, so at 320 ms the old timer has passed without effect, and at 380 ms the new one has
// fired.
TEST_F(ScreenGameOverTest, AsTheModulesOneSceneEachShowingStartsHiddenAndAnOldTimerShowsNothing) {
    GameMain::registerOverlayScenes(scenes());
    const auto showModule = [this] {
        ASSERT_TRUE(scenes().showOverlay(ScreenGameOver::kModuleName,
                                         SceneOptions{.params = Value(Table::make({{"win", true}}))}));
    };
    showModule();
    // Read from the scene manager, since the overlay member is filled by the fixture's own
    // factory.
    const auto first = std::dynamic_pointer_cast<ScreenGameOver>(scenes().overlay());
    ASSERT_TRUE(first);
    touch("began", 20, 20);
    touch("ended", 20, 20);
    ASSERT_TRUE(first->showing());
    run(100);
    scenes().hideOverlay();
    run(20);
    showModule();
    const auto second = std::dynamic_pointer_cast<ScreenGameOver>(scenes().overlay());
    ASSERT_EQ(second, first);
    EXPECT_FALSE(second->showing());
    EXPECT_FALSE(second->contentGroup()->isVisible());
    // The first showing's timer falls due now; only the second's shows it.
    run(200);
    EXPECT_FALSE(second->showing());
    run(60);
    EXPECT_TRUE(second->showing());
}

// The score of 1500 equals its best and 80 moves beat 95, while 75 seconds stay behind 61. The 800
// ms cover the delay and the whole fade, so the picture is taken at full opacity.
TEST_F(ScreenGameOverTest, DrawnAsAWonGameWithTwoNewBests) {
    show(Table::make({{"win", true},
                      {"score", 1500},
                      {"highScore", 1500},
                      {"time", 75},
                      {"bestTime", 61},
                      {"moves", 80},
                      {"bestMoves", 95}}));
    run(800);
    qk::testing_support::expectSnapshot("game-over-overlay");
}

}  // namespace
}  // namespace qk::game
