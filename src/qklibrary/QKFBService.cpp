/*
 * Keeps a user's social data in an observable store: answers from the client pass one filter, and
 * what it accepts is written and saved at once. The client's callbacks hold the service weakly, so
 * an answer that arrives after the service is gone is dropped. Hub events for login and logout
 * drive the profile fetch and the wipe, and they are heard only after `start` has subscribed. A
 * dynamic table wraps the same operations for script callers, and a singleton for each loop is
 * created and started on first demand.
 */
#include "qklibrary/QKFBService.hpp"

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKAnalytics.hpp"
#include "qklibrary/QKFB.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {

namespace {

// Fills in a copy, so the caller's table stays as it was. An unusable file name or prefix is
// replaced by its default, for example `filename = 5` becomes `kDefaultFilename`. The last three
// settings are overwritten whatever the caller gave.
TablePtr completeConfig(const Value& given) {
    TablePtr c = given.isTable() ? given.asTable()->deepcopy() : Table::make();
    if (!c->get("filename").isString()) c->set("filename", QKFBService::kDefaultFilename);
    Value prefix = c->get("notificationsPrefix");
    // An empty table does not count as a list of texts, and one entry of another type spoils the
    // list: {"a", 3} is replaced by the default prefix.
    bool listOfTexts = prefix.isTable() && prefix.asTable()->length() > 0;
    if (listOfTexts)
        for (const Value& v : prefix.asTable()->listValues()) listOfTexts = listOfTexts && v.isString();
    if (!prefix.isString() && !listOfTexts) c->set("notificationsPrefix", QKFBService::kDefaultPrefix);
    // Maps each data key to a one-item list of itself, so `userInfo` gets {"userInfo"}.
    TablePtr notifications = Table::make();
    for (const char* key : QKFBService::kDataKeys) notifications->set(key, Value(Table::list({key})));
    c->set("dataNotifications", Value(notifications));
    c->set("staticFields", true);
    c->set("shouldNotifyNils", true);
    return c;
}

// A table with a truthy `isError` stands for a failed answer; a value that is no table is not an
// error table by this test, so callers check for the type as well.
bool isErrorTable(const Value& v) { return v.isTable() && v["isError"].truthy(); }

// Accepts empty and keyed tables too, so callers for whom emptiness matters must test it
// themselves.
bool isList(const Value& v) { return v.isTable() && !isErrorTable(v); }

Value textOrNil(const Value& v) { return v.isString() ? v : Value(); }

}  // namespace

// `asyncData_` is built from `config_` after the parameter has been moved away, so `config_` must
// stay declared before it in the class: members are initialised in declaration order.
QKFBService::QKFBService(TablePtr config)
    : config_(std::move(config)), asyncData_(QKAsyncData::new_(config_)), currentSessionPictures_(Table::make()) {}

// The service has to be owned by a shared pointer from the start, because `weakSelf` goes through
// `shared_from_this`.
std::shared_ptr<QKFBService> QKFBService::new_(const Value& config) {
    return std::make_shared<QKFBService>(completeConfig(config));
}

Value QKFBService::getLocalData(const std::string& key) const { return asyncData_->getLocalData(Value(key)); }

void QKFBService::save() {
    // A store that cannot write has reported it; the data stays in memory for this run.
    static_cast<void>(asyncData_->overwriteSavedData());
}

void QKFBService::writeAndSave(const std::string& key, const Value& value) {
    // Memory is changed first, since the save writes out what the store holds at that moment.
    asyncData_->writeLocalData(Value(key), value);
    save();
}

void QKFBService::notifyLoggedIn(bool ok) {
    asyncData_->notifyWithPrefix(Value("loggedIn"), Value(ok), Value("loggedIn"));
}

// An error table or nil leaves the earlier data in place, so a failed fetch does not wipe what was
// saved. An empty answer replaces a saved `friendsList`, whereas an empty table for
// `inboundRequests` leaves the old requests standing.
void QKFBService::store(const std::string& key, const Value& value) {
    bool write = value.isString() || value.isNumber() || value.isBool();
    if (value.isTable() && !isErrorTable(value)) write = !value.asTable()->empty() || key == "friendsList";
    if (write) writeAndSave(key, value);
}

// ---- lifecycle

void QKFBService::start() {
    // Held subscriptions are the sign of a listening service. A repeated `start` skips this block
    // but still restores the data and may connect again.
    if (subscriptions_.empty()) {
        auto hub = QKNotification::shared();
        std::weak_ptr<QKFBService> weak = weakSelf();
        // The hub holds the service weakly: a service nobody keeps stops hearing the client.
        Function onLogout = Function::fromVoid([weak](const Values&) {
            if (auto self = weak.lock()) self->onLogoutBegan();
        });
        // Positions count from zero: the record is argument 1 and the event argument 2.
        Function onLogin = Function::fromVoid([weak](const Values& a) {
            if (auto self = weak.lock()) self->onLoginFinished(arg(a, 1), arg(a, 2));
        });
        // Builds the nested filter that the hub subscribes to; for the logout it is {QKFB =
        // {requestBegan = {[FB_LOGOUT] = listener}}}.
        auto at = [](const char* phase, int type, const Function& listener) {
            return Value(
                Table::make({{"QKFB", Value(Table::make({{phase, Value(Table::make({{type, Value(listener)}}))}}))}}));
        };
        subscriptions_.push_back(hub->subscribe(at("requestBegan", QKFB::FB_LOGOUT, onLogout)));
        subscriptions_.push_back(hub->subscribe(at("requestFinished", QKFB::FB_LOGIN, onLogin)));
    }
    // Restored before connecting, so that a profile fetched after the login lands on top of the
    // saved data instead of being overwritten by it.
    asyncData_->restoreLocalData();
    Value fbConfig = QKRequire::optionalRequire(QKGlobals::libConfigPath() + QKFB::kConfigModule);
    if (QKFB::didLogin() && !fbConfig["dontReconnectOnStart"].truthy()) connect();
}

void QKFBService::stop() {
    // Dropped first, so client events no longer reach the service while the store is emptied. The
    // empty list also lets a later `start` subscribe again.
    subscriptions_.clear();
    // Saved, then emptied in memory whatever the save answered (a failed save was reported).
    static_cast<void>(asyncData_->hibernateData());
}

void QKFBService::connect() { QKFB::login(); }
void QKFBService::disconnect() { QKFB::logout(); }

// An event that is not a table counts as a failure. A record with `additionalPermissions` skips
// both the fetch and the disconnect, so refused extra permissions do not end the session; the
// outcome is still announced.
void QKFBService::onLoginFinished(const Value& record, const Value& event) {
    const bool ok = event.isTable() && !event["isError"].truthy();
    if (!record["additionalPermissions"].truthy()) {
        // With `true`, a profile answer that is nil or false ends the session again.
        if (ok) fetchUserInfo(true);
        else disconnect();
    }
    notifyLoggedIn(ok);
}

void QKFBService::onLogoutBegan() {
    // The wiped store is saved at once, so the next `start` cannot bring back the data of the user
    // who left. Listeners hear `false` last, when the store is already empty.
    asyncData_->clearLocalData();
    save();
    notifyLoggedIn(false);
}

void QKFBService::broadcastCurrentState() {
    Value pictures = getLocalData("pictures");
    if (pictures.isTable()) {
        // The surviving records are gathered in a new table, so nothing is removed from the one
        // being walked.
        TablePtr kept = Table::make();
        for (const auto& [user, picture] : pictures.asTable()->entries())
            if (picture.isTable() && QKIO::doesFileExist(picture["filename"].stringOr(""), BaseDirectory::Temporary))
                kept->set(user, picture);
        // Written directly and not through `store`, which ignores an empty `pictures` table: if
        // every file has gone, the stale records would otherwise stay.
        writeAndSave("pictures", Value(kept));
    }
    asyncData_->notifyAllCurrentData();
}

// ---- fetches

void QKFBService::fetchUserInfo(bool disconnectOnFailure) {
    std::weak_ptr<QKFBService> weak = weakSelf();
    QKFB::getUserInfo(
        Value(Table::make({{"callback", Value(Function::fromVoid([weak, disconnectOnFailure](const Values& a) {
                                auto self = weak.lock();
                                if (!self) return;
                                const Value& info = arg(a, 0);
                                self->store("userInfo", info);
                                if (disconnectOnFailure && !info.truthy()) self->disconnect();
                            }))}})));
}

