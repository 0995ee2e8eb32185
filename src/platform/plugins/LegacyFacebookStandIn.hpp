#pragma once

// The desktop's stand-in for the platform's older facebook library ("facebook"), which the older
// generations of the social client load. No social network answers on the desktop, and the first
// generation of the client has no time-out, so a library that stayed silent would hold its queue for
// ever: every call answers, one frame later, with one event of the call's kind carrying `isError`
// true and a `response` text:
//   login (appId, listener, permissions)  {type = "session", phase = "loginFailed"}
//   logout ()                             {type = "session", phase = "logout"}
//   request (path, method, parameters)    {type = "request"}
//   showDialog (action, parameters, cb)   {type = "dialog"}
// `login` installs its listener for every later event, as the library does; each answer goes to the
// listener that was installed when its call was made (a call made before any login reaches nobody),
// so two clients that share the library each hear the answers of their own calls. Answers go out in
// call order. No event carries a token.

#include "platform/Value.hpp"

namespace qk {

class Loop;

inline constexpr const char* kLegacyFacebookLibrary = "facebook";

// The library table; events go out on the loop's next frame (at once without a loop).
Value makeLegacyFacebookStandIn(Loop* loop);

}  // namespace qk
