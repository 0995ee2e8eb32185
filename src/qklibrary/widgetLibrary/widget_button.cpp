/*
 * Builds a push button from a table of options and an optional theme, and runs its touch handling.
 * The options are first read and checked into a plain WidgetButtonOptions, where the combination
 * of frames, files, shape and textOnly settles one drawing mode; a builder then creates the
 * display objects for that mode inside the button's group, adds the label and extra content, and
 * registers the touch listener. From then on touch() drives everything: it switches between the
 * default and over looks through setLook(), takes and gives back the stage focus, and calls the
 * player's callbacks. The mode fixed at creation decides which members are filled, so later
 * methods branch on it before using the view, the over image or the nine pieces. The last part
 * offers the constructor to scripts as modules and as the toolkit's button builder.
 */
#include "qklibrary/widgetLibrary/widget_button.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>

#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTransition.hpp"

namespace qk {

namespace {

// Ends in a colon and a space because messages are appended to it directly; buttonWording adds
// that separator itself, so the options reader gets the bare name below.
constexpr const char* kPrefix = "ERROR: widget.newButton: ";
// The options reader's name: its messages read "ERROR: widget.newButton: width ...".
constexpr const char* kPrefixWhere = "ERROR: widget.newButton";

// Raised when the chosen look lacks an option it cannot do without: expected("width") reads
// "ERROR: widget.newButton: width expected, got nil".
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

// "ERROR: widget.newButton: width expected a number, got string". NaN passes as a number.
std::string buttonWording(const Misuse& m) {
    return std::string(m.where) + ": " + std::string(m.field) + " expected a number, got " +
           std::string(m.got.typeName());
}

// Needs a list of at least three entries, all of them numbers; a single entry of another type
// rejects the whole colour. The fourth is the alpha and defaults to 1, so {1, 0, 0} becomes {1, 0,
// 0, 1}.
std::optional<Color> colorOf(const Value& v) {
    if (!v.isTable()) return std::nullopt;
    const Values c = v.asTable()->listValues();
    if (c.size() < 3) return std::nullopt;
    for (const Value& part : c)
        if (!part.isNumber()) return std::nullopt;
    return Color{c[0].asNumber(), c[1].asNumber(), c[2].asNumber(), c.size() > 3 ? c[3].asNumber() : 1.0};
}

// Anything but a function becomes an empty Function, which touch() tests for before calling.
Function functionOr(const Value& v) { return v.isFunction() ? v.asFunction() : Function(); }

// The box of a child in its parent's units (position, scale and rotation included).
Bounds boxOf(const DisplayObject& object) { return object.boundsUnder(object.localTransform()); }
// A null object measures 0, so the placement arithmetic needs no separate check. The size includes
// the object's own scale, which matters for a scaled label.
double widthOf(const DisplayObjectPtr& o) { return o ? boxOf(*o).width() : 0; }
double heightOf(const DisplayObjectPtr& o) { return o ? boxOf(*o).height() : 0; }

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for non-ASCII bytes.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Reads the options in the order the button is built, so that of two faults the earlier raises,
// and reads a field only where the mode uses it.
struct ButtonOptionsReader {
    // The members are references to the arguments and the local result of fromValue, so a reader
    // must not outlive that call. The theme may be null, and is tested before a direct lookup in
    // it.
    const OptionReader& read;
    const TablePtr& theme;
    WidgetButtonOptions& o;

    std::optional<double> number(const char* key) const { return read.optionalNumber(key, Finite::Any); }
    std::optional<double> themeNumber(const char* key) const {
        return OptionReader(kPrefixWhere, Value(theme), &buttonWording).optionalNumber(key, Finite::Any);
    }
    // The option wins and the theme is asked only when the option is absent: width = 120 with a
    // theme width of 200 gives 120.
    std::optional<double> sized(const char* key) const {
        const auto own = number(key);
        return own ? own : themeNumber(key);
    }

    // Looks for a number among the options first, clamped to the range of int, then for the
    // theme's entry under the same key. An empty result means "not given", which look() uses to
    // choose the mode.
    std::optional<int> frame(const char* key, bool useTheme) const {
        if (const auto n = read.numberOr(key)) return clampToInt(*n);
        if (useTheme && theme) return widget::themeFrameIndex(theme, theme->get(key));
        return std::nullopt;
    }

    void place() {
        o.x = number("x");
        o.y = number("y");
        // Both x and y are needed to place by centre coordinates; with only one of them, left and
        // top are read as well and default to 0. create() repeats this test when it fills the
        // group's parameters.
        if (!(o.x && o.y)) {
            o.left = number("left").value_or(0);
            o.top = number("top").value_or(0);
        }
        o.id = read.textOr("id").value_or("widget_button");
        // A name that matches none of the four directories leaves baseDir unset, and create() then
        // keeps the group's default.
        if (const auto base = read.stringOr("baseDir")) {
            for (BaseDirectory b :
                 {BaseDirectory::Resource, BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches})
                if (baseDirectoryName(b) == *base) o.baseDir = b;
        }
    }

