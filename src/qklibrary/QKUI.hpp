#pragma once

// The older generation of display constructors: an image button with an optional label, a label in
// bounds, a paragraph of lines, an image for the screen's resolution, and centred bitmap-font texts.
//
// Button. Children in order: the default image, the over image (hidden), then the label's texts (the
// emboss highlight, the emboss shadow and the text, or one bitmap text). A touch that begins on an
// active button presses it and calls `onEvent` {id, isActive, target, phase "press", x, y} (x, y from
// the top-left of its content bounds), else `onPress`(event); the button then follows that touch.
// "moved" shows the over image while the touch is inside (edges included); "ended" inside calls
// `onEvent` with phase "release", else `onRelease`(event); "ended" and "cancelled" release it. A
// button without `defaultSrc` raises "QKUI: newButton - `defaultSrc` is required"; one without
// `overSrc` takes touches and calls back, showing its default image throughout. Colours are given to the fills as they
// come (defaults on a 0 to 255 scale). On a screen of content scale below 1 labels are drawn at double size and shown
// at half scale. Labels keep their scale when the over image has another scale than the default one.
//
// Label. Without `bounds` an empty group; with `bounds` {left, top, width, height} and no `text` it
// raises "QKUI: newLabel - `text` is required". The text is placed at left + its width ("left"),
// left + width - its width ("right"), else centred at left + width / 2, at y = top.
//
// Paragraph. Words between single spaces; a word "\n" ends the line; a word that would make a line
// longer than `width` characters (its length before the word) starts the next line. Line i (from 1)
// is at y = size * lineHeight * i.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/ImageObject.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/ExternalLibraries/bmf.hpp"

namespace qk::QKUI {

class Button : public Group {
public:
    std::string typeName() const override { return "QKUIButton"; }

    void setText(const std::string& text);
    void setPressed(bool pressed);
    void setSelected(bool selected);
    // The bitmap label once one exists.
    const bmf::BitmapStringPtr& getBitmapText() const { return bitmapText_; }

    bool isActive = true;
    bool isPressed = false;
    bool isSelected = false;
    bool isFocus = false;
    Value id;
    TextObjectPtr text, shadow, highlight;

    // Replaces the release callback (kept only when it is a function).
    void setOnRelease(const Value& f) { onRelease_ = f.isFunction() ? f : Value(); }
    // The touch listener's work; answers the callback's result, else false.
    Value touch(const TablePtr& event);

private:
    friend std::shared_ptr<Button> newButton(const TablePtr& options);
    TablePtr options_;
    DisplayObjectPtr default_, over_;
    Value onPress_, onRelease_, onEvent_;
    bmf::BitmapStringPtr bitmapText_;
    double sizeFactor_ = 1, labelScale_ = 1;
};
using ButtonPtr = std::shared_ptr<Button>;

ButtonPtr newButton(const TablePtr& options);

class Label : public Group {
public:
    std::string typeName() const override { return "QKUILabel"; }
    void setText(const std::string& text);
    void setFillColor(Color c) override;
    bool takesFillColor() const override { return true; }
    const TextObjectPtr& label() const { return label_; }
    const TextObjectPtr& shadowText() const { return shadow_; }

private:
    friend std::shared_ptr<Label> newLabel(const TablePtr& options);
    void place();
    TextObjectPtr label_, shadow_;
    double left_ = 0, width_ = 0;
    std::string align_ = "center";
};
using LabelPtr = std::shared_ptr<Label>;

LabelPtr newLabel(const TablePtr& options);
// `options` a number (the size) or a table {size, lineHeight, font, align, color or textColor}. The
// group's field `text` is the lines joined.
GroupPtr newParagraph(const std::string& text, double width, const Value& options);
ImageObjectPtr newImageAllRect(display::ParentRef parent, const std::string& file, double width, double height);
// A centred bitmap string of the font (loaded by name) with the spacing of its `configGlyphix`
// entry; a platform text when the font does not load.
DisplayObjectPtr createGlyphix(const TablePtr& options);

inline constexpr const char* kModuleName = "QKUI";
Value makeModule();
// Defines "<libPath>QKUI".
void defineModule(const std::string& libPath);

}  // namespace qk::QKUI
