/*
 * Passes the start, stop, vote and postponement of the screening content on to the notification
 * hub, QKRate and QKAnalytics. The functions keep no state of their own. `module` wraps the same
 * four functions for callers that work with Values, and `defineModule` registers that table under
 * a library path.
 */
#include "qklibrary/QKContents/QKContentScreening/QKContentScreeningLib.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKContentScreeningLib {
namespace {

void notifyPhase(const char* phase) {
    QKNotification::shared()->notify(Value(Table::list({"QKContents", "QKScreening", phase})));
}

}  // namespace

void onStart() {
    notifyPhase("start");
    QKRate::notifyDisplayRateContent();
}

void onStop() { notifyPhase("stop"); }

void rateButtonEvent(const Value& amountStars) {
    // Checked before anything is sent, so a vote without a star count leaves no accept signal,
    // event or hit behind.
    if (amountStars.isNil()) throw Error("QKContentScreeningLib :: Missing amountStars in rateButtonEvent");
    QKRate::notifyAcceptRate();
    QKAnalytics::logEvent(kVoteEvent,
                          Table::make({{"qk_feedback_stars", amountStars}, {"qk_feedback_action", "review"}}));
    QKAnalytics::sendEventHit(Value("QK-General"), Value("Feedback"), Value("Confirm"), amountStars);
}

void laterButtonEvent() {
    QKRate::notifyDelayRate();
    QKAnalytics::logEvent(kVoteEvent, Table::make({{"qk_feedback_action", "cancel"}}));
    // Unlike a vote, this hit carries no value, as there is no star count to give.
    QKAnalytics::sendEventHit(Value("QK-General"), Value("Feedback"), Value("Later"));
}

Value module() {
    return Value(Table::make({
        {"onStart", Function::fromVoid([](const Values&) { onStart(); })},
        {"onStop", Function::fromVoid([](const Values&) { onStop(); })},
        {"rateButtonEvent", Function::fromVoid([](const Values& a) { rateButtonEvent(arg(a, 0)); })},
        {"laterButtonEvent", Function::fromVoid([](const Values&) { laterButtonEvent(); })},
    }));
}

void defineModule(const std::string& libPath) {
    // The table is built inside the loader, not at this call.
    QKRequire::defineUnlessDefined(libPath + kModulePath, [](const std::string&) { return module(); });
}

}  // namespace qk::QKContentScreeningLib
