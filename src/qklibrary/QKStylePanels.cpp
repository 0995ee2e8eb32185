/*
 * Builds styled groups from option tables: borders, boxes, title bars, value holders and rows of
 * page markers. The group constructors fill the options, resolve the style, insert children around
 * the group's own origin and set the group's position last. BorderBuilder does the arithmetic for
 * newBorder, which newBox also calls for its frame; header and holder labels go through textFrom
 * to newText. The groups keep pointers to the children that setText, setValue, setIndex and
 * getProperty need later. Children go in back to front, so insertion order matters.
 */
#include "qklibrary/QKStylePanels.hpp"

#include <algorithm>
#include <cmath>

#include "platform/OptionReader.hpp"
#include "platform/display/Shapes.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk {

namespace {

// Bounds in the parent's coordinates: a 10 x 40 image turned by 90 degrees measures 40 x 10, the
// size the placement formulas need.
Bounds boxOf(const DisplayObject& o) { return o.boundsUnder(o.localTransform()); }

// Runs a maker under protection: whatever it raises, or an answer that is no display object, comes
// back as `message` plus a line feed and the cause.
DisplayObjectPtr protectedMake(const std::string& message, const std::function<Value()>& make) {
    Value made;
    try {
        made = make();
    } catch (const std::exception& e) {
        throw Error(message + "\n" + e.what());
    }
    auto object = made.as<DisplayObject>();
    if (!object) throw Error(message + "\nno image was made from " + made.toString());
    return object;
}

}  // namespace

DisplayObjectPtr StyledBorder::piece(const std::string& name) const {
    for (const auto& [n, p] : pieces_)
        if (n == name) return p;
    return nullptr;
}

// Makes and places the pieces of one border, which it holds by reference and must not outlive.
// Coordinates are relative to the border's centre with y growing downwards: the top side lies at
// -H / 2, the left one at -W / 2.
struct BorderBuilder {
    StyledBorder& border;
    TablePtr style;
    double W, H;

    // The first flag that is set wins, in the order tiled, scaled, textured; without one the image
    // keeps its natural size. An edge's length must already be in `copy`, since the scaled branch
    // reads it there.
    DisplayObjectPtr make(const TablePtr& copy) {
        static const char* kMessage = "ERROR : QKStyle : newBorder - cant find border image";
        const OptionReader piece("QKStyle", Value(copy));
        DisplayObjectPtr image;
        if (copy->get("tiled").truthy()) {
            image = protectedMake(kMessage, [&] { return Value(QKStyle::newTiledImage(copy)); });
        } else if (copy->get("scaled").truthy()) {
            image = protectedMake(kMessage, [&] { return QKStyle::newImage(copy->get("image")); });
            // An odd count of quarter turns swaps the axes: 90 gives 1 and 180 gives 2. The test
            // is against 0 because -90 leaves a remainder of -1.
            const bool turned = static_cast<long long>(std::llround(image->rotation() / 90)) % 2 != 0;
            // A quarter-turned image shows its height across: its vertical scale stretches the edge.
            if (const Value w = copy->get("width"); w.isNumber()) {
                if (turned) image->setYScale(w.asNumber() / image->height());
                else image->setXScale(w.asNumber() / image->width());
            }
            if (const Value h = copy->get("height"); h.isNumber()) {
                if (turned) image->setXScale(h.asNumber() / image->width());
                else image->setYScale(h.asNumber() / image->height());
            }
        } else if (copy->get("textured").truthy()) {
            image = protectedMake(kMessage, [&] { return Value(QKStyle::newTiledTexturedImage(copy)); });
        } else {
            image = protectedMake(kMessage, [&] { return QKStyle::newImage(copy->get("image")); });
        }
        // The style's scales multiply the fitted ones instead of replacing them: a stretch of 5
        // with an xScale of -1 becomes -5, mirrored at the same length.
        image->setXScale(image->xScale() * piece.numberOr("xScale", 1));
        image->setYScale(image->yScale() * piece.numberOr("yScale", 1));
        return image;
    }

    // The copy keeps the default insets and the length set by edge() out of the style's own table;
    // the next border built from that table would otherwise take the first one's length as a fixed
    // one. Null means that the style has no such piece.
    TablePtr copyOf(const char* name) {
        const Value piece = style->get(name);
        if (!piece.isTable()) return nullptr;
        TablePtr copy = piece.asTable()->shallowcopy();
        QKTable::insertDefaultKeys(
            copy, Table::make({{"insetTop", 0}, {"insetRight", 0}, {"insetBottom", 0}, {"insetLeft", 0}}));
        return copy;
    }

    void add(const char* name, const DisplayObjectPtr& object) {
        border.insert(object);
        border.pieces_.emplace_back(name, object);
    }

    // `farSide` means bottom or right. The order matters: the length goes into the copy, the image
    // is made from it, and its transformed bounds then give the thickness for the position.
    void edge(const char* name, bool horizontal, bool farSide) {
        TablePtr copy = copyOf(name);
        if (!copy) return;
        const OptionReader piece("QKStyle", Value(copy));
        const double w = W / 2, h = H / 2;
        const char* lengthKey = horizontal ? "width" : "height";
        const double before = piece.numberOr(horizontal ? "insetLeft" : "insetTop", 0);
        const double after = piece.numberOr(horizontal ? "insetRight" : "insetBottom", 0);
        // A number under the length key is taken as it is; otherwise the insets come off the side.
        // With W = 200, insetLeft = 20 and insetRight = 30 the length is 150.
        const double L =
            copy->get(lengthKey).isNumber() ? copy->get(lengthKey).asNumber() : (horizontal ? W : H) - before - after;
        // Written as a negation so that a NaN length is left out too.
        if (!(L > 0)) return;
        copy->set(lengthKey, L);
        DisplayObjectPtr image = make(copy);
        const Bounds box = boxOf(*image);
        // Without insets the edge stays centred. With W = 200, insets of 20 and 30 and L = 150,
        // along = -100 + 75 + 20 = -5, so the edge runs from -80 to 70. For a fixed length with
        // both insets, the leading one alone decides.
        double along = 0;
        if (before != 0) along = -(horizontal ? w : h) + L / 2 + before;
        else if (after != 0) along = (horizontal ? w : h) - L / 2 - after;
        // Half the thickness brings the outer face level with the border's side: with H = 100 and
        // a bottom edge 10 thick, y = 50 - 5 = 45, covering 40 to 50.
        if (horizontal) image->setPosition(along, farSide ? h - box.height() / 2 : -h + box.height() / 2);
        else image->setPosition(farSide ? w - box.width() / 2 : -w + box.width() / 2, along);
        add(name, image);
    }

    // Places a corner flush with its two sides, then moves it inwards by the insets of those
    // sides; the other two insets are not read.
    void corner(const char* name, bool right, bool bottom) {
        TablePtr copy = copyOf(name);
        if (!copy) return;
        const OptionReader piece("QKStyle", Value(copy));
        const double w = W / 2, h = H / 2;
        DisplayObjectPtr image = make(copy);
        const Bounds box = boxOf(*image);
        const double x = right ? w - box.width() / 2 - piece.numberOr("insetRight", 0)
                               : -w + box.width() / 2 + piece.numberOr("insetLeft", 0);
        const double y = bottom ? h - box.height() / 2 - piece.numberOr("insetBottom", 0)
                                : -h + box.height() / 2 + piece.numberOr("insetTop", 0);
        image->setPosition(x, y);
        add(name, image);
    }
};