    // Settles the mode and checks what that mode requires. The flags are worked out in order of
    // precedence, each one excluding those before it, so moving a test changes which look wins
    // when options are combined.
    void look() {
        // Frames of the theme stand in only for options that draw nothing of their own.
        bool ownLook = read.has("defaultFrame") || read.has("overFrame") || read.has("defaultFile") ||
                       read.has("overFile") || read.has("shape") || read.flag("textOnly", false);
        // One piece frame among the options is enough to shut out the theme's frames; the two
        // sources are never mixed within a button. Width and height do not count as a look, so
        // they can accompany a theme's frames.
        for (const auto& [normal, over] : kPieceFrames) ownLook = ownLook || read.has(normal) || read.has(over);
        const bool useTheme = !ownLook;

        std::optional<int> defaultFrame = frame("defaultFrame", useTheme);
        std::optional<int> overFrame = frame("overFrame", useTheme);
        std::optional<std::string> defaultFile = read.textOr("defaultFile");
        std::optional<std::string> overFile = read.textOr("overFile");
        const bool textOnly = read.flag("textOnly", false);
        const std::string shape = lower(read.stringOr("shape").value_or(""));
        o.sheet = read.get("sheet").as<ImageSheet>();
        o.width = sized("width");
        o.height = sized("height");

        // The nine-slice look needs all 18 indexes, nine for each state; a single missing one
        // rules it out.
        bool allPieces = true;
        std::array<std::pair<std::optional<int>, std::optional<int>>, 9> pieceFrames;
        for (std::size_t i = 0; i < kPieceFrames.size(); ++i) {
            pieceFrames[i] = {frame(kPieceFrames[i].first, useTheme), frame(kPieceFrames[i].second, useTheme)};
            allPieces = allPieces && pieceFrames[i].first && pieceFrames[i].second;
        }

        // Nine-slice is chosen only when nothing else was asked for: one frame, one file or
        // textOnly is enough to turn it down even with the pieces complete.
        const bool nineSlice = !defaultFrame && !overFrame && !defaultFile && !overFile && !textOnly && allPieces;
        // The size may have come from the theme through sized(). It is required because
        // buildNineSlice stretches the pieces to it and dereferences both values. The theme's
        // sheet is only checked for being named here; it is fetched during the build.
        if (nineSlice) {
            if (!o.width) expected("width");
            if (!o.height) expected("height");
            if (!o.sheet && !(theme && theme->get("sheet").isString()))
                expected("9 piece frame or default/over frame definition");
        }
        // A shape name takes precedence over a default frame. The sheet must come from the options
        // here, unlike for nine-slice, where the theme's may serve.
        const bool twoFrame = !nineSlice && defaultFrame && shape.empty();
        if (twoFrame && !o.sheet) expected("sheet definition");
        if (!nineSlice) {
            // A default frame alone serves both states, so pressing leaves the picture as it is.
            // An over frame alone is refused, since there would be nothing to show at rest.
            if (defaultFrame && !overFrame) overFrame = defaultFrame;
            if (overFrame && !defaultFrame) expected("defaultFrame definition");
        }
        // The same rule for files. It also runs for shapes, so a shape given only defaultFile gets
        // that file as its pressed image. Two-frame buttons skip it because their files are
        // dropped just below.
        if (!nineSlice && !twoFrame) {
            if (defaultFile && !overFile) overFile = defaultFile;
            if (overFile && !defaultFile) expected("defaultFile definition");
        }
        // textOnly switches the shape off.
        const bool shapeMode = !shape.empty() && !nineSlice && !twoFrame && !textOnly;
        if (twoFrame) defaultFile = overFile = std::nullopt;
        // The shape's pressed look is the over image: without it there is nothing to show.
        if (shapeMode && !overFile) expected("overFile definition");

        using Mode = WidgetButton::Mode;
        // Files are tested before textOnly, so textOnly takes effect only when neither frames nor
        // a file pair claimed the button. If no branch applies, the mode is left as it was and
        // fromValue stops early on None.
        if (nineSlice) o.mode = Mode::NineSlice;
        else if (twoFrame) o.mode = Mode::TwoFrame;
        else if (defaultFile && overFile && !shapeMode) o.mode = Mode::ImageFiles;
        else if (shapeMode) o.mode = Mode::Shape;
        else if (textOnly) o.mode = Mode::TextOnly;

        if (nineSlice) {
            // nineSlice implies allPieces, so both optionals hold a value for each index.
            for (std::size_t i = 0; i < 9; ++i) o.pieceFrames[i] = {*pieceFrames[i].first, *pieceFrames[i].second};
        }
        if (twoFrame) {
            o.defaultFrame = *defaultFrame;
            o.overFrame = *overFrame;
        }
        o.defaultFile = defaultFile.value_or("");
        o.overFile = overFile.value_or("");
        if (shapeMode) o.shape = shape;
    }

    // Extra content needs its `default` part, and every part a display object and numeric offsets.
    void extraContent() {
        const Value extra = read.get("extraContent");
        if (extra.isNil()) return;
        // buildExtraView dereferences the group and reads the offsets without testing them again,
        // so a part must pass all three conditions here.
        auto partOk = [](const Value& part) {
            return part.isTable() && part["group"].as<DisplayObject>() && part["xOffset"].isNumber() &&
                   part["yOffset"].isNumber();
        };
        if (!extra.isTable() || !partOk(extra["default"]) || (!extra["over"].isNil() && !partOk(extra["over"])))
            expected("extraContent definition");
        o.extraContent = extra.asTable();
    }

    // Sets sevenStyle, which label() reads for its font and size defaults, so this has to run
    // first.
    void labelLook() {
        const bool seven = widget::isSevenStyleTheme();
        o.sevenStyle = seven;
        Value colors = read.get("labelColor");
        // The theme's label colour counts only under the seven style; under other themes the
        // options alone can change the colour.
        if (colors.isNil() && seven && theme) colors = theme->get("labelColor");
        if (colors.isTable()) {
            // The default colour is written to both states and the over colour then replaces the
            // second. With only a default given, the label keeps its colour when pressed.
            if (auto c = colorOf(colors["default"])) o.labelColor = o.labelOverColor = *c;
            if (auto c = colorOf(colors["over"])) o.labelOverColor = *c;
        }
        const Value scales = read.get("labelScale");
        // A missing axis counts as 1 and a missing table gives the fallback. For labelScale =
        // {default = {xScale = 2}} the normal scale is (2, 1), and the pressed one copies it
        // because there is no over table.
        auto scaleOf = [](const Value& s, Point fallback) {
            if (!s.isTable()) return fallback;
            return Point{s["xScale"].numberOr(1), s["yScale"].numberOr(1)};
        };
        if (scales.isTable()) {
            o.labelScale = scaleOf(scales["default"], o.labelScale);
            o.labelOverScale = scales["over"].isTable() ? scaleOf(scales["over"], o.labelOverScale) : o.labelScale;
        }
        // The text is kept as given; the builder treats anything other than "left" and "right" as
        // centred.
        o.labelAlign = read.get("labelAlign").stringOr("center");
        o.labelXOffset = number("labelXOffset").value_or(0);
        o.labelYOffset = number("labelYOffset").value_or(0);
        o.alphaFade = theme && theme->get("alphaFade").truthy();
    }

    void shapeLook() {
        // Read before the mode test because image-file buttons need them too. They are kept apart
        // from o.width and o.height, which may hold the theme's size.
        o.fileWidth = number("width");
        o.fileHeight = number("height");
        if (o.mode != WidgetButton::Mode::Shape) return;
        if (o.shape == "roundedrect" || o.shape == "roundedrectangle") {
            o.cornerRadius = number("cornerRadius").value_or(4);
        } else if (o.shape == "circle") {
            o.radius = number("radius").value_or(50);
        } else if (o.shape == "polygon") {
            // The list is flat, x then y, and a last number without a partner is dropped: {0, 0,
            // 10, 0, 5} gives the points (0, 0) and (10, 0). buildShape replaces a list of fewer
            // than three points.
            const Value v = read.get("vertices");
            if (v.isTable()) {
                const Values flat = v.asTable()->listValues();
                for (std::size_t i = 0; i + 1 < flat.size(); i += 2)
                    o.vertices.push_back({flat[i].numberOr(0), flat[i + 1].numberOr(0)});
            }
        }
        const Value fill = read.get("fillColor");
        o.fillDefault = colorOf(fill["default"]);
        o.fillOver = colorOf(fill["over"]);
        const Value stroke = read.get("strokeColor");
        // The stroke width may be a number or a string. strtod reads the leading number, so "3"
        // gives 3 and a string without one gives 0, which means no stroke.
        const Value strokeWidth = read.get("strokeWidth");
        double sw = strokeWidth.numberOr(0);
        if (strokeWidth.isString()) sw = std::strtod(strokeWidth.asString().c_str(), nullptr);
        o.strokeDefault = colorOf(stroke["default"]);
        o.strokeOver = colorOf(stroke["over"]);
        // A stroke needs both a positive width and a strokeColor option.
        o.hasStroke = sw > 0 && !stroke.isNil();
        o.strokeWidth = sw;
    }

    void label() {
        const bool seven = o.sevenStyle;
        o.label = read.textOr("label").value_or("");
        o.labelWidth = number("labelWidth");
        o.labelHeight = number("labelHeight");
        // The font is taken from the options, then the theme, then the seven style's own default.
        // It may stay nil, in which case makeLabel leaves it out of the text options.
        Value font = read.get("font");
        if (font.isNil() && theme) font = theme->get("font");
        if (font.isNil() && seven) font = Value("HelveticaNeue-Light");
        o.font = font;
        Value size = read.get("fontSize");
        if (size.isNil() && theme) size = theme->get("fontSize");
        // A size that is missing in both places, or is not a number, becomes 17 under the seven
        // style and 14 otherwise.
        o.fontSize = size.numberOr(seven ? 17.0 : 14.0);
        o.emboss = read.flag("emboss", false);
        // Relies on extraContent() having run, since the index sits inside that table. Without a
        // zIndex the extra view is added on top of what the button already holds.
        if (o.extraContent) {
            if (const auto z = numberIn(o.extraContent->get("zIndex"))) o.extraZIndex = clampToInt(*z);
        }
    }

    void callbacks() {
        o.isEnabled = read.flag("isEnabled", true);
        o.onPress = functionOr(read.get("onPress"));
        o.onDrag = functionOr(read.get("onDrag"));
        o.onRelease = functionOr(read.get("onRelease"));
        o.onEvent = functionOr(read.get("onEvent"));
    }
};

}  // namespace

// The reader fills o in place, and the order of the calls matters: look() sets the mode that
// shapeLook() tests, and labelLook() and extraContent() set what label() uses. With mode None the
// rest is skipped, so faults in the remaining options are not reported.
WidgetButtonOptions WidgetButtonOptions::fromValue(const Value& options, const TablePtr& theme) {
    const OptionReader read(kPrefixWhere, options, &buttonWording);
    WidgetButtonOptions o;
    ButtonOptionsReader reader{read, theme, o};
    reader.place();
    reader.look();
    if (o.mode == WidgetButton::Mode::None) return o;
    reader.extraContent();
    reader.labelLook();
    reader.shapeLook();
    reader.label();
    reader.callbacks();
    return o;
}

// Fills a newly made button with its display objects. It relies on the checks of look(): a
// nine-slice has a width and height, a two-frame button a sheet, and file and shape buttons an
// over file. Options passed straight to the typed create() must keep the same rules.
struct WidgetButtonBuilder {
    const WidgetButtonOptions& o;
    const TablePtr& theme;
    WidgetButton& w;

    // The given size is used only when both width and height are present; with just one of them
    // the image is drawn at its own size. A file that cannot be loaded raises instead of leaving a
    // null view behind.
    ImageObjectPtr image(const std::string& file, std::optional<double> width, std::optional<double> height) const {
        ImageObjectPtr out = width && height ? display::newImageRect(w, file, *width, *height, w.baseDir())
                                             : display::newImage(w, file, w.baseDir());
        if (!out) throw Error(std::string(kPrefix) + "cannot load image file " + file);
        return out;
    }

    // Makes two sequences of one frame each. setLook() selects them by the names "default" and
    // "over", so the names must agree in both places. The sprite is added to the button at once,
    // so the order of calls is the drawing order.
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

    // The order is deliberate: the view comes first so that the label is drawn above it and can be
    // placed by its measured size, and the extra content follows because it is placed at the
    // view's centre. With mode None the button stays an empty group without a touch listener.
    void build() {
        using Mode = WidgetButton::Mode;
        w.mode_ = o.mode;
        if (w.mode_ == Mode::None) return;

        w.sevenStyle_ = o.sevenStyle;
        w.labelColor_.normal = o.labelColor;
        w.labelColor_.over = o.labelOverColor;
        w.labelScale_.normal = o.labelScale;
        w.labelScale_.over = o.labelOverScale;
        w.align_ = o.labelAlign == "left"    ? WidgetButton::Align::Left
                   : o.labelAlign == "right" ? WidgetButton::Align::Right
                                             : WidgetButton::Align::Center;
        w.labelXOffset_ = o.labelXOffset;
        w.labelYOffset_ = o.labelYOffset;
        w.alphaFade_ = o.alphaFade;

        switch (w.mode_) {
            case Mode::NineSlice: buildNineSlice(*o.width, *o.height); break;
            case Mode::TwoFrame: {
                w.imageSheet_ = o.sheet;
                auto s = sprite(o.sheet, o.defaultFrame, o.overFrame);
                // With a centred anchor, half the size puts the top left corner at the group's
                // origin: a 100 by 40 frame goes to (50, 20).
                s->setPosition(widthOf(s) / 2, heightOf(s) / 2);
                w.view_ = s;
                break;
            }
            case Mode::ImageFiles: {
                // Image files take their size from the options alone, never from the theme.
                auto normal = image(o.defaultFile, o.fileWidth, o.fileHeight);
                normal->setPosition(widthOf(normal) / 2, heightOf(normal) / 2);
                // The over image shares the default image's centre, so two files of different
                // sizes stay aligned, and it stays hidden until the button is pressed.
                auto over = image(o.overFile, o.fileWidth, o.fileHeight);
                over->setPosition(normal->x(), normal->y());
                over->setVisible(false);
                w.view_ = normal;
                w.overImage_ = over;
                break;
            }
            case Mode::Shape: buildShape(); break;
            default: break;
        }

        makeLabel();
        if (w.mode_ == Mode::TextOnly) {
            // The label doubles as the view, so code that works on view_ also serves text buttons.
            w.view_ = w.label_;
            w.label_->setPosition(widthOf(w.label_) / 2, heightOf(w.label_) / 2);
        } else {
            // The fallback of 0 is never used for nine-slice, whose size is required; the other
            // modes measure their view and ignore these arguments.
            placeLabel(o.width.value_or(0), o.height.value_or(0));
        }

        if (o.extraContent) {
            // A nine-slice button has no single view object, so its extra content is placed from
            // the group's origin.
            const Point at = w.mode_ == Mode::NineSlice ? Point{0, 0} : Point{w.view_->x(), w.view_->y()};
            buildExtraView(o.extraContent, at);
        }

        // The listener is stored in the button itself, so a strong pointer here would form a cycle
        // and the button would never be freed. Once the button is gone the listener still answers
        // true.
        std::weak_ptr<WidgetButton> weak = std::static_pointer_cast<WidgetButton>(w.self());
        w.listener_ = Function([weak](const Values& a) -> Values {
            auto button = weak.lock();
            const Value& event = arg(a, 0);
            if (!button || !event.isTable()) return {Value(true)};
            return {Value(button->touch(event.asTable()))};
        });
        w.addEventListener("touch", w.listener_);
    }

