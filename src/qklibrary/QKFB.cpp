/*
 * Talks to Facebook through a platform plugin, one request at a time. An operation builds a record
 * (type, path or action, params, permissions, callback) and gives it to `queueRequest`, which
 * dispatches it if nothing is current and otherwise makes it wait. `dispatch` may put a login
 * before it; the plugin's event then reaches `handleEvent`, which runs the record's response
 * processor and calls `finish`, which answers the callback and starts the next record. Queue,
 * plugin, config and caches live in one State per loop, loaded on first use. Pictures bypass the
 * queue and go over HTTP.
 */
#include "qklibrary/QKFB.hpp"

#include <cmath>
#include <deque>
#include <map>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/StackTrace.hpp"
#include "platform/display/Screen.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/Http.hpp"
#include "platform/net/Sha1.hpp"
#include "platform/net/Url.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/DummyFacebook.hpp"
#include "qklibrary/QKActivityIndicator.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKFB {

namespace {

// The event kind each request type expects.
std::string kindOf(double type) {
    if (type == FB_LOGIN || type == FB_LOGOUT) return "session";
    if (type == FB_REQUEST) return "request";
    if (type == FB_SHOW_DIALOG) return "dialog";
    // A record of such a type never becomes current, since `dispatch` fails it first, so no event
    // is matched against this empty kind.
    return "";
}

// Adapts a plugin given as a script value to the SocialPlugin interface. Each method forwards to
// the operation of the same name.
class ModulePlugin : public SocialPlugin {
public:
    explicit ModulePlugin(Value module) : module_(std::move(module)) {}
    void setFBConnectListener(const Function& listener) override { call("setFBConnectListener", {Value(listener)}); }
    void login(const TablePtr& permissions) override { call("login", {Value(permissions)}); }
    void logout() override { call("logout", {}); }
    void request(const Value& path, const Value& httpMethod, const Value& params) override {
        call("request", {path, httpMethod, params});
    }
    void showDialog(const Value& action, const Value& params, const Value& callback) override {
        call("showDialog", {action, params, callback});
    }
    Value getCurrentAccessToken() override { return arg(call("getCurrentAccessToken", {}), 0); }

private:
    Values call(const char* name, const Values& args) {
        // The operation is looked up again at each call, so one replaced on the module takes
        // effect at once. A missing operation does nothing and yields an empty list instead of
        // raising.
        Value op = module_[name];
        if (!op.isFunction()) return {};
        return op.asFunction()(args);
    }
    Value module_;
};

// These defaults stand when the config module is absent or is no table. An empty `graphBase` has
// an effect of its own: `processPagedResponse` then follows no further page, and `getPicture`
// answers nil unless it has the link cached.
struct Config {
    double timeoutMs = kDefaultTimeoutMs;
    Value appId;
    std::string graphBase;
    std::size_t maxPictureBytes = HttpRequest::kDefaultMaxResponseBytes;
    std::string pageAppLinkAndroid, pageAppLinkIOS, pageWebAddress;
};

// While `current` is set, `queueRequest` only queues; `finish` clears it and takes the next record
// from the front of `waiting`. Code that changes `current` elsewhere has to keep that hand-over
// going, or the waiting records are left without a turn.
struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    bool loading = false;
    SocialPluginPtr plugin;
    Config config;
    TablePtr current;
    std::deque<TablePtr> waiting;  // front is the serving end
    // Gathers the items of a paged answer across its pages. It is replaced by a new table, not
    // emptied, because the last answer handed to a callback shares this table as its `data`.
    TablePtr resultBuffer = Table::make();
    bool interfaceBlocked = false;
    // Tables by name: "picturesCacheId" maps a picture's address to its file, "permissionsCacheId"
    // a user id to the permissions event, and a user id as the name holds that user's picture
    // links.
    TablePtr caches = Table::make();
    TablePtr fbData;
    Function listener;
    Value module;
    // Events owed by kind after time-outs, and the request that was current when a debt was paid
    // (its own time-out adds none).
    std::map<std::string, int> debt;
    std::weak_ptr<Table> paidDuring;
};

// The state without loading it. `load` itself and the code that runs from timers and plugin events
// use this one; the public operations go through `state()`.
std::shared_ptr<State> rawState() { return kernel::perLoop<State>(kernel::loop()); }

std::shared_ptr<State> state() {
    auto s = rawState();
    // The `loading` test lets code that runs during the load, such as a module it requires, reach
    // the state without starting a second load.
    if (!s->loaded && !s->loading) load();
    return s;
}

TablePtr tableOf(const Value& v) { return v.isTable() ? v.asTable() : nullptr; }

// Options that are no table count as empty. When they are a table, it is used as it is and not
// copied, so an operation that sets a field here changes the caller's table.
TablePtr optionsOf(const Value& options) { return options.isTable() ? options.asTable() : Table::make(); }

TablePtr errorEvent() { return Table::make({{"isError", true}}); }

Value userIdOf(const TablePtr& options) {
    Value id = options->get("userId");
    return id.isNil() ? Value("me") : id;
}

std::string textOf(const Value& v) {
    if (v.isString()) return v.asString();
    return v.toString();
}

// Calls a function inside the protected call; answers false when it raised.
void callback(const Value& fn, const Values& args) {
    if (fn.isFunction()) kernel::protectedCall(fn.asFunction(), args);
}

// Observers subscribe by the list {"QKFB", phase, request type}. The payload is the record
// followed by the extras; for "requestFinished" the one extra is the event.
void signal(const char* phase, const TablePtr& record, const Values& extra) {
    Values payload{Value(record)};
    payload.insert(payload.end(), extra.begin(), extra.end());
    QKNotification::shared()->notify(Value(Table::list({"QKFB", phase, record->get("type")})), payload);
}

// Clears the stored handle as well, so a second call for the same record does nothing.
// `queueRequest`, `startTimeout`, `fail` and `finish` can thus all call it without checking first.
void cancelTimeout(const TablePtr& record) {
    Value handle = record->get("timeoutTimer");
    if (!handle.isNil()) {
        kernel::loop().cancel(handle);
        record->set("timeoutTimer", Value());
    }
}

// The flag records that this code put the indicator up. Without it, any incoming event would also
// take down an indicator that other code is showing.
void hideIndicatorIfShown(State& s) {
    if (!s.interfaceBlocked) return;
    s.interfaceBlocked = false;
    QKActivityIndicator::setActivityIndicator(false);
}

void block(State& s, const TablePtr& record) {
    if (!record->get("blockInterface").truthy()) return;
    QKActivityIndicator::setActivityIndicator(true);
    s.interfaceBlocked = true;
}

// Answers a record that is not current: one still waiting, held back behind a login, or of unknown
// type. Unlike `finish` it sends no "requestFinished" signal or analytics and does not move the
// queue on.
void fail(const TablePtr& record) {
    cancelTimeout(record);
    callback(record->get("callback"), {Value(errorEvent())});
}

void failWaiting(State& s) {
    // The queue is emptied before the first callback runs. A callback may queue a new request,
    // which would otherwise change the deque during the loop and then be failed along with the old
    // ones.
    std::deque<TablePtr> waiting;
    waiting.swap(s.waiting);
    for (const auto& r : waiting) fail(r);
}

void finish(const TablePtr& record, const TablePtr& event);
void dispatch(const TablePtr& record);

void onTimeout(const std::weak_ptr<Table>& weak) {
    auto s = rawState();
    TablePtr record = weak.lock();
    // The timer may fire for a record that is gone or already answered; only the current one can
    // time out.
    if (!record || s->current != record) return;
    // The timer has fired, so its handle is dropped here and `finish` has nothing left to cancel.
    record->set("timeoutTimer", Value());
    hideIndicatorIfShown(*s);
    // The plugin may still answer later, and events carry no request id, only a kind. Say request
    // A times out: debt["request"] becomes 1 and B is dispatched. The next "request" event is
    // taken as A's, the debt returns to 0 and B is noted in `paidDuring`. If B then times out too,
    // nothing is added, because the event just taken may have been B's own.
    if (s->paidDuring.lock() != record) ++s->debt[kindOf(record->get("type").numberOr(0))];
    finish(record, errorEvent());
}

// Cancels first, so that a record has at most one timer. The timer holds the record weakly and so
// does not keep an answered one alive.
void startTimeout(State& s, const TablePtr& record) {
    cancelTimeout(record);
    std::weak_ptr<Table> weak = record;
    record->set("timeoutTimer",
                kernel::loop().performWithDelay(s.config.timeoutMs,
                                                Function::fromVoid([weak](const Values&) { onTimeout(weak); })));
}

// Null means there is no token; an empty table means there is a token that lists no permissions.
// `allGranted` relies on the difference.
TablePtr grantedPermissions(State& s) {
    if (!s.plugin) return nullptr;
    Value token = s.plugin->getCurrentAccessToken();
    if (!token.isTable()) return nullptr;
    Value granted = token["grantedPermissions"];
    return granted.isTable() ? granted.asTable() : Table::make();
}

// Without a token this is false even for an empty set. With one, null or empty `names` is true.
// Asking for {"public_profile", "publish_actions"} when only "public_profile" is granted gives
// false.
bool allGranted(State& s, const TablePtr& names) {
    TablePtr granted = grantedPermissions(s);
    if (!granted) return false;
    if (!names) return true;
    for (const Value& name : names->listValues()) {
        bool found = false;
        for (const Value& g : granted->listValues()) found = found || g == name;
        if (!found) return false;
    }
    return true;
}

bool hasToken(State& s) { return s.plugin && s.plugin->getCurrentAccessToken().isTable(); }

// The callback of an implicit or permission login: the request goes on only after a login.
Value resumeCallback(const TablePtr& record) {
    return Value(Function::fromVoid([record](const Values& a) {
        const Value& e = arg(a, 0);
        // The phase is tested too, because a "logout" event can answer a login record and
        // `handleEvent` does not mark it as an error.
        if (!e.isTable() || e["isError"].truthy() || e["phase"] != Value("login")) {
            fail(record);
            return;
        }
        // `finish` calls this while the login is still current, so the record cannot be dispatched
        // yet. Pushed to the front of the queue, it is the one `finish` takes next, ahead of
        // requests that were already waiting.
        record->set("queuePush", true);
        queueRequest(Value(record));
    }));
}

// Called by `queueRequest` only when nothing is current. In each branch `current` is set, and the
// timer started where there is one, before the plugin is called: a plugin that answers inside the
// call then finds its record, and `finish` finds the timer to cancel. A logged-out user's request
// for "publish_actions" can pass through here three times: an implicit login, a permission login,
// then the request itself.
void dispatch(const TablePtr& r) {
    auto s = rawState();
    const double type = r->get("type").numberOr(0);
    if (type == FB_LOGOUT) {
        s->current = r;
        startTimeout(*s, r);
        // Requests still waiting would run without the session, so they are failed now. `current`
        // is already the logout, so anything their callbacks queue waits until it is finished.
        failWaiting(*s);
        signal("requestBegan", r, {});
        if (s->plugin) s->plugin->logout();
        return;
    }
    if (type == FB_LOGIN) {
        s->current = r;
        block(*s, r);
        startTimeout(*s, r);
        signal("requestBegan", r, {});
        if (s->plugin)
            s->plugin->login(tableOf(r->get("permissions")) ? r->get("permissions").asTable() : Table::make());
        return;
    }
    if (type != FB_REQUEST && type != FB_SHOW_DIALOG) {
        // A record of no known type cannot be served: it fails rather than block the queue.
        fail(r);
        return;
    }
    if (hasToken(*s)) {
        if (r->get("cleanbuffer").truthy()) s->resultBuffer = Table::make();
        // `requestedPermissions` lets the record through after one permission login even if the
        // user declined some of the names. Without it the same login would be asked for again and
        // again.
        if (allGranted(*s, tableOf(r->get("permissions"))) || r->get("requestedPermissions").truthy()) {
            s->current = r;
            block(*s, r);
            if (type == FB_REQUEST) {
                startTimeout(*s, r);
                signal("requestBegan", r, {});
                s->plugin->request(r->get("path"), r->get("httpMethod"), r->get("params"));
            } else {
                // No timer is started for a dialog: it remains current until an event answers it,
                // however long the user keeps it open.
                signal("requestBegan", r, {});
                s->plugin->showDialog(r->get("action"), r->get("params"), r->get("callback"));
            }
            return;
        }
        // Set before the login, since the record comes back here through `resumeCallback`. Until
        // then it is in no queue: only the login's callback holds it.
        r->set("requestedPermissions", true);
        login(Value(Table::make({{"permissions", r->get("permissions")},
                                 {"additionalPermissions", true},
                                 {"callback", resumeCallback(r)}})));
        return;
    }
    // No token yet: a login with the basic permissions takes the record's place as current, and
    // the record waits inside its callback. Permissions beyond the basic ones are dealt with when
    // the record is dispatched again.
    TablePtr implicit =
        Table::make({{"type", FB_LOGIN}, {"permissions", Value(basicPermissions())}, {"callback", resumeCallback(r)}});
    // This login does not pass through `queueRequest`, which would have set the trace, so it takes
    // over the trace of the request that caused it.
    if (kernel::isDebug()) implicit->set("_debugTraceback", r->get("_debugTraceback"));
    s->current = implicit;
    if (r->get("cleanbuffer").truthy()) s->resultBuffer = Table::make();
    startTimeout(*s, implicit);
    signal("requestBegan", implicit, {});
    if (s->plugin) s->plugin->login(basicPermissions());
}

// Answers the callback, then reports analytics and the signal, and only then frees the queue.
// While the callback runs the record is still current, so requests it makes are queued, behind
// those already waiting unless they set `queuePush`.
void finish(const TablePtr& record, const TablePtr& event) {
    auto s = rawState();
    cancelTimeout(record);
    Value fn = record->get("callback");
    if (fn.isFunction()) {
        // An error raised by the callback stops here. If it escaped, `current` would not be
        // cleared below and the queue would stand still.
        try {
            fn.asFunction()({Value(event)});
        } catch (const Error& e) {
            if (kernel::isDebug()) {
                kernel::warn("Failed on request callback: " + e.message() + "\n" + e.stackTrace());
                kernel::warn("Requested started at: " + record->get("_debugTraceback").stringOr(""));
            }
        } catch (const std::exception& e) {
            if (kernel::isDebug()) {
                kernel::warn(std::string("Failed on request callback: ") + e.what());
                kernel::warn("Requested started at: " + record->get("_debugTraceback").stringOr(""));
            }
        }
    }
    // Read after the callback on purpose or not, the order matters: a callback can set `isError`
    // on this same event, as the one in `showInviteFriendsWithoutAppDialog` does, and such an
    // event then sends no analytics.
    if (!event->get("isError").truthy()) {
        Value analytics = record->get("analytics");
        if (!analytics.isNil()) QKAnalytics::sendSocialHit(Value("Facebook"), analytics);
        Value eventName = record->get("analyticsEventName");
        if (eventName.isString()) QKAnalytics::logEvent(eventName.asString());
    }
    signal("requestFinished", record, {Value(event)});
    // Compared first, because a callback or observer may have led to another record becoming
    // current, and that one must keep its place.
    if (s->current == record) s->current = nullptr;
    if (s->paidDuring.lock() == record) s->paidDuring.reset();
    if (!s->current && !s->waiting.empty()) {
        TablePtr next = s->waiting.front();
        s->waiting.pop_front();
        // Nothing is current now, so `queueRequest` dispatches the record directly instead of
        // putting it back in the queue.
        queueRequest(Value(next));
    }
}

