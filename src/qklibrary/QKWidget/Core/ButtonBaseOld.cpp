/*
 * Builds the group of a button with two looks: one child group for the released look, one for the
 * pressed look and one that stays visible in both. The build fills them from the style's images,
 * the extra content and the labels, then writes `graphics` and `action` into the config, ready for
 * whoever adds touch handling. The default looks and the label setter keep no parts of their own:
 * they find them through the group's user data, so the fields set there during the build must stay
 * in place.
 */
#include "qklibrary/QKWidget/Core/ButtonBaseOld.hpp"

#include "platform/graphics/Fonts.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk::ButtonBaseOld {

namespace {

GroupPtr newGroup(const GroupPtr& parent) {
    auto g = std::make_shared<Group>();
    parent->insert(g);
    return g;
}

// A part whose `group` is not a display object adds nothing. The position is set on the caller's
// own object and replaces the one it had, with a missing offset taken as 0.
void insertExtra(const GroupPtr& into, const Value& part) {
    auto group = part["group"].as<DisplayObject>();
    if (!group) return;
    group->setPosition(part["xOffset"].numberOr(0), part["yOffset"].numberOr(0));
    into->insert(group);
}

// The look takes the group from its first argument instead of capturing it, so the config, which
// the group itself holds, does not hold the group in turn. Both halves are switched on each call:
// for `pressed` true, the released group is hidden and the pressed one shown.
Function showing(bool pressed) {
    return Function::fromVoid([pressed](const Values& a) {
        auto group = arg(a, 0).as<DisplayObject>();
        if (!group) return;
        if (auto r = group->userData()->get("released").as<DisplayObject>()) r->setVisible(!pressed);
        if (auto p = group->userData()->get("pressed").as<DisplayObject>()) p->setVisible(pressed);
    });
}

}  // namespace

// With two labels both get the text, so it does not jump back when the look switches. With one
// label there is no `over` entry, and that key is skipped.
void setLabel(const GroupPtr& button, const std::string& text) {
    const Value labels = button->userData()->get("labels");
    if (!labels.isTable()) return;
    for (const char* key : {"default", "over"})
        if (auto label = labels[key].as<DisplayObject>()) label->setProperty("text", Value(text));
}

GroupPtr new_(const TablePtr& given) {
    // A null config ends in the error below, because the empty table made for it has no `style`.
    const TablePtr config = given ? given : Table::make();
    const Value styleValue = config->get("style");
    if (!styleValue.isTable()) throw Error("ButtonBaseOld.new: `style` must be a style table");
    const TablePtr style = styleValue.asTable();
    // This must come before the labels are made, since they read font, size and colour from the
    // style.
    QKTable::insertDefaultKeys(
        style, Table::make({{"font", Fonts::kSystemFont},
                            {"fontSize", 12},
                            {"labelColor", Value(Table::make({{"default", Value(Table::list({0, 0, 0, 1}))}}))}}));

    auto group = std::make_shared<Group>();
    group->userData()->set("config", Value(config));
    // The cast gives null when the style yields no display object, and the callers then insert
    // nothing.
    const auto image = [&](const char* name) {
        return QKStyle::newImage(Value(Table::make({{"name", style->get(name)},
                                                    {"imageSheet", style->get("imageSheet")},
                                                    {"sheetInfo", style->get("sheetInfo")},
                                                    {"width", style->get("width")},
                                                    {"height", style->get("height")}})))
            .as<DisplayObject>();
    };
    GroupPtr released = newGroup(group), pressed = newGroup(group);
    if (auto i = image("defaultImage")) released->insert(i);
    if (auto i = image("overImage")) pressed->insert(i);
    // The button starts released. From here on the default looks only switch the visibility of
    // these two groups.
    pressed->setVisible(false);
    GroupPtr always = newGroup(group);
    group->userData()->set("released", Value(released));
    group->userData()->set("pressed", Value(pressed));
    group->userData()->set("always", Value(always));

    const Value extra = config->get("extraContent");
    if (extra.isTable()) {
        // With `over` content the `default` content belongs to the released look alone. Without
        // it, `default` goes into the group that neither look hides, so it stays on screen during
        // a press.
        if (!extra["over"].isNil()) {
            insertExtra(pressed, extra["over"]);
            insertExtra(released, extra["default"]);
        } else {
            insertExtra(always, extra["default"]);
        }
    }

    // The labels are owned by the groups they are inserted into. The weak table does not keep a
    // removed label alive.
    auto labels = Table::makeWeak(Table::Weakness::Values);
    group->userData()->set("labels", Value(labels));
    const Value colors = style->get("labelColor");
    // A button without a `label` still gets an empty text object, so `setLabel` has something to
    // fill later.
    const auto label = [&](const Value& color, const Value& x, const Value& y) {
        auto options = Table::make(
            {{"style",
              Value(Table::make({{"font", style->get("font")}, {"size", style->get("fontSize")}, {"color", color}}))},
             {"label", config->get("label").isNil() ? Value("") : config->get("label")},
             {"width", style->get("labelWidth")},
             {"align", style->get("labelAlign")},
             {"x", x.numberOr(0)},
             {"y", y.numberOr(0)}});
        return QKStyle::newText(options);
    };
    const Value x = style->get("labelXOffset"), y = style->get("labelYOffset");
    // Each axis falls back by itself. With `labelXOffset` 4 and `pressedLabelXOffset` 6 the
    // released label sits at x 4 and the pressed one at x 6; without the pressed offset both sit
    // at 4. When there is no `over` colour, the single label ignores the pressed offsets.
    if (!colors["over"].isNil()) {
        const Value px = style->get("pressedLabelXOffset").isNil() ? x : style->get("pressedLabelXOffset");
        const Value py = style->get("pressedLabelYOffset").isNil() ? y : style->get("pressedLabelYOffset");
        auto over = label(colors["over"], px, py);
        pressed->insert(over);
        labels->set("over", Value(over));
        auto normal = label(colors["default"], x, y);
        released->insert(normal);
        labels->set("default", Value(normal));
    } else {
        auto normal = label(colors["default"], x, y);
        always->insert(normal);
        labels->set("default", Value(normal));
    }
    // The group holds this function in its user data, so a strong capture would form a cycle and
    // keep the group alive. The text is the second argument.
    std::weak_ptr<Group> weak = group;
    group->userData()->set("setLabel", Value(Function::fromVoid([weak](const Values& a) {
                               if (auto g = weak.lock()) setLabel(g, arg(a, 1).toString());
                           })));

    // Measured after images, extra content and labels are in place, so a missing size comes from
    // the finished group. A caller who gives only one of the two keeps it and gets the other
    // measured.
    if (config->get("width").isNil()) config->set("width", group->contentWidth());
    if (config->get("height").isNil()) config->set("height", group->contentHeight());
    const Value pressEffect = config->get("pressEffect"), releaseEffect = config->get("releaseEffect");
    config->set("graphics",
                Value(Table::make({{"pressed", pressEffect.isFunction() ? pressEffect : Value(showing(true))},
                                   {"released", releaseEffect.isFunction() ? releaseEffect : Value(showing(false))}})));
    std::weak_ptr<Table> own = config;  // the config holds this function
    // `onRelease` wins when both are given. Either way it is stored as `onReleaseInBounds`, the
    // name QKButton calls for a release inside the bounds.
    const Value release =
        config->get("onRelease").isNil() ? config->get("onReleaseInBounds") : config->get("onRelease");
    config->set("action", Value(Table::make({{"onPress", config->get("onPress")},
                                             {"onReleaseInBounds", release},
                                             {"onReleaseOutBounds", config->get("onReleaseOutBounds")},
                                             {"onCrossToInBounds", config->get("onCrossToInBounds")},
                                             {"onCrossToOutBounds", config->get("onCrossToOutBounds")},
                                             {"onEvent", Value(Function([own](const Values& a) -> Values {
                                                  auto mine = own.lock();
                                                  // Read from the config at each event, so an
                                                  // `onEvent` set later takes effect. The other
                                                  // callbacks are copied into `action` once, and later
                                                  // changes to those config fields do not reach it.
                                                  const Value f = mine ? mine->get("onEvent") : Value();
                                                  // The handler's own answer is dropped; the event is
                                                  // answered with true in every case.
                                                  if (f.isFunction()) f.asFunction()(a);
                                                  return Values{Value(true)};
                                              }))}})));
    return group;
}

Value makeModule() {
    auto module = Table::make();
    // An argument that is not a table becomes null and so ends in the error about `style`.
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::ButtonBaseOld