    // Goes through a table so that the label gets the same option handling as any other text.
    // Absent sizes and a nil font are left out of it. The label starts with the normal colour and
    // scale, matching the default look.
    void makeLabel() {
        auto t = Table::make();
        t->set("text", o.label);
        if (o.labelWidth) t->set("width", *o.labelWidth);
        if (o.labelHeight) t->set("height", *o.labelHeight);
        if (!o.font.isNil()) t->set("font", o.font);
        t->set("fontSize", o.fontSize);
        t->set("align", w.align_ == WidgetButton::Align::Left    ? "left"
                        : w.align_ == WidgetButton::Align::Right ? "right"
                                                                 : "center");
        TextOptions options = TextOptions::fromValue(Value(t));
        TextObjectPtr label = o.emboss ? std::make_shared<EmbossedText>(std::move(options))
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
        // The label is aligned to the centres of the corner pieces. With a left corner centred at
        // x = 10 and a label 60 wide, Left gives 10 + 30 = 40, so the text spans 10 to 70.
        if (w.mode_ == WidgetButton::Mode::NineSlice) {
            const auto& tl = w.pieces_[WidgetButton::TL];
            const auto& tr = w.pieces_[WidgetButton::TR];
            double x = width / 2 + w.labelXOffset_;
            if (w.align_ == WidgetButton::Align::Left) x = tl->x() + lw / 2 + w.labelXOffset_;
            if (w.align_ == WidgetButton::Align::Right) x = tr->x() - lw / 2 + w.labelXOffset_;
            // A height below 30 counts as 30: a button 20 high gets its label at y = 15 plus the
            // offset.
            label->setPosition(x, std::max(height, 30.0) / 2 + w.labelYOffset_);
            return;
        }
        w.alignLabel();
        label->setY(heightOf(w.view_) / 2 + w.labelYOffset_);
    }

    // Draws the resting look as a vector shape and the pressed look as the over image, both
    // centred on the same point. A shape name that matches no branch becomes a 150 by 50 rectangle
    // whatever size was asked for.
    void buildShape() {
        DisplayObjectPtr s;
        const double W = o.width.value_or(150), H = o.height.value_or(50);
        const std::string& shape = o.shape;
        if (shape == "rect" || shape == "rectangle") {
            s = std::make_shared<Rect>(W, H);
        } else if (shape == "roundedrect" || shape == "roundedrectangle") {
            s = std::make_shared<RoundedRect>(W, H, o.cornerRadius);
        } else if (shape == "circle") {
            s = std::make_shared<Circle>(o.radius);
        } else if (shape == "polygon") {
            std::vector<Point> points = o.vertices;
            // A polygon needs three points; with fewer, this triangle pointing right is drawn
            // instead.
            if (points.size() < 3) points = {{-20, -25}, {20, 0}, {-20, 25}};
            s = std::make_shared<Polygon>(points);
        } else {
            s = std::make_shared<Rect>(150, 50);
        }
        // The default colours are kept in the button because setLook() applies them again when the
        // press ends.
        w.fillDefault_ = o.fillDefault;
        w.fillOver_ = o.fillOver;
        if (w.fillDefault_) s->setFillColor(*w.fillDefault_);
        w.strokeDefault_ = o.strokeDefault;
        w.strokeOver_ = o.strokeOver;
        w.hasStroke_ = o.hasStroke;
        if (w.hasStroke_) {
            w.strokeWidth_ = o.strokeWidth;
            s->setStrokeWidth(o.strokeWidth);
            if (w.strokeDefault_) s->setStrokeColor(*w.strokeDefault_);
        }
        w.insert(s);
        s->setPosition(widthOf(s) / 2, heightOf(s) / 2);
        auto over = image(o.overFile, o.fileWidth, o.fileHeight);
        over->setPosition(s->x(), s->y());
        over->setVisible(false);
        w.view_ = s;
        w.overImage_ = over;
    }

