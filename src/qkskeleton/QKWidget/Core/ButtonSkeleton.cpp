/*
 * Makes a skeleton group through the base module and then adds button behaviour to that same
 * group, so callers get one object that is both.
 */
#include "qkskeleton/QKWidget/Core/ButtonSkeleton.hpp"

#include "qklibrary/QKRequire.hpp"
#include "qkskeleton/QKWidget/Core/ButtonBaseSkeleton.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"

namespace qk::ButtonSkeleton {

GroupPtr new_(const TablePtr& config) {
    GroupPtr group = ButtonBaseSkeleton::new_(config);
    // The completed config is read back from the group's user data, not from the argument, which
    // makeModule passes as null when its first argument is no table.
    QKButton::addFeaturesTo(Value(group), group->userData()->get("config").asTable());
    return group;
}

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    module->set("defaultSkeletonConfig", Value(ButtonBaseSkeleton::defaultSkeletonConfig()));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::ButtonSkeleton

namespace qk::ButtonSkeleton {
void defineModules(const std::string& libPath) {
    ButtonBaseSkeleton::defineModule(libPath);
    defineModule(libPath);
}
}  // namespace qk::ButtonSkeleton
