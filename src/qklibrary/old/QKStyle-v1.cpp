/*
 * Keeps an older set of styling factories working on top of the current QKStyle. A typical factory
 * loads QKStyle, fills older defaults into the caller's table, copies the result, adjusts the copy
 * where the older behaviour differs, and lets QKStyle build the object. The screen measures and
 * the default style sheet belong to QKStyle, so both generations share them, and loading has to
 * come before either is read. The module table at the end wraps the factories for script callers,
 * passing them their first argument when it is a table.
 */
#include "qklibrary/old/QKStyle-v1.hpp"

#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKLevelBar.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKUtil.hpp"

namespace qk::QKStyleV1 {

namespace {

constexpr const char* kCentre = "CenterReferencePoint";

// Fills the defaults into the caller's params (a new table for none) and answers them. The defaults
// are built by the caller on every call, so nothing filled in is shared between two calls.
TablePtr fill(const TablePtr& params, const TablePtr& freshDefaults) {
    // The caller's table itself is filled and answered, so the defaults remain in it after the
    // call: {label = "Hi"} given to newMultilineText comes back with style, x, y and
    // referencePoint too. A caller that reuses the table for another factory brings those values
    // along.
    return QKTable::insertDefaultKeys(params ? params : Table::make(), freshDefaults);
}

TablePtr textDefaults() {
    // There is no "align" here because just newText wants a default for it; the other text
    // factories remove the key. Callers add their own keys to this table, which works because it
    // is built anew each time.
    return Table::make({{"style", 1}, {"label", ""}, {"x", 0}, {"y", 0}, {"referencePoint", kCentre}});
}

// What the current factory receives: a copy of the filled params, so that its own bookkeeping keys
// stay out of the caller's table.
TablePtr handOver(const TablePtr& params) { return params->shallowcopy(); }

// Anything but a table, a missing argument included, becomes null, which the factories treat as
// "no params given" rather than as an error.
TablePtr tableArg(const Values& a, std::size_t i) { return arg(a, i).isTable() ? arg(a, i).asTable() : nullptr; }

template <class F>
Value constructor(F f) {
    // Only the first argument is passed on; further ones are ignored. The template lets factories
    // with different result types (display objects, tiled images, plain values) share this one
    // wrapper, so a function needing two arguments has to be registered by hand in makeModule.
    return Value(Function::fromValue([f](const Values& a) { return Value(f(tableArg(a, 0))); }));
}

// The module table: `defaultStyleSheet` reads the default sheet; every other field is the table's.
class ModuleBehaviour final : public TableBehaviour {
public:
    Value get(const Table& self, const Value& key) override {
        // Asked of QKStyle at every read instead of being stored, so a sheet configured after the
        // module was built is seen at once. As the key is not stored by makeModule, walking the
        // module's fields does not yield it.
        if (key == Value("defaultStyleSheet")) return Value(QKStyle::defaultStyleSheet());
        return self.rawGet(key);
    }
    void set(Table& self, const Value& key, Value value) override { self.rawSet(key, std::move(value)); }
    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        return self.rawNext(key);
    }
    std::size_t length(const Table& self) override { return self.rawLength(); }
};

}  // namespace

// Runs at the head of each factory, so that any of them can be the first call. The order matters
// where a factory goes on to read screenAtLoad or a style sheet.
void load() { QKStyle::load(); }

// --- Texts ---

DisplayObjectPtr newText(const TablePtr& given) {
    load();
    TablePtr defaults = textDefaults();
    // The left alignment is a default of the single-line text alone, and a caller's own "align"
    // stands.
    if (!given || given->get("align").isNil()) defaults->set("align", "left");
    const TablePtr params = fill(given, defaults);
    return QKStyle::newText(handOver(params));
}

DisplayObjectPtr newMultilineText(const TablePtr& given) {
    load();
    const TablePtr params = fill(given, textDefaults());
    // The key is cleared on the copy, so an "align" in the caller's table survives the call and
    // still counts if that table is later given to newText.
    TablePtr options = handOver(params);
    options->set("align", Value());  // the older multi-line text is never aligned
    return QKStyle::newMultilineText(options);
}

DisplayObjectPtr newAlignedText(const TablePtr& given) {
    load();
    const TablePtr params = fill(given, textDefaults());
    TablePtr options = handOver(params);
    // Setting a nil value removes the key. Values the caller gave for these three are dropped as
    // well, so alignment and shadow cannot be set through the params here.
    for (const char* key : {"align", "shadowStyle", "shadowOffset"}) options->set(key, Value());
    return QKStyle::newAlignedText(options);
}

DisplayObjectPtr newUpdatableText(const TablePtr& given) {
    load();
    TablePtr defaults = textDefaults();
    // The two defaults belong together: 0 under "%d" reads "0". A caller that gives another format
    // keeps the 0 unless it gives a value too.
    defaults->set("value", 0);
    defaults->set("stringFormat", "%d");
    const TablePtr params = fill(given, defaults);
    TablePtr options = handOver(params);
    options->set("align", Value());
    // The style is resolved once here (a builder runs once) so that a shadow without an offset can
    // be given the older default offset {0, 0}.
    const TablePtr kind = QKStyle::getStyleSheet(params->get("styleSheet"), "text");
    const TablePtr style = QKStyle::resolveStyle(params->get("style"), kind, "newUpdatableText");
    // From here QKStyle receives a finished table in place of the number, name or builder the
    // caller gave. The caller's own `style` is untouched, so a builder runs again on the next call
    // with the same params.
    options->set("style", Value(style));
    // The caller's offset goes first, then the style's; {0, 0} is used only when both are nil. It
    // is put into the options and not into the resolved style, which other objects may be using.
    if (params->get("shadowOffset").isNil() && style->get("shadowOffset").isNil()) {
        options->set("shadowOffset", Value(Table::make({{"x", 0}, {"y", 0}})));
    }
    return QKStyle::newUpdatableText(options);
}

// --- Images ---

Value newImage(const Value& descriptor) {
    load();
    // The descriptor goes on exactly as given, without defaults or a copy, since it need not be a
    // table.
    return QKStyle::newImage(descriptor);
}

Value newBackgroundImage(const Value& descriptor) {
    load();
    return QKStyle::newBackgroundImage(descriptor);
}

DisplayObjectPtr newStateImage(const TablePtr& descriptor) {
    load();
    // No defaults are filled in; null becomes an empty table so that QKStyle gets a table in
    // either case. A given table is passed on itself, not as a copy.
    return QKStyle::newStateImage(descriptor ? descriptor : Table::make());
}

// --- Tiled images, backgrounds, borders and boxes ---

namespace {

TablePtr screenBoxDefaults() {
    // Reads the measures taken by QKStyle, so the callers run load() first. A border or box
    // without params is centred and as large as the screen; giving just a width keeps the centre
    // and the full height.
    const auto& s = QKStyle::screenAtLoad();
    return Table::make(
        {{"style", 1}, {"x", s.centerX}, {"y", s.centerY}, {"width", s.screenWidth}, {"height", s.screenHeight}});
}

}  // namespace

TiledImagePtr newTiledImage(const TablePtr& given) {
    load();
    const TablePtr params = fill(given, Table::make({{"image", Table::make()},
                                                     {"tileOffsetX", 0},
                                                     {"tileOffsetY", 0},
                                                     {"width", 0},
                                                     {"height", 0},
                                                     {"horizontalTiles", 0},
                                                     {"verticalTiles", 0},
                                                     {"constrainScale", false}}));
    return QKStyle::newTiledImage(handOver(params));
}

TiledSpritePtr newTiledSprite(const TablePtr& given) {
    load();
    // Unlike newTiledImage, this fills in no image, tile counts or scale constraint; when the
    // caller leaves them out, QKStyle sees them as absent.
    const TablePtr params =
        fill(given, Table::make({{"tileOffsetX", 0}, {"tileOffsetY", 0}, {"width", 0}, {"height", 0}}));
    return QKStyle::newTiledSprite(handOver(params));
}

DisplayObjectPtr newGradient(const TablePtr& given) {
    load();
    const auto& s = QKStyle::screenAtLoad();
    // Only the size falls back to the screen's. No x or y is filled in, unlike for a border or a
    // box, so the position is left to QKStyle unless the caller gives one.
    const TablePtr params =
        fill(given, Table::make({{"style", 1}, {"width", s.screenWidth}, {"height", s.screenHeight}}));
    return QKStyle::newGradient(handOver(params));
}

Value newBackground(const TablePtr& given) {
    load();
    // The style is the sole default; size and place stay absent when not given, for QKStyle to
    // settle.
    const TablePtr params = fill(given, Table::make({{"style", 1}}));
    return QKStyle::newBackground(handOver(params));
}

Value newParallax(const TablePtr& given) {
    load();
    const TablePtr params = fill(given, Table::make({{"style", 1}}));
    return Value(QKStyle::newParallax(handOver(params)));
}

