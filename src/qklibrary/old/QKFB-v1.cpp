#include "qklibrary/old/QKFB-v1.hpp"

#include <deque>
#include <functional>
#include <optional>

#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/Http.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/old/QKFBLegacy.hpp"

namespace qk::QKFBV1 {

namespace {

using QKFBLegacy::hideTokens;
using QKFBLegacy::hideTokensIn;

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    bool loading = false;
    std::optional<QKFBLegacy::Library> library;
    Value appId;
    Value appToken;
    std::string graphBase;
    bool loggedIn = false;
    std::string userId;
    TablePtr current;
    std::deque<TablePtr> waiting;  // front is the oldest
    Value buffer = Value(Table::make());
    Function listener;
    Value module;
};

std::shared_ptr<State> rawState() { return kernel::perLoop<State>(kernel::loop()); }

std::shared_ptr<State> state() {
    auto s = rawState();
    if (!s->loaded && !s->loading) load();
    return s;
}

void print(const char* title, const Value& value) {
    logInfo(title);
    QKUtil::printTable(hideTokensIn(value));
}

void callBack(const Value& fn, const Value& result) {
    if (fn.isFunction()) kernel::protectedCall(fn.asFunction(), {result});
}

std::string textOf(const Value& v) { return v.isString() ? v.asString() : v.toString(); }

std::string userIdOf(const Value& userId) { return userId.isNil() ? std::string("me") : textOf(userId); }

void queueRequest(const TablePtr& r);

void finish(const Value& result) {
    auto s = rawState();
    print("FINISH currentRequest", result);
    TablePtr finished = s->current;
    if (finished) callBack(finished->get("callback"), result);
    if (s->current == finished) s->current = nullptr;
    if (!s->current && !s->waiting.empty()) {
        TablePtr next = s->waiting.front();
        s->waiting.pop_front();
        queueRequest(next);
    }
}

void send(State& s, const TablePtr& r) {
    s.current = r;
    if (r->get("cleanbuffer").truthy()) s.buffer = Value(Table::make());
    const double type = r->get("type").numberOr(0);
    if (type == LOGIN) s.library->login(r->get("appId"), s.listener, r->get("permission"));
    else if (type == LOGOUT) s.library->logout();
    else if (type == REQUEST) s.library->request(r->get("path"), r->get("httpMethod"), r->get("params"));
    else if (type == DIALOG) s.library->showDialog(r->get("action"), r->get("params"));
    // A record of no known type has nothing to wait for: it is answered at once.
    else finish(s.buffer);
}

TablePtr loginRecord(const Value& callback, const Value& permissions) {
    auto s = state();
    return Table::make({{"type", LOGIN},
                        {"appId", s->appId},
                        {"listener", Value(s->listener)},
                        {"permission", permissions.isNil() ? Value(defaultPermissions()) : permissions},
                        {"callback", callback}});
}

void queueRequest(const TablePtr& r) {
    if (!r) return;
    auto s = state();
    if (s->current) {
        s->waiting.push_back(r);
        return;
    }
    print("MAKING REQUEST OLD", Value(r));
    const bool isLogin = r->get("type") == Value(LOGIN);
    if (s->loggedIn || isLogin) {
        send(*s, r);
        return;
    }
    // Logged out: the request waits for a login that starts now.
    s->waiting.push_back(r);
    queueRequest(loginRecord(Value(), Value()));
}

void handleEvent(const Value& e) {
    auto s = rawState();
    print("FB LISTENER", e);
    if (!e.isTable() || !s->current) return;
    const TablePtr& event = e.asTable();
    if (event->get("isError").truthy()) {
        if (Native* native = Native::current())
            native->alerts().show("FB-Error", textOf(hideTokensIn(event->get("response"))), {"OK"},
                                  [](const AlertAnswer&) {});
        // The event names no request: every waiting one hears it once and is dropped, and the
        // current one finishes with it, so no callback runs twice and the queue goes on.
        std::deque<TablePtr> waiting;
        waiting.swap(s->waiting);
        for (const auto& r : waiting) callBack(r->get("callback"), e);
        finish(e);
        return;
    }
    const std::string kind = event->get("type").stringOr("");
    if (kind == "session") {
        const std::string phase = event->get("phase").stringOr("");
        if (phase == "login") {
            s->loggedIn = true;
            QKSettingsFile::write(kDidLoginKey, true);
        } else if (phase == "logout" || phase == "loginFailed" || phase == "loginCancelled") {
            s->loggedIn = false;
            s->waiting.clear();
            QKSettingsFile::write(kDidLoginKey, false);
        }
        finish(s->buffer);
        return;
    }
    if (kind == "request") {
        const auto decoded = json::decode(event->get("response").stringOr(""));
        const Value processor = s->current->get("processResponse");
        if (processor.isFunction()) {
            processor.asFunction()({decoded ? *decoded : Value(), s->current->get("processResponseParams")});
            return;
        }
        finish(s->buffer);
        return;
    }
    if (kind == "dialog") finish(s->buffer);
}

// The answer replaces the buffer; the request finishes.
Value storeAndFinish() {
    return Value(Function::fromVoid([](const Values& a) {
        rawState()->buffer = arg(a, 0);
        finish(rawState()->buffer);
    }));
}

bool matches(const Value& item, const Value& filter) {
    if (!filter.isTable()) return true;
    if (!item.isTable()) return false;
    bool all = true;
    filter.asTable()->forEach([&](const Value& k, const Value& v) {
        all = item[k] == v;
        return all;
    });
    return all;
}

// Every matching item of the page joins the buffer after the earlier pages' items; a next page on the
// graph API is asked for, else the request finishes with the whole list.
Value collectPages() {
    return Value(Function::fromVoid([](const Values& a) {
        auto s = rawState();
        const Value& answer = arg(a, 0);
        const Value& filter = arg(a, 1);
        if (!s->buffer.isTable()) s->buffer = Value(Table::make());
        const Value data = answer.isTable() ? answer["data"] : Value();
        if (data.isTable())
            for (const Value& item : data.asTable()->listValues())
                if (matches(item, filter)) s->buffer.asTable()->append(item);
        const Value next = answer.isTable() && answer["paging"].isTable() ? answer["paging"]["next"] : Value();
        const std::string& base = s->graphBase;
        // Only a next page of the graph API itself is followed: an answer cannot send the next
        // request elsewhere.
        if (next.isString() && s->current && !base.empty() && next.asString().size() > base.size() &&
            next.asString().compare(0, base.size(), base) == 0) {
            TablePtr current = s->current;
            current->set("path", next.asString().substr(base.size()));
            current->set("cleanbuffer", false);
            s->current = nullptr;
            queueRequest(current);
            return;
        }
        finish(s->buffer);
    }));
}

TablePtr graphRequest(std::string path, const Value& callback, const Value& processor, bool cleanbuffer,
                      const Value& method = {}, const Value& params = {}, const Value& processParams = {}) {
    return Table::make({{"type", REQUEST},
                        {"path", std::move(path)},
                        {"httpMethod", method},
                        {"params", params},
                        {"callback", callback},
                        {"cleanbuffer", cleanbuffer},
                        {"processResponse", processor},
                        {"processResponseParams", processParams}});
}

// Posts to the graph API by HTTP once the user id is known (the profile is asked for first when it
// is not); `answered` gets the answer, or nothing when none could be had. Without a user id after the
// profile request nothing happens.
void postForUser(std::function<std::string(const std::string& userId)> pathOf,
                 std::function<void(const HttpResponse*)> answered) {
    auto post = [pathOf, answered] {
        auto s = rawState();
        if (s->userId.empty()) return;
        Http* http = Http::current();
        if (!http || s->graphBase.empty()) {
            answered(nullptr);
            return;
        }
        const std::string url =
            s->graphBase + pathOf(percentEncode(s->userId)) + "&access_token=" + percentEncode(textOf(s->appToken));
        http->request(HttpRequest(url, "POST"), [answered](const HttpResponse& r) { answered(&r); });
    };
    if (state()->userId.empty()) {
        getUserInfo(Value(Function::fromVoid([post](const Values&) { post(); })));
        return;
    }
    post();
}

}  // namespace

