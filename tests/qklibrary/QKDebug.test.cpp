/*
 * Drives the debug tools as a user would, with touches on the stage, key and mouse events sent
 * through the runtime, and run() to let time pass. Enabling the tools puts up a line with frame
 * rates and two memory figures and makes the debug keys act; disabling them stops the keys. The
 * position gizmo can be switched on by key or by a direct call, and carries a target object along
 * with its cross. The fixture sets the configuration and loads the screen dimensions before a test
 * body runs, since taps and expected positions are worked out from them.
 */
#include "qklibrary/QKDebug.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKScreenDimensions.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class QKDebugTest : public EngineTest {
protected:
    // `debugTools` is true in both fixtures, so `debug` alone makes the difference between them.
    explicit QKDebugTest(bool debug = true) {
        QKGlobals::setConfigQK(Table::make({{"debug", debug}, {"debugTools", true}, {"libPath", "qklibrary."}}));
        QKScreenDimensions::load();
    }
    // The point lies two units inside the top left corner, where the line is placed. Both phases
    // carry the same time `at`, in milliseconds, so what counts between taps is the difference of
    // their `at` values.
    void tapLine(double at) {
        const double x = QKGlobals::screenLeft() + 2, y = QKGlobals::screenTop() + 2;
        engine.stage().touch(TouchInput{1, "began", x, y, at});
        engine.stage().touch(TouchInput{1, "ended", x, y, at});
    }
    // Answers whether the key was taken. The phase is "up" unless given, because the debug keys
    // act on release.
    bool key(const std::string& name, const std::string& phase = "up", bool shift = false) {
        return runtime.dispatchKey(name, phase, shift);
    }
    // Call it after setEnabled in a debug run: without a line, currentDisplayLine is null, as the
    // release test shows.
    bool lineShown() { return QKDebug::currentDisplayLine()->group()->isVisible(); }
};

class ReleaseQKDebugTest : public QKDebugTest {
protected:
    ReleaseQKDebugTest() : QKDebugTest(false) {}
};

TEST_F(ReleaseQKDebugTest, SetEnabledShowsNothing) {
    QKDebug::setEnabled(true);
    EXPECT_FALSE(QKDebug::isEnabled());
    EXPECT_EQ(QKDebug::currentDisplayLine(), nullptr);
    EXPECT_FALSE(key("v"));
}

// As the start-up's debug task does: the module from the library's list, `setEnabled` (true).
TEST_F(QKDebugTest, TheStartUpsCallShowsTheLineAtTheTopLeft) {
    QKModules::defineModules("qklibrary.");
    const Value module = QKRequire::globalRequire("qklibrary.QKDebug");
    module["setEnabled"].asFunction()({true});
    // In the module table `isEnabled` is a plain value, read without a call, unlike the C++
    // function of that name.
    EXPECT_EQ(module["isEnabled"], Value(true));
    ASSERT_NE(QKDebug::currentDisplayLine(), nullptr);
    const GroupPtr& line = QKDebug::currentDisplayLine()->group();
    EXPECT_EQ(line->x(), QKGlobals::screenLeft());
    EXPECT_EQ(line->y(), QKGlobals::screenTop());
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(QKDebug::currentDisplayLine()->textureText(), "T: 150.50 MiB");
}

TEST_F(QKDebugTest, ThreeQuickTapsToggleTheLineEvenWhileHidden) {
    QKDebug::setEnabled(true);
    double t = now();
    // The gaps are 400 ms, well below the second that resets the count, so the third tap hides the
    // line.
    tapLine(t);
    tapLine(t + 400);
    tapLine(t + 800);
    EXPECT_FALSE(lineShown());
    tapLine(t + 900);
    tapLine(t + 1000);
    tapLine(t + 1100);
    EXPECT_TRUE(lineShown()) << "hidden, it still takes taps";

    // Slower taps: the count starts again after a second without one.
    run(100);
    t = now();
    // Each gap is now 1100 ms, so the count never gets to three and the line stays visible.
    tapLine(t);
    run(1100);
    tapLine(now());
    run(1100);
    tapLine(now());
    EXPECT_TRUE(lineShown());
}

TEST_F(QKDebugTest, TheFrameListenerShowsRatesAndMemory) {
    QKDebug::setEnabled(true);
    run(1000);
    QKDebug::DisplayLine* line = QKDebug::currentDisplayLine();
    EXPECT_NE(line->fpsText().find(" fps"), std::string::npos);
    EXPECT_EQ(line->fpsText().substr(0, 2), "60");
    // rfind with position 0 looks at the start of the text alone, which makes this a "starts with"
    // check.
    EXPECT_EQ(line->memoryText().rfind("L: ", 0), 0u);
    EXPECT_EQ(line->memoryText().substr(line->memoryText().size() - 4), " KiB");

    struct Case {
        double current, slowest, average;
        const char* text;
    };
    // The arguments are frame times in milliseconds and the text shows rates, cut and not rounded:
    // 1000 / 16.67 is 59.98 and shows as 59, 1000 / 33.4 as 29, 1000 / 20 as 50. A time of zero
    // shows 1000, and a rate below ten gets a leading zero, as 1000 / 200 gives 05.
    for (const Case& c : {Case{16.67, 33.4, 20, "59/29/50 fps"}, Case{0, 0, 0, "1000/1000/1000 fps"},
                          Case{200, 500, 300, "05/02/03 fps"}}) {
        SCOPED_TRACE(c.text);
        line->updateFramerateDisplay(c.current, c.slowest, c.average);
        EXPECT_EQ(line->fpsText(), c.text);
    }
    line->updateTextureMemoryDisplay(1.24);
    EXPECT_EQ(line->textureText(), "T: 1.24 MiB");
    // Taken before the longer memory text is set, so that a wider background proves a new layout.
    const double width = line->backgroundWidth();
    line->updateQuillMemoryDisplay(123456.5);
    EXPECT_EQ(line->memoryText(), "L: 123456.50 KiB");
    EXPECT_GT(line->backgroundWidth(), width) << "laid out again";
}

