#pragma once

// The second generation of the library's social client, reached only by the name "QKFB-v2" (found
// under "qklibrary.old."). It has the current client's shape over the platform's older facebook
// library ("facebook"; a missing one raises "module 'facebook' not found" at load): one current
// request, a waiting queue whose pushed requests are served first, a time-out, an implicit login, a
// permission login, permission sets per operation and named caches. It sends no hub signals and
// writes no "kQKFBData"; it keeps "kQKFBDidLogin" as the current client does.
//
// Logins. While logged out, any request (a login or logout too) first runs an implicit login asking
// for "basic_info"; the request goes on once it succeeded and fails when it did not. Every login
// event takes the granted permissions afresh from a permissions request served next; the login's
// callback then gets that answer's `data` list (nothing when it failed). A request whose permissions
// are not all granted asks for them with a permission login, each time it is tried.
//
// Finishing. The current request finishes with the event that answers it, or with {isError = true}
// after `timeoutTime` ms (dialogs too): a request waiting on a login that timed out fails once,
// rather than starting login after login. The next waiting request is dispatched before the
// finished one's callback runs; a callback that raises is printed ("Failed on request callback: ")
// and contained. An answer that arrives after its request timed out answers nothing: the next event
// of its kind is dropped. The queue holds every request and its callback until it is answered.
//
// Lists. The items of every page of a list join the result buffer after the earlier pages' items;
// an answer whose `data` is a record (a picture's link) is copied field by field. Only a next page
// on the graph API is followed.
//
// Addresses. The login-first operations (friends, scores, deleting an app request) write the access
// token into their paths, as the older library expects; values joined into an address (user ids,
// scores, request ids, field names, picture parameters) are percent-encoded. Error hits
// ("FB-Error: " and the answer) and printed errors show every token as "<hidden>".
//
// Configuration: the module "QKFBConfig", else the global `configQKFB`, else empty: `appId`,
// `timeoutTime` (ms, 300000), `graphBaseAddress` (ending in "/"; without it no next page is followed
// and no picture is downloaded).

#include <cstddef>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKFBV2 {

inline constexpr const char* kModuleName = "old.QKFB-v2";  // under libPath
inline constexpr const char* kDidLoginKey = "kQKFBDidLogin";
inline constexpr double kDefaultTimeoutMs = 300000;

inline constexpr int LOGIN = 1;
inline constexpr int LOGOUT = 2;
inline constexpr int REQUEST = 3;
inline constexpr int DIALOG = 4;

// "basic_info", "user_likes", "friends_likes", "publish_stream", "publish_actions".
TablePtr defaultPermissions();
// The permission set of an operation, by its name (empty for other names).
TablePtr permissionsFor(const std::string& operation);

void load();

// Queues a request record (nil is ignored).
void queueRequest(const Value& record);

// The operations; each takes one options table (nil counts as empty).
void login(const Value& options = {});
bool isLoggedIn();
bool didLogin();
void logout(const Value& options = {});
void getPermissions(const Value& options = {});
void postToWall(const Value& options = {});
void postPhotoToUserAlbum(const Value& options = {});
void getPlatformInfo();
void getUserInfo(const Value& options = {});
void getUserFriends(const Value& options = {});
void getUserFriendsWithApp(const Value& options = {});
void setScore(const Value& options = {});
void deleteScore(const Value& options = {});
void getScore(const Value& options = {});
void getPicture(const Value& options = {});
void getUserListPictures(const Value& options = {});
void showRequestDialog(const Value& options = {});
void getReceivedRequests(const Value& options = {});
void deleteRequest(const Value& options = {});
void showDialog(const Value& options = {});
void showMessageDialog(const Value& options = {});

// The response processors (event, params) -> finish now.
bool processJSONResponse(const TablePtr& event, const Value& params = {});
bool processDialogResponse(const TablePtr& event, const Value& params = {});
bool processPagedResponse(const TablePtr& event, const Value& params = {});

// The state, for diagnostics and tests.
Value accessToken();
std::size_t waitingCount();
bool isBusy();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKFBV2
