/*
 * Turns the rating content's events into signals, rate calls and analytics hits. `module` wraps
 * the same functions in a table for callers that reach them by name, and `defineModule` registers
 * that table under the library path.
 */
#include "qklibrary/QKContents/QKContentRating/QKContentRatingLib.hpp"

#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKContentRatingLib {
namespace {

void notifyPhase(const char* phase) {
    // Observers get one three-part list, in which only the last part differs between start and
    // stop.
    QKNotification::shared()->notify(Value(Table::list({"QKContents", "QKRating", phase})));
}

void hit(const char* label) { QKAnalytics::sendEventHit(Value("QK-General"), Value("Rating"), Value(label)); }

}  // namespace

void onStart() {
    notifyPhase("start");
    QKRate::notifyDisplayRateContent();
}

void onStop() { notifyPhase("stop"); }

void rateButtonEvent() {
    // The result is dropped, so the "Ok" hit counts presses of the button, whether or not the
    // store page opened.
    static_cast<void>(QKRate::rateAndNotify());
    hit("Ok");
}

void laterButtonEvent() {
    QKRate::notifyDelayRate();
    hit("Later");
}

void neverButtonEvent() {
    QKRate::notifyRefuseRate();
    hit("Never");
}

Value module() {
    return Value(Table::make({
        {"onStart", Function::fromVoid([](const Values&) { onStart(); })},
        {"onStop", Function::fromVoid([](const Values&) { onStop(); })},
        {"rateButtonEvent", Function::fromVoid([](const Values&) { rateButtonEvent(); })},
        {"laterButtonEvent", Function::fromVoid([](const Values&) { laterButtonEvent(); })},
        {"neverButtonEvent", Function::fromVoid([](const Values&) { neverButtonEvent(); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModulePath, [](const std::string&) { return module(); });
}

}  // namespace qk::QKContentRatingLib
