/*
 * Feeds made-up touches into a Stage and checks who hears them, in which order, and what a point
 * hits. A typical test places boxes, attaches recording listeners with listen(), sends phases
 * through touch() and compares the shared log with the expected sequence. Creation order is part
 * of the set-up, since a later box lies above an earlier one, and so is the answer given to
 * listen(), since true ends the routing. Other tests ask hitTest directly about visibility, masks
 * and transforms, and the rest cover focus, taps, multitouch, throwing listeners and the shape
 * factories.
 */
#include "platform/display/Stage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UnhandledError.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"

namespace qk {
namespace {

// A stage over a 320 x 480 window with a recorder of who got which event.
class StageTest : public ::testing::Test {
protected:
    // The stage is built from `screen` and `global`, so both must stay declared before it: members
    // are constructed in this order and destroyed in reverse.
    Screen screen{320, 480};
    EventDispatcher global;
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, global);
    std::vector<std::string> log;

    // Listens to `event` on `object` (or the global dispatcher when null), writes "name:phase" (or
    // "name" for taps) and answers `answer`.
    Function listen(EventDispatcher& target, const std::string& event, const std::string& name, bool answer) {
        // The closure copies `name` and `answer` but holds the fixture by pointer, so it may
        // outlive this call but not the test.
        Function f = Function::fromValue([this, name, answer](const Values& args) {
            const Value& e = arg(args, 0);
            std::string line = name;
            if (e["phase"].isString()) line += ":" + e["phase"].asString();
            log.push_back(line);
            return Value(answer);
        });
        target.addEventListener(event, f);
        return f;
    }

    // The position is the centre: box(100, 100) covers 50 to 150 on both axes. Without a parent
    // the stage is passed explicitly, because the fixture does not make it the current stage.
    std::shared_ptr<Rect> box(double x, double y, double size = 100, Group* parent = nullptr) {
        return display::newRect(parent ? parent : stage.get(), x, y, size, size);
    }

    // With the defaults, successive calls belong to the same touch, id 1, and no time passes
    // between them.
    void touch(const std::string& phase, double x, double y, double id = 1, double time = 0) {
        stage->touch(TouchInput{id, phase, x, y, time});
    }
};

TEST_F(StageTest, BeganGoesTopMostFirstThenDownWhileAnsweredFalseThenGlobal) {
    auto bottom = box(100, 100);
    auto top = box(120, 120);
    listen(*bottom, "touch", "bottom", false);
    listen(*top, "touch", "top", false);
    listen(global, "touch", "global", false);
    // The point lies in both boxes: `bottom` spans 50 to 150 and `top` 70 to 170.
    touch("began", 110, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"top:began", "bottom:began", "global:began"}));
}

TEST_F(StageTest, TrueAnswerStopsTheEvent) {
    auto bottom = box(100, 100);
    auto top = box(120, 120);
    listen(*bottom, "touch", "bottom", false);
    listen(*top, "touch", "top", true);
    listen(global, "touch", "global", false);
    touch("began", 110, 110);
    EXPECT_EQ(log, (std::vector<std::string>{"top:began"}));
    log.clear();
    // Each move is hit-tested afresh. The touch began on `top`, but without a focus that gives
    // `top` no claim to later phases.
    touch("moved", 60, 60);  // only the bottom box lies there
    EXPECT_EQ(log, (std::vector<std::string>{"bottom:moved", "global:moved"}));
}

TEST_F(StageTest, GroupsFollowTheHitsInsideThem) {
    auto g = display::newGroup(stage);
    auto inner = box(100, 100, 100, g.get());
    auto beneath = box(100, 100);
    // Created last, `beneath` would otherwise lie above the group and hear the touch first.
    beneath->toBack();
    listen(*inner, "touch", "inner", false);
    listen(*g, "touch", "group", false);
    listen(*beneath, "touch", "beneath", false);
    listen(*stage, "touch", "stage", false);
    // The group hears the event right after its own child and before the sibling behind it. The
    // stage, as ancestor of all hits, comes last.
    touch("began", 100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"inner:began", "group:began", "beneath:began", "stage:began"}));
    log.clear();
    touch("ended", 300, 300);  // over nothing: the group and the stage are not hit either
    EXPECT_TRUE(log.empty());
}

