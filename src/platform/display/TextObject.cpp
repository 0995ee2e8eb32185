/*
 * Turns text options into a laid-out box and a tinted bitmap, both made on first need and kept.
 * Size queries go through `layout()`, and drawing goes through `rendered()`, which renders that
 * layout at the screen's scale of the moment. A setter that alters the text or its look drops both
 * caches through `changed()`; colours do not, as they are applied as a tint while drawing. The
 * embossed variant reuses the same bitmap for its shifted copies.
 */
#include "platform/display/TextObject.hpp"

#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Screen.hpp"

namespace qk {

namespace {

// NaN fails both tests too, so 0, -4, NaN and infinity all become the default size.
double saneSize(double size) { return std::isfinite(size) && size > 0 ? size : Fonts::kDefaultFontSize; }

// A nil value keeps `fallback`, while a table may be partial. With a fallback of {1, 1, 1, 0.2},
// {r = 0.5} gives {0.5, 1, 1, 1}: green and blue come from the fallback, but a missing alpha is 1.
Color colorFrom(const Value& v, Color fallback, const char* what) {
    if (v.isNil()) return fallback;
    if (!v.isTable())
        throw Error(std::string("setEmbossColor: `") + what + "` must be a colour table, got " + v.toString());
    const TablePtr& t = v.asTable();
    const auto component = [&](const Value& key, const Value& index, double dflt) {
        // The named field wins over the list position when a table has both.
        Value c = t->get(key);
        if (c.isNil()) c = t->get(index);
        if (c.isNil()) return dflt;
        if (!c.isNumber()) {
            throw Error(std::string("setEmbossColor: `") + what +
                        "` has a component that is not a number: " + c.toString());
        }
        return c.asNumber();
    };
    return Color{component("r", 1, fallback.r), component("g", 2, fallback.g), component("b", 3, fallback.b),
                 component("a", 4, 1)};
}

// A fill that is not one solid colour tints the text opaque white.
Color tintOf(const Paint& fill) { return fill.kind == Paint::Kind::Solid ? fill.color : Color{1, 1, 1, 1}; }

}  // namespace

TextOptions TextOptions::fromValue(const Value& options) {
    TextOptions out;
    const OptionReader read("newText", options);
    const Value text = read.get("text");
    if (text.isString() || text.isNumber()) {
        out.text = text.isString() ? text.asString() : text.toString();
    } else if (!text.isNil()) {
        throw Error("newText: `text` must be a string or a number, got " + text.toString());
    }
    out.x = read.number("x", 0);
    out.y = read.number("y", 0);
    out.width = read.number("width", 0);
    out.height = read.number("height", 0);
    out.font = Fonts::fontName(read.get("font"));
    out.fontSize = saneSize(read.number("fontSize", Fonts::kDefaultFontSize));
    const Value align = read.get("align");
    if (!align.isNil()) {
        if (!align.isString()) throw Error("newText: `align` must be a string, got " + align.toString());
        out.align = parseTextAlign(align.asString());
    }
    return out;
}

// Options can also be filled in without `fromValue`, so they are cleaned here: a negative or
// non-finite width or height becomes 0, which means none was asked for.
TextObject::TextObject(TextOptions options) : options_(std::move(options)) {
    options_.fontSize = saneSize(options_.fontSize);
    if (!std::isfinite(options_.width) || options_.width < 0) options_.width = 0;
    if (!std::isfinite(options_.height) || options_.height < 0) options_.height = 0;
    setPosition(options_.x, options_.y);
}

// Both caches must go together: `rendered` compares only the scale, so a bitmap left behind would
// keep showing the old text. They are dropped before the change is reported, so that bounds asked
// for from then on are the new ones.
void TextObject::changed() {
    layout_.reset();
    bitmap_.reset();
    geometryChanged();
}

void TextObject::setText(std::string text) {
    if (text == options_.text) return;
    options_.text = std::move(text);
    changed();
}

void TextObject::setFont(std::string font) {
    if (font == options_.font) return;
    options_.font = std::move(font);
    changed();
}

void TextObject::setFontSize(double size) {
    // Compares the cleaned size, so passing -1 to a text already at the default size changes
    // nothing.
    if (saneSize(size) == options_.fontSize) return;
    options_.fontSize = saneSize(size);
    changed();
}

void TextObject::setAlign(TextAlign align) {
    if (align == options_.align) return;
    options_.align = align;
    changed();
}

// A text not yet on a stage is measured for the current one; with no stage at all, one unit counts
// as one pixel.
double TextObject::pixelScale() const {
    Stage* st = stage();
    if (!st) st = Stage::current();
    return st ? st->screen().imageScale() : 1;
}

// The layout is kept until `changed`, so a new screen scale alone remakes the bitmap but leaves
// the measured box and line breaks as they were.
const TextLayout& TextObject::layout() const {
    if (!layout_) {
        TextRequest request;
        request.text = options_.text;
        request.font = options_.font;
        request.fontSize = options_.fontSize;
        request.width = options_.width;
        request.height = options_.height;
        request.align = options_.align;
        request.pixelScale = pixelScale();
        layout_ = Fonts::shared().layout(request);
    }
    return *layout_;
}

double TextObject::width() const { return layout().width; }
double TextObject::height() const { return layout().height; }

Bounds TextObject::localBounds() const {
    const double w = width(), h = height();
    return Bounds{-w / 2, -h / 2, w / 2, h / 2};
}

Bounds TextObject::paintBounds() const {
    Bounds b = localBounds();
    // An empty box stays empty; growing it would give a text that draws nothing an area.
    if (b.empty()) return b;
    // The bitmap reaches less than one of its pixels past the box's right and bottom edges.
    const double scale = pixelScale();
    // At scale 2, a box 10.2 units wide is 20.4 pixels, so its bitmap has 21 and spans 10.5 units.
    // That is 0.3 past the edge, within the 0.5 added here.
    const double pixel = scale > 0 ? 1 / scale : 1;
    b.xMax += pixel;
    b.yMax += pixel;
    return b;
}

BitmapPtr TextObject::rendered() const {
    const double scale = pixelScale();
    if (!bitmap_ || bitmapScale_ != scale) {
        bitmap_ = Fonts::shared().render(layout(), scale);
        bitmapScale_ = scale;
    }
    return bitmap_;
}

namespace {

// The bitmap's pixels onto the box, one bitmap pixel per screen pixel (the bitmap is the box rounded
// up to whole pixels, so it may reach a fraction of a pixel past the box's right and bottom edges).
void drawTextBitmap(Canvas& canvas, const BitmapPtr& bitmap, const Bounds& box, double scale, const Color& tint,
                    const DrawState& state) {
    const Bounds source{0, 0, static_cast<double>(bitmap->width()), static_cast<double>(bitmap->height())};
    // Sized from the bitmap, not from the box: fitting 21 pixels into a box of 20.4 would blur the
    // glyphs.
    const Bounds dest{box.xMin, box.yMin, box.xMin + bitmap->width() / scale, box.yMin + bitmap->height() / scale};
    canvas.drawBitmap(bitmap, source, dest, tint, state);
}

}  // namespace

void TextObject::drawSelf(Canvas& canvas, const DrawState& state) const {
    // Must come before `bitmapScale_` is read, since this call may update it.
    const BitmapPtr bitmap = rendered();
    if (!bitmap) return;
    drawTextBitmap(canvas, bitmap, localBounds(), bitmapScale_, tintOf(fill()), state);
}

Value TextObject::getProperty(std::string_view name) const {
    if (name == "text") return options_.text;
    if (name == "size") return options_.fontSize;
    return DisplayObject::getProperty(name);
}

// True means the name was handled here. For `text`, a number is stored as its string form and nil
// clears it.
bool TextObject::setProperty(std::string_view name, const Value& value) {
    if (name == "text") {
        if (value.isNumber()) return setText(value.toString()), true;
        if (value.isNil()) return setText(""), true;
        return setText(value.asString()), true;
    }
    if (name == "size") return setFontSize(value.asNumber()), true;
    return DisplayObject::setProperty(name, value);
}

void EmbossedText::setEmbossColor(const EmbossColors& colors) {
    if (colors.highlight == emboss_.highlight && colors.shadow == emboss_.shadow) return;
    emboss_ = colors;
    // The layout and bitmap hold no emboss colour, so both stay valid and only a redraw is asked
    // for.
    appearanceChanged();
}

void EmbossedText::setEmbossColor(const TablePtr& colors) {
    if (!colors) throw Error("setEmbossColor: expects {highlight = colour, shadow = colour}");
    // Works on a copy, so a bad `shadow` raises before a good `highlight` has been stored.
    EmbossColors next = emboss_;
    next.highlight = colorFrom(colors->get("highlight"), emboss_.highlight, "highlight");
    next.shadow = colorFrom(colors->get("shadow"), emboss_.shadow, "shadow");
    setEmbossColor(next);
}

Bounds EmbossedText::paintBounds() const {
    Bounds b = TextObject::paintBounds();
    if (b.empty()) return b;
    // The margin of 1 must match the offsets in `drawSelf`; with a smaller one, the edges of the
    // copies would lie outside the box reported as painted.
    return Bounds{b.xMin - 1, b.yMin - 1, b.xMax + 1, b.yMax + 1};
}

void EmbossedText::drawSelf(Canvas& canvas, const DrawState& state) const {
    const BitmapPtr bitmap = rendered();
    if (!bitmap) return;
    const Bounds box = localBounds();
    const Color main = tintOf(fill());
    const auto copy = [&](double dx, double dy, Color c) {
        DrawState shifted = state;
        shifted.transform = state.transform * Affine::translation(dx, dy);
        // Fades the copies with the text: at a fill alpha of 0.5, an opaque shadow is drawn at
        // 0.5.
        c.a *= main.a;
        drawTextBitmap(canvas, bitmap, box, renderedScale(), c, shifted);
    };
    // Copies first, so that the text itself lies on top of them.
    copy(1, 1, emboss_.highlight);
    copy(-1, -1, emboss_.shadow);
    drawTextBitmap(canvas, bitmap, box, renderedScale(), main, state);
}

}  // namespace qk