// The listener given to the plugin. The order of the tests matters: late answers are taken out
// first, so that they neither hide the indicator of the current request nor finish it.
void handleEvent(const Value& e) {
    auto s = rawState();
    TablePtr event = tableOf(e);
    if (!event) return;
    const std::string kind = event->get("type").stringOr("");
    if (auto it = s->debt.find(kind); it != s->debt.end() && it->second > 0) {
        // The late answer of a request that timed out: it answers nothing now.
        --it->second;
        if (s->current) s->paidDuring = s->current;
        return;
    }
    hideIndicatorIfShown(*s);
    TablePtr current = s->current;
    if (!current) return;
    const std::string expected = kindOf(current->get("type").numberOr(0));
    // An event of another kind raises in debug and is ignored otherwise. The current record stays
    // current, waiting for its own event or its time-out.
    if (kind != expected) {
        if (kernel::isDebug())
            throw Error(formatString("Unexpected response type. Expecting %s, got %s", {Value(expected), Value(kind)}));
        return;
    }
    if (kind == "session") {
        const std::string phase = event->get("phase").stringOr("");
        if (phase == "login") {
            QKSettingsFile::write(kDidLoginKey, true);
        } else if (phase == "logout" || phase == "loginFailed" || phase == "loginCancelled") {
            // A login that failed or was cancelled is turned into an error here, so the callback
            // and `finish` need to look only at `isError`. A "logout" is a normal end.
            if (phase != "logout") event->set("isError", true);
            // The waiting requests are failed before `finish`, which would otherwise start the
            // first of them without a session.
            failWaiting(*s);
            QKSettingsFile::write(kDidLoginKey, false);
        }
        finish(current, event);
        return;
    }
    // Error events skip the response processor, so a callback receives their `response` as the
    // plugin delivered it. `completeAchievement` decodes that text itself.
    if (event->get("isError").truthy()) {
        if (kernel::isDebug())
            kernel::warn("Request failed: " + textOf(event->get("response")) + ". " +
                         current->get("_debugTraceback").stringOr("") + ": ");
        finish(current, event);
        return;
    }
    Value processor = current->get("processResponse");
    if (processor.isFunction()) {
        Values answer = processor.asFunction()({Value(event), current->get("processResponseParams")});
        // A false answer means the record is not done: `processPagedResponse` has sent it out
        // again for the next page, and finishing it now would answer the caller with part of the
        // data.
        if (arg(answer, 0).truthy()) finish(current, event);
        return;
    }
    finish(current, event);
}

// The simulator gets the dummy, Windows Phone a script wrapper, and other platforms the native
// plugin. An error raised here passes through `load` to the caller.
SocialPluginPtr choosePlugin() {
    const auto flags = QKGlobals::platform();
    if (flags.simulator) return DummyFacebook::plugin();
    if (flags.winphone) {
        Value wrapper = QKRequire::require(QKGlobals::libPath() + kWinPhoneWrapper);
        return wrapPluginModule(wrapper);
    }
    Plugins* plugins = Plugins::current();
    if (!plugins) throw Error(std::string("module '") + kPluginName + "' not found");
    return wrapPluginModule(plugins->require(kPluginName));
}

Config readConfig() {
    Config c;
    Value module = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
    if (!module.isTable()) return c;
    OptionReader read(kConfigModule, module);
    c.timeoutMs = read.number("timeoutTime", kDefaultTimeoutMs);
    c.appId = module["appId"];
    c.graphBase = read.stringOr("graphBaseAddress").value_or("");
    const double bound = read.number("maxPictureBytes", double(HttpRequest::kDefaultMaxResponseBytes));
    // A bound below 1, or one that is not a number, falls back to the default. The upper limit
    // keeps the conversion in the range of a 64-bit size: 0.5 gives the default, 1e20 gives 1e15.
    c.maxPictureBytes = bound >= 1 ? std::size_t(std::min(bound, 1e15)) : HttpRequest::kDefaultMaxResponseBytes;
    c.pageAppLinkAndroid = read.stringOr("pageAppLinkAndroid").value_or("");
    c.pageAppLinkIOS = read.stringOr("pageAppLinkIOS").value_or("");
    c.pageWebAddress = read.stringOr("pageWebAddress").value_or("");
    return c;
}

// ---- operations' helpers

TablePtr namedCache(const Value& name) {
    auto s = state();
    Value c = s->caches->get(name);
    if (c.isTable()) return c.asTable();
    TablePtr t = Table::make();
    s->caches->set(name, Value(t));
    return t;
}

TablePtr record(std::initializer_list<std::pair<Value, Value>> fields) {
    TablePtr r = Table::make(fields);
    return r;
}

// Wraps a C++ processor as a script function, the form `handleEvent` expects in `processResponse`.
// For an event that is no table it answers true, which lets the record finish.
Value processor(bool (*fn)(const TablePtr&, const Value&)) {
    return Value(Function([fn](const Values& a) {
        TablePtr e = tableOf(arg(a, 0));
        if (!e) return Values{Value(true)};
        return Values{Value(fn(e, arg(a, 1)))};
    }));
}

// {"id", "name"} gives "id,name", and {id = true, name = false} gives "id". If the table has list
// entries, only those are read. Names that are not strings are skipped, and a value that is no
// table gives an empty text.
std::string joinNames(const Value& set) {
    std::string out;
    if (!set.isTable()) return out;
    const auto& t = set.asTable();
    auto add = [&](const Value& name) {
        if (!name.isString()) return;
        if (!out.empty()) out += ",";
        out += name.asString();
    };
    // A set is either a list of names or a table name -> true.
    if (t->length() > 0) {
        for (const Value& v : t->listValues()) add(v);
    } else {
        t->forEach([&](const Value& k, const Value& v) {
            if (v.truthy()) add(k);
            return true;
        });
    }
    return out;
}

// Tests that the names are covered, not that the sets are equal: further granted permissions do
// not matter.
bool sameSet(const TablePtr& names, State& s) { return allGranted(s, names); }

// Login-first operations: the operation's request goes out once its permission set is granted.
void loginFirst(const std::string& operation, const std::function<void()>& onGranted,
                const std::function<void()>& onFailure) {
    auto s = state();
    TablePtr names = permissionsFor(operation);
    auto step2 = [names, onGranted, onFailure](const Value& e) {
        auto st = rawState();
        // Checked again after the login, because a user can log in and still decline some of the
        // permissions asked for.
        if (!e.isTable() || e["isError"].truthy() || !sameSet(names, *st) || !hasToken(*st)) {
            onFailure();
            return;
        }
        onGranted();
    };
    if (sameSet(names, *s) && hasToken(*s)) {
        // Nothing to ask for: the operation goes on within this call, with a made-up event that
        // passes the error test in `step2`.
        step2(Value(Table::make({{"success", true}})));
        return;
    }
    login(
        Value(Table::make({{"permissions", Value(names)},
                           {"callback", Value(Function::fromVoid([step2](const Values& a) { step2(arg(a, 0)); }))}})));
}

