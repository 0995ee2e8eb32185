#include "game/QK.hpp"

#include "platform/Value.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::game::QK {

const std::vector<std::string>& boundGlobals() {
    static const std::vector<std::string> names = {"QKScrollList", "QKStateButton", "QKChronometer", "QKStage"};
    return names;
}

void load() {
    for (const std::string& name : boundGlobals()) {
        Value value;
        try {
            value = QKRequire::globalRequire(QKGlobals::libPath() + name);
        } catch (const QKRequire::ModuleNotFound&) {
            // Before the start-up has installed its loader a missing module raises; either way the
            // global stays unset.
        }
        if (!value.isNil()) QKGlobals::set(name, value);
    }
}

void defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) {
        load();
        return Value();
    });
}

}  // namespace qk::game::QK
