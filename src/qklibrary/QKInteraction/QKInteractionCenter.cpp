/*
 * Makes observer hubs for the interaction rules; each call asks QKNotification for a new one and
 * none is kept here, so the caller holds it.
 */
#include "qklibrary/QKInteraction/QKInteractionCenter.hpp"

#include "qklibrary/QKRequire.hpp"

namespace qk::QKInteractionCenter {

QKNotificationPtr new_() { return QKNotification::new_(); }

Value makeModule() {
    return Value(Table::make({{"new", Value(Function([](const Values&) { return Values{Value(new_())}; }))}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKInteractionCenter
