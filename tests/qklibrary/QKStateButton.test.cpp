/*
 * Covers two ways to build a button with several states: from a list of parameter tables, one
 * widget per state, and from parallel arrays of ready display objects. The tests on the first form
 * look up states by position or name and check who keeps whom alive. The test on the second form
 * sends touches through the engine's stage and follows one press and release to the next button,
 * which is why its group has to be inserted into that stage first.
 */
#include "qklibrary/QKStateButton.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKUI.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

class StateButtonModuleTest : public EngineTest {
protected:
    void tap(double x, double y) {
        // Both phases carry touch id 1 and the same point, so together they form a single tap.
        engine.stage().touch(TouchInput{1, "began", x, y, now()});
        engine.stage().touch(TouchInput{1, "ended", x, y, now()});
    }
    static std::shared_ptr<Rect> square() { return std::make_shared<Rect>(40, 40); }
};

TEST_F(StateButtonModuleTest, ReadyParametersMakeOneWidgetPerStateAndNumbersAreNeverNames) {
    const auto sheet =
        QKUtil::newImageSheet(Value("assets/General/General-sheet.png"), Value("assets.General.General-sheet")).first;
    // The second state carries the number 7 as its name but sits at position 2. It is found as 2
    // and not as 7, and position 3, past the end, gives a null button.
    auto options = Table::make(
        {{"states",
          Value(Table::list({Value(Table::make({{"sheet", Value(sheet)}, {"defaultFrame", 13}})),
                             Value(Table::make({{"sheet", Value(sheet)}, {"defaultFrame", 14}, {"state", 7}}))}))}});
    auto states = QKStateButton::newButton(options);
    // The starting position is filled into the caller's options when it was left out.
    EXPECT_EQ(options->get("initialState"), Value(1));
    EXPECT_EQ(states->buttons().size(), 2u);
    EXPECT_EQ(states->currentStateIndex(), 1);
    EXPECT_TRUE(states->currentState().isNil()) << "an unnamed state";
    EXPECT_TRUE(states->states()->get(7).isNil()) << "a number is a position, never entered as a name";
    // State positions count from 1 while `buttons()` is a vector counting from 0, so position 2 is
    // element 1.
    EXPECT_EQ(states->getButtonForState(Value(2)), states->buttons()[1]);
    EXPECT_FALSE(states->getButtonForState(Value(3)));

    // An initial state that matches no name leaves the current index at 0, meaning none is
    // current.
    auto none =
        QKStateButton::newButton(Table::make({{"states", options->get("states")}, {"initialState", "missing"}}));
    EXPECT_TRUE(none->buttons()[0]->isVisible() && none->buttons()[1]->isVisible())
        << "no state shown yet: all visible";
    none->goToNextState();
    EXPECT_EQ(none->currentStateIndex(), 0) << "stepping needs a current state";
}

TEST_F(StateButtonModuleTest, EveryStatesButtonPointsBackToItsGroupWithoutOwningIt) {
    const auto sheet =
        QKUtil::newImageSheet(Value("assets/General/General-sheet.png"), Value("assets.General.General-sheet")).first;
    auto state = [&](double frame, Value name) {
        return Value(Table::make({{"sheet", Value(sheet)}, {"defaultFrame", frame}, {"state", name}}));
    };
    auto states = QKStateButton::newButton(
        Table::make({{"states", Value(Table::list({state(13, Value(false)), state(14, Value())}))}}));
    for (std::size_t i = 0; i < states->buttons().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(states->buttons()[i]->getProperty("stateButton").as<QKStateButton>(), states);
    }
    // `false` is a real value here and must survive as the state's name, unlike the nil name of
    // the second state.
    EXPECT_EQ(states->buttons()[0]->getProperty("state"), Value(false));

    // A caller that keeps only a button must not keep the group (and every other state) alive.
    DisplayObjectPtr kept = states->buttons()[1];
    std::weak_ptr<QKStateButton> group = states;
    // Drops the last owning pointer. If a button held its group strongly, `group` would not expire
    // here; as it does not, the kept button reads nil for the link afterwards.
    states.reset();
    EXPECT_TRUE(group.expired());
    EXPECT_TRUE(kept->getProperty("stateButton").isNil());
}

TEST_F(StateButtonModuleTest, TheLegacyCyclingFormShowsTheNextButtonOnReleaseThenCallsBack) {
    EXPECT_THROW(QKStateButton::newLegacy(Table::make({{"buttons", Value(Table::list({Value(square())}))}})), Error);

    Recorder rec;
    std::vector<bool> thirdShownAtRelease;
    std::vector<std::shared_ptr<Rect>> normal{square(), square(), square()};
    auto over = square();
    // The arrays are matched by position and a nil entry stands for nothing at that position: only
    // button 2 has an over image and callbacks, and it is also the one shown at the start.
    auto group = QKStateButton::newLegacy(Table::make(
        {{"buttons", Value(Table::list({Value(normal[0]), Value(normal[1]), Value(normal[2])}))},
         {"buttonsOver", Value(Table::list({Value(), Value(over)}))},
         {"onPressArray", Value(Table::list({Value(), Value(rec.make("press 2"))}))},
         {"onReleaseArray", Value(Table::list({Value(), Value(rec.make("release 2",
                                                                       [&](const Values&) {
                                                                           // The square's parent is the button widget built
                                                                           // around it, so this reads whether the third button
                                                                           // as a whole is shown at the moment of the callback.
                                                                           thirdShownAtRelease.push_back(
                                                                               normal[2]->parent()->isVisible());
                                                                       }))}))},
         {"defaultVisible", 2}}));
    group->setPosition(100, 100);
    engine.stage().insert(group);
    EXPECT_EQ(group->numChildren(), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(std::dynamic_pointer_cast<QKUI::Button>(group->child(i))) << "QKUI's button";
    EXPECT_FALSE(group->child(1)->isVisible());
    EXPECT_TRUE(group->child(2)->isVisible());

    engine.stage().touch(TouchInput{1, "began", 100, 100, now()});
    // While the touch is held, the over image takes the place of the normal one.
    EXPECT_TRUE(over->isVisible());
    EXPECT_FALSE(normal[1]->isVisible());
    engine.stage().touch(TouchInput{1, "ended", 100, 100, now()});
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"press 2", "release 2"}));
    EXPECT_EQ(thirdShownAtRelease, (std::vector<bool>{true}));
    EXPECT_FALSE(group->child(2)->isVisible());
    EXPECT_TRUE(group->child(3)->isVisible());
    // Button 3 is now current and has no entry in the callback arrays; the tap must still step on,
    // from 3 round to 1.
    tap(100, 100);
    EXPECT_TRUE(group->child(1)->isVisible()) << "after the last comes the first";
}

}  // namespace
}  // namespace qk
