/*
 * Carries calls to the host, and events back from it, over the runtime's dispatcher; both forms of
 * call end in one event table whose answer is returned.
 */
#include "qklibrary/QKWPWrappers/WPHost.hpp"

#include "platform/system/Runtime.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk::WPHost {

Value call(const std::string& name, const TablePtr& fields) {
    const TablePtr event = fields ? fields : Table::make();
    // Set last, so it replaces any field called "name"; a table passed in is itself changed.
    event->set("name", name);
    return kernel::runtime().dispatchEventForAnswer(event);
}

Value call(const std::string& name, std::initializer_list<std::pair<Value, Value>> fields) {
    auto event = Table::make();
    for (const auto& [k, v] : fields) event->set(k, v);
    return call(name, event);
}

void listen(const std::string& name, const Function& listener) {
    // The wrapper drops the listener's results, so they never become the answer to the event.
    kernel::runtime().addEventListener(name, Function([listener](const Values& a) {
                                           listener(a);
                                           return Values{};
                                       }));
}

std::string appName() {
    const auto settings = QKBuildSettingsInfo::get();
    return settings ? settings->appName : std::string();
}

}  // namespace qk::WPHost