// Optionally removes duplicates from the answer, then splits off the requests without data, and
// hands the rest to `store`. Deletions are sent to the client along the way and are not waited
// for.
void QKFBService::fetchInboundRequests(bool filterDuplicatedRequests) {
    std::weak_ptr<QKFBService> weak = weakSelf();
    QKFB::getReceivedRequests(Value(
        Table::make({{"callback", Value(Function::fromVoid([weak, filterDuplicatedRequests](const Values& a) {
                          auto self = weak.lock();
                          if (!self) return;
                          Value answer = arg(a, 0);
                          if (filterDuplicatedRequests) {
                              if (!isList(answer)) {
                                  // Nil fails the list test further down, so a failed answer ends
                                  // as an error table that `store` ignores.
                                  answer = Value();
                              } else {
                                  const TablePtr& list = answer.asTable();
                                  // Sender id -> the decoded data of the requests kept for that sender.
                                  std::vector<std::pair<Value, Value>> retained;
                                  std::vector<std::size_t> duplicates;
                                  const std::size_t n = list->length();
                                  // Lists count from 1, and the positions noted in `duplicates`
                                  // are used later with the same base.
                                  for (std::size_t i = 1; i <= n; ++i) {
                                      Value request = list->get(double(i));
                                      Value sender = request["from"]["id"];
                                      auto decoded = json::decode(request["data"].stringOr(""));
                                      // Missing or undecodable data is treated as nil in the
                                      // comparison.
                                      Value data = decoded ? *decoded : Value();
                                      bool duplicate = false;
                                      for (const auto& [s, d] : retained) {
                                          // Only requests from one sender are compared. With
                                          // senders A, B, A all sending {x = 1}, the third is a
                                          // duplicate of the first and position 3 is noted; B's
                                          // request is kept.
                                          if (s != sender) continue;
                                          // Tables are compared in both directions, so a match
                                          // that holds only one way does not make a duplicate.
                                          // Other values are compared directly.
                                          const bool same = d.isTable() && data.isTable()
                                                                ? QKTable::equals(d.asTable(), data.asTable()) &&
                                                                      QKTable::equals(data.asTable(), d.asTable())
                                                                : d == data;
                                          duplicate = duplicate || same;
                                      }
                                      if (duplicate) duplicates.push_back(i);
                                      else retained.emplace_back(sender, data);
                                  }
                                  // Goes from the highest position down so that the remaining
                                  // positions stay valid. With duplicates at 2 and 4, removing 4
                                  // leaves 2 where it was; removing 2 first would move 4 to 3.
                                  for (auto it = duplicates.rbegin(); it != duplicates.rend(); ++it) {
                                      // Taken out before the removal, because both the deletion
                                      // and its error log still need the request.
                                      Value request = list->get(double(*it));
                                      self->deleteRequest(request, Value(Function::fromVoid([request](const Values& r) {
                                                              if (!arg(r, 0).truthy()) {
                                                                  logInfo("Delete request ERROR");
                                                                  logInfo(json::encode(request));
                                                              }
                                                          })));
                                      list->remove(*it);
                                  }
                              }
                          }
                          // Requests without data are spent: they are deleted and not kept.
                          Value result = Value(Table::make({{"isError", true}}));
                          // For an answer that is nil, an error or empty, `result` stays an error
                          // table and the saved requests are not replaced.
                          if (isList(answer) && !answer.asTable()->empty()) {
                              TablePtr kept = Table::make();
                              for (const Value& request : answer.asTable()->listValues()) {
                                  if (!request["data"].isNil()) kept->append(request);
                                  else self->deleteRequest(request);
                              }
                              result = Value(kept);
                          }
                          // An empty `kept` is ignored as well: when no request carries data, the
                          // saved list remains as the deletions above left it.
                          self->store("inboundRequests", result);
                      }))}})));
}

void QKFBService::fetchPicture(const Value& options) {
    if (!options.isTable()) throw badArgumentType(1, "fetchPicture", "table", options);
    OptionReader read("QKFBService.fetchPicture", options);
    const double width = read.number("width", 40);
    const double height = read.number("height", 40);
    Value userId = options["userId"];
    // Falls back to the id in the saved profile. It can still be nil when no profile has been
    // stored yet.
    if (userId.isNil()) userId = getLocalData("userInfo")["id"];
    // Both the session mark and the saved record are needed. A record restored from an earlier run
    // has no mark, and a logout wipes the record but not the mark. The size plays no part: after a
    // 40 by 40 fetch, a request for 100 by 100 announces the existing record unless
    // `ignoreSessionCache` is set.
    if (!options["ignoreSessionCache"].truthy() && !userId.isNil() && currentSessionPictures_->get(userId).truthy() &&
        getLocalData("pictures")[userId].isTable()) {
        std::weak_ptr<QKFBService> weak = weakSelf();
        // Announced through the loop and not from within this call, so a caller that begins to
        // listen right after calling still hears it.
        kernel::loop().performWithDelay(0, Function::fromVoid([weak](const Values&) {
                                            if (auto self = weak.lock())
                                                self->asyncData_->sendDataNotification(Value("pictures"));
                                        }));
        return;
    }
    std::weak_ptr<QKFBService> weak = weakSelf();
    QKFB::getPicture(Value(Table::make(
        {{"userId", userId},
         {"requestParams", Value(Table::make({{"width", width}, {"height", height}}))},
         {"callback", Value(Function::fromVoid([weak, userId, width, height](const Values& a) {
              auto self = weak.lock();
              if (!self) return;
              const Value& r = arg(a, 0);
              // Starts as a failure; only an answer with a text `filename` replaces it, so
              // otherwise `store` leaves the saved pictures alone.
              Value result = Value(Table::make({{"isError", true}}));
              if (r.isTable() && r["filename"].isString()) {
                  // The new record joins those already saved, so pictures of other users are kept.
                  Value stored = self->getLocalData("pictures");
                  TablePtr pictures = stored.isTable() ? stored.asTable() : Table::make();
                  Value key = userId;
                  // Looked up again because the profile may have arrived while the picture was
                  // being fetched. If the id is still unknown, one fixed key is used.
                  if (key.isNil()) key = self->getLocalData("userInfo")["id"];
                  if (key.isNil()) key = Value("");
                  pictures->set(
                      key, Value(Table::make(
                               {{"filename", r["filename"]},
                                {"directory", textOrNil(r["baseDirectory"]).isNil() ? Value("") : r["baseDirectory"]},
                                {"width", width},
                                {"height", height}})));
                  // Marked under the same key as the record, which is what lets a later
                  // `fetchPicture` find both.
                  self->currentSessionPictures_->set(key, true);
                  result = Value(pictures);
              }
              self->store("pictures", result);
          }))}})));
}

void QKFBService::fetchUserFriendsList(const Value& options) {
    if (!options.isTable()) throw badArgumentType(1, "fetchUserFriendsList", "table", options);
    Value fields = options["fields"];
    std::weak_ptr<QKFBService> weak = weakSelf();
    QKFB::getUserFriends(Value(Table::make(
        {{"fields", fields.isNil() ? Value(Table::make()) : fields},
         {"callback", Value(Function::fromVoid([weak](const Values& a) {
              auto self = weak.lock();
              if (!self) return;
              const Value& answer = arg(a, 0);
              // An empty list is logged with 0 friends, while a failed answer logs nothing.
              if (isList(answer))
                  QKAnalytics::logEvent("qk_fb_friends",
                                        Table::make({{"qk_number_of_friends", double(answer.asTable()->length())}}));
              self->store("friendsList", answer);
          }))}})));
}

void QKFBService::sendRequest(const Value& params, const Value& callback) {
    // A table of parameters is copied deeply, so later changes by the caller do not reach the
    // dialog; any other value is passed on as it is.
    QKFB::showRequestDialog(Value(Table::make(
        {{"requestParams", params.isTable() ? Value(params.asTable()->deepcopy()) : params}, {"callback", callback}})));
}

void QKFBService::deleteRequest(const Value& request, const Value& callback, bool keepLocal) {
    // Nil, empty and error tables are dropped here, and the callback is not called for them.
    if (!request.isTable() || request.asTable()->empty() || isErrorTable(request)) return;
    QKFB::deleteRequest(Value(Table::make({{"request", request}, {"callback", callback}})));
    // The local entry goes without waiting for the client's answer. Callers that rewrite the saved
    // list themselves pass `keepLocal`.
    if (keepLocal) return;
    Value stored = getLocalData("inboundRequests");
    if (!stored.isTable()) return;
    // Refers to the same table as `stored`, so the removal below is part of what is then written.
    const TablePtr& list = stored.asTable();
    const std::size_t n = list->length();
    for (std::size_t i = 1; i <= n; ++i) {
        // Returns straight after the removal, so neither the outdated `n` nor the shifted
        // positions are used again. Only the first entry with this id is removed.
        if (list->get(double(i))["id"] == request["id"]) {
            list->remove(i);
            writeAndSave("inboundRequests", stored);
            return;
        }
    }
}

