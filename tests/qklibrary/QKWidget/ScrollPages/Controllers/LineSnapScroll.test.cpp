/*
 * Plays swipes, taps and focus requests on a strip of five 320 x 480 pages and checks which page
 * comes to rest on the origin, how long that takes and who receives touches meanwhile. The
 * fixture's make both builds and starts the container, so a test can touch the stage right after
 * it, but frames have to run before the content follows. Page n rests with the content at -(n - 1)
 * * 320. Buttons on the pages write to a shared list, which tells touches that reach a page from
 * those that move the scroll.
 */
#include "qklibrary/QKWidget/ScrollPages/Controllers/LineSnapScroll.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../../../KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// Five screen-sized pages side by side, turned one at a time.
class LineSnapScrollTest : public EngineTest {
protected:
    ScrollPagesPtr pages;
    std::shared_ptr<LineSnapScroll> controller;
    std::vector<std::string> pageTouches;

    void make(TablePtr extra = nullptr) {
        auto config = Table::make({{"scrollSize", 320}});
        // Entries of `extra` win over the default of the same key. Returning true keeps the
        // iteration going to the last entry.
        if (extra)
            extra->forEach([&](const Value& k, const Value& v) {
                config->set(k, v);
                return true;
            });
        ScrollPages::Options options;
        options.model = [](const ScrollPagesPtr& container, const Value& c) {
            return Value(LineMosaic::new_(container, c));
        };
        options.modelConfig = Value(Table::make({{"limitedCoord", "y"},
                                                 {"scrollableCoord", "x"},
                                                 {"maxLimitedSize", 480},
                                                 {"minScrollableSize", 0},
                                                 {"maxScrollableSize", 320}}));
        options.controller = [](const ScrollPagesPtr& container, const Value& c) {
            return Value(LineSnapScroll::new_(container, c));
        };
        options.controllerConfig = Value(config);
        pages = ScrollPages::new_(std::move(options));
        engine.stage().insert(pages);
        for (int i = 0; i < 5; ++i) {
            auto b = Table::make({{"scrollSize", Value(Table::make({{"x", 320}, {"y", 480}}))}});
            b->set("build", Function::fromValue([this](const Values&) {
                       // A small button near the page's top left corner that records its touches.
                       auto page = std::make_shared<Group>();
                       auto button = std::make_shared<Rect>(40, 40);
                       // Positions count from the page's centre, so (-140, -220) puts the button's
                       // centre 20 units in from both edges of the corner.
                       button->setPosition(-140, -220);
                       button->addEventListener("touch", Function([this](const Values& a) -> Values {
                                                    // A plain function listener gets the event as its
                                                    // first argument.
                                                    pageTouches.push_back(arg(a, 0)["phase"].stringOr(""));
                                                    return {true};
                                                }));
                       page->insert(button);
                       return Value(std::static_pointer_cast<DisplayObject>(page));
                   }));
            pages->lineMosaic()->insertBuilder(b);
        }
        controller = std::dynamic_pointer_cast<LineSnapScroll>(pages->controller().asObject());
        QKGameObject::of(Value(std::static_pointer_cast<Group>(pages)))->start();
    }
    // The default y of 300 is far below the buttons, which end at 40, so such touches are meant
    // for the scroll.
    void touch(const char* phase, double x, double y = 300) { engine.stage().touch(TouchInput{1, phase, x, y, now()}); }
    // The frame between the move and the release lets the content follow the finger before the
    // swipe is judged.
    void swipe(double d) {
        touch("began", 200);
        touch("moved", 200 + d);
        loop.step();
        touch("ended", 200 + d);
    }
    double content() const { return pages->content()->x(); }
};