namespace QKStyle {

namespace {

const QKGlobals::ScreenMetrics& screen() { return screenAtLoad(); }

TablePtr resolve(const TablePtr& opts, const char* kind, const char* operation) {
    return resolveStyle(opts->get("style"), getStyleSheet(opts->get("styleSheet"), kind), operation);
}

// `alignKey` exists because headers store the alignment as `textAlign` and holders as `align`. The
// shadow entries are passed as options, which newText prefers to those of the text style itself.
DisplayObjectPtr textFrom(const TablePtr& style, const Value& label, double x, double y, const char* alignKey) {
    auto options = Table::make({{"label", label},
                                {"style", style->get("text")},
                                {"shadowStyle", style->get("shadowText")},
                                {"shadowOffset", style->get("shadowOffset")},
                                {"x", x},
                                {"y", y},
                                {"width", style->get("textWidth")},
                                {"height", style->get("textHeight")},
                                {"align", style->get(alignKey)}});
    return newText(options);
}

}  // namespace

StyledBorderPtr newBorder(const TablePtr& options) {
    const auto& s = screen();
    const TablePtr opts = fillDefaults(
        options,
        Table::make(
            {{"style", 1}, {"x", s.centerX}, {"y", s.centerY}, {"width", s.screenWidth}, {"height", s.screenHeight}}));
    const TablePtr style = resolve(opts, "border", "newBorder");
    const OptionReader given("QKStyle", Value(opts));
    auto border = std::make_shared<StyledBorder>();
    const double W = given.numberOr("width", 0), H = given.numberOr("height", 0);
    auto frame = std::make_shared<Rect>(W, H);
    frame->setVisible(false);
    border->insert(frame);
    BorderBuilder b{*border, style, W, H};
    // Edges go in before corners, so that the corners lie in front where they meet.
    b.edge("topBorder", true, false);
    b.edge("bottomBorder", true, true);
    b.edge("leftBorder", false, false);
    b.edge("rightBorder", false, true);
    b.corner("topLeftCorner", false, false);
    b.corner("topRightCorner", true, false);
    b.corner("bottomRightCorner", true, true);
    b.corner("bottomLeftCorner", false, true);
    border->setAnchorChildren(true);
    border->setPosition(given.numberOr("x", 0), given.numberOr("y", 0));
    return border;
}

StyledBoxPtr newBox(const TablePtr& options) {
    const auto& s = screen();
    const TablePtr opts = fillDefaults(
        options,
        Table::make(
            {{"style", 1}, {"x", s.centerX}, {"y", s.centerY}, {"width", s.screenWidth}, {"height", s.screenHeight}}));
    const TablePtr style = resolve(opts, "box", "newBox");
    const OptionReader given("QKStyle", Value(opts));
    // Covers a style with no inset at all; sides missing from a given inset table read as 0
    // through numberOr below.
    QKTable::insertDefaultKeys(
        style, Table::make({{"inset", Value(Table::make({{"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0}}))}}));
    const Value inset = style->get("inset");
    const double left = inset["left"].numberOr(0), top = inset["top"].numberOr(0);
    const double right = inset["right"].numberOr(0), bottom = inset["bottom"].numberOr(0);
    const double W = given.numberOr("width", 0), H = given.numberOr("height", 0);
    const double innerW = W - left - right, innerH = H - top - bottom;

    auto box = std::make_shared<StyledBox>();
    DisplayObjectPtr background;
    if (!style->get("background").isNil()) {
        background =
            newBackground(Table::make({{"style", style->get("background")}, {"width", innerW}, {"height", innerH}}))
                .as<DisplayObject>();
    } else if (const auto color = colorFrom(style->get("color"))) {
        background = std::make_shared<Rect>(innerW, innerH);
        background->setFillColor(*color);
    }
    if (background) {
        box->insert(background);
        // Half the difference of opposite insets moves the centre: with W = 200, left = 10 and
        // right = 30 the fill is 160 wide at x = -10, running from -90 to 70.
        background->setPosition((left - right) / 2, (top - bottom) / 2);
        box->background_ = background;
    }
    if (!style->get("border").isNil()) {
        // x and y must be given as 0, because newBorder would otherwise fill in the screen centre
        // and push the border away from the box's origin.
        box->border_ =
            newBorder(Table::make({{"style", style->get("border")}, {"x", 0}, {"y", 0}, {"width", W}, {"height", H}}));
        box->insert(box->border_);
    }
    box->setPosition(given.numberOr("x", 0), given.numberOr("y", 0));
    return box;
}

StyledHeaderPtr newHeader(const TablePtr& options) {
    const auto& s = screen();
    const TablePtr opts =
        fillDefaults(options, Table::make({{"style", Value(Table::make({{"xOffset", 0}, {"yOffset", 0}}))},
                                           {"label", ""},
                                           {"x", s.centerX},
                                           {"y", s.screenTop}}));
    const TablePtr style = resolve(opts, "header", "newHeader");
    const OptionReader given("QKStyle", Value(opts)), styled("QKStyle", Value(style));
    QKTable::insertDefaultKeys(style, Table::make({{"xOffset", 0}, {"yOffset", 0}}));
    auto header = std::make_shared<StyledHeader>();
    DisplayObjectPtr background;
    if (style->get("tiled").truthy()) {
        // The size goes into a copy so that the style keeps its own. A width or height in the
        // options wins; the untiled branch reads neither.
        TablePtr copy = style->shallowcopy();
        copy->set("width", opts->get("width").isNil() ? style->get("width") : opts->get("width"));
        copy->set("height", opts->get("height").isNil() ? style->get("height") : opts->get("height"));
        background = newTiledImage(copy);
    } else {
        background = protectedMake("ERROR : QKStyle : newHeader - Cant find header background image",
                                   [&] { return newImage(style->get("image")); });
    }
    header->insert(background);
    header->label_ =
        textFrom(style, opts->get("label"), styled.numberOr("xOffset", 0), styled.numberOr("yOffset", 0), "textAlign");
    header->insert(header->label_);
    header->setAnchorChildren(true);
    header->setPosition(given.numberOr("x", 0), given.numberOr("y", 0));
    return header;
}

StyledHolderPtr newHolder(const TablePtr& options) {
    const auto& s = screen();
    const TablePtr opts =
        fillDefaults(options, Table::make({{"style", 1}, {"label", ""}, {"x", s.screenRight}, {"y", s.screenTop}}));
    const TablePtr style = resolve(opts, "holder", "newHolder");
    const OptionReader given("QKStyle", Value(opts)), styled("QKStyle", Value(style));
    QKTable::insertDefaultKeys(style,
                               Table::make({{"anchorX", 0.5}, {"anchorY", 0.5}, {"xOffset", 0}, {"yOffset", 0}}));
    auto holder = std::make_shared<StyledHolder>();
    holder->background_ = protectedMake("ERROR : QKStyle : newHolder - Cant find holder background",
                                        [&] { return newImage(style->get("image")); });
    holder->background_->setPosition(0, 0);
    holder->insert(holder->background_);
    // textFrom passes no anchors on, so the label is made at 0, 0 with the default ones, then
    // anchored and placed from the style. A reference point there overrides anchorX and anchorY.
    holder->label_ = textFrom(style, opts->get("label"), 0, 0, "align");
    double ax = styled.numberOr("anchorX", 0.5), ay = styled.numberOr("anchorY", 0.5);
    if (!style->get("referencePoint").isNil()) {
        std::tie(ax, ay) = QKUtil::convertReferencePointConstantsToAnchor(style->get("referencePoint"));
    }
    holder->label_->setAnchorX(ax);
    holder->label_->setAnchorY(ay);
    holder->label_->setPosition(styled.numberOr("xOffset", 0), styled.numberOr("yOffset", 0));
    holder->insert(holder->label_);
    holder->setAnchorChildren(true);
    holder->setPosition(given.numberOr("x", 0), given.numberOr("y", 0));
    return holder;
}

PageMarkerPtr newPageMarker(const TablePtr& options) {
    const auto& s = screen();
    const TablePtr opts = fillDefaults(options, Table::make({{"style", 1},
                                                             {"pageNumber", 0},
                                                             {"x", s.centerX},
                                                             {"y", s.screenBottom},
                                                             {"xOffset", 10},
                                                             {"yOffset", 0}}));
    const TablePtr style = resolve(opts, "pageMarker", "newPageMarker");
    const OptionReader given("QKStyle", Value(opts));
    auto marker = std::make_shared<PageMarker>();
    const double pageNumber = given.numberOr("pageNumber", 0);
    // Counts below 1, and NaN, give no markers. The cap of 1e6 is applied while the number is
    // still a double, ahead of the conversion to int.
    const int pages = pageNumber >= 1 ? clampToInt(std::min(pageNumber, 1e6)) : 0;
    double px = 0, py = 0;
    // Positions add up from 0: with an xOffset of 10, three pages stand at 0, 10 and 20. setIndex
    // relies on `markers_` being in page order.
    for (int page = 1; page <= pages; ++page) {
        auto image = protectedMake("ERROR : QKStyle : newPageMarker - cant find marker image",
                                   [&] { return newImage(style->get("defaultImage")); });
        image->setPosition(px, py);
        marker->insert(image);
        marker->markers_.push_back(image);
        px += given.numberOr("xOffset", 0);
        py += given.numberOr("yOffset", 0);
    }
    // Made even when there are no pages. It starts on the marker of page 1, and going in last
    // keeps it in front.
    marker->currentMarker_ = protectedMake("ERROR : QKStyle : newPageMarker - cant find marker image",
                                           [&] { return newImage(style->get("overImage")); });
    marker->currentMarker_->setPosition(0, 0);
    marker->insert(marker->currentMarker_);
    // The markers run to one side of the origin, so the group is anchored by its children as a
    // whole rather than by that origin.
    marker->setAnchorChildren(true);
    marker->setPosition(given.numberOr("x", 0), given.numberOr("y", 0));
    return marker;
}

std::shared_ptr<ScrollView> newScrollView(const TablePtr& options) {
    const auto& s = screen();
    const TablePtr opts = fillDefaults(options, Table::make({{"style", 1},
                                                             {"top", s.screenTop},
                                                             {"left", s.screenLeft},
                                                             {"width", s.screenWidth},
                                                             {"height", s.screenHeight}}));
    const TablePtr style = resolve(opts, "scrollView", "newScrollView");
    // The deep copy keeps the style unchanged, nested tables included. The six keys come from the
    // options even when nil there, so a scrollWidth in the style is overwritten.
    TablePtr copy = style->deepcopy();
    for (const char* key : {"top", "left", "width", "height", "scrollWidth", "scrollHeight"})
        copy->set(key, opts->get(key));
    return ScrollView::newScrollView(copy);
}

// An argument that is no table reaches the constructor as a null pointer. `f` is captured by value
// because the stored function outlives this call.
void addPanelConstructors(const TablePtr& module) {
    auto add = [&](const char* name, auto f) {
        module->set(name, Function::fromValue([f](const Values& a) {
                        return Value(f(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                    }));
    };
    add("newBorder", newBorder);
    add("newBox", newBox);
    add("newHeader", newHeader);
    add("newHolder", newHolder);
    add("newPageMarker", newPageMarker);
    add("newScrollView", newScrollView);
}

}  // namespace QKStyle

Value StyledBox::getProperty(std::string_view name) const {
    if (name == "background") return Value(background_);
    if (name == "border") return Value(border_);
    return Group::getProperty(name);
}

// Uses the general property because newText may return a plain or a shadowed text, both held as a
// DisplayObjectPtr.
void StyledHeader::setText(const std::string& text) {
    if (label_) label_->setProperty("text", Value(text));
}

Value StyledHeader::getProperty(std::string_view name) const {
    if (name == "label") return Value(label_);
    return Group::getProperty(name);
}

void StyledHolder::setValue(const std::string& text) {
    if (!label_) return;
    // Read before the text changes and written back after it, so the label stays put whatever
    // setting the text does to these values.
    const double x = label_->x(), y = label_->y(), ax = label_->anchorX(), ay = label_->anchorY();
    label_->setProperty("text", Value(text));
    label_->setAnchorX(ax);
    label_->setAnchorY(ay);
    label_->setPosition(x, y);
}

Value StyledHolder::getProperty(std::string_view name) const {
    if (name == "background") return Value(background_);
    if (name == "label") return Value(label_);
    return Group::getProperty(name);
}

// Pages count from 1 and `markers_` from 0: page 3 takes markers_[2], at x = 20 with an offset of
// 10.
void PageMarker::setIndex(int page) {
    if (page < 1 || page > static_cast<int>(markers_.size())) return;
    currentMarker_->setPosition(markers_[page - 1]->x(), markers_[page - 1]->y());
}

Value PageMarker::getProperty(std::string_view name) const {
    if (name == "currentMarker") return Value(currentMarker_);
    if (name == "markers") {
        auto list = Table::make();
        for (const auto& m : markers_) list->append(Value(m));
        return Value(list);
    }
    return Group::getProperty(name);
}

}  // namespace qk