void QKFBService::deleteAllInboundRequests() {
    Value stored = getLocalData("inboundRequests");
    if (!stored.isTable() || stored.asTable()->empty()) return;
    // `keepLocal` keeps the list unchanged while it is walked and avoids a save per request: three
    // requests cost one write at the end. That write bypasses `store`, which would ignore the
    // empty table.
    for (const Value& request : stored.asTable()->listValues()) deleteRequest(request, Value(), true);
    writeAndSave("inboundRequests", Value(Table::make()));
}

// ---- the dynamic face

Value QKFBService::table() {
    // Remembered weakly, because the table owns the service through `_service`; a strong reference
    // back would keep both alive for good.
    if (auto t = table_.lock()) return Value(t);
    std::shared_ptr<QKFBService> self = this->self();
    // The functions hold the service weakly and leave ownership to `_service`. One that is kept
    // longer than the service does nothing when called.
    auto method = [self](std::function<void(QKFBService&, const Values&)> body) {
        std::weak_ptr<QKFBService> weak = self;
        return Value(Function::fromVoid([weak, body](const Values& a) {
            if (auto s = weak.lock()) body(*s, a);
        }));
    };
    // Operations are called on the table, so argument 0 is the table itself and the real arguments
    // begin at 1: in `fetchPicture(t, options)` the options are argument 1.
    TablePtr t = Table::make({
        {"config", Value(config_)},
        {"start", method([](QKFBService& s, const Values&) { s.start(); })},
        {"stop", method([](QKFBService& s, const Values&) { s.stop(); })},
        {"connect", method([](QKFBService& s, const Values&) { s.connect(); })},
        {"disconnect", method([](QKFBService& s, const Values&) { s.disconnect(); })},
        {"broadcastCurrentState", method([](QKFBService& s, const Values&) { s.broadcastCurrentState(); })},
        {"fetchUserInfo",
         method([](QKFBService& s, const Values& a) { s.fetchUserInfo(arg(a, 1)["disconnectOnFailure"].truthy()); })},
        {"fetchInboundRequests", method([](QKFBService& s, const Values& a) {
             s.fetchInboundRequests(arg(a, 1)["filterDuplicatedRequests"].truthy());
         })},
        {"fetchPicture", method([](QKFBService& s, const Values& a) { s.fetchPicture(arg(a, 1)); })},
        {"fetchUserFriendsList", method([](QKFBService& s, const Values& a) { s.fetchUserFriendsList(arg(a, 1)); })},
        {"sendRequest", method([](QKFBService& s, const Values& a) { s.sendRequest(arg(a, 1), arg(a, 2)); })},
        {"deleteRequest",
         method([](QKFBService& s, const Values& a) { s.deleteRequest(arg(a, 1), arg(a, 2), arg(a, 3).truthy()); })},
        {"deleteAllInboundRequests", method([](QKFBService& s, const Values&) { s.deleteAllInboundRequests(); })},
        {"asyncData", Value(asyncData_->dynamicTable())},
        {"_currentSessionPictures", Value(currentSessionPictures_)},
        // The table keeps its service alive.
        {"_service", Value(std::static_pointer_cast<Object>(self))},
    });
    table_ = t;
    return Value(t);
}

namespace QKFBServiceModule {

namespace {
// Holds the singleton strongly, so it lives as long as its loop's state even when no caller keeps
// it.
struct State {
    explicit State(Loop&) {}
    QKFBServicePtr singleton;
};
}  // namespace

QKFBServicePtr singleton() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->singleton) {
        // Stored before `start`, so a listener that asks for the singleton during the start gets
        // this one and not a second.
        s->singleton = QKFBService::new_(Value(Table::make()));
        s->singleton->start();
    }
    return s->singleton;
}

Value makeModule() {
    // A service made through `new` is not started; its owner has to call `start` on the table.
    return Value(Table::make(
        {{"new", Value(Function([](const Values& a) { return Values{QKFBService::new_(arg(a, 0))->table()}; }))}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + QKFBService::kModuleName, [](const std::string&) { return makeModule(); });
    // Requiring this module creates and starts the shared service, unlike the one above, which
    // only offers the constructor.
    QKRequire::define(libPath + QKFBService::kSingletonModuleName,
                      [](const std::string&) { return singleton()->table(); });
}

}  // namespace QKFBServiceModule

}  // namespace qk
