/*
 * Shows an editable text as drawn labels and puts a native input in their place while the user
 * types. A touch toggles editing through `tap`: the first opens the input, the next closes it.
 * Input events arrive in `handlerFunction`, which stores the text in `options_` and has
 * `updateText` rebuild the labels; closing goes through `removeEditableTextField`, which reports
 * the text and shows the labels again. Listeners and input callbacks hold the box weakly, so
 * someone has to own it; for scripts that is the table from `newRecord`, whose TextBoxRecord
 * serves the box's state and operations as fields.
 */
#include "qklibrary/QKTextBox.hpp"

#include <array>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/native/Native.hpp"
#include "platform/text/Utf8.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

// The limit is in bytes but the cut falls between characters: "aé" takes 3 bytes, and a limit of 2
// keeps "a", since the é would end at byte 3.
std::string cutUtf8ToBytes(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = 0;
    for (const Utf8Char& c : utf8Characters(text)) {
        if (c.position + c.length > maxBytes) break;
        end = c.position + c.length;
    }
    return text.substr(0, end);
}

namespace {

Color readColor(const OptionReader& read, const char* field, Color fallback) {
    const Value v = read.get(field);
    if (v.isNil()) return fallback;
    if (!v.isTable()) throw Error(std::string("QKTextBox.new: `") + field + "` must be a table of colour components");
    const auto list = v.asTable()->listValues();
    // A short list keeps the fallback's remaining components: {1, 0, 0} is opaque as `color`, but
    // as `backgroundColor` it keeps alpha 0 and stays invisible. Entries past the fourth are
    // ignored.
    double c[4] = {fallback.r, fallback.g, fallback.b, fallback.a};
    for (std::size_t i = 0; i < list.size() && i < 4; ++i) c[i] = read.numberOf(list[i], field);
    return Color{c[0], c[1], c[2], c[3]};
}

std::function<void(const Values&)> functionField(const OptionReader& read, const char* field) {
    const Value v = read.get(field);
    if (v.isNil()) return nullptr;
    if (!v.isFunction()) throw Error(std::string("QKTextBox.new: `") + field + "` must be a function");
    Function fn = v.asFunction();
    return [fn](const Values& args) { fn(args); };
}

double measure(const std::string& text, const QKTextBoxOptions& o) {
    if (text.empty()) return 0;
    TextOptions t;
    t.text = text;
    t.font = o.font;
    t.fontSize = o.size;
    return TextObject(t).width();
}

}  // namespace

QKTextBoxOptions QKTextBoxOptions::fromValue(const Value& options) {
    QKTextBoxOptions o;
    OptionReader read("QKTextBox.new", options);
    o.x = read.optionalNumber("x").value_or(0);
    o.y = read.optionalNumber("y").value_or(0);
    if (const Value g = read.get("group"); !g.isNil()) {
        o.group = g.as<Group>();
        if (!o.group) throw Error("QKTextBox.new: `group` must be a display group");
    }
    o.font = read.optionalString("font").value_or(Fonts::kSystemFont);
    o.size = read.optionalNumber("size").value_or(12);
    o.width = read.optionalNumber("width").value_or(100);
    o.align = parseTextAlign(read.optionalString("align").value_or("center"));
    o.color = readColor(read, "color", Color{1, 1, 1, 1});
    o.backgroundColor = readColor(read, "backgroundColor", Color{0, 0, 0, 0});
    // A limit of 0 is a limit too, since later code tests whether one is present and not its size:
    // each edit is then cut to nothing. A limit above 1073741824 bytes counts as none.
    if (read.has("maxLength")) o.maxLength = static_cast<std::size_t>(read.wholeNumber("maxLength", 0, Whole::Clamp));
    if (o.maxLength && *o.maxLength > (1u << 30)) o.maxLength.reset();
    o.isPasswordField = read.flag("isPasswordField", false);
    o.text = read.textOr("text").value_or("");
    if (auto cb = functionField(read, "callback")) {
        o.callback = [cb](const std::string& text) { cb(values(text)); };
    }
    if (auto cb = functionField(read, "onSubmitCallback")) {
        o.onSubmitCallback = [cb](QKTextBox&, const std::string& text) { cb(values(Value(), text)); };
    }
    if (auto cb = functionField(read, "onStartEditing")) {
        o.onStartEditing = [cb] { cb({}); };
    }
    return o;
}

std::shared_ptr<QKTextBox> QKTextBox::new_(QKTextBoxOptions options) {
    auto box = std::make_shared<QKTextBox>();
    box->options_ = std::move(options);
    const QKTextBoxOptions& o = box->options_;
    box->touchArea_ = std::make_shared<Rect>(o.width, o.size);
    box->touchArea_->setPosition(o.x, o.y);
    // Not drawn but hit-testable, so it takes touches without being seen. It stays the same object
    // for the box's life, while `updateText` replaces the text area.
    box->touchArea_->setVisible(false);
    box->touchArea_->setHitTestable(true);
    std::weak_ptr<QKTextBox> weak = box;
    box->touchArea_->addEventListener("touch", Function::fromValue([weak](const Values& a) {
                                          const Value& e = arg(a, 0);
                                          auto self = weak.lock();
                                          if (self && e.isTable() && e.asTable()->get("phase") == Value("began")) {
                                              self->tap();
                                          }
                                          return Value(true);
                                      }));
    if (o.group) o.group->insert(box->touchArea_);
    box->updateText();
    return box;
}

void QKTextBox::updateText() {
    if (textArea_) textArea_->removeSelf();
    const QKTextBoxOptions& o = options_;
    const std::string text = o.isPasswordField ? utf8Mask(o.text, "*") : o.text;
    auto group = std::make_shared<Group>();
    double top = -0.7 * o.size;
    // Adds one label and moves `top` down by its real height, not by the font size: a word wider
    // than the box is kept whole, and its label may need more than one row.
    auto emit = [&](const std::string& line) {
        TextOptions t;
        t.text = line;
        t.width = o.width;
        t.font = o.font;
        t.fontSize = o.size;
        t.align = o.align;
        auto label = std::make_shared<TextObject>(t);
        label->setFillColor(Color{o.color.r, o.color.g, o.color.b, 1});
        label->setAnchorY(0);
        label->setPosition(0, top);
        group->insert(label);
        top += label->height();
    };
    std::size_t start = 0;
    // For "a\n\nb" `start` runs 0, 2, 3: the empty paragraph at 2 makes no label and takes no
    // height. The `<=` admits an empty text, or one ending in a newline, for a final empty
    // paragraph, where the test of `end` leaves the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string paragraph = text.substr(start, end - start);
        start = end + 1;
        if (paragraph.empty()) {
            if (end == text.size()) break;
            continue;
        }
        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            std::size_t wordStart = paragraph.find_first_not_of(' ', i);
            if (wordStart == std::string::npos) break;
            // Leading spaces of a paragraph belong to nothing: they are dropped like the word
            // pattern drops them.
            std::size_t wordEnd = paragraph.find(' ', wordStart);
            if (wordEnd == std::string::npos) wordEnd = paragraph.size();
            // A word carries the spaces and hyphens after it, so "one - two" splits into "one - "
            // and "two" and the dash stays with the first. A hyphen inside a word, as in "a-b",
            // gives no break.
            std::size_t trailEnd = paragraph.find_first_not_of(" -", wordEnd);
            if (trailEnd == std::string::npos) trailEnd = paragraph.size();
            const std::string word = paragraph.substr(wordStart, trailEnd - wordStart);
            const std::string candidate = line + word;
            // An empty line takes a word of any width; without this a word too wide for the box
            // would first emit a blank line.
            if (line.empty() || measure(candidate, o) <= o.width) {
                line = candidate;
            } else {
                emit(line);
                line = word;
            }
            i = trailEnd;
        }
        emit(line);
        if (end == text.size()) break;
    }
    auto background = std::make_shared<Rect>(o.width, 2 * o.size);
    background->setFillColor(o.backgroundColor);
    group->insert(background);
    background->toBack();
    group->setAnchorChildren(true);
    group->setPosition(o.x, o.y);
    std::weak_ptr<QKTextBox> weak = weak_from_this();
    group->addEventListener("touch", Function::fromValue([weak](const Values& a) {
                                const Value& e = arg(a, 0);
                                auto self = weak.lock();
                                if (self && e.isTable() && e.asTable()->get("phase") == Value("began")) self->tap();
                                return Value(true);
                            }));
    if (o.group) o.group->insert(group);
    textArea_ = group;
    // Each edit rebuilds the text area while the input is open; the new one must be hidden as the
    // old one was, or the text would show twice.
    if (input_) textArea_->setVisible(false);
}

void QKTextBox::tap() {
    Stage* stage = Stage::current();
    if (editing_) {
        if (stage) stage->setFocus(nullptr);
        removeEditableTextField();
        return;
    }
    // Runs before the input exists, so a text changed in the callback is what the input starts
    // with: `addEditableTextField` reads `options_` afterwards.
    if (options_.onStartEditing) options_.onStartEditing();
    if (stage) stage->setFocus(touchArea_);
    addEditableTextField();
    // Set after the input is made, so an "editing" event raised during its creation is ignored. It
    // is set even when no native layer gave an input: the next tap then still ends the editing and
    // submits.
    editing_ = true;
}

void QKTextBox::addEditableTextField() {
    Native* native = Native::current();
    if (!native || !textArea_) return;
    const QKTextBoxOptions& o = options_;
    TextInputOptions in;
    in.kind = o.isPasswordField ? TextInputKind::Field : TextInputKind::Box;
    in.secure = o.isPasswordField;
    const Point at = textArea_->localToContent({0, 0});
    in.x = at.x;
    in.y = at.y;
    in.width = o.width;
    in.height = 2 * o.size;
    in.font = o.font;
    in.size = o.size;
    in.align = o.align;
    in.color = Color{o.color.r, o.color.g, o.color.b, 1};
    in.text = o.text;
    if (input_) native->textInputs().remove(input_);
    std::weak_ptr<QKTextBox> weak = weak_from_this();
    input_ = native->textInputs().create(in, [weak](const TablePtr& e) {
        if (auto self = weak.lock()) self->handlerFunction(e);
    });
    native->textInputs().setFocus(input_);
    textArea_->setVisible(false);
}

void QKTextBox::handlerFunction(const TablePtr& event) {
    Native* native = Native::current();
    const Value phase = event->get("phase");
    if (phase == Value("editing") && editing_ && input_) {
        std::string typed = input_->text();
        // A newline submits. The typed text is dropped whole and the text of the previous event
        // stands: after "hi", the input "hi\n" submits "hi", and so does a pasted "hi\nyou".
        if (typed.find('\n') != std::string::npos) {
            if (native) native->textInputs().setFocus(nullptr);
            removeEditableTextField();
            return;
        }
        if (options_.maxLength) {
            std::string cut = cutUtf8ToBytes(typed, *options_.maxLength);
            if (cut != typed) input_->setText(cut);
            typed = std::move(cut);
        }
        options_.text = typed;
        updateText();
        if (options_.callback) options_.callback(options_.text);
    } else if (phase == Value("submitted")) {
        if (native) native->textInputs().setFocus(nullptr);
        removeEditableTextField();
    }
}

void QKTextBox::removeEditableTextField() {
    auto self = shared_from_this();  // the submit callback may drop the last owner
    Native* native = Native::current();
    if (input_) {
        // The member is cleared before the native removal, so an "editing" event raised by it
        // finds no input and changes nothing.
        TextInputPtr input = std::move(input_);
        input_.reset();
        if (native) native->textInputs().remove(input);
    }
    editing_ = false;
    // Runs even when no input was open, as in a direct call through the record. `editing_` is
    // already false, so the callback sees the box as closed.
    if (options_.onSubmitCallback) options_.onSubmitCallback(*this, options_.text);
    if (textArea_) textArea_->setVisible(true);
}

void QKTextBox::remove() {
    if (textArea_) textArea_->removeSelf();
    if (touchArea_) touchArea_->removeSelf();
    if (Stage* stage = Stage::current()) stage->setFocus(nullptr);
    // Cleared before the input goes, so "editing" events from its removal are ignored. Unlike
    // `removeEditableTextField`, this method ends the editing without the submit callback.
    editing_ = false;
    if (input_) {
        if (Native* native = Native::current()) native->textInputs().remove(input_);
        input_.reset();
    }
}

namespace QKTextBoxModule {

namespace {

// Drives the iteration and the refusal of writes. A name added here needs a branch in `read`, or
// it stays nil. `text` is listed although it can be written, because `set` handles it before
// checking this list.
constexpr std::array<const char*, 5> kReadFields = {"text", "isEditing", "textArea", "touchArea", "nativeTextField"};

class TextBoxRecord final : public TableBehaviour {
public:
    explicit TextBoxRecord(std::shared_ptr<QKTextBox> box) : box_(std::move(box)) {
        // The record owns the box; its operations hold the box weakly, so a copy of one outliving the
        // record does nothing.
        const std::weak_ptr<QKTextBox> weak = box_;
        const auto operation = [weak](void (QKTextBox::*step)()) {
            return Function::fromVoid([weak, step](const Values&) {
                if (const auto box = weak.lock()) (box.get()->*step)();
            });
        };
        operations_ = {
            {"updateText", operation(&QKTextBox::updateText)},
            {"addEditableTextField", operation(&QKTextBox::addEditableTextField)},
            {"removeEditableTextField", operation(&QKTextBox::removeEditableTextField)},
            {"remove", operation(&QKTextBox::remove)},
            {"handlerFunction", Function::fromVoid([weak](const Values& a) {
                 const auto box = weak.lock();
                 // The event is the second argument because a method call passes the record first;
                 // the other operations ignore their arguments.
                 if (box && arg(a, 1).isTable()) box->handlerFunction(arg(a, 1).asTable());
             })},
        };
    }

    Value get(const Table& self, const Value& key) override {
        if (key.isString()) {
            // Live fields and operations come before stored ones, so a stored value cannot hide
            // them. A live field that is nil, such as `nativeTextField` with no input open, falls
            // through to the stored fields.
            if (Value v = read(key.asString()); !v.isNil()) return v;
            for (const auto& [name, function] : operations_) {
                if (key.asString() == name) return Value(function);
            }
        }
        return self.rawGet(key);
    }

    void set(Table& self, const Value& key, Value value) override {
        if (key.isString()) {
            if (key.asString() == "text") {
                // A value that is neither string nor number, nil included, empties the text
                // instead of raising.
                box_->setText(value.isString() || value.isNumber() ? value.toString() : std::string());
                return;
            }
            for (const char* field : kReadFields) {
                if (key.asString() == field) throw Error("QKTextBox: `" + key.asString() + "` cannot be set");
            }
        }
        self.rawSet(key, std::move(value));
    }

    // The read fields that hold something, then the operations, then the record's own fields.
    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        std::vector<std::pair<Value, Value>> served;
        for (const char* field : kReadFields) {
            if (Value v = read(field); !v.isNil()) served.emplace_back(Value(field), v);
        }
        for (const auto& [name, function] : operations_) served.emplace_back(Value(name), Value(function));
        std::size_t at = 0;
        // Served entries are found by position: "text" is followed by "isEditing", and after the
        // last operation `at` equals the size, so the stored fields begin. A key that is not in
        // the list is taken for a stored one.
        if (!key.isNil()) {
            while (at < served.size() && served[at].first != key) ++at;
            if (at == served.size()) return self.rawNext(key);
            ++at;
        }
        if (at < served.size()) return served[at];
        return self.rawNext(Value());
    }

    std::size_t length(const Table& self) override { return self.rawLength(); }

private:
    Value read(const std::string& field) const {
        if (field == "text") return Value(box_->text());
        if (field == "isEditing") return Value(box_->isEditing());
        if (field == "textArea") return box_->textArea() ? Value(box_->textArea()) : Value();
        if (field == "touchArea") return box_->touchArea() ? Value(box_->touchArea()) : Value();
        if (field == "nativeTextField") return box_->nativeTextField() ? Value(box_->nativeTextField()) : Value();
        return {};
    }

    std::shared_ptr<QKTextBox> box_;
    std::vector<std::pair<std::string, Function>> operations_;
};

}  // namespace

TablePtr newRecord(const Value& options) {
    QKTextBoxOptions o = QKTextBoxOptions::fromValue(options);
    // The record is made after the box, so the submit callback finds it through a weak slot (the
    // record owns the box, which owns the callback).
    auto recordSlot = std::make_shared<std::weak_ptr<Table>>();
    if (const Value submit = options["onSubmitCallback"]; submit.isFunction()) {
        o.onSubmitCallback = [cb = submit.asFunction(), recordSlot](QKTextBox&, const std::string& text) {
            const TablePtr record = recordSlot->lock();
            cb(values(record ? Value(record) : Value(), text));
        };
    }
    const TablePtr record = Table::withBehaviour(std::make_shared<TextBoxRecord>(QKTextBox::new_(std::move(o))));
    *recordSlot = record;
    // The record is the box's owner: when a script lets go of it the box is destroyed, and labels
    // left in a group no longer react to taps.
    return record;
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make(
            {{"new", Value(Function::fromValue([](const Values& a) { return Value(newRecord(arg(a, 0))); }))}}));
    });
}

}  // namespace QKTextBoxModule

}  // namespace qk
