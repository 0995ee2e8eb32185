#pragma once

// An editable single-line text drawn by the library, with a native input that opens over it on a
// tap. The field is a display group with the game-object features: its drawn text takes taps from
// the start, the rest of its touch area (`width` by `size` at the field's origin) only once the
// field is started; stopping it (or `remove`) hides the drawn text, makes nothing hit-testable,
// releases the stage's touch focus and ends any input without the submit callback.
//
// Editing: while the input is open `cancelInputTextClosure` is on top of the back-key listeners,
// so the back key ends the edit. Typed text: a line break ends the edit and keeps the text from
// before it; otherwise, with `trimWhitespace`, whitespace runs become one space and leading
// whitespace goes (written back into the input); then the text is cut to `maxLength` bytes (the
// longest whole UTF-8 prefix, never half a character), drawn and handed to `callback`. A submit or
// the input losing its focus ends the edit too. Ending it calls `onSubmitCallback` (field, text)
// and, with `trimWhitespace`, then stores the text with its whitespace runs single and both ends
// trimmed (without redrawing).
//
// An `onStartCallback` answering true takes over opening the input: the field is marked editing
// and the callback calls `addEditableTextField` itself.
//
// The field holds its callbacks; the input, the touch listeners and the back-key entry hold the
// field weakly. `group` is only where the field is inserted at first: the field does not keep it.
//
// Children: the background image (`backgroundImageParams`, made by QKStyle's `newImage`) when given,
// then the inner group that holds the touch area and the drawn text, masked by `maskParams` {path,
// maskScaleX [1], maskScaleY [1], maskX [0], maskY [0]} when given. A mask file that cannot be read
// raises "QKTextField.new: cant find the mask <path>".

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/native/TextInputs.hpp"

namespace qk {

class QKTextField;

struct QKTextFieldOptions {
    struct Mask {
        std::string path;
        double maskScaleX = 1;
        double maskScaleY = 1;
        double maskX = 0;
        double maskY = 0;
    };

    double x = 0;
    double y = 0;
    GroupPtr group;
    Value backgroundImageParams;  // nil: no background image
    std::optional<Mask> maskParams;
    double width = 100;
    double size = 12;
    std::string font = Fonts::kSystemFont;
    std::optional<std::string> textFieldFont;  // the input's font; `font` when absent
    TextAlign align = TextAlign::Center;
    double xOffset = 0;
    double yOffset = 0;
    Color color{1, 1, 1, 1};
    Color backgroundColor{1, 1, 1, 0};
    std::string text;
    std::optional<std::size_t> maxLength;
    std::string inputType = "default";
    bool isPasswordField = false;
    bool trimWhitespace = false;
    std::function<void(const std::string&)> callback;
    std::function<bool(QKTextField&)> onStartCallback;
    std::function<void(QKTextField&, const std::string&)> onSubmitCallback;

    // From {x, y, group, backgroundImageParams, maskParams, width, size, font, textFieldFont, align, xOffset, yOffset,
    // color, backgroundColor, text, maxLength, inputType, isPasswordField, trimWhitespace, callback (text),
    // onStartCallback (field), onSubmitCallback (field, text)}; misused fields raise
    // "QKTextField.new: ...".
    static QKTextFieldOptions fromValue(const Value& options);
};

class QKTextField : public Group {
public:
    static std::shared_ptr<QKTextField> new_(QKTextFieldOptions options);

    std::string typeName() const override { return "QKTextField"; }

    const std::string& text() const { return options_.text; }
    bool isEditing() const { return editing_; }
    const GroupPtr& innerGroup() const { return inner_; }
    // The background image, or null.
    const DisplayObjectPtr& backgroundImage() const { return background_; }
    const std::shared_ptr<Rect>& touchArea() const { return touchArea_; }
    const GroupPtr& textArea() const { return textArea_; }
    const TextInputPtr& nativeTextField() const { return input_; }

    void setText(std::string text);
    void updateText();
    void handlerFunction(const TablePtr& event);
    void addEditableTextField();
    void removeEditableTextField();
    void cancelInputTextClosure();
    void remove();
    // A touch's first phase on the drawn text or the touch area.
    void tap();

    // For the dynamic callers: `text`, `isEditing`, `touchArea`, `textArea`, `nativeTextField`,
    // `innerGroup` and `backgroundImage` as fields, and the operations `setText` (text), `updateText`,
    // `handlerFunction` (event), `addEditableTextField`, `removeEditableTextField`,
    // `cancelInputTextClosure` and `remove`, called as field:operation(...).
    Value getProperty(std::string_view name) const override;

private:
    void onStart();
    void onStop();
    Function touchListener();

    QKTextFieldOptions options_;
    bool editing_ = false;
    bool started_ = false;
    DisplayObjectPtr background_;
    GroupPtr inner_;
    std::shared_ptr<Rect> touchArea_;
    GroupPtr textArea_;
    TextInputPtr input_;
    // The back-key stack holds its entries weakly: the field owns the entry's function.
    Function backKey_;
    Subscription backKeyEntry_;
};

namespace QKTextFieldModule {
inline constexpr const char* kModuleName = "QKTextField";
// Registers {new = function(options)} under libPath .. "QKTextField" unless the name has a
// definition; `new` answers the field (a display group, not started).
void defineModule(const std::string& libPath);
}  // namespace QKTextFieldModule

// Whitespace runs made one space; leading whitespace dropped, and trailing too when `bothEnds`.
std::string collapseWhitespace(const std::string& text, bool bothEnds);

}  // namespace qk