TablePtr defaultPermissions() {
    return Table::list({"basic_info", "publish_stream", "user_likes", "friends_likes", "publish_actions"});
}

void load() {
    auto s = rawState();
    if (s->loaded || s->loading) return;
    s->loading = true;
    try {
        s->library = QKFBLegacy::Library::load();
        const Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + "QKFBConfig");
        if (config.isTable()) {
            s->appId = config["appId"];
            s->appToken = config["appToken"];
        }
        s->graphBase = QKFBLegacy::graphBaseOf(config);
        s->listener = Function::fromVoid([](const Values& a) { handleEvent(arg(a, 0)); });
    } catch (...) {
        s->loading = false;
        s->library.reset();
        throw;
    }
    s->loading = false;
    s->loaded = true;
}

void login(const Value& callback, const Value& permissions) { queueRequest(loginRecord(callback, permissions)); }

void logout(const Value& callback) { queueRequest(Table::make({{"type", LOGOUT}, {"callback", callback}})); }

void postToWall(const Value& params, const Value& callback, const Value& userId) {
    Value cb = callback;
    if (cb.isNil()) {
        cb = Value(Function::fromVoid([](const Values& a) {
            const Value& result = arg(a, 0);
            if (result.isTable() && result["isError"].truthy()) return;
            if (Native* native = Native::current())
                native->alerts().show("Share on Facebook", "Message posted!", {"Ok"}, [](const AlertAnswer&) {});
        }));
    }
    queueRequest(
        graphRequest(percentEncode(userIdOf(userId)) + "/feed", cb, storeAndFinish(), false, Value("POST"), params));
}

void showDialog() {
    queueRequest(Table::make({{"type", DIALOG}, {"action", "stream.publish"}, {"params", Value(Table::make())}}));
}