TEST_F(LineSnapScrollTest, ASwipeOfMoreThan50UnitsTurnsThePage) {
    struct Case {
        const char* label;
        int from;
        double d;
        int to;
    };
    // The threshold is exclusive: 50 returns and 51 turns. On pages 1 and 5 there is no neighbour
    // on that side, so even 200 units lead back to the same page.
    const std::vector<Case> cases = {
        {"exactly 50 units snaps back", 1, -50, 1},
        {"51 units toward the start turn to the next page", 1, -51, 2},
        {"toward the previous page on page 1", 1, 51, 1},
        {"toward the previous page on page 3", 3, 120, 2},
        {"toward the next page on the last", 5, -200, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        make(Table::make({{"focusedIndex", c.from}}));
        EXPECT_DOUBLE_EQ(content(), -(c.from - 1) * 320.0) << "the focused page starts on the origin";
        swipe(c.d);
        // Long enough for a turn or a return to finish, so the checks see the strip at rest.
        run(1000);
        EXPECT_EQ(controller->getFocusedIndex(), c.to);
        EXPECT_DOUBLE_EQ(content(), -(c.to - 1) * 320.0);
        EXPECT_FALSE(controller->isSnapping());
    }
}

TEST_F(LineSnapScrollTest, ATapStartsNoSnapAndAShortDragSnapsBackIn200Ms) {
    make();
    touch("began", 200);
    touch("ended", 200);
    loop.step();
    EXPECT_FALSE(controller->isSnapping());
    // Besides no snap running, none may be waiting for a later frame.
    EXPECT_FALSE(controller->isSnapDue());

    // 6 units are far below the threshold of 50, so page 1 stays focused and the content has just
    // those 6 units to return.
    swipe(-6);
    EXPECT_DOUBLE_EQ(content(), -6);
    loop.step();
    ASSERT_TRUE(controller->isSnapping());
    // Still running after 170 ms and over 40 ms later, which encloses the 200 ms.
    run(170);
    EXPECT_TRUE(controller->isSnapping());
    run(40);
    EXPECT_FALSE(controller->isSnapping());
    EXPECT_DOUBLE_EQ(content(), 0);
}

TEST_F(LineSnapScrollTest, ElasticEndsBandTheDragAndSnapBackWithQuinticEasing) {
    struct Case {
        const char* label;
        bool elastic;
        double shown;
    };
    // 100 units of finger travel past the first page show as 20 with elastic ends and as the full
    // 100 without. Being out of the borders is reported just for the elastic case.
    for (const Case& c : {Case{"elastic", true, 20}, Case{"free", false, 100}}) {
        SCOPED_TRACE(c.label);
        make(Table::make({{"elasticOnBorders", c.elastic}}));
        touch("began", 200);
        touch("moved", 300);
        loop.step();
        EXPECT_DOUBLE_EQ(content(), c.shown);
        EXPECT_EQ(controller->isOutOfBorders(), c.elastic);
        touch("ended", 300);
        loop.step();
        run(100);
        if (c.elastic) {
            // Halfway through, quintic ease-out has done 97 % of the way; sine in-out would show 10.
            EXPECT_LT(content(), 1.0);
        }
        // The free case was dragged more than 50 units toward a page before the first, which does
        // not exist, so it also ends on page 1.
        run(800);
        EXPECT_DOUBLE_EQ(content(), 0);
    }
}

TEST_F(LineSnapScrollTest, TouchesDuringASnapReachPagesButNotTheScroll) {
    make();
    controller->focusOnItem(2);
    loop.step();
    ASSERT_TRUE(controller->isSnapping());
    touch("began", 200);
    EXPECT_FALSE(controller->isDragging()) << "the touch lock covers the scroll";
    touch("ended", 200);
    run(100);
    // The button must be hit while the strip is still moving, otherwise the next touches would
    // prove nothing about a running snap.
    ASSERT_TRUE(controller->isSnapping());
    // Page 2's button covers 0 .. 40 units from its page's top left corner, under the moving content.
    const double buttonX = content() + 320 + 20;
    touch("began", buttonX, 20);
    touch("ended", buttonX, 20);
    EXPECT_EQ(pageTouches, (std::vector<std::string>{"began", "ended"}));
    run(1000);
    touch("began", 200);
    EXPECT_TRUE(controller->isDragging()) << "the scroll listens again after the snap";
    touch("ended", 200);
}

TEST_F(LineSnapScrollTest, SetScrollEnabledIsDeprecatedAndDisablingSwallowsTouches) {
    make();
    {
        ScopedLogCapture log;
        controller->setScrollEnabled(false);
        EXPECT_TRUE(
            log.contains("WARNING :: LineSnapScroll :: setScrollEnabled :: This function is deprecated. Use "
                         "setScrollDisabled instead"));
    }
    // The flag sits on the touch area as a property, and the old call with false has to set it
    // just as setScrollDisabled(true) is expected to.
    EXPECT_TRUE(controller->touchArea()->getProperty("isScrollDisabled").truthy());
    swipe(-200);
    run(1000);
    EXPECT_EQ(controller->getFocusedIndex(), 1);
    EXPECT_DOUBLE_EQ(content(), 0);
    controller->setScrollDisabled(false);
    // The same swipe as before now turns the page, which shows that the first one failed because
    // of the flag and not for being too short.
    swipe(-200);
    run(1000);
    EXPECT_EQ(controller->getFocusedIndex(), 2);
}

}  // namespace
}  // namespace qk
