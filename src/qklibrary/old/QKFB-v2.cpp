/*
 * Sends login, logout, graph and dialog requests to the older social library one at a time, with
 * one current record and a deque of waiting ones. Operations build a record table and hand it to
 * queueRequest, which sends it, queues it or puts a login in front of it. The library answers
 * through the listener handleEvent, which passes the event to the record's "processResponse" and
 * then to finish, where the next record starts and the callback runs. A timer ends a request that
 * gets no event, and debt counters then absorb its late answer. A login is followed by a
 * permissions request, so the granted names are known before the login's callback runs.
 */
#include "qklibrary/old/QKFB-v2.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Screen.hpp"
#include "platform/net/Http.hpp"
#include "platform/net/Sha1.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/old/QKFBLegacy.hpp"

namespace qk::QKFBV2 {

namespace {

using QKFBLegacy::hideTokens;

// Names the kind of event that answers a request, so a time-out and its late answer are counted
// under the same key. Login and logout share "session": a login that timed out is paid for by the
// next session event, even if that event belongs to a logout.
std::string kindOf(const Value& type) {
    if (type == Value(LOGIN) || type == Value(LOGOUT)) return "session";
    if (type == Value(REQUEST)) return "request";
    if (type == Value(DIALOG)) return "dialog";
    return "";
}

// What operations, timers and library events share. Records are held here by shared pointer while
// they are current or waiting; timers and paidDuring refer to them weakly.
struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    // True while load() runs, so that a call to state() during that time returns instead of
    // starting a second load.
    bool loading = false;
    std::optional<QKFBLegacy::Library> library;
    Value appId;
    double timeoutMs = kDefaultTimeoutMs;
    std::string graphBase;
    bool loggedIn = false;
    Value token;
    // The names from the last permissions answer. refreshPermissions replaces the set as a whole,
    // and it is empty after that request failed.
    std::set<std::string> granted;
    // The record that was sent and is not yet answered. While it is null, queueRequest sends at
    // once instead of queueing.
    TablePtr current;
    std::deque<TablePtr> waiting;  // front is the serving end
    // Collects the items of an answer over all its pages and then becomes that answer's data. The
    // next use has to start with a new table, through "cleanbuffer"; otherwise it would add to a
    // list that a callback or the permissions cache already holds.
    TablePtr buffer = Table::make();
    TablePtr caches = Table::make();
    Function listener;
    Value module;
    // Events owed by kind after time-outs, and the request that was current when a debt was paid
    // (its own time-out adds none, so an answer the library lost costs at most one more failure).
    std::map<std::string, int> debt;
    // Weak, so that this note alone does not keep a finished record and its callback alive.
    std::weak_ptr<Table> paidDuring;
};

// The state without loading the library. load() has to use this one, since state() would call
// load() again before the loading flag is set.
std::shared_ptr<State> rawState() { return kernel::perLoop<State>(kernel::loop()); }

// The state for operations: the first use loads the library and the configuration. If load()
// raises, the error reaches the caller and the next call tries again, because loaded is still
// false.
std::shared_ptr<State> state() {
    auto s = rawState();
    if (!s->loaded && !s->loading) load();
    return s;
}

TablePtr tableOf(const Value& v) { return v.isTable() ? v.asTable() : nullptr; }
TablePtr optionsOf(const Value& options) { return options.isTable() ? options.asTable() : Table::make(); }
TablePtr errorEvent() { return Table::make({{"isError", true}}); }
std::string textOf(const Value& v) { return v.isString() ? v.asString() : v.toString(); }
// An absent user id becomes "me", the graph API's word for the logged-in user. The result is not
// percent-encoded: callers encode it when they join it to a path, and use it plain as a cache key.
std::string userIdOf(const TablePtr& options) {
    const Value id = options->get("userId");
    return id.isNil() ? std::string("me") : textOf(id);
}
bool isError(const Value& e) { return e.isTable() && e["isError"].truthy(); }

// Both {"a", "b"} and {a = true, b = true, c = false} give a and b. A table with a list part is
// read as a list only, so named keys beside it are ignored. A value that is no table gives no
// names.
std::vector<std::string> namesOf(const Value& set) {
    std::vector<std::string> out;
    if (!set.isTable()) return out;
    const TablePtr& t = set.asTable();
    // A set is a list of names or a table name -> true.
    if (t->length() > 0) {
        for (const Value& v : t->listValues())
            if (v.isString()) out.push_back(v.asString());
    } else {
        t->forEach([&](const Value& k, const Value& v) {
            if (k.isString() && v.truthy()) out.push_back(k.asString());
            return true;
        });
    }
    return out;
}

// An absent or empty set counts as granted. That is how a record without "permissions" gets
// through dispatchLoggedIn without another login.
bool allGranted(const State& s, const Value& names) {
    for (const auto& name : namesOf(names))
        if (!s.granted.count(name)) return false;
    return true;
}

void callBack(const Value& fn, const Value& result) {
    if (fn.isFunction()) kernel::protectedCall(fn.asFunction(), {result});
}

// The timer's handle lives in the record and so travels with it through the queue. It is cleared
// after cancelling, which makes a second call harmless.
void cancelTimeout(const TablePtr& record) {
    const Value handle = record->get("timeoutTimer");
    if (!handle.isNil()) {
        kernel::loop().cancel(handle);
        record->set("timeoutTimer", Value());
    }
}

// Ends a record that is not the current one. Neither current nor the deque is touched here, so the
// caller must already have taken the record out of both.
void fail(const TablePtr& record) {
    cancelTimeout(record);
    callBack(record->get("callback"), Value(errorEvent()));
}

// Ends a record in a fixed order: free the place, start the next record, then call the callback.
// With A current and B waiting, a request C queued by A's callback finds B already sent and waits
// behind it. A callback that raises can no longer hold up the queue, because the next record is on
// its way by then.
void finish(const TablePtr& record, const TablePtr& event) {
    auto s = rawState();
    cancelTimeout(record);
    const Value fn = record->get("callback");
    if (s->current == record) s->current = nullptr;
    if (s->paidDuring.lock() == record) s->paidDuring.reset();
    if (!s->current && !s->waiting.empty()) {
        TablePtr next = s->waiting.front();
        s->waiting.pop_front();
        // With no current record, queueRequest sends this one at once or puts a login before it;
        // it does not go back to the end of the deque.
        queueRequest(Value(next));
    }
    if (!fn.isFunction()) return;
    try {
        fn.asFunction()({Value(event)});
    } catch (const std::exception& e) {
        // Request paths carry the access token, and an error text may repeat a path, so the text
        // goes through hideTokens before it is logged.
        logWarning("Failed on request callback: " + hideTokens(std::string_view(e.what())));
    }
}

// Acts only while its record is still the current one. A timer that fires for a record already
// answered, or already gone, changes nothing.
void onTimeout(const std::weak_ptr<Table>& weak) {
    auto s = rawState();
    TablePtr record = weak.lock();
    if (!record || s->current != record) return;
    // This timer has fired, so its handle is dropped first and finish() has nothing left to
    // cancel.
    record->set("timeoutTimer", Value());
    // Request A times out, debt["request"] becomes 1 and B is sent. The next request event is
    // taken for A's late answer: the debt falls to 0 and paidDuring is B. If that event was in
    // fact B's own answer, B times out as well, but adds no debt, so the answer to the request
    // after it is heard again.
    if (s->paidDuring.lock() != record) ++s->debt[kindOf(record->get("type"))];
    // An error, not an empty answer: a request waiting on this one fails instead of taking the
    // silence for an answer.
    finish(record, errorEvent());
}

// Replaces a running timer rather than adding one, so a record sent again for its next page gets
// the full time anew. The timer holds the record weakly, because a strong reference would keep an
// answered record alive for as long as the timer exists.
void startTimeout(State& s, const TablePtr& record) {
    cancelTimeout(record);
    std::weak_ptr<Table> weak = record;
    record->set("timeoutTimer", kernel::loop().performWithDelay(
                                    s.timeoutMs, Function::fromVoid([weak](const Values&) { onTimeout(weak); })));
}

// The callback of an implicit or permission login: the request goes on only after a login that
// succeeded (its callback gets the permissions list, or the failing event, or nothing).
Value resumeCallback(const TablePtr& record) {
    return Value(Function::fromVoid([record](const Values& a) {
        const Value& e = arg(a, 0);
        // After a successful login the argument is the permissions list, which has no "phase". Nil
        // means that the permissions request after the login failed. A session event arrives here
        // unchanged when its phase was another one, such as "loginCancelled", and a time-out
        // arrives as an error event.
        if (e.isNil() || isError(e) || (e.isTable() && e["phase"].isString() && e["phase"] != Value("login"))) {
            fail(record);
            return;
        }
        // The record was taken up before the requests that now wait, so it returns to the front of
        // the deque instead of the end.
        record->set("queuePush", true);
        queueRequest(Value(record));
    }));
}

TablePtr loginRecord(State& s, const Value& permissions, const Value& callback) {
    return Table::make({{"type", LOGIN},
                        {"appId", s.appId},
                        {"listener", Value(s.listener)},
                        {"permissions", permissions},
                        {"callback", callback}});
}

// Sends a record, or a login in its place. It needs a logged-in state and no current record, both
// of which queueRequest checks. Each sending branch sets current before it calls the library, so
// that an event raised within the call would find its record.
void dispatchLoggedIn(State& s, const TablePtr& r) {
    // A new table instead of an emptied one: the old table is the data of an earlier answer and
    // may still be in use.
    if (r->get("cleanbuffer").truthy()) s.buffer = Table::make();
    const Value type = r->get("type");
    if (type == Value(LOGIN)) {
        s.current = r;
        s.library->login(r->get("appId"), s.listener, r->get("permissions"));
        startTimeout(s, r);
        return;
    }
    if (type == Value(LOGOUT)) {
        s.current = r;
        s.library->logout();
        startTimeout(s, r);
        return;
    }
    if (type != Value(REQUEST) && type != Value(DIALOG)) {
        // A record of no known type cannot be served: it fails rather than block the queue.
        fail(r);
        return;
    }
    // Checked when the record is sent and not when it is queued, so what counts is the set granted
    // by then.
    if (allGranted(s, r->get("permissions"))) {
        s.current = r;
        if (type == Value(REQUEST)) s.library->request(r->get("path"), r->get("httpMethod"), r->get("params"));
        else s.library->showDialog(r->get("action"), r->get("params"), r->get("callback"));
        startTimeout(s, r);
        return;
    }
    // The record leaves the queue here and is held by the login's callback alone. If it needs
    // "publish_stream" and only "basic_info" is granted, the order becomes: login with the
    // record's permissions, permissions request, then the record itself through queueRequest.
    queueRequest(Value(loginRecord(s, r->get("permissions"), resumeCallback(r))));
}

void refreshPermissions(const Value& loginCallback);

// Receives the library's events. An event is taken to answer whatever request is current, unless
// its kind still has a debt; this is why at most one request may be out at a time.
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
    // Remembered separately, since callbacks that run below can change s->current. The session
    // branch compares the two before it finishes the record.
    TablePtr current = s->current;
    if (kind == "session") {
        const std::string phase = event->get("phase").stringOr("");
        if (phase == "login") {
            s->loggedIn = true;
            s->token = event->get("token");
            QKSettingsFile::write(kDidLoginKey, true);
            Value loginCallback;
            if (current && current->get("type") == Value(LOGIN)) {
                loginCallback = current->get("callback");
                // The callback is moved off the login record, so that finish() below finds none to
                // call. refreshPermissions calls it later, once the granted names are known;
                // resumeCallback and loginFirst rely on that order.
                current->set("callback", Value());
            }
            // Called while the login is still current, so the permissions request goes to the
            // front of the deque and is what finish() below sends next. Calling it after finish()
            // would let a waiting request go out first.
            refreshPermissions(loginCallback);
        } else if (phase == "logout" || phase == "loginFailed" || phase == "loginCancelled") {
            s->loggedIn = false;
            std::deque<TablePtr> waiting;
            // The deque is emptied before any callback runs. fail() calls callbacks that may queue
            // new requests; those belong to the time after this logout and must neither be dropped
            // nor change the deque during the loop.
            waiting.swap(s->waiting);
            for (const auto& r : waiting) fail(r);
            QKSettingsFile::write(kDidLoginKey, false);
        }
        if (current && s->current == current) finish(current, event);
        return;
    }
    if (!current || (kind != "request" && kind != "dialog")) return;
    if (event->get("isError").truthy()) {
        QKAnalytics::sendErrorHit("FB-Error: " + hideTokens(textOf(event->get("response"))));
        finish(current, event);
        return;
    }
    const Value processor = current->get("processResponse");
    if (processor.isFunction()) {
        const Values answer = processor.asFunction()({Value(event), current->get("processResponseParams")});
        // False means that the processor has already sent the same record again for its next page.
        // The record then stays current and its callback waits for the last page.
        if (arg(answer, 0).truthy()) finish(current, event);
        return;
    }
    finish(current, event);
}

