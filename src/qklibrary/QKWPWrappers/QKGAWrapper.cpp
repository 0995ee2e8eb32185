/*
 * Turns tracker calls into events for the host and decides by a stored random draw whether this
 * device takes part. The constructor restores an earlier draw, setSampleRate keeps or renews it,
 * and the hit methods consult the resulting flag before they go through host(). Nothing comes back
 * from the host, so the callers cannot tell whether a hit was taken.
 */
#include "qklibrary/QKWPWrappers/QKGAWrapper.hpp"

#include "platform/Engine.hpp"
#include "platform/system/Random.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/SystemInfo.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToFile.hpp"
#include "qklibrary/QKWPWrappers/WPServiceBridges.hpp"

namespace qk {

QKGAWrapper::QKGAWrapper() {
    if (TablePtr stored = QKTableToFile::read(kSampleRateFileName, BaseDirectory::Documents)) {
        // A file without a boolean here leaves the flag at its default, so the device collects.
        if (stored->get("collecting").isBool()) collecting_ = stored->get("collecting").asBool();
    }
}

void QKGAWrapper::host(const std::string& operation, std::initializer_list<std::pair<Value, Value>> fields) {
    if (!Engine::exists()) return;
    TablePtr event = Table::make(fields);
    // Set after the fields, so the key "name" belongs to the event itself. That is why
    // sendTimingHit passes its own name as "timingName".
    event->set("name", kHostCallPrefix + operation);
    Engine::current().runtime().dispatchEvent(event);
}

void QKGAWrapper::newTracker(const Value& id) {
    auto settings = QKBuildSettingsInfo::get();
    // Without build settings the app name and version go out as nil, and the tracker is still
    // created.
    host("newTracker", {{"trackingId", id},
                        {"appName", settings ? Value(settings->appName) : Value()},
                        {"appVersion", settings ? Value(settings->version) : Value()},
                        {"clientId", WPServiceBridges::getAnonId()}});
}

void QKGAWrapper::setScreenName(const Value& name) {
    if (collecting_) host("setScreenName", {{"screenName", name}});
}

void QKGAWrapper::sendEventHit(const Value& category, const Value& action, const Value& label, const Value& value) {
    if (collecting_)
        host("sendEventHit", {{"category", category}, {"action", action}, {"label", label}, {"value", value}});
}

void QKGAWrapper::sendSocialHit(const Value& network, const Value& action, const Value& target) {
    if (collecting_) host("sendSocialHit", {{"network", network}, {"action", action}, {"target", target}});
}

void QKGAWrapper::sendTimingHit(const Value& category, const Value& interval, const Value& name, const Value& label) {
    if (collecting_)
        host("sendTimingHit", {{"category", category}, {"interval", interval}, {"timingName", name}, {"label", label}});
}

void QKGAWrapper::sendErrorHit(const Value& description) { host("sendErrorHit", {{"description", description}}); }

void QKGAWrapper::setSampleRate(const Value& percentage) {
    // A value that is not a number changes neither the flag nor the stored draw.
    if (!percentage.isNumber()) return;
    const double rate = percentage.asNumber();
    TablePtr stored = QKTableToFile::read(kSampleRateFileName, BaseDirectory::Documents);
    // The same rate keeps the earlier draw, so a device does not switch sides between launches.
    // With {rate 10, collecting false} stored, a call with 10 stays false, while a call with 20
    // draws afresh.
    if (stored && stored->get("rate") == Value(rate) && stored->get("collecting").isBool()) {
        collecting_ = stored->get("collecting").asBool();
        return;
    }
    // At a rate of 25, a draw of 0.2 collects and 0.3 does not. From 100 up every draw collects,
    // since the draw stays below 1.
    collecting_ = Engine::current().random().real() <= rate / 100;
    // Not stored (reported by the store), the choice is drawn again at the next launch.
    static_cast<void>(QKTableToFile::write(Table::make({{"rate", rate}, {"collecting", collecting_}}),
                                           kSampleRateFileName, BaseDirectory::Documents));
}

void QKGAWrapper::defineModule(const std::string& libPath) {
    // The tracker is created when the module is loaded, so its constructor reads the stored draw
    // at that time and not at registration.
    QKRequire::define(libPath + kModuleName,
                      [](const std::string&) { return Value(hitTrackerTable(std::make_shared<QKGAWrapper>())); });
}

}  // namespace qk
