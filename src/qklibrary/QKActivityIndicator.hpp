#pragma once

// The activity indicator through the library: on Android from major version 5 the busy indicator is
// the progress-dialogue plug-in "plugin.dialogue.progressbar" (loaded through the native plug-in
// loader without an error report; without the plug-in, its substitute shows the platform's own
// indicator), elsewhere the platform's own. `replaceNative` puts `setActivityIndicator` in place of
// the platform's busy-indicator call, so every later caller reaches it; the platform's own call stays
// reachable as `originalSetActivityIndicator`.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKActivityIndicator {

inline constexpr const char* kModuleName = "QKActivityIndicator";
inline constexpr const char* kPluginName = "plugin.dialogue.progressbar";

void setActivityIndicator(bool shown);
// The platform's own call, whatever replaced it.
void originalSetActivityIndicator(bool shown);
void replaceNative();

// The module table {setActivityIndicator, replaceNative, originalSetActivityIndicator}; making it
// loads the plug-in.
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKActivityIndicator
