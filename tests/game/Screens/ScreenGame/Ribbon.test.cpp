/*
 * Exercises the ribbon menu at the top left of the game: its geometry open and closed, its sounds,
 * its hold on the back key and what its entries set off. The fixture hangs a ribbon over a blank
 * scene and records three notifications by name; tests then tap screen positions and read back
 * state, signals and sound counts. The open state flips at once while the slide takes 300 ms, so
 * tests run the loop before they measure or tap again, except where the movement itself matters.
 * Two tests swap in the ribbon that a HUD inserts, one of them inside the real game scene.
 */
#include "game/Screens/ScreenGame/Ribbon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/GameMain.hpp"
#include "game/GameSceneTestSupport.hpp"
#include "game/Screens/ScreenGame/Hud.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "game/Screens/ScreenTutorial/ScreenTutorial.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/Log.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/Native.hpp"
#include "platform/scene/SceneManager.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAds/AdConstants.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"
#include "qklibrary/SnapshotSupport.hpp"

namespace qk::game {
namespace {

constexpr const char* kSettingsScene = "Screens.ScreenSettings.ScreenSettings";
constexpr const char* kRibbonSound = "snd_hud_dropdown_menu_tab.mp3";
constexpr const char* kClickSound = "snd_buttons_generic.mp3";

// On a 320 x 480 screen (screenTop 0) the ribbon's entries stand on x 52; their centres when open:
// New 29, Options 80, Tutorial 131, More games 182, the tab 267. Closed, everything is 235 higher:
// only the tab (at 32) and the ribbon's lower end show.
constexpr double kX = 52;
// The entries stand 51 apart and are 44 high, which leaves 7 between neighbours, so a tap on one
// centre cannot hit the next entry.
constexpr double kNewY = 29, kOptionsY = 80, kTutorialY = 131, kMoreGamesY = 182, kTabOpenY = 267;
constexpr double kTabClosedY = 32;

// A ribbon on the stage over a blank scene, as the game would have it inside its HUD; the settings
// overlay is a stand-in scene registered under its module name, the tutorial the real one.
class RibbonTest : public testing_support::GameSceneTest {
protected:
    RibbonTest() {
        qk::testing_support::setExactScreen(320, 480);
        QKRequire::globalRequire(TextStyle::kModuleName);
        QKRequire::globalRequire(GameMain::kModuleName);
        scenes().registerScene("Blank", [] { return std::make_shared<Scene>(); });
        GameMain::registerOverlayScenes(scenes());
        scenes().registerScene(kSettingsScene, [] { return std::make_shared<Scene>(); });
        EXPECT_TRUE(scenes().gotoScene("Blank"));
        run(20);
        ribbon = Ribbon::new_();
        engine().stage().insert(ribbon);
        const auto hub = QKNotification::shared();
        for (const char* name :
             {"kShowRestartGamePopup", Ribbon::kCloseSignal, AdConstants::kMoreGamesOpenedNotification}) {
            // The name pointer is captured by value, because the loop variable is gone by the time
            // a signal arrives.
            recorders_.push_back(Function::fromVoid([this, name](const Values&) { signals.push_back(name); }));
            hub->register_(Value(name), Value(recorders_.back()));
        }
    }

    SceneManager& scenes() { return engine().scenes(); }
    void touch(const char* phase, double x, double y) {
        engine().stage().touch(TouchInput{1, phase, x, y, engine().loop().now()});
    }
    // Moves the clock on by 40 ms, 20 of them after the release. Checks made during a slide or a
    // fade have to allow for that.
    void tap(double x, double y) {
        touch("began", x, y);
        run(20);
        touch("ended", x, y);
        run(20);
    }
    bool back() { return engine().runtime().dispatchKey("back", "up"); }
    // Aims by isOpen(), which changes before the ribbon has moved, so it finds the tab only once
    // the previous slide has ended.
    void tapTab() { tap(kX, ribbon->isOpen() ? kTabOpenY : kTabClosedY); }
    // Opens it by its tab and waits for the slide to end.
    void open() {
        // Needs a ribbon that is closed and at rest, since it taps the tab's closed position. A
        // failed assertion here leaves only this helper; the calling test goes on.
        tap(kX, kTabClosedY);
        run(300);
        ASSERT_TRUE(ribbon->isOpen());
    }
    // How often a sound file has started since the last call.
    std::size_t plays(const std::string& file) {
        const auto& history = engine().audio().history();
        const auto total = static_cast<std::size_t>(std::count_if(
            history.begin(), history.end(), [&file](const AudioPlayRecord& r) { return r.name.ends_with(file); }));
        // Each file has its own baseline, and a name not asked for before starts at 0. The first
        // call therefore returns all plays so far, which is why tests call this once and drop the
        // result before the action they measure.
        const std::size_t since = total - counted_[file];
        counted_[file] = total;
        return since;
    }
    static bool ribbonListenerIsOnTop(const Ribbon& r) {
        const auto& stack = QKBackKeyListeners::getSharedInstance()->stack();
        // The empty check must come first, because front() needs an element.
        return !stack.empty() && stack.front() == r.notifyClosedRibbonClosure();
    }
    static Point centre(const DisplayObjectPtr& o) {
        const Bounds b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }

    std::shared_ptr<Ribbon> ribbon;
    // Names in order of arrival. They pile up until a test clears them.
    std::vector<std::string> signals;

private:
    std::vector<Function> recorders_;
    std::map<std::string, std::size_t> counted_;
};

TEST_F(RibbonTest, ItHangsFromTheTopLeftClosedAndDropsWhenOpen) {
    struct Case {
        const char* what;
        std::function<DisplayObjectPtr()> object;
        double openY;
        double width, height;
    };
    const Case cases[] = {
        {"ribbon", [this] { return ribbon->ribbonImage(); }, 107, 84, 400},
        {"New", [this] { return ribbon->newButton(); }, kNewY, 64, 44},
        {"Options", [this] { return ribbon->optionsButton(); }, kOptionsY, 64, 44},
        {"Tutorial", [this] { return ribbon->tutorialButton(); }, kTutorialY, 64, 44},
        {"More games", [this] { return ribbon->moreGamesButton(); }, kMoreGamesY, 64, 44},
        {"tab", [this] { return DisplayObjectPtr(ribbon->openCloseButton()); }, kTabOpenY, 48, 40},
    };
    EXPECT_EQ(ribbon->y(), Ribbon::kClosedY);
    EXPECT_EQ(ribbon->buttons()->y(), Ribbon::kButtonsShift);
    // The tab's state is the inverse of isOpen(): true while the ribbon is closed.
    EXPECT_EQ(ribbon->openCloseButton()->currentState(), Value(true));
    // Closed comes first, with everything 235 higher: the tab at 267 - 235 = 32, New at 29 - 235 =
    // -206 and off the screen. The ribbon's own centre is at 107 - 235 = -128, so at 400 high its
    // lower end reaches 72. The second pass uses a shift of 0.
    for (const double shift : {Ribbon::kClosedY - Ribbon::kOpenY, 0.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (shift ? " closed" : " open"));
            const DisplayObjectPtr o = c.object();
            ASSERT_TRUE(o);
            const Point p = centre(o);
            EXPECT_NEAR(p.x, kX, 0.5);
            EXPECT_NEAR(p.y, c.openY + shift, 0.5);
            EXPECT_NEAR(o->contentBounds().width(), c.width, 0.5);
            EXPECT_NEAR(o->contentBounds().height(), c.height, 0.5);
        }
        if (shift) open();
    }
    EXPECT_EQ(ribbon->y(), Ribbon::kOpenY);
}

TEST_F(RibbonTest, TheTabOpensAndClosesItWithTheRibbonSoundEachTime) {
    int below = 0;
    const Function lower = Function::fromVoid([&below](const Values&) { ++below; });
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(lower);
    plays(kRibbonSound);
    const struct {
        const char* press;
        bool open;
        double y;
    } presses[] = {
        {"first", true, Ribbon::kOpenY}, {"second", false, Ribbon::kClosedY}, {"third", true, Ribbon::kOpenY}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.press);
        tapTab();
        // The state changes at once; the slide takes 300 ms.
        EXPECT_EQ(ribbon->isOpen(), p.open);
        EXPECT_EQ(ribbon->openCloseButton()->currentState(), Value(!p.open));
        // Only 20 ms have passed since the release, so the ribbon cannot have arrived yet.
        EXPECT_NE(ribbon->y(), p.y);
        run(300);
        EXPECT_EQ(ribbon->y(), p.y);
        EXPECT_EQ(plays(kRibbonSound), 1u);
        EXPECT_EQ(ribbonListenerIsOnTop(*ribbon), p.open);
    }
    EXPECT_EQ(below, 0);
    // The tab closes the ribbon without sending the close signal; the back key is what sends it.
    EXPECT_EQ(std::count(signals.begin(), signals.end(), Ribbon::kCloseSignal), 0);
}

TEST_F(RibbonTest, TheBackKeyClosesItAsItsTabWouldAndThenPassesBy) {
    int below = 0;
    const Function lower = Function::fromVoid([&below](const Values&) { ++below; });
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(lower);
    open();
    plays(kRibbonSound);
    EXPECT_TRUE(back());
    // The key's listener sends the close signal and the ribbon closes on hearing it, all before
    // the dispatch returns. Only the slide is still to come.
    EXPECT_EQ(signals, (std::vector<std::string>{Ribbon::kCloseSignal}));
    EXPECT_FALSE(ribbon->isOpen());
    EXPECT_EQ(plays(kRibbonSound), 1u);
    EXPECT_FALSE(ribbonListenerIsOnTop(*ribbon));
    EXPECT_EQ(below, 0);
    run(300);
    EXPECT_EQ(ribbon->y(), Ribbon::kClosedY);

    // Closed, the signal changes nothing and the back key reaches the listener beneath.
    QKNotification::shared()->notify(Value(Table::list({Ribbon::kCloseSignal})));
    EXPECT_FALSE(ribbon->isOpen());
    // No sound and still closed: the signal only ever closes, it does not toggle the ribbon open
    // again.
    EXPECT_EQ(plays(kRibbonSound), 0u);
    back();
    EXPECT_EQ(below, 1);

    // Opened again, it takes the back key again; a ribbon that has gone leaves the stack.
    tapTab();
    EXPECT_TRUE(ribbonListenerIsOnTop(*ribbon));
    // Removed while open, when its listener is on top of the stack. The count below then goes from
    // 1 to 2, so no leftover listener swallows the key.
    ribbon->removeSelf();
    ribbon.reset();
    back();
    EXPECT_EQ(below, 2);
}

