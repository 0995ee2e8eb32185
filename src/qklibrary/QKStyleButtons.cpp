/*
 * Builds buttons from named styles by reducing a style to the option table the button widget
 * expects. The style is resolved, copied and given its sheet and frame numbers first; the caller's
 * own id, label, sizes and handlers are laid over that result, and the position is applied last,
 * to the finished object. State buttons run the same reduction once per state and hand the
 * resulting list on as one option table.
 */
#include "qklibrary/QKStyleButtons.hpp"

#include "platform/widget/Widget.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/SpriteSheetDescriptor.hpp"
#include "qklibrary/widgetLibrary/widget_button.hpp"

namespace qk::QKStyle {

namespace {

// Frame option of the widget and the style's image name, in the order the names are looked up.
constexpr std::pair<const char*, const char*> kNineSlice[] = {
    {"middleFrame", "middleImage"},
    {"middleOverFrame", "middleOverImage"},
    {"topLeftFrame", "topLeftImage"},
    {"topLeftOverFrame", "topLeftOverImage"},
    {"topMiddleFrame", "topMiddleImage"},
    {"topMiddleOverFrame", "topMiddleOverImage"},
    {"topRightFrame", "topRightImage"},
    {"topRightOverFrame", "topRightOverImage"},
    {"middleRightFrame", "middleRightImage"},
    {"middleRightOverFrame", "middleRightOverImage"},
    {"bottomRightFrame", "bottomRightImage"},
    {"bottomRightOverFrame", "bottomRightOverImage"},
    {"bottomMiddleFrame", "bottomMiddleImage"},
    {"bottomMiddleOverFrame", "bottomMiddleOverImage"},
    {"bottomLeftFrame", "bottomLeftImage"},
    {"bottomLeftOverFrame", "bottomLeftOverImage"},
    {"middleLeftFrame", "middleLeftImage"},
    {"middleLeftOverFrame", "middleLeftOverImage"},
};

// Width, height and the label sizes are absent from these defaults, so a nil there still means
// "not given", which newButton relies on to keep the style's value.
TablePtr buttonDefaults() { return Table::make({{"id", "bt"}, {"style", 1}, {"label", ""}, {"x", 0}, {"y", 0}}); }

// A name without an index stops the build here, so the widget is not handed a partial set of
// frames.
int frameIndex(const TablePtr& descriptor, const Value& name) {
    const auto index = SpriteSheetDescriptor::getFrameIndex(descriptor, name);
    if (!index) throw Error("ERROR : QKStyle : Cant find button image frame\n" + name.toString());
    return *index;
}

DisplayObjectPtr makeWidget(const TablePtr& params) {
    widget_button::install();
    return widget::newButton(params);
}

void placeAt(const DisplayObjectPtr& object, const TablePtr& options) {
    object->setPosition(options->get("x").numberOr(0), options->get("y").numberOr(0));
}

}  // namespace

TablePtr getButtonParamsForStyle(const Value& styleRef, const Value& styleSheet) {
    TablePtr style = resolveStyle(styleRef, getStyleSheet(styleSheet, "buttons"), "getButtonParamsForStyle");
    if (style->get("localize").truthy()) style = QKI18n::localizeTable(QKI18n::format("ButtonStyle"), style);
    // The writes below go to this copy, as a resolved style may serve many buttons. Localisation
    // comes first so that the localised values are the ones copied.
    TablePtr params = style->deepcopy();

    Value sheet = style->get("imageSheet");
    Value defaultFrame, overFrame;
    Value width = style->get("width"), height = style->get("height");
    const Value imageSheet = style->get("imageSheet"), sheetInfo = style->get("sheetInfo");
    if (!imageSheet.isNil() && !sheetInfo.isNil()) {
        auto [loaded, descriptor] = QKUtil::newImageSheet(imageSheet, sheetInfo);
        sheet = Value(loaded);
        const Value defaultImage = style->get("defaultImage"), overImage = style->get("overImage");
        if (!defaultImage.isNil() && !overImage.isNil()) {
            defaultFrame = frameIndex(descriptor, defaultImage);
            overFrame = frameIndex(descriptor, overImage);
            // The frame's measured size replaces the style's width and height: a style asking for
            // 300 x 90 whose default frame measures 200 x 80 yields 200 x 80 here.
            const auto [w, h] = QKUtil::imageFromImageSheetSize(Value(loaded), Value(descriptor), defaultImage);
            width = w;
            height = h;
        } else {
            for (const auto& [frame, image] : kNineSlice) params->set(frame, frameIndex(descriptor, style->get(image)));
        }
    }
    params->set("sheet", sheet);
    params->set("defaultFrame", defaultFrame);
    params->set("overFrame", overFrame);
    params->set("width", width);
    params->set("height", height);
    params->set("labelWidth", style->get("labelWidth"));
    params->set("labelHeight", style->get("labelHeight"));
    return params;
}

DisplayObjectPtr newButton(const TablePtr& options) {
    const TablePtr opts = fillDefaults(options, buttonDefaults());
    const TablePtr params = getButtonParamsForStyle(opts->get("style"), opts->get("styleSheet"));
    params->set("id", opts->get("id"));
    params->set("label", opts->get("label"));
    // Runs after the style's sizes are in, so a given option wins axis by axis: width 300 over a
    // 200 x 80 frame yields 300 x 80.
    for (const char* key : {"width", "height", "labelWidth", "labelHeight"})
        if (!opts->get(key).isNil()) params->set(key, opts->get(key));
    // There is no nil test here, unlike for the sizes: a handler set in the style is overwritten
    // even when the options name none.
    for (const char* key :
         {"labelAlign", "onPress", "onRelease", "onReleaseOutside", "onDrag", "onEvent", "extraContent"})
        params->set(key, opts->get(key));
    DisplayObjectPtr button = makeWidget(params);
    placeAt(button, opts);
    return button;
}

QKStateButtonPtr newStateButton(const TablePtr& options) {
    const TablePtr opts =
        fillDefaults(options, Table::make({{"states", Value(Table::make())}, {"initialState", 1}, {"x", 0}, {"y", 0}}));
    auto built = Table::make();
    const Value states = opts->get("states");
    // A value of states that is not a table counts as an empty list, and an entry that is not a
    // table becomes a state made of the defaults alone, with style 1 and an empty label.
    for (const Value& entry : states.isTable() ? states.asTable()->listValues() : Values{}) {
        const TablePtr state = fillDefaults(entry.isTable() ? entry.asTable() : nullptr, buttonDefaults());
        // Resolved here as well because the label keys are read from the style below; the resolved
        // table is then passed on in place of the reference.
        const TablePtr style = resolveStyle(state->get("style"), getStyleSheet(state->get("styleSheet"), "buttons"),
                                            "getButtonParamsForStyle");
        const TablePtr params = getButtonParamsForStyle(Value(style), state->get("styleSheet"));
        params->set("id", state->get("id"));
        params->set("label", state->get("label"));
        for (const char* key : {"labelWidth", "labelHeight", "labelAlign"})
            params->set(key, style->get(key).isNil() ? state->get(key) : style->get(key));
        for (const char* key :
             {"onPress", "onRelease", "onDrag", "onEvent", "state", "extraContent", "pressedOffsetX", "pressedOffsetY"})
            params->set(key, state->get(key));
        built->append(Value(params));
    }
    opts->set("states", Value(built));
    QKStateButtonPtr button = QKStateButton::newButton(opts);
    placeAt(button, opts);
    return button;
}

void addButtonConstructors(const TablePtr& module) {
    // An argument that is not a table becomes null, which the constructors pass to fillDefaults in
    // place of an option table.
    auto tableArg = [](const Values& a) { return arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr; };
    module->set("getButtonParamsForStyle", Function::fromValue([](const Values& a) {
                    return Value(getButtonParamsForStyle(arg(a, 0), arg(a, 1)));
                }));
    module->set("newButton",
                Function::fromValue([tableArg](const Values& a) { return Value(newButton(tableArg(a))); }));
    module->set("newStateButton",
                Function::fromValue([tableArg](const Values& a) { return Value(newStateButton(tableArg(a))); }));
}

}  // namespace qk::QKStyle