// Converts content units to whole pixels: 100 units at a content scale of 0.5 are 200 pixels. An
// answer without a value (no finite number, a scale of 0 or less, a result outside 0 to 1e6) makes
// `getPicture` leave the parameter as it was given.
std::optional<std::size_t> pixels(const Value& units, double contentScale) {
    if (!units.isNumber() || !std::isfinite(units.asNumber()) || contentScale <= 0) return std::nullopt;
    const double px = std::round(units.asNumber() / contentScale);
    if (!(px >= 0 && px <= 1e6)) return std::nullopt;
    return std::size_t(px);
}

// One link is cached per form of the picture. {type = "large"} gives "pictureURL_large", and a
// type takes precedence over a size. A size counts only with both width and height, in the units
// the caller gave; with one of them the plain "pictureURL" is used.
std::string pictureLinkKey(const TablePtr& params) {
    std::string key = "pictureURL";
    Value type = params ? params->get("type") : Value();
    if (!type.isNil()) return key + "_" + textOf(type);
    if (params && !params->get("width").isNil() && !params->get("height").isNil())
        return key + "_" + textOf(params->get("width")) + "x" + textOf(params->get("height"));
    return key;
}

// Keeps an error of the callback from escaping into the HTTP handler or into `nextPicture`'s
// chain. Nil as the record means there is no picture.
void answerPicture(const Value& cb, const Value& record) {
    if (!cb.isFunction()) return;
    try {
        cb.asFunction()({record});
    } catch (const std::exception& e) {
        kernel::warn(std::string("Failed in downloadPictureCallback callback: ") + e.what());
    }
}

// Answers with {filename, baseDirectory} from the cache or after a download, and with nil on any
// failure. A cached answer is given within the call, a download later from the HTTP handler, so
// callers have to cope with both.
void downloadPicture(const Value& link, bool invalidate, const Value& cb) {
    auto s = state();
    Value url = link.isTable() ? link["url"] : Value();
    if (!url.isString() || url.asString().empty()) {
        answerPicture(cb, Value());
        return;
    }
    TablePtr files = namedCache(Value("picturesCacheId"));
    if (invalidate) files->set(url, Value());
    Value cached = files->get(url);
    // The cache entry alone is not enough: the file lies in the temporary directory and may have
    // been removed since, in which case it is downloaded again.
    if (cached.isTable() && QKIO::doesFileExist(cached["filename"].stringOr(""), BaseDirectory::Temporary)) {
        answerPicture(cb, cached);
        return;
    }
    Http* http = Http::current();
    if (!http) {
        answerPicture(cb, Value());
        return;
    }
    // Named by the address, inside the temporary directory: the server's own file name would let
    // two users' "picture.jpg" overwrite each other, or a name such as ".." leave the directory.
    const std::string name = sha1Hex(url.asString());
    HttpRequest request(url.asString());
    request.responseFile = Engine::current().files().directory(BaseDirectory::Temporary) / name;
    request.maxResponseBytes = s->config.maxPictureBytes;
    http->request(std::move(request), [url, name, cb](const HttpResponse& r) {
        if (r.isError || r.status < 200 || r.status >= 300 || !r.savedToFile) {
            answerPicture(cb, Value());
            return;
        }
        TablePtr file =
            Table::make({{"filename", name}, {"baseDirectory", baseDirectoryName(BaseDirectory::Temporary)}});
        // Entered only after a successful download, so that a failed one is tried again at the
        // next call.
        namedCache(Value("picturesCacheId"))->set(url, Value(file));
        answerPicture(cb, Value(file));
    });
}

}  // namespace

SocialPluginPtr wrapPluginModule(const Value& module) { return std::make_shared<ModulePlugin>(module); }

// Loads at most once per state. The listener is set last, when plugin and config are in place,
// since events may arrive from then on.
void load() {
    auto s = rawState();
    if (s->loaded || s->loading) return;
    s->loading = true;
    try {
        Value data = QKSettingsFile::read(kDataKey);
        if (!data.isTable()) {
            data = Value(Table::make());
            QKSettingsFile::write(kDataKey, data);
        }
        s->fbData = data.asTable();
        s->plugin = choosePlugin();
        s->config = readConfig();
        s->listener = Function::fromVoid([](const Values& a) { handleEvent(arg(a, 0)); });
        s->plugin->setFBConnectListener(s->listener);
    } catch (...) {
        // Clearing the flag and the plugin lets the next call of `state()` try the load again
        // instead of working with a half-loaded state.
        s->loading = false;
        s->plugin.reset();
        throw;
    }
    s->loading = false;
    s->loaded = true;
}

bool isLoaded() { return rawState()->loaded; }

SocialPluginPtr plugin() { return state()->plugin; }

// Reads the flag `handleEvent` stores on login and logout, not the token, so it can be true while
// no token is present. A missing flag reads as false.
bool didLogin() { return QKSettingsFile::read(kDidLoginKey) == Value(true); }

TablePtr basicPermissions() { return Table::list({"public_profile"}); }

// An operation not listed gets an empty set, which `allGranted` accepts as soon as there is a
// token.
TablePtr permissionsFor(const std::string& op) {
    if (op == "setScore" || op == "deleteScore" || op == "showDialog" || op == "showMessageDialog" ||
        op == "postPhotoToUserAlbum")
        return Table::list({"public_profile", "publish_actions"});
    if (op == "getUserFriends") return Table::list({"public_profile", "user_friends"});
    if (op == "showRequestDialog" || op == "deleteRequest" || op == "postToWall" || op == "getUserInfo")
        return Table::list({"public_profile"});
    return Table::make();
}

// The entry for every operation that uses the plugin, and also the way back in for a record
// resumed after a login, sent again for its next page or taken from the queue. A value that is no
// table is dropped without an answer.
void queueRequest(const Value& value) {
    TablePtr r = tableOf(value);
    if (!r) return;
    auto s = state();
    cancelTimeout(r);
    if (kernel::isDebug()) {
        // A trace already present is kept, so a record that passes through again still shows where
        // it was first requested.
        if (!r->get("_debugTraceback").isString()) r->set("_debugTraceback", currentStackTrace(1));
    } else {
        r->set("_debugTraceback", false);
    }
    if (s->current) {
        // With A and B waiting, a record with `queuePush` gives the order C, A, B; without it, A,
        // B, C.
        if (r->get("queuePush").truthy()) s->waiting.push_front(r);
        else s->waiting.push_back(r);
        return;
    }
    dispatch(r);
}

void login(const Value& options) {
    TablePtr o = optionsOf(options);
    Value permissions = o->get("permissions");
    queueRequest(Value(Table::make({{"type", FB_LOGIN},
                                    {"permissions", permissions.isNil() ? Value(basicPermissions()) : permissions},
                                    {"callback", o->get("callback")},
                                    {"blockInterface", o->get("blockInterface")},
                                    {"additionalPermissions", o->get("additionalPermissions")}})));
}

// Goes to the front of the queue, and `dispatch` then fails whatever is still waiting behind it.
// The request being served now is finished first.
void logout(const Value& options) {
    TablePtr o = optionsOf(options);
    queueRequest(Value(Table::make({{"type", FB_LOGOUT}, {"callback", o->get("callback")}, {"queuePush", true}})));
}

// Answers the token itself, not a boolean: callers test whether it is truthy.
Value isLoggedIn() { return getAccessToken(); }
Value getAccessToken() {
    auto s = state();
    return s->plugin ? s->plugin->getCurrentAccessToken() : Value();
}

// Text that does not decode leaves `response` nil, but the event is not marked as an error, so a
// callback may see success with a nil response.
bool processJSONResponse(const TablePtr& event, const Value&) {
    auto decoded = json::decode(event->get("response").stringOr(""));
    event->set("response", decoded ? *decoded : Value());
    return true;
}

