// The text constructors of the style factory: styled single or wrapped texts with optional shadow
// copies, the same through the library's text primitives, texts of a fixed size, counting texts and
// blocks of separately spaced lines. Their font, size and colour come from a style of the kind "text".

#include "platform/display/Display.hpp"
#include "platform/display/Images.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKText.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {

using QKStyle::TextStyle;

TablePtr commonDefaults() {
    return Table::make({{"style", 1}, {"label", ""}, {"x", 0}, {"y", 0}, {"anchorX", 0.5}, {"anchorY", 0.5}});
}

// The text style and the shadow style (if one applies) of a constructor, and the shadow offset.
struct Resolved {
    TextStyle style;
    std::optional<TextStyle> shadow;
    // Stays nil without a shadow; with one, resolveTexts has checked that it is a table.
    Value shadowOffset;
};

// Resolves the text style, then looks for a shadow in the same sheet unless `withShadow` is false,
// as for newAlignedText. A shadowStyle or shadowOffset in the options wins over the text style's,
// each on its own, so an offset from the options can go with the style's shadow.
Resolved resolveTexts(const TablePtr& options, const std::string& operation, bool withShadow) {
    const TablePtr kind = QKStyle::getStyleSheet(options->get("styleSheet"), "text");
    const TablePtr style = QKStyle::resolveStyle(options->get("style"), kind, operation);
    Resolved out{TextStyle::fromTable(style, operation), std::nullopt, Value()};
    if (!withShadow) return out;
    const Value shadowRef =
        options->get("shadowStyle").isNil() ? style->get("shadowStyle") : options->get("shadowStyle");
    const TablePtr shadow = QKStyle::resolveStyle(shadowRef, kind, operation + " (shadow)", true);
    if (!shadow) return out;
    out.shadow = TextStyle::fromTable(shadow, operation + " (shadow)");
    out.shadowOffset = options->get("shadowOffset").isNil() ? style->get("shadowOffset") : options->get("shadowOffset");
    if (!out.shadowOffset.isTable()) {
        throw Error("ERROR : QKStyle : " + operation + " - a shadow style needs a shadowOffset {x, y}, got " +
                    QKUtil::injectiveToString(out.shadowOffset));
    }
    return out;
}

// Colour, anchor and position, as every text constructor finishes its text.
void finish(const DisplayObjectPtr& text, const TablePtr& options, const Color& color) {
    text->setFillColor(color);
    // A reference point replaces both anchors, whether they came from the caller or from the
    // defaults.
    const Value referencePoint = options->get("referencePoint");
    if (!referencePoint.isNil()) {
        const auto [ax, ay] = QKUtil::convertReferencePointConstantsToAnchor(referencePoint);
        text->setAnchorX(ax);
        text->setAnchorY(ay);
    } else {
        text->setAnchorX(options->get("anchorX").numberOr(0.5));
        text->setAnchorY(options->get("anchorY").numberOr(0.5));
    }
    // Texts built through QKText are not given the caller's x and y, so this line is what puts
    // them in place.
    text->setPosition(options->get("x").numberOr(0), options->get("y").numberOr(0));
}

Value orZero(const Value& v) { return v.isNil() ? Value(0) : v; }

// `r.shadow` must be set: it is read without a test, and the callers branch on it first. The
// shadow gets its colour here, while the text's own colour is left to finish().
ShadowTextPtr shadowTextFrom(const TablePtr& options, const Resolved& r, const Value& width, const Value& height,
                             const Value& align) {
    auto text = QKText::newShadowText(Table::make({{"label", options->get("label")},
                                                   {"x", 0},
                                                   {"y", 0},
                                                   {"width", width},
                                                   {"height", height},
                                                   {"align", align},
                                                   {"font", r.style.font},
                                                   {"size", r.style.size},
                                                   {"shadowFont", r.shadow->font},
                                                   {"shadowSize", r.shadow->size},
                                                   {"shadowOffset", r.shadowOffset}}));
    text->setShadowTextColor(r.shadow->color);
    return text;
}

// Splits at carriage returns and line feeds and drops empty runs, so "a\r\n\nb" gives a and b: a
// blank line takes up no row.
std::vector<std::string> lineRuns(const std::string& text) {
    std::vector<std::string> runs;
    std::string current;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!current.empty()) runs.push_back(std::move(current));
            // A moved-from string has unspecified content, so it must be cleared before the next
            // run.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) runs.push_back(std::move(current));
    return runs;
}

}  // namespace

// --- Line-spaced texts ---

struct LineSpacedBuilder {
    static LineSpacedTextPtr build(const TablePtr& options) {
        auto group = std::make_shared<LineSpacedText>();
        display::place(nullptr, group);
        group->setAnchorChildren(true);
        // The table is kept, not copied: addLine makes further lines from it later, so changes to
        // it in the meantime show in those lines.
        group->options_ = options;
        group->lineSpacing_ = options->get("lineSpacing").numberOr(20);
        return group;
    }
};

// The line comes out of newMultilineText with the x, anchors and style of the options; its y is
// then replaced by the row offset. The size is read before the line is added: with a spacing of 20
// the third line sees 2 and lands at 40.
DisplayObjectPtr LineSpacedText::addLine() {
    DisplayObjectPtr line = QKStyle::newMultilineText(options_);
    line->setY(lineSpacing_ * static_cast<double>(lines_.size()));
    insert(line);
    lines_.push_back(line);
    return line;
}

// Counts lines from 1. An index outside the existing lines appends one line whatever its value:
// with 2 lines, index 5 fills the third. setText goes upwards from 1, so there the appended line
// is the one asked for.
void LineSpacedText::setLineText(int index, const std::string& text) {
    DisplayObjectPtr line = index >= 1 && index <= static_cast<int>(lines_.size()) ? lines_[index - 1] : addLine();
    line->setProperty("text", Value(text));
    line->setVisible(true);
}

// The line is emptied and hidden but stays in `lines_`, so the rows after it keep their places and
// setLineText can fill and show it again.
void LineSpacedText::clearLine(int index) {
    if (index < 1 || index > static_cast<int>(lines_.size())) return;
    lines_[index - 1]->setProperty("text", Value(""));
    lines_[index - 1]->setVisible(false);
}

void LineSpacedText::setText(const std::optional<std::string>& text) {
    if (!text) return;
    const std::vector<std::string> runs = lineRuns(*text);
    for (std::size_t i = 0; i < runs.size(); ++i) setLineText(static_cast<int>(i) + 1, runs[i]);
    for (std::size_t i = runs.size(); i < lines_.size(); ++i) clearLine(static_cast<int>(i) + 1);
}

// Reaches the lines made so far, hidden ones included; a line added later starts in the style's
// colour.
void LineSpacedText::setFillColor(Color c) {
    for (const auto& line : lines_) line->setFillColor(c);
}

