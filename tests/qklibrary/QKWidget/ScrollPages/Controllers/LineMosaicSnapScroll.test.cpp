/*
 * Plays touches and frames against the free and the snapping line controllers on a real stage,
 * then checks where the content group ends up and when a snap is running. A test calls make to
 * build the container, model, controller and lines, then start, then alternates touches with
 * frames of the loop. The content's y is the negative of the scroll position, so line n rests on
 * the origin at -(24n - 12). Calling make again within a test replaces the fixture's pointers,
 * which is how the table-driven tests get a fresh controller for each case.
 */
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicSnapScroll.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../../../KernelTestSupport.hpp"
#include "platform/Error.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineMosaicScroll.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// The year picker's wheel: 102 lines of 80 x 24 in the window -60 .. 70, a 120-unit touch area
// shifted up by 57, the container at (100, 200) on the stage.
class ScrollControllerTest : public EngineTest {
protected:
    ScrollPagesPtr pages;
    std::shared_ptr<MosaicScrollController> controller;
    std::vector<TablePtr> builders;
    // Stays 0 in these tests, so the coasting speeds they expect depend on the distance per frame
    // and not on touch times.
    double touchTime = 0;

    template <class C>
    std::shared_ptr<C> make(TablePtr controllerConfig = nullptr, int count = 102) {
        // A table passed in is used as it stands and not merged with these defaults, so a test
        // that passes one also drops the touch area offset.
        if (!controllerConfig)
            controllerConfig =
                Table::make({{"scrollSize", 120}, {"touchAreaOffset", Value(Table::make({{"y", -57}}))}});
        ScrollPages::Options options;
        options.model = [](const ScrollPagesPtr& container, const Value& c) {
            return Value(LineMosaic::new_(container, c));
        };
        options.modelConfig = Value(Table::make({{"limitedCoord", "x"},
                                                 {"scrollableCoord", "y"},
                                                 {"maxLimitedSize", 80},
                                                 {"minScrollableSize", -60},
                                                 {"maxScrollableSize", 70}}));
        // The controller class comes from the template argument, so one fixture serves both
        // controllers.
        options.controller = [](const ScrollPagesPtr& container, const Value& c) {
            return Value(C::new_(container, c));
        };
        options.controllerConfig = Value(controllerConfig);
        pages = ScrollPages::new_(std::move(options));
        pages->setPosition(100, 200);
        engine.stage().insert(pages);
        builders.clear();
        // The lines go in after the controller exists, so it has to cope with a model that starts
        // empty and grows. Builder i covers 24i to 24i + 24 and is centred at 24i + 12: builder 0
        // at 12, builder 79 at 1908.
        for (int i = 0; i < count; ++i) {
            auto b = Table::make({{"scrollSize", Value(Table::make({{"x", 80}, {"y", 24}}))}, {"year", 1920 + i}});
            b->set("build", Function::fromValue([](const Values&) {
                       return Value(std::static_pointer_cast<DisplayObject>(std::make_shared<Rect>(80, 24)));
                   }));
            pages->lineMosaic()->insertBuilder(b);
            builders.push_back(b);
        }
        // The cast gives null if the container holds another kind of controller. The fixture keeps
        // the base pointer, while the caller gets the concrete type.
        auto made = std::dynamic_pointer_cast<C>(pages->controller().asObject());
        controller = made;
        return made;
    }

    void start() { QKGameObject::of(Value(std::static_pointer_cast<Group>(pages)))->start(); }
    // `y` is an offset from stage y 230, which is 30 units past the container's origin; x 140 is
    // the middle of the 80-wide lines (100 + 40). A growing `y` pulls the content toward its
    // start.
    void touch(const char* phase, double y, double id = 1) {
        engine.stage().touch(TouchInput{id, phase, 140, 230 + y, touchTime});
    }
    double content() const { return pages->content()->y(); }
    // Drags from 0 by `step` units a frame for `frames` frames, stepping a frame after each move.
    void drag(double step, int frames) {
        touch("began", 0);
        // One frame per move makes `step` the speed in units a frame at the moment of release.
        for (int i = 1; i <= frames; ++i) {
            touch("moved", step * i);
            loop.step();
        }
    }
};

TEST_F(ScrollControllerTest, CoastingKeeps92PercentAboveOnePointSixUnitsAFrame) {
    struct Case {
        const char* label;
        double step;
        std::vector<double> moves;  // the content's moves on the frames after the release
    };
    // 10 decays to 9.2, 8.464 and 7.78688. 1.6 is not above the limit, so nothing moves. 1.7 gives
    // one move of 1.564, which is below the limit, so the next frame stands still.
    const std::vector<Case> cases = {
        {"10 units a frame", 10, {9.2, 9.2 * 0.92, 9.2 * 0.92 * 0.92}},
        {"1.6 units a frame stops at once", 1.6, {0, 0}},
        {"1.7 units a frame", 1.7, {1.7 * 0.92, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The scroll range is 0 to 2328, so starting at 1000 keeps the clamping at the ends out of
        // the measured moves.
        make<LineMosaicScroll>(Table::make({{"scrollSize", 120}, {"startPosition", 1000}}));
        start();
        EXPECT_DOUBLE_EQ(content(), -1000);
        drag(-c.step, 3);
        touch("ended", -c.step * 3);
        for (double expected : c.moves) {
            const double before = content();
            loop.step();
            // The coordinate falls as the content scrolls on, so before minus after is the
            // positive distance.
            EXPECT_NEAR(before - content(), expected, 1e-9);
        }
    }
}

TEST_F(ScrollControllerTest, TheFreeControllerClampsAtBothEndsAndShortContentStaysAtZero) {
    make<LineMosaicScroll>(Table::make({{"scrollSize", 120}}));
    start();
    // The finger travels 60 units past the start, and this controller holds the content at 0
    // instead of banding it.
    drag(30, 2);
    EXPECT_DOUBLE_EQ(content(), 0) << "the start never passes the origin";
    touch("ended", 60);
    auto free = std::static_pointer_cast<LineMosaicScroll>(controller);
    // The strip is 102 * 24 = 2448 long and 120 of it is visible, which leaves 2328 as the last
    // position.
    free->setScrollPosition(5000);
    EXPECT_DOUBLE_EQ(content(), -(102 * 24 - 120)) << "the end never passes the visible extent";

    // Three lines take 72 units and fit into the 120 visible ones, so a 90-unit drag has nothing
    // to scroll.
    make<LineMosaicScroll>(Table::make({{"scrollSize", 120}}), 3);
    start();
    drag(-30, 3);
    EXPECT_DOUBLE_EQ(content(), 0);
}

TEST_F(ScrollControllerTest, DraggingPastAnEndRubberBandsAndSnapsBack) {
    auto snap = make<LineMosaicSnapScroll>();
    start();
    snap->setScrollPosition(12);  // line 1's centre on the origin
    loop.step();
    EXPECT_DOUBLE_EQ(content(), -12);
    EXPECT_FALSE(snap->isSnappingContent());

    drag(21, 2);  // the target is 30 past the start
    // The drag aims at -12 + 42 = 30, and the band shows 2 * sqrt(30), about 10.95.
    EXPECT_NEAR(content(), 2 * std::sqrt(30.0), 1e-9);
    touch("ended", 42);
    EXPECT_EQ(snap->vel(), 0) << "the band leaves no velocity";
    loop.step();
    EXPECT_TRUE(snap->isSnappingContent());
    // The way back from 10.95 to -12 is about 23 units, worth 11.5 ms, so the lower limit of 200
    // ms applies.
    run(150);
    EXPECT_TRUE(snap->isSnappingContent()) << "a short snap takes 200 ms";
    run(60);
    EXPECT_FALSE(snap->isSnappingContent());
    EXPECT_DOUBLE_EQ(content(), -12);
    EXPECT_EQ(snap->getFocusedIndex(), 1);
}

TEST_F(ScrollControllerTest, SnapsTakeHalfAMillisecondPerUnitWithin200And800) {
    struct Case {
        const char* label;
        int index;
        double ms;
    };
    const std::vector<Case> cases = {
        {"the next year: 12 ms raised to 200", 2, 200},
        {"ten years: 120 ms raised to 200", 11, 200},
        {"50 years: 600 ms", 51, 600},
        {"90 years: 1080 ms lowered to 800", 91, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto snap = make<LineMosaicSnapScroll>();
        start();
        snap->setScrollPosition(12);
        loop.step();
        snap->focusOnItem(c.index);
        // The focused index changes with the request, while the content still has its whole way to
        // go.
        EXPECT_EQ(snap->getFocusedIndex(), c.index);
        // Looking 25 ms before and 25 ms after the expected end pins the duration without relying
        // on the exact frame it ends in.
        run(c.ms - 25);
        EXPECT_TRUE(snap->isSnappingContent());
        run(50);
        EXPECT_FALSE(snap->isSnappingContent());
        EXPECT_DOUBLE_EQ(content(), -(24.0 * c.index - 12));
    }
}

TEST_F(ScrollControllerTest, FocusOnItemIsLimitedAndTheOffsetsKeepTheEndsUnfocused) {
    struct Case {
        const char* label;
        int offsets;
        int asked;
        int focused;
    };
    // With offsets of 1 the focusable range shrinks from 1 .. 102 to 2 .. 101.
    const std::vector<Case> cases = {
        {"0 is limited to 1", 0, 0, 1},
        {"past the end is limited to the last", 0, 500, 102},
        {"offsets 1: the first is never focused", 1, 1, 2},
        {"offsets 1: the last is never focused", 1, 102, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto snap = make<LineMosaicSnapScroll>(Table::make({{"scrollSize", 120},
                                                            {"focusedIndex", 50},
                                                            {"leftFocusOffset", c.offsets},
                                                            {"rightFocusOffset", c.offsets}}));
        start();
        snap->setScrollPosition(50 * 24 - 12);
        loop.step();
        snap->focusOnItem(c.asked);
        // The longest trip here is 52 lines, 1248 units or 624 ms, so a second is enough for each
        // case.
        run(1000);
        EXPECT_EQ(snap->getFocusedIndex(), c.focused);
        EXPECT_DOUBLE_EQ(content(), -(24.0 * c.focused - 12));
    }
}

TEST_F(ScrollControllerTest, TheYearPickerStartsOnItsLineWithoutMovingAndTouchesWaitForTheSnap) {
    auto snap = make<LineMosaicSnapScroll>();
    start();
    const double separator = pages->lineMosaic()->getTargetPositionForBuilder(builders[79]).scrollCoord;
    snap->setScrollPosition(separator);
    loop.step();
    EXPECT_EQ(snap->getFocusedIndex(), 80);
    EXPECT_FALSE(snap->isSnappingContent());
    EXPECT_LE(pages->lineMosaic()->builtPageCount(), 7) << "only the lines in the window are built";

    snap->focusOnItem(snap->getFocusedIndex() - 1);
    ASSERT_TRUE(snap->isSnappingContent());
    touch("began", 0);
    EXPECT_FALSE(snap->isDragging()) << "a running snap swallows touches";
    touch("ended", 0);
    run(250);
    EXPECT_EQ(snap->getFocusedIndex(), 79);
    EXPECT_DOUBLE_EQ(content(), -separator + 24);
}

TEST_F(ScrollControllerTest, CancelTouchEndsTheDragAndMisuseRaises) {
    auto snap = make<LineMosaicSnapScroll>();
    start();
    touch("began", 0);
    ASSERT_TRUE(snap->isDragging());
    ControllerLib::cancelTouch(*snap);
    EXPECT_FALSE(snap->isDragging());

    struct Case {
        const char* label;
        std::function<void()> call;
        std::string message;
    };
    // The first call raises while make is still building the container. The other two capture
    // `snap` by value, so they hold the controller themselves, whatever the fixture points to.
    const std::vector<Case> cases = {
        {"unequal focus offsets",
         [this] {
             make<LineMosaicSnapScroll>(
                 Table::make({{"scrollSize", 120}, {"leftFocusOffset", 1}, {"rightFocusOffset", 2}}));
         },
         "LineMosaicSnapScroll :: Error known issue when leftFocusOffset and rightFocusOffset are different"},
        {"removePages without params", [snap] { snap->removePages({}, Value()); },
         "LineMosaicSnapScroll :: removePages :: params must be a table, got nil"},
        {"transitionAllPagesToTargetPosition without params",
         [snap] { snap->transitionAllPagesToTargetPosition(Value()); },
         "LineMosaicSnapScroll :: transitionAllPagesToTargetPosition :: params must be a table, got nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            c.call();
            // This failure does not throw, so the remaining cases still run. An exception that is
            // not an Error passes the handler and fails the test.
            ADD_FAILURE() << "nothing raised";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(ScrollControllerTest, RemovingPagesFliesNewcomersInAndMovesTheRestIntoPlace) {
    auto snap = make<LineMosaicSnapScroll>(nullptr, 6);
    start();
    auto model = pages->lineMosaic();
    ASSERT_FALSE(model->pageOf(builders[3])) << "line 4 lies outside the window";
    const auto second = model->pageOf(builders[1]);
    bool completed = false;
    auto params = Table::make({{"transitionTime", 100}, {"delayStep", 50}});
    params->set("onComplete", Function::fromVoid([&completed](const Values&) { completed = true; }));
    snap->removePages({builders[0]}, Value(params), 0, 500);
    const auto newcomer = model->pageOf(builders[3]);
    ASSERT_TRUE(newcomer);
    EXPECT_DOUBLE_EQ(newcomer->y(), 500) << "the newcomer starts where it was told";
    // The three pages start after 0, 50 and 100 ms and fly for 100 ms, so they land at 100, 150
    // and 200 ms.
    run(110);
    EXPECT_DOUBLE_EQ(second->y(), 12) << "the first moved page is in place after its 100 ms";
    EXPECT_GT(newcomer->y(), 60) << "the later pages start 50 ms apart";
    EXPECT_FALSE(completed);
    run(100);
    EXPECT_DOUBLE_EQ(newcomer->y(), 60) << "the last moved page starts 100 ms in";
    EXPECT_FALSE(completed) << "the completion waits for the last delay and the time: 250 ms";
    run(50);
    EXPECT_TRUE(completed);
}

TEST_F(ScrollControllerTest, AControllerNobodyNamesKeepsCoastingUntilItsContainerIsRemoved) {
    make<LineMosaicScroll>(Table::make({{"scrollSize", 120}, {"startPosition", 1000}}));
    start();
    drag(-10, 3);
    touch("ended", -30);
    // Holding the content group keeps its position readable after the container is gone.
    const GroupPtr content = pages->content();
    const std::weak_ptr<MosaicScrollController> weak = controller;
    // A raw pointer, because a shared one would keep the container and its controller alive past
    // the removal and the weak pointer would not expire.
    Group* container = pages.get();
    pages.reset();
    controller.reset();
    builders.clear();
    ASSERT_FALSE(weak.expired()) << "the stage holds the container, the container its controller";
    double before = content->y();
    loop.step();
    EXPECT_NEAR(before - content->y(), 9.2, 1e-9);

    container->removeSelf();
    EXPECT_TRUE(weak.expired()) << "removal stops the controller and lets it go";
    before = content->y();
    loop.step();
    // A controller still running would have moved the content by another 8.464 units.
    EXPECT_EQ(content->y(), before);
}

TEST_F(ScrollControllerTest, APageHandsADragOf8UnitsOverToTheScroll) {
    struct Case {
        const char* label;
        double move;
        std::vector<std::string> pagePhases;
        bool drags;
    };
    const std::vector<Case> cases = {
        {"7 units stay with the page", 7, {"began", "moved", "ended"}, false},
        {"8 units go to the scroll", 8, {"began", "cancelled"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto snap = make<LineMosaicSnapScroll>();
        start();
        snap->setScrollPosition(12);
        loop.step();
        // A page object above the content, whose listener table hands drags over.
        std::vector<std::string> phases;
        auto page = std::make_shared<Rect>(80, 24);
        // At (40, 12) in content that sits at -12, the page is centred on stage (140, 200),
        // exactly where the touches land.
        page->setPosition(40, 12);
        pages->content()->insert(page);
        auto listener = Table::make();
        listener->set("touch", snap->newTouchListenerForObjects(Function([&phases](const Values& a) -> Values {
            // Called through a listener table, the callback finds the event in its second
            // argument.
            phases.push_back(arg(a, 1)["phase"].stringOr(""));
            return {true};
        })));
        page->addEventListener("touch", listener);
        engine.stage().touch(TouchInput{1, "began", 140, 200, now()});
        // The page takes the focus for touch 1, as a pressed button would, so the moves come to
        // its listener and it is the wrapper that has to pass a drag on.
        engine.stage().setFocus(page, Value(1));
        engine.stage().touch(TouchInput{1, "moved", 140, 200 + c.move, now()});
        EXPECT_EQ(snap->isDragging(), c.drags);
        // After a hand-over the page has already been told `cancelled`, so an end is sent here
        // just for the short move.
        if (!c.drags) engine.stage().touch(TouchInput{1, "ended", 140, 200 + c.move, now()});
        EXPECT_EQ(phases, c.pagePhases);
        if (c.drags) {
            engine.stage().touch(TouchInput{1, "moved", 140, 200 + 20, now()});
            loop.step();
            // The 8 units spent on the hand-over do not count, which leaves -12 + 12 = 0. That is
            // the start itself, so no rubber band bends the result.
            EXPECT_DOUBLE_EQ(content(), -12 + 20 - 8) << "the drag starts at the handed-over move";
            engine.stage().touch(TouchInput{1, "ended", 140, 220, now()});
        }
    }
}

}  // namespace
}  // namespace qk
