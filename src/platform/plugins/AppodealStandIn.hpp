#pragma once

// The desktop's own stand-in for the Appodeal ad-mediation plug-in ("plugin.appodeal"), which the
// entry binds to the global `appodeal`. There are no ads on the desktop; the stand-in accepts what
// the game asks of the plug-in and says what it would have done:
// - `init (listener, {appKey})` keeps the listener and tells it, on the next frame, that the
//   initialisation succeeded ({name = "appodeal", phase = "init", isError = false});
// - `show ("banner", {yAlign = "bottom" | "top"})` draws, in simulator mode, a labelled placeholder
//   of a banner's size at that edge of the visible screen (on a device build it only logs);
// - `show ("interstitial")` logs only: no ad shows, so no ad phases follow;
// - `hide ("banner")` removes the placeholder.

#include "platform/Value.hpp"

namespace qk {

class Loop;
class Stage;
class Plugins;

struct DesktopPluginOptions {
    bool simulator = false;
    // Where the placeholder banner goes (none: the current stage) and the loop that delivers the
    // init answer (none: at once).
    Stage* stage = nullptr;
    Loop* loop = nullptr;
};

// The plug-in table.
Value makeAppodealStandIn(const DesktopPluginOptions& options);

// Registers the desktop's stand-ins: "plugin.appodeal", the older library "facebook", and
// "plugin.facebook.v4" outside the simulator.
void registerDesktopPlugins(Plugins& plugins, const DesktopPluginOptions& options);

}  // namespace qk
