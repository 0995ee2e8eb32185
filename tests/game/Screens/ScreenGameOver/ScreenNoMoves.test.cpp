/*
 * Opens the no-moves popup on a fresh content stack and checks its layout, its ways out and its
 * hold on touches and the back key. Undo and the back key both signal continueGame, Give Up
 * signals finishGame, and in each case the popup leaves the display before the signal goes out.
 * While it is up, nothing beneath it receives a touch or the back key; once it has closed, the
 * listener below gets the key again.
 */
#include "game/Screens/ScreenGameOver/ScreenNoMoves.hpp"

#include <gtest/gtest.h>

#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/ScreenTestSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk::game {
namespace {

class ScreenNoMovesTest : public testing_support::ScreenTest {
protected:
    // The module is defined first because show pushes the popup by its module name.
    ScreenNoMovesTest() {
        ScreenNoMoves::defineModule();
        QKBackKeyListeners::getSharedInstance();
    }
    // As the game shows it: a new stack, never started, with the popup pushed and started.
    std::shared_ptr<ScreenNoMoves> show() {
        stack = QKContentStack::new_();
        const auto content =
            stack->pushContentAndStart(Value(ScreenNoMoves::kModuleName),
                                       {Value(Table::make({{"effect", "fade"}, {"time", 400}, {"isModal", true}}))});
        return std::dynamic_pointer_cast<ScreenNoMoves>(content);
    }
    // Taken from the bounds on screen, so the result does not depend on an object's anchor.
    static Point centre(const DisplayObjectPtr& o) {
        const Bounds b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    static Value buttonSound() {
        return QKRequire::globalRequire("QKConfig.QKAudioConfig")["sounds"][QKAudioConfig::kSFXButton1];
    }
    bool back() { return engine().runtime().dispatchKey("back", "up"); }

    // Replaced by each call of show, so it refers to the stack of the latest popup.
    std::shared_ptr<QKContentStack> stack;
};

// The box is centred at 160, 240 and reaches 76.5 up and down. The buttons are centred on its
// lower edge at 316.5, each 62.5 to one side of the middle, at 97.5 and 222.5.
TEST_F(ScreenNoMovesTest, ItsChildrenStandInTheBoxAroundTheCentre) {
    const auto popup = show();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parent(), stack->stack().get());
    EXPECT_TRUE(QKGameObject::of(Value(popup))->isAlive());
    EXPECT_EQ(popup->alpha(), 1);

    const auto box = std::dynamic_pointer_cast<StyledBox>(popup->box());
    ASSERT_TRUE(box && box->background());
    EXPECT_EQ(box->background()->width(), 158);
    EXPECT_EQ(box->background()->height(), 61);
    EXPECT_NEAR(popup->dimmer()->contentBounds().width(), 320, 0.01);
    EXPECT_NEAR(popup->dimmer()->contentBounds().height(), 480, 0.01);
    // The darkness seen is the product of the object's alpha and its colour's alpha, so the
    // product is checked and not either factor.
    EXPECT_NEAR(popup->dimmer()->alpha() * popup->dimmer()->fill().color.a, 0.78, 0.001);

    const auto message = std::dynamic_pointer_cast<TextObject>(popup->message());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "No more moves left.");
    struct Case {
        const char* what;
        DisplayObjectPtr object;
        double x, y;
    };
    // The title hangs from the box's upper edge at 163.5, so its centre lies half its own height
    // below that.
    const double titleY = 240 - 153.0 / 2 + popup->title()->contentBounds().height() / 2;
    for (const Case& c : {Case{"title", popup->title(), 160, titleY}, Case{"message", popup->message(), 160, 240},
                          Case{"Undo", popup->undoButton(), 160 - 62.5, 240 + 76.5},
                          Case{"Give Up", popup->finishButton(), 160 + 62.5, 240 + 76.5}}) {
        SCOPED_TRACE(c.what);
        const Point p = centre(c.object);
        EXPECT_NEAR(p.x, c.x, 0.5);
        EXPECT_NEAR(p.y, c.y, 0.5);
    }
    EXPECT_EQ(std::dynamic_pointer_cast<WidgetButton>(popup->undoButton())->getLabel(), "Undo");
    EXPECT_EQ(std::dynamic_pointer_cast<WidgetButton>(popup->finishButton())->getLabel(), "Give Up");
    // Nothing attaches the fade-in routine.
    EXPECT_FALSE(popup->showing());
}

