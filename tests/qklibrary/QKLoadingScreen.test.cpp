/*
 * Steps an engine's clock and checks when the scene changes, when the loading screen appears and
 * goes, and where its progress bar stands. The fixture registers two empty scenes, so a change
 * shows in the name of the current scene. The platform set by onDevice decides between a change at
 * once and one that waits for the bar, so each test sets it before its first call. Options given
 * as a table override the load time and the bar's place.
 */
#include "qklibrary/QKLoadingScreen.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "SnapshotSupport.hpp"
#include "platform/scene/SceneManager.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKModules.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class LoadingScreenTest : public EngineTest {
protected:
    LoadingScreenTest() {
        testing_support::setExactScreen();
        QKModules::defineModules("qklibrary.");
        for (const char* name : {"First", "Second"}) {
            engine.scenes().registerScene(name, [] { return std::make_shared<Scene>(); });
        }
    }
    // Starts from default flags on each call, so nothing set for an earlier case carries over.
    void onDevice(bool device) {
        QKGlobals::PlatformFlags flags;
        flags.name = device ? "android" : "linux";
        flags.android = device;
        QKGlobals::setPlatform(flags);
    }
    std::string current() { return engine.scenes().currentSceneName(); }
};

TEST_F(LoadingScreenTest, TheDesktopChangesAtOnceADeviceAfterTheBar) {
    struct Case {
        const char* label;
        bool device;
        Value options;
        double changesAfter;  // ms; 0 at once
    };
    const Case cases[] = {
        {"desktop", false, Value(), 0},
        {"device, defaults", true, Value(), 5000},
        {"device, loadTime 1200", true, Value(Table::make({{"loadTime", 1200}})), 1200},
    };
    const char* scene = "First";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        onDevice(c.device);
        // Asks for the scene that was not requested last, so the name can match only after a real
        // change.
        scene = std::string(scene) == "First" ? "Second" : "First";
        QKLoadingScreen::gotoSceneWithLoading(scene, c.options);
        run(20);
        if (c.changesAfter == 0) {
            EXPECT_FALSE(QKLoadingScreen::screen());
            EXPECT_EQ(current(), scene);
            run(600);
            continue;
        }
        ASSERT_TRUE(QKLoadingScreen::screen());
        EXPECT_NE(current(), scene);
        // With loadTime 1200 this reaches 20 + 1100 = 1120 ms, still before the change; the 200 ms
        // below reach 1320 ms, past it.
        run(c.changesAfter - 100);
        EXPECT_NE(current(), scene) << "not before the bar has filled";
        run(200);
        EXPECT_FALSE(QKLoadingScreen::screen()) << "gone with the change";
        run(600);
        EXPECT_EQ(current(), scene);
    }
}

TEST_F(LoadingScreenTest, HidingCancelsTheChangeAndABareScreenStaysAndNeverChangesScenes) {
    onDevice(true);
    QKLoadingScreen::gotoSceneWithLoading("Second");
    run(1000);
    QKLoadingScreen::hideLoadingScreen();
    EXPECT_FALSE(QKLoadingScreen::screen());
    // 1000 + 6000 ms is well past the default 5000 ms, so a timer that survived hiding would have
    // fired by now.
    run(6000);
    EXPECT_NE(current(), "Second") << "hidden before its end, the change never comes";

    QKLoadingScreen::gotoSceneWithLoading("First");
    run(6000);
    ASSERT_EQ(current(), "First");
    QKLoadingScreen::showLoadingScreen();
    run(6000);
    EXPECT_TRUE(QKLoadingScreen::screen()) << "a bare screen stays until hidden";
    EXPECT_EQ(current(), "First");
    EXPECT_EQ(QKLoadingScreen::pendingScene(), "");
    QKLoadingScreen::hideLoadingScreen();
    QKLoadingScreen::hideLoadingScreen();  // none shown: nothing
    EXPECT_FALSE(QKLoadingScreen::screen());
}

TEST_F(LoadingScreenTest, AScreenShownWhileOneIsUpReplacesIt) {
    onDevice(true);
    QKLoadingScreen::showLoadingScreen();
    // Holding the old group keeps it alive after its replacement, so its missing parent can still
    // be checked.
    const GroupPtr first = QKLoadingScreen::screen();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->parent());
    QKLoadingScreen::gotoSceneWithLoading("Second", Value(Table::make({{"loadTime", 1000}})));
    const GroupPtr second = QKLoadingScreen::screen();
    EXPECT_NE(second, first);
    EXPECT_FALSE(first->parent()) << "the old screen leaves the display";
    // Passes the second screen's own load time of 1000 ms, not the default 5000 ms.
    run(1300);
    EXPECT_FALSE(QKLoadingScreen::screen());
    run(600);
    EXPECT_EQ(current(), "Second");
}

TEST_F(LoadingScreenTest, TheBarStartsAtItsLeftAndTheOptionsPlaceIt) {
    onDevice(true);
    QKLoadingScreen::showLoadingScreen(Value(Table::make({{"barX", 100}, {"barY", 50}, {"loadTime", 1000}})));
    const GroupPtr screen = QKLoadingScreen::screen();
    ASSERT_TRUE(screen);
    // Children count from 1, so the index numChildren() is the last and topmost child.
    const auto bar = std::dynamic_pointer_cast<Group>(screen->child(screen->numChildren()));
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->numChildren(), 4);
    const DisplayObjectPtr fill = bar->child(3);
    EXPECT_DOUBLE_EQ(fill->x(), 2);
    EXPECT_DOUBLE_EQ(fill->width(), 10);
    EXPECT_DOUBLE_EQ(bar->child(1)->y(), 50);
    // 100 ms past the load time, the fill has moved from x 2 to 100 while widening from 10 to 200.
    run(1100);
    EXPECT_DOUBLE_EQ(fill->x(), 100);
    EXPECT_DOUBLE_EQ(fill->width(), 200);
    QKLoadingScreen::hideLoadingScreen();
}

// On a phone: the launch image with the bar half filled and its text over it.
TEST_F(LoadingScreenTest, Snapshot) {
    onDevice(true);
    QKLoadingScreen::showLoadingScreen(Value(Table::make({{"loadTime", 2000}})));
    ASSERT_TRUE(QKLoadingScreen::screen());
    // Half of the 2000 ms load time, so the picture shows the bar half filled.
    run(1000);
    testing_support::expectSnapshot("qkloadingscreen-half-way");
    QKLoadingScreen::hideLoadingScreen();
}

}  // namespace
}  // namespace qk
