/*
 * Checks colouring and blending over a small display tree: a rectangle, a plain text, a nested
 * group with its own rectangle, and a shadow text. Fill colours travel down through nested groups,
 * with a variant that leaves texts alone, while blend modes stop at the direct children. The last
 * test covers how loose number arguments become a colour.
 */
#include "qklibrary/QKGraphicsUtils.hpp"

#include <gtest/gtest.h>

#include "KernelTestSupport.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "qklibrary/QKText.hpp"

namespace qk {
namespace {

using testing_support::EngineTest;

const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};

class GraphicsUtilsTest : public EngineTest {
protected:
    GroupPtr group = display::newGroup();
    std::shared_ptr<Rect> shape = display::newRect(group, 0, 0, 10, 10);
    TextObjectPtr text = display::newText(group, "label", 0, 0);
    GroupPtr inner = display::newGroup(group);
    std::shared_ptr<Rect> deep = display::newRect(inner, 0, 0, 5, 5);
    ShadowTextPtr shadowed =
        QKText::newShadowText(Table::make({{"label", "s"}, {"shadowOffset", Table::make({{"x", 1}})}}));

    // The shadow text is made without a parent, so it has to be inserted before a call on the
    // group can reach it.
    GraphicsUtilsTest() { group->insert(shadowed); }
};

TEST_F(GraphicsUtilsTest, AGroupColoursEveryObjectThatTakesAColourAtAnyDepth) {
    QKGraphicsUtils::setGroupFillColor(group, kRed);
    EXPECT_EQ(shape->fill().color, kRed);
    EXPECT_EQ(text->fill().color, kRed);
    EXPECT_EQ(deep->fill().color, kRed);
    EXPECT_EQ(shadowed->main()->fill().color, kRed) << "a shadow text colours its main text";
    // The shadow keeps its white, so the shadow text is treated as one object and not walked
    // through like a plain group.
    EXPECT_EQ(shadowed->shadow()->fill().color, kWhite);
}

TEST_F(GraphicsUtilsTest, NoTextPassesOverTextsAtAnyDepthAndAtTheTop) {
    QKGraphicsUtils::setGroupFillColorNoText(group, kRed);
    EXPECT_EQ(shape->fill().color, kRed);
    EXPECT_EQ(deep->fill().color, kRed);
    EXPECT_EQ(text->fill().color, kWhite);
    EXPECT_EQ(shadowed->main()->fill().color, kWhite);
    // The argument may also be a single object. The variant without texts then leaves a text
    // unchanged, while the general one colours it.
    QKGraphicsUtils::setGroupFillColorNoText(text, kRed);
    EXPECT_EQ(text->fill().color, kWhite);
    QKGraphicsUtils::setGroupFillColor(text, kRed);
    EXPECT_EQ(text->fill().color, kRed);
}

TEST_F(GraphicsUtilsTest, BlendModesReachDirectChildrenOnly) {
    std::vector<std::string> own;
    // A function stored under "setBlendMode" in the child's user data replaces the built-in
    // change; it gets the mode as its second argument.
    inner->userData()->set("setBlendMode",
                           Value(Function::fromVoid([&](const Values& a) { own.push_back(arg(a, 1).asString()); })));
    QKGraphicsUtils::setGroupBlendMode(group, "add");
    EXPECT_EQ(shape->blendMode(), BlendMode::Add);
    EXPECT_EQ(own, std::vector<std::string>{"add"}) << "a child's own operation is used";
    EXPECT_EQ(deep->blendMode(), BlendMode::Normal) << "no recursion";
    // Given an object that is no group, the mode is applied to that object itself.
    QKGraphicsUtils::setGroupBlendMode(deep, "multiply");
    EXPECT_EQ(deep->blendMode(), BlendMode::Multiply);
}

TEST_F(GraphicsUtilsTest, ColourArgumentsTakeTheFormsOfTheFillColour) {
    struct Case {
        Values args;
        Color expected;
    };
    for (const Case& c :
         {Case{{Value(), 0.5}, Color{0.5, 0.5, 0.5, 1}}, Case{{Value(), 0.5, 0.2}, Color{0.5, 0.5, 0.5, 0.2}},
          Case{{Value(), 1, 0, 0}, kRed}, Case{{Value(), 0, 0, 1, 0.5}, Color{0, 0, 1, 0.5}}}) {
        // The 1 is the index where the colour starts, which skips the empty first argument. One
        // number is a grey, two are grey and alpha, three are red, green and blue, and four add
        // alpha; without one, alpha is 1.
        EXPECT_EQ(QKGraphicsUtils::colorFromArguments(c.args, 1), c.expected);
    }
    // At least one number is needed after the skipped argument, and a colour name is not accepted.
    EXPECT_THROW(QKGraphicsUtils::colorFromArguments({Value()}, 1), Error);
    EXPECT_THROW(QKGraphicsUtils::colorFromArguments({Value(), "red"}, 1), Error);
}

}  // namespace
}  // namespace qk