// The watcher notes, at the moment of the signal, whether the popup still has a parent. The order
// matters to a receiver that reacts at once, as it finds the popup already off the display.
TEST_F(ScreenNoMovesTest, EachWayOutClicksLeavesTheDisplayAndThenSignals) {
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* phase;
    };
    const Case cases[] = {
        {"Undo", [this] { tap(160 - 62.5, 240 + 76.5); }, "continueGame"},
        {"Give Up", [this] { tap(160 + 62.5, 240 + 76.5); }, "finishGame"},
        {"back key", [this] { EXPECT_TRUE(back()); }, "continueGame"},
    };
    // What the game sees when the signal comes: whether the popup is still on the display.
    std::vector<std::string> seen;
    // Weak, so the watcher does not keep a popup alive. The loop's own pointer does, which means
    // "after removal" reports a missing parent and not a destroyed object.
    std::weak_ptr<ScreenNoMoves> current;
    const Function watcher = Function::fromVoid([&](const Values& a) {
        const auto popup = current.lock();
        seen.push_back(arg(a, 1)["phase"].toString() +
                       (popup && popup->parent() ? " with the popup up" : " after removal"));
    });
    QKNotification::shared()->register_(Value("kGameNotification"), Value(watcher));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        const auto popup = show();
        // Set after show and before the action, or the watcher would look at the previous row's
        // popup.
        current = popup;
        const Value sound = buttonSound();
        c.act();
        EXPECT_EQ(seen, (std::vector<std::string>{std::string(c.phase) + " after removal"}));
        EXPECT_TRUE(QKAudio::soundIsLoaded(sound));  // played, so loaded on its first play
        EXPECT_TRUE(QKGameObject::of(Value(popup))->isDead());
        EXPECT_FALSE(popup->showing());
        EXPECT_TRUE(stack->isEmpty());
        EXPECT_TRUE(stack->parent());  // the stack stays behind, empty
        // A second press reaches nothing.
        seen.clear();
        tap(160 - 62.5, 240 + 76.5);
        EXPECT_TRUE(seen.empty());
    }
}

// The rectangle fills the screen and is inserted before the popup, so it lies underneath and would
// count any touch or tap let through. The points cover two corners, the message, the title and a
// place outside the box.
TEST_F(ScreenNoMovesTest, TouchesAnywhereOnTheScreenStopAtThePopup) {
    auto below = std::make_shared<Rect>(320, 480);
    below->setPosition(160, 240);
    engine().stage().insert(below);
    int reached = 0;
    below->addEventListener("touch", Function([&](const Values&) -> Values {
                                ++reached;
                                return {Value(true)};
                            }));
    below->addEventListener("tap", Function([&](const Values&) -> Values {
                                ++reached;
                                return {Value(true)};
                            }));
    const auto popup = show();
    record();
    for (const Point p : {Point{2, 2}, Point{160, 240}, Point{318, 478}, Point{40, 400}, Point{160, 170}})
        tap(p.x, p.y);
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(signals.empty());
}

// The lower listener is inserted first and counts the presses that get past the popup. An
// unstarted popup lets the first one through, giving 1; a started one takes the next, so it stays
// at 1. With that popup closed the count reaches 2, and after the second popup is closed by Give
// Up it reaches 3.
TEST_F(ScreenNoMovesTest, TheBackKeyListenerIsOnTopOnlyWhileThePopupIsStarted) {
    int below = 0;
    const Function lower([&](const Values&) -> Values {
        ++below;
        return {Value(true)};
    });
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(lower);
    // Built but not started: the back key passes it by.
    const auto unstarted = ScreenNoMoves::module()["new"].asFunction()({});
    back();
    EXPECT_EQ(below, 1);

    const auto popup = show();
    record();
    back();
    EXPECT_EQ(below, 1);
    EXPECT_EQ(signals, (std::vector<std::string>{"continueGame"}));
    back();
    EXPECT_EQ(below, 2);
    // The press that reached the lower listener added no signal, so the closed popup no longer
    // reacts to the key.
    EXPECT_EQ(signals.size(), 1u);

    // A later no-move situation builds a new stack and a new popup.
    const auto again = show();
    ASSERT_TRUE(again);
    EXPECT_NE(again, popup);
    tap(160 + 62.5, 240 + 76.5);
    back();
    EXPECT_EQ(below, 3);
    EXPECT_EQ(signals, (std::vector<std::string>{"continueGame", "finishGame"}));
}

}  // namespace
}  // namespace qk::game
