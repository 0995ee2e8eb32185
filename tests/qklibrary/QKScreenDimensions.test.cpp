/*
 * Checks how the visible screen area is worked out and published. The first test feeds plain facts
 * to compute() and compares every derived metric. The second resizes a running engine and follows
 * the change from the platform's resize, through the recomputed globals, to the notification that
 * listeners receive. The last covers immersive mode, which depends on both the store and the
 * configuration.
 */
#include "qklibrary/QKScreenDimensions.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/display/Screen.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"

namespace qk {
namespace {

using QKScreenDimensions::ScreenFacts;
using testing_support::EngineTest;

TEST(ScreenDimensions, MetricsOfTheVisibleArea) {
    struct Case {
        const char* name;
        ScreenFacts facts;
        QKGlobals::ScreenMetrics expected;
    };
    // Builds the expected metrics from the centre, the origin, the size and the fixed zero. The
    // four edges are derived here from origin and size, so a case cannot contradict itself.
    auto metrics = [](double cx, double cy, double sx, double sy, double w, double h, double fx, double fy) {
        QKGlobals::ScreenMetrics m;
        m.centerX = cx, m.centerY = cy, m.screenX = sx, m.screenY = sy, m.screenWidth = w, m.screenHeight = h;
        m.screenLeft = sx, m.screenTop = sy, m.screenRight = sx + w, m.screenBottom = sy + h;
        m.screenFixedXZero = fx, m.screenFixedYZero = fy;
        return m;
    };
    // The origin is negative when the window shows more than the content, and that margin counts
    // on both sides: -40 gives 480 + 2 * 40 = 560 high. For landscape the fixed zero is the centre
    // less half of 480 x 320, so 160 - 240 = -80 and 240 - 160 = 80. The Kindle Fire loses 10
    // units of height, which moves the centre from 240 to 235 and the fixed zero to 235 - 240 =
    // -5.
    const Case cases[] = {
        {"exactly the content", {320, 480, 160, 240, 0, 0, "PC"}, metrics(160, 240, 0, 0, 320, 480, 0, 0)},
        {"a taller window", {320, 480, 160, 240, 0, -40, "PC"}, metrics(160, 240, 0, -40, 320, 560, 0, 0)},
        // Visible width greater than height: the fixed zero of a 480 x 320 area.
        {"landscape", {320, 480, 160, 240, -240, 0, "PC"}, metrics(160, 240, -240, 0, 800, 480, -80, 80)},
        // The Kindle Fire's system bar.
        {"Kindle Fire", {320, 480, 160, 240, 0, 0, "Kindle Fire"}, metrics(160, 235, 0, 0, 320, 470, 0, -5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QKGlobals::ScreenMetrics m = QKScreenDimensions::compute(c.facts);
        const QKGlobals::ScreenMetrics& e = c.expected;
        EXPECT_DOUBLE_EQ(m.centerX, e.centerX);
        EXPECT_DOUBLE_EQ(m.centerY, e.centerY);
        EXPECT_DOUBLE_EQ(m.screenWidth, e.screenWidth);
        EXPECT_DOUBLE_EQ(m.screenHeight, e.screenHeight);
        EXPECT_DOUBLE_EQ(m.screenLeft, e.screenLeft);
        EXPECT_DOUBLE_EQ(m.screenTop, e.screenTop);
        EXPECT_DOUBLE_EQ(m.screenRight, e.screenRight);
        EXPECT_DOUBLE_EQ(m.screenBottom, e.screenBottom);
        EXPECT_DOUBLE_EQ(m.screenFixedXZero, e.screenFixedXZero);
        EXPECT_DOUBLE_EQ(m.screenFixedYZero, e.screenFixedYZero);
    }
}

class ScreenDimensionsTest : public EngineTest {};

TEST_F(ScreenDimensionsTest, AResizeRecomputesEveryGlobalBeforeTheSignal) {
    QKScreenDimensions::load();
    EXPECT_DOUBLE_EQ(QKGlobals::screenWidth(), 320);
    EXPECT_DOUBLE_EQ(QKScreenDimensions::contentWidth(), 320);

    std::vector<double> seenWidths;
    Function listener = Function::fromVoid([&](const Values&) { seenWidths.push_back(QKGlobals::screenWidth()); });
    QKNotification::shared()->register_(Value("QKScreenDimensionsChanged"), Value(listener));
    engine.screen().resize(640, 480);  // twice as wide as tall: letterboxed sideways
    runtime.dispatchResize();
    // The listener refers to the local seenWidths, so it has to be taken off the shared centre
    // before this function ends. The same Value and function are needed to find it.
    QKNotification::shared()->deregister(Value("QKScreenDimensionsChanged"), Value(listener));

    const Screen& screen = engine.screen();
    ASSERT_EQ(seenWidths.size(), 1u);
    // The origin is negative here, so subtracting it twice adds the strips on the left and right
    // to the content's 320.
    EXPECT_DOUBLE_EQ(seenWidths[0], 320 - 2 * screen.screenOriginX()) << "listeners read the new values";
    EXPECT_GT(seenWidths[0], 320);
    QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    EXPECT_DOUBLE_EQ(m.screenLeft, screen.screenOriginX());
    EXPECT_DOUBLE_EQ(m.screenRight, m.screenLeft + m.screenWidth);
    EXPECT_DOUBLE_EQ(m.screenFixedXZero, 160 - 240) << "now landscape";
    EXPECT_DOUBLE_EQ(QKScreenDimensions::contentWidth(), m.screenWidth)
        << "the view's content size is the visible size";
    EXPECT_DOUBLE_EQ(QKScreenDimensions::platformDisplay().contentWidth(), 320) << "the platform's own stays reachable";
}

TEST(ScreenDimensionsImmersive, TheGoogleStoreBuildCanForceImmersiveMode) {
    struct Case {
        bool google;
        Value forceImmersive;
        bool immersive;
    };
    // Forcing takes both conditions. The second case lacks the setting and the third lacks the
    // store, and each must leave the visibility unset.
    for (const Case& c : {Case{true, Value(true), true}, Case{true, Value(), false}, Case{false, Value(true), false}}) {
        // A new engine for each case, so that no visibility set by the one before is still there.
        // Store and configuration are set before load(), which reads them.
        Engine engine(testing_support::kernelEngineOptions());
        kernel::ScopedDebug debug(true);
        QKGlobals::setQKStore(Table::make({{"google", c.google}}));
        QKGlobals::setConfigQK(Table::make({{"debug", true}, {"forceImmersive", c.forceImmersive}}));
        QKScreenDimensions::load();
        EXPECT_EQ(QKScreenDimensions::androidSystemUiVisibility().has_value(), c.immersive);
        if (c.immersive) {
            EXPECT_EQ(*QKScreenDimensions::androidSystemUiVisibility(), "immersiveSticky");
        }
        // It is applied again on each resume and resize, so a change of configuration shows then.
        QKGlobals::configQK()->set("forceImmersive", true);
        engine.runtime().dispatchSystemEvent("applicationResume");
        // The setting is now on in every case, so only the store decides. The second case shows
        // the change: unset after load(), set after the resume.
        EXPECT_EQ(QKScreenDimensions::androidSystemUiVisibility().has_value(), c.google);
    }
}

}  // namespace
}  // namespace qk
