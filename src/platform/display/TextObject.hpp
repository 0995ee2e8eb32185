#pragma once

// Texts: a line or a wrapped block of text in a font, size, alignment and colour.
//
// The box. Without a width a text is as wide as its widest line and breaks lines only at "\n"; with
// a width (above 0) its lines are wrapped to that width at spaces and the box is that wide. Without a
// height it is as tall as its lines; with one it is that tall and lines below are cut off. Lines are
// aligned within the box ("left", "center" or "right") and start at its top. The box is centred on the
// local origin like any shape's.
//
// Sharpness. The text is laid out at the pixel scale of the screen it is on (or of the current
// stage's), and drawn from a bitmap rendered at the screen's scale of the moment, so it keeps one
// texture pixel per screen pixel; the bitmap is made again only when the text, its look or that
// scale change. The fill colour is the text's colour (white by default).
//
// Embossed texts draw two copies under the text, a light one one unit right and down and a dark one
// one unit left and up.

#include <optional>
#include <string>

#include "platform/display/DisplayObject.hpp"
#include "platform/graphics/Fonts.hpp"

namespace qk {

struct TextOptions {
    std::string text;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::string font = Fonts::kSystemFont;
    double fontSize = Fonts::kDefaultFontSize;
    TextAlign align = TextAlign::Left;

    // From an options table {text, x, y, width, height, font, fontSize, align}: numbers given as text
    // become text, `font` is a name or a font handle, a missing or 0 size is the default size. Values
    // of the wrong type raise qk::Error naming the field; nil gives the defaults.
    static TextOptions fromValue(const Value& options);
};

class TextObject : public DisplayObject {
public:
    explicit TextObject(TextOptions options);

    std::string typeName() const override { return "TextObject"; }

    const std::string& text() const { return options_.text; }
    void setText(std::string text);
    const std::string& font() const { return options_.font; }
    void setFont(std::string font);
    double fontSize() const { return options_.fontSize; }
    // Non-positive or non-finite sizes are the default size.
    void setFontSize(double size);
    TextAlign align() const { return options_.align; }
    void setAlign(TextAlign align);
    // The wrapping width and the box height asked for (0: none).
    double wrapWidth() const { return options_.width; }
    double boxHeight() const { return options_.height; }
    void setTextColor(Color c) { setFillColor(c); }
    void setTextColor(double r, double g, double b, double a = 1) { setFillColor(Color{r, g, b, a}); }

    double width() const override;
    double height() const override;
    // A text's size follows from its content; setting it does nothing.
    void setWidth(double) override {}
    void setHeight(double) override {}
    Bounds localBounds() const override;
    // The box with the rendered bitmap, which is the box rounded up to whole pixels.
    Bounds paintBounds() const override;

    // The lines as laid out.
    const TextLayout& layout() const;
    int lineCount() const { return static_cast<int>(layout().lines.size()); }

    // Adds `text` and `size` (the font size) to the base properties; `text` takes strings and numbers.
    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

protected:
    void drawSelf(Canvas& canvas, const DrawState& state) const override;
    // The bitmap of the text at the current screen scale (null for an empty box).
    BitmapPtr rendered() const;
    // Pixels per content unit of the screen this text is drawn on.
    double pixelScale() const;
    // The scale `rendered` last drew at.
    double renderedScale() const { return bitmapScale_; }

private:
    void changed();

    TextOptions options_;
    mutable std::optional<TextLayout> layout_;
    mutable BitmapPtr bitmap_;
    mutable double bitmapScale_ = 0;
};

struct EmbossColors {
    Color highlight{1, 1, 1, 1};
    Color shadow{0.3, 0.3, 0.3, 1};
};

class EmbossedText : public TextObject {
public:
    explicit EmbossedText(TextOptions options) : TextObject(std::move(options)) {}

    std::string typeName() const override { return "EmbossedTextObject"; }

    const EmbossColors& embossColors() const { return emboss_; }
    void setEmbossColor(const EmbossColors& colors);
    // From {highlight = {r, g, b, a}, shadow = {r, g, b, a}}: each colour a table with r, g, b (a)
    // fields or a list of 3 or 4 components; a missing one stays as it was. Raises qk::Error for
    // anything else.
    void setEmbossColor(const TablePtr& colors);

    // With the copies shifted by a unit either way.
    Bounds paintBounds() const override;

protected:
    void drawSelf(Canvas& canvas, const DrawState& state) const override;

private:
    EmbossColors emboss_;
};

using TextObjectPtr = std::shared_ptr<TextObject>;
using EmbossedTextPtr = std::shared_ptr<EmbossedText>;

}  // namespace qk
