/*
 * Joins the connector's button and name label to one service kept per kernel loop. Presses go out
 * through loginButtonEvent and logoutButtonEvent to the service, and its results come back as hub
 * signals to onLoggedIn and onUserInfo, which update the two parts. Objects come from create,
 * since build needs a shared owner before it can hand out weak references. onStart subscribes
 * before it touches the service, so that signals sent during that same call are heard.
 */
#include "game/Screens/ScreenSettings/FacebookConnector.hpp"

#include <algorithm>

#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"

namespace qk::game {
namespace {

// The run's service, and whether a connector has started it in this run.
struct State {
    explicit State(Loop&) {}
    QKFBServicePtr service;
    // Kept here and not in the connector, so that a second connector, or a second start of the
    // same one, finds it already true.
    bool serviceStarted = false;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// The name a user-information record shows: its `name` as text, or the invitation to log in.
std::string nameOf(const Value& info) {
    if (!info.isTable()) return FacebookConnector::kNoUserText;
    const Value name = info["name"];
    // A record {name = 42} shows "42"; a boolean, table or nil name falls through to the
    // invitation, while an empty text is shown as it is.
    if (name.isString() || name.isNumber()) return formatArgs("%s", name);
    return FacebookConnector::kNoUserText;
}

}  // namespace

QKFBServicePtr FacebookConnector::service() {
    const auto s = state();
    // The global is set only in this branch, so replacing it later does not change the service the
    // connectors use.
    if (!s->service) {
        s->service = QKFBService::new_();
        QKGlobals::set(kServiceGlobal, s->service->table());
    }
    return s->service;
}

void FacebookConnector::defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) {
        // Called for its effect: the global exists once the module is loaded, before the first
        // `new`.
        service();
        return Value(Table::make({{"new", Value(Function([](const Values& a) {
                                       const Value options = arg(a, 0);
                                       const Value names =
                                           options.isTable() ? options["gameObjectNotifications"] : Value();
                                       return Values{Value(create(names))};
                                   }))}}));
    });
}

std::shared_ptr<FacebookConnector> FacebookConnector::create(const Value& gameObjectNotifications) {
    auto connector = std::make_shared<FacebookConnector>();
    // A separate step after make_shared, because shared_from_this has no owner to share while the
    // constructor runs.
    connector->build(gameObjectNotifications);
    return connector;
}

void FacebookConnector::build(const Value& gameObjectNotifications) {
    setAnchorChildren(true);
    // Weak, because the connector comes to own the buttons and tables that hold these functions; a
    // strong reference would form a cycle and keep it alive.
    const std::weak_ptr<FacebookConnector> weak = weakSelf();
    // The buttons hold these; each answers true so the press goes no further.
    loginButtonEventClosure_ = Function([weak](const Values&) -> Values {
        if (const auto self = weak.lock()) self->loginButtonEvent();
        return {Value(true)};
    });
    logoutButtonEventClosure_ = Function([weak](const Values&) -> Values {
        if (const auto self = weak.lock()) self->logoutButtonEvent();
        return {Value(true)};
    });

    const Value style(GeneralStyleSheet::style("button", Value("Facebook")));
    auto state = [&](bool loggedIn) {
        return Value(Table::make({{"state", loggedIn},
                                  {"style", style},
                                  {"label", loggedIn ? kLogoutLabel : kLoginLabel},
                                  {"onRelease", loggedIn ? logoutButtonEventClosure_ : loginButtonEventClosure_}}));
    };
    // States are counted from 1 in list order, 1 for LOGIN and 2 for LOGOUT, so the list and
    // initialState must change together.
    connectButton_ = QKStyle::newStateButton(Table::make(
        {{"states", Value(Table::list({state(false), state(true)}))}, {"initialState", QKFB::didLogin() ? 2 : 1}}));
    insert(connectButton_);
    // The label stays empty until the first "userInfo" signal; the negative y puts it above the
    // button.
    userName_ = QKStyle::newText(
        Table::make({{"style", Value(TextStyle::style(Value("Facebook")))}, {"label", ""}, {"y", -kNameAbove}}));
    if (userName_) insert(userName_);

    // Registered on start, removed on stop; the functions reach the connector weakly, so a signal
    // that comes while nothing holds it does nothing.
    auto keys = Table::make();
    // The payload is the second argument of the signal; the first is not read.
    keys->set("loggedIn", Function::fromVoid([call = weakCall(weak, &FacebookConnector::onLoggedIn)](const Values& a) {
                  call(arg(a, 1));
              }));
    keys->set("userInfo", Function::fromVoid([call = weakCall(weak, &FacebookConnector::onUserInfo)](const Values& a) {
                  call(arg(a, 1));
              }));
    facebookServiceListener_ = Table::make({{kServiceSignal, Value(keys)}});

    auto hooks = Table::make({
        {"onStart", Function::fromVoid(weakCall(weak, &FacebookConnector::onStart))},
        {"onStop", Function::fromVoid(weakCall(weak, &FacebookConnector::onStop))},
    });
    TablePtr notifications;
    if (gameObjectNotifications.isTable()) {
        // Only these three keys are copied, so other entries in the caller's table have no effect
        // here.
        notifications = Table::make();
        for (const char* key : {"pause", "resume", "stop"}) notifications->set(key, gameObjectNotifications[key]);
    }
    QKGameObject::addFeaturesTo(Value(shared_from_this()), Value(hooks),
                                notifications ? Value(notifications) : Value());
}

void FacebookConnector::onStart() {
    serviceSignals_ = QKNotification::shared()->subscribe(Value(facebookServiceListener_));
    const QKFBServicePtr fb = service();
    const auto s = state();
    if (!s->serviceStarted) {
        // Set before the call, so that a start reached again from inside it cannot start the
        // service twice.
        s->serviceStarted = true;
        fb->start();
    }
    // Brings a connector that starts later up to date, since it did not hear the signals sent
    // before it subscribed.
    fb->broadcastCurrentState();
    if (QKFB::didLogin()) fb->fetchUserInfo();
}

// Only the listening ends; the shared service is left running for other connectors and for the
// next start.
void FacebookConnector::onStop() { serviceSignals_.reset(); }

void FacebookConnector::loginButtonEvent() { service()->connect(); }

void FacebookConnector::logoutButtonEvent() { service()->disconnect(); }

void FacebookConnector::onLoggedIn(const Value& ok) {
    // Selects by the boolean `state` value given to each state in build, whereas initialState
    // there is a position.
    if (connectButton_) connectButton_->setState(Value(ok.truthy()));
}

void FacebookConnector::onUserInfo(const Value& info) {
    if (!userName_) return;
    // Full size comes first because the width below is measured with the current scale; a name
    // still shrunk for an earlier user would measure too narrow and get the wrong factor.
    userName_->setXScale(1);
    userName_->setYScale(1);
    if (const auto text = std::dynamic_pointer_cast<TextObject>(userName_)) text->setText(nameOf(info));
    else userName_->setProperty("text", Value(nameOf(info)));
    const double width = contentWidth();
    // A width of 400 gives 300 / 400 = 0.75, and 240 gives 1.25, which is capped at 1 so that
    // short names are not enlarged. An empty width skips the division.
    const double scale = width > 0 ? std::min(1.0, kMaxWidth / width) : 1.0;
    userName_->setXScale(scale);
    userName_->setYScale(scale);
}

Value FacebookConnector::getProperty(std::string_view name) const {
    if (name == "connectButton") return connectButton_ ? Value(connectButton_) : Value();
    if (name == "userName") return userName_ ? Value(userName_) : Value();
    if (name == "facebookServiceListener") return facebookServiceListener_ ? Value(facebookServiceListener_) : Value();
    if (name == "loginButtonEventClosure") return Value(loginButtonEventClosure_);
    if (name == "logoutButtonEventClosure") return Value(logoutButtonEventClosure_);
    return Group::getProperty(name);
}

}  // namespace qk::game
