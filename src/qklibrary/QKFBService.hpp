#pragma once

// The social data service: the user's profile, received app requests, profile pictures and friends
// in an observable store that is saved to a logical table of the table store and survives restarts.
// It fetches through the social client (QKFB) and follows its logins and logouts: a finished login
// (not a permission login) fetches the profile, a failed one logs out, a beginning logout wipes the
// data. Screens follow the data through signals on the module hub:
//   {prefix..., key} (value, key) for the keys userInfo, inboundRequests, pictures, friendsList,
//   whenever the store announces one (a write, restore, clear or broadcast; nothing is announced
//   too);
//   {prefix..., "loggedIn"} (ok, "loggedIn") when a login finishes, and false when a logout begins.
//
// Store rule of every fetch: a text, a number or a boolean (false included) is written; so is a
// table without `isError` that is not empty (an empty list counts for friendsList only); anything
// else changes nothing and announces nothing. A write announces the key when the old value is a
// table or differs, and saves the whole table.
//
// A service listens only between `start` and `stop`; a second `start` adds no second listener, so
// one login result is handled once. The service is held by whoever made it; the hub holds it weakly.

#include <memory>
#include <string>
#include <vector>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "qklibrary/QKAsyncData.hpp"

namespace qk {

class QKFBService : public Object {
public:
    static constexpr const char* kModuleName = "QKFBService";
    static constexpr const char* kSingletonModuleName = "QKFBServiceSingleton";
    static constexpr const char* kDefaultFilename = "qkfbservice.json";
    static constexpr const char* kDefaultPrefix = "kFacebookService";
    static constexpr const char* kDataKeys[] = {"userInfo", "inboundRequests", "pictures", "friendsList"};

    // `config`: {filename, notificationsPrefix (a text or a list of texts)}; a table is copied
    // deeply, anything else counts as empty.
    static std::shared_ptr<QKFBService> new_(const Value& config = {});

    std::string typeName() const override { return kModuleName; }

    // Listens, restores the saved data (every key announced with nothing, then each saved key), then
    // logs in when `didLogin` is true and QKFBConfig's `dontReconnectOnStart` is not.
    void start();
    // Stops listening; saves, then empties the store in memory (every key announced with nothing).
    void stop();
    bool isListening() const { return !subscriptions_.empty(); }
    void connect();
    void disconnect();
    // Drops picture records whose file has gone from the temporary directory, then announces every
    // key with its value.
    void broadcastCurrentState();
    void fetchUserInfo(bool disconnectOnFailure = false);
    void fetchInboundRequests(bool filterDuplicatedRequests = false);
    // {userId, width (40), height (40), ignoreSessionCache}; required.
    void fetchPicture(const Value& options);
    // {fields}; required.
    void fetchUserFriendsList(const Value& options);
    void sendRequest(const Value& params, const Value& callback);
    void deleteRequest(const Value& request, const Value& callback = {}, bool keepLocal = false);
    void deleteAllInboundRequests();

    // The completed configuration and the store (an observable data object over `filename`).
    const TablePtr& config() const { return config_; }
    Value getLocalData(const std::string& key) const;
    const QKAsyncDataPtr& asyncData() const { return asyncData_; }

    // The dynamic face: a table of the service's fields and operations (called on the table), which
    // holds the service; the same table while anything holds it.
    Value table();

    explicit QKFBService(TablePtr config);

private:
    std::shared_ptr<QKFBService> self() { return std::static_pointer_cast<QKFBService>(shared_from_this()); }
    std::weak_ptr<QKFBService> weakSelf() { return self(); }

    void onLoginFinished(const Value& record, const Value& event);
    void onLogoutBegan();

    void writeAndSave(const std::string& key, const Value& value);
    void save();
    void notifyLoggedIn(bool ok);
    // The store rule.
    void store(const std::string& key, const Value& value);

    TablePtr config_;
    QKAsyncDataPtr asyncData_;
    TablePtr currentSessionPictures_;
    std::vector<Subscription> subscriptions_;
    std::weak_ptr<Table> table_;
};

using QKFBServicePtr = std::shared_ptr<QKFBService>;

namespace QKFBServiceModule {
// The module table {new}, and the singleton (a started service with the default configuration).
Value makeModule();
QKFBServicePtr singleton();
void defineModule(const std::string& libPath);
}  // namespace QKFBServiceModule

}  // namespace qk
