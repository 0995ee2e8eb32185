/*
 * Joins the look built by ButtonBaseBasic to the touch handling of QKButton.
 */
#include "qklibrary/QKWidget/Core/ButtonBasic.hpp"

#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWidget/Core/ButtonBaseBasic.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"

namespace qk::ButtonBasic {

GroupPtr new_(const TablePtr& config) {
    GroupPtr group = ButtonBaseBasic::new_(config);
    // The config is read back from the group, because that is the completed table and because the
    // argument may be null, as it is when the module function gets no table.
    QKButton::addFeaturesTo(Value(group), group->userData()->get("config").asTable());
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

}  // namespace qk::ButtonBasic
