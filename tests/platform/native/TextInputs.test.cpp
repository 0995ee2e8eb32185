/*
 * Tests on-screen text inputs by feeding them text and keys without a window. A test creates an
 * input through the fixture, gives it the focus with setFocus, types, and compares the phases its
 * listener recorded with the expected list. TextInputs holds at most one focused input; typing
 * goes to that one, and without it keys pass on to the runtime's listeners.
 */
#include "platform/native/TextInputs.hpp"

#include <gtest/gtest.h>

#include "platform/Log.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {
namespace {

class TextInputsTest : public ::testing::Test {
protected:
    // The rectangle is 200 by 40 with its centre at 160, 100, so it reaches from y 80 to y 120.
    // The layout test relies on these numbers.
    TextInputPtr make(TextInputKind kind, bool secure = false) {
        TextInputOptions o;
        o.kind = kind;
        o.secure = secure;
        o.x = 160;
        o.y = 100;
        o.width = 200;
        o.height = 40;
        auto input = inputs.create(o, [this](const TablePtr& e) {
            std::string line = e->get("phase").stringOr("?");
            // Only the editing phase carries the text in the record, for example "editing:h";
            // other phases are noted by name alone.
            if (e->get("phase") == Value("editing")) line += ":" + e->get("text").stringOr("");
            events.push_back(line);
        });
        return input;
    }

    Loop loop;
    Runtime runtime;
    Screen screen{320, 480};
    std::shared_ptr<Stage> stage = std::make_shared<Stage>(screen, runtime);
    // Built after loop, stage and runtime because it takes references to them, and destroyed
    // before them.
    TextInputs inputs{loop, *stage, runtime};
    std::vector<std::string> events;
};

TEST_F(TextInputsTest, TypingReturnAndFocusLossOfAFieldAndABox) {
    struct Case {
        const char* label;
        TextInputKind kind;
        std::vector<std::string> expected;
        std::string text;
    };
    // The two kinds differ only at Return: a field reports "submitted" and keeps its text, a box
    // adds a line break and reports one more edit. The bytes C3 A9 are one accented letter in
    // UTF-8.
    const Case cases[] = {
        {"field",
         TextInputKind::Field,
         {"began", "editing:h", "editing:h\xC3\xA9", "editing:h", "submitted", "ended"},
         "h"},
        {"box",
         TextInputKind::Box,
         {"began", "editing:h", "editing:h\xC3\xA9", "editing:h", "editing:h\n", "ended"},
         "h\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        events.clear();
        auto input = make(c.kind);
        EXPECT_FALSE(inputs.typeText("x")) << "nothing has the focus yet";
        ASSERT_TRUE(inputs.setFocus(input));
        EXPECT_TRUE(input->hasFocus());
        EXPECT_TRUE(inputs.typeText("h"));
        EXPECT_TRUE(inputs.typeText("\xC3\xA9"));
        // Backspace drops the whole two-byte character.
        EXPECT_TRUE(inputs.pressBackspace());
        EXPECT_TRUE(inputs.pressReturn());
        // Passing null takes the focus away from the current input, and this is what sends
        // "ended".
        EXPECT_TRUE(inputs.setFocus(nullptr));
        EXPECT_FALSE(input->hasFocus());
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(input->text(), c.text);
        // A removed input can't be focused again, so the setFocus below returns false even though
        // the test still holds the pointer.
        inputs.remove(input);
        EXPECT_TRUE(input->isRemoved());
        EXPECT_FALSE(inputs.setFocus(input));
    }
}

TEST_F(TextInputsTest, OneInputHasTheFocusAndKeysPassOnWithout) {
    auto a = make(TextInputKind::Field);
    auto b = make(TextInputKind::Box);
    int keysHeard = 0;
    runtime.addEventListener("key", Function([&](const Values&) -> Values {
                                 ++keysHeard;
                                 return {};
                             }));
    inputs.setFocus(a);
    inputs.setFocus(b);
    EXPECT_FALSE(a->hasFocus());
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(inputs.focused(), b);
    // The first input's "ended" comes before the second one's "began". The records don't name
    // their input, so the order is the only evidence.
    EXPECT_EQ(events, (std::vector<std::string>{"began", "ended", "began"}));
    // Return and backspace are taken by the focused input; the back key goes on.
    runtime.dispatchKey("enter", "down");
    runtime.dispatchKey("back", "down");
    // Of the two keys only back arrived, since the box took enter. Once the box is removed, enter
    // is heard as well and the count becomes 2.
    EXPECT_EQ(keysHeard, 1);
    // Removing the focused input takes the focus without an event.
    events.clear();
    inputs.remove(b);
    EXPECT_EQ(inputs.focused(), nullptr);
    EXPECT_TRUE(events.empty());
    runtime.dispatchKey("enter", "down");
    EXPECT_EQ(keysHeard, 2);
}

TEST_F(TextInputsTest, ASecureFieldShowsBulletsAndNeverLogsItsText) {
    ScopedLogCapture log;
    auto input = make(TextInputKind::Field, true);
    inputs.setFocus(input);
    inputs.typeText("p\xC3\xA4ss");
    EXPECT_EQ(input->text(), "p\xC3\xA4ss");
    // One bullet for each character, not for each byte: the text is five bytes long but has four
    // characters. The bytes E2 80 A2 are a single bullet in UTF-8.
    EXPECT_EQ(input->shownText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_FALSE(log.contains("ss"));
    input->setText("ab");
    EXPECT_EQ(input->shownText(), "\xE2\x80\xA2\xE2\x80\xA2");
}

TEST_F(TextInputsTest, AFieldHoldsItsLineInTheMiddleABoxWritesFromTheTop) {
    struct Case {
        const char* label;
        TextInputKind kind;
        double textMiddle;  // where the typed line's middle stands, for a rectangle 40 high at y 100
    };
    TextOptions line;
    line.text = "Ag";
    line.fontSize = TextInputOptions{}.size;
    // Measured with the inputs' default size, so the expected position follows the font instead of
    // a fixed number.
    const double lineHeight = TextObject(line).height();
    // A field's line is centred at 100. A box starts at its top edge, 100 - 40 / 2 = 80, so its
    // first line's middle lies half a line height below that.
    for (const Case& c :
         {Case{"a field", TextInputKind::Field, 100}, Case{"a box", TextInputKind::Box, 80 + lineHeight / 2}}) {
        SCOPED_TRACE(c.label);
        auto input = make(c.kind);
        inputs.setFocus(input);
        inputs.typeText("Ag");
        Bounds text, caret;
        // The text is recognised by its type. Any other child overwrites caret, so the last such
        // child is the one measured, and the view's child order matters here.
        for (const auto& child : input->view()->children()) {
            if (dynamic_cast<const TextObject*>(child.get())) text = child->contentBounds();
            else caret = child->contentBounds();
        }
        EXPECT_NEAR((text.yMin + text.yMax) / 2, c.textMiddle, 1);
        EXPECT_NEAR((caret.yMin + caret.yMax) / 2, c.textMiddle, 1) << "the caret stands on the line";
        inputs.remove(input);
    }
}

}  // namespace
}  // namespace qk
