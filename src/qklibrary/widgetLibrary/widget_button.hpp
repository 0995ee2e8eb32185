#pragma once

// The button of the library's widget module: a push button with a default and an over (pressed) look,
// a label and optional extra content, built in one of five modes: nine-slice, two-frame sheet, image
// files, shape, or text only. Callers reach it as `newButton` (options) of the widget module, the
// toolkit entry that hands the options over with its theme's button entry.
//
// The options are read once, when the button is built; the callbacks `onPress`, `onDrag`,
// `onRelease` and `onEvent` stay those it was built with whatever is later written to the widget's
// fields. `dropCallbacks` is the one way to silence them (a state button's `removeTouchListeners`):
// the widget then changes its look as before and still swallows every touch.
//
// Geometry: the widget's children are laid out with its top-left corner at its local origin; the
// widget group is anchored at the centre of its children and placed by the toolkit's position rule.
//
// Failures: the mode errors of incomplete options, raised when the button is built:
//   "ERROR: widget.newButton: width expected, got nil", "... height expected, got nil",
//   "... 9 piece frame or default/over frame definition expected, got nil",
//   "... sheet definition expected, got nil", "... defaultFrame definition expected, got nil",
//   "... defaultFile definition expected, got nil", and for the cases that could not be drawn,
//   "... overFile definition expected, got nil" (the shape mode needs the over image) and
//   "... extraContent definition expected, got nil" (extra content without its `default` part, or a
//   part without a group or numeric offsets). An image file that cannot be loaded raises
//   "ERROR: widget.newButton: cannot load image file <name>". Options that name no look at all give an
//   empty, positioned widget.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/ImageSheet.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/graphics/Geometry.hpp"
#include "platform/system/Files.hpp"
#include "platform/widget/Widget.hpp"

namespace qk {

class WidgetButton;
using WidgetButtonPtr = std::shared_ptr<WidgetButton>;
struct WidgetButtonOptions;

class WidgetButton : public widget::WidgetGroup {
public:
    enum class Mode { None, NineSlice, TwoFrame, ImageFiles, Shape, TextOnly };
    enum class Look { Default, Over };

    // The nine pieces in their drawing order.
    enum Piece { TL, ML, BL, TR, MR, BR, TM, M, BM };

    // `new` (options, theme button entry): the options read by `WidgetButtonOptions::fromValue`.
    // Raises the errors above.
    static WidgetButtonPtr create(const TablePtr& options, const TablePtr& theme);
    // The typed face: a button of options already read, its nine-slice sheet taken from the theme
    // entry when the options give none.
    static WidgetButtonPtr create(const WidgetButtonOptions& options, const TablePtr& theme);

    explicit WidgetButton(widget::WidgetGroupParams params);
    ~WidgetButton() override;

    Mode mode() const { return mode_; }
    // The object whose look changes: the widget itself in the nine-slice mode, null for a widget
    // without a look.
    DisplayObjectPtr view() const;
    const TextObjectPtr& label() const { return label_; }
    const DisplayObjectPtr& overImage() const { return overImage_; }
    const GroupPtr& extraView() const { return extraView_; }
    DisplayObjectPtr piece(Piece p) const { return pieces_[p]; }
    const ImageSheetPtr& imageSheet() const { return imageSheet_; }

    bool isEnabled() const { return enabled_; }
    Look look() const { return look_; }
    // "default" or "over".
    std::string pressedState() const { return look_ == Look::Over ? "over" : "default"; }
    bool hasFocus() const { return focus_; }

    void setLabel(const std::string& text);
    std::string getLabel() const;
    using DisplayObject::setFillColor;
    void setFillColor(Color c) override;
    bool takesFillColor() const override { return true; }
    // Shape mode only; elsewhere nothing.
    void setButtonStrokeColor(Color c);
    void setEnabled(bool enabled);
    void loseFocus();
    // Silences every callback for good; looks and swallowing go on.
    void dropCallbacks();

    // The widget's touch handling: answers true for every touch.
    bool touch(const TablePtr& event);

    // Adds `_view`, `_pressedState`, `_isEnabled` and `_imageSheet` to the widget group's properties.
    Value getProperty(std::string_view name) const override;

protected:
    void finalizeWidget() override;

private:
    friend struct WidgetButtonBuilder;

    struct ColorPair {
        Color normal{0, 0, 0, 1};
        Color over{1, 1, 1, 1};
    };
    struct ScalePair {
        Point normal{1, 1};
        Point over{1, 1};
    };
    enum class Align { Center, Left, Right };

    void setLook(Look look);
    void alignLabel();
    void tweenLabelAlpha(double alpha);
    void releaseFocus();

