/*
 * Checks how the positions of the card stacks follow from a set of screen metrics. One path builds
 * the constants straight from metrics passed in, for a plain 320 unit screen, a letterboxed one
 * and one too narrow for its cards. The other goes through the global metrics and shows that an
 * object, once loaded, does not follow later changes to them. Fixed sizes, notification names and
 * suit colours are tested on their own.
 */
#include "game/Screens/ScreenGame/GameConstants.hpp"

#include <gtest/gtest.h>

#include "TestCard.hpp"
#include "qklibrary/KernelTestSupport.hpp"

namespace qk::game {
namespace {

using testing::screen320;

TEST(GameConstants, PlacesTheSixteenStacksOnA320UnitScreen) {
    const GameConstants c = GameConstants::fromMetrics(screen320());
    // The width left over by eight scaled cards is shared among nine gaps: (320 - 8 * 35.0625) / 9
    // = 39.5 / 9 = 4.389. Column 1 is then centred at 4.389 + 17.531 = 21.92.
    EXPECT_NEAR(c.gap(), 4.389, 0.001);

    const double columns[] = {21.92, 61.37, 100.82, 140.27, 179.73, 219.18, 258.63, 298.08};
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        EXPECT_NEAR(c.tableauPosition(i).x, columns[i - 1], 0.005);
        EXPECT_DOUBLE_EQ(c.tableauPosition(i).y, 150);
    }
    // The cells stand above columns 1 to 4; the foundations, numbered from the right, above 8 to 5.
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE("upper row " + std::to_string(i));
        EXPECT_NEAR(c.cardCellPosition(i).x, columns[i - 1], 0.005);
        EXPECT_DOUBLE_EQ(c.cardCellPosition(i).y, 85);
        EXPECT_NEAR(c.foundationPosition(i).x, columns[8 - i], 0.005);
        EXPECT_DOUBLE_EQ(c.foundationPosition(i).y, 85);
    }
    EXPECT_EQ(c.kDeckPosition, (Point{160, 580}));
}

TEST(GameConstants, FollowsTheScreenEdgesItWasComputedFor) {
    struct Case {
        const char* label;
        double left, width, top;
        double column1X, column1Y, foundation1X;
    };
    const double w = 41.25 * 0.85;
    const Case cases[] = {
        {"letterboxed to the left and below the top", -20, 360, -10, -20 + (360 - 8 * w) / 9 + w / 2, 140,
         340 - (360 - 8 * w) / 9 - w / 2},
        // Narrower than eight cards: the gap stays 0, the cards touch.
        {"too narrow for any gap", 0, 250, 0, w / 2, 150, 250 - w / 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        QKGlobals::ScreenMetrics m = screen320();
        m.screenLeft = k.left;
        m.screenWidth = k.width;
        // The right edge is a field of its own, so it has to be set along with left and width or
        // it would keep the value from screen320().
        m.screenRight = k.left + k.width;
        m.screenTop = k.top;
        const GameConstants c = GameConstants::fromMetrics(m);
        EXPECT_NEAR(c.tableauPosition(1).x, k.column1X, 1e-9);
        EXPECT_NEAR(c.tableauPosition(1).y, k.column1Y, 1e-9);
        // Foundations are measured from the right edge, not from column 8. In the narrow case
        // foundation 1 stands at 250 - 17.53 = 232.47, while the eighth of eight touching cards
        // counted from the left would stand at 262.97.
        EXPECT_NEAR(c.foundationPosition(1).x, k.foundation1X, 1e-9);
        EXPECT_NEAR(c.cardCellPosition(1).x, k.column1X, 1e-9);
    }
}

TEST(GameConstants, FixedValues) {
    EXPECT_DOUBLE_EQ(GameConstants::kCardSize.width, 41.25);
    EXPECT_DOUBLE_EQ(GameConstants::kCardSize.height, 60.25);
    EXPECT_EQ(GameConstants::kCardScale, (Point{0.85, 0.85}));
    EXPECT_DOUBLE_EQ(GameConstants::scaledCardWidth(), 35.0625);
    EXPECT_EQ(GameConstants::kNumberOfTableaus, 8);
    EXPECT_EQ(GameConstants::kGameObjectNotifications.pause, "kPauseObjects");
    EXPECT_EQ(GameConstants::kGameObjectNotifications.resume, "kResumeObjects");
    EXPECT_EQ(GameConstants::kGameObjectNotifications.stop, "kStopObjects");
    EXPECT_TRUE(isRedSuit("hearts"));
    EXPECT_TRUE(isRedSuit("diamonds"));
    EXPECT_FALSE(isRedSuit("spades"));
    EXPECT_FALSE(isRedSuit("clubs"));
}

class GameConstantsOnEngine : public qk::testing_support::EngineTest {};

TEST_F(GameConstantsOnEngine, LoadReadsTheScreenMetricsOnceAndKeepsThem) {
    QKGlobals::setScreenMetrics(screen320());
    const GameConstants c = GameConstants::load();
    QKGlobals::ScreenMetrics moved = screen320();
    moved.screenLeft = -40;
    moved.screenWidth = 400;
    QKGlobals::setScreenMetrics(moved);
    EXPECT_NEAR(c.tableauPosition(1).x, 21.92, 0.005);
    // A fresh load uses the moved screen: the gap is 119.5 / 9 = 13.28, so column 1 is at -40 +
    // 13.28 + 17.53 = -9.19.
    EXPECT_NEAR(GameConstants::load().tableauPosition(1).x, -40 + (400 - 8 * 35.0625) / 9 + 35.0625 / 2, 1e-9);
}

}  // namespace
}  // namespace qk::game
