/*
 * Builds display objects from option tables: two-state buttons, aligned labels, wrapped
 * paragraphs, screen-filling images and bitmap-font texts, and offers them to scripts as a module.
 * Platform texts start without a parent, and each builder places them itself. A button asked for a
 * bitmap font takes its text from `createGlyphix`, which in turn falls back to a platform text
 * when the font does not load. Touches reach a button through the listener `newButton` adds;
 * `Button::touch` then drives the pressed look, the stage focus and the callbacks.
 */
#include "qklibrary/QKUI.hpp"

#include <cmath>

#include "platform/Error.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKBitmapText.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKUI {

namespace {

double contentScale(bool y) {
    Stage* stage = Stage::current();
    // With no stage the scale is 1, which keeps the high-resolution branches, taken below 1,
    // switched off.
    if (!stage) return 1;
    return y ? stage->screen().contentScaleY() : stage->screen().contentScaleX();
}

double numberOr(const TablePtr& t, const char* key, double fallback) {
    const Value v = t->get(key);
    return v.isNumber() ? v.asNumber() : fallback;
}

// Four components of a list, missing ones from `fallback`.
Color colorOf(const Value& v, Color fallback) {
    if (!v.isTable()) return fallback;
    const TablePtr t = v.asTable();
    // Each component falls back by itself: {255, 0} over a fallback of four 255s gives 255, 0,
    // 255, 255.
    auto at = [&](int i, double d) {
        const Value x = t->get(Value(i));
        return x.isNumber() ? x.asNumber() : d;
    };
    return Color{at(1, fallback.r), at(2, fallback.g), at(3, fallback.b), at(4, fallback.a)};
}

std::string fontOf(const TablePtr& t) {
    const Value f = t->get("font");
    return f.isString() ? f.asString() : std::string(Fonts::kSystemFontBold);
}

// A display object is used as it is, still in whatever parent it has, so callers detach it first.
// A file name gets a fixed size only when both size options are numbers; any other source gives
// null.
DisplayObjectPtr imageOf(const Value& source, const TablePtr& options, const char* w, const char* h) {
    if (auto object = source.as<DisplayObject>()) return object;
    if (!source.isString()) return nullptr;
    const Value width = options->get(w), height = options->get(h);
    if (width.isNumber() && height.isNumber())
        return display::newImageRect(nullptr, source.asString(), width.asNumber(), height.asNumber());
    return display::newImage(nullptr, source.asString());
}

TextObjectPtr platformText(const std::string& text, const std::string& font, double size) {
    TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = size;
    auto made = display::newText(nullptr, o);
    // Taken out of the parent it was created in, so that the caller alone decides where it goes
    // and in what order.
    if (auto parent = made->parent()) parent->remove(made);
    return made;
}

}  // namespace

// --- Button ---

void Button::setText(const std::string& label) {
    const TablePtr& o = options_;
    const double offsetX = numberOr(o, "offsetX", 0), offsetY = numberOr(o, "offsetY", 0);
    if (o->get("isBitmapFont").truthy()) {
        // Later calls change only the string; scale, offset and rotation stay as the first call
        // set them.
        if (bitmapText_) {
            bitmapText_->setText(label);
            return;
        }
        const Value font = o->get("font");
        auto made = createGlyphix(Table::make({{"fontName", font}, {"x", 0}, {"y", 0}, {"text", label}}));
        if (auto parent = made->parent()) parent->remove(made);
        bitmapText_ = std::dynamic_pointer_cast<bmf::BitmapString>(made);
        // Null when the font did not load and `createGlyphix` answered a platform text instead;
        // that one is kept in `text` below.
        if (bitmapText_) {
            // `fontScale` replaces the scale `createGlyphix` chose, and `labelScale_` is then
            // multiplied in: a `fontScale` of 0.8 with a `labelScale_` of 0.5 ends at 0.4.
            const Value fontScale = o->get("fontScale");
            if (fontScale.isNumber()) {
                bitmapText_->setXScale(fontScale.asNumber());
                bitmapText_->setYScale(fontScale.asNumber());
            }
        }
        made->setRotation(0);
        insert(made);
        made->setPosition(offsetX, offsetY);
        made->setXScale(made->xScale() * labelScale_);
        made->setYScale(made->yScale() * labelScale_);
        if (!bitmapText_) text = std::dynamic_pointer_cast<TextObject>(made);
        return;
    }
    // All platform layers are rebuilt on each call, so the old ones must leave the group first or
    // they would show behind the new label.
    for (auto* old : {&text, &shadow, &highlight}) {
        if (*old) (*old)->removeSelf();
        old->reset();
    }
    // On high-resolution screens the factor is 2 and `labelScale_` is 0.5: size 20 is rendered at
    // 40 and shown at 20, which keeps the glyphs sharp.
    const double size = numberOr(o, "size", 20) * sizeFactor_;
    const std::string font = fontOf(o);
    const Color colour = colorOf(o->get("textColor"), Color{255, 255, 255, 255});
    auto add = [&](const TextObjectPtr& t, double x, double y) {
        insert(t);
        t->setPosition(x, y);
        t->setXScale(labelScale_);
        t->setYScale(labelScale_);
    };
    if (o->get("emboss").truthy()) {
        // Average of the three components, compared on a 0 to 255 range. White averages 255 and
        // gets a faint highlight (20/255) with a strong shadow (128/255); black averages 0 and
        // gets 140/255 and 20/255.
        const double brightness = (colour.r + colour.g + colour.b) / 3;
        highlight = platformText(label, font, size);
        highlight->setFillColor(Color{1, 1, 1, brightness > 127 ? 20.0 / 255 : 140.0 / 255});
        add(highlight, 1.5 + offsetX, 1.5 + offsetY);
        shadow = platformText(label, font, size);
        shadow->setFillColor(Color{0, 0, 0, brightness > 127 ? 128.0 / 255 : 20.0 / 255});
        add(shadow, -1 + offsetX, -1 + offsetY);
    }
    text = platformText(label, font, size);
    text->setFillColor(colour);
    add(text, offsetX, offsetY);
}

void Button::setPressed(bool pressed) {
    isPressed = pressed;
    if (!over_) return;
    // A selected button rests on the over image, so pressing it shows the default one; an
    // unselected button does the opposite. Without an over image only the flag changes.
    const bool showOver = isSelected ? !pressed : pressed;
    over_->setVisible(showOver);
    default_->setVisible(!showOver);
}

void Button::setSelected(bool selected) {
    isSelected = selected;
    if (!over_) return;
    over_->setVisible(selected);
    default_->setVisible(!selected);
}

// Answers false unless a callback returns something other than nil. `onEvent`, when set, replaces
// both `onPress` and `onRelease` and receives a table of its own instead of the raw event.
Value Button::touch(const TablePtr& event) {
    if (!isActive) return Value(false);
    const std::string phase = event->get("phase").stringOr("");
    const Point at{event->get("x").numberOr(0), event->get("y").numberOr(0)};
    const Bounds b = contentBounds();
    const bool inside = at.x >= b.xMin && at.x <= b.xMax && at.y >= b.yMin && at.y <= b.yMax;
    // Keeps the button alive until the method ends, even if a callback drops the last other
    // reference to it. This requires the button to be owned by a shared pointer.
    auto keep = std::static_pointer_cast<Button>(shared_from_this());
    Value result(false);
    auto call = [&](const Value& f, const Value& argument) {
        if (!f.isFunction()) return;
        const Values answer = f.asFunction()({argument});
        if (!answer.empty() && !answer[0].isNil()) result = answer[0];
    };
    // Coordinates count from the top left corner of the bounds read on entry: a touch at x 130 on
    // a button starting at 100 reports 30.
    auto relative = [&](const char* what) {
        return Value(Table::make({{"id", id},
                                  {"isActive", isActive},
                                  {"target", Value(keep)},
                                  {"phase", what},
                                  {"x", at.x - b.xMin},
                                  {"y", at.y - b.yMin}}));
    };
    if (phase == "began") {
        setPressed(true);
        if (onEvent_.isFunction()) call(onEvent_, relative("press"));
        else call(onPress_, Value(event));
        // Focus is bound to this touch's id, so its later phases come here even after the finger
        // leaves the button. The stage is looked up after the callback, which may have removed the
        // button.
        if (Stage* stage = this->stage()) stage->setFocus(keep, event->get("id"));
        isFocus = true;
        return result;
    }
    // Phases of a touch that did not begin on this button are ignored.
    if (!isFocus) return result;
    if (phase == "moved") {
        // Sliding off restores the resting look and sliding back on shows the pressed one again;
        // no callback runs for either.
        setPressed(inside);
    } else if (phase == "ended" || phase == "cancelled") {
        setPressed(false);
        // Only lifting the finger inside the bounds counts as a release. A cancelled touch, or one
        // that ends outside, just resets the look and gives up the focus.
        if (phase == "ended" && inside) {
            if (onEvent_.isFunction()) call(onEvent_, relative("release"));
            else call(onRelease_, Value(event));
        }
        if (Stage* stage = this->stage()) stage->setFocus(nullptr, event->get("id"));
        isFocus = false;
    }
    return result;
}