namespace QKStyle {

DisplayObjectPtr newText(const TablePtr& given) {
    load();
    TablePtr defaults = commonDefaults();
    // Set for newText alone; newMultilineText and newUpdatableText hand on `align` as the caller
    // gave it, nil included.
    defaults->set("align", "left");
    TablePtr options = fillDefaults(given, defaults);
    const Value label = options->get("label");
    // An empty label string has nothing to translate and is skipped. This comes before the style
    // is resolved, so that everything below reads the translated table.
    if (options->get("localize").truthy() && !(label.isString() && label.asString().empty())) {
        // The caller's table keeps the key; the text is built from the translated copy.
        options = QKI18n::localizeTable(QKI18n::format("Text"), options);
    }
    const Resolved r = resolveTexts(options, "newText", true);
    const Value align = options->get("align");
    DisplayObjectPtr text;
    // `colorForCharacter` reaches the plain text alone; the shadowed one gets no such option.
    if (!r.shadow) {
        text = display::newText(Table::make({{"text", options->get("label")},
                                             {"x", options->get("x")},
                                             {"y", options->get("y")},
                                             {"width", options->get("width")},
                                             {"height", options->get("height")},
                                             {"align", align},
                                             {"font", r.style.font},
                                             {"fontSize", r.style.size},
                                             {"colorForCharacter", options->get("colorForCharacter")}}));
    } else {
        // A missing width or height goes in as 0 here, while newMultilineText hands on nil.
        text = shadowTextFrom(options, r, orZero(options->get("width")), orZero(options->get("height")), align);
    }
    finish(text, options, r.style.color);
    return text;
}

DisplayObjectPtr newMultilineText(const TablePtr& given) {
    load();
    const TablePtr options = fillDefaults(given, commonDefaults());
    const Resolved r = resolveTexts(options, "newMultilineText", true);
    DisplayObjectPtr text;
    if (!r.shadow) {
        text = QKText::newAutoAlignText(Table::make({{"label", options->get("label")},
                                                     {"x", 0},
                                                     {"y", 0},
                                                     {"width", options->get("width")},
                                                     {"height", options->get("height")},
                                                     {"font", r.style.font},
                                                     {"size", r.style.size},
                                                     {"align", options->get("align")},
                                                     {"shadowOffset", r.shadowOffset}}));
    } else {
        text = shadowTextFrom(options, r, options->get("width"), options->get("height"), options->get("align"));
    }
    finish(text, options, r.style.color);
    return text;
}

DisplayObjectPtr newAlignedText(const TablePtr& given) {
    load();
    const TablePtr options = fillDefaults(given, commonDefaults());
    const Resolved r = resolveTexts(options, "newAlignedText", false);
    const TablePtr record = Table::make(
        {{"label", options->get("label")}, {"x", 0}, {"y", 0}, {"font", r.style.font}, {"size", r.style.size}});
    // Both sizes are set or neither: a width of 200 alone goes in as 200 and 0, and without either
    // the record has no size keys.
    if (!options->get("width").isNil() || !options->get("height").isNil()) {
        record->set("width", orZero(options->get("width")));
        record->set("height", orZero(options->get("height")));
    }
    DisplayObjectPtr text = QKText::newAutoAlignText(record);
    finish(text, options, r.style.color);
    return text;
}

DisplayObjectPtr newUpdatableText(const TablePtr& given) {
    load();
    // Takes a `value` and a `stringFormat` in place of a label; with the default %d a value of 7
    // reads as 7.
    const TablePtr options = fillDefaults(given, Table::make({{"style", 1},
                                                              {"value", 0},
                                                              {"stringFormat", "%d"},
                                                              {"x", 0},
                                                              {"y", 0},
                                                              {"anchorX", 0.5},
                                                              {"anchorY", 0.5}}));
    const Resolved r = resolveTexts(options, "newUpdatableText", true);
    const TablePtr record = Table::make({{"value", options->get("value")},
                                         {"stringFormat", options->get("stringFormat")},
                                         {"width", options->get("width")},
                                         {"height", options->get("height")},
                                         {"font", r.style.font},
                                         {"size", r.style.size},
                                         {"shadowOffset", r.shadowOffset},
                                         {"align", options->get("align")}});
    DisplayObjectPtr text;
    if (!r.shadow) {
        text = QKText::newUpdatableText(record);
    } else {
        // The shadow keys join the record only when there is a shadow. Its colour is set through
        // the shadowed type, before the text is held as a DisplayObjectPtr.
        record->set("shadowFont", r.shadow->font);
        record->set("shadowSize", r.shadow->size);
        auto shadowed = QKText::newUpdatableShadowText(record);
        shadowed->setShadowTextColor(r.shadow->color);
        text = shadowed;
    }
    finish(text, options, r.style.color);
    return text;
}

LineSpacedTextPtr newLineSpacedText(const TablePtr& given) {
    load();
    // Fills in the spacing alone; the remaining defaults are added by newMultilineText when the
    // first line is made.
    const TablePtr options = fillDefaults(given, Table::make({{"lineSpacing", 20}}));
    const Value label = options->get("label");
    auto group = LineSpacedBuilder::build(options);
    // A number is turned into text first. With another kind of label, or an empty string, the
    // group starts with no lines until setText or setLineText adds some.
    if (label.isString()) {
        group->setText(label.asString());
    } else if (label.isNumber()) {
        group->setText(label.toString());
    }
    return group;
}

}  // namespace QKStyle
}  // namespace qk