TEST_F(RibbonTest, EachEntryClicksAndDoesItsOwnThing) {
    struct Case {
        const char* what;
        double y;
        std::vector<std::string> signals;
        const char* overlay;
    };
    const Case cases[] = {
        {"New", kNewY, {"kShowRestartGamePopup"}, ""},
        {"Options", kOptionsY, {}, kSettingsScene},
        {"Tutorial", kTutorialY, {}, ScreenTutorial::kModuleName},
        {"More games", kMoreGamesY, {AdConstants::kMoreGamesOpenedNotification}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        signals.clear();
        plays(kClickSound);
        // Opening has just played the ribbon sound, so the baseline must be reset here for the
        // check of 0 to hold.
        plays(kRibbonSound);
        tap(kX, c.y);
        EXPECT_EQ(signals, c.signals);
        EXPECT_EQ(plays(kClickSound), 1u);
        EXPECT_EQ(plays(kRibbonSound), 0u);
        EXPECT_EQ(scenes().overlaySceneName(), c.overlay);
        // An empty overlay name starts with the terminating zero, so this skips the entries that
        // open no scene.
        if (*c.overlay) {
            // Modal, fading over 400 ms.
            EXPECT_TRUE(scenes().isChanging());
            // Counted from the release, 20 + 360 = 380 ms is still within the fade, and another 60
            // makes 440, past its end.
            run(360);
            EXPECT_TRUE(scenes().isChanging());
            run(60);
            EXPECT_FALSE(scenes().isChanging());
            // The overlay has to go before the tab is tapped, or it would stand between the touch
            // and the ribbon.
            scenes().hideOverlay();
            run(20);
        }
        // The entries leave the ribbon as it is.
        EXPECT_TRUE(ribbon->isOpen());
        tapTab();
        // Lets the slide finish, since the next case's open() expects the tab back at 32.
        run(300);
    }
}

TEST_F(RibbonTest, MoreGamesDoesNothingWhileTheRibbonIsClosed) {
    open();
    // No wait follows: the state is already closed, but the slide has had only 20 of its 300 ms,
    // so the entry is still near its open position for the tap below.
    tapTab();
    ASSERT_FALSE(ribbon->isOpen());
    plays(kClickSound);
    signals.clear();
    // Pressed while the ribbon starts to slide up, still under the finger.
    tap(kX, kMoreGamesY);
    // Called directly as well, so the closed state is tested even if the moving button escaped the
    // tap.
    ribbon->moreGamesButtonEvent();
    EXPECT_TRUE(signals.empty());
    EXPECT_EQ(plays(kClickSound), 0u);
}

TEST_F(RibbonTest, OptionsWithoutASceneToShowIsAWarningAndChangesNothing) {
    scenes().registerScene(kSettingsScene, [] { return ScenePtr(); });
    open();
    // Starts after open(), so only messages from the tap are captured.
    ScopedLogCapture log;
    tap(kX, kOptionsY);
    EXPECT_TRUE(scenes().overlaySceneName().empty());
    EXPECT_TRUE(log.contains("Ribbon: could not show Screens.ScreenSettings.ScreenSettings"));
    EXPECT_TRUE(ribbon->isOpen());
}

TEST_F(RibbonTest, NewInTheRibbonAsksTheGameScenesRestartQuestion) {
    scenes().registerScene(ScreenGame::kModuleName, [] { return ScreenGame::create(); });
    ASSERT_TRUE(scenes().gotoScene(ScreenGame::kModuleName));
    run(20);
    const auto scene = std::dynamic_pointer_cast<ScreenGame>(scenes().currentScene());
    ASSERT_TRUE(scene && scene->hud());
    // The fixture's ribbon hangs at the same place and has to go, or it could take the taps meant
    // for the HUD's. The helpers work through the member, so the new ribbon is stored there.
    ribbon->removeSelf();
    ribbon = std::dynamic_pointer_cast<Ribbon>(scene->hud()->insertRibbon());
    ASSERT_TRUE(ribbon);
    open();
    tap(kX, kNewY);
    // The tap on New sends kShowRestartGamePopup, and the game scene answers it with a native
    // alert, so finding the alert proves the chain from ribbon to scene.
    const AlertPtr alert = engine().native().alerts().top();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Restart Game");
}

TEST_F(RibbonTest, DrawnOpenOverTheHud) {
    const auto hud = Hud::create(nullptr);
    engine().stage().insert(hud->group());
    // Takes the fixture's ribbon away first, so the picture shows only the one the HUD inserted.
    ribbon->removeSelf();
    ribbon = std::dynamic_pointer_cast<Ribbon>(hud->insertRibbon());
    ASSERT_TRUE(ribbon);
    open();
    qk::testing_support::expectSnapshot("game-ribbon-open");
}

}  // namespace
}  // namespace qk::game