// Asks for the permissions anew, past the cache, because a login may have changed them. The
// login's callback runs after the granted set is filled and gets the permissions list, or nil if
// the request failed.
void refreshPermissions(const Value& loginCallback) {
    getPermissions(Value(Table::make({{"queuePush", true},
                                      {"invalidateCache", true},
                                      {"callback", Value(Function::fromVoid([loginCallback](const Values& a) {
                                           auto s = rawState();
                                           const Value& data = arg(a, 0);
                                           // Cleared before the answer is looked at, so that a
                                           // failed request leaves nothing granted instead of the
                                           // names from an earlier login.
                                           s->granted.clear();
                                           // The list's first item is a table keyed by permission
                                           // name: {{basic_info = 1, user_likes = 1}} grants these
                                           // two. A key counts whatever its value is.
                                           const Value first = data.isTable() ? data[1] : Value();
                                           if (first.isTable())
                                               first.asTable()->forEach([&](const Value& k, const Value&) {
                                                   if (k.isString()) s->granted.insert(k.asString());
                                                   return true;
                                               });
                                           callBack(loginCallback, data);
                                       }))}})));
}

// Wraps a response handler as a function value, for a record's "processResponse" and for the
// module table. The handler's true finishes the request and its false keeps it open. An argument
// that is no table counts as finished.
Value processor(bool (*fn)(const TablePtr&, const Value&)) {
    return Value(Function([fn](const Values& a) {
        TablePtr e = tableOf(arg(a, 0));
        if (!e) return Values{Value(true)};
        return Values{Value(fn(e, arg(a, 1)))};
    }));
}

