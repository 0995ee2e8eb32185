/*
 * Exercises the popup that asks whether to start a new game: its layout on a 320 x 480 stage, its
 * parameters, its answers and the way it blocks touches meant for things beneath. One fixture puts
 * popups up without a running game and reads the outcome from the stage, the back-key stack, the
 * notification hub and the audio history. The other runs the real game scene, where the answer
 * shows as a replaced game object and a raised games counter. The back-key stack is a shared
 * instance, so the checks on it depend on popups leaving it when they close.
 */
#include "game/Screens/ScreenGame/NewGamePopup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/GameSceneTestSupport.hpp"
#include "game/Screens/ScreenGame/Hud.hpp"
#include "game/Screens/ScreenGame/ScreenGame.hpp"
#include "game/Screens/ScreenTestSupport.hpp"
#include "platform/audio/Audio.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/scene/SceneManager.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/ScreenMetricsSupport.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/SnapshotSupport.hpp"

namespace qk::game {
namespace {

constexpr const char* kClickSound = "snd_buttons_generic.mp3";

class NewGamePopupTest : public testing_support::ScreenTest {
protected:
    NewGamePopupTest() {
        NewGamePopup::defineModule();
        QKBackKeyListeners::getSharedInstance();
    }
    // Goes through the module table rather than new_(), so the argument check behind "new" is
    // exercised too. The constructor has to define the module first.
    static Value make(const Values& args) { return NewGamePopup::module()["new"].asFunction()(args).at(0); }
    // Works from the content bounds, so neither the anchor nor the parent's position matters:
    // edges at 100 and 220 give 160.
    static Point centre(const DisplayObjectPtr& o) {
        const Bounds b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    bool back() { return engine().runtime().dispatchKey("back", "up"); }
    // Looks through the stack from end to end, so a listener buried under another one counts too.
    // The search compares closures, so it needs backButtonEventClosure() to give an equal one each
    // time.
    static bool isOnTheBackKeyStack(const NewGamePopup& p) {
        const auto& stack = QKBackKeyListeners::getSharedInstance()->stack();
        return std::find(stack.begin(), stack.end(), p.backButtonEventClosure()) != stack.end();
    }
    // How often the click has started since the last call.
    std::size_t clicks() {
        const auto& history = engine().audio().history();
        const auto total = static_cast<std::size_t>(std::count_if(
            history.begin(), history.end(), [](const AudioPlayRecord& r) { return r.name.ends_with(kClickSound); }));
        // The history is counted from its start every time, so what was already reported comes
        // off: totals of 1 and then 3 give 1 and then 2. The subtraction is unsigned and relies on
        // the history not shrinking between calls.
        const std::size_t since = total - counted_;
        counted_ = total;
        return since;
    }

private:
    std::size_t counted_ = 0;
};

TEST_F(NewGamePopupTest, ItIsUpOnTheStageAtOnceWithTheQuestionInItsBox) {
    const auto popup = make({Value(Table::make())}).as<NewGamePopup>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parent(), &engine().stage());
    EXPECT_TRUE(popup->showing());
    // Stops the test on an empty stack, because front() below needs an element.
    ASSERT_FALSE(QKBackKeyListeners::getSharedInstance()->stack().empty());
    EXPECT_EQ(QKBackKeyListeners::getSharedInstance()->stack().front(), popup->backButtonEventClosure());

    // Bottom to top: dimmer, box, Ok, Cancel, message.
    ASSERT_EQ(popup->numChildren(), 5);
    const std::vector<DisplayObjectPtr> order{popup->dimmer(), popup->box(), popup->okButton(), popup->cancelButton(),
                                              popup->message()};
    // Shared pointers compare by address, so these must be the very same objects in this order.
    EXPECT_EQ(popup->children(), order);

    EXPECT_NEAR(popup->dimmer()->contentBounds().width(), 320, 0.01);
    EXPECT_NEAR(popup->dimmer()->contentBounds().height(), 480, 0.01);
    // The opacity may sit in the object's alpha, in the fill colour or in both; only the product
    // shows. Alpha 1 over a fill of 0.78 passes just as 0.78 over an opaque fill does.
    EXPECT_NEAR(popup->dimmer()->alpha() * popup->dimmer()->fill().color.a, 0.78, 0.001);
    EXPECT_NEAR(centre(popup->box()).x, 160, 0.5);
    EXPECT_NEAR(centre(popup->box()).y, 240, 0.5);
    EXPECT_NEAR(popup->box()->contentBounds().width(), NewGamePopup::kBoxWidth, 1);
    EXPECT_NEAR(popup->box()->contentBounds().height(), NewGamePopup::kBoxHeight, 1);

