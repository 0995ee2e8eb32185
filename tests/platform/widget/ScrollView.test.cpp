/*
 * Plays touches into a stage and checks where a scroll view's content ends up. The fixture makes
 * its own stage the current one, and a view created afterwards attaches itself to it, so the
 * touches find the view by position. Time passes only when a test steps the loop, which also
 * stamps the touches, so momentum, springing back and timed scrolling can be predicted. Content
 * positions are 0 at the top and grow negative as the content moves up.
 */
#include "platform/widget/ScrollView.hpp"

#include <gtest/gtest.h>

#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"

namespace qk {
namespace {

class ScrollViewTest : public ::testing::Test {
protected:
    // Members are initialized before this body runs, so the stage already exists although it is
    // declared further down.
    ScrollViewTest() { Stage::setCurrent(stage.get()); }
    // The current stage is a plain pointer to an object this fixture owns, so it is cleared before
    // the stage is destroyed.
    ~ScrollViewTest() override { Stage::setCurrent(nullptr); }

    // A 200 x 300 view at (60, 90) over a 200 x 1000 column of rows.
    std::shared_ptr<ScrollView> makeView(std::function<void(ScrollViewOptions&)> adjust = nullptr) {
        ScrollViewOptions o;
        o.left = 60;
        o.top = 90;
        o.width = 200;
        o.height = 300;
        // Turns an event into a line of text: the phase alone, or for example "moved limit up"
        // when an edge was reached.
        o.listener = Function::fromVoid([this](const Values& a) {
            TablePtr e = arg(a, 0).asTable();
            std::string what = e->get("phase").asString();
            if (e->get("limitReached").truthy()) what += " limit " + e->get("direction").asString();
            events.push_back(what);
        });
        // Runs after the defaults and before the view is created, so a test can override any
        // option.
        if (adjust) adjust(o);
        auto view = ScrollView::create(loop, o);
        for (int i = 0; i < 10; ++i) {
            auto row = std::make_shared<Rect>(200, 100);
            // A row is placed by its centre: row i covers i * 100 to i * 100 + 100, and ten rows
            // fill the 1000 units without gaps.
            row->setPosition(100, 50 + i * 100);
            view->insertContent(row);
        }
        return view;
    }

    // A drag from (x, y) by (dx, dy) in `steps` moves one frame apart.
    void drag(double x, double y, double dx, double dy, int steps = 5, double id = 1) {
        stage->touch({id, "began", x, y, loop.now()});
        for (int i = 1; i <= steps; ++i) {
            loop.step();
            stage->touch({id, "moved", x + dx * i / steps, y + dy * i / steps, loop.now()});
        }
        stage->touch({id, "ended", x + dx, y + dy, loop.now()});
    }

    Loop loop;
    Screen screen{320, 480};
    EventDispatcher global;
    // Must stay below the screen and the dispatcher, which it is constructed from.
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, global);
    std::vector<std::string> events;
};

TEST_F(ScrollViewTest, OptionsFromTheToolkitTable) {
    auto o = ScrollViewOptions::fromValue(Table::make({{"x", 160},
                                                       {"y", 240},
                                                       {"width", 100},
                                                       {"height", 50},
                                                       {"scrollHeight", 400},
                                                       {"bgColor", Table::list({0.5, 0.25, 0})},
                                                       {"hideBackground", true},
                                                       {"isBounceEnabled", false}}));
    // In the table x and y name the centre, while the options keep the corner: 160 - 100 / 2 = 110
    // and 240 - 50 / 2 = 215.
    EXPECT_EQ(o.left, 110);
    EXPECT_EQ(o.top, 215);
    EXPECT_EQ(o.scrollHeight, 400);
    EXPECT_EQ(o.backgroundColor.r, 0.5);
    EXPECT_EQ(o.backgroundColor.g, 0.25);
    // The colour list has only three numbers, so the alpha falls back to opaque.
    EXPECT_EQ(o.backgroundColor.a, 1);
    EXPECT_TRUE(o.hideBackground);
    EXPECT_FALSE(o.isBounceEnabled);
    EXPECT_TRUE(o.isBounceEnabled == false && !o.isLocked);
    EXPECT_THROW(ScrollViewOptions::fromValue(Table::make({{"width", "wide"}})), Error);
    EXPECT_THROW(ScrollViewOptions::fromValue(Table::make({{"backgroundColor", 3}})), Error);
}

TEST_F(ScrollViewTest, DraggingMovesTheContentWithTheFinger) {
    auto view = makeView();
    EXPECT_EQ(view->parent(), stage.get());
    stage->touch({1, "began", 150, 300, loop.now()});
    loop.step();
    stage->touch({1, "moved", 150, 200, loop.now()});
    EXPECT_EQ(view->contentPosition().y, -100);
    EXPECT_EQ(view->contentPosition().x, 0);    // the content is no wider than the view
    EXPECT_EQ(stage->focus(Value(1.0)), view);  // the drag holds the touch
    loop.runFor(500);                           // held still: no momentum
    stage->touch({1, "ended", 150, 200, loop.now()});
    loop.runFor(500);
    EXPECT_EQ(view->contentPosition().y, -100);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "moved", "ended"}));
}

