/*
 * Exposes `QKRate::rate` as an action whose boolean answer is dropped, so a caller cannot learn
 * from `new` whether a store page opened.
 */
#include "qklibrary/QKRateAction.hpp"

#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKRateAction {

void new_(const Value&) { QKRate::rate(); }

Value makeModule() {
    auto m = Table::make();
    m->set("new", Value(Function::fromVoid([](const Values& a) { new_(arg(a, 0)); })));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKRateAction
