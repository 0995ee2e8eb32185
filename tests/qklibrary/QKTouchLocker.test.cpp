/*
 * Checks the invisible rectangles that keep touches from what lies beneath them: how their bounds
 * are computed, how an owner group keeps a single current lock, and how input is blocked until it
 * is unlocked. Locking an owner again replaces its previous lock, and unlocking removes the
 * current one while leaving other children in place.
 */
#include "qklibrary/QKTouchLocker.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "ScreenMetricsSupport.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class TouchLockerTest : public EngineTest {
protected:
    TouchLockerTest() { testing_support::setExactScreen(); }
    static Bounds box(const QKTouchLocker::Lock& lock) { return lock->contentBounds(); }
};

TEST_F(TouchLockerTest, CornersRoundHalvesUpAndTheMarginGrowsOrShrinksTheLock) {
    struct Case {
        double x, margin;
        double left, width;
    };
    // The left edge is x minus the margin, rounded, and the width is 100 plus twice the margin.
    // 10.49999 - 2 = 8.49999 is close enough to the half to round up to 9, while 8.4999 goes down
    // to 8. Halves go up for negatives too, so -2.5 gives -2. A margin of -5 moves the edge in to
    // 5 and leaves a width of 90.
    for (const Case& c : {Case{10.49999, 2, 9, 104}, Case{10.4999, 2, 8, 104}, Case{-2.5, 0, -2, 100},
                          Case{-2.6, 0, -3, 100}, Case{0, -5, 5, 90}}) {
        const auto lock = QKTouchLocker::new_(c.margin, 100, 50, c.x, 0);
        EXPECT_DOUBLE_EQ(box(lock).xMin, c.left) << c.x << " margin " << c.margin;
        EXPECT_DOUBLE_EQ(box(lock).width(), c.width) << c.x << " margin " << c.margin;
        EXPECT_FALSE(lock->isVisible());
    }
}

TEST_F(TouchLockerTest, AnOwnerHoldsOneLockOnTopOfItsChildren) {
    auto owner = std::make_shared<Group>();
    owner->insert(std::make_shared<Rect>(10, 10));
    const auto first = QKTouchLocker::lockGlobalTouch(owner, 8);
    const auto second = QKTouchLocker::lockGlobalTouch(owner, 8);
    // Two children remain, the rectangle and the new lock, because the second call finalizes the
    // first lock instead of stacking on it.
    EXPECT_TRUE(first->isFinalized());
    EXPECT_EQ(owner->numChildren(), 2);
    EXPECT_EQ(owner->child(2), second);
    EXPECT_EQ(QKTouchLocker::touchLock(owner), second);
    EXPECT_EQ(box(second).xMin, -8);
    EXPECT_EQ(box(second).yMax, 488);

    // A locker made this way is not recorded as the owner's lock, so unlocking passes it by. The
    // second unlock finds nothing and does nothing.
    const auto kept = QKTouchLocker::newGlobalLocker(owner, 4);
    owner->insert(1, kept);
    QKTouchLocker::unlockTouch(owner);
    QKTouchLocker::unlockTouch(owner);
    EXPECT_FALSE(QKTouchLocker::touchLock(owner));
    EXPECT_EQ(owner->numChildren(), 2) << "the caller's own locker stays";
}

TEST_F(TouchLockerTest, ALocalLockMeasuresTheOwnerWithItsPreviousLock) {
    auto owner = std::make_shared<Group>();
    owner->setPosition(100, 100);
    owner->insert(std::make_shared<Rect>(40, 20));  // -20..20 x -10..10
    QKTouchLocker::lockLocalTouch(owner, 10);
    const auto again = QKTouchLocker::lockLocalTouch(owner, 0);
    // The rectangle spans 80..120 on the stage and the first lock widens that to 70..130. The
    // second lock measures this before the first is gone, so a zero margin still gives 70 and a
    // width of 60.
    EXPECT_EQ(box(again).xMin, 100 - 30) << "the first lock's margin widened the second";
    EXPECT_EQ(box(again).width(), 60);
    EXPECT_EQ(owner->numChildren(), 2);
}

TEST_F(TouchLockerTest, ALockStopsTouchesAndTapsOfEveryPhase) {
    int beneath = 0;
    auto under = std::make_shared<Rect>(320, 480);
    under->setPosition(160, 240);
    under->addEventListener("touch", Function::fromVoid([&](const Values&) { ++beneath; }));
    under->addEventListener("tap", Function::fromVoid([&](const Values&) { ++beneath; }));
    engine.stage().insert(under);
    auto owner = std::make_shared<Group>();
    engine.stage().insert(owner);
    QKTouchLocker::lockGlobalTouch(owner);
    for (const char* phase : {"began", "moved", "ended"}) engine.stage().touch(TouchInput{1, phase, 50, 50, 10});
    EXPECT_EQ(beneath, 0);
    QKTouchLocker::unlockTouch(owner);
    // A began and an ended on the same object also make a tap, hence three calls from two inputs.
    for (const char* phase : {"began", "ended"}) engine.stage().touch(TouchInput{1, phase, 50, 50, 20});
    EXPECT_EQ(beneath, 3) << "two touch phases and the tap reach it once unlocked";
}

}  // namespace
}  // namespace qk