TEST_F(StageTest, EventCarriesPositionStartIdTimeAndTarget) {
    auto a = box(100, 100);
    std::vector<TablePtr> events;
    a->addEventListener("touch", Function::fromValue([&](const Values& args) {
                            // Copying the table keeps the fields as they were at this event,
                            // whatever happens to the table afterwards.
                            events.push_back(arg(args, 0).asTable()->shallowcopy());
                            return Value(true);
                        }));
    // The start fields keep this position: after the move to (110, 120) the event still reports
    // xStart 90 and yStart 95.
    touch("began", 90, 95, 7, 1000);
    touch("moved", 110, 120, 7, 1016);
    ASSERT_EQ(events.size(), 2u);
    const TablePtr& moved = events[1];
    EXPECT_EQ(moved->get("name"), Value("touch"));
    EXPECT_EQ(moved->get("phase"), Value("moved"));
    EXPECT_EQ(moved->get("x"), Value(110));
    EXPECT_EQ(moved->get("y"), Value(120));
    EXPECT_EQ(moved->get("xStart"), Value(90));
    EXPECT_EQ(moved->get("yStart"), Value(95));
    EXPECT_EQ(moved->get("id"), Value(7));
    EXPECT_EQ(moved->get("time"), Value(1016));
    EXPECT_EQ(moved->get("target").as<DisplayObject>(), a);
}

TEST_F(StageTest, FocusCapturesMovesAndEndOfItsTouchThenEnds) {
    auto a = box(50, 50);
    auto b = box(250, 250);
    // The listener is stored on `a` itself, so capturing a shared pointer to `a` would form a
    // cycle and keep it alive.
    std::weak_ptr<Rect> weakA = a;
    a->addEventListener("touch", Function::fromValue([this, weakA](const Values& args) {
                            const Value& e = arg(args, 0);
                            log.push_back("a:" + e["phase"].asString());
                            // The focus is bound to the id of the event being delivered and takes
                            // effect from the next phase of that touch.
                            if (e["phase"] == Value("began")) stage->setFocus(weakA.lock(), e["id"]);
                            return Value(true);
                        }));
    listen(*b, "touch", "b", true);
    listen(global, "touch", "global", true);
    touch("began", 50, 50);
    touch("moved", 250, 250);  // over b, but a holds the focus
    touch("ended", 250, 250);
    EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:moved", "a:ended"}));
    // The touch is over: its focus went with it.
    EXPECT_EQ(stage->focus(Value(1)), nullptr);
    log.clear();
    // The same id is used again on purpose: a leftover focus would send this touch to `a` instead
    // of `b`.
    touch("began", 250, 250, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"b:began"}));
}

// A focus object without a touch listener hands its touches to the nearest ancestor that listens
// (a pad's buttons hold the focus, the pad listens), with that ancestor as `target`; one that
// listens itself keeps them, and with no listener on the way nothing else hears them.
TEST_F(StageTest, FocusedTouchGoesOnToTheNearestListeningAncestor) {
    // The chain is stage, outer, pad, middle, button. The search passes `middle`, which has no
    // listener, and stops at `pad`, so `outer` hears nothing although it listens too.
    auto outer = display::newGroup(stage);
    auto pad = display::newGroup(outer);
    auto middle = display::newGroup(pad);
    auto button = box(50, 50, 100, middle.get());
    auto lone = box(250, 250);
    std::vector<Value> targets;
    for (auto* g : {outer.get(), pad.get()}) {
        const std::string name = g == outer.get() ? "outer" : "pad";
        g->addEventListener("touch", Function::fromValue([this, name, &targets](const Values& args) {
                                log.push_back(name + ":" + arg(args, 0)["phase"].asString());
                                targets.push_back(arg(args, 0)["target"]);
                                return Value(true);
                            }));
    }
    listen(global, "touch", "global", true);
    stage->setFocus(button, Value(1));
    // The point is outside the button, which covers 0 to 100, so only the focus can bring the
    // event to the pad.
    touch("began", 300, 300);
    touch("moved", 52, 50);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0].as<DisplayObject>(), pad);
    // Adding the listener in mid-touch shows that the receiver is looked up for each event: the
    // end goes to the button, not to the pad that heard the earlier phases.
    listen(*button, "touch", "button", true);
    touch("ended", 52, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"pad:began", "pad:moved", "button:ended"}));

    log.clear();
    // Neither `lone` nor the stage above it listens. The events end there and do not fall through
    // to the global listener.
    stage->setFocus(lone, Value(2));
    touch("began", 10, 10, 2);
    touch("ended", 10, 10, 2);
    EXPECT_TRUE(log.empty());
}

TEST_F(StageTest, FocusForAllTouchesLastsUntilReleased) {
    // Without this the second id would be dropped while the first is still down.
    stage->setMultitouchEnabled(true);
    auto a = box(50, 50);
    auto b = box(250, 250);
    listen(*a, "touch", "a", false);
    listen(*b, "touch", "b", true);
    listen(global, "touch", "global", true);
    // No id means the focus covers all touches. The listener on `a` answers false, yet neither
    // `b`, which lies under the point, nor the global dispatcher hears these events.
    stage->setFocus(a);
    touch("began", 250, 250, 1);
    touch("began", 250, 250, 2);
    // The end of one touch leaves the focus for all in place, unlike a focus set for a single id.
    touch("ended", 250, 250, 1);
    // A focus for one id wins over the focus for all.
    stage->setFocus(b, Value(2));
    touch("moved", 10, 10, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:began", "a:ended", "b:moved"}));
    EXPECT_EQ(stage->focus(), a);
    // Releasing without an id also clears the focus held for id 2, so that touch, still down, goes
    // by position again and ends on `b`.
    stage->setFocus(nullptr);
    EXPECT_EQ(stage->focus(), nullptr);
    EXPECT_EQ(stage->focus(Value(2)), nullptr);
    log.clear();
    touch("ended", 250, 250, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"b:ended"}));
}

TEST_F(StageTest, RemovedObjectLosesTheFocus) {
    auto g = display::newGroup(stage);
    auto a = box(50, 50, 100, g.get());
    auto b = box(250, 250);
    listen(*a, "touch", "a", true);
    listen(*b, "touch", "b", true);
    stage->setFocus(a, Value(1));
    // The point is over `b`, so the log entry for `a` comes from the focus alone.
    touch("began", 250, 250);
    g->removeSelf();  // takes a with it
    EXPECT_EQ(stage->focus(Value(1)), nullptr);
    // The touch outlives its focus object: the next phase is routed by position and reaches `b`.
    touch("moved", 250, 250);
    EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:moved"}));
}

TEST_F(StageTest, FocusObjectMovedOutOfTheStageIsNotCalled) {
    auto a = box(50, 50);
    auto outside = std::make_shared<Group>();
    listen(*a, "touch", "a", true);
    listen(global, "touch", "global", true);
    stage->setFocus(a);
    // Inserting into another group takes `a` off the stage but leaves it alive with its listener,
    // so only its place in the tree can stop the call.
    outside->insert(a);
    touch("began", 50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"global:began"}));
    // The focus for all touches is gone as well, not merely skipped for this event.
    EXPECT_EQ(stage->focus(), nullptr);
}

TEST_F(StageTest, ListenerRemovingItselfOrAnotherDuringDispatchIsSafe) {
    // The four boxes coincide, so one touch hits them all, from `top` down to `lowest`. That lets
    // listeners change the tree while later receivers are still waiting.
    auto lowest = box(100, 100);
    auto bottom = box(100, 100);
    auto middle = box(100, 100);
    auto top = box(100, 100);
    auto offStage = std::make_shared<Group>();
    std::weak_ptr<Rect> weakTop = top, weakBottom = bottom, weakLowest = lowest;
    top->addEventListener("touch", Function::fromValue([this, weakTop](const Values&) {
                              log.push_back("top");
                              if (auto self = weakTop.lock()) self->removeSelf();
                              return Value(false);
                          }));
    middle->addEventListener("touch", Function::fromValue([this, weakBottom, weakLowest, offStage](const Values&) {
                                 log.push_back("middle");
                                 // One is finished, the other only taken off the stage (it keeps its listeners).
                                 if (auto other = weakLowest.lock()) other->removeSelf();
                                 if (auto other = weakBottom.lock()) offStage->insert(other);
                                 return Value(false);
                             }));
    listen(*bottom, "touch", "bottom", false);
    listen(*lowest, "touch", "lowest", false);
    listen(global, "touch", "global", false);
    touch("began", 100, 100);
    // `bottom` and `lowest` were under the point when the touch began but had left the stage
    // before their turn, so they are skipped. The global dispatcher still gets its event.
    EXPECT_EQ(log, (std::vector<std::string>{"top", "middle", "global:began"}));
    // Only `middle` is left: two boxes removed themselves or were removed, and one moved to
    // `offStage`.
    EXPECT_EQ(stage->numChildren(), 1);
    // This shows that `bottom` was passed over because of where it is, not because it had lost its
    // listener.
    EXPECT_TRUE(bottom->hasEventListeners("touch"));
}

