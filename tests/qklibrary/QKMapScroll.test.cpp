/*
 * Tests the scrolling, zooming and scroll bars that QKMapScroll::addMapScrolling attaches to a map
 * group. The tests feed it either direct calls or touches sent through the stage, then read back
 * the map's position and scale, the bars and the control flags. Finger moves, glides, fades and
 * focus moves advance only as the fixture's loop is stepped or run, so the number and order of
 * steps are part of what is checked. The later tests cover ownership, image bars, masks, the
 * module table that puts the operations on the map, and a rendered snapshot.
 */
#include "qklibrary/QKMapScroll.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "KernelTestSupport.hpp"
#include "SnapshotSupport.hpp"
#include "platform/Error.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

// A window of 300 x 400 (10 .. 310, 40 .. 440) over a map whose only child is a rectangle centred
// on the map's origin.
class MapScrollTest : public EngineTest {
protected:
    GroupPtr map;
    // A second owner beside the map, which holds its scrolling state itself. A test about the
    // state's lifetime must reset this pointer first.
    std::shared_ptr<MapScroll> scroll;

    Value window() const { return Value(Table::make({{"xMin", 10}, {"xMax", 310}, {"yMin", 40}, {"yMax", 440}})); }
    // Builds a fresh map and points both members at it, without removing an earlier one from the
    // stage. The rectangle goes in first, because the zoom floor and the borders come from the
    // map's size, and the map is placed on the stage before scrolling is attached. A nil
    // barOptions selects the default bar table, while an empty limits table leaves only the cover
    // floor on zooming.
    void make(double w, double h, double x, double y, Value barOptions = {}, Value limits = Value(Table::make()),
              bool overlay = false) {
        map = std::make_shared<Group>();
        map->insert(std::make_shared<Rect>(w, h));
        map->setPosition(x, y);
        engine.stage().insert(map);
        scroll = QKMapScroll::addMapScrolling(map, window(), barOptions, {}, limits, overlay);
    }
    // Sends one touch event to the stage. The time is in milliseconds and is passed apart from the
    // loop's clock, so a test can give a touch any duration without stepping frames. Events with
    // the same id belong to one finger.
    void touch(const char* phase, double x, double y, double time, double id = 1) {
        engine.stage().touch(TouchInput{id, phase, x, y, time});
    }
};

TEST_F(MapScrollTest, MovesAreClampedSoTheMapKeepsCoveringTheWindow) {
    struct Case {
        const char* label;
        double width, x;
        // dx is the move asked for and moved the one expected, which can be smaller or even have
        // the opposite sign.
        double dx, moved;
    };
    const std::vector<Case> cases = {
        {"the left edge 10 left of the window: 30 right moves 10", 600, 300, 30, 10},
        {"the left edge 10 inside: a move right puts it back onto the edge", 600, 320, 5, -10},
        {"the right edge 20 left of the window's: a move left brings it out", 600, -10, -5, 20},
        {"a map wholly inside the window does not move", 200, 160, 30, 0},
        {"room to move", 600, 160, -50, -50},
    };
    // With a width of 600 and x at 300 the map's left edge is at 0 and the window's at 10, so a
    // move of 30 is cut to 10. At x = -10 the right edge is at 290, and reaching 310 takes 20 to
    // the right although the call asked for 5 to the left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        make(c.width, 1000, c.x, 240);
        const double before = map->x();
        // The call returns true even when the map stays put, as in the case of the 200 wide map,
        // so its result does not tell whether anything moved.
        EXPECT_TRUE(scroll->moveMapWithinBorders(c.dx, 0));
        EXPECT_DOUBLE_EQ(map->x() - before, c.moved);
        // The offset records the distance really moved, not the distance requested.
        EXPECT_DOUBLE_EQ(scroll->xOffset(), c.moved);
    }
}