TEST_F(QKDebugTest, DebugKeysSwitchDrawModesAndTheFakeBarRestoresTheMetrics) {
    QKDebug::setEnabled(true);
    Stage& stage = engine.stage();
    EXPECT_TRUE(key("v"));
    EXPECT_EQ(stage.drawMode(), Stage::DrawMode::Wireframe);
    EXPECT_FALSE(key("v", "down")) << "keys act on release";
    EXPECT_TRUE(key("v"));
    EXPECT_EQ(stage.drawMode(), Stage::DrawMode::Default);
    EXPECT_TRUE(key("n"));
    EXPECT_EQ(stage.drawMode(), Stage::DrawMode::Hybrid);
    EXPECT_TRUE(key("n"));
    EXPECT_FALSE(key("x"));

    // A copy, because the `m` key changes the live metrics. The second press must bring back
    // exactly these numbers.
    const QKGlobals::ScreenMetrics before = QKGlobals::screenMetrics();
    EXPECT_TRUE(key("m"));
    EXPECT_TRUE(QKDebug::isFakeNavigationBarOn());
    EXPECT_EQ(engine.screen().contentHeight(), 450);
    EXPECT_LT(QKGlobals::screenMetrics().centerY, before.centerY);
    EXPECT_TRUE(key("m"));
    const QKGlobals::ScreenMetrics after = QKGlobals::screenMetrics();
    for (auto [name, a, b] :
         {std::tuple{"centerX", before.centerX, after.centerX}, std::tuple{"centerY", before.centerY, after.centerY},
          std::tuple{"screenWidth", before.screenWidth, after.screenWidth},
          std::tuple{"screenHeight", before.screenHeight, after.screenHeight},
          std::tuple{"screenTop", before.screenTop, after.screenTop},
          std::tuple{"screenBottom", before.screenBottom, after.screenBottom}})
        EXPECT_EQ(a, b) << name;

    EXPECT_TRUE(key("p"));
    EXPECT_TRUE(QKDebug::gizmo()->isEnabled());
    EXPECT_TRUE(QKDebug::gizmo()->isShown());
    EXPECT_TRUE(key("p"));
    EXPECT_FALSE(QKDebug::gizmo()->isEnabled());
    QKDebug::setEnabled(false);
    EXPECT_FALSE(key("v")) << "no key listener while off";
}

TEST_F(QKDebugTest, TheGizmoStepsWithArrowsAndFollowsTheSecondaryButton) {
    QKDebug::enablePositionGizmo();
    const auto& gizmo = QKDebug::gizmo();
    const Point start = gizmo->cross();
    // One press and release moves the cross by 0.5; with shift held, as below, by 16.
    key("right", "down");
    key("right", "up");
    EXPECT_DOUBLE_EQ(gizmo->cross().x - start.x, 0.5);
    key("down", "down", true);
    key("down", "up", true);
    EXPECT_DOUBLE_EQ(gizmo->cross().y - start.y, 16);

    auto target = display::newRect(0, 0, 10, 10);
    auto relative = display::newGroup();
    relative->setPosition(100, 50);
    // From here coordinates are given relative to the group at (100, 50): the pointer at (30, 40)
    // becomes (30 - 100, 40 - 50) = (-70, -10), which is also where the target goes. The cross
    // itself stays in screen coordinates.
    QKDebug::setGizmoTarget(target, relative);
    QKDebug::enablePositionGizmo();
    Runtime::MouseEvent mouse;
    mouse.x = 30;
    mouse.y = 40;
    runtime.dispatchMouse(mouse);
    EXPECT_EQ(gizmo->cross(), (Point{start.x + 0.5, start.y + 16})) << "only with the secondary button down";
    mouse.isSecondaryButtonDown = true;
    runtime.dispatchMouse(mouse);
    EXPECT_EQ(gizmo->cross(), (Point{30, 40}));
    EXPECT_EQ(gizmo->coordinates(), (Point{-70, -10}));
    EXPECT_EQ(target->x(), -70);
    EXPECT_EQ(target->y(), -10);
    EXPECT_EQ(gizmo->text()->text(), " ( -70, -10 )");
    EXPECT_EQ(gizmo->text()->anchorX(), 0) << "left of the centre: anchored on its left";
    EXPECT_EQ(gizmo->text()->anchorY(), 0) << "above the centre: anchored at its top";
    // Past the centre in both directions the label is anchored at its right and bottom edges, so
    // it extends back towards the middle of the screen.
    mouse.x = 300;
    mouse.y = 400;
    runtime.dispatchMouse(mouse);
    EXPECT_EQ(gizmo->text()->anchorX(), 1);
    EXPECT_EQ(gizmo->text()->anchorY(), 1);

    // The gizmo must let go of a target that leaves the display, or it would go on moving an
    // object that is gone.
    target->removeSelf();
    EXPECT_EQ(gizmo->target(), nullptr);
    EXPECT_TRUE(gizmo->isEnabled()) << "enabled again after its target went";
    ScopedLogCapture log;
    // Hiding logs the last position, still relative to the group: 300 - 100 = 200 and 400 - 50 =
    // 350.
    key("h", "down");
    EXPECT_FALSE(gizmo->isShown());
    EXPECT_TRUE(log.contains("COORDINATES: 200, 350"));
}

}  // namespace
}  // namespace qk
