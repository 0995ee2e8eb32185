#pragma once

// The simulated social plug-in of the desktop simulator. It answers like the Facebook plug-in, each
// event 100 to 150 ms (drawn) after the call, and offers three fake users through an alert
// ("DummyFacebook", "Who do you wish to login as?", "Abort" and one button per user); the choice is
// kept under "kDummyQKFBCurrentUser" of the settings store, so later logins (after a restart too)
// need no alert until a logout. It answers the paths "me", "me/friends", "me/invitable_friends" and
// "<x>/apprequests" and the "feed" dialog (an alert "Share!" / "No"); any other path or action
// answers an "unsupported operation" error event. An event due while no listener is installed is
// dropped.

#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "qklibrary/QKFB.hpp"

namespace qk::DummyFacebook {

inline constexpr const char* kModuleName = "DummyFacebook";
inline constexpr const char* kCurrentUserKey = "kDummyQKFBCurrentUser";

// The run's simulated plug-in.
QKFB::SocialPluginPtr plugin();
// The fake user record of the current token (with its `score`), or nil.
Value rawCurrentUserInfo();

// The module table {getCurrentAccessToken, login, logout, request, showDialog,
// setFBConnectListener, rawCurrentUserInfo}.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::DummyFacebook
