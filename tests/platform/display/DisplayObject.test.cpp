/*
 * Checks the display tree without an engine or a window: how positions, scales, rotations and
 * anchors combine, how insertion and removal change parents and fire finalize, which changes move
 * the display revision, and what drawing sends to a canvas. Trees are built from rect() and
 * group(), then probed through localToContent(), contentBounds() or a RecordingCanvas. Groups own
 * their children, while a child does not keep its parent alive, so a test has to hold the root it
 * needs. Expected numbers assume that y grows downwards.
 */
#include "platform/display/DisplayObject.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/display/RecordingCanvas.hpp"
#include "platform/display/Shapes.hpp"

namespace qk {
namespace {

constexpr double kEps = 1e-9;

// x and y place the anchor, which is the centre unless a test changes it: rect(20, 10, 100, 50)
// covers 90 to 110 by 45 to 55.
std::shared_ptr<Rect> rect(double w, double h, double x = 0, double y = 0) {
    auto r = std::make_shared<Rect>(w, h);
    r->setPosition(x, y);
    return r;
}

GroupPtr group(double x = 0, double y = 0) {
    auto g = std::make_shared<Group>();
    g->setPosition(x, y);
    return g;
}

void expectPoint(Point actual, Point expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what << " x";
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what << " y";
}

void expectBounds(const Bounds& b, double xMin, double yMin, double xMax, double yMax, const std::string& what) {
    EXPECT_NEAR(b.xMin, xMin, 1e-9) << what << " xMin";
    EXPECT_NEAR(b.yMin, yMin, 1e-9) << what << " yMin";
    EXPECT_NEAR(b.xMax, xMax, 1e-9) << what << " xMax";
    EXPECT_NEAR(b.yMax, yMax, 1e-9) << what << " yMax";
}

// ------------------------------------------------------------------ transforms

struct TransformCase {
    std::string name;
    // Builds the tree (keeping its root alive through the returned pointer) and answers the probe.
    std::function<DisplayObjectPtr(GroupPtr& root)> build;
    Point local;           // a point in the probe's local units
    Point content;         // where it must land, computed by hand
    Bounds contentBounds;  // the probe's content bounds, computed by hand
};

TEST(DisplayTransform, LocalPointsAndContentBoundsMatchHandComputedValues) {
    const std::vector<TransformCase> cases = {
        {"centred rect",
         [](GroupPtr& root) {
             auto r = rect(20, 10, 100, 50);
             root->insert(r);
             return r;
         },
         {10, 5},
         {110, 55},
         Bounds::of(90, 45, 110, 55)},
        {"top-left anchor",
         [](GroupPtr& root) {
             // The anchor shifts the box but not the local origin, which stays at the box's
             // centre. The corner (-10, -5) therefore lands on the position (100, 50).
             auto r = rect(20, 10, 100, 50);
             r->setAnchorX(0);
             r->setAnchorY(0);
             root->insert(r);
             return r;
         },
         {-10, -5},
         {100, 50},
         Bounds::of(100, 50, 120, 60)},
        {"scaled parent",
         [](GroupPtr& root) {
             // (10, 5) is (15, 10) in the group; x is doubled and the group's position added,
             // giving 10 + 30 and 20 + 10.
             auto g = group(10, 20);
             g->setXScale(2);
             root->insert(g);
             auto r = rect(20, 10, 5, 5);
             g->insert(r);
             return r;
         },
         {10, 5},
         {40, 30},
         Bounds::of(0, 20, 40, 30)},
        {"parent flipped on x",
         [](GroupPtr& root) {
             // The box covers 10 to 30 on x in the group, which the flip turns into 70 to 90. Its
             // left edge ends up on the right, so the bounds must sort their corners again.
             auto g = group(100, 0);
             g->setXScale(-1);
             root->insert(g);
             auto r = rect(20, 10, 10, 5);
             r->setAnchorX(0);
             r->setAnchorY(0);
             g->insert(r);
             return r;
         },
         {-10, -5},
         {90, 5},
         Bounds::of(70, 5, 90, 15)},
        {"quarter turn clockwise",
         [](GroupPtr& root) {
             // With y pointing down, 90 degrees takes (x, y) to (-y, x), so (10, 0) becomes (0,
             // 10). Width and height change places in the bounds.
             auto r = rect(20, 10, 50, 50);
             r->setRotation(90);
             root->insert(r);
             return r;
         },
         {10, 0},
         {50, 60},
         Bounds::of(45, 40, 55, 60)},
        {"rotated group over scaled group",
         [](GroupPtr& root) {
             // Scale is applied before rotation and position. (2, 1) is doubled on x to (4, 1),
             // moved to (14, 1) in a, turned to (-1, 14) and moved to (99, 114).
             auto a = group(100, 100);
             a->setRotation(90);
             root->insert(a);
             auto b = group(10, 0);
             b->setXScale(2);
             a->insert(b);
             auto r = rect(4, 2);
             b->insert(r);
             return r;
         },
         {2, 1},
         {99, 114},
         Bounds::of(99, 106, 101, 114)},
        {"flip on y and half turn mirror on x",
         [](GroupPtr& root) {
             // (5, 5) is the corner (30, 40) in the group; the flip gives (30, -40) and the half
             // turn (-30, 40). Together they equal a mirror on x.
             auto g = group();
             g->setYScale(-1);
             g->setRotation(180);
             root->insert(g);
             auto r = rect(10, 10, 20, 30);
             r->setAnchorX(0);
             r->setAnchorY(0);
             g->insert(r);
             return r;
         },
         {5, 5},
         {-30, 40},
         Bounds::of(-30, 30, -20, 40)},
        {"own negative scale and rotation",
         [](GroupPtr& root) {
             auto r = rect(20, 10, 0, 0);
             r->setXScale(-2);
             r->setRotation(90);
             root->insert(r);
             return r;
         },
         // (10, 0) scaled to (-20, 0), turned a quarter clockwise to (0, -20).
         {10, 0},
         {0, -20},
         Bounds::of(-5, -20, 5, 20)},
    };
    for (const auto& c : cases) {
        // Held here because the builders' own group pointers end with the lambda; after that,
        // groups between root and probe live only as children of root.
        auto root = group();
        DisplayObjectPtr probe = c.build(root);
        expectPoint(probe->localToContent(c.local), c.content, c.name);
        expectBounds(probe->contentBounds(), c.contentBounds.xMin, c.contentBounds.yMin, c.contentBounds.xMax,
                     c.contentBounds.yMax, c.name);
        // Checked against the hand-computed pair, so an error that both directions share cannot
        // cancel out as it could in a round trip.
        expectPoint(probe->contentToLocal(c.content), c.local, c.name + " (inverse)");
    }
}

// Every level mixes a rotation with an uneven or negative scale, so undoing the steps in the wrong
// order shows. No scale is 0, since that could not be inverted.
TEST(DisplayTransform, ContentToLocalInvertsLocalToContentThroughNestedTransforms) {
    auto root = group(3, -7);
    root->setRotation(33);
    root->setXScale(-1.5);
    auto middle = group(12, 40);
    middle->setYScale(0.25);
    middle->setRotation(-71);
    middle->setAnchorChildren(true);
    middle->setAnchorX(0.2);
    root->insert(middle);
    auto leaf = rect(30, 17, -4, 9);
    leaf->setAnchorX(0.9);
    leaf->setRotation(200);
    leaf->setXScale(-3);
    middle->insert(leaf);
    // Widens the children's box after the leaf is in place, which shifts the group's anchor
    // offset; both directions must use the new offset.
    middle->insert(rect(5, 5, 60, 60));
    for (Point p : {Point{0, 0}, Point{15, -8.5}, Point{-100, 250}, Point{1e3, 1e-3}}) {
        expectPoint(leaf->contentToLocal(leaf->localToContent(p)), p, "leaf");
        expectPoint(middle->contentToLocal(middle->localToContent(p)), p, "group");
    }
}

TEST(DisplayTransform, ObjectScaledToZeroAnswersItsOriginAndIsNeverInverted) {
    auto root = group();
    auto r = rect(10, 10, 50, 50);
    // A zero scale squeezes the box onto a line, so no inverse exists. contentToLocal() answers
    // (0, 0), and the hit test finds nothing even at the object's own position.
    r->setXScale(0);
    root->insert(r);
    expectPoint(r->contentToLocal({50, 50}), {0, 0}, "zero scale");
    EXPECT_TRUE(root->hitTest({50, 50}).empty());
}

TEST(DisplayTransform, CachedTransformsFollowChangesOfEveryParent) {
    auto root = group();
    auto outer = group(10, 10);
    root->insert(outer);
    auto inner = group(5, 0);
    outer->insert(inner);
    auto r = rect(2, 2);
    inner->insert(r);
    // Asked before any change, so that later answers could come from stale values. x is 10 + 5
    // here and 100 + 5 after the move; the root's scale then makes y 2 * 10.
    expectPoint(r->localToContent({0, 0}), {15, 10}, "before");
    outer->setX(100);
    expectPoint(r->localToContent({0, 0}), {105, 10}, "parent moved");
    root->setYScale(2);
    expectPoint(r->localToContent({0, 0}), {105, 20}, "root scaled");
    // Moving to another parent re-parents the cached chain too.
    root->insert(r);
    expectPoint(r->localToContent({0, 0}), {0, 0}, "re-parented");
    // The root still doubles y, so the height of 2 covers -2 to 2, while the new width covers -5
    // to 5.
    r->setWidth(10);
    expectBounds(r->contentBounds(), -5, -2, 5, 2, "resized");
}

TEST(DisplayTransform, AnchorsPlaceTheBoxOnThePosition) {
    struct Case {
        double ax, ay;
        Bounds expected;
    };
    // The box starts at minus anchor times size: 0.25 of 40 gives -10 on x, and 0.5 of 20 gives
    // -10 on y.
    const std::vector<Case> cases = {
        {0, 0, Bounds::of(0, 0, 40, 20)},
        {1, 1, Bounds::of(-40, -20, 0, 0)},
        {0.25, 0.5, Bounds::of(-10, -10, 30, 10)},
        {2, -1, Bounds::of(-40, 0, 0, 20)},  // clamped to 1 and 0
    };
    for (const auto& c : cases) {
        auto r = rect(40, 20);
        r->setAnchorX(c.ax);
        r->setAnchorY(c.ay);
        const std::string what = "anchor " + std::to_string(c.ax) + "," + std::to_string(c.ay);
        expectBounds(r->contentBounds(), c.expected.xMin, c.expected.yMin, c.expected.xMax, c.expected.yMax, what);
    }
}

TEST(DisplayTransform, AnchorChildrenPlacesTheChildrensBoxByTheGroupsAnchor) {
    auto g = group(100, 100);
    g->insert(rect(20, 20, 0, 0));
    g->insert(rect(20, 20, 40, 0));  // children's box: (-10, -10) to (50, 10)
    expectBounds(g->contentBounds(), 90, 90, 150, 110, "origin at 0,0");
    EXPECT_DOUBLE_EQ(g->width(), 60);
    EXPECT_DOUBLE_EQ(g->height(), 20);
    // The children's box is 60 by 20 with its centre at (20, 0). That centre now sits on (100,
    // 100), so x starts at 70 instead of 90.
    g->setAnchorChildren(true);
    expectBounds(g->contentBounds(), 70, 90, 130, 110, "centred");
    g->setAnchorX(0);
    g->setAnchorY(0);
    expectBounds(g->contentBounds(), 100, 100, 160, 120, "top-left");
    // A child that grows moves the box under the anchor.
    std::static_pointer_cast<Rect>(g->child(2))->setWidth(40);  // box now (-10, -10) to (60, 10)
    // The anchor of 0 holds the left edge at 100, so the extra 10 units appear on the right.
    expectBounds(g->contentBounds(), 100, 100, 170, 120, "child grew");
}

TEST(DisplayTransform, GroupBoundsAreExactForRotatedChildren) {
    auto root = group();
    auto g = group(0, 0);
    g->setRotation(45);
    root->insert(g);
    // The corners must pass through both rotations before a box is taken. Boxing the child inside
    // the group first would reach about 7.07 each way, and turning that box would reach 10 instead
    // of 5.
    auto r = rect(10, 10);
    r->setRotation(-45);  // upright again in content units
    g->insert(r);
    expectBounds(g->contentBounds(), -5, -5, 5, 5, "rotations cancel");
    auto empty = group(7, 8);
    root->insert(empty);
    expectBounds(empty->contentBounds(), 7, 8, 7, 8, "empty group");
}

// ------------------------------------------------------------------ tree

std::vector<const DisplayObject*> order(const Group& g) {
    std::vector<const DisplayObject*> out;
    for (const auto& c : g.children()) out.push_back(c.get());
    return out;
}

TEST(DisplayTree, InsertAtIndexToFrontAndToBackKeepTheOrder) {
    auto g = group();
    auto a = rect(1, 1), b = rect(1, 1), c = rect(1, 1), d = rect(1, 1);
    g->insert(a);
    g->insert(b);
    // Positions count from 1, and insert() clamps those outside: 99 means the end, -3 the start. A
    // child already in the group is moved, not added twice.
    g->insert(1, c);  // c a b
    EXPECT_EQ(order(*g), (std::vector<const DisplayObject*>{c.get(), a.get(), b.get()}));
    g->insert(99, d);  // clamped to the end: c a b d
    g->insert(-3, b);  // moved to the start: b c a d
    EXPECT_EQ(order(*g), (std::vector<const DisplayObject*>{b.get(), c.get(), a.get(), d.get()}));
    c->toFront();  // b a d c
    d->toBack();   // d b a c
    EXPECT_EQ(order(*g), (std::vector<const DisplayObject*>{d.get(), b.get(), a.get(), c.get()}));
    g->insert(a);  // already a child: moves to the top, count unchanged
    EXPECT_EQ(order(*g), (std::vector<const DisplayObject*>{d.get(), b.get(), c.get(), a.get()}));
    // Lookups do not clamp as insert() does: 0 and 5 lie outside 1 to 4 and answer null.
    EXPECT_EQ(g->child(1), d);
    EXPECT_EQ(g->child(5), nullptr);
    EXPECT_EQ(g->child(0), nullptr);
    EXPECT_EQ(g->indexOf(c.get()), 3);
}

TEST(DisplayTree, ChildInsertedElsewhereLeavesItsOldParentWithoutFinalize) {
    auto first = group(), second = group();
    auto r = rect(1, 1);
    int finalized = 0;
    // Changing groups is not a removal, so the count must stay 0.
    r->addEventListener("finalize", Function::fromVoid([&](const Values&) { ++finalized; }));
    first->insert(r);
    second->insert(r);
    EXPECT_EQ(first->numChildren(), 0);
    EXPECT_EQ(r->parent(), second.get());
    EXPECT_EQ(r->parentPtr(), second);
    EXPECT_EQ(finalized, 0);
}

TEST(DisplayTree, InsertingACycleOrNothingIsRefused) {
    auto outer = group(), inner = group();
    outer->insert(inner);
    // Groups own their children, so one inside itself, directly or through a child, would never be
    // released, and a walk over it would not end.
    EXPECT_THROW(inner->insert(outer), Error);
    EXPECT_THROW(outer->insert(outer), Error);
    EXPECT_THROW(outer->insert(nullptr), Error);
    EXPECT_EQ(inner->numChildren(), 0);
}

TEST(DisplayTree, RemovalFinalizesEveryObjectOnceChildrenFirst) {
    auto root = group();
    auto g = group();
    auto a = rect(1, 1), b = rect(1, 1);
    root->insert(g);
    g->insert(a);
    g->insert(b);
    std::vector<std::string> events;
    auto listen = [&](const DisplayObjectPtr& o, const std::string& name) {
        // Keeps a plain pointer for the comparison; a shared one would make the object own itself
        // through its own listener.
        o->addEventListener("finalize", Function::fromVoid([&events, name, raw = o.get()](const Values& args) {
                                EXPECT_EQ(arg(args, 0)["target"].as<DisplayObject>().get(), raw);
                                events.push_back(name);
                            }));
    };
    listen(g, "g");
    listen(a, "a");
    listen(b, "b");
    g->removeSelf();
    // Children report in their own order, then the group. The removal also takes the subtree
    // apart: a and b lose their parent and g is left empty.
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "g"}));
    EXPECT_EQ(g->parent(), nullptr);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(g->numChildren(), 0);
    EXPECT_EQ(root->numChildren(), 0);
    EXPECT_TRUE(a->isFinalized());
    // Once only, however it is removed again.
    root->insert(g);
    // A finalized group can be inserted again, but neither this removal nor the removeSelf()
    // without a parent fires finalize a second time.
    root->remove(g);
    g->removeSelf();
    EXPECT_EQ(events.size(), 3u);
}

