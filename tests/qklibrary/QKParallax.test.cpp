/*
 * Checks a scrolling background whose layers move at different speeds. A stubbed style module
 * supplies the images, so no picture files are needed. The tests move the parallax by hand or let
 * it run on frames, then read the positions of the layers' groups, and one test looks at what the
 * constructor writes back into its options.
 */
#include "qklibrary/QKParallax.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class ParallaxTest : public EngineTest {
protected:
    // Stands in for the style module while the fixture lives: whatever image is asked for,
    // newImage answers a new rectangle of 320 by 480.
    QKRequire::ScopedModule style{"qklibrary.QKStyle", [](const std::string&) -> Value {
                                      return Value(Table::make({{"newImage", Function::fromValue([](const Values&) {
                                                                     return Value(std::make_shared<Rect>(320, 480));
                                                                 })}}));
                                  }};

    ParallaxTest() { testing_support::setExactScreen(); }

    // One row of two images, with the given factor. A number applies to both axes, a table gives x
    // and y apart.
    static TablePtr layer(Value factor) {
        auto row = Table::list({Table::make({{"image", Table::make()}}), Table::make({{"image", Table::make()}})});
        return Table::make({{"images", Table::list({row})}, {"velocityFactor", factor}});
    }

    QKParallaxPtr twoLayers(Value secondFactor = 0.5) {
        return QKParallax::new_(Table::make({{"layers", Table::list({layer(1), layer(secondFactor)})}}));
    }
};

TEST_F(ParallaxTest, LayersFollowMovesByTheirFactors) {
    auto parallax = twoLayers();
    ASSERT_EQ(parallax->layers().size(), 2u);
    parallax->move(10, 0);
    EXPECT_EQ(parallax->layers()[0]->group()->x(), 10);
    EXPECT_EQ(parallax->layers()[1]->group()->x(), 5);

    auto placed = twoLayers();
    // Setting the position moves the whole parallax, and each layer then makes up for its factor
    // inside it. With a factor of 0.5 the group goes to -50, which puts it at 100 - 50 = 50 on
    // screen; with a factor of 1 nothing has to be made up.
    placed->setPosition(100, 0);
    EXPECT_EQ(placed->x(), 100);
    EXPECT_EQ(placed->layers()[0]->group()->x(), 0);
    EXPECT_EQ(placed->layers()[1]->group()->x(), -50);
}

TEST_F(ParallaxTest, AFactorOfZeroOnAnAxisNeverMovesAlongIt) {
    auto parallax = twoLayers(Value(Table::make({{"x", 1}, {"y", 0}})));
    parallax->move(7, 9);
    parallax->setPosition(3, 40);
    const auto& group = parallax->layers()[1]->group();
    // Checked in screen coordinates, because the group's own y has to change to cancel the 40 its
    // parent moved. Along x the factor is 1, so both moves count: 7 + 3 = 10.
    EXPECT_EQ(group->localToContent({0, 0}).y, 0) << "on screen it stays where it was";
    EXPECT_EQ(group->localToContent({0, 0}).x, 10);
}

TEST_F(ParallaxTest, TheDefaultsAreWrittenIntoTheCallersOptions) {
    struct Case {
        const char* label;
        Value velocity, orientation;
        double readVelocity;
        Point readOrientation;
        Value leftVelocity;
    };
    const TablePtr upward = Table::make({{"y", 1}});
    const std::vector<Case> cases = {
        {"absent", Value(), Value(), 1, {-1, 0}, Value(1)},
        {"given", Value(3), Value(upward), 3, {0, 1}, Value(3)},
        {"a velocity of another type stays and reads as the default",
         Value("fast"),
         Value(),
         1,
         {-1, 0},
         Value("fast")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TablePtr options = Table::make(
            {{"layers", Table::list({layer(1)})}, {"velocity", c.velocity}, {"orientation", c.orientation}});
        auto parallax = QKParallax::new_(options);
        EXPECT_EQ(parallax->velocity(), c.readVelocity);
        EXPECT_EQ(parallax->orientation().x, c.readOrientation.x);
        EXPECT_EQ(parallax->orientation().y, c.readOrientation.y);
        EXPECT_EQ(options->get("velocity"), c.leftVelocity);
        const Value orientation = options->get("orientation");
        ASSERT_TRUE(orientation.isTable());
        if (c.orientation.isNil()) {
            EXPECT_EQ(orientation["x"], Value(-1));
            EXPECT_EQ(orientation["y"], Value(0));
        } else {
            // The caller's table has y alone, so the parallax reads x as 0 without writing that 0
            // into the table.
            EXPECT_EQ(orientation.asTable(), c.orientation.asTable()) << "a given orientation is the caller's own";
            EXPECT_TRUE(orientation["x"].isNil()) << "and it is not filled key by key";
        }
    }
}

TEST_F(ParallaxTest, RunningOnFramesScrollsEveryLayerWithoutGaps) {
    auto parallax =
        QKParallax::new_(Table::make({{"layers", Table::list({layer(1), layer(0.5), layer(0.25)})}, {"velocity", 4}}));
    parallax->start();
    run(1000);
    parallax->stop();
    const double moved = parallax->layers()[0]->group()->x();
    // A velocity of 4 along the default orientation of -1 on x makes about 60 moves of -4 in a
    // second, or -240. The tolerance of 8 allows for two frames more or less.
    EXPECT_NEAR(moved, -4 * 60, 4 * 2) << "about one move per frame";
    run(500);
    EXPECT_EQ(parallax->layers()[0]->group()->x(), moved) << "stopped";
    for (const auto& grid : parallax->layers()) {
        // The left and right edges of the screen are where a gap would show first. Each point is
        // turned into the layer's own coordinates, since the layers have moved by different
        // amounts.
        for (double x : {0.0, 319.0}) {
            const Point local = grid->group()->contentToLocal({x, 240});
            const auto cell = grid->indexForPosition(local.x, local.y);
            EXPECT_TRUE(grid->getOccupiedForColumnRow(cell.first, cell.second)) << "gap at " << x;
        }
    }
}

}  // namespace
}  // namespace qk