DisplayObjectPtr newBorder(const TablePtr& given) {
    load();
    const TablePtr params = fill(given, screenBoxDefaults());
    return QKStyle::newBorder(handOver(params));
}

DisplayObjectPtr newBox(const TablePtr& given) {
    load();
    const TablePtr params = fill(given, screenBoxDefaults());
    return QKStyle::newBox(handOver(params));
}

// --- Buttons, headers, holders and lists ---

TablePtr getButtonParamsForStyle(const Value& style, const Value& styleSheet) {
    load();
    return QKStyle::getButtonParamsForStyle(style, styleSheet);
}

DisplayObjectPtr newButton(const TablePtr& given) {
    load();
    const auto& s = QKStyle::screenAtLoad();
    const TablePtr params =
        fill(given, Table::make({{"id", "bt"}, {"style", 1}, {"label", ""}, {"x", s.centerX}, {"y", s.centerY}}));
    // The style is resolved once (a builder runs once) and handed on as a table.
    const TablePtr style = QKStyle::resolveStyle(
        params->get("style"), QKStyle::getStyleSheet(params->get("styleSheet"), "buttons"), "getButtonParamsForStyle");
    TablePtr options = handOver(params);
    // Written to the copy, so the caller's params keep their original style and can be used for
    // further buttons.
    options->set("style", Value(style));
    DisplayObjectPtr button = QKStyle::newButton(options);
    // The label keeps the place the toolkit gave it while taking the style's reference point.
    const Value referencePoint = style->get("labelReferencePoint");
    // Null when no button was made or when it has no label; the adjustment is then skipped, as it
    // is for a style without a reference point.
    const auto label = button ? button->getProperty("label").as<DisplayObject>() : nullptr;
    if (label && !referencePoint.isNil()) {
        // The position is read before the anchors change and written back after them. A label at
        // (10, 5) is still at (10, 5) afterwards, but with another of its points on that spot.
        const double x = label->x(), y = label->y();
        const auto [ax, ay] = QKUtil::convertReferencePointConstantsToAnchor(referencePoint);
        label->setAnchorX(ax);
        label->setAnchorY(ay);
        label->setPosition(x, y);
    }
    return button;
}

Value newStateButton(const TablePtr& given) {
    load();
    const TablePtr params =
        fill(given, Table::make({{"states", Value(Table::make())}, {"initialState", 1}, {"x", 0}, {"y", 0}}));
    // The filled params go on themselves, not as a copy, so QKStyle works with the very table the
    // caller gave.
    return Value(QKStyle::newStateButton(params));
}

DisplayObjectPtr newHeader(const TablePtr& given) {
    load();
    const auto& s = QKStyle::screenAtLoad();
    // The default style is a ready table with zero offsets, not the 1 that newHolder uses, so a
    // header without a style does not depend on an entry of the sheet. It sits at the top centre
    // of the screen.
    const TablePtr params = fill(given, Table::make({{"style", Value(Table::make({{"xOffset", 0}, {"yOffset", 0}}))},
                                                     {"label", ""},
                                                     {"x", s.centerX},
                                                     {"y", s.screenTop}}));
    return QKStyle::newHeader(handOver(params));
}

DisplayObjectPtr newHolder(const TablePtr& given) {
    load();
    const auto& s = QKStyle::screenAtLoad();
    // Starts from the top right corner of the screen, where newHeader starts from the top centre.
    const TablePtr params =
        fill(given, Table::make({{"style", 1}, {"label", ""}, {"x", s.screenRight}, {"y", s.screenTop}}));
    return QKStyle::newHolder(handOver(params));
}

Value newScrollView(const TablePtr& given) {
    load();
    const auto& s = QKStyle::screenAtLoad();
    // Placed by its top and left edges rather than by x and y; without params it covers the whole
    // screen.
    const TablePtr params = fill(given, Table::make({{"style", 1},
                                                     {"top", s.screenTop},
                                                     {"left", s.screenLeft},
                                                     {"width", s.screenWidth},
                                                     {"height", s.screenHeight}}));
    return Value(QKStyle::newScrollView(handOver(params)));
}

Value newTableView(const TablePtr& given) {
    load();
    const auto& s = QKStyle::screenAtLoad();
    const TablePtr params = fill(given, Table::make({{"style", 1},
                                                     {"numItems", 0},
                                                     {"initialFocus", 1},
                                                     {"disableFocus", false},
                                                     {"x", s.centerX},
                                                     {"y", s.centerY}}));
    // Passed without handOver, as in newStateButton: a key that QKStyle sets on these params also
    // shows in the caller's table.
    return Value(QKStyle::newTableView(params));
}

DisplayObjectPtr newPageMarker(const TablePtr& given) {
    load();
    const auto& s = QKStyle::screenAtLoad();
    // The marker sits at the bottom centre; the offsets of 10 and 0 are separate keys and are not
    // added to x and y here.
    const TablePtr params = fill(given, Table::make({{"style", 1},
                                                     {"pageNumber", 0},
                                                     {"x", s.centerX},
                                                     {"y", s.screenBottom},
                                                     {"xOffset", 10},
                                                     {"yOffset", 0}}));
    return QKStyle::newPageMarker(handOver(params));
}

TablePtr getCellStyle(const Value& style, const Value& styleSheet) {
    load();
    // Nothing is kept between calls, so a builder style runs at each one; a caller that styles
    // many cells can hold on to the answered table.
    return QKStyle::resolveStyle(style, QKStyle::getStyleSheet(styleSheet, "cell"), "getCellStyle");
}

// --- The level bar ---

LevelBarPtr newLevelBar(const TablePtr& given) {
    load();
    const auto& s = QKStyle::screenAtLoad();
    // "%02d" pads to two digits: level 1 reads "LEVEL 01" and level 100 "LEVEL 100". A caller's
    // own format has to take one integer as well.
    const TablePtr params = fill(given, Table::make({{"style", 1},
                                                     {"levelStringFormat", "LEVEL %02d"},
                                                     {"initialLevel", 1},
                                                     {"initialPercent", 0},
                                                     {"x", s.centerX},
                                                     {"y", s.centerY},
                                                     {"xOffset", 5},
                                                     {"yOffset", -3},
                                                     {"minX", 0},
                                                     {"maxX", 0}}));
    return QKStyle::newLevelBar(handOver(params));
}

// --- The module ---

Value makeModule() {
    load();
    auto module = Table::withBehaviour(std::make_shared<ModuleBehaviour>());
    // Goes through ModuleBehaviour::set, which stores the field as it is. The captured reference
    // is only used while this function runs.
    auto set = [&](const char* name, Value value) { module->set(name, std::move(value)); };
    set("configureDefaultStyleSheet",
        Value(Function::fromVoid([](const Values& a) { QKStyle::configureDefaultStyleSheet(arg(a, 0)); })));
    set("newText", constructor(newText));
    set("newMultilineText", constructor(newMultilineText));
    set("newAlignedText", constructor(newAlignedText));
    set("newUpdatableText", constructor(newUpdatableText));
    set("getImageSize", Value(Function([](const Values& a) -> Values {
            const auto size = QKStyle::getImageSize(arg(a, 0));
            // An unknown size answers no values at all, a known one answers width and height as
            // two. That is why this entry builds its Function directly instead of using fromValue,
            // which answers a single value.
            if (!size) return {};
            return {Value(size->first), Value(size->second)};
        })));
    set("newImage", Value(Function::fromValue([](const Values& a) { return newImage(arg(a, 0)); })));
    set("newTiledImage", constructor(newTiledImage));
    set("newTiledSprite", constructor(newTiledSprite));
    set("newGradient", constructor(newGradient));
    set("newBackgroundImage",
        Value(Function::fromValue([](const Values& a) { return newBackgroundImage(arg(a, 0)); })));
    set("newBackground", constructor(newBackground));
    set("newParallax", constructor(newParallax));
    set("newBorder", constructor(newBorder));
    set("getButtonParamsForStyle", Value(Function::fromValue([](const Values& a) {
            // Registered by hand because `constructor` would drop the second argument, the style
            // sheet; getCellStyle is registered this way for the same reason.
            return Value(getButtonParamsForStyle(arg(a, 0), arg(a, 1)));
        })));
    set("newButton", constructor(newButton));
    set("newStateButton", constructor(newStateButton));
    set("newHeader", constructor(newHeader));
    set("newScrollView", constructor(newScrollView));
    set("newBox", constructor(newBox));
    set("newHolder", constructor(newHolder));
    set("newLevelBar", constructor(newLevelBar));
    set("newTableView", constructor(newTableView));
    set("newPageMarker", constructor(newPageMarker));
    set("getCellStyle",
        Value(Function::fromValue([](const Values& a) { return Value(getCellStyle(arg(a, 0), arg(a, 1))); })));
    set("newStateImage", constructor(newStateImage));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    // Hands over a builder instead of a finished module, which leaves it to QKRequire when
    // makeModule, and QKStyle's loading with it, takes place.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKStyleV1
