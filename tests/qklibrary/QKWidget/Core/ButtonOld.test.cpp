#include "qklibrary/QKWidget/Core/ButtonOld.hpp"

#include <gtest/gtest.h>

#include "../../KernelTestSupport.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKWidget/Core/ButtonBaseOld.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;
using testing_support::Recorder;

TablePtr style(Value labelColor = Value()) {
    return Table::make({{"defaultImage", "assets/General/mask_life_bar.png"},
                        {"overImage", "assets/General/mask_life_bar.png"},
                        {"width", 60},
                        {"height", 30},
                        {"labelColor", labelColor}});
}

class ButtonOldTest : public EngineTest {
protected:
    static Value label(const GroupPtr& b, const char* which) { return b->userData()->get("labels")[which]; }
    static bool visible(const GroupPtr& b, const char* part) {
        return b->userData()->get(part).as<DisplayObject>()->isVisible();
    }
    void touch(const char* phase, double x, double y) { engine.stage().touch(TouchInput{1, phase, x, y, now()}); }
    Recorder rec;
};

TEST_F(ButtonOldTest, AnOverColourGivesALabelPerLookAndSetLabelFillsThemAll) {
    struct Case {
        const char* label;
        Value labelColor;
        bool two;
    };
    const std::vector<Case> cases{
        {"default only", Value(), false},
        {"with over", Value(Table::make({{"over", Value(Table::list({1, 1, 1, 1}))}})), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto config = Table::make({{"style", Value(style(c.labelColor))}});
        auto button = ButtonOld::new_(config);
        ASSERT_FALSE(label(button, "default").isNil());
        EXPECT_EQ(label(button, "over").isNil(), !c.two);
        EXPECT_EQ(label(button, "default").as<DisplayObject>()->getProperty("text"), Value("")) << "an empty label";
        ButtonBaseOld::setLabel(button, "Play");
        EXPECT_EQ(label(button, "default").as<DisplayObject>()->getProperty("text"), Value("Play"));
        if (c.two) {
            EXPECT_EQ(label(button, "over").as<DisplayObject>()->getProperty("text"), Value("Play"));
        }
        EXPECT_TRUE(visible(button, "released"));
        EXPECT_FALSE(visible(button, "pressed"));
    }
}

TEST_F(ButtonOldTest, TwoButtonsFromOneStyleLeaveTheDefaultsInThatStyle) {
    auto shared = style();
    ButtonOld::new_(Table::make({{"style", Value(shared)}}));
    ButtonOld::new_(Table::make({{"style", Value(shared)}}));
    EXPECT_EQ(shared->get("fontSize"), Value(12));
    EXPECT_TRUE(shared->get("font").isString());
    EXPECT_FALSE(shared->get("labelColor")["default"].isNil());
}

TEST_F(ButtonOldTest, CompatibleButtonsGetTheEventAloneAndCanBeSwitchedOff) {
    auto button = ButtonOld::compatible(
        Table::make({{"style", Value(style())}, {"id", "ok"}, {"onRelease", Value(rec.make("onRelease"))}}));
    EXPECT_EQ(button->x(), 0);
    EXPECT_EQ(button->y(), 0);
    EXPECT_EQ(button->getProperty("id"), Value("ok"));
    button->setPosition(100, 100);
    engine.stage().insert(button);
    touch("began", 100, 100);
    EXPECT_FALSE(visible(button, "released")) << "the over look";
    touch("ended", 100, 100);
    EXPECT_TRUE(visible(button, "released"));
    ASSERT_EQ(rec.calls, (std::vector<std::string>{"onRelease"}));
    ASSERT_EQ(rec.args[0].size(), 1u) << "the event alone";
    EXPECT_EQ(rec.args[0][0]["target"], Value(button));

    button->getProperty("setEnabled").asFunction()({Value(button), Value(false)});
    rec.clear();
    touch("began", 100, 100);
    touch("ended", 100, 100);
    EXPECT_TRUE(rec.calls.empty()) << "a switched-off button ignores touches";
}

}  // namespace
}  // namespace qk