TEST_F(ScrollViewTest, PastTheEdgeTheContentStretchesAndSpringsBack) {
    auto view = makeView();
    stage->touch({1, "began", 150, 100, loop.now()});
    loop.step();
    stage->touch({1, "moved", 150, 200, loop.now()});
    EXPECT_EQ(view->contentPosition().y, 50);  // half the finger's way past the top
    // Holding still lets the finger's speed die away, so the movement after the release is the
    // spring alone.
    loop.runFor(200);
    stage->touch({1, "ended", 150, 200, loop.now()});
    EXPECT_TRUE(view->isMoving());
    loop.runFor(310);
    EXPECT_EQ(view->contentPosition().y, 0);
    EXPECT_FALSE(view->isMoving());

    // Without bouncing it stops at the edge.
    auto stiff = makeView([](ScrollViewOptions& o) {
        // At left 0 this view covers x from 0 to 200, so the touch at x 50 misses the first view,
        // which begins at 60.
        o.isBounceEnabled = false;
        o.left = 0;
    });
    stiff->toFront();
    stage->touch({2, "began", 50, 100, loop.now()});
    stage->touch({2, "moved", 50, 300, loop.now()});
    EXPECT_EQ(stiff->contentPosition().y, 0);
    stage->touch({2, "moved", 50, -2000, loop.now()});
    EXPECT_EQ(stiff->contentPosition().y, -700);  // 1000 of content in a 300 view
    stage->touch({2, "ended", 50, -2000, loop.now()});
}

TEST_F(ScrollViewTest, AFlickCarriesOnAndSlowsDownUntilItStopsOrReachesAnEdge) {
    auto view = makeView();
    drag(150, 350, 0, -100);  // 20 units a frame upwards
    const double released = view->contentPosition().y;
    EXPECT_TRUE(view->isMoving());
    loop.runFor(100);
    const double later = view->contentPosition().y;
    EXPECT_LT(later, released);
    loop.runFor(100);
    EXPECT_LT(view->contentPosition().y - later, 0);
    // Both differences are negative, so the greater one is the shorter way: the second 100 ms must
    // cover less than the first.
    EXPECT_GT(view->contentPosition().y - later, later - released);  // slower now
    loop.runFor(5000);
    EXPECT_FALSE(view->isMoving());
    EXPECT_GE(view->contentPosition().y, -700);

    // A hard flick runs into the bottom edge and says so.
    events.clear();
    // A time of 0 jumps at once, putting the content back at the top for the second flick.
    view->scrollToPosition(0, 0, 0);
    // Two moves of 140 units each. The drag brings the content only to -280, so the remaining 420
    // to the edge at -700 come from momentum.
    drag(150, 380, 0, -280, 2);
    loop.runFor(3000);
    EXPECT_EQ(view->contentPosition().y, -700);
    EXPECT_NE(std::find(events.begin(), events.end(), "moved limit up"), events.end());
}