    // The buttons meet on the centre line, on the box's lower edge: Cancel left, Ok right.
    const Bounds ok = popup->okButton()->contentBounds(), cancel = popup->cancelButton()->contentBounds();
    EXPECT_NEAR(ok.xMin, 160, 0.5);
    EXPECT_NEAR(cancel.xMax, 160, 0.5);
    EXPECT_NEAR(centre(popup->okButton()).y, 240 + 75, 0.5);
    EXPECT_NEAR(centre(popup->cancelButton()).y, 240 + 75, 0.5);

    // The cast gives null for any other kind of object, and the assertion then ends the test
    // before text() is called.
    const auto message = std::dynamic_pointer_cast<TextObject>(popup->message());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), NewGamePopup::kDefaultText);
    EXPECT_LE(message->contentBounds().width(), NewGamePopup::kMessageWidth + 0.5);
    EXPECT_NEAR(centre(message).x, 160, 0.5);
    EXPECT_NEAR(centre(message).y, 230, 0.5);
}

TEST_F(NewGamePopupTest, ItsParametersMustBeATableWhosePopupTextReplacesTheQuestion) {
    struct Case {
        const char* what;
        Value params;
        const char* text;  // null: raises
        const char* error;
    };
    const Case cases[] = {
        {"empty table", Value(Table::make()), NewGamePopup::kDefaultText, nullptr},
        {"popupText", Value(Table::make({{"popupText", "Start over?"}})), "Start over?", nullptr},
        {"nil", Value(), nullptr, "bad argument #1 to 'new' (table expected, got nil)"},
        {"text", Value("Start over?"), nullptr, "bad argument #1 to 'new' (table expected, got string)"},
    };
    // Taken before any popup exists, so the comparison at the end also catches one that
    // backButtonEvent() failed to remove.
    const int onStage = engine().stage().numChildren();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.text) {
            // A try block instead of EXPECT_THROW, because the wording of the error is compared as
            // well.
            try {
                make({c.params});
                ADD_FAILURE() << "no error";
            } catch (const Error& e) {
                // The conversion matters: two plain char pointers would be compared by address,
                // not by content.
                EXPECT_EQ(std::string(e.what()), c.error);
            }
            continue;
        }
        const auto popup = make({c.params}).as<NewGamePopup>();
        ASSERT_TRUE(popup);
        EXPECT_EQ(std::dynamic_pointer_cast<TextObject>(popup->message())->text(), c.text);
        popup->backButtonEvent();
    }
    // The refused calls left nothing on the stage or on the back-key stack.
    EXPECT_EQ(engine().stage().numChildren(), onStage);
    EXPECT_TRUE(QKBackKeyListeners::getSharedInstance()->stack().empty());
}

TEST_F(NewGamePopupTest, OkRestartsAfterThePopupIsGoneCancelAndTheBackKeyOnlyClose) {
    struct Case {
        const char* what;
        std::function<void(const NewGamePopup&)> act;
        std::size_t clicks;
        std::vector<std::string> seen;
    };
    // A tap at the button's centre instead of a call to its event method, so the touch handling is
    // tested along with the action.
    const auto press = [this](const DisplayObjectPtr& b) {
        const Point p = centre(b);
        tap(p.x, p.y);
    };
    const Case cases[] = {
        {"Ok", [&](const NewGamePopup& p) { press(p.okButton()); }, 1, {"kRestartGame after removal"}},
        {"Cancel", [&](const NewGamePopup& p) { press(p.cancelButton()); }, 1, {}},
        {"back key", [&](const NewGamePopup&) { EXPECT_TRUE(back()); }, 0, {}},
    };
    int below = 0;
    // Goes in before any popup, so each popup's listener lands above it. The counter moves only
    // when a back key gets past the popup.
    const Function lower = Function::fromVoid([&below](const Values&) { ++below; });
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(lower);
    std::vector<std::string> seen;
    std::weak_ptr<NewGamePopup> current;
    const Function watcher = Function::fromVoid([&](const Values&) {
        const auto popup = current.lock();
        // Records whether the popup still had a parent when the signal came, which pins the order:
        // close first, then restart. The loop below keeps the popup alive, so parent() decides and
        // not an expired pointer.
        seen.push_back(std::string("kRestartGame") +
                       (popup && popup->parent() ? " with the popup up" : " after removal"));
    });
    QKNotification::shared()->register_(Value("kRestartGame"), Value(watcher));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        const auto popup = NewGamePopup::new_();
        current = popup;
        // Measured while the popup is up, since the tap after closing must land on the same spot.
        const Point ok = centre(popup->okButton());
        // The result is dropped: this only sets the baseline, so that the next call counts the
        // clicks of this case alone.
        clicks();
        c.act(*popup);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(clicks(), c.clicks);
        EXPECT_FALSE(popup->showing());
        EXPECT_EQ(popup->parent(), nullptr);
        EXPECT_FALSE(isOnTheBackKeyStack(*popup));
        // Nothing of it reacts any more: Ok's spot is empty and the back key goes beneath.
        seen.clear();
        tap(ok.x, ok.y);
        EXPECT_TRUE(seen.empty());
        // The counter runs on through the cases, from 0 to 1, 1 to 2 and 2 to 3, so the step is
        // checked and not the total.
        const int before = below;
        back();
        EXPECT_EQ(below, before + 1);
    }
}

TEST_F(NewGamePopupTest, TouchesAnywhereOffTheButtonsStopAtTheDimmer) {
    auto beneath = std::make_shared<Rect>(320, 480);
    beneath->setPosition(160, 240);
    // Inserted before the popup is made, so it lies underneath. Centred on (160, 240), it fills
    // the stage and would hear every tap the popup let through.
    engine().stage().insert(beneath);
    // The game's cards and buttons hear touches only.
    int reached = 0;
    beneath->addEventListener("touch", Function([&](const Values&) -> Values {
                                  ++reached;
                                  return {Value(true)};
                              }));
    const auto popup = NewGamePopup::new_();
    for (const Point p : {Point{2, 2}, Point{160, 240}, Point{318, 478}, Point{40, 400}, Point{160, 170}})
        tap(p.x, p.y);
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(popup->showing());
    // Closed, it lets them through again.
    popup->cancelButtonEvent();
    tap(160, 240);
    // This counts touch events, not taps: the single tap is expected to bring two, which fits a
    // began and an ended phase.
    EXPECT_EQ(reached, 2);
}

TEST_F(NewGamePopupTest, DrawnOverTheHud) {
    const auto hud = Hud::create(nullptr);
    engine().stage().insert(hud->group());
    const auto popup = NewGamePopup::new_();
    run(20);
    qk::testing_support::expectSnapshot("game-new-game-popup");
}

// Over the running game scene: Ok gives a new game, Cancel leaves the game as it was.
class NewGamePopupOverTheGameTest : public testing_support::GameSceneTest {
protected:
    NewGamePopupOverTheGameTest() {
        qk::testing_support::setExactScreen(320, 480);
        // The factory also stores the scene in the member, which gives the test typed access to
        // what the scene manager shows.
        engine().scenes().registerScene(ScreenGame::kModuleName, [this] { return scene = ScreenGame::create(); });
        EXPECT_TRUE(engine().scenes().gotoScene(ScreenGame::kModuleName));
        run(20);
    }
    std::shared_ptr<ScreenGame> scene;
};

TEST_F(NewGamePopupOverTheGameTest, OkStartsANewGameAndCancelKeepsThisOne) {
    ASSERT_TRUE(scene && scene->game());
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "Ok" : "Cancel");
        // Holding the old game keeps it alive, so a new one cannot be given the same address and
        // pass for it.
        const auto before = scene->game();
        const Value games = QKSettingsFile::read(ScreenGame::kNumberOfGamesKey);
        const auto popup = NewGamePopup::new_();
        if (ok) popup->okButtonEvent();
        else popup->cancelButtonEvent();
        run(20);
        EXPECT_EQ(scene->game() != before, ok);
        // Ok must raise the stored count by exactly one, and Cancel must leave it alone.
        EXPECT_EQ(QKSettingsFile::read(ScreenGame::kNumberOfGamesKey), Value(games.asNumber() + (ok ? 1 : 0)));
        EXPECT_EQ(popup->parent(), nullptr);
    }
}

}  // namespace
}  // namespace qk::game
