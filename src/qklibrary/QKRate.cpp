/*
 * Opens the app's store page and broadcasts what the user decided about rating. `rate` gathers the
 * store identifiers from the configuration and the build settings and passes them to
 * QKStoreRedirector, except on Windows Phone, where a wrapper module does the work. The notify
 * functions send through the interaction centre, where the QKRating scheduler listens for some of
 * the names. `rate` itself sends nothing; `rateAndNotify` joins the two halves.
 */
#include "qklibrary/QKRate.hpp"

#include "platform/Engine.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"

namespace qk::QKRate {

namespace {

void notifyAll(std::initializer_list<const char*> signals, const Value& payload) {
    const QKNotificationPtr center = QKInteractionManager::notificationCenter();
    for (const char* signal : signals) center->notify(Value(signal), {payload});
}

bool rateOnWinPhone() {
    // Required at the call, not at load, so the wrapper is looked up only when rating on Windows
    // Phone.
    const Value wrapper = QKRequire::require(QKGlobals::libPath() + kWinPhoneRateModule);
    const Value rateFunction = fieldOf(wrapper, "rate");
    if (!rateFunction.isFunction()) return false;
    const Values answer = rateFunction.asFunction()({});
    // Only the first returned value counts, and a wrapper that returns nothing counts as not
    // rated.
    return !answer.empty() && answer[0].truthy();
}

}  // namespace

bool canRate() { return QKGlobals::debug() || QKStoreRedirector::canShowPopup("rateApp"); }

bool rate() {
    if (!canRate()) return false;
    if (QKGlobals::platform().winphone) return rateOnWinPhone();
    QKStoreRedirector::StoreRecord store;
    if (TablePtr config = QKGlobals::configQK()) {
        // The configuration's `appstoreID` is passed on under the key `appleID`. Without a
        // configuration the record keeps its defaults.
        store = QKStoreRedirector::StoreRecord::fromValue(
            Value(Table::make({{"appleID", config->get("appstoreID")}, {"nookAppEAN", config->get("nookAppEAN")}})));
    }
    // Must follow the assignment above, which replaces the whole record and would discard a bundle
    // id set earlier.
    if (auto settings = QKBuildSettingsInfo::get()) store.bundleID = settings->bundleId;
    // What `redirect` answers, so that a store page that did not open neither counts as a rating nor
    // sends the accept signals.
    return QKStoreRedirector::redirect(store);
}

bool rateAndNotify() {
    if (!rate()) return false;
    notifyAcceptRate();
    return true;
}

void notifyAcceptRate() { notifyAll({"acceptedRating", "acceptedFeedback", "ratingAccepted"}, Value(true)); }
void notifyRefuseRate() { notifyAll({"refusedRating", "refusedFeedback", "ratingRefused"}, Value(true)); }
// QKRating registers for none of these three names, so a delay leaves its rated and cancelled
// marks alone and a later condition can prompt again.
void notifyDelayRate() { notifyAll({"delayedRating", "cancelFeedback", "ratingDelayed"}, Value(true)); }
void notifyDisplayRateContent() {
    notifyAll({"displayedRateDialogue", "displayedFeedbackContent", "displayedContentRating"},
              Value(Engine::current().wallClock().now()));
}

Value makeModule() {
    auto m = Table::make();
    m->set("canRate", Value(Function([](const Values&) { return Values{Value(canRate())}; })));
    m->set("rate", Value(Function([](const Values&) { return Values{Value(rate())}; })));
    m->set("rateAndNotify", Value(Function([](const Values&) { return Values{Value(rateAndNotify())}; })));
    m->set("notifyAcceptRate", Value(Function::fromVoid([](const Values&) { notifyAcceptRate(); })));
    m->set("notifyRefuseRate", Value(Function::fromVoid([](const Values&) { notifyRefuseRate(); })));
    m->set("notifyDelayRate", Value(Function::fromVoid([](const Values&) { notifyDelayRate(); })));
    m->set("notifyDisplayRateContent", Value(Function::fromVoid([](const Values&) { notifyDisplayRateContent(); })));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKRate
