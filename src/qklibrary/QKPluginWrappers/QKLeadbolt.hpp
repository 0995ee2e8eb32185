#pragma once

// The Leadbolt network ("leadbolt") over the outside plug-in "plugin.leadbolt": one interstitial
// slot, the plug-in's ad unit "inapp". A missing plug-in prints "Vantor Enterprise: plugin.leadbolt
// missing.".
//
// Set-up: `init` keeps the interstitial `close`; the first call with the plug-in calls `startSession`
// (`apiKey`) and `init` ({listener}); the listener runs the handler of the event's `phase`
// ("onModuleCached", "onModuleLoaded", "onModuleClosed", "onModuleFailed"; others are ignored). No
// parameter is checked.
//
// While its ad is on screen the back key is locked with the adapter's token {_name = "QKLeadbolt"}.
// The locks hold tokens weakly, so the adapter keeps its token itself. A close releases the lock 5 ms
// later (a tracked delayed call) and reports `close` at once. A failure while a display is pending
// reports `close` (the interstitial type then counts the ad as closed), otherwise it answers the
// pending prepare (false).

#include <string>

namespace qk::QKLeadbolt {

inline constexpr const char* kModuleName = "QKPluginWrappers.QKLeadbolt";
inline constexpr const char* kPluginName = "plugin.leadbolt";
inline constexpr const char* kAdUnit = "inapp";

void defineModule(const std::string& libPath);

}  // namespace qk::QKLeadbolt
