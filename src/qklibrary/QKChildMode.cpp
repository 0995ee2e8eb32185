/*
 * Turns an age into a stored flag and signals when that flag is set. updateChildMode goes on to
 * setChildModeState only if the stored flag would change, while a direct call to the setter writes
 * and signals even for an equal value.
 */
#include "qklibrary/QKChildMode.hpp"

#include "platform/OptionReader.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKChildMode {

void updateChildMode(const Value& age) {
    if (age.isNil()) return;
    const double years = OptionReader("QKChildMode.updateChildMode", Value()).numberOf(age, "age");
    // The limit itself is included: 13 gives true, 13.5 gives false.
    const bool child = years <= kAgeLimit;
    // An absent flag differs from both answers.
    if (isChildModeEnabled() != child) setChildModeState(child);
}

void setChildModeState(bool child) {
    // Written before the signal, so a listener that reads the flag back finds the new value.
    QKSettingsFile::write(kFlagKey, Value(child));
    QKNotification::shared()->notify(Value(kSignal), {Value(child)});
}

std::optional<bool> isChildModeEnabled() {
    const Value flag = QKSettingsFile::read(kFlagKey);
    // A stored value that is no boolean counts as never set.
    if (!flag.isBool()) return std::nullopt;
    return flag.asBool();
}

Value makeModule() {
    return Value(Table::make({
        {"updateChildMode", Function::fromVoid([](const Values& a) { updateChildMode(arg(a, 0)); })},
        {"setChildModeState", Function::fromVoid([](const Values& a) { setChildModeState(arg(a, 0).truthy()); })},
        {"isChildModeEnabled", Function::fromValue([](const Values&) {
             const auto flag = isChildModeEnabled();
             return flag ? Value(*flag) : Value();
         })},
        {"childModeNotification", kSignal},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKChildMode
