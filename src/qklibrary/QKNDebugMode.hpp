#pragma once

// The native debug flag, which turns on the deterministic random generator of the debug tools. In
// release builds it is always off and no plug-in is loaded; in debug builds it is the answer of the
// plug-in "QKNDebugMode" (loaded once per run, a failure printed), and its printing substitute
// answers nothing, which counts as off.

namespace qk::QKNDebugMode {

inline constexpr const char* kPluginName = "QKNDebugMode";

bool isEnabled();

}  // namespace qk::QKNDebugMode
