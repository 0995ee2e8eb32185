/*
 * Draws text inputs as a label and a caret in a layer of their own, and turns typing and keys into
 * "userInput" events for the focused one. Typed text goes straight to the shared edit step, while
 * return and backspace travel through the runtime's key dispatch and come back through the key
 * listener. Each change is stored and redrawn before the listener hears of it, since that listener
 * may set the text, move the focus or remove the input.
 */
#include "platform/native/TextInputs.hpp"

#include <algorithm>

#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/text/Utf8.hpp"

namespace qk {

namespace {

// The text without its last character (a whole UTF-8 sequence).
std::string dropLastCharacter(const std::string& text) {
    // Cuts at the byte where the last character starts: "aé" is three bytes, é starts at 1, so "a"
    // is left. Empty text comes back as it is.
    const auto characters = utf8Characters(text);
    return characters.empty() ? text : text.substr(0, characters.back().position);
}

TablePtr inputEvent(const TextInputPtr& input, const char* phase) {
    auto e = Table::make();
    e->set("name", "userInput");
    e->set("phase", phase);
    e->set("target", Value(input));
    return e;
}

}  // namespace

std::string TextInput::shownText() const {
    // A masked character gives one bullet however many bytes it has, so "añ" shows two.
    if (!options_.secure || options_.kind != TextInputKind::Field) return options_.text;
    return utf8Mask(options_.text, "\xE2\x80\xA2");
}

void TextInput::setText(std::string text) {
    options_.text = std::move(text);
    redraw();
}

namespace {

// The height of one line of text in the input's font and size.
double lineHeightOf(const TextInputOptions& o) {
    TextOptions measure;
    // A fixed sample with a tall letter and a descending one, so the height doesn't change with
    // what the input holds.
    measure.text = "Ag";
    measure.font = o.font;
    measure.fontSize = o.size;
    return TextObject(measure).height();
}

// Where the text starts: a box writes from its top, a field holds its one line in its middle, as
// the phones' own fields do (so the line stands where the text it opens over was drawn).
double textTop(const TextInputOptions& o) {
    // With y = 100 and a line height of 20 a field's text starts at 90; a box 60 high at the same
    // y starts at 70.
    if (o.kind == TextInputKind::Field) return o.y - lineHeightOf(o) / 2;
    return o.y - o.height / 2;
}

}  // namespace

void TextInput::redraw() {
    // The label and caret are made and dropped together, so this one test covers both. On a
    // removed input that someone still holds, setText changes only the stored text.
    if (!label_) return;
    const std::string shown = shownText();
    label_->setText(shown);
    // The caret stands after the last character of the last line, where typing goes.
    const std::size_t lineStart = shown.rfind('\n');
    TextOptions measure;
    measure.text = lineStart == std::string::npos ? shown : shown.substr(lineStart + 1);
    measure.font = options_.font;
    measure.fontSize = options_.size;
    const double lineWidth = measure.text.empty() ? 0 : TextObject(measure).width();
    const double left = options_.x - options_.width / 2;
    double caretX = left + lineWidth;
    // Centred text grows both ways, so its end lies half a line width right of the centre: x = 100
    // and a width of 40 give 120.
    if (options_.align == TextAlign::Center) caretX = options_.x + lineWidth / 2;
    if (options_.align == TextAlign::Right) caretX = left + options_.width;
    // Keeps the caret at the edge when the line is wider than the input: left 50, width 100 and a
    // line of 130 give 180, held to 150. The width must not be negative, as std::clamp needs its
    // bounds in order.
    caretX = std::clamp(caretX, left, left + options_.width);
    const double top = textTop(options_);
    const double lineHeight = lineHeightOf(options_);
    // Empty text counts as one line, so the caret stands on the first line. In a box starting at
    // 70 with 60 of text and lines of 20, the last line starts at 110 and the caret's centre is at
    // 120.
    const double textHeight = shown.empty() ? lineHeight : label_->height();
    const double lineTop = top + std::max(0.0, textHeight - lineHeight);
    caret_->setPosition(caretX + 1, lineTop + lineHeight / 2);
    caret_->setVisible(focused_);
}

struct TextInputs::Impl : std::enable_shared_from_this<TextInputs::Impl> {
    Loop& loop;
    Stage& stage;
    Runtime& runtime;
    std::shared_ptr<Group> layer;
    std::vector<TextInputPtr> inputs;
    TextInputPtr focus;
    Function keyListener;

    Impl(Loop& l, Stage& s, Runtime& r) : loop(l), stage(s), runtime(r) {}

    void send(const TextInputPtr& input, const TablePtr& event) {
        if (!input->listener_) return;
        // The copy keeps the function alive while it runs, because removing the input from inside
        // it clears listener_.
        auto listener = input->listener_;
        runGuarded([&] { listener(event); });
    }

    void build(const TextInputPtr& input) {
        const TextInputOptions& o = input->options_;
        input->view_ = std::make_shared<Group>();
        TextOptions t;
        t.width = o.width;
        t.font = o.font;
        t.fontSize = o.size;
        // Zero replaces the width set above, so the alignment of a field comes from the label's
        // anchor and position below.
        t.align = o.align;
        // A field is one line; a box wraps its lines at its width.
        if (o.kind == TextInputKind::Field) t.width = 0;
        input->label_ = std::make_shared<TextObject>(t);
        input->label_->setFillColor(o.color);
        input->label_->setAnchorY(0);
        input->label_->setAnchorX(0);
        double lx = o.x - o.width / 2;
        if (o.kind == TextInputKind::Field && o.align == TextAlign::Center) {
            input->label_->setAnchorX(0.5);
            lx = o.x;
        } else if (o.kind == TextInputKind::Field && o.align == TextAlign::Right) {
            input->label_->setAnchorX(1);
            lx = o.x + o.width / 2;
        }
        input->label_->setPosition(lx, textTop(o));
        input->view_->insert(input->label_);
        input->caret_ = std::make_shared<Rect>(1.5, o.size * 1.1);
        input->caret_->setFillColor(o.color);
        input->view_->insert(input->caret_);
        layer->insert(input->view_);
        // Comes last because it needs both label and caret; it also puts in the initial text,
        // which the label was made without.
        input->redraw();
    }

    bool setFocus(const TextInputPtr& input) {
        if (input && input->removed_) return false;
        if (input == focus) return true;
        TextInputPtr old = std::move(focus);
        // The new focus is in place before "ended" goes out, so a listener asking for the focused
        // input sees the new one.
        focus = input;
        if (old) {
            old->focused_ = false;
            old->redraw();
            send(old, inputEvent(old, "ended"));
        }
        // The listener of "ended" may have moved the focus on.
        if (input && focus == input) {
            input->focused_ = true;
            input->redraw();
            send(input, inputEvent(input, "began"));
        }
        return true;
    }

    bool edit(std::string text, std::string_view typed) {
        // This copy keeps the input alive through the event, even if the listener removes it.
        TextInputPtr input = focus;
        if (!input) return false;
        input->options_.text = std::move(text);
        input->redraw();
        auto e = inputEvent(input, "editing");
        e->set("text", input->options_.text);
        e->set("newCharacters", std::string(typed));
        send(input, e);
        return true;
    }

    bool onKey(const TablePtr& event) {
        if (!focus) return false;
        const std::string key = event->get("keyName").stringOr("");
        if (key != "enter" && key != "deleteBack") return false;
        // The release of a taken key is taken too, so nothing else gets an "up" without its
        // "down".
        if (event->get("phase") != Value("down")) return true;
        if (key == "deleteBack") {
            // On empty text this still sends "editing", with the text unchanged.
            edit(dropLastCharacter(focus->options_.text), "");
        } else if (focus->options_.kind == TextInputKind::Box) {
            edit(focus->options_.text + "\n", "\n");
        } else {
            TextInputPtr input = focus;
            send(input, inputEvent(input, "submitted"));
        }
        return true;
    }
};

TextInputs::TextInputs(Loop& loop, Stage& stage, Runtime& runtime, Group* parent)
    : impl_(std::make_shared<Impl>(loop, stage, runtime)) {
    Impl& s = *impl_;
    s.layer = std::make_shared<Group>();
    (parent ? *parent : static_cast<Group&>(stage)).insert(s.layer);
    // The listener is itself stored in Impl, so a strong pointer here would form a cycle and Impl
    // would never be freed.
    std::weak_ptr<Impl> weak = impl_;
    s.keyListener = Function([weak](const Values& args) -> Values {
        auto impl = weak.lock();
        const Value& e = arg(args, 0);
        if (!impl || !e.isTable()) return {};
        return impl->onKey(e.asTable()) ? values(true) : Values{};
    });
    runtime.addEventListener("key", s.keyListener);
}

TextInputs::~TextInputs() {
    // Needs the very function that was registered, which is why it is kept as a member.
    impl_->runtime.removeEventListener("key", impl_->keyListener);
    if (impl_->layer) impl_->layer->removeSelf();
}

TextInputPtr TextInputs::create(TextInputOptions options, Listener listener) {
    auto input = std::make_shared<TextInput>();
    // Only a field can be masked, so isSecure() answers false for a box whatever was asked.
    if (options.kind == TextInputKind::Box) options.secure = false;
    input->options_ = std::move(options);
    input->listener_ = std::move(listener);
    impl_->inputs.push_back(input);
    impl_->build(input);
    return input;
}

void TextInputs::remove(const TextInputPtr& input) {
    if (!input || input->removed_) return;
    input->removed_ = true;
    input->focused_ = false;
    // Clears the focus directly, since setFocus(nullptr) would send "ended".
    if (impl_->focus == input) impl_->focus.reset();
    std::erase(impl_->inputs, input);
    if (input->view_) input->view_->removeSelf();
    input->view_.reset();
    input->label_.reset();
    input->caret_.reset();
    input->listener_ = nullptr;
}

bool TextInputs::setFocus(const TextInputPtr& input) { return impl_->setFocus(input); }
TextInputPtr TextInputs::focused() const { return impl_->focus; }

bool TextInputs::typeText(std::string_view utf8) {
    if (!impl_->focus) return false;
    // The whole piece is one edit: "cd" typed after "ab" sends a single "editing" with text "abcd"
    // and newCharacters "cd".
    return impl_->edit(impl_->focus->options_.text + std::string(utf8), utf8);
}

bool TextInputs::pressReturn() {
    if (!impl_->focus) return false;
    // Dispatched like a key press, so other key listeners take part as well. The "up" follows even
    // if the "down" moved the focus.
    impl_->runtime.dispatchKey("enter", "down");
    impl_->runtime.dispatchKey("enter", "up");
    return true;
}

bool TextInputs::pressBackspace() {
    if (!impl_->focus) return false;
    impl_->runtime.dispatchKey("deleteBack", "down");
    impl_->runtime.dispatchKey("deleteBack", "up");
    return true;
}

const std::shared_ptr<Group>& TextInputs::layer() const { return impl_->layer; }

}  // namespace qk
