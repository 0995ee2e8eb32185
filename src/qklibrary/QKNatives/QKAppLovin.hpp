#pragma once

// The AppLovin network ("applovin") over the plug-in "QKNAppLovin": one interstitial slot and
// rewarded videos, as the Chartboost adapter without screens, back key or more games. Set-up: `init`
// (), the video signals, the loaded callbacks. No parameter is checked. Offers the auto-cache.

#include <string>

namespace qk::QKAppLovin {

inline constexpr const char* kModuleName = "QKNatives.QKAppLovin";
inline constexpr const char* kPluginName = "QKNAppLovin";

void defineModule(const std::string& libPath);

}  // namespace qk::QKAppLovin
