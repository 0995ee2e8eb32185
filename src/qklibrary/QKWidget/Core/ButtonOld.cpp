/*
 * Turns a ButtonBaseOld group into a working button, and offers a second constructor for callbacks
 * that expect the event alone. That one wraps the callbacks in the params table before the build,
 * because the base copies `onRelease` into its `action` table while building.
 */
#include "qklibrary/QKWidget/Core/ButtonOld.hpp"

#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWidget/Core/ButtonBaseOld.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"

namespace qk::ButtonOld {

GroupPtr new_(const TablePtr& config) {
    GroupPtr group = ButtonBaseOld::new_(config);
    QKButton::addFeaturesTo(Value(group), group->userData()->get("config").asTable());
    return group;
}

GroupPtr compatible(const TablePtr& given) {
    const TablePtr params = given ? given : Table::make();
    // The wrappers live in the button's own config: they hold the button weakly.
    auto button = std::make_shared<std::weak_ptr<Group>>();
    for (const char* name : {"onRelease", "onEvent"}) {
        const Value callers = params->get(name);
        if (!callers.isFunction()) continue;
        // QKButton calls with the button first and the event second, and the wrapper passes on
        // only the event. `target` is written into the event table itself, replacing what it held.
        params->set(name, Value(Function([button, callers](const Values& a) -> Values {
                        const Value event = arg(a, 1);
                        if (event.isTable())
                            if (auto b = button->lock()) event.asTable()->set("target", Value(b));
                        return callers.asFunction()({event});
                    })));
    }
    // The wrappers' shared pointer is empty until the build returns, so it is filled right after
    // this call.
    GroupPtr group = new_(params);
    *button = group;
    group->setPosition(params->get("x").numberOr(0), params->get("y").numberOr(0));
    group->setAnchorChildren(true);
    group->userData()->set("id", params->get("id"));
    std::weak_ptr<Group> weak = group;
    // The flag is the second argument. Only touch input is switched; the look of the button does
    // not change.
    group->userData()->set("setEnabled", Value(Function::fromVoid([weak](const Values& a) {
                               auto g = weak.lock();
                               if (auto record = g ? QKButton::of(Value(g)) : nullptr)
                                   record->setActive(arg(a, 1).truthy());
                           })));
    return group;
}

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    module->set("compatible", Function::fromValue([](const Values& a) {
                    return Value(compatible(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::ButtonOld
