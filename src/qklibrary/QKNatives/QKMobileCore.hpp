#pragma once

// The MobileCore network ("mobilecore") over the plug-in "QKNMobileCore": one interstitial slot.
//
// Set-up: `init` (), the loaded callback and, when the plug-in offers
// `registerRemoveBackKeyListener`, a function that takes the adapter's back-key listener off the
// stack. On Android, with that operation, a display first puts the listener on top of the stack: it
// only removes itself, so the first back key while the interstitial is up does nothing else (the
// plug-in's own ad takes the key). No parameter is checked.

#include <string>

namespace qk::QKMobileCore {

inline constexpr const char* kModuleName = "QKNatives.QKMobileCore";
inline constexpr const char* kPluginName = "QKNMobileCore";

void defineModule(const std::string& libPath);

}  // namespace qk::QKMobileCore
