/*
 * Turns script calls into host events and hands back the host's answers, in five small modules.
 * The rating, id, notification and sharing calls keep nothing between calls: each builds its event
 * and sends it through WPHost. The social bridge alone has state, a listener and a registration
 * flag kept per loop, because host events must reach whichever listener was set last. Its
 * operations share one event prefix, and most are made by a common helper that maps positional
 * arguments to named fields.
 */
#include "qklibrary/QKWPWrappers/WPServiceBridges.hpp"

#include "platform/Error.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWPWrappers/WPHost.hpp"

namespace qk::WPServiceBridges {

namespace {

constexpr const char* kFacebookPrefix = "WP8-WPFacebookWrapper.";

// `listening` records that the host event is already subscribed, so building the bridge again on
// the same loop does not add a second subscription and deliver each event twice.
struct FacebookState {
    explicit FacebookState(Loop&) {}
    bool listening = false;
    Value listener;
};

std::shared_ptr<FacebookState> facebook() { return kernel::perLoop<FacebookState>(kernel::loop()); }

}  // namespace

Value rate() { return WPHost::call("WP8-rateApp"); }

Value getAnonId() { return WPHost::call("WP8-getAnonId"); }

// The type of `when` picks the field: a table goes out as coordinatedUniversalTime, while a number
// such as 60 goes out as secondsFromNow = 60. Any other type throws before anything is sent.
Value scheduleNotification(const Value& when, const Value& options) {
    auto event = Table::make();
    if (when.isTable()) event->set("coordinatedUniversalTime", when);
    else if (when.isNumber()) event->set("secondsFromNow", when);
    else
        throw Error(
            "Invalid first argument to WPLocalNotifications.scheduleNotification: expected either number or table, "
            "got " +
            std::string(when.typeName()));
    // Options that are not a table leave the alert nil, and the notification is still sent.
    event->set("alert", options.isTable() ? options["alert"] : Value());
    event->set("title", WPHost::appName());
    return WPHost::call("WP8-scheduleNotification", event);
}

Value cancelNotification(const Value& id) { return WPHost::call("WP8-cancelNotification", {{"notificationId", id}}); }

// The first argument is accepted but not used. A request that is not a table still sends the
// event, with message and url nil.
void share(const Value&, const Value& request) {
    const Value image = request.isTable() ? request["image"] : Value();
    // Only a string filename is taken from the image; anything else is replaced by the default, so
    // the host gets a string in this field in every case.
    const Value filename = image.isTable() && image["filename"].isString() ? image["filename"] : Value("");
    WPHost::call("WP8-QKShare", {{"message", request.isTable() ? request["message"] : Value()},
                                 {"url", request.isTable() ? request["url"] : Value()},
                                 {"filename", filename}});
}

Value makeFacebookBridge() {
    auto s = facebook();
    if (!s->listening) {
        s->listening = true;
        WPHost::listen(std::string(kFacebookPrefix) + "listener", Function::fromVoid([](const Values& a) {
                           // Read from the state at each event, so setFBConnectListener can
                           // replace the listener without subscribing again; setting something
                           // that is not a function silences it.
                           const Value listener = facebook()->listener;
                           if (listener.isFunction()) listener.asFunction()({arg(a, 0)});
                       }));
    }
    // Builds a function that pairs its arguments with `fields` by position: request("me", "GET",
    // t) sends path = "me", httpMethod = "GET", params = t. Name and list are captured by value
    // because the function outlives this call; the field names are literals, so keeping bare
    // pointers to them is fine.
    auto send = [](const std::string& operation, std::vector<const char*> fields) {
        return Function::fromValue([operation, fields](const Values& a) {
            auto event = Table::make();
            for (std::size_t i = 0; i < fields.size(); ++i) event->set(fields[i], arg(a, i));
            return WPHost::call(kFacebookPrefix + operation, event);
        });
    };
    return Value(Table::make({
        {"setFBConnectListener", Function::fromVoid([](const Values& a) { facebook()->listener = arg(a, 0); })},
        {"login", Function::fromValue([](const Values& a) {
             // The configuration is required at each login rather than when the bridge is built,
             // so the module loads without it. If it is not a table, appId is sent as nil.
             const Value config = QKRequire::require(QKGlobals::libConfigPath() + "QKFBConfig");
             // The prefix is a plain char pointer and has to become a std::string before another
             // literal can be appended.
             return WPHost::call(std::string(kFacebookPrefix) + "login",
                                 {{"appId", config.isTable() ? config["appId"] : Value()}, {"permissions", arg(a, 0)}});
         })},
        {"logout", send("logout", {})},
        {"request", send("request", {"path", "httpMethod", "params"})},
        {"showDialog", send("showDialog", {"action", "params"})},
        {"getCurrentAccessToken", Function::fromValue([](const Values&) {
             const Value answer = WPHost::call(std::string(kFacebookPrefix) + "getCurrentAccessToken");
             // A table without a token counts as no answer. Otherwise a new table with just these
             // three fields is returned, so other fields the host adds do not reach the caller.
             if (!answer.isTable() || answer["token"].isNil()) return Value();
             return Value(Table::make({{"token", answer["token"]},
                                       {"expirationDate", answer["expirationDate"]},
                                       {"grantedPermissions", answer["grantedPermissions"]}}));
         })},
    }));
}

void defineModules(const std::string& libPath) {
    QKRequire::define(libPath + kRateModule, [](const std::string&) {
        return Value(Table::make({{"rate", Function::fromValue([](const Values&) { return rate(); })}}));
    });
    QKRequire::define(libPath + kSystemInfoModule, [](const std::string&) {
        return Value(Table::make({{"getAnonId", Function::fromValue([](const Values&) { return getAnonId(); })}}));
    });
    QKRequire::define(libPath + kLocalNotificationsModule, [](const std::string&) {
        return Value(Table::make({
            {"scheduleNotification",
             Function::fromValue([](const Values& a) { return scheduleNotification(arg(a, 0), arg(a, 1)); })},
            {"cancelNotification", Function::fromValue([](const Values& a) { return cancelNotification(arg(a, 0)); })},
        }));
    });
    QKRequire::define(libPath + kShareModule, [](const std::string&) {
        return Value(
            Table::make({{"share", Function::fromVoid([](const Values& a) { share(arg(a, 0), arg(a, 1)); })}}));
    });
    QKRequire::define(libPath + kFacebookModule, [](const std::string&) { return makeFacebookBridge(); });
}

}  // namespace qk::WPServiceBridges
