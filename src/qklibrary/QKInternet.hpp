#pragma once

// Whether the internet can be reached, probed once per run when the module loads: an HTTP GET of
// the address `internetProbeURL` of the build settings (none: the probe fails). The global
// `internet` becomes true when an answer came, false when none did; the callbacks that waited run
// then, the newest first. The global `executeIfInternet` (onYes, onNo) runs the one the answer
// picks, or queues the pair while the probe has not answered.
//
// The web popup: on the desktop simulator showing one draws a plain placeholder rectangle of its
// place and size instead, and cancelling removes it; elsewhere the platform's popup serves. The
// platform's show and cancel are kept in the global table `QK` under `old`.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKInternet {

inline constexpr const char* kModuleName = "QKInternet";
inline constexpr const char* kProbeSetting = "internetProbeURL";

void load();
std::optional<bool> internet();
// Answers true or false once the probe answered, nothing while the pair waits.
std::optional<bool> executeIfInternet(const Value& onYes, const Value& onNo);

// The web popup as the app shows it: (x, y, width, height, url, options) and its shorter forms.
bool showWebPopup(const Values& arguments);
void cancelWebPopup();
// The placeholder on screen (simulator only).
bool isPlaceholderShown();

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKInternet
