/*
 * Drives a group of three radio buttons through direct calls and simulated touches, and checks
 * which one is selected and which callbacks run, in what order. Each button is a pair of looks,
 * where state 1 is the selected look and state 2 the deselected one. The callbacks write into one
 * recorder, so the order of entries across buttons can be compared.
 */
#include "qklibrary/QKRadioButtons.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

// Uses the same frame for the default and the over image, so a look does not change while a touch
// is held on it.
TablePtr look(const char* frame) {
    return Table::make({{"style", Value(Table::make({{"imageSheet", "assets/General/General-sheet.png"},
                                                     {"sheetInfo", "assets.General.General-sheet"},
                                                     {"defaultImage", frame},
                                                     {"overImage", frame}}))}});
}

class RadioButtonsTest : public EngineTest {
protected:
    Recorder rec;
    QKRadioButtonsPtr radio;

    // Three 110 x 50 buttons 120 apart from (50, 100); the second selected.
    void build() {
        auto pairs = Table::make();
        for (int i = 1; i <= 3; ++i) {
            // The selected look comes first in the pair, which is why currentStateIndex gives 1
            // for a selected button. It alone carries an onRelease, so "release selected 2" proves
            // that button 2 was released while selected.
            auto selected = look("bt_style1_pressed");
            selected->set("onRelease", rec.make("release selected " + std::to_string(i)));
            pairs->append(Value(Table::list({Value(selected), Value(look("bt_style1_notpressed"))})));
        }
        auto name = [](const char* what) {
            // The second callback argument is the one recorded; the entries compared below, such
            // as "select 3", show it to be the button's index counted from 1.
            return [what](const Values& a) { return std::string(what) + " " + a[1].toString(); };
        };
        radio = QKRadioButtons::new_(Table::make(
            {{"buttonsParams", Value(pairs)},
             {"buttonOffset", Value(Table::make({{"x", 120}, {"y", 0}}))},
             {"initialIndex", 2},
             {"onSelectButton",
              Function::fromVoid([this, name](const Values& a) { rec.calls.push_back(name("select")(a)); })},
             {"onDeselectButton",
              Function::fromVoid([this, name](const Values& a) { rec.calls.push_back(name("deselect")(a)); })}}));
        radio->setPosition(50, 100);
        engine.stage().insert(radio);
    }
    std::vector<int> states() const {
        std::vector<int> out;
        for (const auto& b : radio->buttons()) out.push_back(b->currentStateIndex());
        return out;
    }
    void tap(double x, double y) {
        // Both phases share touch id 1 and the same point, so they form one press and release that
        // never leaves the button.
        engine.stage().touch(TouchInput{1, "began", x, y, now()});
        engine.stage().touch(TouchInput{1, "ended", x, y, now()});
    }
};

TEST_F(RadioButtonsTest, StartsWithTheInitialButtonSelectedAndCallsNothing) {
    build();
    EXPECT_EQ(states(), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(radio->selectedButtonsCount(), 1);
    EXPECT_TRUE(rec.calls.empty());
    // The position is relative to the group: the third button sits two offsets along, 2 * 120 =
    // 240, and the group's own 50 is not included.
    EXPECT_EQ(radio->buttons()[2]->x(), 240);
}

TEST_F(RadioButtonsTest, SelectingAnotherButtonDeselectsTheFirstThenSelects) {
    build();
    radio->selectButton(Value(3));
    // The old button is reported before the new one, so a handler for the selection can rely on
    // the deselection having been announced.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"deselect 2", "select 3"}));
    EXPECT_EQ(states(), (std::vector<int>{2, 2, 1}));
    rec.clear();
    // A button object is accepted as well as an index. Selecting the button that is already
    // selected still runs both callbacks.
    radio->selectButton(Value(radio->buttons()[2]));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"deselect 3", "select 3"})) << "the selected one is reselected";
}

TEST_F(RadioButtonsTest, TappingTheSelectedButtonKeepsItSelectedAndRunsTheCallersHandler) {
    build();
    const Bounds second = radio->buttons()[1]->contentBounds();
    // The touch point is the centre of the button's bounds, so the test does not depend on where
    // the button is anchored.
    tap((second.xMin + second.xMax) / 2, (second.yMin + second.yMax) / 2);
    // Just the look's own handler runs: a tap on the selected button causes neither a deselect nor
    // a select callback.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"release selected 2"}));
    EXPECT_EQ(states(), (std::vector<int>{2, 1, 2}));
    const Bounds first = radio->buttons()[0]->contentBounds();
    tap((first.xMin + first.xMax) / 2, (first.yMin + first.yMax) / 2);
    EXPECT_EQ(states(), (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(rec.calls.back(), "select 1");
}

TEST_F(RadioButtonsTest, DeselectingWithoutForceNeverLeavesNoneSelected) {
    build();
    // Without the force argument the last selected button stays selected, and no callback runs, as
    // the empty recorder two checks below confirms.
    radio->deselectButton(Value(2));
    EXPECT_EQ(radio->selectedButtonsCount(), 1);
    radio->deselectButton(Value(1), true);
    EXPECT_TRUE(rec.calls.empty()) << "an already deselected button is left alone";
    // Clearing the whole group is allowed to leave none selected, and reports the one button that
    // really changed.
    radio->deselectAllButtons();
    EXPECT_EQ(radio->selectedButtonsCount(), 0);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"deselect 2"}));
}

}  // namespace
}  // namespace qk