ButtonPtr newButton(const TablePtr& given) {
    const TablePtr o = given ? given : Table::make();
    auto button = std::make_shared<Button>();
    button->setAnchorChildren(true);
    button->options_ = o;
    button->default_ = imageOf(o->get("defaultSrc"), o, "defaultX", "defaultY");
    // Also raised when `defaultSrc` is neither a string nor a display object.
    if (!button->default_) throw Error("QKUI: newButton - `defaultSrc` is required");
    if (auto p = button->default_->parent()) p->remove(button->default_);
    button->insert(button->default_);
    button->over_ = imageOf(o->get("overSrc"), o, "overX", "overY");
    if (button->over_) {
        if (auto p = button->over_->parent()) p->remove(button->over_);
        button->insert(button->over_);
        // The over image shares the group with the default one, and only one of the two is shown
        // at a time.
        button->over_->setVisible(false);
        const Value alpha = o->get("overAlpha"), scale = o->get("overScale");
        if (alpha.isNumber()) button->over_->setAlpha(alpha.asNumber());
        if (scale.isNumber()) {
            button->over_->setXScale(scale.asNumber());
            button->over_->setYScale(scale.asNumber());
        }
    }
    // Values that are not functions are skipped, which leaves the slot nil and the event without a
    // callback.
    for (auto [key, slot] : {std::pair{"onPress", &button->onPress_}, std::pair{"onRelease", &button->onRelease_},
                             std::pair{"onEvent", &button->onEvent_}}) {
        const Value f = o->get(key);
        if (f.isFunction()) *slot = f;
    }
    button->id = o->get("id");
    // Both axes must be below 1. The two factors have to be set before `setText` runs, since it
    // reads them while building the label.
    if (contentScale(false) < 1 && contentScale(true) < 1) {
        button->sizeFactor_ = 2;
        button->labelScale_ = 0.5;
    }
    const Value text = o->get("text");
    if (!text.isNil()) button->setText(text.toString());
    if (Group* into = display::ParentRef().resolve()) into->insert(button);
    button->setPosition(numberOr(o, "x", 0), numberOr(o, "y", 0));
    // A strong reference here would form a cycle, button to listener to button, and the button
    // would never be freed.
    std::weak_ptr<Button> weak = button;
    // The listener holds the button weakly: a button gone answers false.
    button->addEventListener("touch", Function([weak](const Values& a) -> Values {
                                 auto b = weak.lock();
                                 if (!b || !arg(a, 0).isTable()) return {Value(false)};
                                 return {b->touch(arg(a, 0).asTable())};
                             }));
    return button;
}

// --- Label ---

void Label::place() {
    const double w = label_->contentWidth();
    // Centre of the box, kept for every `align` other than "left" and "right": left 10 and width
    // 100 give 60.
    double x = left_ + width_ / 2;
    if (align_ == "left") x = left_ + w;
    else if (align_ == "right") x = left_ + width_ - w;
    label_->setX(x);
}

void Label::setText(const std::string& text) {
    label_->setText(text);
    if (shadow_) shadow_->setText(text);
    // The new string may have another width, and the position depends on it.
    place();
}

void Label::setFillColor(Color c) {
    // A label made without bounds has no text object to colour.
    if (label_) label_->setFillColor(c);
}

LabelPtr newLabel(const TablePtr& given) {
    const TablePtr o = given ? given : Table::make();
    auto label = std::make_shared<Label>();
    if (Group* into = display::ParentRef().resolve()) into->insert(label);
    const Value bounds = o->get("bounds");
    // Without a `bounds` table the label is an empty group, and a missing `text` raises nothing.
    if (!bounds.isTable()) return label;
    const Value text = o->get("text");
    if (text.isNil()) throw Error("QKUI: newLabel - `text` is required");
    const TablePtr b = bounds.asTable();
    // The list position wins over the name, so {10, 20, 100} and {left = 10, top = 20, width =
    // 100} are equal; a field given neither way is 0.
    auto field = [&](int i, const char* key) {
        Value v = b->get(Value(i));
        if (!v.isNumber()) v = b->get(key);
        return v.isNumber() ? v.asNumber() : 0.0;
    };
    label->left_ = field(1, "left");
    const double top = field(2, "top");
    label->width_ = field(3, "width");
    const Value align = o->get("align");
    if (align.isString()) label->align_ = align.asString();
    const double size = numberOr(o, "size", 20);
    const std::string font = fontOf(o);
    const Color colour = colorOf(o->get("textColor"), Color{255, 255, 255, 255});
    if (o->get("shadow").truthy()) {
        const double brightness = (colour.r + colour.g + colour.b) / 3;
        label->shadow_ = platformText(text.toString(), font, size);
        label->shadow_->setFillColor(Color{0, 0, 0, brightness > 127 ? 128.0 / 255 : 20.0 / 255});
        // The shadow goes in before the text so that it lies beneath it.
        label->insert(label->shadow_);
        label->shadow_->setY(top + numberOr(o, "shadowOffSetY", 1));
    }
    label->label_ = platformText(text.toString(), font, size);
    label->label_->setFillColor(colour);
    label->insert(label->label_);
    label->label_->setY(top);
    // `place` works from the text's rendered width, so the text must exist by now; the shadow then
    // copies the x it settled on.
    label->place();
    if (label->shadow_) label->shadow_->setX(label->label_->x());
    return label;
}

// --- Paragraph ---

GroupPtr newParagraph(const std::string& text, double width, const Value& given) {
    TablePtr o = given.isTable() ? given.asTable() : Table::make();
    if (given.isNumber()) o = Table::make({{"size", given.asNumber()}});
    const double size = numberOr(o, "size", Fonts::kDefaultFontSize);
    const double lineHeight = numberOr(o, "lineHeight", 1);
    const std::string font = o->get("font").isString() ? o->get("font").asString() : std::string(Fonts::kSystemFont);
    const std::string align = o->get("align").isString() ? o->get("align").asString() : "left";
    Value colourValue = o->get("color");
    // `color` wins over `textColor` when both are given.
    if (colourValue.isNil()) colourValue = o->get("textColor");
    const Color colour = colorOf(colourValue, Color{255, 255, 255, 1});

    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    // Splits at single spaces, and each word takes a trailing space along. With width 5, "aa bb
    // cc" first collects "aa " (3 bytes), then "bb" since 3 + 2 is not above 5, but "cc" would
    // make 6 + 2 = 8, so the lines are "aa bb " and "cc ".
    while (start <= text.size()) {
        const std::size_t end = text.find(' ', start);
        const std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A line break counts only as a word of its own, with a space on each side; inside a word
        // it does not end the line here.
        if (word == "\n") {
            lines.push_back(line);
            line.clear();
        } else if (static_cast<double>(line.size() + word.size()) > width) {
            lines.push_back(line);
            line = word + " ";
        } else {
            line += word + " ";
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // The last line is still open when the loop ends, so even an empty text gives one line.
    lines.push_back(line);

    auto group = display::newGroup();
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto t = platformText(lines[i], font, size);
        group->insert(t);
        // All lines sit at x 0, so the anchor does the aligning: their left edges, centres or
        // right edges meet there.
        t->setAnchorX(align == "right" ? 1 : (align == "center" || align == "centered" || align == "middle") ? 0.5 : 0);
        t->setAnchorY(0.5);
        // Lines are centred on multiples of the line height: size 20 with `lineHeight` 1.5 puts
        // them at 30, 60, 90.
        t->setPosition(0, size * lineHeight * static_cast<double>(i + 1));
        // The colour's fourth component is not used; alpha is set to 1.
        t->setFillColor(Color{colour.r, colour.g, colour.b, 1});
        joined += lines[i];
    }
    group->setProperty("text", Value(joined));
    return group;
}

// --- Images ---

ImageObjectPtr newImageAllRect(display::ParentRef parent, const std::string& file, double width, double height) {
    const QKGlobals::PlatformFlags platform = QKGlobals::platform();
    auto replaced = [&](const char* with) {
        std::string out;
        // Every dot is replaced, so the path must hold just the one before the extension: "bg.png"
        // becomes "bg_960x540.png" on Android.
        for (char c : file) out += c == '.' ? std::string(with) : std::string(1, c);
        return out;
    };
    ImageObjectPtr image;
    if (platform.android || platform.iPad) {
        image = display::newImage(parent, replaced(platform.android ? "_960x540." : "_1024x768."));
        if (image) {
            // The scales bring the variants to content size: 540 × 16/27 = 320 high on Android,
            // and 1024 × 15/32 = 480 by 768 × 15/32 = 360 on iPad.
            const double scale = platform.android ? 16.0 / 27 : 15.0 / 32;
            image->setXScale(scale);
            image->setYScale(scale);
        }
    } else {
        image = display::newImageRect(parent, file, width, height);
    }
    if (image) image->setPosition(QKGlobals::centerX(), QKGlobals::centerY());
    return image;
}

// --- Bitmap texts ---

DisplayObjectPtr createGlyphix(const TablePtr& given) {
    const TablePtr o = given ? given : Table::make();
    const std::string name = o->get("fontName").toString();
    // Looks at the horizontal scale only, while `newButton` wants both axes below 1.
    const bool high = contentScale(false) < 1;
    const bmf::FontPtr font = QKBitmapText::loadFont(name);
    const Value text = o->get("text");
    // When the bitmap font does not load, its name is tried as a platform font at the default
    // size, so the caller still gets a text object, though not a bitmap string.
    if (!font) {
        auto fallback = platformText(text.isNil() ? "" : text.toString(), name, Fonts::kDefaultFontSize);
        if (Group* into = display::ParentRef().resolve()) into->insert(fallback);
        fallback->setPosition(numberOr(o, "x", 0), numberOr(o, "y", 0));
        return fallback;
    }
    auto string = bmf::newString(font, Table::make({{"align", "center"}}));
    const Value config = QKGlobals::get("configGlyphix");
    if (config.isTable()) {
        const Value entry = config.asTable()->get(name);
        if (entry.isTable()) {
            const TablePtr e = entry.asTable();
            // A missing or non-numeric entry is passed on as no value rather than as 0.
            auto number = [&](const char* key) -> std::optional<double> {
                const Value v = e->get(key);
                if (v.isNumber()) return v.asNumber();
                return std::nullopt;
            };
            string->setSpacing(number(high ? "charSpacing2x" : "charSpacing"),
                               number(high ? "spaceWidth2x" : "spaceWidth"));
        }
    }
    string->setText(text.isNil() ? "" : text.toString());
    string->setPosition(numberOr(o, "x", 0), numberOr(o, "y", 0));
    // Halved on high-resolution screens, where the spacing comes from the "2x" entries.
    if (high) {
        string->setXScale(0.5);
        string->setYScale(0.5);
    }
    return string;
}

Value makeModule() {
    auto module = Table::make();
    // Arguments that are not tables read as empty options, so the builders apply their own
    // defaults or raise their own errors.
    auto table = [](const Values& a, std::size_t i) {
        return arg(a, i).isTable() ? arg(a, i).asTable() : Table::make();
    };
    module->set("newButton", Function::fromValue([table](const Values& a) { return Value(newButton(table(a, 0))); }));
    module->set("newLabel", Function::fromValue([table](const Values& a) { return Value(newLabel(table(a, 0))); }));
    module->set("newParagraph", Function::fromValue([](const Values& a) {
                    return Value(newParagraph(arg(a, 0).toString(), arg(a, 1).numberOr(0), arg(a, 2)));
                }));
    module->set("newImageAllRect", Function::fromValue([](const Values& a) {
                    // Anything that is not a group gives a null parent here.
                    const GroupPtr parent = arg(a, 0).as<Group>();
                    return Value(newImageAllRect(display::ParentRef(parent), arg(a, 1).toString(),
                                                 arg(a, 2).numberOr(0), arg(a, 3).numberOr(0)));
                }));
    module->set("createGlyphix",
                Function::fromValue([table](const Values& a) { return Value(createGlyphix(table(a, 0))); }));
    // Takes the font first and the global name second.
    module->set("registerGlobalFont",
                Function::fromVoid([](const Values& a) { QKGlobals::set(arg(a, 1).toString(), arg(a, 0)); }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    // An earlier definition under this name is kept.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKUI
