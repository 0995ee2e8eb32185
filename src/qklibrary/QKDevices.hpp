#pragma once

// The platform flags: what device and operating system the app runs on, read once per run from the
// system information and kept as the global `platform` (which is also the module's value). On this
// desktop the name is "linux", none of the phone flags is set, and `simulator` is the engine's
// simulator option.

#include <optional>
#include <string>
#include <string_view>

#include "qklibrary/QKGlobals.hpp"

namespace qk::QKDevices {

// What the flags are computed from.
struct DeviceFacts {
    std::string platform;            // the system's platform name; empty when it has none
    std::string legacyPlatformName;  // used, lower-cased, when `platform` is empty
    std::string model;
    std::string environment;  // "simulator" or "device"
    std::string architecture;
    std::string platformVersion;
    // The display size in inches; each counts as 1 when the system does not give it.
    std::optional<double> displayWidthInInches;
    std::optional<double> displayHeightInInches;
};

QKGlobals::PlatformFlags computeFlags(const DeviceFacts& facts);

// The first whole number in a version text ("10.3" gives 10, "4.4.2" gives 4), 0 when it has none.
int majorVersionOf(std::string_view version);
// "iPhone" or "iPod" followed by a digit: that digit is above 4; otherwise true except on Android.
bool shouldEnableHighP(std::string_view architecture, bool android);

// The facts of this desktop: the engine's system information when one is set, else read now with the
// engine's simulator option.
DeviceFacts currentFacts();

// Sets `platform` from the current facts, once per run (nothing when it is set already); answers it.
QKGlobals::PlatformFlags load();

}  // namespace qk::QKDevices
