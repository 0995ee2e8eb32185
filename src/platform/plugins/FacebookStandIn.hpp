#pragma once

// The desktop's stand-in for the Facebook plug-in ("plugin.facebook.v4"), registered for runs
// without --simulator (the simulator's social client uses its own simulated backend). No social
// network answers on the desktop, so every call fails quickly rather than leaving the client to
// wait out its time-out: one frame after `login`, `logout`, `request` or `showDialog` the listener
// of `setFBConnectListener` gets one event of the call's kind with `isError` true ("session" with
// the phase "loginFailed" for a login and "logout" for a logout, "request", "dialog"), in call
// order. `getCurrentAccessToken` answers nothing; `publishInstall` only logs.

#include "platform/Value.hpp"

namespace qk {

class Loop;

// The plug-in table; events go out on the loop's next frame (at once without a loop).
Value makeFacebookStandIn(Loop* loop);

}  // namespace qk
