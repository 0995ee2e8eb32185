/*
 * Checks how long the loading content stays, what it puts on screen in which order, and which
 * launch image it picks. pushed() starts it on a given stack, then the tests move time to just
 * before or just after its end and look at the stack and the callback. Screen size and platform
 * are global settings, so they are set before the push or the call that depends on them. One test
 * pushes the content without starting it and loads its extra content by hand inside a coroutine.
 */
#include "qklibrary/QKContents/QKContentLoading/QKContentLoading.hpp"

#include <gtest/gtest.h>

#include "../KernelTestSupport.hpp"
#include "../ScreenMetricsSupport.hpp"
#include "../SnapshotSupport.hpp"
#include "platform/Coroutine.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKModules.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class ContentLoadingTest : public EngineTest {
protected:
    std::shared_ptr<QKTimer> timers = QKTimer::load(loop);

    ContentLoadingTest() { screen(320, 480); }

    static void screen(double w, double h) { testing_support::setExactScreen(w, h); }
    static void platform(bool android, bool ios) {
        // Works on a copy, so the change counts only once setPlatform has stored it. The flags not
        // named here keep their values.
        auto flags = QKGlobals::platform();
        flags.android = android;
        flags.ios = ios;
        QKGlobals::setPlatform(flags);
    }
    QKContentStackPtr startedStack() {
        auto stack = QKContentStack::new_();
        stack->gameObject()->start();
        return stack;
    }
    // A null table is passed on as nil, so a test can push the content with no parameters at all,
    // which is not the same as an empty table.
    static std::shared_ptr<QKContentLoading> pushed(const QKContentStackPtr& stack, TablePtr params) {
        return std::dynamic_pointer_cast<QKContentLoading>(
            stack->pushContentAndStart(QKContentLoading::module(), {params ? Value(params) : Value()}));
    }
};

TEST_F(ContentLoadingTest, WithoutParametersItShowsTheLaunchImageAnEmptyLoadingObjectAndLeavesAfterFiveSeconds) {
    auto stack = startedStack();
    auto content = pushed(stack, nullptr);
    ASSERT_TRUE(content);
    // lock, launch image, loading object
    ASSERT_EQ(content->numChildren(), 3);
    EXPECT_EQ(content->child(2)->getProperty("launchImage").stringOr(""), "Default-Portrait~ipad.png");
    // 160 is the middle of the fixture's screen width of 320.
    EXPECT_EQ(content->child(3)->x(), 160);
    EXPECT_EQ(content->child(3)->y(), 340);
    // 4990 ms is just short of the default five seconds and the next 20 make 5010, so leaving
    // early or late fails the test.
    run(4990);
    EXPECT_EQ(stack->getAmountContents(), 1);
    run(20);
    EXPECT_TRUE(stack->isEmpty());
}

// 0 means at once and false means never, so the two are not interchangeable: 0 is gone after 20
// ms, false is still there after 60000. A time of 1000 is checked 10 ms before and 20 ms after.
TEST_F(ContentLoadingTest, TheLoadingTimeDecidesWhenItFinishes) {
    struct Case {
        Value loadingTime;
        double after;
        bool gone;
    };
    for (const Case& c :
         {Case{0, 20, true}, Case{Value(false), 60000, false}, Case{1000, 990, false}, Case{1000, 1020, true}}) {
        auto stack = startedStack();
        int called = 0;
        pushed(stack, Table::make({{"loadingTime", c.loadingTime},
                                   {"callback", Function::fromVoid([&](const Values&) { ++called; })}}));
        run(c.after);
        EXPECT_EQ(stack->isEmpty(), c.gone) << c.loadingTime.toString() << " after " << c.after;
        EXPECT_EQ(called, c.gone ? 1 : 0);
        // The 990 ms case leaves a content with 10 ms to go and a callback that refers to this
        // iteration's counter, so the stack is stopped before the counter goes out of scope.
        stack->gameObject()->stop();
    }
}

// The first content's 100 ms run out while another one covers it. It calls back on time but stays
// in the stack, marked to go when it is uncovered.
TEST_F(ContentLoadingTest, AFinishUnderAnotherContentMarksItAndStillCallsBack) {
    auto stack = startedStack();
    bool called = false;
    auto loading = pushed(
        stack,
        Table::make({{"loadingTime", 100}, {"callback", Function::fromVoid([&](const Values&) { called = true; })}}));
    // False keeps the covering content from finishing by itself, so the amount is still 2 after
    // 200 ms.
    stack->pushContent(QKContentLoading::module(), {Value(Table::make({{"loadingTime", false}}))});
    run(200);
    EXPECT_TRUE(called);
    EXPECT_TRUE(stack->willAutoPop(loading));
    EXPECT_EQ(stack->getAmountContents(), 2);
    // One pop empties the stack: the top content goes, and the marked one below goes with it.
    stack->popContent();
    EXPECT_TRUE(stack->isEmpty());
}