TEST(DisplayTree, RemoveByIndexOrChildAnswersTheRemovedObject) {
    auto g = group();
    auto a = rect(1, 1), b = rect(1, 1);
    g->insert(a);
    g->insert(b);
    int finalized = 0;
    a->addEventListener("finalize", Function::fromVoid([&](const Values&) { ++finalized; }));
    // Removing by position finalizes just as removeSelf() does. An empty position, or an object
    // that is not a child here, answers null.
    EXPECT_EQ(g->remove(1), a);
    EXPECT_EQ(finalized, 1);
    EXPECT_EQ(g->remove(5), nullptr);
    EXPECT_EQ(g->remove(a), nullptr);  // no longer a child
    EXPECT_EQ(g->remove(b), b);
    EXPECT_EQ(g->numChildren(), 0);
}

TEST(DisplayTree, FinalizeListenerMayRemoveAnotherObject) {
    auto root = group();
    auto a = rect(1, 1), b = rect(1, 1);
    root->insert(a);
    root->insert(b);
    int bFinalized = 0;
    std::weak_ptr<Rect> weakB = b;
    a->addEventListener("finalize", Function::fromVoid([weakB](const Values&) {
                            if (auto other = weakB.lock()) other->removeSelf();
                        }));
    b->addEventListener("finalize", Function::fromVoid([&](const Values&) { ++bFinalized; }));
    // The listener takes b out while the removal of a is still under way, so that removal must
    // cope with the root's child list changing.
    a->removeSelf();
    EXPECT_EQ(bFinalized, 1);
    EXPECT_EQ(root->numChildren(), 0);
}

TEST(DisplayTree, ParentGoneLeavesNoDanglingBackPointer) {
    auto r = rect(1, 1);
    {
        // The group dies at the end of this block while r lives on. r then acts as a root of its
        // own.
        auto g = group();
        g->insert(r);
    }
    EXPECT_EQ(r->parent(), nullptr);
    expectPoint(r->localToContent({0, 0}), {0, 0}, "orphan");
}

// ------------------------------------------------------------------ properties

TEST(DisplayProperties, ClampingAndNonFiniteValues) {
    auto r = rect(10, 10);
    r->setAlpha(1.5);
    EXPECT_EQ(r->alpha(), 1);
    r->setAlpha(-2);
    EXPECT_EQ(r->alpha(), 0);
    r->setStrokeWidth(-3);
    EXPECT_EQ(r->strokeWidth(), 0);
    // Non-finite numbers are refused, not clamped, since a NaN would spread through every
    // transform built on it. The old value stays, so x is still 0.
    EXPECT_THROW(r->setX(std::nan("")), Error);
    EXPECT_THROW(r->setXScale(INFINITY), Error);
    EXPECT_EQ(r->x(), 0);
}

TEST(DisplayProperties, ByNameReachesPropertiesAndOtherwiseUserData) {
    auto g = group();
    auto r = rect(10, 20);
    g->insert(r);
    // true means a property of the object took the value; false, as for touchBeganPosition below,
    // means it went to the user data.
    EXPECT_TRUE(r->setProperty("x", Value(12)));
    EXPECT_TRUE(r->setProperty("maskScaleX", Value(3)));
    EXPECT_TRUE(r->setProperty("isVisible", Value(false)));
    EXPECT_TRUE(r->setProperty("width", Value(30)));
    EXPECT_EQ(r->x(), 12);
    EXPECT_EQ(r->maskScaleX(), 3);
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(r->getProperty("width"), Value(30));
    EXPECT_EQ(r->getProperty("contentHeight"), Value(20));
    EXPECT_FALSE(r->setProperty("touchBeganPosition", Value("here")));
    EXPECT_EQ(r->getProperty("touchBeganPosition"), Value("here"));
    EXPECT_EQ(r->userData()->get("touchBeganPosition"), Value("here"));
    // A known name never falls back to user data: text for a number, a write to the read-only
    // contentWidth and an unknown blend mode all throw.
    EXPECT_THROW(r->setProperty("y", Value("ten")), Error);
    EXPECT_THROW(r->setProperty("contentWidth", Value(5)), Error);
    EXPECT_TRUE(r->setProperty("blendMode", Value("multiply")));
    EXPECT_EQ(r->blendMode(), BlendMode::Multiply);
    EXPECT_EQ(r->getProperty("blendMode"), Value("multiply"));
    EXPECT_THROW(r->setProperty("blendMode", Value("overlay")), Error);
    EXPECT_EQ(g->getProperty("numChildren"), Value(1));
}

TEST(DisplayProperties, AWeakFieldAnswersItsOwnerWithoutKeepingItAlive) {
    auto child = rect(10, 10);
    std::weak_ptr<Group> gone;
    {
        auto owner = group();
        owner->insert(child);
        // The owner already holds the child, so a strong field pointing back would close a loop
        // that keeps both alive.
        child->setWeakField("owner", Value(owner));
        EXPECT_EQ(child->getProperty("owner").as<Group>(), owner);
        gone = owner;
    }
    EXPECT_TRUE(gone.expired()) << "the field must not keep its owner alive through the owner's own child";
    EXPECT_TRUE(child->getProperty("owner").isNil());

    // Written again by name, the field owns its value like any other field; made weak again, it lets go.
    auto kept = group();
    child->setWeakField("owner", Value(kept));
    auto plain = group();
    child->setProperty("owner", Value(plain));
    EXPECT_EQ(child->getProperty("owner").as<Group>(), plain);
    std::weak_ptr<Group> watched = plain;
    // Now the field holds the last strong reference, which is why watched has not expired.
    plain.reset();
    EXPECT_FALSE(watched.expired()) << "an ordinary field owns its value";
    child->setWeakField("owner", Value(kept));
    EXPECT_TRUE(watched.expired()) << "the owning field is gone once the name is weak again";
    EXPECT_EQ(child->getProperty("owner").as<Group>(), kept);
}