TEST_F(MapScrollTest, FingerMovesPanOncePerFrameAndAFlickGlidesFor14Frames) {
    make(4000, 1000, 160, 240);
    touch("began", 200, 240, now());
    touch("moved", 190, 240, now());
    touch("moved", 180, 240, now());
    EXPECT_DOUBLE_EQ(map->x(), 160) << "moves only accumulate";
    // One frame applies the sum of both moves, 10 + 10, taking x from 160 to 140.
    loop.step();
    EXPECT_DOUBLE_EQ(map->x(), 140);
    // The end is stamped 1000 ms late without running the loop, which makes this a slow touch.
    touch("ended", 180, 240, now() + 1000);
    loop.step();
    EXPECT_FALSE(scroll->isGliding()) << "a touch of 250 ms or more starts no glide";

    // 100 units in 100 ms: 1 unit per millisecond.
    const double t0 = now();
    touch("began", 200, 240, t0);
    touch("moved", 100, 240, t0 + 100);
    touch("ended", 100, 240, t0 + 100);
    ASSERT_TRUE(scroll->isGliding());
    loop.step();  // the pending move, and the glide notes the frame time
    // Counts only the frames that change x. The bound of 100 ends the loop with a failed count if
    // the glide never stops, and x is read after the pending move so that its 100 units are not
    // counted as gliding.
    int moving = 0;
    double x = map->x();
    while (scroll->isGliding() && moving < 100) {
        loop.step();
        if (map->x() != x) ++moving;
        x = map->x();
    }
    EXPECT_EQ(moving, 14);
}

// A flick's speed is its travel over its duration. Here 100 units in 0 ms give no finite speed, so
// the glide must be refused.
TEST_F(MapScrollTest, ATouchThatEndsWhenItBeganStartsNoGlide) {
    make(4000, 1000, 160, 240);
    touch("began", 200, 240, 50);
    touch("moved", 100, 240, 50);
    touch("ended", 100, 240, 50);
    EXPECT_FALSE(scroll->isGliding());
}

// Passing any table, even one that sets only xOffset, replaces the default table as a whole: width
// goes from 5 to 10, the colour from 175 to 75, and the bars no longer fade.
TEST_F(MapScrollTest, AGivenBarOptionsTableTakesTheFallbacksNotTheDefaults) {
    struct Case {
        const char* label;
        Value options;
        double width, colour;
        bool fades;
    };
    const std::vector<Case> cases = {
        {"no table: the default table", Value(), 5, 175, true},
        {"a table without width", Value(Table::make({{"xOffset", 0}})), 10, 75, false},
        {"a given width and colour on 0-255",
         Value(Table::make({{"width", 6}, {"customSliderRGB", Value(Table::make({{1, 255}, {2, 0}, {3, 51}}))}})), 6,
         255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        make(600, 1000, 160, 240, c.options);
        // One width sets the thickness of both directions: the height of the bottom bar and the
        // width of the side slider.
        EXPECT_DOUBLE_EQ(scroll->bottomBar()->height(), c.width);
        EXPECT_DOUBLE_EQ(scroll->sideSlider()->width(), c.width);
        EXPECT_NEAR(scroll->bottomSlider()->fill().color.r, c.colour / 255, 1e-12);
        // The bottom bar's top edge lies t/2 below the window's bottom.
        EXPECT_DOUBLE_EQ(scroll->bottomBar()->y() - c.width / 2, 440 + c.width / 2);
        scroll->moveMapWithinBorders(-20, 0);
        // The wait and the fade-out end 1000 ms after the move, so at 1100 ms a fading bar has
        // reached zero.
        run(1100);
        EXPECT_EQ(scroll->barGroup()->alpha() == 0, c.fades);
    }
}

TEST_F(MapScrollTest, BarsFadeIn150MsAndOut500MsAfterA500MsWait) {
    make(600, 1000, 160, 240);
    scroll->moveMapWithinBorders(-20, 0);
    run(450);
    EXPECT_DOUBLE_EQ(scroll->barGroup()->alpha(), 1);
    scroll->moveMapWithinBorders(-20, 0);  // a move restarts the wait
    // This is 900 ms after the first move. Had the second one not restarted the wait, the bars
    // would be 400 ms into the fade-out, at an alpha of about 0.2.
    run(450);
    EXPECT_DOUBLE_EQ(scroll->barGroup()->alpha(), 1);
    run(300);  // 250 ms into the fade-out
    // Halfway through 500 ms the alpha is 0.5. The tolerance of 0.05 allows for 25 ms of frame
    // rounding.
    EXPECT_NEAR(scroll->barGroup()->alpha(), 0.5, 0.05);
    run(300);
    EXPECT_DOUBLE_EQ(scroll->barGroup()->alpha(), 0);
    scroll->moveMapWithinBorders(-20, 0);
    run(80);
    EXPECT_NEAR(scroll->barGroup()->alpha(), 80.0 / 150, 0.15) << "fading in over 150 ms";
    run(100);
    EXPECT_DOUBLE_EQ(scroll->barGroup()->alpha(), 1);
}

TEST_F(MapScrollTest, FocusMovesTake25StepsAndASecondOneCancelsTheFirst) {
    make(1200, 2000, 160, 240);
    // Both controls are switched on beforehand, so the end of the test can tell whether each was
    // restored.
    scroll->enableBarControl();
    std::vector<Value> firstDone, secondDone;
    // The callback gets one table, whose cancelled field is true for an interrupted move and nil
    // for a finished one.
    scroll->focusOnPoint(100, 100,
                         Function::fromVoid([&](const Values& a) { firstDone.push_back(arg(a, 0)["cancelled"]); }));
    EXPECT_FALSE(scroll->hasMapControl());
    EXPECT_FALSE(scroll->hasBarControl());
    loop.step();
    scroll->focusOnPoint(-100, 0,
                         Function::fromVoid([&](const Values& a) { secondDone.push_back(arg(a, 0)["cancelled"]); }));
    // The first callback has already run when the second focusOnPoint returns, with no further
    // frame needed.
    ASSERT_EQ(firstDone, (std::vector<Value>{Value(true)}));
    // The second move starts while the controls are off. It must carry on the state saved before
    // the first move, or it would restore them as off.
    EXPECT_FALSE(scroll->hasMapControl());
    // Where the point lies before the second move has run a frame, not where it is going. The last
    // check compares against it to prove that the map moved.
    const Point target = map->localToContent({-100, 0});
    // The callback must stay silent for 24 steps and fire on the 25th.
    for (int i = 0; i < 24; ++i) loop.step();
    EXPECT_TRUE(secondDone.empty());
    loop.step();
    ASSERT_EQ(secondDone.size(), 1u);
    EXPECT_TRUE(secondDone[0].isNil()) << "a move that ran to its end is not cancelled";
    EXPECT_TRUE(scroll->hasMapControl()) << "the controls that were on before the first move";
    EXPECT_TRUE(scroll->hasBarControl());
    const Point now = map->localToContent({-100, 0});
    // The focused point ends at the window's centre, (10 + 310) / 2 = 160 and (40 + 440) / 2 =
    // 240. The map is large enough that no border stops it on the way.
    EXPECT_NEAR(now.x, 160, 1e-9);
    EXPECT_NEAR(now.y, 240, 1e-9);
    EXPECT_NE(target.x, now.x);
}

// The cover floor is the larger of 300 / 600 = 0.5 and 400 / 1000 = 0.4, so the map still fills
// the window both ways. With limitByLargerSide the map's longer side decides, giving 0.4. A 30 x
// 40 map would need a scale of 10 to cover the window, yet a maximum of 2 still holds.
TEST_F(MapScrollTest, ZoomStopsAtItsFloorsAndTheMaximumWins) {
    struct Case {
        const char* label;
        double w, h;
        Value limits;
        double factor;
        double scale;
    };
    const std::vector<Case> cases = {
        {"the cover floor", 600, 1000, Value(Table::make()), 0.95, 0.5},
        {"the cover floor by the larger side", 600, 1000, Value(Table::make({{"limitByLargerSide", true}})), 0.95, 0.4},
        {"a minimum above the floor", 600, 1000, Value(Table::make({{"min", 0.6}})), 0.95, 0.6},
        {"a maximum below the cover floor", 30, 40, Value(Table::make({{"max", 2}})), 1.05, 2},
        {"a number is the maximum", 600, 1000, Value(1.5), 1.05, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        make(c.w, c.h, 160, 240, {}, c.limits);
        // Sixty steps go far beyond each limit: 0.95 to the 60th is about 0.05 and 1.05 to the
        // 60th about 18.7. The scale must land on the limit itself, not on the last step before
        // it.
        for (int i = 0; i < 60; ++i) scroll->zoom(c.factor);
        EXPECT_NEAR(map->xScale(), c.scale, 1e-9);
        EXPECT_NEAR(map->yScale(), c.scale, 1e-9);
    }
    make(600, 1000, 160, 240);
    EXPECT_DOUBLE_EQ(scroll->getMaxZoomOut(), 0.5);
    for (int i = 0; i < 60; ++i) scroll->zoom(0.95);
    EXPECT_NEAR(map->contentWidth(), 300, 1e-9);
    EXPECT_NEAR(map->contentHeight(), 500, 1e-9);
    // A map centred in the window keeps its sliders centred on their bars.
    EXPECT_NEAR(scroll->bottomSlider()->x(), scroll->bottomBar()->x(), 1e-9);
    EXPECT_NEAR(scroll->sideSlider()->y(), scroll->sideBar()->y(), 1e-9);
    EXPECT_NEAR(scroll->bottomSlider()->width(), 300, 1e-9) << "the whole width is in view";
}

TEST_F(MapScrollTest, APinchComparesSquaredDistancesAndKeepsItsReference) {
    // A pinch needs two fingers down at once, so multitouch is turned on before the touches begin.
    engine.stage().setMultitouchEnabled(true);
    make(600, 1000, 160, 240, {}, Value(Table::make({{"max", 4}})));
    touch("began", 100, 240, now(), 1);
    touch("began", 200, 240, now(), 2);
    ASSERT_EQ(scroll->numTouches(), 2);
    struct Step {
        double x;
        double scale;
    };
    // From 100 units apart: 104 is a squared ratio of 1.0816, 105 of 1.1025.
    for (const Step& s : {Step{200, 1}, Step{204, 1}, Step{205, 1.05}, Step{209, 1.05}}) {
        // The step at 205 makes 105 units the new reference. At 209 the fingers are 109 apart, a
        // squared ratio of 1.078 to 105, so nothing happens; against the first 100 units it would
        // be 1.188 and zoom again.
        SCOPED_TRACE(s.x);
        touch("moved", s.x, 240, now(), 2);
        EXPECT_NEAR(map->xScale(), s.scale, 1e-12);
    }
    touch("ended", 205, 240, now(), 2);
    touch("ended", 100, 240, now(), 1);
    ASSERT_EQ(scroll->numTouches(), 0);
    // A new pinch 50 units apart compares with the last step's 105 units: one step out at once.
    touch("began", 100, 240, now(), 3);
    touch("began", 150, 240, now(), 4);
    // The finger has not travelled, but the move event alone triggers the comparison: (50 / 105)
    // squared is about 0.23, far below 1, which gives one step of 0.95.
    touch("moved", 150, 240, now(), 4);
    EXPECT_NEAR(map->xScale(), 1.05 * 0.95, 1e-12);

    // With zoom off the next move takes its finger out of the count.
    scroll->canZoom(false);
    touch("moved", 160, 240, now(), 4);
    EXPECT_EQ(scroll->numTouches(), 1);
    EXPECT_NEAR(map->xScale(), 1.05 * 0.95, 1e-12);
}

// The overlay counts the finger and the button beneath still receives both phases, so putting an
// overlay over the map does not block its buttons.
TEST_F(MapScrollTest, ATapReachesAButtonThroughTheOverlay) {
    make(600, 1000, 160, 240, {}, Value(Table::make()), true);
    auto button = std::make_shared<Rect>(40, 40);
    std::vector<std::string> phases;
    button->addEventListener("touch", Function([&phases](const Values& a) -> Values {
                                 phases.push_back(arg(a, 0)["phase"].stringOr(""));
                                 return {true};
                             }));
    map->insert(button);
    const Point at = button->localToContent({0, 0});
    touch("began", at.x, at.y, now());
    EXPECT_EQ(scroll->overlayTouches(), 1);
    touch("ended", at.x, at.y, now());
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(scroll->overlayTouches(), 0);

    // A finger that slides to the overlay's edge leaves its count.
    touch("began", at.x, at.y, now());
    touch("moved", 3, at.y, now());  // the overlay spans 0 .. 300 of the container
    // The count drops on the move itself, before the finger is lifted.
    EXPECT_EQ(scroll->overlayTouches(), 0);
    touch("ended", 3, at.y, now());
}

TEST_F(MapScrollTest, TheOverlaysListenersHoldTheMapWeakly) {
    make(600, 1000, 160, 240, {}, Value(Table::make()), true);
    const std::weak_ptr<MapScroll> weak = scroll;
    scroll.reset();
    // Taken before map is reset, since the container is reached through the map. From then on the
    // container keeps the map alive, and removing it releases the map and its scrolling state.
    auto container = map->parent();
    ASSERT_NE(container, nullptr);
    map.reset();
    container->removeSelf();
    EXPECT_TRUE(weak.expired()) << "only the map held its scrolling state";
    // The listeners find the map gone and leave; a suspend and a touch end reach nothing.
    runtime.dispatchEvent(Table::make({{"name", "system"}, {"type", "applicationSuspend"}}));
    runtime.dispatchEvent(Table::make({{"name", "touch"}, {"phase", "ended"}, {"id", 1}}));
    loop.step();
}

TEST_F(MapScrollTest, ImageBarsAndArrowsFollowTheirRules) {
    const char* file = "assets/General/General-sheet.png";
    const auto image = [file](double w, double h, double dx, double dy) {
        return Value(Table::make({{"file", file}, {"width", w}, {"height", h}, {"xOffset", dx}, {"yOffset", dy}}));
    };
    auto options = Table::make({{"bottomBarBG", image(300, 12, 2, 3)},
                                {"sideBarBG", image(12, 400, 4, 5)},
                                {"customArrow", image(6, 6, 0, 0)}});
    make(600, 1000, 160, 240, Value(options));
    // Image bars are centred their full thickness plus their offset beyond the window's edge: 440
    // + 12 + 3 = 455 for the bottom bar and 310 + 12 + 4 = 326 for the side bar.
    const auto bottom = scroll->bottomBar();
    const auto side = scroll->sideBar();
    ASSERT_TRUE(bottom && side && scroll->bottomArrow() && scroll->sideArrow());
    EXPECT_TRUE(bottom->isVisible()) << "image bars start visible";
    EXPECT_DOUBLE_EQ(bottom->x(), 10 + 150 + 2);
    EXPECT_DOUBLE_EQ(bottom->y(), 440 + 12 + 3);
    EXPECT_DOUBLE_EQ(side->x(), 310 + 12 + 4);
    EXPECT_DOUBLE_EQ(side->y(), 40 + 200 + 5);
    EXPECT_DOUBLE_EQ(scroll->bottomArrow()->rotation(), 90);
    EXPECT_DOUBLE_EQ(scroll->bottomArrow()->x(), scroll->bottomSlider()->x());
    scroll->moveMapWithinBorders(-60, -100);
    EXPECT_DOUBLE_EQ(scroll->bottomArrow()->x(), scroll->bottomSlider()->x()) << "arrows follow their sliders";
    EXPECT_DOUBLE_EQ(scroll->sideArrow()->y(), scroll->sideSlider()->y());
    // The map went left, so the view moved towards its right part and the slider went right.
    EXPECT_GT(scroll->bottomSlider()->x(), bottom->x());

    scroll->hideBars();
    EXPECT_FALSE(bottom->isVisible());
    scroll->showBars();
    EXPECT_FALSE(side->isVisible()) << "only a side bar told to show comes back";
    EXPECT_TRUE(scroll->sideSlider()->isVisible());
    // The flag is an ordinary property on the bar, read when showBars runs, so setting it has to
    // be followed by another call.
    side->setProperty("shouldShow", true);
    scroll->showBars();
    EXPECT_TRUE(side->isVisible());
    EXPECT_TRUE(bottom->isVisible());
}

TEST_F(MapScrollTest, AMaskedMapKeepsItsBarsOutsideTheMask) {
    map = std::make_shared<Group>();
    map->insert(std::make_shared<Rect>(600, 1000));
    engine.stage().insert(map);
    // The mask table is changed and used again below, after the first map has already been given
    // its mask.
    const auto mask =
        Table::make({{"maskFile", "assets/General/General-sheet.png"}, {"centerX", 160}, {"centerY", 240}});
    scroll = QKMapScroll::addMapScrolling(map, window(), {}, Value(mask), Value(Table::make()));
    const auto container = scroll->container();
    ASSERT_TRUE(container);
    EXPECT_DOUBLE_EQ(container->maskX(), 160);
    Group* holder = container->parent();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->parent(), &engine.stage()) << "the holder took the map's place";
    // With a mask, the bars sit beside the masked container in a common holder. Inside it they
    // would be cut off, as they lie beyond the window's edges.
    EXPECT_EQ(scroll->barGroup()->parent(), holder) << "the bars are not masked";

    mask->set("maskFile", "no/such/mask.png");
    auto other = std::make_shared<Group>();
    other->insert(std::make_shared<Rect>(600, 1000));
    // The error must name the mask file that failed, so the message is checked and not just the
    // type.
    try {
        QKMapScroll::addMapScrolling(other, window(), {}, Value(mask), Value(Table::make()));
        ADD_FAILURE() << "a missing mask raised nothing";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("QKMapScroll: cannot load the mask no/such/mask.png"), std::string::npos);
    }
}

TEST_F(MapScrollTest, TheModuleSetsTheOperationsOnTheMap) {
    QKMapScroll::defineModule("");
    const Value module = QKRequire::require("QKMapScroll");
    map = std::make_shared<Group>();
    map->insert(std::make_shared<Rect>(600, 1000));
    map->setPosition(160, 240);
    engine.stage().insert(map);
    const Value m(std::static_pointer_cast<DisplayObject>(map));
    // The arguments keep the order of the C++ function: map, window, bar options, mask, limits.
    // The two nil values stand for no bar options and no mask.
    module["addMapScrolling"].asFunction().call(m, window(), Value(), Value(), Value(Table::make()));
    ASSERT_TRUE(QKMapScroll::of(map));
    // Looks up an operation as a property of the map and passes the map as its first argument, as
    // a method call from a script would.
    const auto call = [&](const char* name, Value a = {}) { return map->getProperty(name).asFunction().call(m, a); };
    EXPECT_EQ(arg(call("getMaxZoomOut"), 0), Value(0.5));
    call("zoom", 0.8);
    EXPECT_NEAR(map->xScale(), 0.8, 1e-12);
    call("disableMapControl");
    EXPECT_FALSE(QKMapScroll::of(map)->hasMapControl());
}

TEST_F(MapScrollTest, SnapshotOfAZoomedMapWithItsBars) {
    // A checkered map of 600 x 1000 in four colours, zoomed out twice and panned, bars shown.
    map = std::make_shared<Group>();
    const Color colours[] = {{0.8, 0.3, 0.2, 1}, {0.2, 0.6, 0.3, 1}, {0.2, 0.3, 0.8, 1}, {0.9, 0.8, 0.2, 1}};
    for (int row = 0; row < 10; ++row) {
        for (int column = 0; column < 6; ++column) {
            auto cell = std::make_shared<Rect>(100, 100);
            // The cell centres run from -250 to 250 and from -450 to 450, so the cells together
            // span 600 x 1000 around the map's origin.
            cell->setPosition(-250 + column * 100, -450 + row * 100);
            cell->setFillColor(colours[(row + column) % 4]);
            map->insert(cell);
        }
    }
    map->setPosition(160, 240);
    engine.stage().insert(map);
    // Giving a bar table also turns fading off, so the bars cannot fade out of the picture.
    scroll = QKMapScroll::addMapScrolling(
        map, window(),
        Value(Table::make({{"width", 8}, {"customSliderRGB", Value(Table::make({{1, 40}, {2, 40}, {3, 40}}))}})), {},
        Value(Table::make()));
    scroll->sideBar()->setProperty("shouldShow", true);
    scroll->showBars();
    scroll->zoom(0.8);
    // At a scale of 0.8 the map is 480 x 800. After the pan it spans -140 .. 340 by -280 .. 520,
    // which still covers the window, so neither part of the move is clamped.
    scroll->moveMapWithinBorders(-60, -120);
    loop.step();
    testing_support::expectSnapshot("map-scroll-zoomed-bars");
}

}  // namespace
}  // namespace qk
