/*
 * Checks how QKStyle makes buttons and multi-state buttons from styles, and how they answer
 * touches. getButtonParamsForStyle resolves a style and turns its frame names into frame numbers
 * and sizes; the errors raised through newButton and newStateButton show that both pass through
 * it. A state button holds one button per state and shows the current one, and its callers do the
 * switching. Touch tests must put the object on the stage first and then send "began" before
 * "ended" at a point inside it.
 */
#include "qklibrary/QKStyleButtons.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

// The image is named by a file path with slashes and its descriptor by a dotted module path; a
// style needs both to find a frame by name.
constexpr const char* kSheetImage = "assets/General/General-sheet.png";
constexpr const char* kSheetInfo = "assets.General.General-sheet";

class StyleButtonsTest : public EngineTest {
protected:
    StyleButtonsTest() {
        // Fixed metrics keep positions independent of the real screen: 320 x 480 with the origin
        // at the top left, hence a centre of 160, 240.
        QKGlobals::ScreenMetrics m;
        m.centerX = 160, m.centerY = 240, m.screenWidth = 320, m.screenHeight = 480;
        m.screenLeft = 0, m.screenTop = 0, m.screenRight = 320, m.screenBottom = 480;
        QKGlobals::setScreenMetrics(m);
    }

    // The general sheet's close button: two 40 x 40 frames.
    static TablePtr closeStyle() {
        // The size of 999 is wrong on purpose. If it turned up in the parameters, the style's size
        // would have won over the frame's 40.
        return Table::make({{"imageSheet", kSheetImage},
                            {"sheetInfo", kSheetInfo},
                            {"defaultImage", "bt_close_notpressed"},
                            {"overImage", "bt_close_pressed"},
                            {"width", 999},
                            {"height", 999},
                            {"fontSize", 12}});
    }
    // Returns a new table on each call, so a test may change its copy without affecting other
    // buttons.
    static TablePtr styleButton() {
        return Table::make({{"imageSheet", kSheetImage},
                            {"sheetInfo", kSheetInfo},
                            {"defaultImage", "bt_style1_notpressed"},
                            {"overImage", "bt_style1_pressed"}});
    }

    // The touch ID is 1 in every call, so "began", "moved" and "ended" belong to one and the same
    // touch.
    void touch(const char* phase, double x, double y) { engine.stage().touch(TouchInput{1, phase, x, y, now()}); }

    static std::string errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.what();
        }
        // A text that no case expects, so a call that raises nothing shows up as a mismatch.
        return "no error";
    }
};

TEST_F(StyleButtonsTest, TwoFrameParametersTakeTheFramesAndTheUntrimmedSizeOfTheDefaultFrame) {
    const TablePtr style = closeStyle();
    // The style is passed as a table, so the second argument, the place for a sheet, can stay nil.
    const TablePtr params = QKStyle::getButtonParamsForStyle(Value(style), Value());
    EXPECT_EQ(params->get("defaultFrame"), Value(13));
    EXPECT_EQ(params->get("overFrame"), Value(14));
    EXPECT_EQ(params->get("width"), Value(40));
    EXPECT_EQ(params->get("height"), Value(40));
    EXPECT_TRUE(params->get("sheet").as<ImageSheet>());
    EXPECT_EQ(params->get("fontSize"), Value(12)) << "other keys pass through";
    EXPECT_NE(params, style);
    EXPECT_EQ(style->get("width"), Value(999)) << "the style is copied, not changed";
}

TEST_F(StyleButtonsTest, ResolutionAndFrameErrorsCarryTheFactorysTexts) {
    // Buttons are looked up under the kind "buttons", which here has ID 1 alone; 7 and "on" both
    // find nil.
    const auto sheet = Table::make({{"buttons", Value(Table::make({{1, Value(styleButton())}}))}});
    struct Case {
        const char* label;
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"an id the sheet lacks",
         [&] {
             QKStyle::newButton(Table::make({{"style", 7}, {"styleSheet", Value(sheet)}}));
         },
         "ERROR : QKStyle : getButtonParamsForStyle - Style ID 7 gave rise to non-table style nil"},
        {"a frame name the descriptor lacks",
         [&] {
             // The default frame exists and only the pressed one does not, so both names must be
             // looked up before the button is made.
             auto style = styleButton();
             style->set("overImage", "bt_missing");
             QKStyle::newButton(Table::make({{"style", Value(style)}}));
         },
         "ERROR : QKStyle : Cant find button image frame\nbt_missing"},
        {"no two-frame pair: the first nine-slice name is looked up",
         [&] {
             // With neither defaultImage nor overImage the two-frame route does not apply. The
             // name looked up next is absent too, which is why the message ends in "nil".
             QKStyle::getButtonParamsForStyle(
                 Value(Table::make({{"imageSheet", kSheetImage}, {"sheetInfo", kSheetInfo}})), Value());
         },
         "ERROR : QKStyle : Cant find button image frame\nnil"},
        {"a state whose style is missing",
         [&] {
             // The sheet sits in the state's own entry, not in the outer options, so each state
             // can name its own sheet.
             QKStyle::newStateButton(Table::make(
                 {{"states",
                   Value(Table::list({Value(Table::make({{"styleSheet", Value(sheet)}, {"style", "on"}}))}))}}));
         },
         "ERROR : QKStyle : getButtonParamsForStyle - Style ID \"on\" gave rise to non-table style nil"},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.message) << c.label;
}

TEST_F(StyleButtonsTest, NewButtonFillsItsOptionsAndPlacesTheWidget) {
    Recorder rec;
    auto options = Table::make({{"style", Value(styleButton())},
                                {"label", "Undo"},
                                {"x", 100},
                                {"y", 50},
                                {"onRelease", rec.make("onRelease")}});
    auto button = std::dynamic_pointer_cast<WidgetButton>(QKStyle::newButton(options));
    ASSERT_TRUE(button);
    // A button receives touches through the stage, so it has to be inserted before the first one
    // is sent.
    engine.stage().insert(button);
    // No id was given. The default "bt" is written into the caller's table as well as onto the
    // widget.
    EXPECT_EQ(options->get("id"), Value("bt"));
    EXPECT_EQ(button->id(), "bt");
    EXPECT_EQ(button->getLabel(), "Undo");
    EXPECT_EQ(button->x(), 100);
    // The left edge lies at 45 for an x of 100, so x places the button's middle and not its edge.
    EXPECT_DOUBLE_EQ(button->contentBounds().xMin, 100 - 55);
    touch("began", 100, 50);
    touch("ended", 100, 50);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"onRelease"}));
}

TEST_F(StyleButtonsTest, LabelSizeAndAlignmentComeFromOptionsForButtonsAndFromTheStyleForStates) {
    // Style and options disagree on purpose: label width 100 against 80, and an alignment that
    // only the style has. A plain button takes 80 and falls back to centred text, ignoring the
    // style's "left"; a state button takes 100 and "left" from the same input.
    auto style = styleButton();
    style->set("labelAlign", "left");
    style->set("labelWidth", 100);
    auto button = std::dynamic_pointer_cast<WidgetButton>(
        QKStyle::newButton(Table::make({{"style", Value(style)}, {"label", "a"}, {"labelWidth", 80}})));
    EXPECT_EQ(button->label()->wrapWidth(), 80);
    EXPECT_EQ(button->label()->align(), TextAlign::Center);

    auto states = QKStyle::newStateButton(Table::make(
        {{"states",
          Value(Table::list({Value(Table::make({{"style", Value(style)}, {"label", "a"}, {"labelWidth", 80}}))}))}}));
    // States can be asked for by position, counted from 1, when they have no name.
    auto first = std::dynamic_pointer_cast<WidgetButton>(states->getButtonForState(Value(1)));
    EXPECT_EQ(first->label()->wrapWidth(), 100);
    EXPECT_EQ(first->label()->align(), TextAlign::Left);
}

// Adds a state button in the middle of the screen whose states record their own callbacks, so a
// test can tell which state was hit.
class StateButtonsTest : public StyleButtonsTest {
protected:
    TablePtr options;
    QKStateButtonPtr states;
    Recorder rec;

    // Makes one state for each name. The callbacks record "press" or "release" followed by the
    // name, and the initial state may be a position or a name.
    void build(const Value& initial, std::vector<Value> names) {
        auto list = Table::make();
        for (const Value& name : names) {
            auto state = Table::make({{"style", Value(styleButton())},
                                      {"label", name.toString()},
                                      {"onPress", rec.make("press " + name.toString())},
                                      {"onRelease", rec.make("release " + name.toString())}});
            // A number is left out as a name, since numbers already stand for positions. Booleans
            // and strings are stored.
            if (!name.isNumber()) state->set("state", name);
            list->append(Value(state));
        }
        options = Table::make({{"states", Value(list)}, {"initialState", initial}, {"x", 160}, {"y", 240}});
        states = QKStyle::newStateButton(options);
        // The options and the state button are kept as members, because later checks look at both.
        engine.stage().insert(states);
    }
    // One flag per button in state order. The vector counts from 0 while states count from 1, so
    // state 2 is element 1.
    std::vector<bool> visible() const {
        std::vector<bool> out;
        for (const auto& b : states->buttons()) out.push_back(b->isVisible());
        return out;
    }
};

TEST_F(StateButtonsTest, AnInitialStateNameShowsItsButtonAndSetStateSwitches) {
    // The name true belongs to the second state. Reading it as "the first" or as a mere flag would
    // show the wrong button.
    build(Value(true), {Value(false), Value(true)});
    EXPECT_EQ(visible(), (std::vector<bool>{false, true}));
    EXPECT_EQ(states->currentState(), Value(true));
    states->setState(Value(false));
    EXPECT_EQ(visible(), (std::vector<bool>{true, false}));
    EXPECT_EQ(states->currentState(), Value(false));
    EXPECT_EQ(states->currentStateIndex(), 1);
    // Leads from the visible widget back to the state button that owns it, which a callback given
    // only the widget can use.
    EXPECT_EQ(QKStateButton::stateButtonOf(states->currentStateButton()), states);
    EXPECT_EQ(states->currentStateButton()->getProperty("state"), Value(false));

    // The entries of "states" now carry a "sheet" that build() never set, so they are the built
    // parameters. The same table also maps each name to its position: false to 1 and true to 2.
    const TablePtr built = options->get("states").asTable();
    EXPECT_TRUE(built->get(1)["sheet"].as<ImageSheet>()) << "the options hold the built parameters";
    EXPECT_EQ(built->get(false), Value(1));
    EXPECT_EQ(built->get(true), Value(2));
}

TEST_F(StateButtonsTest, SteppingWrapsAroundAndPositionsOutOfRangeChangeNothing) {
    build(Value(3), {Value("a"), Value("b"), Value("c")});
    struct Step {
        std::function<void()> act;
        int index;
    };
    // Each step starts where the last one ended, so their order matters. From 3, next wraps to 1
    // and previous wraps back to 3; 0, 4 and "z" match no state and keep 3; "b" gives 2 and
    // previous gives 1.
    const std::vector<Step> steps = {
        {[&] { states->goToNextState(); }, 1},      {[&] { states->goToPreviousState(); }, 3},
        {[&] { states->setState(Value(0)); }, 3},   {[&] { states->setState(Value(4)); }, 3},
        {[&] { states->setState(Value("z")); }, 3}, {[&] { states->setState(Value("b")); }, 2},
        {[&] { states->goToPreviousState(); }, 1},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(states->currentStateIndex(), steps[i].index) << "step " << i;
        // Checks the button as well as the number, since the index could change while the old
        // button stayed on show.
        EXPECT_EQ(visible()[steps[i].index - 1], true) << "step " << i;
    }
}

TEST_F(StateButtonsTest, PressingRunsTheStatesOwnCallbacksAndTheCallerSwitches) {
    build(Value(1), {Value("off"), Value("on")});
    touch("began", 160, 240);
    touch("ended", 160, 240);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"press off", "release off"}));
    EXPECT_EQ(states->currentStateIndex(), 1) << "a press does not switch by itself";
    // Both states share one place, so the same touch point now meets the second button and records
    // "on" instead of "off".
    states->goToNextState();
    touch("began", 160, 240);
    touch("ended", 160, 240);
    EXPECT_EQ(rec.calls.back(), "release on");
}

TEST_F(StateButtonsTest, RemoveTouchListenersSilencesEveryCallbackAndStillSwallowsTouches) {
    build(Value(1), {Value("off"), Value("on")});
    std::vector<std::string> events;
    // This state uses the single onEvent callback in place of onPress and onRelease, so that
    // removal is checked for both styles of listener. It sits at y 100, away from the other state
    // button at 240.
    auto withEvent = Table::make({{"style", Value(styleButton())},
                                  {"state", "ev"},
                                  {"onEvent", Function::fromVoid([&](const Values&) { events.push_back("event"); })}});
    auto eventStates = QKStyle::newStateButton(
        Table::make({{"states", Value(Table::list({Value(withEvent)}))}, {"x", 160}, {"y", 100}}));
    engine.stage().insert(eventStates);
    int beneath = 0;
    // Counts the touches that get past the buttons; a swallowed touch never arrives here.
    engine.stage().globalDispatcher().addEventListener("touch", Function::fromVoid([&](const Values&) { ++beneath; }));

    states->removeTouchListeners();
    eventStates->removeTouchListeners();
    // Runs a whole touch on each state button in turn, with a small move so that the "moved" phase
    // is covered too.
    for (double y : {240.0, 100.0}) {
        touch("began", 160, y);
        touch("moved", 161, y);
        touch("ended", 161, y);
    }
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(events.empty());
    // Zero shows that the silenced buttons still take the touch. If they let it through, objects
    // beneath would start to react.
    EXPECT_EQ(beneath, 0);
    EXPECT_TRUE(states->currentStateButton()->getProperty("onPress").isNil());
}

}  // namespace
}  // namespace qk