TEST_F(ContentLoadingTest, PoppedBeforeItsTimeItNeverCallsBack) {
    auto stack = startedStack();
    bool called = false;
    pushed(stack, Table::make({{"callback", Function::fromVoid([&](const Values&) { called = true; })}}));
    run(1000);
    stack->popContent();
    // Popped after 1000 of the default 5000 ms, the content is watched well past the moment its
    // callback would have come.
    run(10000);
    EXPECT_FALSE(called);
}

TEST_F(ContentLoadingTest, TheExtraContentWaitsForTheCallerAndYieldsOnceBeforeTheLoadingObject) {
    auto stack = startedStack();
    // disableBackground keeps the launch image out, so the count goes from 1 for the lock to 2
    // with the builder's group and 3 with the loading object.
    auto params = Table::make({{"dontLoadExtraContent", true}, {"loadingTime", false}, {"disableBackground", true}});
    params->set("extraContentBuilder",
                Function::fromValue([](const Values&) { return Value(std::make_shared<Group>()); }));
    auto content =
        std::dynamic_pointer_cast<QKContentLoading>(stack->pushContent(QKContentLoading::module(), {Value(params)}));
    EXPECT_EQ(content->numChildren(), 1) << "only its lock";
    // The load yields halfway, which needs a coroutine around it; resuming by hand lets the test
    // count the children in between.
    auto task = Coroutine::create([&](const Values&) {
        content->getProperty("loadExtraContent").asFunction()(Values{Value(content), true});
        return Values{};
    });
    ASSERT_TRUE(task->resume().ok);
    EXPECT_EQ(content->numChildren(), 2) << "the extra content, then the yield";
    ASSERT_TRUE(task->resume().ok);
    EXPECT_TRUE(task->isDead());
    EXPECT_EQ(content->numChildren(), 3);
}

TEST_F(ContentLoadingTest, ItsStyleSheetIsAModuleLoadedWithTheContentAndNamesTheLoadingFrames) {
    QKModules::defineModules("qklibrary.");
    const std::string folder = "qklibrary.QKContents.QKContentLoading.";
    const Value sheet = QKRequire::require(folder + "QKContentLoadingStylesheet");
    ASSERT_TRUE(sheet.isTable());
    EXPECT_EQ(sheet["imageSheet"], Value("qklibrary/QKAssets/QKContentLoading/QKContentLoading-sheet.png"));
    EXPECT_EQ(sheet["sheetInfo"], Value("qklibrary.QKAssets.QKContentLoading.QKContentLoading-sheet"));
    const auto [images, info] = QKUtil::newImageSheet(sheet["imageSheet"], sheet["sheetInfo"]);
    ASSERT_TRUE(images);
    EXPECT_EQ(images->frameCount(), 4) << "the four loading frames";

    // The sheet was already loaded above and has to be dropped first; otherwise isLoaded would be
    // true whether or not the content module loads it.
    QKRequire::unrequire(folder + "QKContentLoadingStylesheet");
    EXPECT_TRUE(QKRequire::require(folder + "QKContentLoading").isTable());
    EXPECT_TRUE(QKRequire::isLoaded(folder + "QKContentLoadingStylesheet"));
}

// Only the first image of the list is checked. A tall Android screen gets the 568 image, turned by
// -90 in landscape. On iOS a height of 568 gets it too, but 569 already falls back to another
// file. The desktop landscape image is not turned.
TEST_F(ContentLoadingTest, TheLaunchImageFollowsThePlatformAndTheScreen) {
    struct Case {
        const char* label;
        bool android, ios;
        double w, h;
        const char* first;
        double rotation;
    };
    for (const Case& c : {Case{"android tall", true, false, 320, 570, "Default-568h@2x.png", 0},
                          Case{"android", true, false, 320, 480, "Default.png", 0},
                          Case{"android landscape", true, false, 570, 320, "Default-568h@2x.png", -90},
                          Case{"ios 568", false, true, 320, 568, "Default-568h@2x.png", 0},
                          Case{"ios 569", false, true, 320, 569, "Default~iphone.png", 0},
                          Case{"desktop landscape", false, false, 480, 320, "Default-Landscape~ipad.png", 0}}) {
        platform(c.android, c.ios);
        screen(c.w, c.h);
        const auto images = QKContentLoading::launchImages();
        ASSERT_FALSE(images.empty()) << c.label;
        EXPECT_EQ(images.front().file, c.first) << c.label;
        EXPECT_EQ(images.front().rotation, c.rotation) << c.label;
    }
}

// On a phone: the stack in front shows the launch image over the whole screen.
TEST_F(ContentLoadingTest, Snapshot) {
    platform(true, false);
    auto stack = startedStack();
    engine.stage().insert(stack);
    // With loadingTime false the content cannot finish by itself before the picture is taken.
    ASSERT_TRUE(pushed(stack, Table::make({{"loadingTime", false}})));
    run(100);
    testing_support::expectSnapshot("qkcontentloading-launch-image");
}

}  // namespace
}  // namespace qk
