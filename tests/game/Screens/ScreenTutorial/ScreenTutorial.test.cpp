/*
 * Runs the tutorial overlay on a headless engine and drives it with synthetic touches and the back
 * key. The fixture puts a blank scene underneath, and show() opens the overlay and waits out its
 * fade before handing it to the test. The tests then follow three things together: the page
 * counter, the screen's state number and the saved setting that marks the tutorial as seen. That
 * setting turns true only when the last page is passed, not when the screen is closed early.
 */
#include "game/Screens/ScreenTutorial/ScreenTutorial.hpp"

#include <gtest/gtest.h>

#include "game/GameMain.hpp"
#include "game/GameSceneTestSupport.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"
#include "qklibrary/SnapshotSupport.hpp"

namespace qk::game {
namespace {

// The tutorial as the ribbon would open it: a modal overlay over a blank scene, "fade" in 400 ms.
class ScreenTutorialTest : public testing_support::GameSceneTest {
protected:
    ScreenTutorialTest() {
        qk::testing_support::setExactScreen(320, 480);
        TextStyle::defineModule();
        GeneralStyleSheet::defineModule();
        QKRequire::globalRequire(TextStyle::kModuleName);
        scenes().registerScene("Blank", [] { return std::make_shared<Scene>(); });
        GameMain::registerOverlayScenes(scenes());
        EXPECT_TRUE(scenes().gotoScene("Blank"));
        run(20);
    }

