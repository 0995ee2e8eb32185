/*
 * Checks how the line mosaic packs builders into lines, which pages it builds for the visible
 * window, and how it looks up, orders, removes and reloads builders. Most tests run a container
 * without a controller, so they move the content and call the loading and unloading themselves.
 * Inserting a builder just computes its place and writes it into the builder's table; a page
 * appears when its line meets the window. Indexes are 1-based, coordinates are centres, and
 * content positions are negative along the strip. The last test builds the container through the
 * module tables, with a small controller made of a plain table.
 */
#include "qklibrary/QKWidget/ScrollPages/Models/LineMosaic.hpp"

#include <gtest/gtest.h>

#include "../../../KernelTestSupport.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

struct Size {
    double x, y;
};

// A container with a line mosaic and no controller; the window and the axes of the year picker's
// wheel unless told otherwise.
class LineMosaicTest : public EngineTest {
protected:
    ScrollPagesPtr pages;
    LineMosaicPtr model;
    // Counts calls of the builders' `build` functions. Tests set it back to 0 before a step whose
    // builds they want to count alone.
    int builds = 0;

    void make(TablePtr config = nullptr) {
        if (!config)
            config = Table::make({{"limitedCoord", "x"},
                                  {"scrollableCoord", "y"},
                                  {"maxLimitedSize", 80},
                                  {"minScrollableSize", -60},
                                  {"maxScrollableSize", 70}});
        ScrollPages::Options options;
        options.model = [](const ScrollPagesPtr& container, const Value& c) {
            return Value(LineMosaic::new_(container, c));
        };
        options.modelConfig = Value(config);
        pages = ScrollPages::new_(std::move(options));
        model = pages->lineMosaic();
    }

    // `key` lands in `year`, which matters just to the comparator test; elsewhere it is a label.
    // The build function captures `this` for the counter, so a builder must not be asked to build
    // after the fixture is gone.
    TablePtr builder(Size size, double key = 0) {
        auto b = Table::make({{"scrollSize", Value(Table::make({{"x", size.x}, {"y", size.y}}))}, {"year", key}});
        b->set("build", Function::fromValue([this, size](const Values&) {
                   ++builds;
                   return Value(std::static_pointer_cast<DisplayObject>(std::make_shared<Rect>(size.x, size.y)));
               }));
        return b;
    }

    std::vector<TablePtr> fill(int count, Size size) {
        std::vector<TablePtr> made;
        for (int i = 0; i < count; ++i) {
            // Keys restart at 1 with each call, whereas the model's `mosaicPageIndex` goes on
            // counting over the whole strip.
            made.push_back(builder(size, i + 1));
            model->insertBuilder(made.back());
        }
        return made;
    }

    static std::vector<int> indexes(const std::vector<TablePtr>& builders) {
        std::vector<int> out;
        // Reads the index the model wrote into the builder, so it reflects the last insertion,
        // removal or reordering.
        for (const auto& b : builders) out.push_back(clampToInt(b->get("mosaicPageIndex").asNumber()));
        return out;
    }
};

