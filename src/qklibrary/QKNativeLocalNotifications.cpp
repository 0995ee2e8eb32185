/*
 * Passes local notification requests on to a module that is looked up when the per-loop state is
 * made. The C++ functions fetch the wanted operation from that module at each call and do nothing
 * if it is not a function. The same functions are also offered to scripts as a table, registered
 * under the library path.
 */
#include "qklibrary/QKNativeLocalNotifications.hpp"

#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/SystemInfo.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKNativeLocalNotifications {

namespace {

constexpr const char* kBridgeModule = "QKWPWrappers.WPLocalNotifications";

struct State {
    explicit State(Loop&) {
        Plugins* plugins = Plugins::current();
        if (plugins && plugins->has(kNativeModuleName)) native = plugins->find(kNativeModuleName);
        // The bridge is a second choice, tried only on Windows Phone when the registry gave
        // nothing. The message follows both attempts, so it appears only if neither produced a
        // module.
        if (native.isNil() && QKGlobals::platform().winphone)
            native = QKRequire::require(QKGlobals::libPath() + kBridgeModule);
        if (native.isNil()) logInfo("Vantor Enterprise: QKNNativeLocalNotifications missing.");
    }
    Value native;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

Value first(const Values& v) { return v.empty() ? Value() : v.front(); }

}  // namespace

Value scheduleNotification(const Value& when, const Value& options) {
    const Value op = fieldOf(state()->native, "scheduleNotification");
    if (!op.isFunction()) return {};
    return first(op.asFunction()({when, options}));
}

void cancelNotification(const Value& id) {
    const Value op = fieldOf(state()->native, "cancelNotification");
    if (!op.isFunction()) return;
    // A nil id turns into an empty argument list rather than a list holding nil; this is the form
    // that cancels everything.
    op.asFunction()(id.isNil() ? Values{} : Values{id});
}

bool isAvailable() {
    if (state()->native.isNil()) return false;
    if (!QKGlobals::platform().android) return true;
    // An API level that cannot be read counts as 0.
    const SystemInfo* info = SystemInfo::current();
    const Value level = info ? info->getInfo("androidApiLevel") : Value();
    // On Android a module alone is not enough: level 20 gives false, 21 gives true.
    return level.isNumber() && level.asNumber() >= kMinimumAndroidApiLevel;
}

// The functions in the table hold no state of their own; they find the module through `state()`
// when called.
Value makeModule() {
    return Value(Table::make({
        {"scheduleNotification",
         Function::fromValue([](const Values& a) { return scheduleNotification(arg(a, 0), arg(a, 1)); })},
        {"cancelNotification", Function::fromVoid([](const Values& a) { cancelNotification(arg(a, 0)); })},
        {"isAvailable", Function::fromValue([](const Values&) { return Value(isAvailable()); })},
    }));
}

void defineModule(const std::string& libPath) {
    // Only the loader is registered here; the table is built when the loader runs.
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKNativeLocalNotifications
