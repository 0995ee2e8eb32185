#include "qklibrary/QKWidget/Core/ButtonMultiState.hpp"

#include <gtest/gtest.h>

#include "../../KernelTestSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKWidget/Core/ButtonBaseBasic.hpp"
#include "qklibrary/QKWidget/Core/ButtonBasic.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;
using Calls = std::vector<std::string>;

// Two states "on" and "off"; each state's looks and actions are recorded with the state's name
// and what they were called with.
class ButtonMultiStateTest : public EngineTest {
protected:
    Function builder(const std::string& name) {
        return Function([this, name](const Values& a) {
            EXPECT_EQ(a.size(), 1u);
            auto object = std::make_shared<Group>();
            object->insert(std::make_shared<Rect>(10, 10));
            const auto record = [this, name, object](const std::string& what) {
                return Value(Function([this, name, what, weak = std::weak_ptr<Group>(object)](const Values& args) {
                    rec.calls.push_back(name + " " + what);
                    firsts.push_back(arg(args, 0));
                    return Values{};
                }));
            };
            auto config = Table::make(
                {{"graphics", Value(Table::make({{"pressed", record("pressed")}, {"released", record("released")}}))},
                 {"action", Value(Table::make({{"onReleaseInBounds", record("onReleaseInBounds")}}))}});
            object->userData()->set("config", Value(config));
            return Values{Value(object)};
        });
    }
    ButtonMultiStatePtr make() {
        auto config = Table::make(
            {{"width", 40},
             {"height", 40},
             {"initialState", "on"},
             {"stateBuilders", Value(Table::make({{"on", Value(builder("on"))}, {"off", Value(builder("off"))}}))}});
        auto button = ButtonMultiState::new_(config);
        button->setPosition(100, 100);
        engine.stage().insert(button);
        return button;
    }
    void touch(const char* phase, double x) { engine.stage().touch(TouchInput{1, phase, x, 100, now()}); }

    Recorder rec;
    std::vector<Value> firsts;
};

TEST_F(ButtonMultiStateTest, SwitchedWhileHeldTheNewStateShowsPressedAndTheTouchGoesOn) {
    auto button = make();
    EXPECT_EQ(rec.calls, (Calls{"on released"}));
    EXPECT_EQ(button->currentState(), Value("on"));
    rec.clear();
    firsts.clear();
    touch("began", 100);
    EXPECT_EQ(rec.calls, (Calls{"on pressed"})) << "pressing falls back to the defaults, which call pressed";
    EXPECT_EQ(firsts.at(0), Value(button->current())) << "a look gets the state object";
    rec.clear();
    firsts.clear();
    const DisplayObjectPtr old = button->current();
    button->setState(Value("off"));
    EXPECT_TRUE(old->isFinalized());
    EXPECT_EQ(button->contentGroup()->numChildren(), 1);
    EXPECT_EQ(rec.calls, (Calls{"off pressed"}));
    rec.clear();
    firsts.clear();
    touch("ended", 100);
    EXPECT_EQ(rec.calls, (Calls{"off onReleaseInBounds", "off released"}));
    EXPECT_EQ(firsts.at(0), Value(button)) << "an action gets the multi-state button";
    EXPECT_EQ(firsts.at(1), Value(button->current()));
    EXPECT_EQ(button->current()->getProperty("buttonMultiState"), Value(button));
}

TEST_F(ButtonMultiStateTest, AStateWithoutGraphicsOrActionTakesTheDefaults) {
    auto config = Table::make({{"width", 40},
                               {"height", 40},
                               {"initialState", 1},
                               {"stateBuilders", Value(Table::list({Value(Function([](const Values&) {
                                    auto object = std::make_shared<Group>();
                                    object->userData()->set("config", Value(Table::make()));
                                    return Values{Value(object)};
                                }))}))}});
    auto button = ButtonMultiState::new_(config);
    engine.stage().insert(button);
    auto area = QKButton::of(Value(button))->touchArea();
    const bool answered =
        area->dispatchEvent(Table::make({{"name", "touch"}, {"phase", "began"}, {"id", 1}, {"x", 0}, {"y", 0}}));
    EXPECT_TRUE(answered) << "onEvent's default answers true";
    area->dispatchEvent(Table::make({{"name", "touch"}, {"phase", "ended"}, {"id", 1}, {"x", 0}, {"y", 0}}));
}

TEST_F(ButtonMultiStateTest, AStateThatIsAlreadyAButtonIsRefused) {
    auto config = Table::make(
        {{"width", 40},
         {"height", 40},
         {"initialState", "b"},
         {"stateBuilders", Value(Table::make({{"b", Value(Function([](const Values&) {
                                                   auto face = Table::make(
                                                       {{"contents", Value(Function([](const Values&) {
                                                             return Values{Value(std::make_shared<Rect>(5, 5))};
                                                         }))}});
                                                   return Values{Value(ButtonBasic::new_(face))};
                                               }))}}))}});
    try {
        ButtonMultiState::new_(config);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "ERROR : QKWidget.ButtonMultiState : button state \"b\" has a qkbutton field. Did you call i.e. "
                     "ButtonSkeleton.new() instead of ButtonBaseSkeleton.new() ?");
    }
}

}  // namespace
}  // namespace qk