bool processDialogResponse(const TablePtr& event, const Value&) {
    const std::string response = event->get("response").stringOr("");
    const std::string success = std::string(kDialogSuccessAddress) + "?PostID=";
    // A cancelled dialog does not arrive as an error. It shows in the text, or as the success
    // address with an empty or "(null)" post id; both forms are turned into an error here.
    if (response.find("was cancelled by user") != std::string::npos || response == success ||
        response == success + "(null)") {
        event->set("isError", true);
        event->set("response", "User cancelled");
        return true;
    }
    auto decoded = json::decode(response);
    event->set("response", decoded ? *decoded : Value());
    return true;
}

// Adds this page's items to `resultBuffer`, then either sends the current record out for the next
// page and answers false, or puts all gathered items into the event and answers true. With the
// filter {installed = true}, an item stays only if its `installed` equals true; items that are no
// tables are dropped.
bool processPagedResponse(const TablePtr& event, const Value& filter) {
    auto s = state();
    auto decoded = json::decode(event->get("response").stringOr(""));
    TablePtr answer = decoded && decoded->isTable() ? decoded->asTable() : Table::make();
    Value data = answer->get("data");
    if (data.isTable()) {
        for (const Value& item : data.asTable()->listValues()) {
            bool matches = item.isTable();
            if (matches && filter.isTable()) {
                filter.asTable()->forEach([&](const Value& k, const Value& v) {
                    matches = matches && item[k] == v;
                    return matches;
                });
            }
            if (matches) s->resultBuffer->append(item);
        }
        Value next = answer->get("paging")["next"];
        const std::string& base = s->config.graphBase;
        if (next.isString() && s->current) {
            const std::string& address = next.asString();
            // Only a next page on the graph API itself is followed, so that no answer can send the
            // client's next request to another server.
            if (!base.empty() && address.size() > base.size() && address.compare(0, base.size(), base) == 0) {
                std::string path = address.substr(base.size());
                // The version segment is cut off so that the path has the form the operations use:
                // behind the base, "v2.5/me/friends?after=x" becomes "me/friends?after=x".
                if (path.size() > 1 && path[0] == 'v') {
                    const auto slash = path.find('/');
                    if (slash != std::string::npos) path = path.substr(slash + 1);
                }
                TablePtr current = s->current;
                current->set("path", path + "&");
                // Otherwise `dispatch` would start a new buffer and lose the pages gathered so
                // far.
                current->set("cleanbuffer", false);
                // Freed so that `queueRequest` dispatches this record at once, before the waiting
                // ones, whose results would otherwise mix with it in the shared buffer. It also
                // cancels the old timer, so the next page gets the full time again.
                s->current = nullptr;
                queueRequest(Value(current));
                return false;
            }
        }
    }
    // The answer keeps the other fields of the last page, while its `data` becomes the items of
    // all pages. If the text did not decode, the answer holds only the buffer.
    answer->set("data", Value(s->resultBuffer));
    event->set("response", Value(answer));
    return true;
}

// ---- single-record operations

void getPermissions(const Value& options) {
    TablePtr o = optionsOf(options);
    Value userId = userIdOf(o);
    Value cb = o->get("callback");
    TablePtr cache = namedCache(Value("permissionsCacheId"));
    if (o->get("invalidateCache").truthy()) cache->set(userId, Value());
    Value cached = cache->get(userId);
    if (cached.isTable()) {
        callback(cb, {cached});
        return;
    }
    queueRequest(Value(record({{"type", FB_REQUEST},
                               {"path", textOf(userId) + "/permissions"},
                               {"httpMethod", "GET"},
                               {"queuePush", o->get("queuePush")},
                               {"cleanbuffer", true},
                               {"processResponse", processor(&processPagedResponse)},
                               {"callback", Value(Function::fromVoid([cb, userId](const Values& a) {
                                    const Value& e = arg(a, 0);
                                    // Only a successful answer is kept, so that a failure does not
                                    // block later attempts. The callback below needs no protection
                                    // of its own, since `finish` and `fail` both catch what it
                                    // raises.
                                    if (e.isTable() && !e["isError"].truthy() && !e["response"].isNil())
                                        namedCache(Value("permissionsCacheId"))->set(userId, e);
                                    if (cb.isFunction()) cb.asFunction()({e});
                                }))}})));
}

void postToWall(const Value& options) {
    TablePtr o = optionsOf(options);
    Value params = o->get("requestParams");
    // Checked before anything is queued: a missing text raises to the caller and not through the
    // callback.
    if (!params.isTable() || !params["name"].isString() || !params["caption"].isString() ||
        !params["description"].isString())
        throw Error(
            "ERROR : QKFB : postToWall - missing at least one of the required fields 'name', 'caption' and "
            "'description'.");
    // A deep copy, because the option tables inside are filled in below and the caller's own
    // params must stay as they were.
    TablePtr copy = params.asTable()->deepcopy();
    if (!copy->get("descriptionOptions").isTable()) copy->set("descriptionOptions", Value(Table::make()));
    if (!copy->get("captionOptions").isTable()) copy->set("captionOptions", Value(Table::make()));
    TablePtr descriptionOptions = copy->get("descriptionOptions").asTable();
    TablePtr captionOptions = copy->get("captionOptions").asTable();
    if (descriptionOptions->get("store_name").isNil())
        descriptionOptions->set("store_name", QKI18n::text(getStoreName()));
    if (captionOptions->get("device_name").isNil())
        captionOptions->set("device_name", QKI18n::text(getSupportedDevices()));
    TablePtr shared = QKI18n::localizeTable(QKI18n::format("FacebookShare"), copy);
    Value analytics = o->get("analytics");
    Value eventName = o->get("analyticsEventName");
    // `blockInterface` is on unless the caller passes false, so nil blocks too. `showDialog` and
    // `showMessageDialog` do the reverse and block only for true.
    queueRequest(Value(record({{"type", FB_SHOW_DIALOG},
                               {"action", "feed"},
                               {"params", Value(shared)},
                               {"permissions", Value(permissionsFor("postToWall"))},
                               {"processResponse", processor(&processDialogResponse)},
                               {"blockInterface", o->get("blockInterface") != Value(false)},
                               {"analytics", analytics.isNil() ? Value("QK-Post to Wall") : analytics},
                               {"analyticsEventName", eventName.isNil() ? Value("qk_fb_post_to_wall") : eventName},
                               {"callback", o->get("callback")}})));
}

void postPhotoToUserAlbum(const Value& options) {
    TablePtr o = optionsOf(options);
    Value analytics = o->get("analytics");
    queueRequest(Value(record({{"type", FB_REQUEST},
                               {"path", "me/photos"},
                               {"httpMethod", "POST"},
                               {"params", o->get("requestParams")},
                               {"permissions", Value(permissionsFor("postPhotoToUserAlbum"))},
                               {"processResponse", processor(&processJSONResponse)},
                               {"blockInterface", o->get("blockInterface") != Value(false)},
                               {"analytics", analytics.isNil() ? Value("QK-Post Photo to Album") : analytics},
                               {"callback", o->get("callback")}})));
}

// Has neither callback nor processor: its result can be observed only through the "requestBegan"
// and "requestFinished" signals.
void getPlatformInfo() {
    queueRequest(Value(record({{"type", FB_REQUEST}, {"path", "platform"}, {"cleanbuffer", true}})));
}

