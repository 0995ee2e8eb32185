#pragma once

// The MediaBrix network ("mediabrix") over the vendor's plug-in "plugin.mediaBrix": interstitials and
// rewarded videos on named placements. On iOS the placements are "IOS_Rally" (interstitials) and
// "IOS_Rescue" (rewarded videos), on Android "Android_Rally" and "Android_Rescue", elsewhere none.
// Rewarded videos are prepared and shown under the screen "Rescue".
//
// Network parameters: `appId` and `screens`, a table from screen name to {placement}. Set-up needs
// both, a device (not the simulator) running iOS or Android and the plug-in; it adds the screen
// "Rescue" with the platform's rewarded placement, keeps the given type's callbacks (those already
// held win) and calls the plug-in's `init` (listener, {appId}). Until the plug-in reports "init"
// every `init` does so again; afterwards `init` answers true at once.
//
// The plug-in tells neither which screen a load was for nor which show an event belongs to, so the
// adapter keeps a load record per request (prepare callback, screen, placement, the ad object once
// loaded, a rewarded show's `onClosed` and whether the reward was granted) and remembers the one
// screen being loaded and the one being shown. Events: "loaded" and "failed" answer the record of the
// load screen; "closed" answers the shown record's `onClosed` (watched when "reward" came first),
// drops it, invalidates its placement and calls the interstitial `close` for a "Rally" placement;
// "displayed" prepares the next rewarded video when the rewarded type is auto-cached.
//
// A screen that is not configured, or mapped to a placement of another platform, is reported with a
// warning and its prepare request is never answered (the ad type's timers end the wait). No error
// is raised; every operation and event leaves a trace line.

#include <string>

namespace qk::QKMediaBrix {

inline constexpr const char* kModuleName = "QKAds.Modules.QKMediaBrix";
inline constexpr const char* kPluginName = "plugin.mediaBrix";
inline constexpr const char* kRewardedScreen = "Rescue";

void defineModule(const std::string& libPath);

}  // namespace qk::QKMediaBrix
