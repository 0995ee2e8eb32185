#pragma once

// Native text inputs, drawn in the window: a single-line field (secure or not, with an input type)
// or a multi-line box, at a content rectangle, in a font, size, alignment and colour, without a
// background. A box writes its lines from the top of its rectangle, a field holds its one line in
// the rectangle's middle. The text shows with a caret at its end while the input has the keyboard focus; a
// secure field shows one bullet per character (one UTF-8 sequence), and its text is never logged.
//
// Focus. At most one input has the keyboard focus. Giving it to an input sends "began" to it, after
// "ended" to the one that had it; dropping it (`setFocus(nullptr)`) sends "ended". Removing an input
// takes its focus without an event (its owner is the one removing it).
//
// Typing goes to the focused input: `typeText` (SDL's text-input events, or a test) appends the
// text and sends "editing" with it; the key "deleteBack" drops the last character ("editing"); the
// key "enter" submits a field ("submitted", the focus stays) and breaks a line in a box ("editing"
// with the "\n" in the text). While an input has the focus these key events are taken, so nothing
// under it hears them; every other key (the back key among them) goes on.
//
// The listener gets {name = "userInput", phase = "began" | "editing" | "submitted" | "ended",
// target = the input, text (editing only), newCharacters (editing, what was typed)}. It may set the
// text, move the focus or remove the input.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Value.hpp"
#include "platform/graphics/Fonts.hpp"
#include "platform/graphics/Geometry.hpp"

namespace qk {

class Loop;
class Stage;
class Runtime;
class Group;
class TextObject;
class Rect;

enum class TextInputKind { Field, Box };

struct TextInputOptions {
    TextInputKind kind = TextInputKind::Field;
    // The content rectangle: its centre and size.
    double x = 0;
    double y = 0;
    double width = 100;
    double height = 30;
    std::string font = Fonts::kSystemFont;
    double size = Fonts::kDefaultFontSize;
    TextAlign align = TextAlign::Left;
    Color color{0, 0, 0, 1};
    bool secure = false;  // fields only
    std::string inputType = "default";
    std::string text;
};

class TextInput : public Object {
public:
    std::string typeName() const override { return "TextInput"; }

    TextInputKind kind() const { return options_.kind; }
    bool isSecure() const { return options_.secure; }
    const std::string& inputType() const { return options_.inputType; }
    const TextInputOptions& options() const { return options_; }
    const std::string& text() const { return options_.text; }
    // Sets the text without an event.
    void setText(std::string text);
    bool hasFocus() const { return focused_; }
    bool isRemoved() const { return removed_; }
    // What the input shows: the text, or its bullets for a secure field.
    std::string shownText() const;
    // The drawn input (null once removed).
    const std::shared_ptr<Group>& view() const { return view_; }

private:
    friend class TextInputs;
    void redraw();

    TextInputOptions options_;
    std::function<void(const TablePtr&)> listener_;
    bool focused_ = false;
    bool removed_ = false;
    std::shared_ptr<Group> view_;
    std::shared_ptr<TextObject> label_;
    std::shared_ptr<Rect> caret_;
};
using TextInputPtr = std::shared_ptr<TextInput>;

class TextInputs {
public:
    using Listener = std::function<void(const TablePtr& event)>;

    // The loop, stage and runtime must outlive the service. The inputs are drawn in a layer put into
    // `parent` (the stage when none is given).
    TextInputs(Loop& loop, Stage& stage, Runtime& runtime, Group* parent = nullptr);
    ~TextInputs();
    TextInputs(const TextInputs&) = delete;
    TextInputs& operator=(const TextInputs&) = delete;

    TextInputPtr create(TextInputOptions options, Listener listener);
    void remove(const TextInputPtr& input);

    // Null drops the focus. A removed input cannot take it (answers false).
    bool setFocus(const TextInputPtr& input);
    TextInputPtr focused() const;

    // What a user does to the focused input; each answers false when no input has the focus.
    bool typeText(std::string_view utf8);
    bool pressReturn();
    bool pressBackspace();

    const std::shared_ptr<Group>& layer() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