void getPlatformInfo() { queueRequest(graphRequest("platform", Value(), Value(), true)); }

void getUserInfo(const Value& callback, const Value& userId) {
    if (!callback.isFunction()) throw badArgumentType(1, "getUserInfo", "function", callback);
    Value remember(Function::fromVoid([](const Values& a) {
        auto s = rawState();
        s->buffer = arg(a, 0);
        const Value id = s->buffer.isTable() ? s->buffer["id"] : Value();
        if (id.isString() || id.isNumber()) s->userId = textOf(id);
        finish(s->buffer);
    }));
    queueRequest(graphRequest(percentEncode(userIdOf(userId)), callback, remember, true));
}

void getUserFriends(const Value& callback, const Value& userId) {
    queueRequest(graphRequest(percentEncode(userIdOf(userId)) + "/friends", callback, collectPages(), true));
}

void getUserFriendsWithApp(const Value& callback, const Value& userId) {
    queueRequest(graphRequest(percentEncode(userIdOf(userId)) + "/friends?fields=name,installed", callback,
                              collectPages(), true, Value(), Value(), Value(Table::make({{"installed", true}}))));
}

void likeObject(const Value& objectId, const Value& callback) {
    queueRequest(graphRequest(percentEncode(textOf(objectId)) + "/likes", callback, Value(), true, Value("POST")));
}

void setScore(const Value& score, const Value& callback) {
    const std::string value = percentEncode(textOf(score));
    postForUser([value](const std::string& id) { return id + "/scores?score=" + value; },
                [callback](const HttpResponse*) { callBack(callback, Value()); });
}

void completeAchievement(const Value& achievement, const Value& callback) {
    const std::string value = percentEncode(textOf(achievement));
    postForUser([value](const std::string& id) { return id + "/achievements?achievement=" + value; },
                [callback](const HttpResponse* r) {
                    bool done = false;
                    if (r && !r->isError) {
                        const auto decoded = json::decode(r->response);
                        const Value error = decoded && decoded->isTable() ? (*decoded)["error"] : Value();
                        // 3501: the achievement is already recorded for this player. An answer that
                        // brings no error counts only when the server said yes.
                        if (!error.isNil()) done = error.isTable() && error["code"] == Value(3501);
                        else done = r->status >= 200 && r->status < 300;
                    }
                    callBack(callback, Value(Table::make({{"didComplete", done}})));
                });
}

bool didLogin() { return QKSettingsFile::read(kDidLoginKey) == Value(true); }

void postPhotoToUserAlbum(const Value&, const Value& directory, const Value& fileName, const Value& callback) {
    TablePtr source = Table::make({{"baseDir", directory}, {"filename", fileName}, {"type", "image"}});
    queueRequest(graphRequest("me/photos", callback, storeAndFinish(), false, Value("POST"),
                              Value(Table::make({{"source", Value(source)}}))));
}

bool isLoggedIn() { return state()->loggedIn; }
std::string userId() { return state()->userId; }
std::size_t waitingCount() { return state()->waiting.size(); }
bool isBusy() { return state()->current != nullptr; }

Value makeModule() {
    auto s = state();
    if (!s->module.isNil()) return s->module;
    auto fn = [](std::function<void(const Values&)> body) { return Value(Function::fromVoid(std::move(body))); };
    TablePtr m = Table::make({
        {"login", fn([](const Values& a) { login(arg(a, 0), arg(a, 1)); })},
        {"logout", fn([](const Values& a) { logout(arg(a, 0)); })},
        {"postToWall", fn([](const Values& a) { postToWall(arg(a, 0), arg(a, 1), arg(a, 2)); })},
        {"postPhotoToWall", fn([](const Values& a) { postToWall(arg(a, 0), arg(a, 1), arg(a, 2)); })},
        {"showDialog", fn([](const Values&) { showDialog(); })},
        {"getPlatformInfo", fn([](const Values&) { getPlatformInfo(); })},
        {"getUserInfo", fn([](const Values& a) { getUserInfo(arg(a, 0), arg(a, 1)); })},
        {"getUserFriends", fn([](const Values& a) { getUserFriends(arg(a, 0), arg(a, 1)); })},
        {"getUserFriendsWithApp", fn([](const Values& a) { getUserFriendsWithApp(arg(a, 0), arg(a, 1)); })},
        {"likeObject", fn([](const Values& a) { likeObject(arg(a, 0), arg(a, 1)); })},
        {"setScore", fn([](const Values& a) { setScore(arg(a, 0), arg(a, 1)); })},
        {"completeAchievement", fn([](const Values& a) { completeAchievement(arg(a, 0), arg(a, 1)); })},
        {"didLogin", Value(Function([](const Values&) { return Values{Value(didLogin())}; }))},
        {"postPhotoToUserAlbum",
         fn([](const Values& a) { postPhotoToUserAlbum(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3)); })},
    });
    s->module = Value(m);
    return s->module;
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        load();
        return makeModule();
    });
}

}  // namespace qk::QKFBV1