    // The view the widget holds; the nine-slice view is the widget itself, never held (that would
    // keep the widget alive by itself).
    const DisplayObject& viewObject() const {
        if (mode_ == Mode::NineSlice) return *this;
        return *view_;
    }

    Mode mode_ = Mode::None;
    DisplayObjectPtr view_;
    TextObjectPtr label_;
    DisplayObjectPtr overImage_;
    GroupPtr extraView_;
    DisplayObjectPtr extraDefault_;
    DisplayObjectPtr extraOver_;
    std::array<SpritePtr, 9> pieces_{};
    std::array<Point, 9> pieceSizes_{};
    ImageSheetPtr imageSheet_;

    ColorPair labelColor_;
    ScalePair labelScale_;
    Align align_ = Align::Center;
    double labelXOffset_ = 0, labelYOffset_ = 0;
    double nineWidth_ = 0;

    std::optional<Color> fillDefault_, fillOver_;
    std::optional<Color> strokeDefault_, strokeOver_;
    double strokeWidth_ = 0;
    bool hasStroke_ = false;
    bool alphaFade_ = false;
    bool sevenStyle_ = false;

    Function onPress_, onDrag_, onRelease_, onEvent_;

    bool enabled_ = true;
    Look look_ = Look::Default;
    bool focus_ = false;
    Value focusId_;
    Function listener_;
};

// The button's options, read once. Where a look of the options' own is missing, the theme's button
// entry stands in: its frames (only when the options name no look at all), its size, its label
// colour (seven-style themes), font and font size.
struct WidgetButtonOptions {
    // Placed at x, y when both are given, else at left, top.
    std::optional<double> x, y;
    double left = 0, top = 0;
    std::string id = "widget_button";
    std::optional<BaseDirectory> baseDir;

    // The mode the looks given make; nothing else is read for a button without one.
    WidgetButton::Mode mode = WidgetButton::Mode::None;
    // Two-frame: the sheet and its frames; nine-slice: the sheet (the theme's when null) and the
    // default and over frame of each piece, in the order of WidgetButton::Piece.
    ImageSheetPtr sheet;
    int defaultFrame = 0, overFrame = 0;
    std::array<std::pair<int, int>, 9> pieceFrames{};
    // Image files, and the over image of the shape mode.
    std::string defaultFile, overFile;
    // The size of the nine-slice and shape modes (the options', else the theme's) and of the image
    // files (the options' alone).
    std::optional<double> width, height;
    std::optional<double> fileWidth, fileHeight;

    // The shape mode, lower case: "rect", "roundedrect", "circle", "polygon", or another name that
    // draws a 150 by 50 rectangle.
    std::string shape;
    double cornerRadius = 4;
    double radius = 50;
    std::vector<Point> vertices;
    std::optional<Color> fillDefault, fillOver, strokeDefault, strokeOver;
    double strokeWidth = 0;
    bool hasStroke = false;

    std::string label;
    std::optional<double> labelWidth, labelHeight;
    Value font;
    double fontSize = 14;
    bool emboss = false;
    // "left", "right" or "center".
    std::string labelAlign = "center";
    double labelXOffset = 0, labelYOffset = 0;
    Color labelColor{0, 0, 0, 1}, labelOverColor{1, 1, 1, 1};
    Point labelScale{1, 1}, labelOverScale{1, 1};
    bool sevenStyle = false;
    bool alphaFade = false;

    // Extra content, checked: `default` and `over` ({group, xOffset, yOffset}); its `zIndex` is its
    // place among the button's children (nothing: on top).
    TablePtr extraContent;
    std::optional<int> extraZIndex;

    bool isEnabled = true;
    Function onPress, onDrag, onRelease, onEvent;

    // Raises the errors above, except that of an image file that cannot be loaded (the typed
    // `create` raises that), and "ERROR: widget.newButton: width expected a number, got string" for
    // a size, position, offset or radius of another type than a number.
    static WidgetButtonOptions fromValue(const Value& options, const TablePtr& theme);
};

namespace widget_button {

inline constexpr const char* kModuleName = "widgetLibrary.widget_button";
inline constexpr const char* kToolkitModuleName = "widgetLibrary.widget";

// Registers the button with the platform's toolkit entry.
void install();
// `new` (options, theme entry) as the module table has it.
Value makeModule();
// Registers libPath .. "widgetLibrary.widget_button" and the toolkit entry libPath ..
// "widgetLibrary.widget" (the module the name "widget" is aliased to); loading the entry installs
// the button.
void defineModule(const std::string& libPath);

}  // namespace widget_button
}  // namespace qk
