/*
 * Checks how a popup is opened and closed: the module is found by name, its `new` function builds
 * the object, and a layer is put on the stage with it. `QKPopUp` keeps the current popup and its
 * layer as shared state, so at most one popup is open at a time. Closing cleans and finalizes the
 * object, removes the layer and then leaves the stage as it was.
 */
#include "qklibrary/QKPopUp.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/Log.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

class PopUpTest : public EngineTest {
protected:
    PopUpTest() {
        QKGlobals::ScreenMetrics m;
        // A 320 x 480 screen has its centre at 160, 240, which is also where the first test puts
        // the shape that fills it.
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
    }
};

TEST_F(PopUpTest, APopupFromAModuleSitsOnTopOverALayerThatSwallowsTouches) {
    Value given;
    int cleaned = 0;
    std::shared_ptr<Group> made;
    QKRequire::ScopedModule module(
        "Screens.TestPopup", Value(Table::make({{"new", Function::fromValue([&](const Values& a) {
                                                     // Keeps the first argument and the object made, so
                                                     // the test can compare them with what was passed in
                                                     // and with what `currentPopUp` returns.
                                                     given = arg(a, 0);
                                                     made = std::make_shared<Group>();
                                                     made->setProperty(
                                                         "clean",
                                                         Value(Function::fromVoid([&](const Values&) { ++cleaned; })));
                                                     return Value(made);
                                                 })}})));
    int beneath = 0;
    auto under = std::make_shared<Rect>(320, 480);
    under->setPosition(160, 240);
    under->addEventListener("touch", Function::fromVoid([&](const Values&) { ++beneath; }));
    // Inserted before the popup opens, so the shape lies below the layer and would receive the
    // touch if the layer let it through.
    engine.stage().insert(under);

    const auto params = Table::make({{"score", 10}});
    QKPopUp::openPopUp("Screens.TestPopup", Value(params));
    EXPECT_EQ(given, Value(params));
    ASSERT_EQ(QKPopUp::currentPopUp(), std::static_pointer_cast<DisplayObject>(made));
    // Children are counted from 1 and the last one is drawn on top, so the layer must be the last
    // child.
    EXPECT_EQ(engine.stage().child(engine.stage().numChildren()),
              std::static_pointer_cast<DisplayObject>(QKPopUp::layer()));
    // The popup is an empty group, so it has nothing at 20, 20 to take the touch; only the layer
    // can stop it.
    engine.stage().touch(TouchInput{1, "began", 20, 20, now()});
    engine.stage().touch(TouchInput{1, "ended", 20, 20, now()});
    EXPECT_EQ(beneath, 0);

    int closed = 0;
    QKPopUp::closePopUp(Function::fromVoid([&](const Values&) { ++closed; }));
    EXPECT_EQ(cleaned, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(made->isFinalized());
    EXPECT_FALSE(QKPopUp::layer());
    // The same point now reaches the shape, which proves that the layer is gone from the stage and
    // not just from `layer()`.
    engine.stage().touch(TouchInput{2, "began", 20, 20, now()});
    EXPECT_EQ(beneath, 1);
}

TEST_F(PopUpTest, AModuleThatAnswersNoObjectIsReportedAndLeavesNoLayer) {
    std::vector<std::string> lines;
    // The sink writes to the local `lines`, so the previous one must be put back before this test
    // ends.
    auto previous = setLogSink([&](LogLevel, std::string_view text) { lines.emplace_back(text); });
    QKRequire::ScopedModule module(
        "Screens.Broken", Value(Table::make({{"new", Function::fromValue([](const Values&) { return Value(5); })}})));
    // Comparing with the count from before shows that a failed open leaves nothing on the stage.
    const int before = engine.stage().numChildren();
    QKPopUp::openPopUp("Screens.Broken");
    setLogSink(previous);
    EXPECT_EQ(engine.stage().numChildren(), before);
    EXPECT_FALSE(QKPopUp::currentPopUp());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Module Screens.Broken must return a table object"), lines.end());
}

TEST_F(PopUpTest, OpeningASecondPopupClosesTheFirstSoNoLayerIsLeftBehind) {
    int cleaned = 0;
    QKRequire::ScopedModule module(
        "Screens.Twice",
        Value(Table::make({{"new", Function::fromValue([&](const Values&) {
                                auto g = std::make_shared<Group>();
                                g->setProperty("clean", Value(Function::fromVoid([&](const Values&) { ++cleaned; })));
                                return Value(g);
                            })}})));
    const int before = engine.stage().numChildren();
    QKPopUp::openPopUp("Screens.Twice");
    const auto first = QKPopUp::currentPopUp();
    QKPopUp::openPopUp("Screens.Twice");
    // One clean call for two opens: the first popup was closed, the second is still running.
    EXPECT_EQ(cleaned, 1);
    EXPECT_TRUE(first->isFinalized());
    // One more child than before the first open; a layer left behind by the first popup would make
    // it two.
    EXPECT_EQ(engine.stage().numChildren(), before + 1);
    QKPopUp::closePopUp();
    EXPECT_EQ(engine.stage().numChildren(), before);
}

TEST_F(PopUpTest, ClosingWithNothingOpenStillCallsBack) {
    int closed = 0;
    QKPopUp::closePopUp(Function::fromVoid([&](const Values&) { ++closed; }));
    // Callers continue their work in this callback, so it must run even when there is nothing to
    // close.
    EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace qk
