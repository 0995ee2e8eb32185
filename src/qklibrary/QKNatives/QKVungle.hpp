#pragma once

// The Vungle network ("vungle") over the plug-in "QKNVungle": one video serves both the interstitial
// and the rewarded type, stood for by one token held while the plug-in has a video ready.
//
// Set-up raises "QKVungle - missing app info" without `appId` (also without the plug-in); then
// `init` (appId), the video signals, the invalidated callback (when offered), the rewarded closed
// callback and the availability callback (when offered).
//
// A prepare of either type reads the token at the call and answers after 0 ms: a token still held
// then goes to the rewarded `available` and is answered (true, token); one let go of meanwhile, or
// none, is answered (false), so no dead offer reaches the rewarded store. Showing the token as either
// type withdraws it from the rewarded store (and, shown as a rewarded video, from the interstitial
// type too). A display of a stale object reports `close` at once; a rewarded show of a stale object
// reports not watched after 10 ms.

#include <string>

namespace qk::QKVungle {

inline constexpr const char* kModuleName = "QKNatives.QKVungle";
inline constexpr const char* kPluginName = "QKNVungle";

void defineModule(const std::string& libPath);

}  // namespace qk::QKVungle