TEST_F(StageTest, InvisibleObjectsAreHitOnlyWhenHitTestable) {
    struct Case {
        std::string name;
        bool visible;
        double alpha;
        bool hitTestable;
        bool hit;
    };
    // The columns are name, visible, alpha, hit-testable and expected hit. The last two rows show
    // that the hit-testable flag outweighs both ways of being invisible.
    const std::vector<Case> cases = {
        {"visible", true, 1, false, true},
        {"hidden", false, 1, false, false},
        {"transparent", true, 0, false, false},
        {"hidden but hit-testable", false, 1, true, true},
        {"transparent but hit-testable", true, 0, true, true},
    };
    for (const auto& c : cases) {
        auto r = box(100, 100);
        r->setVisible(c.visible);
        r->setAlpha(c.alpha);
        r->setHitTestable(c.hitTestable);
        const auto hits = stage->hitTest({100, 100});
        // The first entry is the topmost hit. The emptiness check must come first, as front() on
        // an empty vector is undefined.
        const bool hit = !hits.empty() && hits.front() == r;
        EXPECT_EQ(hit, c.hit) << c.name;
        // Boxes left behind would still be hit at this point and break the check for no hits after
        // the loop.
        r->removeSelf();
    }
    // A hidden group hides its children from hits.
    auto g = display::newGroup(stage);
    // The child is itself visible, so only the state of its parent can keep it from being hit.
    box(100, 100, 100, g.get());
    g->setVisible(false);
    EXPECT_TRUE(stage->hitTest({100, 100}).empty());
}

TEST_F(StageTest, TouchLockOverEverythingSwallowsTouchesAndTaps) {
    auto below = box(160, 240);
    listen(*below, "touch", "below", true);
    listen(*below, "tap", "below", true);
    // Centred on the 320 x 480 window, this rectangle reaches 8 units past each edge: x from -8 to
    // 328, y from -8 to 488.
    auto lock = display::newRect(stage, 160, 240, 336, 496);
    lock->setVisible(false);
    lock->setHitTestable(true);
    listen(*lock, "touch", "lock", true);
    listen(*lock, "tap", "lock", true);
    touch("began", 160, 240);
    touch("ended", 160, 240);
    // The tap comes after the end phase and goes through its own routing, so the lock needs a
    // listener for each event to keep both from `below`.
    EXPECT_EQ(log, (std::vector<std::string>{"lock:began", "lock:ended", "lock"}));
}

// A 10 x 10 mask whose left half is white and right half black.
BitmapPtr halfMask() {
    auto mask = std::make_shared<Bitmap>(10, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // Pixels take four bytes and rows follow each other without gaps: pixel (7, 2) starts
            // at byte (2 * 10 + 7) * 4 = 108.
            std::uint8_t* p = mask->data() + (y * 10 + x) * 4;
            const std::uint8_t v = x < 5 ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            // Alpha is full everywhere, so the halves differ only in colour and a hit test that
            // looked at alpha alone could not tell them apart.
            p[3] = 255;
        }
    }
    return mask;
}

