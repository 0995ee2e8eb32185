/*
 * Asks the player whether to write a mail, or shows an error alert when mail isn't possible.
 * `new_` picks the alert and returns without the player's choice, which reaches `answered` through
 * the callback. From there the choice goes out to the notification center and to analytics.
 */
#include "qklibrary/QKMailDialogue.hpp"

#include "platform/Engine.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/WallClock.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKMail.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKMailDialogue {

namespace {

// These are the positions, counted from 1, of the buttons in the list `new_` builds; reordering
// that list means changing these too.
constexpr int kNeverButton = 1;
constexpr int kLaterButton = 2;
constexpr int kMailButton = 3;

std::string translated(const Value& key) { return QKI18n::t(key).toString(); }

Value orDefault(const Value& v, const char* fallback) { return v.isNil() ? Value(fallback) : v; }

// A missing or non-text subject leaves just "Mail " as the action.
void hit(const Value& mail, const char* label) {
    const Value subject = mail.isTable() ? mail["subject"] : Value();
    QKAnalytics::sendEventHit(Value("QK-General"), Value("Mail " + (subject.isString() ? subject.asString() : "")),
                              Value(label));
}

void answered(const Value& mailAlert, const AlertAnswer& answer) {
    const Value mail = mailAlert["mail"];
    const QKNotificationPtr center = QKInteractionManager::notificationCenter();
    // An alert closed without a click counts as "later", so it is never taken as a refusal.
    const int button = answer.action == AlertAnswer::Action::Clicked ? answer.index : kLaterButton;
    if (button == kMailButton) {
        // Observers hear of an accepted mail only if the composer showed, but the "Ok" hit is sent
        // either way.
        if (QKMail::new_(mail)) center->notify(Value("acceptedMail"), {mailAlert});
        hit(mail, "Ok");
    } else if (button == kNeverButton) {
        center->notify(Value("refusedMail"));
        hit(mail, "Never");
    } else {
        hit(mail, "Later");
    }
}

}  // namespace

bool new_(const Value& configuration) {
    const Value mailAlert = configuration.isTable() ? configuration["mailAlert"] : Value();
    const Value errorAlert = configuration.isTable() ? configuration["errorAlert"] : Value();
    const bool can = QKMail::canMail();
    Native* native = Native::current();
    if (can && mailAlert.isTable() && native) {
        const std::string title = translated(mailAlert["title"]);
        const std::string message = translated(mailAlert["message"]);
        std::vector<std::string> buttons = {translated(mailAlert["mailCancelButton"]),
                                            translated(orDefault(mailAlert["mailLaterButton"], "Not now.")),
                                            translated(orDefault(mailAlert["mailButton"], "Let's do it!"))};
        // The callback holds its own `mailAlert` value, since the local one is gone once `new_`
        // returns.
        native->alerts().show(title, message, std::move(buttons),
                              [mailAlert](const AlertAnswer& answer) { answered(mailAlert, answer); });
    } else if (!can && errorAlert.isTable() && native) {
        native->alerts().show(translated(errorAlert["title"]), translated(errorAlert["message"]),
                              {translated(orDefault(errorAlert["button"], "Close"))}, nullptr);
    }
    QKInteractionManager::notificationCenter()->notify(Value("displayedMailDialogue"),
                                                       {Value(Engine::current().wallClock().now())});
    // Tells whether mail is possible, not whether an alert was shown: with no `mailAlert` table
    // the answer can still be true.
    return can;
}

Value makeModule() {
    return Value(Table::make({{"new", Function::fromValue([](const Values& a) { return Value(new_(arg(a, 0))); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKMailDialogue
