/*
 * Checks a grid that covers the screen with images, one to a cell of 320 x 480 units, while its
 * group is scrolled. Cells touching the frame are first buffered as parameters and turned into
 * items by a later update; cells far from the screen are removed and marked free, so they can be
 * made again. Looping maps cells outside the image table back into it. The tests move the group,
 * call update() and compare the set of cells that exist.
 */
#include "qklibrary/QKGridController.hpp"

#include <gtest/gtest.h>

#include <set>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using Cell = QKGridController::Cell;

// Grids over a fresh group on an exact 320 x 480 screen; the style factory is stood in by one that
// makes a rectangle of the size its image style names.
class GridTest : public EngineTest {
protected:
    GroupPtr group = std::make_shared<Group>();
    int imagesMade = 0;
    // Stays in place for the whole test, since grids ask for images in later updates as well as on
    // creation. Each call is counted, and a style without a size gives a rectangle that fills a
    // cell.
    QKRequire::ScopedModule style{
        "qklibrary.QKStyle", [this](const std::string&) -> Value {
            return Value(Table::make({{"newImage", Function::fromValue([this](const Values& a) {
                                           ++imagesMade;
                                           const Value s = arg(a, 0);
                                           return Value(std::make_shared<Rect>(s["width"].numberOr(320),
                                                                               s["height"].numberOr(480)));
                                       })}}));
        }};

    GridTest() { testing_support::setExactScreen(); }

    // A table of `rows` x `columns` descriptors, each an image of the full cell.
    static TablePtr images(int rows, int columns, TablePtr descriptor = nullptr) {
        // The outer list holds rows and the inner ones columns, the reverse of the (column, row)
        // order in Cell. A given descriptor is shared by all cells.
        auto table = Table::make();
        for (int r = 0; r < rows; ++r) {
            auto row = Table::make();
            for (int c = 0; c < columns; ++c) {
                row->append(descriptor ? Value(descriptor) : Value(Table::make({{"image", Table::make()}})));
            }
            table->append(row);
        }
        return table;
    }

    // Writes the present group into the caller's options, so a test that wants another group must
    // replace it before this call.
    QKGridControllerPtr makeGrid(TablePtr options) {
        options->set("group", Value(group));
        return QKGridController::newGridController(options);
    }

    // Items are display objects that carry their cell as properties, or plain records with the
    // same two fields. A set hides duplicates, so tests that care about them count the images
    // made.
    static std::set<Cell> cells(const QKGridController& grid) {
        std::set<Cell> out;
        for (const Value& item : grid.items()) {
            const auto object = item.as<DisplayObject>();
            const Value column = object ? object->getProperty("column") : item["column"];
            const Value row = object ? object->getProperty("row") : item["row"];
            out.insert({column.asInteger(), row.asInteger()});
        }
        return out;
    }

    // Both ends are included: block(0, 2, 0, 2) has 9 cells.
    static std::set<Cell> block(long long c0, long long c1, long long r0, long long r1) {
        std::set<Cell> out;
        for (long long c = c0; c <= c1; ++c)
            for (long long r = r0; r <= r1; ++r) out.insert({c, r});
        return out;
    }
};

TEST_F(GridTest, CellsMapToPositionsAndLoopingImageColumns) {
    auto grid = makeGrid(Table::make({{"images", images(1, 3)}}));
    struct Case {
        long long column;
        long long imageColumn;
    };
    // Columns wrap in both directions over 1 to 3: column 0 is the one before 1 and so shows 3, -1
    // shows 2, and -5 lies two full turns below 1.
    for (const Case& c : {Case{-5, 1}, Case{0, 3}, Case{-1, 2}, Case{4, 1}, Case{7, 1}}) {
        EXPECT_EQ(grid->imageIndexForIndex(c.column, 1).first, c.imageColumn) << "column " << c.column;
    }
    // Positions are cell centres, column * 320 - 160 and row * 480 - 240, so cell (1, 1) fills the
    // unscrolled screen.
    EXPECT_EQ(grid->positionForIndex(1, 1), (Point{160, 240}));
    EXPECT_EQ(grid->positionForIndex(0, 0), (Point{-160, -240}));
    // A cell owns its left edge but not its right one: x = 320 already belongs to column 2, and
    // -0.5 falls in column 0, not 1.
    EXPECT_EQ(grid->indexForPosition(-0.5, 0), (Cell{0, 1}));
    EXPECT_EQ(grid->indexForPosition(320, 479.9), (Cell{2, 1}));
}

TEST_F(GridTest, CellsTouchingTheFrameAreCreatedOnTheNextUpdateAndStay) {
    auto grid = makeGrid(Table::make({{"images", images(2, 2)}}));
    // Creation makes just the cell under the screen. Its eight neighbours share an edge or corner
    // with the frame, which counts as touching, and they follow with the update.
    EXPECT_EQ(cells(*grid), (std::set<Cell>{{1, 1}}));
    grid->update();
    EXPECT_EQ(cells(*grid), block(0, 2, 0, 2));
    grid->update();
    EXPECT_EQ(cells(*grid), block(0, 2, 0, 2));
    EXPECT_EQ(imagesMade, 9) << "an occupied cell is never buffered again";
}

TEST_F(GridTest, LoopingDecidesWhichCellsOutsideTheTableExist) {
    struct Case {
        const char* label;
        Value loops;
        std::set<Cell> expected;
    };
    const Case cases[] = {
        {"no loops", false, block(1, 2, 1, 2)},
        {"horizontal only", Value(Table::make({{"x", true}, {"y", false}})), block(0, 2, 1, 2)},
        {"both", true, block(0, 2, 0, 2)},
    };
    for (const Case& c : cases) {
        group = std::make_shared<Group>();
        auto grid = makeGrid(Table::make({{"images", images(2, 2)}, {"loops", c.loops}}));
        // The second update would reveal cells that are buffered late; without looping, column 0
        // and row 0 must stay absent.
        grid->update();
        grid->update();
        EXPECT_EQ(cells(*grid), c.expected) << c.label;
    }
}

TEST_F(GridTest, AnEmptyTableBuffersAndCreatesNothing) {
    // With no columns or rows there is nothing to wrap to, so the cell under the screen has no
    // image either.
    auto grid = makeGrid(Table::make({{"images", Table::make()}}));
    grid->update();
    EXPECT_TRUE(grid->items().empty());
    EXPECT_TRUE(grid->itemParamsBuffer().empty());
}

TEST_F(GridTest, LoadingAWindowBuffersTheCellsUnderTheScreen) {
    auto grid = makeGrid(Table::make({{"images", images(1, 1)}}));
    // Drops the cells made on creation; an occupied cell would not be buffered again, and the
    // counts below would be off.
    grid->finish();
    grid->loadCoordinate(0, 0);
    EXPECT_EQ(grid->itemParamsBuffer().size(), 1u);
    // Shifted by 10, a window 320 wide reaches into a second column. The cell from the first call
    // is still buffered, so the count grows by one.
    grid->loadCoordinate(10, 0);
    EXPECT_EQ(grid->itemParamsBuffer().size(), 2u);
    EXPECT_TRUE(grid->items().empty()) << "loading creates nothing by itself";
}

TEST_F(GridTest, ScrollingAwayReplacesCellsWithoutLeavingGaps) {
    auto grid = makeGrid(Table::make({{"images", images(1, 3)}}));
    for (int step = 0; step < 100; ++step) {
        // A step is much smaller than a cell, so a neighbour is made when it touches the frame,
        // before it is needed. After 100 steps the group has moved 3700 units sideways, more than
        // 11 columns, so the three image columns repeat several times.
        group->translate(-37, 11);
        grid->update();
        // Every point of the visible screen lies in a cell that exists.
        const auto present = cells(*grid);
        for (double x : {0.0, 160.0, 319.0}) {
            for (double y : {0.0, 240.0, 479.0}) {
                // Cells are fixed in the group's own coordinates, so each screen point is
                // converted before its cell is looked up.
                const Point local = group->contentToLocal({x, y});
                ASSERT_TRUE(present.count(grid->indexForPosition(local.x, local.y)))
                    << "gap at (" << x << ", " << y << ") after step " << step;
            }
        }
        EXPECT_LE(present.size(), 16u) << "cells far from the screen are removed";
    }
}

TEST_F(GridTest, ARemovedCellFreesTheCellItWasMadeForHoweverFarItsImageWasDisplaced) {
    // Images shifted by half a cell sit on the left edge of the neighbouring cell.
    auto descriptor = Table::make({{"image", Table::make({{"width", 10}, {"height", 10}})}, {"offsetX", 160}});
    auto grid = makeGrid(Table::make({{"images", images(1, 1, descriptor)}, {"loops", true}}));
    grid->update();
    const auto before = cells(*grid);
    ASSERT_TRUE(before.count({1, 1}));
    grid->finish();
    for (const Cell& cell : before) {
        // An image of cell (1, 1) sits at x = 160 + 160 = 320, which indexForPosition assigns to
        // column 2. Freeing by position would therefore leave column 1 occupied, so the cell must
        // come from the column and row kept with the item.
        EXPECT_FALSE(grid->getOccupiedForColumnRow(cell.first, cell.second)) << cell.first << "," << cell.second;
    }
    grid->loadCoordinate(0, 0);
    grid->update();
    EXPECT_EQ(cells(*grid), (std::set<Cell>{{1, 1}})) << "the cell is made again, so no hole stays";
}

TEST_F(GridTest, BlankDescriptorsMakeRecordsThatAreMeasuredButNotShown) {
    auto grid = makeGrid(Table::make({{"images", images(1, 1, Table::make())}}));
    ASSERT_EQ(grid->items().size(), 1u);
    EXPECT_TRUE(grid->items()[0].isTable());
    EXPECT_EQ(group->numChildren(), 0);
    // Moves cell (1, 1) to x from -2000 to -1680, far left of the screen. Records have no display
    // object, so their frame has to be worked out from the cell.
    group->setX(-2000);
    grid->update();
    EXPECT_FALSE(grid->getOccupiedForColumnRow(1, 1)) << "a record out of frame is removed and freed";
}

TEST_F(GridTest, CallbacksSupplyTheTableAndTheStackingPosition) {
    std::vector<std::pair<long long, long long>> asked;
    auto options = Table::make({
        {"getGridDimensions", Function([](const Values&) {
             // Two results, columns first and then rows.
             return Values{2, 1};
         })},
        {"getImageForCoordinates", Function::fromValue([&](const Values& a) {
             // Column and row are the second and third arguments. With looping off, the expected
             // list also shows that each cell is asked for once, in column order.
             asked.push_back({arg(a, 1).asInteger(), arg(a, 2).asInteger()});
             return Value(Table::make({{"image", Table::make()}}));
         })},
        {"getZIndexForItem", Function::fromValue([](const Values&) { return Value(1); })},
        {"loops", false},
    });
    auto grid = makeGrid(options);
    grid->update();
    EXPECT_EQ(grid->columns(), 2);
    EXPECT_EQ(grid->rows(), 1);
    EXPECT_EQ(asked, (std::vector<std::pair<long long, long long>>{{1, 1}, {2, 1}}));
    // Each new image went to the bottom, so the one made last is first.
    EXPECT_EQ(group->child(1)->getProperty("column").asInteger(), 2);
}

}  // namespace
}  // namespace qk
