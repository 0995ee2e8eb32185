#pragma once

// The social-network client. Every social action (a login, a logout, a graph request, a native
// dialog) is a request record (a plain table) that runs through one queue per run: at most one
// request is handed to the social plug-in at a time, and the next starts only when the plug-in has
// answered or the request has timed out. The queue logs the user in by itself when a request needs
// a token, asks once for missing permissions, signals {"QKFB", "requestBegan", type} (record) when
// a request is handed to the plug-in and {"QKFB", "requestFinished", type} (record, event) when the
// current request finishes (also on a time-out) on the module hub, and keeps the settings flag
// "kQKFBDidLogin".
//
// The plug-in, chosen when the module loads and kept for the run: `DummyFacebook` in the desktop
// simulator, the Windows Phone bridge "QKWPWrappers.WPFacebookWrapper" on Windows Phone, otherwise
// the plug-in "plugin.facebook.v4" (a missing one raises "module 'plugin.facebook.v4' not found" at
// load). It answers every call once, in call order, with one event of the call's kind ("session" for
// login and logout, "request", "dialog").
//
// Request record fields: type (RequestTypes), permissions (list), callback (event), blockInterface,
// queuePush (join the serving end), cleanbuffer (empty the shared page buffer at dispatch),
// requestedPermissions, additionalPermissions, path, httpMethod, params, action, processResponse
// (event, processResponseParams) -> finish now?, processResponseParams, analytics (social-hit action
// on success), analyticsEventName, timeoutTimer, _debugTraceback (debug builds). The queue holds a
// record while it waits and while it runs, so a caller need keep nothing: its callback is called.
//
// Late answers. A request that times out leaves its event kind owing one event: the next event of
// that kind, whatever is current, pays the debt and is dropped, so a late answer never finishes
// another request. The request that is current when a debt is paid adds no debt when it times out
// itself, so an answer the plug-in lost costs at most one more failure.
//
// Outside values are escaped where they join an address (a picture's user id and parameters). A
// downloaded picture is a file in the temporary directory named by the SHA-1 of its address. A
// paging `next` address that does not begin with the graph API's base address ends the walk with
// the items gathered so far.
//
// Configuration (the game's module "QKFBConfig"; absent counts as empty): `timeoutTime` (ms, 30000),
// `appId`, and the settings of the outside service, empty unless a build names them:
// `graphBaseAddress` (the graph API's base address, ending in "/"; without it no picture is looked up
// and no paging `next` is followed), `maxPictureBytes` (the HTTP answer bound of a picture download,
// default the HTTP default), `pageAppLinkAndroid`, `pageAppLinkIOS`, `pageWebAddress` (the maker's
// page).

#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"

namespace qk::QKFB {

inline constexpr const char* kModuleName = "QKFB";
inline constexpr const char* kDidLoginKey = "kQKFBDidLogin";
inline constexpr const char* kDataKey = "kQKFBData";
inline constexpr const char* kConfigModule = "QKFBConfig";  // under libConfigPath
inline constexpr const char* kPluginName = "plugin.facebook.v4";
inline constexpr const char* kWinPhoneWrapper = "QKWPWrappers.WPFacebookWrapper";  // under libPath
// The plug-in's dialog success address; with an empty or "(null)" PostID the user cancelled.
inline constexpr const char* kDialogSuccessAddress = "fbconnect://success";
inline constexpr double kDefaultTimeoutMs = 30000;

// RequestTypes.
inline constexpr int FB_LOGIN = 1;
inline constexpr int FB_LOGOUT = 2;
inline constexpr int FB_REQUEST = 3;
inline constexpr int FB_SHOW_DIALOG = 4;

// The social plug-in contract. Events reach the listener on the main thread.
class SocialPlugin {
public:
    virtual ~SocialPlugin() = default;
    virtual void setFBConnectListener(const Function& listener) = 0;
    virtual void login(const TablePtr& permissions) = 0;
    virtual void logout() = 0;
    virtual void request(const Value& path, const Value& httpMethod, const Value& params) = 0;
    virtual void showDialog(const Value& action, const Value& params, const Value& callback) = 0;
    // {token, expirationDate, grantedPermissions} or nil.
    virtual Value getCurrentAccessToken() = 0;
};
using SocialPluginPtr = std::shared_ptr<SocialPlugin>;

// A plug-in given as a module table of those operations (called with a dot).
SocialPluginPtr wrapPluginModule(const Value& module);

// Loads the module in this run (settings, plug-in, configuration, listener); every operation does.
void load();
bool isLoaded();
// The plug-in chosen at load.
SocialPluginPtr plugin();

// The settings flag; false when absent.
bool didLogin();
// {"public_profile"}.
TablePtr basicPermissions();
// The permission set an operation needs, by the operation's name (empty for other names).
TablePtr permissionsFor(const std::string& operation);

// Queues a request record (nil is ignored).
void queueRequest(const Value& record);
// {permissions, callback, blockInterface, additionalPermissions}.
void login(const Value& options = {});
// {callback}; served before every plain waiting request, and fails all of them when dispatched.
void logout(const Value& options = {});
Value isLoggedIn();
Value getAccessToken();

// The response processors (event, params) -> finish now.
bool processJSONResponse(const TablePtr& event, const Value& params = {});
bool processDialogResponse(const TablePtr& event, const Value& params = {});
bool processPagedResponse(const TablePtr& event, const Value& params = {});

// The operations; each takes one options table (nil counts as empty unless required).
void getPermissions(const Value& options = {});
void postToWall(const Value& options);
void postPhotoToUserAlbum(const Value& options);
void getPlatformInfo();
void getUserInfo(const Value& options = {});
void getScore(const Value& options = {});
void getReceivedRequests(const Value& options = {});
void showRequestDialog(const Value& options = {});
void showDialog(const Value& options = {});
void showMessageDialog(const Value& options = {});
void showInviteFriendsWithoutAppDialog(const Value& options);
void getUserFriends(const Value& options = {});
void getUserFriendsWithoutApp(const Value& options = {});
void setScore(const Value& options = {});
void deleteScore(const Value& options = {});
void deleteRequest(const Value& options);
void setEnableScoreSync(const Value& enable, const Value& callback);
bool getEnableScoreSync();
// {userId, requestParams, invalidateCache, callback}: the callback gets {filename, baseDirectory}
// or nothing.
void getPicture(const Value& options);
void getUserListPictures(const Value& options = {});
void openQorvikFBPage();
std::string getStoreName();
std::string getSupportedDevices();
// Records an achievement (its address) as completed for the logged-in player: a graph POST to
// "me/achievements" with `achievement`, only while the token grants publish_actions; it never logs
// in. An answer with the error code 3501 (already completed) counts as done. The callback (optional)
// gets true when done, false otherwise.
void completeAchievement(const Value& achievementUrl, const Value& callback = {});

// The number of requests waiting and whether one runs. For diagnostics and tests.
std::size_t waitingCount();
bool isBusy();

// The module table; registered under libPath .. "QKFB".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKFB
