#pragma once

// The social connector, module "Screens.ScreenSettings.FacebookConnector" ({new}): a LOGIN/LOGOUT
// button with the user's name 25 units above it, in one group whose children are anchored together,
// a game object following the pause, resume and stop signals it is given (`gameObjectNotifications`
// {pause, resume, stop}; nil follows none). Built, it does nothing until started.
//
// The run's one social data service is the global `fbService`, made with its default configuration
// ("qkfbservice.json", prefix "kFacebookService") when the module is first loaded in a run, and
// shared by every connector of the run.
//
// - start: listens on the module hub for {"kFacebookService", "loggedIn"} and {..., "userInfo"}; the
//   first start of the run starts the service (which restores its data and logs in again when the
//   client says it did); every start then has the service broadcast its data and, when the client
//   reports a login, fetch the user's information. A later start never starts the service again, so
//   one login result is handled once.
// - stop: the listening ends; signals sent afterwards reach no connector.
// - The button follows the service, not the presses: LOGIN calls `connect`, LOGOUT `disconnect`,
//   and the button turns only on "loggedIn" (LOGOUT for true, LOGIN otherwise). It is built in the
//   state the client's login flag gives.
// - "userInfo": the name (a text or a number), else "Log in to Facebook"; the name is reset to full
//   size and then shrunk uniformly so that the whole connector is at most 300 units wide.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKFBService.hpp"
#include "qklibrary/QKStateButton.hpp"

namespace qk::game {

class FacebookConnector : public Group {
public:
    static constexpr const char* kModuleName = "Screens.ScreenSettings.FacebookConnector";
    static constexpr const char* kServiceGlobal = "fbService";
    static constexpr const char* kServiceSignal = "kFacebookService";
    static constexpr const char* kNoUserText = "Log in to Facebook";
    static constexpr const char* kLoginLabel = "LOGIN";
    static constexpr const char* kLogoutLabel = "LOGOUT";
    static constexpr double kMaxWidth = 300;
    static constexpr double kNameAbove = 25;

    // `gameObjectNotifications`: nil or {pause, resume, stop} signal names.
    static std::shared_ptr<FacebookConnector> create(const Value& gameObjectNotifications = {});
    // The run's shared service, made (not started) on first need and bound to `fbService`.
    static QKFBServicePtr service();
    // Registers the module: loading it makes the run's service.
    static void defineModule();

    std::string typeName() const override { return "GroupObject"; }

    const QKStateButtonPtr& connectButton() const { return connectButton_; }
    const DisplayObjectPtr& userName() const { return userName_; }
    bool isListening() const { return serviceSignals_.isActive(); }

    // The game-object hooks.
    void onStart();
    void onStop();
    // The buttons' release handlers.
    void loginButtonEvent();
    void logoutButtonEvent();
    // The service's signals.
    void onLoggedIn(const Value& ok);
    void onUserInfo(const Value& info);

    // Adds `connectButton`, `userName`, `facebookServiceListener`, `loginButtonEventClosure` and
    // `logoutButtonEventClosure`.
    Value getProperty(std::string_view name) const override;

    FacebookConnector() = default;

private:
    std::weak_ptr<FacebookConnector> weakSelf() {
        return std::static_pointer_cast<FacebookConnector>(shared_from_this());
    }
    void build(const Value& gameObjectNotifications);

    QKStateButtonPtr connectButton_;
    DisplayObjectPtr userName_;
    Function loginButtonEventClosure_, logoutButtonEventClosure_;
    TablePtr facebookServiceListener_;
    Subscription serviceSignals_;
};

}  // namespace qk::game
