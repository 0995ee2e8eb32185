/*
 * Keeps the edited text in `options_.text` and shows it either as a drawn label or through a
 * native input opened over it. A touch runs `tap`, which opens the input through
 * `addEditableTextField`; the input's events come back to `handlerFunction`, which adjusts the
 * typed text, stores it and redraws the label. A line break, a submit, a lost focus, the back key
 * and a second tap meet in `cancelInputTextClosure`, where `input_` tells whether there is still
 * an input to close. The rest reads the options of dynamic callers and registers the module.
 */
#include "qklibrary/QKTextField.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/native/Native.hpp"
#include "platform/text/Utf8.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTextBox.hpp"

namespace qk {

// Holds a whitespace run back as a flag and writes its one space when the next character arrives,
// so leading whitespace is never written. Two spaces, "a", a tab, "b" and a space give "a b " with
// one trailing space, or "a b" when `bothEnds` is set. Text of nothing but whitespace gives an
// empty string.
std::string collapseWhitespace(const std::string& text, bool bothEnds) {
    std::string out;
    bool inSpace = false;
    for (char c : text) {
        // The bytes of a multi-byte UTF-8 character may be negative as `char`, for which
        // `std::isspace` is undefined, hence the cast.
        if (std::isspace(static_cast<unsigned char>(c))) {
            inSpace = true;
            continue;
        }
        if (inSpace && !out.empty()) out += ' ';
        inSpace = false;
        out += c;
    }
    // A trailing space has to survive while the player types, or the space between two words could
    // not be entered.
    if (inSpace && !out.empty() && !bothEnds) out += ' ';
    return out;
}

// Needs the field to be owned by a `shared_ptr` already, which is why `new_` attaches the
// listeners after `make_shared`. The listener answers true for every phase, also when the field is
// gone.
Function QKTextField::touchListener() {
    std::weak_ptr<QKTextField> weak = std::static_pointer_cast<QKTextField>(shared_from_this());
    return Function::fromValue([weak](const Values& a) {
        const Value& e = arg(a, 0);
        auto self = weak.lock();
        if (self && e.isTable() && e.asTable()->get("phase") == Value("began")) self->tap();
        return Value(true);
    });
}

std::shared_ptr<QKTextField> QKTextField::new_(QKTextFieldOptions options) {
    auto field = std::make_shared<QKTextField>();
    field->options_ = std::move(options);
    const QKTextFieldOptions& o = field->options_;
    field->setPosition(o.x, o.y);
    // Inserted before the inner group, so the background lies behind the text. It is also outside
    // that group, so the mask does not clip it.
    if (!o.backgroundImageParams.isNil()) {
        field->background_ = QKStyle::newImageObject(o.backgroundImageParams);
        if (field->background_) field->insert(field->background_);
    }
    field->inner_ = std::make_shared<Group>();
    if (o.maskParams) {
        const BitmapPtr mask = display::loadBitmap(o.maskParams->path);
        if (!mask) throw Error("QKTextField.new: cant find the mask " + o.maskParams->path);
        field->inner_->setMask(mask, 1);
        field->inner_->setMaskScaleX(o.maskParams->maskScaleX);
        field->inner_->setMaskScaleY(o.maskParams->maskScaleY);
        field->inner_->setMaskX(o.maskParams->maskX);
        field->inner_->setMaskY(o.maskParams->maskY);
    }
    field->insert(field->inner_);
    // The rectangle is invisible and starts without hit testing; `onStart` turns hit testing on
    // and `onStop` turns it off.
    field->touchArea_ = std::make_shared<Rect>(o.width, o.size);
    field->touchArea_->setVisible(false);
    field->touchArea_->setHitTestable(false);
    field->touchArea_->addEventListener("touch", field->touchListener());
    field->inner_->insert(field->touchArea_);
    // Builds the drawn text after the touch area is inserted, so the text lies above it.
    field->updateText();
    std::weak_ptr<QKTextField> weak = field;
    auto callbacks = Table::make();
    callbacks->set("onStart", Value(Function::fromVoid([weak](const Values&) {
                       if (auto self = weak.lock()) self->onStart();
                   })));
    callbacks->set("onStop", Value(Function::fromVoid([weak](const Values&) {
                       if (auto self = weak.lock()) self->onStop();
                   })));
    QKGameObject::addFeaturesTo(Value(std::static_pointer_cast<Group>(field)), Value(callbacks));
    // The group is where the field starts out, not something the field keeps: its parent holds it,
    // and a field holding its parent back would keep both alive for good.
    if (field->options_.group) std::exchange(field->options_.group, nullptr)->insert(field);
    return field;
}

// Stores and redraws the text as given: `trimWhitespace` and `maxLength` are applied to typed
// text, not here, and the content of an open input is left alone.
void QKTextField::setText(std::string text) {
    options_.text = std::move(text);
    updateText();
}

// Builds a new group each time and drops the old one, so a `textArea` fetched earlier is stale
// after this call. The new group needs its own touch listener for the same reason.
void QKTextField::updateText() {
    if (textArea_) textArea_->removeSelf();
    const QKTextFieldOptions& o = options_;
    TextOptions t;
    // Only the drawn copy is masked; the input, `text` and the callbacks keep the real text.
    t.text = o.isPasswordField ? utf8Mask(o.text, "*") : o.text;
    t.width = o.width;
    t.font = o.font;
    t.fontSize = o.size;
    t.align = o.align;
    auto label = std::make_shared<TextObject>(t);
    label->setFillColor(o.color);
    // Sized from the finished label, so the coloured rectangle covers the text as laid out,
    // whatever its height.
    auto background = std::make_shared<Rect>(label->width(), label->height());
    background->setFillColor(o.backgroundColor);
    auto group = std::make_shared<Group>();
    group->insert(background);
    group->insert(label);
    group->setAnchorChildren(true);
    group->setAnchorX(0.5);
    group->setAnchorY(0);
    // With the vertical anchor at 0 this is the top edge of the text: size 12 and no offset put it
    // at -12 / 2 - 3 = -9, above the field's origin.
    group->setPosition(o.xOffset, -o.size / 2 - 3 + o.yOffset);
    group->setHitTestable(true);
    group->addEventListener("touch", touchListener());
    inner_->insert(group);
    textArea_ = group;
    // During an edit each keystroke comes through here, and the new label must stay hidden beneath
    // the input.
    if (input_) textArea_->setVisible(false);
    else if (!started_) textArea_->setVisible(true);
}

void QKTextField::onStart() {
    started_ = true;
    if (textArea_) {
        textArea_->setVisible(true);
        textArea_->setHitTestable(true);
    }
    touchArea_->setHitTestable(true);
}

// Closes an open input directly rather than through `cancelInputTextClosure`, so neither the
// submit callback nor the final trimming runs.
void QKTextField::onStop() {
    started_ = false;
    if (textArea_) {
        textArea_->setVisible(false);
        textArea_->setHitTestable(false);
    }
    touchArea_->setHitTestable(false);
    if (Stage* stage = Stage::current()) stage->setFocus(nullptr);
    backKeyEntry_.reset();
    if (input_) {
        if (Native* native = Native::current()) native->textInputs().remove(input_);
        input_.reset();
    }
}

// Does what stopping does and no more: the field stays in its parent group.
void QKTextField::remove() { onStop(); }

void QKTextField::tap() {
    if (editing_) {
        cancelInputTextClosure();
        return;
    }
    // Keeps the field alive through `onStartCallback`, which may drop the last other reference to
    // it.
    auto self = std::static_pointer_cast<QKTextField>(shared_from_this());
    // Without a callback, or when it answers false, the field opens the input itself.
    const bool takenOver = options_.onStartCallback && options_.onStartCallback(*this);
    if (!takenOver) addEditableTextField();
    if (Stage* stage = Stage::current()) stage->setFocus(touchArea_);
    // Set last, so `isEditing` is still false inside `onStartCallback`, and an "editing" event
    // that arrives while the input is being created is ignored by `handlerFunction`.
    editing_ = true;
}

void QKTextField::addEditableTextField() {
    Native* native = Native::current();
    if (!native) return;
    std::weak_ptr<QKTextField> weak = std::static_pointer_cast<QKTextField>(shared_from_this());
    backKey_ = Function::fromValue([weak](const Values&) {
        if (auto self = weak.lock()) self->cancelInputTextClosure();
        return Value(true);
    });
    // The entry lasts as long as this subscription; resetting `backKeyEntry_` takes the function
    // off the back-key listeners.
    backKeyEntry_ = QKBackKeyListeners::getSharedInstance()->insert(backKey_);
    const QKTextFieldOptions& o = options_;
    TextInputOptions in;
    in.kind = TextInputKind::Field;
    in.secure = o.isPasswordField;
    // The input is positioned in content coordinates, not in the field's group. The position is
    // read once, so the field should be where it belongs before the input opens; `xOffset` and
    // `yOffset` do not shift the input.
    const Point at = localToContent({0, 0});
    in.x = at.x;
    in.y = at.y;
    in.width = o.width;
    // Twice the font size, so size 12 gives an input 24 high.
    in.height = 2 * o.size;
    in.font = o.textFieldFont.value_or(o.font);
    in.size = o.size;
    in.align = o.align;
    // The colour's alpha is replaced by 1, so what is typed stays readable even when the drawn
    // text is translucent.
    in.color = Color{o.color.r, o.color.g, o.color.b, 1};
    in.inputType = o.inputType;
    in.text = o.text;
    // A second call during an edit replaces the input, so at most one belongs to the field.
    if (input_) native->textInputs().remove(input_);
    input_ = native->textInputs().create(in, [weak](const TablePtr& e) {
        if (auto self = weak.lock()) self->handlerFunction(e);
    });
    native->textInputs().setFocus(input_);
    if (textArea_) textArea_->setVisible(false);
}

// Receives the events of the native input, and dynamic callers can pass an event table too.
// "editing" counts only during an edit with an open input; other phases than the three named here
// are ignored.
void QKTextField::handlerFunction(const TablePtr& event) {
    const Value phase = event->get("phase");
    if (phase == Value("editing") && editing_ && input_) {
        std::string typed = input_->text();
        // Has to come before the whitespace is collapsed, which would turn the line break into a
        // plain space. `options_.text` still holds the text of the previous event, and that is
        // what gets submitted.
        if (typed.find('\n') != std::string::npos) {
            cancelInputTextClosure();
            return;
        }
        const std::string before = typed;
        // Collapsing goes before cutting, so surplus spaces do not use up the limit: "a", two
        // spaces and "b" with a `maxLength` of 3 become "a b", where cutting first would lose the
        // "b".
        if (options_.trimWhitespace) typed = collapseWhitespace(typed, false);
        if (options_.maxLength) typed = cutUtf8ToBytes(typed, *options_.maxLength);
        // The input is written only when trimming or cutting changed something; otherwise it
        // already shows the stored text.
        if (typed != before) input_->setText(typed);
        options_.text = typed;
        updateText();
        if (options_.callback) options_.callback(options_.text);
    } else if (phase == Value("submitted") || phase == Value("ended")) {
        // One edit may report both phases. The second call finds `input_` empty and returns, so
        // the submit callback runs once.
        cancelInputTextClosure();
    }
}

// Closes the input and shows the drawn text, but leaves `editing_`, the stage's focus and the
// back-key entry as they are; `cancelInputTextClosure` deals with those.
void QKTextField::removeEditableTextField() {
    if (input_) {
        // `input_` is emptied before the removal, so an "ended" event raised by the removal itself
        // would find no input and not end the edit a second time.
        TextInputPtr input = std::move(input_);
        input_.reset();
        if (Native* native = Native::current()) native->textInputs().remove(input);
    }
    if (textArea_) textArea_->setVisible(true);
}

// Ends an edit in a fixed order: the input is gone and the drawn text is back before the submit
// callback runs, while `isEditing` still answers true inside it. Without an input only the
// back-key entry is released.
void QKTextField::cancelInputTextClosure() {
    auto self = std::static_pointer_cast<QKTextField>(shared_from_this());  // callbacks may drop the owner
    backKeyEntry_.reset();
    if (!input_) return;
    if (Stage* stage = Stage::current()) stage->setFocus(nullptr);
    removeEditableTextField();
    if (options_.onSubmitCallback) options_.onSubmitCallback(*this, options_.text);
    editing_ = false;
    // Runs after the callback, which therefore gets the text with a possible trailing space: "a b
    // " is submitted and "a b" is stored.
    if (options_.trimWhitespace) options_.text = collapseWhitespace(options_.text, true);
}

// Answers the field's own names first and leaves the rest to `Group`. Absent objects are answered
// as nil, not as a null object.
Value QKTextField::getProperty(std::string_view name) const {
    if (name == "text") return Value(options_.text);
    if (name == "isEditing") return Value(editing_);
    if (name == "touchArea") return Value(touchArea_);
    if (name == "textArea") return textArea_ ? Value(textArea_) : Value();
    if (name == "nativeTextField") return input_ ? Value(input_) : Value();
    if (name == "innerGroup") return Value(inner_);
    if (name == "backgroundImage") return background_ ? Value(background_) : Value();
    using Body = std::function<Values(QKTextField&, const Values&)>;
    const auto operation = [&](Body body) { return operationField<QKTextField>(*this, "QKTextField", name, body); };
    if (name == "setText") {
        return operation([](QKTextField& field, const Values& a) -> Values {
            const Value& text = arg(a, 0);
            // Numbers are accepted too and stored as their text; other types raise an error.
            if (!text.isString() && !text.isNumber()) throw badArgumentType(1, "setText", "string", text);
            field.setText(text.toString());
            return {};
        });
    }
    if (name == "handlerFunction") {
        return operation([](QKTextField& field, const Values& a) -> Values {
            if (!arg(a, 0).isTable()) throw badArgumentType(1, "handlerFunction", "table", arg(a, 0));
            field.handlerFunction(arg(a, 0).asTable());
            return {};
        });
    }
    using Step = void (QKTextField::*)();
    // The operations without arguments share one wrapper; a new one needs only a pair in this
    // list.
    for (const auto& entry : {std::pair<std::string_view, Step>{"updateText", &QKTextField::updateText},
                              {"addEditableTextField", &QKTextField::addEditableTextField},
                              {"removeEditableTextField", &QKTextField::removeEditableTextField},
                              {"cancelInputTextClosure", &QKTextField::cancelInputTextClosure},
                              {"remove", &QKTextField::remove}}) {
        if (name == entry.first) {
            return operation([step = entry.second](QKTextField& field, const Values&) -> Values {
                (field.*step)();
                return {};
            });
        }
    }
    return Group::getProperty(name);
}

namespace {

// Components missing from the table keep the fallback's value and those after the fourth are
// ignored: {1, 0} over a fallback of {1, 1, 1, 1} gives {1, 0, 1, 1}.
Color readColor(const OptionReader& read, const char* field, Color fallback) {
    const Value v = read.get(field);
    if (v.isNil()) return fallback;
    if (!v.isTable()) throw Error(std::string("QKTextField.new: `") + field + "` must be a table of colour components");
    const auto list = v.asTable()->listValues();
    double c[4] = {fallback.r, fallback.g, fallback.b, fallback.a};
    for (std::size_t i = 0; i < list.size() && i < 4; ++i) c[i] = read.numberOf(list[i], field);
    return Color{c[0], c[1], c[2], c[3]};
}

// Tells an absent callback, which is fine, from a value of another type, which raises an error.
std::optional<Function> functionField(const OptionReader& read, const char* field) {
    const Value v = read.get(field);
    if (v.isNil()) return std::nullopt;
    if (!v.isFunction()) throw Error(std::string("QKTextField.new: `") + field + "` must be a function");
    return v.asFunction();
}

Value asValue(QKTextField& field) { return Value(std::static_pointer_cast<Group>(field.shared_from_this())); }

}  // namespace

QKTextFieldOptions QKTextFieldOptions::fromValue(const Value& options) {
    QKTextFieldOptions o;
    OptionReader read("QKTextField.new", options);
    o.x = read.optionalNumber("x").value_or(0);
    o.y = read.optionalNumber("y").value_or(0);
    // An absent group is allowed and leaves the field without a parent; a value that is not a
    // display group raises an error.
    if (const Value g = read.get("group"); !g.isNil()) {
        o.group = g.as<Group>();
        if (!o.group) throw Error("QKTextField.new: `group` must be a display group");
    }
    o.backgroundImageParams = read.get("backgroundImageParams");
    if (const Value m = read.get("maskParams"); !m.isNil()) {
        if (!m.isTable()) throw Error("QKTextField.new: `maskParams` must be a table");
        const OptionReader mask("QKTextField.new", m);
        QKTextFieldOptions::Mask made;
        const auto path = mask.optionalString("path");
        if (!path) throw Error("QKTextField.new: `maskParams` needs the `path` of a mask image");
        made.path = *path;
        made.maskScaleX = mask.number("maskScaleX", 1);
        made.maskScaleY = mask.number("maskScaleY", 1);
        made.maskX = mask.number("maskX", 0);
        made.maskY = mask.number("maskY", 0);
        o.maskParams = made;
    }
    o.width = read.optionalNumber("width").value_or(100);
    o.size = read.optionalNumber("size").value_or(12);
    o.font = read.optionalString("font").value_or(Fonts::kSystemFont);
    o.textFieldFont = read.optionalString("textFieldFont");
    o.align = parseTextAlign(read.optionalString("align").value_or("center"));
    o.xOffset = read.optionalNumber("xOffset").value_or(0);
    o.yOffset = read.optionalNumber("yOffset").value_or(0);
    o.color = readColor(read, "color", Color{1, 1, 1, 1});
    o.backgroundColor = readColor(read, "backgroundColor", Color{1, 1, 1, 0});
    o.text = read.textOr("text").value_or("");
    if (read.has("maxLength")) {
        // Negative lengths become 0 before the cast, since -1 as `std::size_t` would be a huge
        // limit. A limit of 0 cuts typed text to nothing, while an absent `maxLength` sets no
        // limit.
        o.maxLength = static_cast<std::size_t>(std::max(0, read.wholeNumber("maxLength", 0, Whole::Clamp)));
    }
    o.inputType = read.optionalString("inputType").value_or("default");
    o.isPasswordField = read.flag("isPasswordField", false);
    o.trimWhitespace = read.flag("trimWhitespace", false);
    if (auto cb = functionField(read, "callback")) {
        o.callback = [cb = *cb](const std::string& text) { cb.call(text); };
    }
    if (auto cb = functionField(read, "onStartCallback")) {
        o.onStartCallback = [cb = *cb](QKTextField& field) {
            const Values answer = cb.call(asValue(field));
            // A callback that returns nothing counts as false, so the field still opens its input.
            return !answer.empty() && answer.front().truthy();
        };
    }
    if (auto cb = functionField(read, "onSubmitCallback")) {
        o.onSubmitCallback = [cb = *cb](QKTextField& field, const std::string& text) { cb.call(asValue(field), text); };
    }
    return o;
}

namespace QKTextFieldModule {
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        auto make = Function::fromValue([](const Values& a) {
            return Value(std::static_pointer_cast<Group>(QKTextField::new_(QKTextFieldOptions::fromValue(arg(a, 0)))));
        });
        return Value(Table::make({{"new", Value(make)}}));
    });
}
}  // namespace QKTextFieldModule

}  // namespace qk
