#include "qklibrary/widgetLibrary/widget_button.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "platform/display/Images.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/tween/Transitions.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

namespace {

constexpr const char* kPrefix = "ERROR: widget.newButton: ";

[[noreturn]] void expected(const std::string& what) { throw Error(std::string(kPrefix) + what + " expected, got nil"); }

// The nine-slice frame options, default then over, in the order of WidgetButton::Piece.
constexpr std::array<std::pair<const char*, const char*>, 9> kPieceFrames{{
    {"topLeftFrame", "topLeftOverFrame"},
    {"middleLeftFrame", "middleLeftOverFrame"},
    {"bottomLeftFrame", "bottomLeftOverFrame"},
    {"topRightFrame", "topRightOverFrame"},
    {"middleRightFrame", "middleRightOverFrame"},
    {"bottomRightFrame", "bottomRightOverFrame"},
    {"topMiddleFrame", "topMiddleOverFrame"},
    {"middleFrame", "middleOverFrame"},
    {"bottomMiddleFrame", "bottomMiddleOverFrame"},
}};

std::optional<double> number(const TablePtr& t, const char* key) {
    if (!t) return std::nullopt;
    const Value v = t->get(key);
    if (v.isNil()) return std::nullopt;
    if (!v.isNumber()) throw Error(std::string(kPrefix) + key + " expected a number, got " + std::string(v.typeName()));
    return v.asNumber();
}

std::optional<std::string> text(const TablePtr& t, const char* key) {
    const Value v = t->get(key);
    if (v.isString()) return v.asString();
    if (v.isNumber()) return v.toString();
    return std::nullopt;
}

std::optional<Color> colorOf(const Value& v) {
    if (!v.isTable()) return std::nullopt;
    const Values c = v.asTable()->listValues();
    if (c.size() < 3) return std::nullopt;
    for (const Value& part : c)
        if (!part.isNumber()) return std::nullopt;
    return Color{c[0].asNumber(), c[1].asNumber(), c[2].asNumber(), c.size() > 3 ? c[3].asNumber() : 1.0};
}

// The box of a child in its parent's units (position, scale and rotation included).
Bounds boxOf(const DisplayObject& object) { return object.boundsUnder(object.localTransform()); }
double widthOf(const DisplayObjectPtr& o) { return o ? boxOf(*o).width() : 0; }
double heightOf(const DisplayObjectPtr& o) { return o ? boxOf(*o).height() : 0; }

// A whole number of the dynamic interface as an int, clamped so that no conversion overflows.
int clampedInt(const Value& v) {
    return static_cast<int>(std::clamp<long long>(v.asInteger(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

struct WidgetButtonBuilder {
    TablePtr opts;
    TablePtr theme;
    WidgetButton& w;

    std::optional<int> frame(const char* key, bool useTheme) const {
        const Value v = opts->get(key);
        if (v.isNumber()) return clampedInt(v);
        if (useTheme && theme) return widget::themeFrameIndex(theme, theme->get(key));
        return std::nullopt;
    }

    ImageObjectPtr image(const std::string& file, std::optional<double> width, std::optional<double> height) const {
        ImageObjectPtr out = width && height ? display::newImageRect(w, file, *width, *height, w.baseDir())
                                             : display::newImage(w, file, w.baseDir());
        if (!out) throw Error(std::string(kPrefix) + "cannot load image file " + file);
        return out;
    }

    SpritePtr sprite(const ImageSheetPtr& sheet, int normal, int over) const {
        SpriteSequence a, b;
        a.name = "default";
        a.frames = {normal};
        b.name = "over";
        b.frames = {over};
        auto s = std::make_shared<Sprite>(sheet, std::vector<SpriteSequence>{a, b});
        w.insert(s);
        return s;
    }

    void build() {
        // Frames of the theme stand in only for options that draw nothing of their own.
        bool ownLook = opts->has("defaultFrame") || opts->has("overFrame") || opts->has("defaultFile") ||
                       opts->has("overFile") || opts->has("shape") || opts->get("textOnly").truthy();
        for (const auto& [normal, over] : kPieceFrames) ownLook = ownLook || opts->has(normal) || opts->has(over);
        const bool useTheme = !ownLook;

        std::optional<int> defaultFrame = frame("defaultFrame", useTheme);
        std::optional<int> overFrame = frame("overFrame", useTheme);
        std::optional<std::string> defaultFile = text(opts, "defaultFile");
        std::optional<std::string> overFile = text(opts, "overFile");
        const bool textOnly = opts->get("textOnly").truthy();
        const std::string shape = opts->get("shape").isString() ? lower(opts->get("shape").asString()) : "";
        const ImageSheetPtr optionSheet = opts->get("sheet").as<ImageSheet>();
        const std::optional<double> width = number(opts, "width") ? number(opts, "width") : number(theme, "width");
        const std::optional<double> height = number(opts, "height") ? number(opts, "height") : number(theme, "height");

        std::array<std::pair<std::optional<int>, std::optional<int>>, 9> pieceFrames;
        bool allPieces = true;
        for (std::size_t i = 0; i < kPieceFrames.size(); ++i) {
            pieceFrames[i] = {frame(kPieceFrames[i].first, useTheme), frame(kPieceFrames[i].second, useTheme)};
            allPieces = allPieces && pieceFrames[i].first && pieceFrames[i].second;
        }

        const bool nineSlice = !defaultFrame && !overFrame && !defaultFile && !overFile && !textOnly && allPieces;
        if (nineSlice) {
            if (!width) expected("width");
            if (!height) expected("height");
            if (!optionSheet && !(theme && theme->get("sheet").isString()))
                expected("9 piece frame or default/over frame definition");
        }
        const bool twoFrame = !nineSlice && defaultFrame && shape.empty();
        if (twoFrame && !optionSheet) expected("sheet definition");
        if (!nineSlice) {
            if (defaultFrame && !overFrame) overFrame = defaultFrame;
            if (overFrame && !defaultFrame) expected("defaultFrame definition");
        }
        if (!nineSlice && !twoFrame) {
            if (defaultFile && !overFile) overFile = defaultFile;
            if (overFile && !defaultFile) expected("defaultFile definition");
        }
        const bool shapeMode = !shape.empty() && !nineSlice && !twoFrame && !textOnly;
        if (twoFrame) defaultFile = overFile = std::nullopt;
        // The shape's pressed look is the over image: without it there is nothing to show.
        if (shapeMode && !overFile) expected("overFile definition");

        using Mode = WidgetButton::Mode;
        if (nineSlice) w.mode_ = Mode::NineSlice;
        else if (twoFrame) w.mode_ = Mode::TwoFrame;
        else if (defaultFile && overFile && !shapeMode) w.mode_ = Mode::ImageFiles;
        else if (shapeMode) w.mode_ = Mode::Shape;
        else if (textOnly) w.mode_ = Mode::TextOnly;
        if (w.mode_ == Mode::None) return;

        const TablePtr extra = checkedExtraContent();
        readLabelOptions();

        switch (w.mode_) {
            case Mode::NineSlice: buildNineSlice(optionSheet, pieceFrames, *width, *height); break;
            case Mode::TwoFrame: {
                w.imageSheet_ = optionSheet;
                auto s = sprite(optionSheet, *defaultFrame, *overFrame);
                s->setPosition(widthOf(s) / 2, heightOf(s) / 2);
                w.view_ = s;
                break;
            }
            case Mode::ImageFiles: {
                // Image files take their size from the options alone, never from the theme.
                auto normal = image(*defaultFile, number(opts, "width"), number(opts, "height"));
                normal->setPosition(widthOf(normal) / 2, heightOf(normal) / 2);
                auto over = image(*overFile, number(opts, "width"), number(opts, "height"));
                over->setPosition(normal->x(), normal->y());
                over->setVisible(false);
                w.view_ = normal;
                w.overImage_ = over;
                break;
            }
            case Mode::Shape: buildShape(shape, width, height, *overFile); break;
            default: break;
        }

        makeLabel();
        if (w.mode_ == Mode::TextOnly) {
            w.view_ = w.label_;
            w.label_->setPosition(widthOf(w.label_) / 2, heightOf(w.label_) / 2);
        } else {
            placeLabel(width.value_or(0), height.value_or(0));
        }

        if (extra) {
            const Point at = w.mode_ == Mode::NineSlice ? Point{0, 0} : Point{w.view_->x(), w.view_->y()};
            buildExtraView(extra, at);
        }

        std::weak_ptr<WidgetButton> weak = std::static_pointer_cast<WidgetButton>(w.self());
        w.listener_ = Function([weak](const Values& a) -> Values {
            auto button = weak.lock();
            const Value& event = arg(a, 0);
            if (!button || !event.isTable()) return {Value(true)};
            return {Value(button->touch(event.asTable()))};
        });
        w.addEventListener("touch", w.listener_);
    }

    // Extra content needs its `default` part, and every part a display object and numeric offsets.
    TablePtr checkedExtraContent() const {
        const Value extra = opts->get("extraContent");
        if (extra.isNil()) return nullptr;
        auto partOk = [](const Value& part) {
            return part.isTable() && part["group"].as<DisplayObject>() && part["xOffset"].isNumber() &&
                   part["yOffset"].isNumber();
        };
        if (!extra.isTable() || !partOk(extra["default"]) || (!extra["over"].isNil() && !partOk(extra["over"])))
            expected("extraContent definition");
        return extra.asTable();
    }

    void readLabelOptions() {
        const bool seven = widget::isSevenStyleTheme();
        w.sevenStyle_ = seven;
        Value colors = opts->get("labelColor");
        if (colors.isNil() && seven && theme) colors = theme->get("labelColor");
        if (colors.isTable()) {
            if (auto c = colorOf(colors["default"])) w.labelColor_.normal = w.labelColor_.over = *c;
            if (auto c = colorOf(colors["over"])) w.labelColor_.over = *c;
        }
        const Value scales = opts->get("labelScale");
        auto scaleOf = [](const Value& s, Point fallback) {
            if (!s.isTable()) return fallback;
            return Point{s["xScale"].numberOr(1), s["yScale"].numberOr(1)};
        };
        if (scales.isTable()) {
            w.labelScale_.normal = scaleOf(scales["default"], w.labelScale_.normal);
            w.labelScale_.over = scales["over"].isTable() ? scaleOf(scales["over"], w.labelScale_.over) : w.labelScale_.normal;
        }
        const std::string align = opts->get("labelAlign").stringOr("center");
        w.align_ = align == "left" ? WidgetButton::Align::Left
                   : align == "right" ? WidgetButton::Align::Right
                                      : WidgetButton::Align::Center;
        w.labelXOffset_ = number(opts, "labelXOffset").value_or(0);
        w.labelYOffset_ = number(opts, "labelYOffset").value_or(0);
        w.alphaFade_ = theme && theme->get("alphaFade").truthy();
    }

    void makeLabel() {
        const bool seven = w.sevenStyle_;
        auto t = Table::make();
        t->set("text", text(opts, "label").value_or(""));
        if (auto v = number(opts, "labelWidth")) t->set("width", *v);
        if (auto v = number(opts, "labelHeight")) t->set("height", *v);
        Value font = opts->get("font");
        if (font.isNil() && theme) font = theme->get("font");
        if (font.isNil() && seven) font = Value("HelveticaNeue-Light");
        if (!font.isNil()) t->set("font", font);
        Value size = opts->get("fontSize");
        if (size.isNil() && theme) size = theme->get("fontSize");
        t->set("fontSize", size.isNumber() ? size.asNumber() : (seven ? 17.0 : 14.0));
        t->set("align", w.align_ == WidgetButton::Align::Left    ? "left"
                        : w.align_ == WidgetButton::Align::Right ? "right"
                                                                 : "center");
        TextOptions options = TextOptions::fromValue(Value(t));
        TextObjectPtr label = opts->get("emboss").truthy() ? std::make_shared<EmbossedText>(std::move(options))
                                                           : std::make_shared<TextObject>(std::move(options));
        label->setFillColor(w.labelColor_.normal);
        label->setXScale(w.labelScale_.normal.x);
        label->setYScale(w.labelScale_.normal.y);
        w.insert(label);
        w.label_ = label;
    }

    void placeLabel(double width, double height) {
        const auto& label = w.label_;
        const double lw = widthOf(label);
        if (w.mode_ == WidgetButton::Mode::NineSlice) {
            const auto& tl = w.pieces_[WidgetButton::TL];
            const auto& tr = w.pieces_[WidgetButton::TR];
            double x = width / 2 + w.labelXOffset_;
            if (w.align_ == WidgetButton::Align::Left) x = tl->x() + lw / 2 + w.labelXOffset_;
            if (w.align_ == WidgetButton::Align::Right) x = tr->x() - lw / 2 + w.labelXOffset_;
            label->setPosition(x, std::max(height, 30.0) / 2 + w.labelYOffset_);
            return;
        }
        w.alignLabel();
        label->setY(heightOf(w.view_) / 2 + w.labelYOffset_);
    }

    void buildShape(const std::string& shape, std::optional<double> width, std::optional<double> height,
                    const std::string& overFile) {
        DisplayObjectPtr s;
        const double W = width.value_or(150), H = height.value_or(50);
        if (shape == "rect" || shape == "rectangle") {
            s = std::make_shared<Rect>(W, H);
        } else if (shape == "roundedrect" || shape == "roundedrectangle") {
            s = std::make_shared<RoundedRect>(W, H, number(opts, "cornerRadius").value_or(4));
        } else if (shape == "circle") {
            s = std::make_shared<Circle>(number(opts, "radius").value_or(50));
        } else if (shape == "polygon") {
            std::vector<Point> points;
            const Value v = opts->get("vertices");
            if (v.isTable()) {
                const Values flat = v.asTable()->listValues();
                for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
                    points.push_back({flat[i].numberOr(0), flat[i + 1].numberOr(0)});
            }
            if (points.size() < 3) points = {{-20, -25}, {20, 0}, {-20, 25}};
            s = std::make_shared<Polygon>(points);
        } else {
            s = std::make_shared<Rect>(150, 50);
        }
        const Value fill = opts->get("fillColor");
        w.fillDefault_ = colorOf(fill["default"]);
        w.fillOver_ = colorOf(fill["over"]);
        if (w.fillDefault_) s->setFillColor(*w.fillDefault_);
        const Value stroke = opts->get("strokeColor");
        const Value strokeWidth = opts->get("strokeWidth");
        double sw = strokeWidth.isNumber() ? strokeWidth.asNumber() : 0;
        if (strokeWidth.isString()) sw = std::strtod(strokeWidth.asString().c_str(), nullptr);
        w.strokeDefault_ = colorOf(stroke["default"]);
        w.strokeOver_ = colorOf(stroke["over"]);
        w.hasStroke_ = sw > 0 && !stroke.isNil();
        if (w.hasStroke_) {
            w.strokeWidth_ = sw;
            s->setStrokeWidth(sw);
            if (w.strokeDefault_) s->setStrokeColor(*w.strokeDefault_);
        }
        w.insert(s);
        s->setPosition(widthOf(s) / 2, heightOf(s) / 2);
        auto over = image(overFile, number(opts, "width"), number(opts, "height"));
        over->setPosition(s->x(), s->y());
        over->setVisible(false);
        w.view_ = s;
        w.overImage_ = over;
    }

    void buildNineSlice(const ImageSheetPtr& optionSheet,
                        const std::array<std::pair<std::optional<int>, std::optional<int>>, 9>& frames, double W,
                        double H) {
        ImageSheetPtr sheet = optionSheet ? optionSheet : widget::themeSheet(theme);
        if (!sheet) throw Error(std::string(kPrefix) + "cannot load image file " + theme->get("sheet").toString());
        w.imageSheet_ = sheet;
        w.nineWidth_ = W;
        for (std::size_t i = 0; i < 9; ++i) w.pieces_[i] = sprite(sheet, *frames[i].first, *frames[i].second);
        using P = WidgetButton::Piece;
        auto& p = w.pieces_;
        auto cw = [&](P k) { return widthOf(p[k]); };
        auto ch = [&](P k) { return heightOf(p[k]); };

        p[P::TL]->setPosition(cw(P::TL) / 2, ch(P::TL) / 2);
        const double corners = cw(P::TL) + cw(P::TR);
        const double cornersHigh = ch(P::TL) + ch(P::TR);
        const double stretchW = std::max(0.0, W - corners);
        const double stretchH = std::max(0.0, H - cornersHigh);
        p[P::TM]->setWidth(stretchW);
        p[P::TM]->setPosition(p[P::TL]->x() + cw(P::TL) / 2 + cw(P::TM) / 2, p[P::TL]->y());
        p[P::TR]->setPosition(p[P::TM]->x() + cw(P::TM) / 2 + cw(P::TR) / 2, p[P::TL]->y());
        p[P::ML]->setHeight(stretchH);
        p[P::ML]->setPosition(p[P::TL]->x(), p[P::TL]->y() + ch(P::ML) / 2 + ch(P::BL) / 2);
        p[P::M]->setWidth(cw(P::TM));
        p[P::M]->setHeight(stretchH);
        p[P::M]->setPosition(p[P::TM]->x(), p[P::TM]->y() + ch(P::TM) / 2 + ch(P::M) / 2);
        p[P::MR]->setHeight(stretchH);
        p[P::MR]->setPosition(p[P::TR]->x(), p[P::TR]->y() + ch(P::MR) / 2 + ch(P::BR) / 2);
        const double bottomFrom = p[P::M]->y() + ch(P::M) / 2;
        p[P::BL]->setPosition(p[P::TL]->x(), bottomFrom + ch(P::BL) / 2);
        p[P::BM]->setWidth(cw(P::TM));
        p[P::BM]->setPosition(p[P::TM]->x(), bottomFrom + ch(P::BM) / 2);
        p[P::BR]->setPosition(p[P::TR]->x(), bottomFrom + ch(P::BR) / 2);
        for (std::size_t i = 0; i < 9; ++i) w.pieceSizes_[i] = {p[i]->width(), p[i]->height()};

        const bool narrow = W <= corners;
        const bool low = H <= cornersHigh;
        if (narrow) {
            for (P k : {P::TM, P::M, P::BM}) p[k]->setVisible(false);
            for (P k : {P::TR, P::MR, P::BR}) p[k]->setX(p[P::TL]->x() + cw(P::TL) / 2 + cw(P::BR) / 2);
        }
        if (low) {
            const double below = p[P::TL]->y() + ch(P::TL) / 2;
            if (narrow) {
                for (P k : {P::MR, P::ML, P::M, P::TM, P::BM}) p[k]->setVisible(false);
                for (P k : {P::TR, P::BR}) p[k]->setX(p[P::TL]->x() + cw(P::TL) / 2 + cw(P::TR) / 2);
                p[P::BL]->setY(below + ch(P::BL) / 2);
                p[P::BR]->setY(below + ch(P::BR) / 2);
            } else {
                for (P k : {P::M, P::MR, P::ML}) p[k]->setVisible(false);
                p[P::BL]->setY(below + ch(P::BL) / 2);
                p[P::BM]->setY(below + ch(P::BL) / 2);
                p[P::BR]->setY(below + ch(P::BR) / 2);
            }
        }
    }

    void buildExtraView(const TablePtr& extra, Point at) {
        auto group = std::make_shared<Group>();
        group->setPosition(at.x, at.y);
        auto place = [&](const Value& part) {
            auto object = part["group"].as<DisplayObject>();
            object->setPosition(part["xOffset"].asNumber(), part["yOffset"].asNumber());
            group->insert(object);
            return object;
        };
        if (extra->get("over").isTable()) {
            w.extraOver_ = place(extra->get("over"));
            w.extraOver_->setVisible(false);
        }
        w.extraDefault_ = place(extra->get("default"));
        const Value z = extra->get("zIndex");
        if (z.isNumber()) w.insert(clampedInt(z), group);
        else w.insert(group);
        w.extraView_ = group;
    }
};

WidgetButton::WidgetButton(widget::WidgetGroupParams params) : WidgetGroup(std::move(params)) {}

WidgetButton::~WidgetButton() = default;

WidgetButtonPtr WidgetButton::create(const TablePtr& options, const TablePtr& theme) {
    const TablePtr opts = options ? options : Table::make();
    widget::checkOptions(opts, theme, "newButton", "button");
    widget::WidgetGroupParams params;
    const std::optional<double> x = number(opts, "x"), y = number(opts, "y");
    if (!(x && y)) {
        params.left = number(opts, "left").value_or(0);
        params.top = number(opts, "top").value_or(0);
    }
    params.id = text(opts, "id").value_or("widget_button");
    if (const Value base = opts->get("baseDir"); base.isString()) {
        for (BaseDirectory b : {BaseDirectory::Resource, BaseDirectory::Documents, BaseDirectory::Temporary,
                                BaseDirectory::Caches})
            if (baseDirectoryName(b) == base.asString()) params.baseDir = b;
    }
    params.widgetType = "button";
    auto button = std::make_shared<WidgetButton>(params);
    WidgetButtonBuilder{opts, theme, *button}.build();
    if (button->mode_ != Mode::None) {
        button->enabled_ = opts->get("isEnabled").isNil() || opts->get("isEnabled").truthy();
        button->onPress_ = opts->get("onPress").isFunction() ? opts->get("onPress").asFunction() : Function();
        button->onDrag_ = opts->get("onDrag").isFunction() ? opts->get("onDrag").asFunction() : Function();
        button->onRelease_ = opts->get("onRelease").isFunction() ? opts->get("onRelease").asFunction() : Function();
        button->onEvent_ = opts->get("onEvent").isFunction() ? opts->get("onEvent").asFunction() : Function();
    }
    widget::applyPosition(*button, x, y);
    return button;
}

DisplayObjectPtr WidgetButton::view() const {
    if (mode_ == Mode::NineSlice) return std::const_pointer_cast<DisplayObject>(
        std::static_pointer_cast<const DisplayObject>(shared_from_this()));
    return view_;
}

void WidgetButton::alignLabel() {
    if (!label_ || mode_ == Mode::TextOnly || mode_ == Mode::None) return;
    const double lw = widthOf(label_);
    if (mode_ == Mode::NineSlice) {
        if (align_ == Align::Left) label_->setX(pieces_[TL]->x() + lw / 2 + labelXOffset_);
        if (align_ == Align::Right) label_->setX(pieces_[TR]->x() - lw / 2 + labelXOffset_);
        return;
    }
    const double vw = widthOf(view_);
    double x = view_->x() + labelXOffset_;
    if (align_ == Align::Left) x = view_->x() - vw / 2 + lw / 2 + 10 + labelXOffset_;
    if (align_ == Align::Right) x = view_->x() + vw / 2 - lw / 2 - 10 + labelXOffset_;
    label_->setX(x);
}

void WidgetButton::setLabel(const std::string& text) {
    if (!label_) return;
    label_->setText(text);
    alignLabel();
}

std::string WidgetButton::getLabel() const { return label_ ? label_->text() : std::string(); }

void WidgetButton::setFillColor(Color c) {
    switch (mode_) {
        case Mode::ImageFiles:
        case Mode::Shape:
            view_->setFillColor(c);
            overImage_->setFillColor(c);
            break;
        case Mode::TwoFrame: view_->setFillColor(c); break;
        case Mode::NineSlice:
            for (const auto& child : children())
                if (child != label_ && child->takesFillColor()) child->setFillColor(c);
            break;
        case Mode::TextOnly: label_->setFillColor(c); break;
        case Mode::None: break;
    }
}

void WidgetButton::setButtonStrokeColor(Color c) {
    if (mode_ != Mode::Shape) return;
    view_->setStrokeColor(c);
    overImage_->setStrokeColor(c);
}

void WidgetButton::setEnabled(bool enabled) { enabled_ = enabled; }

void WidgetButton::loseFocus() {
    if (mode_ == Mode::None) return;
    setLook(Look::Default);
    focus_ = false;
    releaseFocus();
    if (mode_ == Mode::Shape && alphaFade_) tweenLabelAlpha(1);
}

void WidgetButton::dropCallbacks() { onPress_ = onDrag_ = onRelease_ = onEvent_ = Function(); }

void WidgetButton::releaseFocus() {
    Stage* stage = this->stage();
    if (!stage || focusId_.isNil()) return;
    if (stage->focus(focusId_).get() == this) stage->setFocus(nullptr, focusId_);
    focusId_ = Value();
}

void WidgetButton::tweenLabelAlpha(double alpha) {
    Transitions* transitions = Transitions::current();
    if (!transitions || !label_ || mode_ == Mode::TextOnly) return;
    TweenParams params;
    params.time = 50;
    params.properties = {{"alpha", alpha}};
    transitions->to(TweenTarget::of(std::static_pointer_cast<DisplayObject>(label_)), std::move(params));
}

void WidgetButton::setLook(Look look) {
    const bool over = look == Look::Over;
    switch (mode_) {
        case Mode::ImageFiles:
            view_->setVisible(!over);
            overImage_->setVisible(over);
            break;
        case Mode::TwoFrame: std::static_pointer_cast<Sprite>(view_)->setSequence(over ? "over" : "default"); break;
        case Mode::Shape:
            if (over) {
                view_->setVisible(false);
                overImage_->setVisible(true);
            } else {
                if (fillDefault_) view_->setFillColor(*fillDefault_);
                if (hasStroke_ && strokeDefault_) view_->setStrokeColor(*strokeDefault_);
                view_->setVisible(true);
                overImage_->setVisible(false);
            }
            break;
        case Mode::NineSlice:
            for (std::size_t i = 0; i < pieces_.size(); ++i) {
                pieces_[i]->setSequence(over ? "over" : "default");
                pieces_[i]->setWidth(pieceSizes_[i].x);
                pieces_[i]->setHeight(pieceSizes_[i].y);
            }
            break;
        default: break;
    }
    if (label_) {
        label_->setFillColor(over ? labelColor_.over : labelColor_.normal);
        const Point s = over ? labelScale_.over : labelScale_.normal;
        label_->setXScale(s.x);
        label_->setYScale(s.y);
    }
    if (extraOver_) {
        extraOver_->setVisible(over);
        extraDefault_->setVisible(!over);
    }
    look_ = look;
    if (mode_ != Mode::NineSlice && view_) view_->setPosition(widthOf(view_) / 2, heightOf(view_) / 2);
}

bool WidgetButton::touch(const TablePtr& event) {
    const Value self = Value(std::static_pointer_cast<DisplayObject>(this->self()));
    if (mode_ != Mode::Shape) event->set("button", self);
    if (mode_ != Mode::NineSlice) event->set("target", self);
    if (!enabled_ || mode_ == Mode::None) return true;

    const std::string phase = event->get("phase").stringOr("");
    const DisplayObject& bounds = event->get("button").isNil() ? viewObject() : *this;
    const bool inside =
        widget::withinBounds(bounds, Point{event->get("x").numberOr(0), event->get("y").numberOr(0)});
    // Callbacks may remove or silence the widget; hold what this event needs.
    const Function onPress = onPress_, onDrag = onDrag_, onRelease = onRelease_, onEvent = onEvent_;
    auto keepAlive = this->self();

    if (phase == "began") {
        setLook(Look::Over);
        if (sevenStyle_) tweenLabelAlpha(0.5);
        if (onPress && !onEvent) onPress({Value(event)});
        if (viewObject().parent()) {
            focus_ = true;
            focusId_ = event->get("id");
            if (Stage* stage = this->stage()) stage->setFocus(keepAlive, focusId_);
        }
    } else if (focus_) {
        if (phase == "moved") {
            if (!inside) {
                setLook(Look::Default);
                if (sevenStyle_) tweenLabelAlpha(1);
            } else if (look_ != Look::Over) {
                setLook(Look::Over);
                if (sevenStyle_) tweenLabelAlpha(0.5);
            }
            if (onDrag && !onEvent) {
                event->set("withinBounds", inside);
                onDrag({Value(event)});
            }
        } else if (phase == "ended" || phase == "cancelled") {
            if (inside && onRelease && !onEvent) onRelease({Value(event)});
            setLook(Look::Default);
            if (sevenStyle_) tweenLabelAlpha(1);
            focus_ = false;
            releaseFocus();
        }
    }
    if (onEvent && !onPress && !onRelease) {
        if (phase == "ended" && !inside) event->set("phase", "cancelled");
        onEvent({Value(event)});
    }
    return true;
}

Value WidgetButton::getProperty(std::string_view name) const {
    if (name == "_view") return Value(view());
    if (name == "_pressedState") return Value(pressedState());
    if (name == "_isEnabled") return Value(enabled_);
    if (name == "_imageSheet") return Value(imageSheet_);
    return WidgetGroup::getProperty(name);
}

void WidgetButton::finalizeWidget() { imageSheet_.reset(); }

namespace widget_button {

void install() {
    if (widget::hasButtonBuilder()) return;
    widget::setButtonBuilder([](const TablePtr& options, const TablePtr& theme) -> DisplayObjectPtr {
        return WidgetButton::create(options, theme);
    });
}

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(WidgetButton::create(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr,
                                                      arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
    QKRequire::defineUnlessDefined(libPath + kToolkitModuleName, [](const std::string&) {
        install();
        return Value(widget::makeToolkitTable());
    });
}

}  // namespace widget_button
}  // namespace qk