void getUserInfo(const Value& options) {
    TablePtr o = optionsOf(options);
    Value cb = o->get("callback");
    queueRequest(
        Value(record({{"type", FB_REQUEST},
                      {"path", userIdOf(o)},
                      {"httpMethod", "GET"},
                      {"cleanbuffer", true},
                      {"params", Value(Table::make({{"fields", "name,first_name,last_name,age_range,gender"}}))},
                      {"permissions", Value(permissionsFor("getUserInfo"))},
                      {"processResponse", processor(&processJSONResponse)},
                      {"callback", Value(Function::fromVoid([cb](const Values& a) {
                           const Value& e = arg(a, 0);
                           if (!cb.isFunction()) return;
                           // The callback gets false on failure and otherwise the bare response
                           // instead of the event. That response is nil if the text was no JSON.
                           if (!e.isTable() || e["isError"].truthy()) cb.asFunction()({Value(false)});
                           else cb.asFunction()({e["response"]});
                       }))}})));
}

namespace {
// The callback of the paged operations: false on failure, otherwise the list of items from all
// pages, taken out of the event.
Value pagedDataCallback(const Value& cb) {
    return Value(Function::fromVoid([cb](const Values& a) {
        const Value& e = arg(a, 0);
        if (!cb.isFunction()) return;
        if (!e.isTable() || e["isError"].truthy()) cb.asFunction()({Value(false)});
        else cb.asFunction()({e["response"]["data"]});
    }));
}
}  // namespace

void getScore(const Value& options) {
    TablePtr o = optionsOf(options);
    queueRequest(Value(record({{"type", FB_REQUEST},
                               {"path", textOf(userIdOf(o)) + "/scores"},
                               {"httpMethod", "GET"},
                               {"cleanbuffer", true},
                               {"processResponse", processor(&processPagedResponse)},
                               {"callback", pagedDataCallback(o->get("callback"))}})));
}

void getReceivedRequests(const Value& options) {
    TablePtr o = optionsOf(options);
    std::string path = textOf(userIdOf(o)) + "/apprequests";
    const std::string fields = joinNames(o->get("fields"));
    // The fields go into the path itself: {"id", "from"} for the default user gives
    // "me/apprequests?fields=id,from".
    if (!fields.empty()) path += "?fields=" + fields;
    queueRequest(Value(record({{"type", FB_REQUEST},
                               {"path", path},
                               {"httpMethod", "GET"},
                               {"cleanbuffer", true},
                               {"processResponse", processor(&processPagedResponse)},
                               {"callback", pagedDataCallback(o->get("callback"))}})));
}

void showRequestDialog(const Value& options) {
    TablePtr o = optionsOf(options);
    Value params = o->get("requestParams");
    // Accepts either spelling by copying `filters` to `filter` when the latter is absent. This
    // writes to the caller's own table.
    if (params.isTable() && params["filter"].isNil()) params.asTable()->set("filter", params["filters"]);
    Value cb = o->get("callback");
    queueRequest(Value(record({{"type", FB_SHOW_DIALOG},
                               {"action", "requests"},
                               {"params", params},
                               {"callback", Value(Function::fromVoid([cb](const Values& a) {
                                    const Value& e = arg(a, 0);
                                    if (!cb.isFunction()) return;
                                    if (!e.isTable() || e["isError"].truthy()) cb.asFunction()({Value(false)});
                                    else cb.asFunction()({e["response"]});
                                }))}})));
}

void showDialog(const Value& options) {
    TablePtr o = optionsOf(options);
    queueRequest(Value(record({{"type", FB_SHOW_DIALOG},
                               {"action", "feed"},
                               {"params", o->get("requestParams")},
                               {"permissions", Value(permissionsFor("showDialog"))},
                               {"processResponse", processor(&processDialogResponse)},
                               {"blockInterface", o->get("blockInterface") == Value(true)},
                               {"callback", o->get("callback")}})));
}

void showMessageDialog(const Value& options) {
    TablePtr o = optionsOf(options);
    Value analytics = o->get("analytics");
    queueRequest(Value(record({{"type", FB_SHOW_DIALOG},
                               {"action", "send"},
                               {"params", o->get("requestParams")},
                               {"permissions", Value(permissionsFor("showMessageDialog"))},
                               {"processResponse", processor(&processDialogResponse)},
                               {"blockInterface", o->get("blockInterface") == Value(true)},
                               {"analytics", analytics.isNil() ? Value("QK-Send Message") : analytics},
                               {"callback", o->get("callback")}})));
}

void showInviteFriendsWithoutAppDialog(const Value& options) {
    if (!options.isTable()) throw badArgumentType(1, "showInviteFriendsWithoutAppDialog", "table", options);
    TablePtr o = options.asTable();
    Value given = o->get("requestParams");
    // Copied, since the app id and the filter set below belong to this request and not to the
    // caller's table.
    TablePtr params = given.isTable() ? given.asTable()->deepcopy() : Table::make();
    params->set("app_id", state()->config.appId);
    params->set("filters", "app_non_users");
    Value cb = o->get("callback");
    queueRequest(Value(record(
        {{"type", FB_SHOW_DIALOG},
         {"action", "requests"},
         {"params", Value(params)},
         {"callback", Value(Function::fromVoid([cb](const Values& a) {
              Value e = arg(a, 0);
              // The dialog reports its outcome as text, so success has to be read out of it. A
              // response that is no string is passed on unjudged.
              if (e.isTable() && !e["isError"].truthy() && e["response"].isString()) {
                  const std::string text = e["response"].asString();
                  const TablePtr& t = e.asTable();
                  const auto at = text.find("error_code=");
                  std::string digits;
                  if (at != std::string::npos)
                      for (std::size_t i = at + 11;
                           i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
                          digits.push_back(text[i]);
                  // 4201 is answered as a number with a message of its own, while other codes keep
                  // the form of text. Text with neither a code nor the word "success" counts as an
                  // unknown error.
                  if (text.find("error_code=4201") != std::string::npos) {
                      t->set("isError", true);
                      t->set("error",
                             Value(Table::make({{"code", 4201}, {"message", "User cancelled the Dialog flow"}})));
                  } else if (!digits.empty()) {
                      t->set("isError", true);
                      t->set("error", Value(Table::make({{"code", digits}, {"message", "See error code"}})));
                  } else if (text.find("success") == std::string::npos) {
                      t->set("isError", true);
                      t->set("error", Value(Table::make({{"message", "Unknown error"}})));
                  }
              }
              if (cb.isFunction()) cb.asFunction()({e});
          }))}})));
}

// ---- login-first operations

void getUserFriends(const Value& options) {
    TablePtr o = optionsOf(options);
    Value cb = o->get("callback");
    const std::string path =
        textOf(userIdOf(o)) + (o->get("friendsWithoutApp").truthy() ? "/invitable_friends" : "/friends");
    const std::string fields = joinNames(o->get("fields"));
    Value filters = o->get("filters");
    loginFirst(
        "getUserFriends",
        [=] {
            // Built only once the permissions are granted. `filters` travels with the record as
            // `processResponseParams`, so `processPagedResponse` applies it to the items of each
            // page.
            TablePtr r = record({{"type", FB_REQUEST},
                                 {"httpMethod", "GET"},
                                 {"path", path},
                                 {"permissions", Value(permissionsFor("getUserFriends"))},
                                 {"cleanbuffer", true},
                                 {"processResponse", processor(&processPagedResponse)},
                                 {"processResponseParams", filters},
                                 {"callback", pagedDataCallback(cb)}});
            if (!fields.empty()) r->set("params", Value(Table::make({{"fields", fields}})));
            queueRequest(Value(r));
        },
        [cb] { callback(cb, {Value(errorEvent())}); });
}

void getUserFriendsWithoutApp(const Value& options) {
    TablePtr o = optionsOf(options);
    // Marks the caller's own options table when there is one, so reusing that table for
    // `getUserFriends` would ask for the invitable friends again.
    o->set("friendsWithoutApp", true);
    getUserFriends(Value(o));
}

void setScore(const Value& options) {
    // With score sync off nothing is sent and the callback is not called.
    if (!getEnableScoreSync()) return;
    TablePtr o = optionsOf(options);
    Value cb = o->get("callback");
    const std::string path = textOf(userIdOf(o)) + "/scores";
    Value score = o->get("score");
    loginFirst(
        "setScore",
        [=] {
            queueRequest(Value(record({{"type", FB_REQUEST},
                                       {"httpMethod", "POST"},
                                       {"path", path},
                                       {"params", Value(Table::make({{"score", score}}))},
                                       {"permissions", Value(permissionsFor("setScore"))},
                                       {"cleanbuffer", true},
                                       {"callback", cb}})));
        },
        [cb] { callback(cb, {Value(errorEvent())}); });
}

void deleteScore(const Value& options) {
    TablePtr o = optionsOf(options);
    Value cb = o->get("callback");
    const std::string path = textOf(userIdOf(o)) + "/scores";
    loginFirst(
        "deleteScore",
        [=] {
            // The deletion is sent as a POST with method = "delete", the Graph API's way to delete
            // without the HTTP verb.
            queueRequest(Value(record({{"type", FB_REQUEST},
                                       {"httpMethod", "POST"},
                                       {"path", path},
                                       {"params", Value(Table::make({{"method", "delete"}}))},
                                       {"permissions", Value(permissionsFor("deleteScore"))},
                                       {"cleanbuffer", true},
                                       {"callback", cb}})));
        },
        [cb] { callback(cb, {Value(errorEvent())}); });
}

void deleteRequest(const Value& options) {
    TablePtr o = optionsOf(options);
    Value cb = o->get("callback");
    Value request = o->get("request");
    Value id = request["id"];
    // A request without an id is answered with nil at once. A failed login below answers false
    // instead.
    if (id.isNil()) {
        callback(cb, {Value()});
        return;
    }
    // The id is the whole path: only its escaped form joins the address.
    const std::string path = urlEscape(textOf(id));
    loginFirst(
        "deleteRequest",
        [=] {
            queueRequest(Value(record({{"type", FB_REQUEST},
                                       {"httpMethod", "POST"},
                                       {"path", path},
                                       {"params", Value(Table::make({{"method", "delete"}}))},
                                       {"permissions", Value(permissionsFor("deleteRequest"))},
                                       {"cleanbuffer", true},
                                       {"callback", Value(Function::fromVoid([cb](const Values& a) {
                                            const Value& e = arg(a, 0);
                                            if (!cb.isFunction()) return;
                                            if (!e.isTable() || e["isError"].truthy()) cb.asFunction()({Value(false)});
                                            else cb.asFunction()({e["response"]});
                                        }))}})));
        },
        [cb] { callback(cb, {Value(false)}); });
}

// Switching on needs the "setScore" permissions and may therefore go through a login; switching
// off is stored directly. The callback gets the value that was stored.
void setEnableScoreSync(const Value& enable, const Value& cb) {
    if (!cb.isFunction()) throw badArgumentType(2, "setEnableScoreSync", "function", cb);
    auto s = state();
    auto later = [cb](Value answer) {
        // Deferred to a later turn of the loop, so that the callback does not run inside this
        // call, just as it usually would not after a login.
        kernel::loop().performWithDelay(0,
                                        Function::fromVoid([cb, answer](const Values&) { cb.asFunction()({answer}); }));
    };
    if (enable.truthy()) {
        if (allGranted(*s, permissionsFor("setScore"))) {
            s->fbData->set("enabledScoreSync", enable);
            later(enable);
            return;
        }
        login(Value(Table::make({{"permissions", Value(permissionsFor("setScore"))},
                                 {"callback", Value(Function::fromVoid([cb](const Values&) {
                                      auto st = rawState();
                                      // What is stored is what the user granted, not what was
                                      // asked for: a login that is cancelled or lacks a permission
                                      // stores false.
                                      const bool on = allGranted(*st, permissionsFor("setScore"));
                                      st->fbData->set("enabledScoreSync", on);
                                      cb.asFunction()({Value(on)});
                                  }))}})));
        return;
    }
    s->fbData->set("enabledScoreSync", enable);
    later(enable);
}

bool getEnableScoreSync() {
    auto s = state();
    Value flag = s->fbData->get("enabledScoreSync");
    if (flag.isBool()) return flag.asBool();
    if (!flag.isNil()) return flag.truthy();
    // With no stored choice, sync follows the permissions: it is on as soon as the token grants
    // those of "setScore".
    return allGranted(*s, permissionsFor("setScore"));
}

// Works in two steps, each with its own cache: the picture's link by user and form, then the file
// by the link's address. It uses HTTP directly, so it neither waits in the request queue nor needs
// a login of its own.
void getPicture(const Value& options) {
    if (!options.isTable()) throw badArgumentType(1, "getPicture", "table", options);
    auto s = state();
    TablePtr o = options.asTable();
    Value userId = userIdOf(o);
    Value cb = o->get("callback");
    const bool invalidate = o->get("invalidateCache").truthy();
    TablePtr given = tableOf(o->get("requestParams"));
    TablePtr links = namedCache(userId);
    const std::string key = pictureLinkKey(given);
    if (invalidate) links->set(key, Value());
    Value cached = links->get(key);
    if (!cached.isNil()) {
        downloadPicture(cached, invalidate, cb);
        return;
    }
    // A copy, since width and height are replaced by pixels below. The cache key was taken before
    // that, from the caller's units.
    TablePtr params = given ? given->shallowcopy() : Table::make();
    const Screen& screen = Engine::current().screen();
    if (auto w = pixels(params->get("width"), screen.contentScaleX())) params->set("width", double(*w));
    if (auto h = pixels(params->get("height"), screen.contentScaleY())) params->set("height", double(*h));
    // With redirect=false the Graph API answers JSON that describes the picture instead of
    // redirecting to the image. For the user "me" and {type = "large"} the path becomes
    // "me/picture?redirect=false&type=large&".
    std::string path = urlEscape(textOf(userId)) + "/picture?redirect=false";
    params->forEach([&](const Value& k, const Value& v) {
        path += "&" + urlEscape(textOf(k)) + "=" + urlEscape(textOf(v));
        return true;
    });
    path += "&";
    Http* http = Http::current();
    if (!http || s->config.graphBase.empty()) {
        answerPicture(cb, Value());
        return;
    }
    http->request(HttpRequest(s->config.graphBase + "v2.5/" + path),
                  [userId, key, invalidate, cb](const HttpResponse& r) {
                      Value link;
                      if (!r.isError && r.status == 200) {
                          if (auto decoded = json::decode(r.response); decoded && decoded->isTable())
                              link = (*decoded)["data"];
                      }
                      if (link.isNil()) {
                          answerPicture(cb, Value());
                          return;
                      }
                      // The whole `data` table is kept, because `downloadPicture` reads the `url`
                      // field from it. A later failure to download does not remove the link.
                      namedCache(userId)->set(key, link);
                      downloadPicture(link, invalidate, cb);
                  });
}

namespace {
// Fetches the pictures one after another, so the results keep the order of the users. A user whose
// picture fails still gets an entry, with a nil picture.
void nextPicture(const std::shared_ptr<std::vector<Value>>& users, std::size_t index, const Value& params,
                 const TablePtr& results, const Value& cb) {
    if (index >= users->size()) {
        callback(cb, {Value(results)});
        return;
    }
    Value user = (*users)[index];
    getPicture(Value(Table::make({{"userId", user["id"]},
                                  {"requestParams", params},
                                  {"callback", Value(Function::fromVoid([=](const Values& a) {
                                       results->append(Value(Table::make({{"user", user}, {"picture", arg(a, 0)}})));
                                       // Cached pictures are answered within the call, so going on
                                       // directly would nest one level deeper for each user. The
                                       // timer lets the stack unwind before the next one.
                                       kernel::loop().performWithDelay(0, Function::fromVoid([=](const Values&) {
                                                                           nextPicture(users, index + 1, params,
                                                                                       results, cb);
                                                                       }));
                                   }))}})));
}
}  // namespace

// A missing list counts as empty, and the callback then gets an empty table within this call.
void getUserListPictures(const Value& options) {
    TablePtr o = optionsOf(options);
    auto users = std::make_shared<std::vector<Value>>();
    if (o->get("userList").isTable())
        for (const Value& u : o->get("userList").asTable()->listValues()) users->push_back(u);
    nextPicture(users, 0, o->get("requestParams"), Table::make(), o->get("callback"));
}

void openQorvikFBPage() {
    auto s = state();
    QKAnalytics::sendEventHit(Value("QK-Social"), Value("Facebook Like"));
    QKAnalytics::logEvent("qk_opened_facebook_page");
    const auto flags = QKGlobals::platform();
    Native* native = Native::current();
    if (!native) return;
    std::string appLink;
    if (flags.android) appLink = s->config.pageAppLinkAndroid;
    else if (flags.ios) appLink = s->config.pageAppLinkIOS;
    if (flags.android || flags.ios || flags.winphone) {
        // The app link is tried first and the web address only if that link is absent or does not
        // open. Windows Phone goes straight to the web address.
        if (!flags.winphone && !appLink.empty() && native->openURL(appLink)) return;
        if (!s->config.pageWebAddress.empty()) static_cast<void>(native->openURL(s->config.pageWebAddress));
    }
}

// Answers a text key and not a name to display: `postToWall` passes it through QKI18n, as it does
// the key from `getSupportedDevices`.
std::string getStoreName() {
    const auto store = QKConfigSelectorByStore::getCurrentStore();
    if (store == "amazon") return "QKFB Store Amazon";
    if (store == "microsoft") return "QKFB Store Microsoft";
    return "QKFB Store Default";
}

std::string getSupportedDevices() {
    const auto store = QKConfigSelectorByStore::getCurrentStore();
    if (store == "amazon") return "QKFB Device Amazon";
    if (store == "microsoft") return "QKFB Device Microsoft";
    return "QKFB Device Default";
}

void completeAchievement(const Value& achievementUrl, const Value& cb) {
    auto s = state();
    // Does not ask for the permission: a player who has not granted it gets false at once and sees
    // no login.
    if (!achievementUrl.isString() || !allGranted(*s, Table::list({"publish_actions"}))) {
        callback(cb, {Value(false)});
        return;
    }
    queueRequest(Value(record({{"type", FB_REQUEST},
                               {"httpMethod", "POST"},
                               {"path", "me/achievements"},
                               {"params", Value(Table::make({{"achievement", achievementUrl}}))},
                               {"permissions", Value(Table::list({"publish_actions"}))},
                               // The token grants the permission already: no permission login.
                               {"requestedPermissions", true},
                               {"callback", Value(Function::fromVoid([cb](const Values& a) {
                                    const Value& e = arg(a, 0);
                                    bool done = e.isTable() && !e["isError"].truthy();
                                    if (!done && e.isTable()) {
                                        // 3501: the achievement is already recorded for this player.
                                        auto decoded = json::decode(e["response"].stringOr(""));
                                        // A time-out brings an error event without a response;
                                        // nothing decodes then and the answer stays false.
                                        done = decoded && (*decoded)["error"]["code"] == Value(3501);
                                    }
                                    callback(cb, {Value(done)});
                                }))}})));
}

std::size_t waitingCount() { return state()->waiting.size(); }
bool isBusy() { return state()->current != nullptr; }

// Builds the script table once and keeps it in the state, so later calls answer the same table.
Value makeModule() {
    auto s = state();
    if (!s->module.isNil()) return s->module;
    auto op = [](void (*fn)(const Value&)) {
        // Passes on only the first argument. Operations that take two, `setEnableScoreSync` and
        // `completeAchievement`, therefore have wrappers of their own below.
        return Value(Function::fromVoid([fn](const Values& a) { fn(arg(a, 0)); }));
    };
    auto proc = [](bool (*fn)(const TablePtr&, const Value&)) { return processor(fn); };
    TablePtr m = Table::make({
        {"RequestTypes", Value(Table::make({{"FB_LOGIN", FB_LOGIN},
                                            {"FB_LOGOUT", FB_LOGOUT},
                                            {"FB_REQUEST", FB_REQUEST},
                                            {"FB_SHOW_DIALOG", FB_SHOW_DIALOG}}))},
        {"basicPermissions", Value(basicPermissions())},
        {"queueRequest", op(&queueRequest)},
        {"login", op(&login)},
        {"logout", op(&logout)},
        {"isLoggedIn", Value(Function([](const Values&) { return Values{isLoggedIn()}; }))},
        {"getAccessToken", Value(Function([](const Values&) { return Values{getAccessToken()}; }))},
        {"didLogin", Value(Function([](const Values&) { return Values{Value(didLogin())}; }))},
        {"processJSONResponse", proc(&processJSONResponse)},
        {"processDialogResponse", proc(&processDialogResponse)},
        {"processPagedResponse", proc(&processPagedResponse)},
        {"getPermissions", op(&getPermissions)},
        {"postToWall", op(&postToWall)},
        {"postPhotoToWall", op(&postToWall)},
        {"postPhotoToUserAlbum", op(&postPhotoToUserAlbum)},
        {"getPlatformInfo", Value(Function::fromVoid([](const Values&) { getPlatformInfo(); }))},
        {"getUserInfo", op(&getUserInfo)},
        {"getScore", op(&getScore)},
        {"getReceivedRequests", op(&getReceivedRequests)},
        {"showRequestDialog", op(&showRequestDialog)},
        {"showDialog", op(&showDialog)},
        {"showMessageDialog", op(&showMessageDialog)},
        {"showInviteFriendsWithoutAppDialog", op(&showInviteFriendsWithoutAppDialog)},
        {"getUserFriends", op(&getUserFriends)},
        {"getUserFriendsWithApp", op(&getUserFriends)},
        {"getUserFriendsWithoutApp", op(&getUserFriendsWithoutApp)},
        {"setScore", op(&setScore)},
        {"deleteScore", op(&deleteScore)},
        {"deleteRequest", op(&deleteRequest)},
        {"setEnableScoreSync",
         Value(Function::fromVoid([](const Values& a) { setEnableScoreSync(arg(a, 0), arg(a, 1)); }))},
        {"getEnableScoreSync", Value(Function([](const Values&) { return Values{Value(getEnableScoreSync())}; }))},
        {"getPicture", op(&getPicture)},
        {"getUserListPictures", op(&getUserListPictures)},
        {"openQorvikFBPage", Value(Function::fromVoid([](const Values&) { openQorvikFBPage(); }))},
        {"getStoreName", Value(Function([](const Values&) { return Values{Value(getStoreName())}; }))},
        {"getSupportedDevices", Value(Function([](const Values&) { return Values{Value(getSupportedDevices())}; }))},
        {"completeAchievement",
         Value(Function::fromVoid([](const Values& a) { completeAchievement(arg(a, 0), arg(a, 1)); }))},
    });
    s->module = Value(m);
    return s->module;
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        // Loading here makes a missing plugin raise when the module is first required, and not at
        // the first operation.
        load();
        return makeModule();
    });
}

}  // namespace qk::QKFB
