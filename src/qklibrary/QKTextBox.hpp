#pragma once

// An editable, word-wrapped text: the text drawn as wrapped lines over a coloured background, and a
// tap that opens a native input over it (a multi-line box, or a secure single-line field for a
// password box). While the player types the drawn text follows; a submit, a line break or a second
// tap ends the edit.
//
// Drawing: paragraphs (runs without a line break) are laid out word by word (a run of non-space
// characters with the spaces after it); a word that does not fit starts a new line, a word wider than
// the box stands alone on its line. Empty paragraphs are skipped, so blank lines vanish. A password
// box shows one "*" per character (UTF-8 sequence). Behind the lines: a rectangle `width` by twice
// `size` in `backgroundColor`. The drawn group is centred at (`x`, `y`).
//
// Editing: a line break typed into the input ends the edit and keeps the text from before it;
// otherwise the input's text is cut to `maxLength` bytes (the longest whole UTF-8 prefix, never half
// a character), written back into the input, drawn and handed to `callback`. Ending the edit removes
// the input, calls `onSubmitCallback` (box, text) and shows the drawn text again; the next tap opens
// a new input. The box holds its callbacks; the input and the touch listeners hold the box weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/native/TextInputs.hpp"

namespace qk {

// The longest prefix of `text` of whole UTF-8 sequences that takes at most `maxBytes` bytes.
std::string cutUtf8ToBytes(const std::string& text, std::size_t maxBytes);

class QKTextBox;

struct QKTextBoxOptions {
    double x = 0;
    double y = 0;
    GroupPtr group;
    std::string font = Fonts::kSystemFont;
    double size = 12;
    double width = 100;
    TextAlign align = TextAlign::Center;
    Color color{1, 1, 1, 1};
    Color backgroundColor{0, 0, 0, 0};
    std::optional<std::size_t> maxLength;
    bool isPasswordField = false;
    std::string text;
    std::function<void(const std::string&)> callback;
    std::function<void(QKTextBox&, const std::string&)> onSubmitCallback;
    std::function<void()> onStartEditing;

    // From {x, y, group, font, size, width, align, color, backgroundColor, maxLength, isPasswordField,
    // text, callback, onSubmitCallback, onStartEditing}; misused fields raise "QKTextBox.new: ...".
    static QKTextBoxOptions fromValue(const Value& options);
};

class QKTextBox : public std::enable_shared_from_this<QKTextBox> {
public:
    static std::shared_ptr<QKTextBox> new_(QKTextBoxOptions options);

    const std::string& text() const { return options_.text; }
    bool isEditing() const { return editing_; }
    const std::shared_ptr<Rect>& touchArea() const { return touchArea_; }
    const GroupPtr& textArea() const { return textArea_; }
    const TextInputPtr& nativeTextField() const { return input_; }
    const QKTextBoxOptions& options() const { return options_; }

    // Stores the text that the next `updateText` draws.
    void setText(std::string text) { options_.text = std::move(text); }
    void updateText();
    void handlerFunction(const TablePtr& event);
    void addEditableTextField();
    void removeEditableTextField();
    void remove();
    // The touch area's handling of a touch's first phase.
    void tap();

private:
    QKTextBoxOptions options_;
    bool editing_ = false;
    std::shared_ptr<Rect> touchArea_;
    GroupPtr textArea_;
    TextInputPtr input_;
};

namespace QKTextBoxModule {
inline constexpr const char* kModuleName = "QKTextBox";
// The box as the dynamic callers hold it: a record that owns the box, whose `text`, `isEditing`,
// `textArea`, `touchArea` and `nativeTextField` are read from the box as it is at the time, and whose
// `updateText`, `handlerFunction` (record, event), `addEditableTextField`, `removeEditableTextField`
// and `remove` are the box's operations, called as record:operation(...). Writing `text` stores the
// text the next `updateText` draws; the other read fields cannot be written ("QKTextBox: `<field>`
// cannot be set"); any other field is the record's own. `onSubmitCallback` gets (record, text).
TablePtr newRecord(const Value& options);
// Registers {new = function(options)} (answering `newRecord`) under libPath .. "QKTextBox" unless
// the name has a definition.
void defineModule(const std::string& libPath);
}  // namespace QKTextBoxModule

}  // namespace qk
