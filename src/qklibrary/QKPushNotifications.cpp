/*
 * Runs the steps of push registration by loading native plug-ins on request and calling one
 * operation on each. `register_` checks the build feature first, then hands `registrationStep` to
 * QKNonPreemptionManager. The step goes through the messaging plug-in, the platform's own plug-in
 * and the analytics user id, and adds the token listener last. Nothing is kept between calls, so a
 * second `register` repeats the whole sequence.
 */
#include "qklibrary/QKPushNotifications.hpp"

#include "platform/Error.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKFirebaseAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNativePluginLoader.hpp"
#include "qklibrary/QKNonPreemptionManager.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUserId.hpp"

namespace qk::QKPushNotifications {

namespace {

bool usesFeature(const char* feature) {
    const auto settings = QKBuildSettingsInfo::get();
    // Missing build settings count as the feature being absent, which makes `register_` raise.
    return settings && settings->usesFeature(feature);
}

// A plug-in that lacks the operation is passed over without an error, so the later steps still
// run. Whatever the operation returns is dropped.
void call(const Value& plugin, const char* operation) {
    const Value op = fieldOf(plugin, operation);
    if (op.isFunction()) op.asFunction()({});
}

void registrationStep() {
    using QKNativePluginLoader::PluginRequest;
    if (usesFeature("firebase")) {
        PluginRequest request{kFirebaseMessagingPlugin, {"init"}};
        call(QKNativePluginLoader::loadPlugin(request).plugin, "init");
    }
    const auto platform = QKGlobals::platform();
    if (platform.ios) {
        PluginRequest request{kNotificationsPlugin, {"registerForPushNotifications"}};
        call(QKNativePluginLoader::loadPlugin(request).plugin, "registerForPushNotifications");
    } else if (platform.android) {
        PluginRequest request{kAndroidPlugin, {"registerForPushNotifications"}};
        request.noErrorMessage = true;
        call(QKNativePluginLoader::loadPlugin(request).plugin, "registerForPushNotifications");
    }
    // No id yet (no installation id given): nothing to set.
    if (!platform.simulator) {
        const Value id = QKUserId::getAnonymousUserId();
        if (id.isString()) QKFirebaseAnalytics::setUserId(id);
    }
    // A fresh listener each time: every call adds one.
    kernel::runtime().addEventListener("notification",
                                       Function::fromVoid([](const Values& a) { QKUserId::onRegister(arg(a, 0)); }));
}

}  // namespace

void register_() {
    // Checked before the hand-over, so the error is raised directly to the caller of `register`
    // and no plug-in is loaded.
    if (!usesFeature("push")) throw Error(kMissingPushFeature);
    QKNonPreemptionManager::runOutsideCoroutine(std::function<void()>(&registrationStep));
}

Value makeModule() {
    return Value(Table::make({{"register", Function::fromVoid([](const Values&) { register_(); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKPushNotifications
