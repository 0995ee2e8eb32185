/*
 * Builds a button group around a face that the caller's function supplies, and completes the
 * configuration table with what drives it: looks for pressed and released, event actions and a
 * size. The group keeps the configuration and the face in its user data, and the look and event
 * functions find them there when they run. The caller's own table is filled in, not a copy.
 */
#include "qklibrary/QKWidget/Core/ButtonBaseBasic.hpp"

#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"

namespace qk::ButtonBaseBasic {

namespace {

struct Look {
    Color color;
    double xScale, yScale;
};

// Each scale axis falls back by itself: with a fallback of 0.9 and scale = {xScale = 0.8}, the
// result is 0.8 by 0.9. A scale that is not a table is ignored.
Look lookOf(const Value& params, Look fallback) {
    Look look = fallback;
    if (auto c = QKStyle::colorFrom(params["color"])) look.color = *c;
    const Value scale = params["scale"];
    if (scale.isTable()) {
        look.xScale = scale["xScale"].numberOr(fallback.xScale);
        look.yScale = scale["yScale"].numberOr(fallback.yScale);
    }
    return look;
}

// The look is fixed when the function is made, but the face is looked up on the group passed in at
// each call; without one, nothing happens.
Function showLook(Look look) {
    return Function::fromVoid([look](const Values& a) {
        auto group = arg(a, 0).as<DisplayObject>();
        auto contents = group ? group->userData()->get("contents").as<DisplayObject>() : nullptr;
        if (!contents) return;
        contents->setFillColor(look.color);
        contents->setXScale(look.xScale);
        contents->setYScale(look.yScale);
    });
}

}  // namespace

GroupPtr new_(const TablePtr& given) {
    const TablePtr config = given ? given : Table::make();
    auto group = std::make_shared<Group>();
    group->userData()->set("config", Value(config));
    const Value builder = config->get("contents");
    if (!builder.isFunction())
        throw Error("ButtonBaseBasic.new: `contents` must be a function answering the button's face");
    // The builder gets the group while it is still empty, though its user data already holds the
    // configuration.
    const Values built = builder.asFunction()({Value(group)});
    auto contents = built.empty() ? nullptr : built[0].as<DisplayObject>();
    if (!contents) throw Error("ButtonBaseBasic.new: `contents` must answer a display object");
    group->insert(contents);
    group->userData()->set("contents", Value(contents));

    const Look pressed = lookOf(config->get("pressedParams"), Look{Color{0.75, 0.75, 0.75, 1}, 0.9, 0.9});
    const Look released = lookOf(config->get("releasedParams"), Look{Color{1, 1, 1, 1}, 1, 1});
    // Replaces any `graphics` the caller supplied, as `action` is replaced below.
    config->set("graphics",
                Value(Table::make({{"pressed", Value(showLook(pressed))}, {"released", Value(showLook(released))}})));

    std::weak_ptr<Table> own = config;  // the config holds this function: no cycle through it
    // onPress and onRelease are copied now, so changing them in the configuration later has no
    // effect here, while onEvent is looked up at each event.
    auto action = Table::make({{"onPress", config->get("onPress")}, {"onReleaseInBounds", config->get("onRelease")}});
    action->set("onEvent", Value(Function([own](const Values& a) -> Values {
                    auto button = arg(a, 0).as<DisplayObject>();
                    // The configuration of the button that sent the event comes first; the one
                    // captured here serves only when that has no onEvent function.
                    Value f = button ? button->userData()->get("config")["onEvent"] : Value();
                    if (!f.isFunction())
                        if (auto mine = own.lock()) f = mine->get("onEvent");
                    if (f.isFunction()) f.asFunction()({arg(a, 0), arg(a, 1)});
                    // Answers true whether or not a handler ran, and drops the handler's own
                    // result.
                    return Values{Value(true)};
                })));
    config->set("action", Value(action));
    // A size given by the caller wins; otherwise the face is measured, separately for width and
    // height.
    if (config->get("width").isNil()) config->set("width", contents->contentWidth());
    if (config->get("height").isNil()) config->set("height", contents->contentHeight());
    return group;
}

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::ButtonBaseBasic