TEST(DisplayProperties, VisibleChangesBumpTheDisplayRevisionAndNoOpsDoNot) {
    auto g = group();
    auto r = rect(10, 10);
    struct Step {
        std::string name;
        std::function<void()> change;
        bool bumps;
    };
    // The steps share their objects and run in this order: the second x repeats the 5 just set,
    // and toFront() changes nothing because r is the only child.
    const std::vector<Step> steps = {
        {"x", [&] { r->setX(5); }, true},
        {"same x", [&] { r->setX(5); }, false},
        {"alpha", [&] { r->setAlpha(0.5); }, true},
        {"fill", [&] { r->setFillColor(1, 0, 0); }, true},
        {"visible", [&] { r->setVisible(false); }, true},
        {"insert", [&] { g->insert(r); }, true},
        {"to front alone", [&] { r->toFront(); }, false},
        {"remove", [&] { r->removeSelf(); }, true},
    };
    for (const auto& s : steps) {
        const auto before = displayRevision();
        s.change();
        EXPECT_EQ(displayRevision() != before, s.bumps) << s.name;
    }
}

// A tint, a stroke or a mask given again every frame (a skeleton posing its images) must not make
// the window draw the same picture again; a real change still does.
TEST(DisplayProperties, AppearanceGivenAgainIsNoChange) {
    auto r = rect(10, 10);
    auto mask = std::make_shared<Bitmap>(4, 4);
    struct Step {
        std::string name;
        std::function<void()> change;
        bool bumps;
    };
    const std::vector<Step> steps = {
        {"fill", [&] { r->setFillColor(1, 0, 0); }, true},
        {"same fill", [&] { r->setFillColor(1, 0, 0); }, false},
        {"same fill as a paint",
         [&] {
             // setFillColor(1, 0, 0) implies alpha 1, so this paint equals the current fill
             // although it arrives by another setter.
             r->setFill(Paint::solid(Color{1, 0, 0, 1}));
         },
         false},
        {"fill alpha only", [&] { r->setFillColor(1, 0, 0, 0.5); }, true},
        {"no fill", [&] { r->setFill(Paint::none()); }, true},
        {"stroke colour", [&] { r->setStrokeColor(0, 0, 1); }, true},
        {"same stroke colour", [&] { r->setStrokeColor(0, 0, 1); }, false},
        {"mask", [&] { r->setMask(mask); }, true},
        {"same mask", [&] { r->setMask(mask); }, false},
        {"same mask at another scale", [&] { r->setMask(mask, 0.5); }, true},
        {"no mask", [&] { r->setMask(nullptr); }, true},
    };
    for (const auto& s : steps) {
        const auto before = displayRevision();
        s.change();
        EXPECT_EQ(displayRevision() != before, s.bumps) << s.name;
    }
    EXPECT_EQ(r->fill().kind, Paint::Kind::None);
    EXPECT_EQ(r->strokeColor(), (Color{0, 0, 1, 1}));
    EXPECT_EQ(r->mask(), nullptr);
}

// ------------------------------------------------------------------ drawing

TEST(DisplayDraw, WalksVisibleObjectsInOrderComposingTransformAndAlpha) {
    // The root's alpha of 0.5 times a's own 0.5 gives 0.25, while b keeps 0.5. The hidden and the
    // fully clear rectangle add no calls, which leaves a fill for a, then a fill and a stroke for
    // b.
    auto root = group(10, 0);
    root->setAlpha(0.5);
    auto a = rect(2, 2, 1, 1);
    a->setAlpha(0.5);
    auto hidden = rect(2, 2);
    hidden->setVisible(false);
    auto clear = rect(2, 2);
    clear->setAlpha(0);
    auto b = rect(4, 4);
    b->setXScale(2);
    b->setStrokeWidth(1);
    root->insert(a);
    root->insert(hidden);
    root->insert(clear);
    root->insert(b);
    test::RecordingCanvas canvas;
    root->draw(canvas, DrawState{});
    ASSERT_EQ(canvas.kinds(), (std::vector<std::string>{"fill", "fill", "stroke"}));
    EXPECT_DOUBLE_EQ(canvas.calls[0].state.alpha, 0.25);
    EXPECT_DOUBLE_EQ(canvas.calls[1].state.alpha, 0.5);
    // The first point of each outline is the shape's top-left corner, in the target's units.
    expectPoint(canvas.calls[0].points[0], {10, 0}, "a's corner");
    // The corner (-2, -2) is doubled on x to (-4, -2), then moved by the root's 10.
    expectPoint(canvas.calls[1].points[0], {6, -2}, "b's corner");
    // Whatever the walk meets maps points the way localToContent does.
    expectPoint(canvas.calls[1].state.transform.apply(Point{2, 2}), b->localToContent({2, 2}), "b's transform");
}

