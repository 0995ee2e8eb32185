#include "qklibrary/QKWidget/Core/ButtonBasic.hpp"

#include <gtest/gtest.h>

#include "../../KernelTestSupport.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

class ButtonBasicTest : public EngineTest {
protected:
    GroupPtr make(const TablePtr& config) {
        config->set("contents", Value(Function([this](const Values&) {
                        face = std::make_shared<Rect>(60, 30);
                        return Values{Value(face)};
                    })));
        auto button = ButtonBasic::new_(config);
        button->setPosition(100, 100);
        engine.stage().insert(button);
        return button;
    }
    void touch(const char* phase, double x) { engine.stage().touch(TouchInput{1, phase, x, 100, now()}); }
    std::shared_ptr<Rect> face;
    Recorder rec;
};

TEST_F(ButtonBasicTest, PressingTintsAndShrinksTheFaceAndAReleaseInsideCallsOnRelease) {
    struct Case {
        const char* label;
        Value pressedParams;
        Color color;
        double scale;
    };
    const std::vector<Case> cases{
        {"defaults", Value(), Color{0.75, 0.75, 0.75, 1}, 0.9},
        {"scale only", Value(Table::make({{"scale", Value(Table::make({{"xScale", 0.5}, {"yScale", 0.5}}))}})),
         Color{0.75, 0.75, 0.75, 1}, 0.5},
        {"colour only", Value(Table::make({{"color", Value(Table::list({1, 0, 0, 1}))}})), Color{1, 0, 0, 1}, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rec.clear();
        auto config = Table::make({{"pressedParams", c.pressedParams},
                                   {"onPress", Value(rec.make("onPress"))},
                                   {"onRelease", Value(rec.make("onRelease"))}});
        auto button = make(config);
        EXPECT_EQ(config->get("width"), Value(60)) << "the face's size, written into the caller's table";
        EXPECT_EQ(config->get("height"), Value(30));
        touch("began", 100);
        EXPECT_EQ(face->fill().color, c.color);
        EXPECT_DOUBLE_EQ(face->xScale(), c.scale);
        touch("ended", 100);
        EXPECT_EQ(face->fill().color, (Color{1, 1, 1, 1}));
        EXPECT_DOUBLE_EQ(face->xScale(), 1);
        EXPECT_EQ(rec.calls, (std::vector<std::string>{"onPress", "onRelease"}));
        button->removeSelf();
    }
}

TEST_F(ButtonBasicTest, TheOnEventOfTheButtonsOwnConfigComesFirstAndTheAnswerIsTrue) {
    auto config = Table::make({{"onEvent", Value(rec.make("base onEvent"))}});
    auto button = make(config);
    const Value action = config->get("action");
    auto other = std::make_shared<Group>();
    other->userData()->set("config", Value(Table::make({{"onEvent", Value(rec.make("own onEvent"))}})));
    const Values answer = action["onEvent"].asFunction()({Value(other), Value()});
    EXPECT_EQ(answer.at(0), Value(true));
    const Values plain = action["onEvent"].asFunction()({Value(button), Value()});
    EXPECT_EQ(plain.at(0), Value(true));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"own onEvent", "base onEvent"}));
}

}  // namespace
}  // namespace qk