// An item passes if it has an equal value for each key of the filter. With {installed = true}, a
// friend without the field "installed" is left out, as nil is not equal to true. Without a filter
// anything passes; with one, even an empty one, the item must be a table.
bool matches(const Value& item, const Value& filter) {
    if (!filter.isTable()) return true;
    if (!item.isTable()) return false;
    bool all = true;
    // Returning false stops the walk at the first difference, so `all` keeps that result.
    filter.asTable()->forEach([&](const Value& k, const Value& v) {
        all = item[k] == v;
        return all;
    });
    return all;
}

// True if the table has no keys besides its list part. {url = "x"} has length 0 and size 1 and so
// is a record; an empty table is a list, as 0 equals 0.
bool isList(const Table& t) { return t.length() == t.size(); }

TablePtr graphRequest(std::initializer_list<std::pair<Value, Value>> fields) { return Table::make(fields); }

// The callback of a paged request: the list of all pages' data, or false.
Value pagedDataCallback(const Value& cb) {
    return Value(Function::fromVoid([cb](const Values& a) {
        const Value& e = arg(a, 0);
        if (!cb.isFunction()) return;
        if (!e.isTable() || isError(e)) cb.asFunction()({Value(false)});
        else cb.asFunction()({e["response"]["data"]});
    }));
}

// Answers the event's response, or false on error.
Value responseOrFalse(const Value& cb) {
    return Value(Function::fromVoid([cb](const Values& a) {
        const Value& e = arg(a, 0);
        if (!cb.isFunction()) return;
        if (!e.isTable() || isError(e)) cb.asFunction()({Value(false)});
        else cb.asFunction()({e["response"]});
    }));
}

// Each name is encoded on its own and the commas between them stay plain: {"name", "installed"}
// gives "name,installed". No names give an empty text, which callers take as a sign to leave the
// parameter out.
std::string joinFields(const Value& fields) {
    std::string out;
    for (const auto& name : namesOf(fields)) {
        if (!out.empty()) out += ",";
        out += percentEncode(name);
    }
    return out;
}

// Login-first operations: the operation's request goes out once its permission set is granted and a
// token is known; `onGranted` gets the token as it joins an address.
void loginFirst(const std::string& operation, const std::function<void(const std::string& token)>& onGranted,
                const std::function<void()>& onFailure) {
    auto s = state();
    TablePtr names = permissionsFor(operation);
    // Runs at once or after the login, with the same checks either way. The permissions are looked
    // at again after a login because it can succeed with fewer names granted than were asked for.
    auto step2 = [names, onGranted, onFailure](const Value& e) {
        auto st = rawState();
        if (e.isNil() || isError(e) || !allGranted(*st, Value(names)) || st->token.isNil()) {
            onFailure();
            return;
        }
        // The token is encoded here once, so operations must join it to their path as it is.
        onGranted(percentEncode(textOf(st->token)));
    };
    if (allGranted(*s, Value(names)) && !s->token.isNil()) {
        // Stands in for a login's answer. step2 only needs a value that is neither nil nor an
        // error; the field "success" is not read.
        step2(Value(Table::make({{"success", true}})));
        return;
    }
    login(
        Value(Table::make({{"permissions", Value(names)},
                           {"callback", Value(Function::fromVoid([step2](const Values& a) { step2(arg(a, 0)); }))}})));
}

// One table holds the permissions cache, the cache of downloaded picture files and, under each
// user id, that user's picture links. A new fixed name must therefore differ from any user id. A
// cache is created on first use and lives as long as the state.
TablePtr namedCache(const Value& name) {
    auto s = state();
    const Value c = s->caches->get(name);
    if (c.isTable()) return c.asTable();
    TablePtr t = Table::make();
    s->caches->set(name, Value(t));
    return t;
}

// Converts content units to pixels by dividing by the content units per pixel: 50 units at a scale
// of 0.5 are 100 pixels. No result means that the caller leaves the parameter as it was given.
std::optional<double> pixels(const Value& units, double contentScale) {
    if (!units.isNumber() || !std::isfinite(units.asNumber()) || contentScale <= 0) return std::nullopt;
    const double px = std::round(units.asNumber() / contentScale);
    // Written as a negated range so that NaN, for which each comparison is false, is refused too.
    if (!(px >= 0 && px <= 1e6)) return std::nullopt;
    return px;
}

// Keeps the links of one user's picture apart by variant. A type goes before a size: "large" gives
// "pictureURL_large", while the width "50" and the height "80" give "pictureURL_50x80". The size
// is the one the caller gave, before it is converted to pixels.
std::string pictureLinkKey(const TablePtr& params) {
    std::string key = "pictureURL";
    const Value type = params ? params->get("type") : Value();
    if (!type.isNil()) return key + "_" + textOf(type);
    if (params && !params->get("width").isNil() && !params->get("height").isNil())
        return key + "_" + textOf(params->get("width")) + "x" + textOf(params->get("height"));
    return key;
}

// Gives the callback a picture's file record, or nil if there is none. What the callback raises
// stops here, because this also runs from the HTTP answer, where no finish() surrounds it.
void answerPicture(const Value& cb, const Value& record) {
    if (!cb.isFunction()) return;
    try {
        cb.asFunction()({record});
    } catch (const std::exception& e) {
        logWarning(std::string("Failed in downloadPictureCallback callback: ") + e.what());
    }
}

// Turns a picture link into a file in the temporary directory and answers with its name and
// directory. A file already fetched for the same address is answered before this function returns;
// otherwise the answer comes with the HTTP response. A link without an address, a missing HTTP
// client and a failed download all answer nil.
void downloadPicture(const Value& link, bool invalidate, const Value& cb) {
    const Value url = link.isTable() ? link["url"] : Value();
    if (!url.isString() || url.asString().empty()) {
        answerPicture(cb, Value());
        return;
    }
    TablePtr files = namedCache(Value("picturesCacheId"));
    if (invalidate) files->set(url, Value());
    const Value cached = files->get(url);
    // The cache entry alone is not enough, since files in the temporary directory can disappear
    // while the entry stays. The picture is then downloaded again.
    if (cached.isTable() && QKIO::doesFileExist(cached["filename"].stringOr(""), BaseDirectory::Temporary)) {
        answerPicture(cb, cached);
        return;
    }
    Http* http = Http::current();
    if (!http) {
        answerPicture(cb, Value());
        return;
    }
    // Named by the address, inside the temporary directory: the server's own file name would let two
    // users' "picture.jpg" overwrite each other, or a name such as ".." leave the directory.
    const std::string name = sha1Hex(url.asString());
    HttpRequest request(url.asString());
    request.responseFile = Engine::current().files().directory(BaseDirectory::Temporary) / name;
    http->request(std::move(request), [url, name, cb](const HttpResponse& r) {
        // The file enters the cache only after a 2xx status and a saved body, so an error page is
        // not kept as a picture.
        if (r.isError || r.status < 200 || r.status >= 300 || !r.savedToFile) {
            answerPicture(cb, Value());
            return;
        }
        TablePtr file =
            Table::make({{"filename", name}, {"baseDirectory", baseDirectoryName(BaseDirectory::Temporary)}});
        namedCache(Value("picturesCacheId"))->set(url, Value(file));
        answerPicture(cb, Value(file));
    });
}

// Fetches the pictures one after another: each answer appends a result and moves on to the next
// index, and the end of the list calls back. Results therefore have the order of the users. A
// failed picture still leaves an entry, one with "user" but no "picture".
void nextPicture(const std::shared_ptr<std::vector<Value>>& users, std::size_t index, const Value& params,
                 const TablePtr& results, const Value& cb) {
    if (index >= users->size()) {
        callBack(cb, Value(results));
        return;
    }
    const Value user = (*users)[index];
    getPicture(Value(Table::make({{"userId", user["id"]},
                                  {"requestParams", params},
                                  {"callback", Value(Function::fromVoid([=](const Values& a) {
                                       results->append(Value(Table::make({{"user", user}, {"picture", arg(a, 0)}})));
                                       // The next step is left to the loop, because a cached
                                       // picture answers within getPicture. Calling on directly
                                       // would nest one level deeper for each cached user of a
                                       // long list.
                                       kernel::loop().performWithDelay(0, Function::fromVoid([=](const Values&) {
                                                                           nextPicture(users, index + 1, params,
                                                                                       results, cb);
                                                                       }));
                                   }))}})));
}

void socialHit(const char* action) { QKAnalytics::sendSocialHit(Value("Facebook"), Value(action)); }

}  // namespace

TablePtr defaultPermissions() {
    return Table::list({"basic_info", "user_likes", "friends_likes", "publish_stream", "publish_actions"});
}

// The permission set an operation needs, used by loginFirst and by the records themselves. An
// operation not named here gets an empty list, which allGranted accepts.
TablePtr permissionsFor(const std::string& op) {
    if (op == "setScore" || op == "deleteScore" || op == "showRequestDialog" || op == "deleteRequest")
        return Table::list({"basic_info", "publish_actions"});
    if (op == "postToWall" || op == "showDialog" || op == "showMessageDialog")
        return Table::list({"basic_info", "publish_stream"});
    if (op == "postPhotoToUserAlbum") return Table::list({"basic_info", "photo_upload"});
    if (op == "getUserFriends") return Table::list({"basic_info", "user_friends"});
    if (op == "getUserInfo") return Table::list({"basic_info"});
    return Table::make();
}

// Prepares the library, the configuration and the listener once per state. `loaded` is set last,
// so it is true only when all of them are ready.
void load() {
    auto s = rawState();
    if (s->loaded || s->loading) return;
    s->loading = true;
    try {
        s->library = QKFBLegacy::Library::load();
        Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + "QKFBConfig");
        // The global "configQKFB" is used when the configuration module gives no table. With
        // neither, the time-out keeps its default and the app id stays nil.
        if (!config.isTable()) config = QKGlobals::get("configQKFB");
        if (config.isTable()) {
            OptionReader read("QKFB-v2", config);
            s->timeoutMs = read.number("timeoutTime", kDefaultTimeoutMs);
            s->appId = config["appId"];
        }
        s->graphBase = QKFBLegacy::graphBaseOf(config);
        s->listener = Function::fromVoid([](const Values& a) { handleEvent(arg(a, 0)); });
    } catch (...) {
        // Both flags are false again after a failure, so a later call repeats the load from the
        // start while this error goes on to the caller.
        s->loading = false;
        s->library.reset();
        throw;
    }
    s->loading = false;
    s->loaded = true;
}

// The entry point for new, resumed and continued records alike. While a request is current the
// record waits; when logged in it is sent; otherwise a login goes first. A value that is no table
// is ignored without a callback.
void queueRequest(const Value& value) {
    TablePtr r = tableOf(value);
    if (!r) return;
    auto s = state();
    // A record coming back for its next page still has the timer of the page before. Left running,
    // it could end the record while that waits or is out again.
    cancelTimeout(r);
    if (s->current) {
        // "queuePush" is for requests that others depend on, such as the permissions request after
        // a login and a record resumed after its login. Other records join the end and are served
        // in the order they came.
        if (r->get("queuePush").truthy()) s->waiting.push_front(r);
        else s->waiting.push_back(r);
        return;
    }
    if (s->loggedIn) {
        dispatchLoggedIn(*s, r);
        return;
    }
    // Logged out, whatever the request: an implicit login with "basic_info" goes first.
    TablePtr implicit = loginRecord(*s, Value(Table::list({"basic_info"})), resumeCallback(r));
    // The implicit login becomes current directly and does not pass through queueRequest, which
    // would put yet another login before it while the client is logged out. Meanwhile the callback
    // made by resumeCallback holds the original record.
    s->current = implicit;
    if (r->get("cleanbuffer").truthy()) s->buffer = Table::make();
    s->library->login(s->appId, s->listener, implicit->get("permissions"));
    startTimeout(*s, implicit);
}

void login(const Value& options) {
    auto s = state();
    TablePtr o = optionsOf(options);
    // The defaults replace only an absent set; an empty table given by the caller is passed on as
    // it is.
    const Value permissions = o->get("permissions");
    queueRequest(
        Value(loginRecord(*s, permissions.isNil() ? Value(defaultPermissions()) : permissions, o->get("callback"))));
}

bool isLoggedIn() { return state()->loggedIn; }

// Reads the flag that session events write to the settings file, so it tells how the last recorded
// login or logout ended, even in an earlier run. isLoggedIn tells the state of the present
// session.
bool didLogin() { return QKSettingsFile::read(kDidLoginKey) == Value(true); }

void logout(const Value& options) {
    TablePtr o = optionsOf(options);
    queueRequest(Value(Table::make({{"type", LOGOUT}, {"callback", o->get("callback")}})));
}

// Answers from the cache within the call, or later through a request. The callback gets the list
// of permissions, or nil after a failure.
void getPermissions(const Value& options) {
    TablePtr o = optionsOf(options);
    const Value userId(userIdOf(o));
    const Value cb = o->get("callback");
    TablePtr cache = namedCache(Value("permissionsCacheId"));
    if (o->get("invalidateCache").truthy()) cache->set(userId, Value());
    const Value cached = cache->get(userId);
    if (cached.isTable()) {
        callBack(cb, cached);
        return;
    }
    queueRequest(Value(graphRequest({{"type", REQUEST},
                                     {"path", percentEncode(userId.asString()) + "/permissions"},
                                     {"httpMethod", "GET"},
                                     {"queuePush", o->get("queuePush")},
                                     {"cleanbuffer", true},
                                     {"processResponse", processor(&processPagedResponse)},
                                     {"callback", Value(Function::fromVoid([cb, userId](const Values& a) {
                                          const Value& e = arg(a, 0);
                                          Value data;
                                          if (e.isTable() && !isError(e) && e["response"].isTable()) {
                                              data = e["response"]["data"];
                                              // Cached under the plain user id, the key that the
                                              // lookup above uses. The list is the shared buffer
                                              // itself; it stays unchanged because later requests
                                              // for lists begin with "cleanbuffer".
                                              namedCache(Value("permissionsCacheId"))->set(userId, data);
                                          }
                                          if (cb.isFunction()) cb.asFunction()({data});
                                      }))}})));
}

void postToWall(const Value& options) {
    TablePtr o = optionsOf(options);
    socialHit("Post to Wall");
    queueRequest(Value(graphRequest({{"type", DIALOG},
                                     {"action", "feed"},
                                     {"params", o->get("requestParams")},
                                     {"permissions", Value(permissionsFor("postToWall"))},
                                     {"processResponse", processor(&processDialogResponse)},
                                     {"callback", o->get("callback")}})));
}

void postPhotoToUserAlbum(const Value& options) {
    TablePtr o = optionsOf(options);
    queueRequest(Value(graphRequest({{"type", REQUEST},
                                     {"path", "me/photos"},
                                     {"httpMethod", "POST"},
                                     {"params", o->get("requestParams")},
                                     {"permissions", Value(permissionsFor("postPhotoToUserAlbum"))},
                                     {"processResponse", processor(&processJSONResponse)},
                                     {"callback", o->get("callback")}})));
    socialHit("Post Photo to Album");
}

void getPlatformInfo() {
    queueRequest(Value(graphRequest({{"type", REQUEST}, {"path", "platform"}, {"cleanbuffer", true}})));
}

void getUserInfo(const Value& options) {
    TablePtr o = optionsOf(options);
    queueRequest(Value(graphRequest({{"type", REQUEST},
                                     {"path", percentEncode(userIdOf(o))},
                                     {"cleanbuffer", true},
                                     {"permissions", Value(permissionsFor("getUserInfo"))},
                                     {"processResponse", processor(&processJSONResponse)},
                                     {"callback", responseOrFalse(o->get("callback"))}})));
}

// Lists a user's friends with the chosen fields, over all pages and through the filter. The
// callback gets the list, or false if the request failed; if the login or its permissions failed,
// it gets an error event.
void getUserFriends(const Value& options) {
    TablePtr o = optionsOf(options);
    const Value cb = o->get("callback");
    const std::string user = percentEncode(userIdOf(o));
    const std::string fields = joinFields(o->get("fields"));
    const Value filters = o->get("filters");
    loginFirst(
        "getUserFriends",
        [=](const std::string& token) {
            // With two fields the path becomes "me/friends?fields=name,installed&access_token=T&"
            // for a token T. Without fields, the token follows the question mark directly.
            std::string query = "?";
            if (!fields.empty()) query += "fields=" + fields + "&";
            query += "access_token=" + token + "&";
            queueRequest(Value(graphRequest({{"type", REQUEST},
                                             {"httpMethod", "GET"},
                                             {"path", user + "/friends" + query},
                                             {"permissions", Value(permissionsFor("getUserFriends"))},
                                             {"cleanbuffer", true},
                                             {"processResponse", processor(&processPagedResponse)},
                                             {"processResponseParams", filters},
                                             {"callback", pagedDataCallback(cb)}})));
        },
        [cb] { callBack(cb, Value(errorEvent())); });
}

// Completes the options and leaves the rest to getUserFriends. A table given by the caller is
// itself changed: its "fields" gain "name" and "installed", and its "filters" are replaced.
void getUserFriendsWithApp(const Value& options) {
    TablePtr o = options.isTable() ? options.asTable() : Table::make();
    const Value fields = o->get("fields");
    if (!fields.isTable()) {
        // The fields can come in three shapes. Absent fields become the two names; a list such as
        // {"name"} gets the missing "installed" appended, and an empty table counts as a list; a
        // set such as {picture = true} gains both names as keys.
        o->set("fields", Value(Table::list({"name", "installed"})));
    } else if (fields.asTable()->length() > 0 || fields.asTable()->empty()) {
        const auto names = namesOf(fields);
        for (const char* name : {"name", "installed"})
            if (std::find(names.begin(), names.end(), name) == names.end()) fields.asTable()->append(Value(name));
    } else {
        fields.asTable()->set("name", true);
        fields.asTable()->set("installed", true);
    }
    // The filter compares "installed" in each friend's data, which is why that field must be among
    // those requested.
    o->set("filters", Value(Table::make({{"installed", true}})));
    getUserFriends(Value(o));
}

void setScore(const Value& options) {
    TablePtr o = optionsOf(options);
    const Value cb = o->get("callback");
    const std::string user = percentEncode(userIdOf(o));
    const std::string score = percentEncode(textOf(o->get("score")));
    // The path needs the token, so it is built only after loginFirst has one. User and score are
    // turned to text beforehand, so changes to the options table during a login have no effect on
    // them.
    loginFirst(
        "setScore",
        [=](const std::string& token) {
            queueRequest(Value(graphRequest({{"type", REQUEST},
                                             {"httpMethod", "POST"},
                                             {"path", user + "/scores?score=" + score + "&access_token=" + token + "&"},
                                             {"permissions", Value(permissionsFor("setScore"))},
                                             {"cleanbuffer", true},
                                             {"callback", cb}})));
        },
        [cb] { callBack(cb, Value(errorEvent())); });
}

void deleteScore(const Value& options) {
    TablePtr o = optionsOf(options);
    const Value cb = o->get("callback");
    const std::string user = percentEncode(userIdOf(o));
    loginFirst(
        "deleteScore",
        [=](const std::string& token) {
            // The deletion is a POST whose query says method=delete, which the graph API accepts
            // in place of the DELETE method.
            queueRequest(Value(graphRequest({{"type", REQUEST},
                                             {"httpMethod", "POST"},
                                             {"path", user + "/scores?method=delete&access_token=" + token + "&"},
                                             {"permissions", Value(permissionsFor("deleteScore"))},
                                             {"cleanbuffer", true},
                                             {"callback", cb}})));
        },
        [cb] { callBack(cb, Value(errorEvent())); });
}

// The record names no permissions, so it goes out as soon as the client is logged in and its turn
// comes.
void getScore(const Value& options) {
    TablePtr o = optionsOf(options);
    queueRequest(Value(graphRequest({{"type", REQUEST},
                                     {"path", percentEncode(userIdOf(o)) + "/scores"},
                                     {"httpMethod", "GET"},
                                     {"cleanbuffer", true},
                                     {"processResponse", processor(&processPagedResponse)},
                                     {"callback", pagedDataCallback(o->get("callback"))}})));
}

// Works in two stages, each with its own cache: first the link to the picture from the graph API,
// then the file behind it through downloadPicture. "invalidateCache" drops both entries. Options
// that are no table raise an error here, while other operations take them as empty.
void getPicture(const Value& options) {
    if (!options.isTable()) throw badArgumentType(1, "getPicture", "table", options);
    TablePtr o = options.asTable();
    const Value userId(userIdOf(o));
    const Value cb = o->get("callback");
    const bool invalidate = o->get("invalidateCache").truthy();
    TablePtr given = tableOf(o->get("requestParams"));
    TablePtr links = namedCache(userId);
    const std::string key = pictureLinkKey(given);
    if (invalidate) links->set(key, Value());
    const Value cached = links->get(key);
    if (!cached.isNil()) {
        downloadPicture(cached, invalidate, cb);
        return;
    }
    // A copy, because width and height are overwritten with pixels below. getUserListPictures
    // passes one table for all its users: without the copy, a width of 50 at a scale of 0.5 would
    // be 100 for the first user and 200 for the second.
    TablePtr params = given ? given->shallowcopy() : Table::make();
    const Screen& screen = Engine::current().screen();
    if (auto w = pixels(params->get("width"), screen.contentScaleX())) params->set("width", *w);
    if (auto h = pixels(params->get("height"), screen.contentScaleY())) params->set("height", *h);
    // With redirect=false the graph API answers with a record that holds the picture's address,
    // and not with the image itself. That record is what processPagedResponse puts into the buffer
    // field by field.
    std::string path = percentEncode(userId.asString()) + "/picture?redirect=false";
    params->forEach([&](const Value& k, const Value& v) {
        path += "&" + percentEncode(textOf(k)) + "=" + percentEncode(textOf(v));
        return true;
    });
    path += "&";
    queueRequest(Value(
        graphRequest({{"type", REQUEST},
                      {"httpMethod", "GET"},
                      {"path", path},
                      {"cleanbuffer", true},
                      {"processResponse", processor(&processPagedResponse)},
                      {"callback", Value(Function::fromVoid([userId, key, invalidate, cb](const Values& a) {
                           const Value& e = arg(a, 0);
                           const Value link =
                               e.isTable() && !isError(e) && e["response"].isTable() ? e["response"]["data"] : Value();
                           // A missing or empty link is answered with nil and not cached, so the
                           // next call asks the graph API again.
                           if (!link.isTable() || link.asTable()->empty()) {
                               answerPicture(cb, Value());
                               return;
                           }
                           namedCache(userId)->set(key, link);
                           downloadPicture(link, invalidate, cb);
                       }))}})));
}

// The users are copied into a vector of their own, so the caller may change its list while the
// pictures come in. Without a user list, the callback gets an empty result at once.
void getUserListPictures(const Value& options) {
    TablePtr o = optionsOf(options);
    auto users = std::make_shared<std::vector<Value>>();
    if (o->get("userList").isTable())
        for (const Value& u : o->get("userList").asTable()->listValues()) users->push_back(u);
    nextPicture(users, 0, o->get("requestParams"), Table::make(), o->get("callback"));
}

void showRequestDialog(const Value& options) {
    TablePtr o = optionsOf(options);
    socialHit("App Request");
    queueRequest(Value(graphRequest({{"type", DIALOG},
                                     {"action", "apprequests"},
                                     {"params", o->get("requestParams")},
                                     {"callback", responseOrFalse(o->get("callback"))}})));
}

void getReceivedRequests(const Value& options) {
    TablePtr o = optionsOf(options);
    std::string path = percentEncode(userIdOf(o)) + "/apprequests";
    const std::string fields = joinFields(o->get("fields"));
    if (!fields.empty()) path += "?fields=" + fields;
    queueRequest(Value(graphRequest({{"type", REQUEST},
                                     {"path", path},
                                     {"httpMethod", "GET"},
                                     {"cleanbuffer", true},
                                     {"processResponse", processor(&processPagedResponse)},
                                     {"callback", pagedDataCallback(o->get("callback"))}})));
}

void deleteRequest(const Value& options) {
    TablePtr o = optionsOf(options);
    const Value cb = o->get("callback");
    const Value id = o->get("request")["id"];
    // Nil tells the callback that no request id was given and nothing was sent; false tells it
    // that the deletion or its login failed.
    if (id.isNil()) {
        callBack(cb, Value());
        return;
    }
    const std::string path = percentEncode(textOf(id));
    loginFirst(
        "deleteRequest",
        [=](const std::string& token) {
            queueRequest(Value(graphRequest({{"type", REQUEST},
                                             {"httpMethod", "POST"},
                                             {"path", path + "?method=delete&access_token=" + token + "&"},
                                             {"permissions", Value(permissionsFor("deleteRequest"))},
                                             {"cleanbuffer", true},
                                             {"callback", responseOrFalse(cb)}})));
        },
        [cb] { callBack(cb, Value(false)); });
}

void showDialog(const Value& options) {
    TablePtr o = optionsOf(options);
    socialHit("Show Dialog");
    queueRequest(Value(graphRequest({{"type", DIALOG},
                                     {"action", "feed"},
                                     {"params", o->get("requestParams")},
                                     {"permissions", Value(permissionsFor("showDialog"))},
                                     {"processResponse", processor(&processDialogResponse)},
                                     {"callback", o->get("callback")}})));
}

void showMessageDialog(const Value& options) {
    TablePtr o = optionsOf(options);
    socialHit("Send Message");
    queueRequest(Value(graphRequest({{"type", DIALOG},
                                     {"action", "send"},
                                     {"params", o->get("requestParams")},
                                     {"permissions", Value(permissionsFor("showMessageDialog"))},
                                     {"processResponse", processor(&processDialogResponse)},
                                     {"callback", o->get("callback")}})));
}

// Replaces the answer's text with its decoded form. Text that cannot be decoded becomes nil and
// the request still finishes, so a callback made by responseOrFalse gets nil in that case, not
// false.
bool processJSONResponse(const TablePtr& event, const Value&) {
    const auto decoded = json::decode(event->get("response").stringOr(""));
    event->set("response", decoded ? *decoded : Value());
    return true;
}

// Decides from the answer's text whether the user posted or closed the dialog. The error flag is
// set here after handleEvent has already looked at it, so a cancelled dialog reaches the callback
// as an error but sends no "FB-Error" hit.
bool processDialogResponse(const TablePtr& event, const Value&) {
    const std::string response = event->get("response").stringOr("");
    // An answer that contains "success?post_id" counts as posted, and any other text as cancelled.
    if (response.find("success?post_id") == std::string::npos) {
        event->set("isError", true);
        event->set("response", "User cancelled");
        return true;
    }
    const auto decoded = json::decode(response);
    event->set("response", decoded ? *decoded : Value());
    return true;
}

// Adds one page to the buffer and either asks for the next page, returning false, or completes the
// event with all the data, returning true. The filter is applied page by page, so items that do
// not match are not collected.
bool processPagedResponse(const TablePtr& event, const Value& filter) {
    auto s = state();
    const auto decoded = json::decode(event->get("response").stringOr(""));
    TablePtr answer = decoded && decoded->isTable() ? decoded->asTable() : Table::make();
    const Value data = answer->get("data");
    if (data.isTable()) {
        const TablePtr& items = data.asTable();
        if (isList(*items)) {
            // A list: this page's items come after the earlier pages' ones.
            for (const Value& item : items->listValues())
                if (matches(item, filter)) s->buffer->append(item);
        } else {
            // A record (a picture's link): its fields, each under its own key.
            items->forEach([&](const Value& k, const Value& v) {
                if (matches(v, filter)) s->buffer->set(k, v);
                return true;
            });
        }
        const Value paging = answer->get("paging");
        const Value next = paging.isTable() ? paging["next"] : Value();
        // The base ends with a slash, and the next address must be longer than it, so that a path
        // is left over. Without a configured base the answer ends after its first page. The test
        // for a current record matters because the module also exports this function for direct
        // calls.
        const std::string& base = s->graphBase;
        // Only a next page on the graph API itself is followed, so that no answer can send the
        // client's next request to another server.
        if (next.isString() && s->current && !base.empty() && next.asString().size() > base.size() &&
            next.asString().compare(0, base.size(), base) == 0) {
            TablePtr current = s->current;
            // If B/ is the base, the next address "B/me/friends?offset=25" becomes the path
            // "me/friends?offset=25&". The same record is used again, so its callback, filter and
            // permissions carry over to the next page.
            current->set("path", next.asString().substr(base.size()) + "&");
            // The next sending must keep the buffer, which holds the items of the pages so far.
            current->set("cleanbuffer", false);
            // The place is freed first; otherwise queueRequest would find this very record current
            // and make it wait behind itself.
            s->current = nullptr;
            queueRequest(Value(current));
            return false;
        }
    }
    // The data of all pages replaces that of the last page, while the other fields of the answer
    // are those of the last page. An answer that was no table becomes one that holds just the
    // buffer.
    answer->set("data", Value(s->buffer));
    event->set("response", Value(answer));
    return true;
}

Value accessToken() { return state()->token; }
std::size_t waitingCount() { return state()->waiting.size(); }
bool isBusy() { return state()->current != nullptr; }

// Builds the table of functions once and then returns the same one, so changes made to it are seen
// by all its users. Functions wrapped by `op` get the first argument only. "postPhotoToWall" is a
// second name for postToWall.
Value makeModule() {
    auto s = state();
    if (!s->module.isNil()) return s->module;
    auto op = [](void (*fn)(const Value&)) {
        return Value(Function::fromVoid([fn](const Values& a) { fn(arg(a, 0)); }));
    };
    auto flag = [](bool (*fn)()) { return Value(Function([fn](const Values&) { return Values{Value(fn())}; })); };
    TablePtr m = Table::make({
        {"RequestTypes",
         Value(Table::make(
             {{"FB_LOGIN", LOGIN}, {"FB_LOGOUT", LOGOUT}, {"FB_REQUEST", REQUEST}, {"FB_SHOW_DIALOG", DIALOG}}))},
        {"queueRequest", op(&queueRequest)},
        {"login", op(&login)},
        {"isLoggedIn", flag(&isLoggedIn)},
        {"didLogin", flag(&didLogin)},
        {"logout", op(&logout)},
        {"getPermissions", op(&getPermissions)},
        {"postToWall", op(&postToWall)},
        {"postPhotoToWall", op(&postToWall)},
        {"postPhotoToUserAlbum", op(&postPhotoToUserAlbum)},
        {"getPlatformInfo", Value(Function::fromVoid([](const Values&) { getPlatformInfo(); }))},
        {"getUserInfo", op(&getUserInfo)},
        {"getUserFriends", op(&getUserFriends)},
        {"getUserFriendsWithApp", op(&getUserFriendsWithApp)},
        {"setScore", op(&setScore)},
        {"deleteScore", op(&deleteScore)},
        {"getScore", op(&getScore)},
        {"getPicture", op(&getPicture)},
        {"getUserListPictures", op(&getUserListPictures)},
        {"showRequestDialog", op(&showRequestDialog)},
        {"getReceivedRequests", op(&getReceivedRequests)},
        {"deleteRequest", op(&deleteRequest)},
        {"showDialog", op(&showDialog)},
        {"showMessageDialog", op(&showMessageDialog)},
        {"processJSONResponse", processor(&processJSONResponse)},
        {"processDialogResponse", processor(&processDialogResponse)},
        {"processPagedResponse", processor(&processPagedResponse)},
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

}  // namespace qk::QKFBV2