TEST_F(StageTest, MaskLimitsHitsToWhereItIsLight) {
    // A 200 x 200 box masked by a 100 x 100 mask (scaled 10 times) centred on it.
    auto r = box(160, 240, 200);
    r->setMask(halfMask());
    r->setMaskScaleX(10);
    r->setMaskScaleY(10);
    struct Case {
        std::string name;
        Point at;
        bool hit;
    };
    // On the stage the box spans x 60 to 260, the mask 110 to 210, and its light half 110 to 160.
    // So 130 is light, 190 is dark and 80 is off the mask.
    const std::vector<Case> cases = {
        {"light half", {130, 240}, true},
        {"dark half", {190, 240}, false},
        {"inside the box, outside the mask", {80, 240}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(!stage->hitTest(c.at).empty(), c.hit) << c.name;
    // Moving the mask moves what is hit.
    r->setMaskX(60);
    EXPECT_TRUE(!stage->hitTest({190, 240}).empty());
    // With masking off for hits the whole box counts again, so 80, outside the mask but inside 60
    // to 260, is hit.
    r->setHitTestMasked(false);
    EXPECT_TRUE(!stage->hitTest({80, 240}).empty());
}

TEST_F(StageTest, GroupMaskLimitsHitsOnItsChildren) {
    auto g = display::newGroup(stage);
    g->setPosition(160, 240);
    // Placed at the group's origin, the child covers x 60 to 260 on the stage, so all the points
    // below lie on it and the mask alone decides.
    auto child = box(0, 0, 200, g.get());
    g->setMask(halfMask(), 10);  // 10 units a pixel: 100 x 100 centred on the group's origin
    // The light half covers x 110 to 160: 150 is inside it and 170 is not.
    EXPECT_FALSE(stage->hitTest({150, 240}).empty());
    EXPECT_TRUE(stage->hitTest({170, 240}).empty());
    g->setMaskRotation(180);  // the light half goes to the right
    EXPECT_TRUE(stage->hitTest({150, 240}).empty());
    EXPECT_FALSE(stage->hitTest({170, 240}).empty());
}

TEST_F(StageTest, RotatedAndScaledObjectsAreHitWhereTheyAreDrawn) {
    auto bar = box(160, 240, 10);
    bar->setWidth(100);
    bar->setRotation(90);  // now 10 wide and 100 tall
    // The turned bar covers x 155 to 165 and y 190 to 290. Unturned, it would miss the first point
    // and contain the second.
    EXPECT_FALSE(stage->hitTest({160, 285}).empty());
    EXPECT_TRUE(stage->hitTest({200, 240}).empty());
    // The bar's own height of 10 now lies across the screen, so the factor 4 widens it to x 140 to
    // 180. The negative sign flips the bar and must not upset the hit test.
    bar->setYScale(-4);  // 40 wide
    EXPECT_FALSE(stage->hitTest({178, 240}).empty());
}

TEST_F(StageTest, TapFollowsATouchThatEndsNearWhereItBegan) {
    auto a = box(100, 100);
    std::vector<int> taps;
    a->addEventListener("tap", Function::fromValue([&](const Values& args) {
                            taps.push_back(static_cast<int>(arg(args, 0)["numTaps"].asNumber()));
                            EXPECT_EQ(arg(args, 0)["target"].as<DisplayObject>(), a);
                            return Value(true);
                        }));
    touch("began", 100, 100, 1, 0);
    // Ending exactly at the slop distance still counts as a tap; one unit more, tried further
    // down, does not.
    touch("ended", 100 + Stage::kTapSlop, 100, 1, 80);
    touch("began", 105, 100, 1, 200);  // soon after and close: a double tap
    touch("ended", 105, 100, 1, 260);
    // The count starts again at 1, because 1740 has passed since the last end, against 120 before
    // the double tap.
    touch("began", 100, 100, 1, 2000);  // long after: a new single tap
    touch("ended", 100, 100, 1, 2050);
    EXPECT_EQ(taps, (std::vector<int>{1, 2, 1}));
    touch("began", 100, 100, 1, 3000);
    touch("moved", 130, 100, 1, 3010);
    touch("ended", 100 + Stage::kTapSlop + 1, 100, 1, 3020);  // ended too far
    touch("began", 100, 100, 1, 4000);
    // A cancelled touch makes no tap even though it never left its starting point.
    touch("cancelled", 100, 100, 1, 4010);
    EXPECT_EQ(taps.size(), 3u);
}

TEST_F(StageTest, UnclaimedTapReachesTheGlobalDispatcher) {
    // Only taps are listened to and nothing lies at (5, 5), so the single log entry is the tap
    // itself.
    listen(global, "tap", "global", false);
    touch("began", 5, 5);
    touch("ended", 5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"global"}));
}

