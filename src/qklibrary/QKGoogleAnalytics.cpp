/*
 * Forwards tracking calls to a native plug-in that is looked up once, when the tracker is
 * constructed. `make()` first decides between this class and the bridge tracker by the current
 * store. From then on every operation goes through `call()`, which finds the plug-in's function by
 * name at each use and answers nothing when there is none. No operation here keeps state besides
 * `plugin_`, so calls pass on in the order they arrive.
 */
#include "qklibrary/QKGoogleAnalytics.hpp"

#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/QKGAWrapper.hpp"

namespace qk {

std::shared_ptr<HitTracker> QKGoogleAnalytics::make() {
    // Compared as an optional, so having no current store counts as "not Microsoft" and leads to
    // the native wrapper.
    if (QKConfigSelectorByStore::getCurrentStore() == std::optional<std::string>("microsoft"))
        return std::make_shared<QKGAWrapper>();
    return std::make_shared<QKGoogleAnalytics>();
}

QKGoogleAnalytics::QKGoogleAnalytics() {
    // Without a plug-in registry, or without this entry in it, `plugin_` stays nil and
    // `hasNativeModule()` answers false.
    if (Plugins* plugins = Plugins::current(); plugins && plugins->has(kNativeModuleName))
        plugin_ = plugins->find(kNativeModuleName);
    if (plugin_.isNil()) logInfo("Vantor Enterprise: QKNGoogleAnalytics missing.");
}

Values QKGoogleAnalytics::call(const char* operation, const Values& args) {
    // Looked up per call, so a plug-in that has just some of the operations still serves those. An
    // empty list comes back for a missing one; callers must test for it before indexing.
    Value op = fieldOf(plugin_, operation);
    if (!op.isFunction()) return {};
    return op.asFunction()(args);
}

void QKGoogleAnalytics::newTracker(const Value& id) { call("newTracker", {id}); }
void QKGoogleAnalytics::setScreenName(const Value& name) { call("setScreenName", {name}); }
void QKGoogleAnalytics::sendViewHit() { call("sendViewHit", {}); }
void QKGoogleAnalytics::sendEventHit(const Value& category, const Value& action, const Value& label,
                                     const Value& value) {
    call("sendEventHit", {category, action, label, value});
}
void QKGoogleAnalytics::sendSocialHit(const Value& network, const Value& action, const Value& target) {
    call("sendSocialHit", {network, action, target});
}
void QKGoogleAnalytics::sendTimingHit(const Value& category, const Value& interval, const Value& name,
                                      const Value& label) {
    call("sendTimingHit", {category, interval, name, label});
}
void QKGoogleAnalytics::sendErrorHit(const Value& description) { call("sendErrorHit", {description}); }
void QKGoogleAnalytics::dispatchLocalHits() { call("dispatchLocalHits", {}); }
Value QKGoogleAnalytics::isDryRunEnabled() {
    Values answer = call("isDryRunEnabled", {});
    // Nil covers both a missing operation and one that returned nothing.
    return answer.empty() ? Value() : answer[0];
}
void QKGoogleAnalytics::setDryRun(const Value& flag) { call("setDryRun", {flag}); }
void QKGoogleAnalytics::setAppOptOut(const Value& flag) { call("setAppOptOut", {flag}); }
void QKGoogleAnalytics::setLocalDispatchPeriod(const Value& period) { call("setLocalDispatchPeriod", {period}); }
void QKGoogleAnalytics::setSampleRate(const Value& percentage) { call("setSampleRate", {percentage}); }
void QKGoogleAnalytics::setSessionTimeout(const Value& timeout) { call("setSessionTimeout", {timeout}); }

void QKGoogleAnalytics::defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return Value(hitTrackerTable(make())); });
}

}  // namespace qk
