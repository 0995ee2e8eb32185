/*
 * Checks an endless strip of images that scrolls along one axis of the screen. The fixture fixes
 * the screen size and builds strips from plain rectangles, so every expected position is simple
 * arithmetic on centre coordinates. The tests build a strip, read its images through `liveImage`,
 * and move it with `moveBackground`. They cover the sense, the filling of the screen, the gaps and
 * the direction, and finally the route through the module loader and the global table.
 */
#include "qklibrary/QKMovingBackground.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Strips on an exact 320 x 480 screen, their images rectangles made by `newImage`.
class MovingBackgroundTest : public EngineTest {
protected:
    MovingBackgroundTest() { testing_support::setExactScreen(); }

    // The closure copies width and height because the strip calls it after this function has
    // returned. Each call makes a new Rect, so a picture that comes round again is a separate
    // display object.
    static TablePtr rectangle(double width, double height, Value offsetY = Value()) {
        auto description = Table::make({{"offsetY", offsetY}});
        description->set("newImage", Function::fromValue([width, height](const Values&) {
                             return Value(std::make_shared<Rect>(width, height));
                         }));
        return description;
    }

    // `sx` and `sy` need not have length 1, since the strip normalises them. The `images` table is
    // shared with the caller, not copied here.
    static QKMovingBackgroundPtr strip(TablePtr images, double sx, double sy, double velocity = 1) {
        return QKMovingBackground::new_(
            Table::make({{"images", images}, {"sense", Table::make({{"x", sx}, {"y", sy}})}, {"velocity", velocity}}));
    }
};

TEST_F(MovingBackgroundTest, SenseIsNormalisedAndSetsTheSpawnDirection) {
    struct Case {
        double sx, sy;
        double nx, ny;
        int direction;
    };
    for (const Case& c : {Case{0, 5, 0, 1, 1}, Case{-3, 0, -1, 0, -1}}) {
        auto s = strip(Table::list({rectangle(320, 480)}), c.sx, c.sy);
        EXPECT_EQ(s->sense()->get("x").asNumber(), c.nx);
        EXPECT_EQ(s->sense()->get("y").asNumber(), c.ny);
        EXPECT_EQ(s->direction(), c.direction);
        EXPECT_EQ(arg(s->sense()->get("norm").asFunction().call(), 0).asNumber(), 1);
    }
    // Exactly one component may differ from zero: (1, 1) names two axes and (0, 0) names none, and
    // both give the same message.
    for (auto [sx, sy] : {std::pair{1.0, 1.0}, std::pair{0.0, 0.0}}) {
        try {
            strip(Table::list({rectangle(320, 480)}), sx, sy);
            ADD_FAILURE() << "accepted " << sx << ", " << sy;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Sense must be either vertical or horizontal");
        }
    }
    EXPECT_THROW(strip(Table::make(), 0, 1), Error);
    EXPECT_THROW(strip(Table::list({Table::make()}), 0, 1), Error) << "a description of nothing";
}

TEST_F(MovingBackgroundTest, AScreenHighImageFillsTwiceAndKeepsOneReadyAboveWhileMovingDown) {
    auto images = Table::list({rectangle(320, 480)});
    auto s = strip(images, 0, 1, 10);
    // The strip extends the very table it was given: one description went in, and four entries are
    // there afterwards.
    EXPECT_EQ(images->length(), 4u);
    ASSERT_TRUE(s->liveImage(2));
    ASSERT_TRUE(s->liveImage(3));
    // y is the centre of an image 480 high, so 240 + 240 = 480 puts its lower edge on the screen's
    // bottom. The next one ends at -240 + 240 = 0, just out of sight.
    EXPECT_EQ(s->liveImage(2)->y(), 240) << "the first stands on the bottom edge";
    EXPECT_EQ(s->liveImage(3)->y(), -240) << "the second directly above it";

    // At 10 a step, 200 steps cover 2000 units, more than four image heights, so images have to be
    // replaced several times. The probe at 11 lies just below the 10 units that one step may leave
    // open.
    for (int step = 0; step < 200; ++step) {
        s->moveBackground();
        // The screen stays covered, but for at most one step's distance at the top: the image above
        // is kept only once it no longer lies wholly beyond the top edge.
        for (double y : {11.0, 240.0, 479.0}) {
            bool covered = false;
            for (std::size_t i = 1; i <= images->length(); ++i) {
                if (auto image = s->liveImage(i)) covered |= std::abs(image->y() - y) <= 240;
            }
            ASSERT_TRUE(covered || step == 0) << "gap at " << y << " after step " << step;
        }
        EXPECT_LE(s->numChildren(), 3) << "images leaving at the bottom are removed";
    }
}

TEST_F(MovingBackgroundTest, GapsAreDrawnFromTheRangeOfTheImageBeforeThem) {
    auto images = Table::list({rectangle(320, 100, Value(Table::make({{"min", 10}, {"max", 30}})))});
    auto s = strip(images, 0, 1, 0);
    // Slot 2 holds the first image, so the pairs start with 2 and 3. Half the height of 100 turns
    // centres into edges: centres at 430 and 310 give 380 - 360 = 20.
    for (std::size_t i = 3; i <= images->length(); ++i) {
        auto below = s->liveImage(i - 1);
        auto above = s->liveImage(i);
        if (!below || !above) continue;
        const double gap = (below->y() - 50) - (above->y() + 50);
        EXPECT_GE(gap, 10);
        EXPECT_LE(gap, 30);
        EXPECT_NEAR(gap, below->getProperty("offsetY").asNumber(), 1e-9);
    }
}

TEST_F(MovingBackgroundTest, OnlyASignChangeOfTheVelocityReversesTheDirection) {
    auto s = strip(Table::list({rectangle(320, 480)}), 0, 1, 2);
    s->setVelocity(-2);
    EXPECT_EQ(s->direction(), -1);
    // The direction follows sign flips, not the sign itself. From 2 to -2 it turns to -1, stopping
    // at 0 and going on to 2 leaves it there, and 2 to -5 turns it back to 1.
    s->setVelocity(0);
    s->setVelocity(2);
    EXPECT_EQ(s->direction(), -1) << "through 0 nothing reverses";
    s->moveBackground(-5);
    EXPECT_EQ(s->direction(), 1);
    EXPECT_EQ(s->velocity(), -5);
}

TEST_F(MovingBackgroundTest, LoadedByNameTheModuleIsAlsoTheGlobalAndMakesStrips) {
    QKMovingBackground::defineModule("qklibrary.");
    QKRequire::load();
    // This must be read before `globalRequire`, because that call runs the module and publishes
    // the global.
    EXPECT_TRUE(QKGlobals::get("QKMovingBackground").isNil()) << "published when it loads, not before";
    const Value module = QKRequire::globalRequire("qklibrary.QKMovingBackground");
    ASSERT_TRUE(module.isTable());
    EXPECT_EQ(QKGlobals::get("QKMovingBackground"), module);

    const Value made = arg(module["new"].asFunction().call(Table::make({{"images", Table::list({rectangle(320, 480)})},
                                                                        {"sense", Table::make({{"x", 0}, {"y", 2}})},
                                                                        {"velocity", 1}})),
                           0);
    const auto s = made.as<QKMovingBackground>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->direction(), 1);
    EXPECT_TRUE(s->liveImage(2));
    try {
        module["new"].asFunction().call();
        ADD_FAILURE() << "made a strip without options";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "bad argument #1 to 'new' (table expected, got nil)");
    }
}

}  // namespace
}  // namespace qk