TEST_F(StageTest, WithoutMultitouchOnlyTheFirstTouchIsDelivered) {
    listen(global, "touch", "global", false);
    touch("began", 10, 10, 1);
    // Multitouch is off on a new stage. The second id is ignored while the first is down, and its
    // move is dropped along with its beginning.
    touch("began", 20, 20, 2);
    touch("moved", 25, 25, 2);
    touch("ended", 10, 10, 1);
    touch("ended", 25, 25, 2);  // its beginning was dropped: so is its end
    EXPECT_EQ(log, (std::vector<std::string>{"global:began", "global:ended"}));
    log.clear();
    stage->setMultitouchEnabled(true);
    touch("began", 10, 10, 1);
    touch("began", 20, 20, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"global:began", "global:began"}));
    EXPECT_EQ(stage->activeTouches(), 2);
    touch("moved", 30, 40, 2);
    std::vector<Point> cancelledAt;
    // Added after the move, this listener records nothing but the cancellations.
    global.addEventListener("touch", Function::fromVoid([&](const Values& args) {
                                cancelledAt.push_back({arg(args, 0)["x"].asNumber(), arg(args, 0)["y"].asNumber()});
                            }));
    stage->cancelTouches(100);
    EXPECT_EQ(stage->activeTouches(), 0);
    EXPECT_EQ(log.back(), "global:cancelled");
    // Each touch is cancelled where it last was.
    EXPECT_EQ(cancelledAt, (std::vector<Point>{{10, 10}, {30, 40}}));
}

TEST_F(StageTest, ListenerExceptionIsReportedAndRoutingGoesOn) {
    auto bottom = box(100, 100);
    auto top = box(100, 100);
    // The return type is spelled out because a body that only throws would be deduced to return
    // void.
    top->addEventListener("touch", Function::fromValue([](const Values&) -> Value { throw Error("boom"); }));
    listen(*bottom, "touch", "bottom", true);
    std::string reported;
    auto previous =
        setUnhandledErrorHandler([&](const std::string& message, const std::string&) { reported = message; });
    touch("began", 100, 100);
    // The previous handler goes back before the test ends, since the temporary one refers to the
    // local `reported`.
    setUnhandledErrorHandler(previous);
    EXPECT_EQ(reported, "boom");
    // A throwing listener does not claim the event, so the box beneath still receives it.
    EXPECT_EQ(log, (std::vector<std::string>{"bottom:began"}));
}

TEST_F(StageTest, BadPhaseAndBadFocusIdAreRefused) {
    EXPECT_THROW(touch("pressed", 0, 0), Error);
    // A focus id given as a string is refused, where the numeric ids of the other tests are
    // accepted.
    EXPECT_THROW(stage->setFocus(box(0, 0), Value("one")), Error);
}

TEST_F(StageTest, FactoriesInsertIntoTheCurrentStageOrTheGivenParent) {
    // From here on, factories called without a parent insert into this stage. The setting outlasts
    // the fixture unless it is cleared.
    Stage::setCurrent(stage.get());
    auto g = display::newGroup();
    auto r = display::newRect(10, 20, 30, 40);
    auto inside = display::newCircle(g, 0, 0, 5);
    auto line = display::newLine(g, 0, 0, 10, 10);
    auto poly = display::newPolygon(50, 60, {{0, 0}, {10, 0}, {5, 5}});
    // The parent may be given as a reference to the group as well as by shared pointer.
    auto rounded = display::newRoundedRect(*g, 1, 2, 3, 4, 1);
    EXPECT_EQ(g->parent(), stage.get());
    EXPECT_EQ(r->parent(), stage.get());
    EXPECT_EQ(r->x(), 10);
    EXPECT_EQ(r->width(), 30);
    EXPECT_EQ(inside->parent(), g.get());
    EXPECT_EQ(line->parent(), g.get());
    EXPECT_EQ(rounded->parent(), g.get());
    EXPECT_EQ(poly->parent(), stage.get());
    EXPECT_EQ(r->stage(), stage.get());
    // The circle sits in the group, so its stage is found through its parent.
    EXPECT_EQ(inside->stage(), stage.get());
    // Clearing the current stage keeps a pointer to this fixture's stage from staying behind, and
    // shows that without one a new object simply has no parent.
    Stage::setCurrent(nullptr);
    EXPECT_EQ(display::newGroup()->parent(), nullptr);
}

}  // namespace
}  // namespace qk
