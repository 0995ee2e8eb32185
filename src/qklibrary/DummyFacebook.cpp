/*
 * Simulates a social login in memory, where a token table naming one of three fixed users decides
 * what the other calls answer. Login, logout, requests and dialogs report their outcome as event
 * tables passed to send, which waits a random delay and then calls the one installed listener.
 * Login tries the existing token, then the stored choice, then an alert; logout clears both token
 * and stored choice. The C++ functions and the module table reach the same Plugin through run, so
 * they share one session.
 */
#include "qklibrary/DummyFacebook.hpp"

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Random.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::DummyFacebook {

namespace {

struct FakeUser {
    const char* id;
    const char* name;
    const char* firstName;
    int score;
};

// A user's position here, counted from 1, is its identity: the token, the stored setting and the
// alert's buttons all use it. Reordering the rows changes whom a stored choice means.
constexpr FakeUser kUsers[] = {
    {"fake-1111111111", "Fake Facebook User #1", "Fake #1", 2},
    {"fake-2222222222", "Fake Facebook User #2", "Fake #2", 2},
    {"fake-3333333333", "Fake Facebook User #3", "Fake #3", 3},
};
// Has to equal the number of rows in kUsers, since it bounds the loops that index them. The alert
// in login lists the rows by hand and must be kept in step too.
constexpr int kUserCount = 3;

// The index must be from 1 to kUserCount; 0 would read before the array. The score sits inside a
// nested list, so user 3 carries score = {data = {{score = 3}}}.
TablePtr userRecord(int index) {
    const FakeUser& u = kUsers[index - 1];
    return Table::make(
        {{"id", u.id},
         {"name", u.name},
         {"first_name", u.firstName},
         {"last_name", "Friend"},
         {"score", Value(Table::make({{"data", Value(Table::list({Value(Table::make({{"score", u.score}}))}))}}))}});
}

TablePtr friendWithoutApp() {
    return Table::make({{"id", "fake-88123123123"},
                        {"name", "Without App Friend #1"},
                        {"first_name", "Fake #1"},
                        {"last_name", "Friend"}});
}

// Accepts only a number exactly equal to a valid position: 2 gives 2, while 0, 2.5, 4 or a text
// give nothing. This keeps an unusable stored setting from reaching userRecord.
std::optional<int> userIndex(const Value& v) {
    if (!v.isNumber()) return std::nullopt;
    const double n = v.asNumber();
    for (int i = 1; i <= kUserCount; ++i)
        if (n == i) return i;
    return std::nullopt;
}

// Must be owned by a shared_ptr, as State does. Delayed callbacks hold only weak references from
// weak_from_this, which would be empty for an object without such an owner, and its events would
// be dropped.
class Plugin : public QKFB::SocialPlugin, public std::enable_shared_from_this<Plugin> {
public:
    void setFBConnectListener(const Function& listener) override { listener_ = listener; }

    void login(const TablePtr&) override {
        if (token_) {
            send(session("login"));
            return;
        }
        // A stored value that is no valid position is treated like no choice and leads on to the
        // alert.
        if (auto index = userIndex(QKSettingsFile::read(kCurrentUserKey))) {
            makeToken(*index);
            send(session("login"));
            return;
        }
        Native* native = Native::current();
        if (!native) {
            send(session("loginCancelled"));
            return;
        }
        std::weak_ptr<Plugin> weak = weak_from_this();
        native->alerts().show("DummyFacebook", "Who do you wish to login as?",
                              {"Abort", kUsers[0].name, kUsers[1].name, kUsers[2].name},
                              [weak](const AlertAnswer& answer) {
                                  // The plug-in lives for the run; an answer after it has gone is dropped.
                                  auto self = weak.lock();
                                  if (!self) return;
                                  // Buttons count from 1 and "Abort" is the first, so a user's
                                  // position is the button's index less one: button 3 logs in user
                                  // 2. "Abort" and any answer other than a click end as a
                                  // cancelled login.
                                  if (answer.action == AlertAnswer::Action::Clicked && answer.index > 1) {
                                      QKSettingsFile::write(kCurrentUserKey, answer.index - 1);
                                      self->makeToken(answer.index - 1);
                                      self->send(session("login"));
                                      return;
                                  }
                                  // Cancelling also overwrites the stored choice with nil, so the
                                  // next login asks again.
                                  QKSettingsFile::write(kCurrentUserKey, Value());
                                  self->send(session("loginCancelled"));
                              });
    }

    void logout() override {
        // The token goes at once while the event comes later, so a listener that hears "logout"
        // finds no token unless a new login came in between.
        token_ = nullptr;
        QKSettingsFile::write(kCurrentUserKey, Value());
        send(session("logout"));
    }

    void request(const Value& pathValue, const Value&, const Value&) override {
        const std::string path = pathValue.isString() ? pathValue.asString() : pathValue.toString();
        if (path == "me") {
            if (token_) {
                // The response is JSON text and not a table, so the listener has to decode it.
                send(Table::make({{"type", "request"}, {"response", json::encode(Value(currentUser()))}}));
            } else {
                send(Table::make(
                    {{"type", "request"}, {"isError", true}, {"response", "Not logged, or not self + dummyqkfb"}}));
            }
            return;
        }
        // Matched anywhere in the path, so "me/friends?limit=5" is answered as well; what follows
        // the name has no effect on the list.
        if (path.find("me/friends") != std::string::npos || path.find("me/invitable_friends") != std::string::npos) {
            TablePtr list = Table::make();
            if (path.find("me/invitable_friends") != std::string::npos) {
                list->append(Value(friendWithoutApp()));
            } else {
                // The logged-in user is left out of the friends: user 2 sees users 1 and 3.
                // Without a token the position is 0, which matches nobody, so all three are
                // listed.
                const int own = tokenIndex();
                for (int i = 1; i <= kUserCount; ++i)
                    if (i != own) list->append(Value(userRecord(i)));
            }
            send(Table::make(
                {{"type", "request"}, {"response", json::encode(Value(Table::make({{"data", Value(list)}})))}}));
            return;
        }
        // Something must stand before the slash: "42/apprequests" matches at position 2, while a
        // bare "/apprequests" matches at 0 and falls through to the unsupported answer.
        if (const auto at = path.find("/apprequests"); at != std::string::npos && at > 0) {
            send(Table::make({{"type", "request"}, {"response", "{\"data\":[]}"}}));
            return;
        }
        logInfo("DummyFacebook request doesn't know how to handle this path: " + path);
        send(Table::make({{"type", "request"}, {"response", "unsupported operation"}, {"isError", true}}));
    }

    void showDialog(const Value& action, const Value& params, const Value&) override {
        if (action == Value("feed")) {
            Value caption = params["caption"];
            Value description = params["description"];
            Native* native = Native::current();
            if (!native) {
                send(Table::make({{"type", "dialog"}, {"isError", true}}));
                return;
            }
            std::weak_ptr<Plugin> weak = weak_from_this();
            native->alerts().show(caption.isNil() ? std::string("DummyQKFB") : caption.toString(),
                                  description.isNil() ? std::string() : description.toString(), {"Share!", "No"},
                                  [weak](const AlertAnswer& answer) {
                                      auto self = weak.lock();
                                      if (!self) return;
                                      // Only a click on "Share!" counts as success; "No" and an
                                      // alert that ends without a click both answer with isError.
                                      if (answer.action == AlertAnswer::Action::Clicked && answer.index == 1)
                                          self->send(Table::make({{"type", "dialog"}, {"response", ""}}));
                                      else self->send(Table::make({{"type", "dialog"}, {"isError", true}}));
                                  });
            return;
        }
        logInfo("DummyFacebook showDialog doesn't know how to handle this action:" + action.toString());
        send(Table::make({{"type", "dialog"}, {"response", "unsupported operation"}, {"isError", true}}));
    }

    Value getCurrentAccessToken() override { return token_ ? Value(token_) : Value(); }

    Value currentUserValue() const { return token_ ? Value(currentUser()) : Value(); }

private:
    static TablePtr session(const char* phase) { return Table::make({{"type", "session"}, {"phase", phase}}); }

    // Gives 0 for no user. That is not a valid index for userRecord, so the callers of currentUser
    // test token_ first.
    int tokenIndex() const { return token_ ? userIndex(token_->get("token")).value_or(0) : 0; }
    TablePtr currentUser() const { return userRecord(tokenIndex()); }

    // The "token" field holds the user's position as a number, which tokenIndex reads back. The
    // index must therefore already be valid.
    void makeToken(int index) {
        token_ = Table::make(
            {{"grantedPermissions", Value(Table::list({"public_profile", "user_friends", "publish_actions"}))},
             {"token", index}});
    }

    // Each event draws its own delay, so order is not kept between close calls: one sent at 0 ms
    // with a delay of 150 arrives after one sent at 10 ms with a delay of 100. The listener is
    // looked up when the timer fires, so one installed during the wait still hears the event.
    void send(const TablePtr& event) {
        const double delay = double(Engine::current().random().integer(100, 150));
        std::weak_ptr<Plugin> weak = weak_from_this();
        kernel::loop().performWithDelay(delay, Function::fromVoid([weak, event](const Values&) {
                                            auto self = weak.lock();
                                            if (!self || !self->listener_) return;
                                            // A local copy keeps the function alive if the
                                            // listener replaces or removes itself through
                                            // setFBConnectListener while it runs.
                                            Function listener = self->listener_;
                                            listener({Value(event)});
                                        }));
    }

    Function listener_;
    TablePtr token_;
};

struct State {
    explicit State(Loop&) : plugin(std::make_shared<Plugin>()) {}
    std::shared_ptr<Plugin> plugin;
};

std::shared_ptr<Plugin> run() { return kernel::perLoop<State>(kernel::loop())->plugin; }

}  // namespace

QKFB::SocialPluginPtr plugin() { return run(); }

Value rawCurrentUserInfo() { return run()->currentUserValue(); }

// The functions call run when they are invoked instead of capturing a plug-in, so several module
// tables on one loop act on the same session.
Value makeModule() {
    return Value(Table::make({
        {"getCurrentAccessToken",
         Value(Function([](const Values&) { return Values{run()->getCurrentAccessToken()}; }))},
        {"login", Value(Function::fromVoid([](const Values& a) {
             run()->login(arg(a, 0).isTable() ? arg(a, 0).asTable() : Table::make());
         }))},
        {"logout", Value(Function::fromVoid([](const Values&) { run()->logout(); }))},
        {"request",
         Value(Function::fromVoid([](const Values& a) { run()->request(arg(a, 0), arg(a, 1), arg(a, 2)); }))},
        {"showDialog",
         Value(Function::fromVoid([](const Values& a) { run()->showDialog(arg(a, 0), arg(a, 1), arg(a, 2)); }))},
        {"setFBConnectListener", Value(Function::fromVoid([](const Values& a) {
             // Anything but a function removes the current listener.
             run()->setFBConnectListener(arg(a, 0).isFunction() ? arg(a, 0).asFunction() : Function());
         }))},
        {"rawCurrentUserInfo", Value(Function([](const Values&) { return Values{rawCurrentUserInfo()}; }))},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::DummyFacebook