    // Lays out nine sprites so that the corners keep their size and the edges and middle stretch.
    // For 200 by 100 with pieces of 20 by 20, the stretch is 160 by 60: the top row is centred at
    // x = 10, 100 and 190, the middle row at y = 50 and the bottom row at y = 90.
    void buildNineSlice(double W, double H) {
        // A sheet from the options wins over the theme's. This is where a sheet named by the theme
        // but not available is reported.
        ImageSheetPtr sheet = o.sheet ? o.sheet : widget::themeSheet(theme);
        if (!sheet) {
            throw Error(std::string(kPrefix) + "cannot load image file " +
                        (theme ? theme->get("sheet") : Value()).toString());
        }
        w.imageSheet_ = sheet;
        w.nineWidth_ = W;
        for (std::size_t i = 0; i < 9; ++i)
            w.pieces_[i] = sprite(sheet, o.pieceFrames[i].first, o.pieceFrames[i].second);
        using P = WidgetButton::Piece;
        auto& p = w.pieces_;
        auto cw = [&](P k) { return widthOf(p[k]); };
        auto ch = [&](P k) { return heightOf(p[k]); };

        // Each placement reads the positions and sizes set before it, so the sequence matters: the
        // top row is laid from left to right, then the middle row, and the bottom row hangs from
        // the middle piece's lower edge.
        p[P::TL]->setPosition(cw(P::TL) / 2, ch(P::TL) / 2);
        const double corners = cw(P::TL) + cw(P::TR);
        const double cornersHigh = ch(P::TL) + ch(P::TR);
        // Clamped at 0 so that a button smaller than its corners does not ask for a negative size.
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
        // Taken after the stretching is finished, because setLook() sets these sizes again each
        // time it changes a piece's sequence.
        for (std::size_t i = 0; i < 9; ++i) w.pieceSizes_[i] = {p[i]->width(), p[i]->height()};

        const bool narrow = W <= corners;
        const bool low = H <= cornersHigh;
        // With no room between the corners, the middle column is hidden and the right column moves
        // up against the left one. For W = 30 and corners 20 wide, the right column is centred at
        // 10 + 10 + 10 = 30, so the button is drawn 40 wide.
        if (narrow) {
            for (P k : {P::TM, P::M, P::BM}) p[k]->setVisible(false);
            for (P k : {P::TR, P::MR, P::BR}) p[k]->setX(p[P::TL]->x() + cw(P::TL) / 2 + cw(P::BR) / 2);
        }
        // The same idea for height: the middle row is hidden and the bottom row starts at the
        // lower edge of the top left corner. When the button is narrow as well, only the four
        // corners remain visible.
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

    // Puts the caller's objects into one group at the given point, each at its own offset within
    // it. The over part is optional; without it setLook() leaves the default part showing while
    // the button is pressed.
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
        // With a zIndex the group goes to that place among the button's children, which can put it
        // beneath the label or the view.
        if (o.extraZIndex) w.insert(*o.extraZIndex, group);
        else w.insert(group);
        w.extraView_ = group;
    }
};

WidgetButton::WidgetButton(widget::WidgetGroupParams params) : WidgetGroup(std::move(params)) {}

WidgetButton::~WidgetButton() = default;

// Null options count as an empty table, so the checks that follow have a table to read.
WidgetButtonPtr WidgetButton::create(const TablePtr& options, const TablePtr& theme) {
    const TablePtr opts = options ? options : Table::make();
    widget::checkOptions(opts, theme, "newButton", "button");
    return create(WidgetButtonOptions::fromValue(Value(opts), theme), theme);
}

// Works in two steps because the builder needs a shared pointer to the button for its listener,
// which exists only once make_shared has returned.
WidgetButtonPtr WidgetButton::create(const WidgetButtonOptions& options, const TablePtr& theme) {
    widget::WidgetGroupParams params;
    if (!(options.x && options.y)) {
        params.left = options.left;
        params.top = options.top;
    }
    params.id = options.id;
    if (options.baseDir) params.baseDir = *options.baseDir;
    params.widgetType = "button";
    auto button = std::make_shared<WidgetButton>(params);
    WidgetButtonBuilder{options, theme, *button}.build();
    // An empty button keeps its initial state and gets no callbacks, as it has no listener that
    // could call them.
    if (button->mode_ != Mode::None) {
        button->enabled_ = options.isEnabled;
        button->onPress_ = options.onPress;
        button->onDrag_ = options.onDrag;
        button->onRelease_ = options.onRelease;
        button->onEvent_ = options.onEvent;
    }
    widget::applyPosition(*button, options.x, options.y);
    return button;
}

// A nine-slice button is its own view, as its pieces sit directly in the group. The cast is needed
// because a const method gets a const pointer from shared_from_this().
DisplayObjectPtr WidgetButton::view() const {
    if (mode_ == Mode::NineSlice)
        return std::const_pointer_cast<DisplayObject>(
            std::static_pointer_cast<const DisplayObject>(shared_from_this()));
    return view_;
}

// Places the label horizontally again after its width changed. A centred label in a nine-slice
// button needs no move, and a text button's label is the view itself.
void WidgetButton::alignLabel() {
    if (!label_ || mode_ == Mode::TextOnly || mode_ == Mode::None) return;
    const double lw = widthOf(label_);
    if (mode_ == Mode::NineSlice) {
        if (align_ == Align::Left) label_->setX(pieces_[TL]->x() + lw / 2 + labelXOffset_);
        if (align_ == Align::Right) label_->setX(pieces_[TR]->x() - lw / 2 + labelXOffset_);
        return;
    }
    // Left and right keep 10 units from the view's edge. For a view 100 wide centred at 50 and a
    // label 40 wide, Left gives 50 - 50 + 20 + 10 = 30, so the text spans 10 to 50; Right gives
    // 70, spanning 50 to 90.
    const double vw = widthOf(view_);
    double x = view_->x() + labelXOffset_;
    if (align_ == Align::Left) x = view_->x() - vw / 2 + lw / 2 + 10 + labelXOffset_;
    if (align_ == Align::Right) x = view_->x() + vw / 2 - lw / 2 - 10 + labelXOffset_;
    label_->setX(x);
}

// Does nothing on a button of mode None, which has no label.
void WidgetButton::setLabel(const std::string& text) {
    if (!label_) return;
    label_->setText(text);
    alignLabel();
}

std::string WidgetButton::getLabel() const { return label_ ? label_->text() : std::string(); }

void WidgetButton::setFillColor(Color c) {
    switch (mode_) {
        // Both images are tinted, so the colour also shows while the button is pressed.
        case Mode::ImageFiles:
        case Mode::Shape:
            view_->setFillColor(c);
            overImage_->setFillColor(c);
            break;
        case Mode::TwoFrame: view_->setFillColor(c); break;
        case Mode::NineSlice:
            // The pieces are direct children of the button, so the loop goes over the children,
            // passing over the label and anything that takes no fill.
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

// Ends a press from outside, without calling a callback. With focus_ cleared, later moves and the
// end of the same touch no longer change the look or reach onDrag and onRelease.
void WidgetButton::loseFocus() {
    if (mode_ == Mode::None) return;
    setLook(Look::Default);
    focus_ = false;
    releaseFocus();
    if (mode_ == Mode::Shape && alphaFade_) tweenLabelAlpha(1);
}

// An event already being handled still finishes with the old callbacks, because touch() works on
// copies.
void WidgetButton::dropCallbacks() { onPress_ = onDrag_ = onRelease_ = onEvent_ = Function(); }

// Clears the stage focus only if this button still holds it for that touch, so an object that has
// taken the focus over keeps it. A nil focusId_ means there is nothing to give back.
void WidgetButton::releaseFocus() {
    Stage* stage = this->stage();
    if (!stage || focusId_.isNil()) return;
    if (stage->focus(focusId_).get() == this) stage->setFocus(nullptr, focusId_);
    focusId_ = Value();
}

void WidgetButton::tweenLabelAlpha(double alpha) {
    // Through the library's tween service, so that a service installed in place of the engine's
    // (a recorder, a test's fake) sees this tween as well.
    if (!QKTransition::hasPlatform() || !label_ || mode_ == Mode::TextOnly) return;
    QKTransition::to(Value(std::static_pointer_cast<DisplayObject>(label_)),
                     Table::make({{"time", 50}, {"alpha", alpha}}));
}

// Puts the whole button into one look: view, label and extra content together. It calls no
// callbacks and leaves the focus alone.
void WidgetButton::setLook(Look look) {
    const bool over = look == Look::Over;
    switch (mode_) {
        case Mode::ImageFiles:
            view_->setVisible(!over);
            overImage_->setVisible(over);
            break;
        // The cast holds because in this mode the builder always stores a sprite as the view.
        case Mode::TwoFrame: std::static_pointer_cast<Sprite>(view_)->setSequence(over ? "over" : "default"); break;
        case Mode::Shape:
            if (over) {
                view_->setVisible(false);
                overImage_->setVisible(true);
            } else {
                // The default fill and stroke are set again before the shape is shown, so it
                // returns with the colours from its options.
                if (fillDefault_) view_->setFillColor(*fillDefault_);
                if (hasStroke_ && strokeDefault_) view_->setStrokeColor(*strokeDefault_);
                view_->setVisible(true);
                overImage_->setVisible(false);
            }
            break;
        case Mode::NineSlice:
            // The size is set after the sequence, so a piece keeps its stretched size in both
            // looks.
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
    // Places the view again because the new look may have another size. If the default frame is
    // 100 wide and the over frame 120, the centre moves from 50 to 60 and the left edge stays at
    // 0. Nine-slice pieces keep their places.
    if (mode_ != Mode::NineSlice && view_) view_->setPosition(widthOf(view_) / 2, heightOf(view_) / 2);
}

// Handles one touch event and always answers true, so the touch counts as handled even on a
// disabled button. The callbacks come in two exclusive styles: onPress, onDrag and onRelease run
// only without onEvent, and onEvent only without onPress and onRelease.
bool WidgetButton::touch(const TablePtr& event) {
    const Value self = Value(std::static_pointer_cast<DisplayObject>(this->self()));
    if (mode_ != Mode::Shape) event->set("button", self);
    if (mode_ != Mode::NineSlice) event->set("target", self);
    if (!enabled_ || mode_ == Mode::None) return true;

    const std::string phase = event->get("phase").stringOr("");
    // When the event carries no button, as with a shape, the touch is tested against the view
    // alone; otherwise it is tested against the whole group, label and extra content included.
    const DisplayObject& bounds = event->get("button").isNil() ? viewObject() : *this;
    const bool inside = widget::withinBounds(bounds, Point{event->get("x").numberOr(0), event->get("y").numberOr(0)});
    // Callbacks may remove or silence the widget; hold what this event needs.
    const Function onPress = onPress_, onDrag = onDrag_, onRelease = onRelease_, onEvent = onEvent_;
    auto keepAlive = this->self();

    if (phase == "began") {
        setLook(Look::Over);
        if (sevenStyle_) tweenLabelAlpha(0.5);
        if (onPress && !onEvent) onPress({Value(event)});
        // Checked after onPress, which may have removed the button from the display; focus is then
        // not taken. The touch's id is kept so that releaseFocus() gives back the focus of this
        // same finger.
        if (viewObject().parent()) {
            focus_ = true;
            focusId_ = event->get("id");
            if (Stage* stage = this->stage()) stage->setFocus(keepAlive, focusId_);
        }
    } else if (focus_) {
        // The look follows the finger: it goes back to default outside the bounds and to over on
        // return. Comparing with look_ avoids setting the over look again on each move inside.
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
            // The release callback runs before the look and the focus are reset, and only if the
            // finger is still within the bounds.
            if (inside && onRelease && !onEvent) onRelease({Value(event)});
            setLook(Look::Default);
            if (sevenStyle_) tweenLabelAlpha(1);
            focus_ = false;
            releaseFocus();
        }
    }
    if (onEvent && !onPress && !onRelease) {
        // For onEvent, lifting the finger outside the button is reported as "cancelled", so a
        // handler can take "ended" as a completed press. The change is made in the event table
        // itself.
        if (phase == "ended" && !inside) event->set("phase", "cancelled");
        onEvent({Value(event)});
    }
    return true;
}

// Answers the underscore names that scripts read from a button; other names go on to the group.
Value WidgetButton::getProperty(std::string_view name) const {
    if (name == "_view") return Value(view());
    if (name == "_pressedState") return Value(pressedState());
    if (name == "_isEnabled") return Value(enabled_);
    if (name == "_imageSheet") return Value(imageSheet_);
    return WidgetGroup::getProperty(name);
}

// Gives up the button's own reference to the sheet; "_imageSheet" reads as empty from then on.
void WidgetButton::finalizeWidget() { imageSheet_.reset(); }

namespace widget_button {

// A builder that is already set is kept, so calling this again changes nothing.
void install() {
    if (widget::hasButtonBuilder()) return;
    widget::setButtonBuilder([](const TablePtr& options, const TablePtr& theme) -> DisplayObjectPtr {
        return WidgetButton::create(options, theme);
    });
}

Value makeModule() {
    auto module = Table::make();
    // Arguments that are not tables are passed as null: missing options then become an empty table
    // in create(), and a missing theme means none.
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(WidgetButton::create(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr,
                                                      arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr));
                }));
    return Value(module);
}

// Definitions that already exist under these names are left in place. The button builder is
// installed by the toolkit module's loader, before the toolkit table is made, and not by defining
// the modules.
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
    QKRequire::defineUnlessDefined(libPath + kToolkitModuleName, [](const std::string&) {
        install();
        return Value(widget::makeToolkitTable());
    });
}

}  // namespace widget_button
}  // namespace qk
