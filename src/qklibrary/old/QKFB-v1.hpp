#pragma once

// The first generation of the library's social client, reached only by the name "QKFB-v1" (found
// under "qklibrary.old."). It runs its requests one at a time over the platform's older facebook
// library ("facebook"; a missing one raises "module 'facebook' not found" at load), with no time-out,
// no permissions per operation, no signals and no analytics. Operations take plain arguments.
//
// The queue. A request is a plain table (type: login 1, logout 2, graph request 3, dialog 4). While
// one is current the others wait, first in first out; a request made while logged out waits behind a
// login with the default permissions that starts at once. Each request's callback gets the result
// buffer when it finishes: the decoded answer, the items collected over all pages of a list, or an
// emptied buffer. The queue holds every request and its callback until it is answered: a caller need
// keep nothing.
//
// Events of the library. A "session" event of phase "login" logs in; "logout", "loginFailed" and
// "loginCancelled" log out and drop the waiting requests without calling them; either way the current
// request then finishes. An event with `isError` shows the alert "FB-Error" (its response, "OK"),
// hands itself to the callback of every waiting request, which is then dropped, and finishes the
// current request with itself: each callback runs once and the queue goes on (the library's events
// name no request). An event while nothing is current is ignored.
//
// The console: "MAKING REQUEST OLD" with each request as it goes out, "FB LISTENER" with each event
// and "FINISH currentRequest" with each result, every token in them shown as "<hidden>".
//
// Scores and achievements go straight to the graph API by HTTP POST with the app's token, after the
// profile request when the user id is not known yet. Values joined into an address (user ids, object
// ids, scores, achievement addresses) are percent-encoded. A callback that raises is contained
// ("unhandledError") and the queue goes on.
//
// Configuration (the game's module "QKFBConfig"; absent counts as empty): `appId`, `appToken` and
// `graphBaseAddress` (the graph API's base address ending in "/"; without it no score or achievement
// is posted and no next page is followed).

#include <cstddef>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKFBV1 {

inline constexpr const char* kModuleName = "old.QKFB-v1";  // under libPath
inline constexpr const char* kDidLoginKey = "kQKFBDidLogin";

inline constexpr int LOGIN = 1;
inline constexpr int LOGOUT = 2;
inline constexpr int REQUEST = 3;
inline constexpr int DIALOG = 4;

// "basic_info", "publish_stream", "user_likes", "friends_likes", "publish_actions".
TablePtr defaultPermissions();

void load();

void login(const Value& callback = {}, const Value& permissions = {});
void logout(const Value& callback = {});
void postToWall(const Value& params = {}, const Value& callback = {}, const Value& userId = {});
void showDialog();
void getPlatformInfo();
// Raises for a callback that is no function.
void getUserInfo(const Value& callback, const Value& userId = {});
void getUserFriends(const Value& callback = {}, const Value& userId = {});
void getUserFriendsWithApp(const Value& callback = {}, const Value& userId = {});
void likeObject(const Value& objectId, const Value& callback = {});
// The callback (optional) gets nothing once the graph API answered (or could not be reached).
void setScore(const Value& score, const Value& callback = {});
// The callback (optional) gets {didComplete}: true for an answer without error or with the error
// code 3501 (already completed); false for another error or when no answer came.
void completeAchievement(const Value& achievement, const Value& callback = {});
bool didLogin();
void postPhotoToUserAlbum(const Value& ignored, const Value& directory, const Value& fileName,
                          const Value& callback = {});

// The state, for diagnostics and tests.
bool isLoggedIn();
std::string userId();
std::size_t waitingCount();
bool isBusy();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKFBV1