TEST_F(LineMosaicTest, LinesFillAlongTheLimitedAxisAndStackAlongTheScrollableOne) {
    struct Case {
        const char* label;
        std::vector<Size> sizes;
        std::vector<std::pair<double, double>> lines;  // scrollCoord, scrollSize
        std::vector<double> limitedCoords;
        std::vector<int> lineIndexes;
        double totalLimited, totalScrollable;
    };
    const std::vector<Case> cases = {
        {"three 30-wide builders in 80",
         {{30, 10}, {30, 10}, {30, 10}},
         {{5, 10}, {15, 10}},
         {15, 45, 15},
         {1, 1, 2},
         60,
         20},
        {"a line grows to its tallest builder",
         {{30, 20}, {30, 30}, {30, 10}},
         {{15, 30}, {35, 10}},
         {15, 45, 15},
         {1, 1, 2},
         60,
         40},
        {"a builder wider than the line stands alone",
         {{100, 10}, {10, 10}, {10, 10}},
         {{5, 10}, {15, 10}},
         {50, 5, 15},
         {1, 2, 2},
         100,
         20},
        {"exactly full lines", {{40, 10}, {40, 10}, {40, 10}}, {{5, 10}, {15, 10}}, {20, 60, 20}, {1, 1, 2}, 80, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        make();
        std::vector<TablePtr> made;
        for (Size s : c.sizes) {
            made.push_back(builder(s));
            model->insertBuilder(made.back());
        }
        ASSERT_EQ(model->lines().size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_DOUBLE_EQ(model->lines()[i].scrollCoord, c.lines[i].first) << "line " << i + 1;
            EXPECT_DOUBLE_EQ(model->lines()[i].scrollSize, c.lines[i].second) << "line " << i + 1;
        }
        for (std::size_t i = 0; i < made.size(); ++i) {
            EXPECT_DOUBLE_EQ(made[i]->get("limitedCoord").asNumber(), c.limitedCoords[i]) << "builder " << i + 1;
            EXPECT_EQ(made[i]->get("mosaicLineIndex").asNumber(), c.lineIndexes[i]) << "builder " << i + 1;
            EXPECT_EQ(made[i]->get("mosaicPageIndex").asNumber(), static_cast<double>(i + 1));
        }
        // The limited total is the widest line and not the sum of the lines: 60 in the first case,
        // 100 when one builder exceeds the limit.
        EXPECT_DOUBLE_EQ(model->totalLimitedSize(), c.totalLimited);
        EXPECT_DOUBLE_EQ(model->totalScrollableSize(), c.totalScrollable);
        // The places come from `scrollSize` alone, which is why a builder has to state its size
        // before any page exists.
        EXPECT_EQ(builds, 0) << "inserting builds no page";
    }
}

TEST_F(LineMosaicTest, TheYearWheelKeepsAHandfulOfPagesAndFollowsTheContent) {
    make();
    const auto made = fill(102, {80, 24});
    EXPECT_EQ(model->lines().size(), 102u);
    EXPECT_DOUBLE_EQ(model->totalScrollableSize(), 102 * 24);

    // Lines are centred at 12, 36, 60, 84, ...; the window is -60 .. 70. At rest line 4 (72 .. 96)
    // lies outside; moved by -2 its centre is at 82 (70 .. 94) and it touches the window's end; at
    // -1 (83) it stays outside.
    struct Case {
        const char* label;
        double contentY;
        std::vector<int> built;
    };
    const std::vector<Case> cases = {
        {"at rest", 0, {1, 2, 3}},
        {"a line centred at 83 is outside", -1, {1, 2, 3}},
        {"a line centred at 82 touches the end", -2, {1, 2, 3, 4}},
        {"scrolled down the strip", -1000, {40, 41, 42, 43, 44, 45}},
        {"a line ending at -60 touches the start", -1212, {48, 49, 50, 51, 52, 53, 54}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one model and run in order, so each starts with the pages of the one
        // before and also tests that the old ones are dropped.
        pages->setContentCoord("y", c.contentY);
        model->unloadInvisiblePages();
        model->loadVisiblePages();
        std::vector<int> built;
        for (const auto& b : model->builders())
            if (model->pageOf(b)) built.push_back(clampToInt(b->get("mosaicPageIndex").asNumber()));
        EXPECT_EQ(built, c.built);
        // The content's own child count catches a page that the model has forgotten but left on
        // display.
        EXPECT_EQ(pages->content()->numChildren(), static_cast<int>(c.built.size()));
    }
    // A built page sits at its builder's target place in the content.
    const auto page = model->pageOf(made[49]);
    ASSERT_TRUE(page);
    EXPECT_DOUBLE_EQ(page->x(), 40);
    EXPECT_DOUBLE_EQ(page->y(), 49 * 24 + 12);
}

TEST_F(LineMosaicTest, LookupsByPositionTakeTheLaterLineOnABoundaryAndClampBeyondTheEnds) {
    make();
    fill(3, {30, 24});  // two lines: [1, 2] 0..24 and [3] 24..48
    fill(2, {80, 24});  // lines [4] 48..72 and [5] 72..96
    struct Case {
        const char* label;
        double position;  // a content coordinate
        std::optional<int> plain, clamped;
    };
    const std::vector<Case> cases = {
        {"the first line's start", 0, 1, 1},           {"inside the first line", -10, 1, 1},
        {"the boundary of lines 1 and 2", -24, 3, 3},  {"the boundary of lines 3 and 4", -72, 5, 5},
        {"above the first line", 1, std::nullopt, 1},  {"the content's end", -96, std::nullopt, 5},
        {"far past the end", -10000, std::nullopt, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(model->getBuilderIndexForPosition(c.position), c.plain);
        EXPECT_EQ(model->getBuilderIndexForPositionClamped(c.position), c.clamped);
    }
    // Clamping needs at least one line to clamp to, so an empty model still answers with nothing.
    make();
    EXPECT_EQ(model->getBuilderIndexForPositionClamped(0), std::nullopt) << "no lines";
}

TEST_F(LineMosaicTest, TheComparatorOrdersInsertionsAndReordering) {
    // The axes and the window's start are left out here. The expected places still stack along y,
    // so the defaults are x as the limited and y as the scrollable axis.
    auto config = Table::make({{"maxLimitedSize", 80}, {"maxScrollableSize", 70}});
    // Ascending by `year`: "lt" when the existing builder's year is smaller.
    config->set("comparator", Function::fromValue([](const Values& a) {
                    // The comparator gets the existing builder first and the new one second, and
                    // its answer describes the existing one relative to the new one.
                    const double existing = arg(a, 0)["year"].asNumber();
                    const double added = arg(a, 1)["year"].asNumber();
                    return Value(existing < added ? "lt" : existing == added ? "eq" : "gt");
                }));
    make(config);
    std::vector<TablePtr> made;
    // Inserted out of order and with 1970 twice, to show both the sorting and the treatment of
    // equal keys.
    for (double year : {1990, 1970, 2000, 1980, 1970}) {
        made.push_back(builder({80, 24}, year));
        model->insertBuilder(made.back());
    }
    std::vector<double> years;
    for (const auto& b : model->builders()) years.push_back(b->get("year").asNumber());
    EXPECT_EQ(years, (std::vector<double>{1970, 1970, 1980, 1990, 2000}));
    // The later of two equal builders went in front of the earlier one.
    EXPECT_EQ(model->builders()[0], made[4]);
    // Equal keys cannot tell the two builders apart, so the lookup has to compare the tables
    // themselves. made[4] is at 1 and made[1] at 2.
    EXPECT_EQ(model->getBuilderIndex(made[1]), 2) << "found by a linear search next to its equal";
    EXPECT_EQ(model->getBuilderIndex(made[3]), 3);
    // A builder that was never inserted has no index, even though its year would fit between two
    // others.
    EXPECT_EQ(model->getBuilderIndex(builder({1, 1}, 1985)), std::nullopt);
    EXPECT_EQ(indexes(model->builders()), (std::vector<int>{1, 2, 3, 4, 5}));

    // Change the keys and reorder.
    made[2]->set("year", 1900);
    // Changing a key does not move the builder by itself; the order and the places are brought up
    // to date here. The new order is 1900, 1970, 1970, 1980, 1990, so made[0] is fifth, centred at
    // 96 + 12 = 108.
    model->reorderBuilders();
    EXPECT_EQ(model->builders()[0], made[2]);
    EXPECT_EQ(made[2]->get("mosaicPageIndex").asNumber(), 1);
    EXPECT_DOUBLE_EQ(model->getTargetPositionForBuilder(made[0]).scrollCoord, 4 * 24 + 12);
}

TEST_F(LineMosaicTest, WithoutAComparatorBuildersKeepTheirOrderAndCannotBeReordered) {
    make();
    const auto made = fill(3, {80, 24});
    EXPECT_EQ(model->builders(), made);
    {
        ScopedLogCapture log;
        const auto answer = model->indexOfBuilder(made[0]);
        // Without a comparator the old lookup answers with the place after the last builder, 3 +
        // 1, and says not found, even for a builder that is in the model. getBuilderIndex does
        // find such builders.
        EXPECT_EQ(answer.position, 4);
        EXPECT_FALSE(answer.found);
        EXPECT_TRUE(log.contains(
            "WARNING :: LineMosaic :: indexOfBuilder :: This function is deprecated. Use getBuilderIndex instead"));
    }
    EXPECT_EQ(model->getBuilderIndex(made[1]), 2);
    try {
        model->reorderBuilders();
        FAIL() << "reordering without a comparator raised nothing";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "LineMosaic :: reorderBuilders :: the model has no comparator to reorder by");
    }
    // The refused reordering must leave the order as it was.
    EXPECT_EQ(model->builders(), made);
}

TEST_F(LineMosaicTest, RemovingAndReloadingBuildersDestroysTheirPagesOnly) {
    make();
    const auto made = fill(5, {80, 24});
    model->loadVisiblePages();
    // These pointers keep the pages alive after their removal, so their parents can still be
    // checked.
    const auto first = model->pageOf(made[0]);
    const auto second = model->pageOf(made[1]);
    ASSERT_TRUE(first && second);

    // The index is 1-based, so this is made[0]; the others move up by one and made[1] becomes
    // number 1.
    model->removeBuilder(1);
    EXPECT_EQ(first->parent(), nullptr) << "the removed builder's page left the content";
    EXPECT_EQ(model->builders().size(), 4u);
    EXPECT_EQ(made[1]->get("mosaicPageIndex").asNumber(), 1);
    // Its target is now 12, yet the page still sits at 36. Removing a builder updates the places
    // but does not move built pages, so moving them is left to the caller.
    EXPECT_DOUBLE_EQ(second->y(), 36) << "other pages stay where they were";
    model->removeBuilder(0);
    // Four builders are left, so 0 and 5 lie just outside 1 .. 4, and such calls change nothing.
    model->removeBuilder(5);
    EXPECT_EQ(model->builders().size(), 4u) << "no builder at those indexes";

    // Reloading a visible builder builds a new page; an invisible one is left alone.
    builds = 0;
    // made[1] now covers 0 to 24 and is visible, so its old page is replaced at once.
    model->reloadBuilder(made[1]);
    EXPECT_EQ(builds, 1);
    EXPECT_NE(model->pageOf(made[1]), second);
    EXPECT_EQ(second->parent(), nullptr);
    // made[4] is now the fourth line, 72 to 96, which starts beyond the window's end at 70, so no
    // page is built for it.
    model->reloadBuilder(made[4]);
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(model->pageOf(made[4]));
}

TEST_F(LineMosaicTest, TheModelHoldsPagesWeaklyAndRebuildsOnesRemovedBehindItsBack) {
    make();
    const auto made = fill(2, {80, 24});
    model->loadVisiblePages();
    // The temporary pointer returned here ends with the statement, so nothing but the content
    // group had been keeping the page alive.
    model->pageOf(made[0])->removeSelf();
    EXPECT_FALSE(model->pageOf(made[0])) << "the content group owned the page";
    builds = 0;
    // Loading returns the builders that got a page in this call. Page 2 is still there, so just
    // builder 1 is listed.
    EXPECT_EQ(indexes(model->loadVisiblePages()), (std::vector<int>{1}));
    EXPECT_EQ(builds, 1);
}

TEST_F(LineMosaicTest, PagesThatAreGameObjectsFollowTheContainer) {
    make();
    auto b = builder({80, 24});
    std::shared_ptr<Group> page;
    b->set("build", Function::fromValue([&page](const Values&) {
               page = std::make_shared<Group>();
               // The page gets the game object features before it is returned, so the model can
               // recognise them and tie the page to the container.
               QKGameObject::addFeaturesTo(Value(page));
               return Value(std::static_pointer_cast<DisplayObject>(page));
           }));
    model->insertBuilder(b);
    // Started before loading, so the page joins a container that is already alive and has to be
    // started on joining.
    QKGameObject::of(Value(std::static_pointer_cast<Group>(pages)))->start();
    model->loadVisiblePages();
    ASSERT_TRUE(page);
    const auto feature = QKGameObject::of(Value(page));
    EXPECT_TRUE(feature->isAlive()) << "started under a living container";
    EXPECT_TRUE(QKGameObject::of(Value(std::static_pointer_cast<Group>(pages)))->hasChild(Value(page)));
    // Removing the builder also ends the page's life as a game object. `page` and `feature` are
    // still held here, so the state can be read afterwards.
    model->removeBuilder(1);
    EXPECT_TRUE(feature->isDead());
    EXPECT_FALSE(QKGameObject::of(Value(std::static_pointer_cast<Group>(pages)))->hasChild(Value(page)));
}

TEST_F(LineMosaicTest, BadBuildersAndConfigurationsRaise) {
    struct Case {
        const char* label;
        std::function<void()> call;
        std::string message;
    };
    make();
    // The first two cases parse a configuration alone and need no model. The third inserts into
    // the model made above, which has to stay empty.
    const std::vector<Case> cases = {
        {"no window end",
         [] {
             LineMosaic::Config::fromValue(Value(Table::make({{"maxLimitedSize", 80}})));
         },
         "LineMosaic: `maxScrollableSize` must be a number, got nil"},
        {"an axis that is none",
         [] {
             LineMosaic::Config::fromValue(Value(Table::make({{"limitedCoord", "z"}, {"maxScrollableSize", 1}})));
         },
         "LineMosaic: `limitedCoord` must be \"x\" or \"y\""},
        {"a builder without a size", [this] { model->insertBuilder(Table::make()); },
         "LineMosaic :: insertBuilder :: a builder needs a `scrollSize` {x, y}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call();
            ADD_FAILURE() << "nothing raised";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_TRUE(model->builders().empty()) << "the bad builder never joined";
}

TEST_F(LineMosaicTest, TheModulesBuildAContainerWithItsModelAndController) {
    // The modules are defined before they are required by their dotted names.
    QKModules::defineModules("");
    const Value scrollPages = QKRequire::require("QKWidget.ScrollPages.ScrollPages");
    const Value lineMosaic = QKRequire::require("QKWidget.ScrollPages.Models.LineMosaic");
    ASSERT_TRUE(scrollPages.isTable() && lineMosaic.isTable());

    Value seenModel;
    auto controllerModule = Table::make();
    // Stands in for a controller module: the container calls `new` with itself and the controller
    // configuration. Reading the model inside the call proves that it is there by the time the
    // controller is made.
    controllerModule->set("new", Function::fromValue([&seenModel](const Values& a) {
                              const auto container = std::dynamic_pointer_cast<ScrollPages>(arg(a, 0).asObject());
                              seenModel = container->model();  // the model is made first
                              auto controller = Table::make({{"scrollSize", arg(a, 1)["scrollSize"]}});
                              // A plain table with game object features is enough of a controller
                              // for the container to start and stop.
                              QKGameObject::addFeaturesTo(Value(controller));
                              return Value(controller);
                          }));
    const auto table = Table::make({{"Model", lineMosaic},
                                    {"modelConfig", Value(Table::make({{"maxScrollableSize", 70}}))},
                                    {"Controller", Value(controllerModule)},
                                    {"controllerConfig", Value(Table::make({{"scrollSize", 120}}))}});
    // Called through the module table, `new` returns a list of values, and the container is the
    // first.
    const Value made = arg(scrollPages["new"].asFunction().call(Value(table)), 0);
    const auto container = std::dynamic_pointer_cast<ScrollPages>(made.asObject());
    ASSERT_TRUE(container);
    EXPECT_TRUE(container->lineMosaic());
    EXPECT_EQ(seenModel, container->model());
    EXPECT_EQ(container->controller()["scrollSize"], Value(120));
    EXPECT_EQ(container->content()->parent(), container.get());
    const auto feature = QKGameObject::of(made);
    ASSERT_TRUE(feature);
    feature->start();
    // Kept in a variable because the container lets go of its controller on removal, and the
    // feature's state is checked after that.
    const auto controllerFeature = QKGameObject::of(container->controller());
    EXPECT_TRUE(controllerFeature->isAlive()) << "the controller starts with the container";
    engine.stage().insert(container);
    container->removeSelf();
    EXPECT_TRUE(controllerFeature->isDead()) << "removal stops the controller";
    EXPECT_TRUE(container->controller().isNil());

    try {
        // The model is given and the controller left out, so the error must name `Controller`.
        scrollPages["new"].asFunction().call(Value(Table::make({{"Model", lineMosaic}})));
        ADD_FAILURE() << "a container without a controller module raised nothing";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "ScrollPages :: new :: `Controller` must be a module with new, got nil");
    }
}

}  // namespace
}  // namespace qk