TEST_F(ScrollViewTest, ScrollingByTheProgram) {
    auto view = makeView();
    bool done = false;
    view->scrollTo("bottom", 400, [&] { done = true; });
    loop.runFor(200);
    EXPECT_LT(view->contentPosition().y, -350);  // eased out: past half way at half time
    EXPECT_FALSE(done);
    loop.runFor(210);
    EXPECT_EQ(view->contentPosition().y, -700);
    EXPECT_TRUE(done);
    view->scrollToPosition(0, -5000, 0);  // kept within the edges
    EXPECT_EQ(view->contentPosition().y, -700);
    view->scrollTo("top", 0);
    EXPECT_EQ(view->contentPosition().y, 0);
    EXPECT_THROW(view->scrollTo("middle"), Error);

    // The edges follow the new height: 300 - 2000 = -1700 is now the lowest position.
    view->setScrollHeight(2000);
    view->scrollTo("bottom", 0);
    EXPECT_EQ(view->contentPosition().y, -1700);
}

TEST_F(ScrollViewTest, ALockedViewDoesNotScroll) {
    auto view = makeView([](ScrollViewOptions& o) { o.isLocked = true; });
    drag(150, 300, 0, -100);
    EXPECT_EQ(view->contentPosition().y, 0);
    // The same drag is repeated after unlocking, which shows that the lock, and not the gesture,
    // kept the content in place.
    view->setIsLocked(false);
    drag(150, 300, 0, -100);
    EXPECT_LT(view->contentPosition().y, 0);
}

TEST_F(ScrollViewTest, ContentOutsideTheViewIsNeitherHitNorDrawnThere) {
    auto view = makeView();
    int rowTouches = 0;
    // Children count from 1, so this is the row made with i = 4.
    auto row = std::dynamic_pointer_cast<Rect>(view->content()->child(5));  // y 400..500 in the content
    row->addEventListener("touch", Function::fromValue([&](const Values&) {
                              ++rowTouches;
                              return Value(true);
                          }));
    // Below the view's bottom edge (y 390) the row is clipped away.
    stage->touch({1, "began", 150, 560, loop.now()});
    stage->touch({1, "ended", 150, 560, loop.now()});
    EXPECT_EQ(rowTouches, 0);
    view->scrollToPosition(0, -400, 0);  // now the row lies at 90..190 on screen
    stage->touch({2, "began", 150, 150, loop.now()});
    stage->touch({2, "ended", 150, 150, loop.now()});
    // The listener hears both phases of the second touch, began and ended.
    EXPECT_EQ(rowTouches, 2);
}

TEST_F(ScrollViewTest, AControlHandsItsTouchOverWithTakeFocus) {
    auto view = makeView();
    // The listener belongs to a button inside the view, so a shared pointer in it would form a
    // cycle and keep the view alive.
    std::weak_ptr<ScrollView> weakView = view;
    auto button = std::dynamic_pointer_cast<Rect>(view->content()->child(2));
    button->addEventListener("touch", Function::fromValue([&, weakView](const Values& a) {
                                 TablePtr e = arg(a, 0).asTable();
                                 auto v = weakView.lock();
                                 if (e->get("phase") == Value("began")) {
                                     // Holds the touch for the button from the beginning, so the
                                     // view gets it only when the button hands it over.
                                     stage->setFocus(button->self(), e->get("id"));
                                 } else if (e->get("phase") == Value("moved") && v) {
                                     v->takeFocus(e);
                                 }
                                 return Value(true);
                             }));
    stage->touch({1, "began", 150, 250, loop.now()});
    stage->touch({1, "moved", 150, 240, loop.now()});  // handed over here
    EXPECT_EQ(stage->focus(Value(1.0)), view);
    // The drag counts from the point of handing over, not from the first touch: 190 - 240 = -50,
    // where the whole way would be -60.
    stage->touch({1, "moved", 150, 190, loop.now()});
    EXPECT_EQ(view->contentPosition().y, -50);
    stage->touch({1, "ended", 150, 190, loop.now()});
}

}  // namespace
}  // namespace qk