TEST(DisplayDraw, MaskIsPushedAroundTheSubtreeAndAParentStateIsHonoured) {
    auto g = group(0, 0);
    g->insert(rect(2, 2));
    g->insert(rect(2, 2));
    g->setMask(std::make_shared<Bitmap>(4, 4));
    // The 4 by 4 mask is centred at (3, 0), so its corner is (1, -2), which the parent's scale of
    // 2 turns into (2, -4).
    g->setMaskX(3);
    test::RecordingCanvas canvas;
    DrawState parent;
    parent.transform = Affine::scaling(2, 2);
    parent.alpha = 0.5;
    parent.blend = BlendMode::Add;
    g->draw(canvas, parent);
    ASSERT_EQ(canvas.kinds(), (std::vector<std::string>{"pushMask", "fill", "fill", "popMask"}));
    // The mask's top-left pixel lies 2 units left and up of its centre at (3, 0), in the parent's scale.
    expectPoint(canvas.calls[0].points[0], {2, -4}, "mask corner");
    // The group sets neither alpha nor blend mode, so its children get both from the state handed
    // to draw().
    EXPECT_DOUBLE_EQ(canvas.calls[1].state.alpha, 0.5);
    EXPECT_EQ(canvas.calls[1].state.blend, BlendMode::Add);
}

TEST(DisplayDraw, NoFillDrawsOnlyTheStroke) {
    auto r = rect(2, 2);
    r->setFill(Paint::none());
    test::RecordingCanvas canvas;
    r->draw(canvas, DrawState{});
    // With no fill and no stroke width set, nothing reaches the canvas, not even an empty call.
    EXPECT_TRUE(canvas.calls.empty());
    r->setStrokeWidth(2);
    r->setStrokeColor(Color{1, 0, 0, 1});
    r->draw(canvas, DrawState{});
    ASSERT_EQ(canvas.kinds(), (std::vector<std::string>{"stroke"}));
    EXPECT_TRUE(canvas.calls[0].closed);
    EXPECT_EQ(canvas.calls[0].color, (Color{1, 0, 0, 1}));
}

}  // namespace
}  // namespace qk