    SceneManager& scenes() { return engine().scenes(); }
    std::shared_ptr<ScreenTutorial> show(const Value& params = {}) {
        EXPECT_TRUE(
            scenes().showOverlay(ScreenTutorial::kModuleName,
                                 SceneOptions{.effect = "fade", .time = 400, .params = params, .isModal = true}));
        // Outlasts the 400 ms fade by 20 ms, so that the touches that follow meet a fully opened
        // overlay.
        run(420);
        // Null when the current overlay is of another type or there is none, hence the ASSERT_TRUE
        // after each call.
        return std::dynamic_pointer_cast<ScreenTutorial>(scenes().overlay());
    }
    // Each phase gets 20 ms of loop time before the next one, under the same touch id, so "began"
    // and "ended" belong to one finger.
    void touch(const char* phase, double x = 160, double y = 240) {
        engine().stage().touch(TouchInput{1, phase, x, y, engine().loop().now()});
        run(20);
    }
    void tap() {
        touch("began");
        touch("ended");
    }
    static std::string counter(const ScreenTutorial& t) {
        const auto text = std::dynamic_pointer_cast<TextObject>(t.label());
        return text ? text->text() : "<none>";
    }
    static Value didShow() { return QKSettingsFile::read(ScreenTutorial::kDidShowTutorialKey); }
};

TEST_F(ScreenTutorialTest, TouchesStepThroughThePagesAndTheLastOneClosesIt) {
    const auto tutorial = show();
    ASSERT_TRUE(tutorial);
    EXPECT_EQ(QKGlobals::get("kInputNext"), Value("next"));
    EXPECT_EQ(QKGlobals::get("kInputPrevious"), Value("previous"));
    ASSERT_EQ(tutorial->pageCount(), 3);
    DisplayObjectPtr previous;
    // Each pass checks one page and then taps, so the third tap falls on "3/3" and ends the
    // tutorial. Holding the old page in previous allows checking that it was taken out of its
    // parent.
    for (const char* expected : {"1/3", "2/3", "3/3"}) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(counter(*tutorial), expected);
        ASSERT_TRUE(tutorial->currentTutorial());
        EXPECT_NE(tutorial->currentTutorial(), previous);
        EXPECT_EQ(tutorial->currentTutorial()->parent(), tutorial->view().get());
        EXPECT_NEAR(tutorial->currentTutorial()->x(), 160, 1e-9);
        EXPECT_NEAR(tutorial->currentTutorial()->y(), 240, 1e-9);
        if (previous) EXPECT_EQ(previous->parent(), nullptr);
        EXPECT_TRUE(didShow().isNil() || didShow() == Value(false));
        previous = tutorial->currentTutorial();
        tap();
    }
    // The end has come but the overlay is still fading: the page is gone, the counter keeps its
    // last text and the swallower is up.
    EXPECT_EQ(didShow(), Value(true));
    EXPECT_FALSE(tutorial->currentTutorial());
    EXPECT_EQ(counter(*tutorial), "3/3");
    EXPECT_TRUE(tutorial->touchSwallower());
    // Touches during the closing fade do nothing.
    tap();
    // Pages one to three are states 1 to 3 and the third tap makes it 4; a further tap that got
    // through would change it.
    EXPECT_EQ(tutorial->state(), 4);
    run(500);
    EXPECT_TRUE(scenes().overlaySceneName().empty());
}

TEST_F(ScreenTutorialTest, ADragAdvancesOnePageOnly) {
    const auto tutorial = show();
    ASSERT_TRUE(tutorial);
    touch("began", 100, 200);
    // Nine "moved" events, x from 110 to 190, within a single touch: a page turn for each would
    // run past "2/3".
    for (double x = 110; x < 200; x += 10) touch("moved", x, 200);
    touch("ended", 200, 200);
    EXPECT_EQ(counter(*tutorial), "2/3");
    EXPECT_EQ(tutorial->state(), 2);
}

TEST_F(ScreenTutorialTest, TheBackKeyOnPageTwoClosesWithoutRecordingTheTutorial) {
    const auto tutorial = show();
    ASSERT_TRUE(tutorial);
    tap();
    ASSERT_EQ(counter(*tutorial), "2/3");
    EXPECT_TRUE(engine().runtime().dispatchKey("back", "up"));
    EXPECT_TRUE(tutorial->touchSwallower());
    tap();
    // The tap came after the back key had raised the swallower, so the state is still that of page
    // two.
    EXPECT_EQ(tutorial->state(), 2);
    run(520);
    EXPECT_TRUE(scenes().overlaySceneName().empty());
    EXPECT_TRUE(didShow().isNil() || didShow() == Value(false));
}

TEST_F(ScreenTutorialTest, WithACallbackTheEndCallsItOnceAndStaysOpen) {
    int calls = 0;
    const Function callback = Function::fromVoid([&calls](const Values&) { ++calls; });
    const auto tutorial = show(Value(Table::make({{"callback", callback}})));
    ASSERT_TRUE(tutorial);
    // Three taps pass the three pages. With a callback the end calls it instead of closing, so no
    // swallower is raised, and later taps must not call it again.
    for (int i = 0; i < 3; ++i) tap();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(didShow(), Value(true));
    EXPECT_EQ(scenes().overlaySceneName(), ScreenTutorial::kModuleName);
    EXPECT_FALSE(tutorial->currentTutorial());
    EXPECT_FALSE(tutorial->touchSwallower());
    tap();
    tap();
    EXPECT_EQ(calls, 1);
    run(600);
    EXPECT_EQ(scenes().overlaySceneName(), ScreenTutorial::kModuleName);
}

TEST_F(ScreenTutorialTest, ShownAgainItStartsFromTheFirstPageAndEnableUIClearsTheSwallower) {
    auto tutorial = show();
    ASSERT_TRUE(tutorial);
    tap();
    tutorial->disableUI();
    const auto swallower = tutorial->touchSwallower();
    tutorial->disableUI();
    // Disabling twice keeps the one swallower, so a single enableUI() is enough to clear it.
    EXPECT_EQ(tutorial->touchSwallower(), swallower);
    tutorial->enableUI();
    EXPECT_FALSE(tutorial->touchSwallower());
    EXPECT_EQ(swallower->parent(), nullptr);
    scenes().hideOverlay();
    run(20);
    // The first showing was left on page two, so "1/3" and state 1 prove that no progress is
    // carried over.
    tutorial = show();
    ASSERT_TRUE(tutorial);
    EXPECT_EQ(counter(*tutorial), "1/3");
    EXPECT_EQ(tutorial->state(), 1);
}

TEST_F(ScreenTutorialTest, DrawnOnItsSecondPage) {
    ASSERT_TRUE(show());
    tap();
    qk::testing_support::expectSnapshot("game-tutorial-page-2");
}

}  // namespace
}  // namespace qk::game
